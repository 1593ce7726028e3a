#include "devices/sim/SimInstrument.h"

#include <charconv>
#include <algorithm>
#include <cmath>

#include "devices/instruments/RunSwitches.h"

namespace orvane {

namespace {

std::mutex& readingMutex()
{
    static std::mutex m;
    return m;
}

SimulatedDisplayReading& installedReading()
{
    static SimulatedDisplayReading reading;
    return reading;
}

// Until a simulated display is set up: sRGB primaries, D65 white of 100 cd/m2, gamma 2.2.
void plainDisplay(const float rgb[3], float xyz[3])
{
    static const double m[3][3] = {
        {0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    double linear[3];
    for (int i = 0; i < 3; ++i) linear[i] = std::pow(std::clamp(double(rgb[i]) / 255.0, 0.0, 1.0), 2.2);
    for (int r = 0; r < 3; ++r)
        xyz[r] = float(100.0 * (m[r][0] * linear[0] + m[r][1] * linear[1] + m[r][2] * linear[2]));
}

} // namespace

void setSimulatedDisplayReading(SimulatedDisplayReading reading)
{
    std::lock_guard lock(readingMutex());
    installedReading() = std::move(reading);
}

void readSimulatedDisplay(int display, const float rgb[3], float xyz[3])
{
    SimulatedDisplayReading reading;
    {
        std::lock_guard lock(readingMutex());
        reading = installedReading();
    }
    if (reading)
        reading(display, rgb, xyz);
    else
        plainDisplay(rgb, xyz);
}

namespace detail {
std::string numberText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}
} // namespace detail

SimInstrument::SimInstrument(std::string library, SimInstrumentSettings settings)
    : myLibrary(std::move(library)), mySettings(std::move(settings)), myRandom(mySettings.seed)
{
}

int SimInstrument::result(std::string_view call, int normal)
{
    std::lock_guard lock(myMutex);
    const auto it = mySettings.results.find(std::string(call));
    if (it == mySettings.results.end() || it->second.empty()) return normal;
    const int r = it->second.front();
    it->second.pop_front();
    return r;
}

void SimInstrument::log(std::string entry)
{
    std::lock_guard lock(myMutex);
    myCalls.push_back(std::move(entry));
}

std::vector<std::string> SimInstrument::calls() const
{
    std::lock_guard lock(myMutex);
    return myCalls;
}

int SimInstrument::count(std::string_view name) const
{
    std::lock_guard lock(myMutex);
    int n = 0;
    for (const std::string& c : myCalls)
        if (std::string_view(c).substr(0, c.find('(')) == name) ++n;
    return n;
}

bool SimInstrument::refuses(std::string_view option) const
{
    for (const std::string& r : mySettings.refusedOptions)
        if (r == option) return true;
    return false;
}

std::array<double, 3> SimInstrument::reading()
{
    std::array<double, 3> xyz{};
    bool scripted = false;
    {
        std::lock_guard lock(myMutex);
        if (!mySettings.readings.empty()) {
            xyz = mySettings.readings.front();
            mySettings.readings.pop_front();
            scripted = true;
        }
    }
    if (!scripted) {
        const std::array<float, 3> rgb = currentPatchColour();
        float seen[3];
        readSimulatedDisplay(mySettings.display, rgb.data(), seen);
        xyz = {seen[0], seen[1], seen[2]};
    }
    if (mySettings.noise > 0) {
        std::lock_guard lock(myMutex);
        for (double& v : xyz) v *= 1.0 + mySettings.noise * myNormal(myRandom);
    }
    return xyz;
}

} // namespace orvane
