#pragma once

// What every simulated instrument shares: its set-up (device count, serial,
// ambient light, diffuser or dial position, button, scripted results per
// call, refused options), its log of every call with its arguments, and its
// readings, which come from a script first and then from the simulated
// display at the patch colour the run shows (the simulated viewing booth's
// light while the instrument is on the booth).
//
// Threads: the calibration run drives an instrument from one thread; tests
// read the log from theirs, so the log and the scripts are locked.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvane {

struct SimInstrumentSettings {
    int devices = 1;                       ///< instruments attached
    std::string serial = "SIM00001";
    int display = 0;                       ///< the simulated display it looks at
    double ambientLux = 120;               ///< ambient light: illuminance
    double ambientXy[2] = {0.3457, 0.3585};
    int diffuser = 0;                      ///< i1Display Pro: 1 = over the sensor
    std::string dial = "WhiteTile";        ///< i1Studio: "WhiteTile" or "Substrate"
    int button = 0;                        ///< what a button query answers
    /// Results of calls by name, one per call; the call behaves once they run out.
    std::map<std::string, std::deque<int>> results;
    /// Readings (X, Y, Z in cd/m2) taken before the display is looked at.
    std::deque<std::array<double, 3>> readings;
    std::vector<std::string> refusedOptions; ///< option values (or names) an option setter refuses
    std::string lastErrorText = "Simulated instrument error";
    std::string lastErrorNumber;           ///< empty: the failed call's code
    std::uint32_t detailedError = 0x10004; ///< Spyder: the detailed code of a failure
    std::uint8_t systemError = 0;
    std::vector<std::string> calibrations; ///< Discus: device calibration names; empty: its own list
    double noise = 0;                      ///< relative sigma added to every reading
    std::uint32_t seed = 11;
};

/// How simulated instruments see a simulated display: the XYZ (cd/m2) that
/// display `display` shows for an RGB in 0-255. By default the simulated
/// displays of the set-up (SimulatedDisplay) answer; tests install their own.
using SimulatedDisplayReading = std::function<void(int display, const float rgb[3], float xyz[3])>;
void setSimulatedDisplayReading(SimulatedDisplayReading reading);
void readSimulatedDisplay(int display, const float rgb[3], float xyz[3]);

class SimulatedDisplay;
/// The simulated displays of the program's set-up, made now: one per display
/// it describes, one of the model's defaults for display 0 when it describes
/// none, none when it does not read.
std::vector<std::unique_ptr<SimulatedDisplay>> setUpSimulatedDisplays();
/// The set-up's simulated display of a display index (the first one when no
/// display has that index), made at first use and kept for the run; null
/// when the set-up does not read. Nothing shown reads as black.
SimulatedDisplay* setUpSimulatedDisplay(int display);

class SimInstrument {
public:
    SimInstrument(std::string library, SimInstrumentSettings settings);

    /// The scripted result of this call, else `normal`; logs nothing.
    int result(std::string_view call, int normal);
    /// Records a call: "i1d3SetMeasurementMode(1)".
    void log(std::string entry);
    /// Every call so far, in order.
    std::vector<std::string> calls() const;
    /// How many calls so far have this name (the text before "(").
    int count(std::string_view name) const;

    /// What it reads now (X, Y, Z in cd/m2): the next scripted reading, else
    /// the display at the patch colour (the simulated booth's light while
    /// instrumentOnBooth), with the instrument's noise.
    std::array<double, 3> reading();
    /// The same for an RGB (0-255) shown on the simulated display `display`.
    std::array<double, 3> reading(int display, const float rgb[3]);

    const std::string& library() const { return myLibrary; }
    const SimInstrumentSettings& settings() const { return mySettings; }
    /// Whether a setter refuses this option value or name.
    bool refuses(std::string_view option) const;

private:
    /// The script's next reading, else what `look` sees; the noise on top.
    std::array<double, 3> reading(const std::function<void(float xyz[3])>& look);

    std::string myLibrary;
    SimInstrumentSettings mySettings;
    mutable std::mutex myMutex;
    std::vector<std::string> myCalls;
    std::mt19937 myRandom;
    std::normal_distribution<double> myNormal{0.0, 1.0};
};

/// A call's log entry: the name and its arguments, comma-separated.
template <class... Args>
std::string callText(std::string_view name, const Args&... args);

namespace detail {
inline void appendArg(std::string& out, const std::string& v) { out += v; }
inline void appendArg(std::string& out, const char* v) { out += v ? v : "(null)"; }
inline void appendArg(std::string& out, std::string_view v) { out += v; }
std::string numberText(double value);
template <class T>
void appendArg(std::string& out, const T& v)
{
    if constexpr (std::is_floating_point_v<T>)
        out += numberText(double(v));
    else
        out += std::to_string(v);
}
} // namespace detail

template <class... Args>
std::string callText(std::string_view name, const Args&... args)
{
    std::string out(name);
    out += "(";
    bool first = true;
    ((out += first ? "" : ", ", detail::appendArg(out, args), first = false), ...);
    out += ")";
    return out;
}

} // namespace orvane
