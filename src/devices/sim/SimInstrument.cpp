#include "devices/sim/SimInstrument.h"

#include <charconv>
#include <algorithm>
#include <cmath>

#include "colour/DisplayList.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/SimSlsBooth.h"
#include "devices/sim/SimulatedDisplay.h"
#include "platform/NativeWindow.h"

namespace orvane {

namespace {

std::mutex& readingMutex()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* m = new std::mutex;
    return *m;
}

SimulatedDisplayReading& installedReading()
{
    // Never destroyed: a thread left to the process's exit may still read it.
    static auto* reading = new SimulatedDisplayReading;
    return *reading;
}

} // namespace

std::vector<std::unique_ptr<SimulatedDisplay>> setUpSimulatedDisplays()
{
    // A default in place of displays a set-up describes but cannot say
    // would be measured and calibrated as if it were them.
    if (!devicesSetUpProblem().empty()) return {};
    std::vector<std::unique_ptr<SimulatedDisplay>> made = makeSimulatedDisplays(devicesConfig());
    if (made.empty()) made.push_back(std::make_unique<SimulatedDisplay>());
    return made;
}

SimulatedDisplay* setUpSimulatedDisplay(int index)
{
    // Never destroyed: a run left to the process's exit may still measure one.
    static const auto* displays = new std::vector<std::unique_ptr<SimulatedDisplay>>(setUpSimulatedDisplays());
    for (const std::unique_ptr<SimulatedDisplay>& d : *displays)
        if (d->settings().display == index) return d.get();
    return displays->empty() ? nullptr : displays->front().get();
}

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
    if (reading) {
        reading(display, rgb, xyz);
        return;
    }
    // A reading moves the display's noise generator: one at a time.
    std::lock_guard lock(readingMutex());
    if (SimulatedDisplay* shown = setUpSimulatedDisplay(display)) shown->measure(rgb, xyz);
    else std::fill(xyz, xyz + 3, 0.0f);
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
    if (instrumentOnBooth()) {
        const std::array<float, 3> light = simulatedSlsBooth().light();
        return reading([&light](float xyz[3]) { std::copy(light.begin(), light.end(), xyz); });
    }
    std::array<float, 3> rgb = currentPatchColour();
    bool screen = false;
    {
        std::lock_guard lock(readingMutex());
        const SimulatedDisplay* shown = setUpSimulatedDisplay(mySettings.display);
        screen = shown && shown->settings().screenTap;
    }
    // The pixel the window system holds is the card's input: the display
    // then applies its video LUT and response as for any colour.
    if (screen) {
        // On the spot the run has the sensor placed, else the display's centre.
        const DisplayRect r = getDisplayRectFromIndexTopDown(mySettings.display);
        const std::array<int, 2> at =
            sensorSpot().value_or(std::array<int, 2>{int(r.left + r.width() / 2), int(r.top + r.height() / 2)});
        const std::vector<std::uint32_t> pixel = platform::readScreenPixels(at[0], at[1], 1, 1);
        if (pixel.size() == 1)
            rgb = {float(pixel[0] >> 16 & 0xFF), float(pixel[0] >> 8 & 0xFF), float(pixel[0] & 0xFF)};
    }
    return reading(mySettings.display, rgb.data());
}

std::array<double, 3> SimInstrument::reading(int display, const float rgb[3])
{
    return reading([display, rgb](float xyz[3]) { readSimulatedDisplay(display, rgb, xyz); });
}

std::array<double, 3> SimInstrument::reading(const std::function<void(float xyz[3])>& look)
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
        float seen[3];
        look(seen);
        xyz = {seen[0], seen[1], seen[2]};
    }
    if (mySettings.noise > 0) {
        std::lock_guard lock(myMutex);
        for (double& v : xyz) v *= 1.0 + mySettings.noise * myNormal(myRandom);
    }
    return xyz;
}

} // namespace orvane
