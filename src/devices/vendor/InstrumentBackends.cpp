/*
 * Turns the text of devices.json into the settings from which the library layers build their
 * backends. parseInstrumentsConfig walks the JSON tree and passes each library entry to readSim
 * and, for a simulated EIZO, also to readEizo. Small helpers check type and range and throw Bad
 * with the dotted path of the value; one catch turns that into an Error, so a single bad value
 * voids the whole set-up. Absent keys leave the defaults of the settings structs in place. Nothing
 * is cached here: instrumentsConfig starts from the file again on each call, and choiceFor then
 * picks one library's entry.
 */
#include "devices/vendor/InstrumentBackends.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "devices/sim/DevicesConfig.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"

namespace orvane {

namespace {

const LogChannel kLog{"devices"};

using Json = nlohmann::json;

// A set-up problem, thrown inside the reader and turned into one Error.
struct Bad {
    std::string what;
};

// Gives null for an absent key, which the readers take as "keep the default". A key present with
// the JSON value null is found, so it reaches the type checks and is refused there. The pointer
// aims into the parsed tree and is valid only as long as that tree. Since a value that is no
// object throws here, the first lookup in an entry also checks its shape.
const Json* member(const Json& object, const char* key, const std::string& where)
{
    if (!object.is_object()) throw Bad{where + " is not an object"};
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

double number(const Json& value, const std::string& where, double low, double high)
{
    if (!value.is_number()) throw Bad{where + " is not a number"};
    const double v = value.get<double>();
    // A NaN fails neither comparison, so without isfinite it would pass as in range. Both bounds
    // are inclusive.
    if (!std::isfinite(v) || v < low || v > high) throw Bad{where + " is out of range"};
    return v;
}

std::string text(const Json& value, const std::string& where)
{
    if (!value.is_string()) throw Bad{where + " is not a text"};
    return value.get<std::string>();
}

// Goes by value, not by JSON type: 3.0 gives 3, while 3.5 throws. The bounds passed in must fit in
// int, because the range check in number is what keeps the cast defined. Fields that reach up to
// 4294967295 therefore call number and do their own cast.
int integer(const Json& value, const std::string& where, double low, double high)
{
    const double v = number(value, where, low, high);
    if (v != std::floor(v)) throw Bad{where + " is not a whole number"};
    return int(v);
}

std::array<double, 3> triple(const Json& value, const std::string& where)
{
    // The size has to be checked before the elements are read: indexing a const JSON array past
    // its end is undefined, not an exception.
    if (!value.is_array() || value.size() != 3) throw Bad{where + " is not [X, Y, Z]"};
    return {number(value[0], where, -1e6, 1e6), number(value[1], where, -1e6, 1e6), number(value[2], where, -1e6, 1e6)};
}

// Runs for every library entry whatever its backend, so a badly typed field fails the set-up even
// where spotread is chosen. Unknown keys are passed over without an error, which lets "backend"
// and the EIZO's "monitors" stand in the same object.
SimInstrumentSettings readSim(const Json& entry, const std::string& where)
{
    SimInstrumentSettings s;
    if (const Json* v = member(entry, "devices", where)) s.devices = integer(*v, where + ".devices", 0, 16);
    if (const Json* v = member(entry, "serial", where)) s.serial = text(*v, where + ".serial");
    if (const Json* v = member(entry, "display", where)) s.display = integer(*v, where + ".display", 0, 63);
    if (const Json* a = member(entry, "ambient", where)) {
        if (const Json* v = member(*a, "lux", where + ".ambient")) s.ambientLux = number(*v, where + ".ambient.lux", 0, 1e6);
        if (const Json* v = member(*a, "xy", where + ".ambient")) {
            if (!v->is_array() || v->size() != 2) throw Bad{where + ".ambient.xy is not [x, y]"};
            s.ambientXy[0] = number((*v)[0], where + ".ambient.xy", 0, 1);
            s.ambientXy[1] = number((*v)[1], where + ".ambient.xy", 0, 1);
        }
    }
    // The diffuser of an i1Display Pro is a number, the dial of an i1Studio a name.
    if (const Json* v = member(entry, "position", where)) {
        if (v->is_string())
            s.dial = v->get<std::string>();
        else
            s.diffuser = integer(*v, where + ".position", 0, 255);
    }
    if (const Json* v = member(entry, "button", where)) s.button = integer(*v, where + ".button", -1e9, 1e9);
    if (const Json* r = member(entry, "results", where)) {
        if (!r->is_object()) throw Bad{where + ".results is not an object"};
        for (const auto& [call, codes] : r->items()) {
            const std::string at = where + ".results." + call;
            if (!codes.is_array()) throw Bad{at + " is not a list"};
            // Taking the reference creates the call's entry even when its list is empty. The codes
            // keep their order and may be negative, as the whole range of int is allowed.
            std::deque<int>& script = s.results[call];
            for (const Json& c : codes) script.push_back(integer(c, at, -2147483648.0, 2147483647.0));
        }
    }
    if (const Json* r = member(entry, "readings", where)) {
        if (!r->is_array()) throw Bad{where + ".readings is not a list"};
        for (std::size_t i = 0; i < r->size(); ++i)
            s.readings.push_back(triple((*r)[i], where + ".readings[" + std::to_string(i) + "]"));
    }
    if (const Json* r = member(entry, "refusedOptions", where)) {
        if (!r->is_array()) throw Bad{where + ".refusedOptions is not a list"};
        for (const Json& o : *r) s.refusedOptions.push_back(text(o, where + ".refusedOptions"));
    }
    if (const Json* v = member(entry, "lastErrorText", where)) s.lastErrorText = text(*v, where + ".lastErrorText");
    if (const Json* v = member(entry, "lastErrorNumber", where))
        s.lastErrorNumber = text(*v, where + ".lastErrorNumber");
    if (const Json* v = member(entry, "detailedError", where))
        s.detailedError = std::uint32_t(number(*v, where + ".detailedError", 0, 4294967295.0));
    if (const Json* v = member(entry, "systemError", where))
        s.systemError = std::uint8_t(integer(*v, where + ".systemError", 0, 255));
    if (const Json* r = member(entry, "calibrations", where)) {
        if (!r->is_array()) throw Bad{where + ".calibrations is not a list"};
        for (const Json& o : *r) s.calibrations.push_back(text(o, where + ".calibrations"));
    }
    if (const Json* n = member(entry, "noise", where)) {
        if (const Json* v = member(*n, "sigma", where + ".noise")) s.noise = number(*v, where + ".noise.sigma", 0, 1);
        if (const Json* v = member(*n, "seed", where + ".noise"))
            s.seed = std::uint32_t(number(*v, where + ".noise.seed", 0, 4294967295.0));
    }
    return s;
}

bool flag(const Json& value, const std::string& where)
{
    if (!value.is_boolean()) throw Bad{where + " is not true or false"};
    return value.get<bool>();
}

// Works on low and high in place: a bound missing from the object keeps the value it came in with,
// and the order check covers the mix. With 0 and 100 coming in, {"min": 20} gives 20 to 100, but
// {"min": 120} throws because max is still 100. Equal bounds are accepted, and an absent key
// leaves both untouched.
void readRange(const Json& object, const char* key, const std::string& where, int& low, int& high, double limit)
{
    const Json* range = member(object, key, where);
    if (!range) return;
    const std::string at = where + "." + key;
    if (const Json* v = member(*range, "min", at)) low = integer(*v, at + ".min", 0, limit);
    if (const Json* v = member(*range, "max", at)) high = integer(*v, at + ".max", 0, limit);
    if (low > high) throw Bad{at + ": min is above max"};
}

EizoSensorKind sensorKind(const Json& value, const std::string& where)
{
    const std::string kind = text(value, where);
    if (kind == "swing") return EizoSensorKind::swing;
    if (kind == "builtIn") return EizoSensorKind::builtInCalibration;
    if (kind == "front") return EizoSensorKind::integratedFront;
    throw Bad{where + " is not \"swing\", \"builtIn\" or \"front\""};
}

SimEizoMonitorSettings readEizoMonitor(const Json& entry, const std::string& where)
{
    SimEizoMonitorSettings s;
    if (const Json* v = member(entry, "display", where)) s.display = integer(*v, where + ".display", 0, 63);
    if (const Json* v = member(entry, "serial", where)) s.serial = text(*v, where + ".serial");
    if (const Json* v = member(entry, "product", where)) s.product = text(*v, where + ".product");
    if (const Json* v = member(entry, "type", where)) s.monitorType = integer(*v, where + ".type", 0, 1e6);
    if (const Json* v = member(entry, "inputSource", where)) s.inputSource = integer(*v, where + ".inputSource", -1, 1e6);
    if (const Json* modes = member(entry, "modes", where)) {
        if (!modes->is_array() || modes->size() > std::size_t(kEizoColourModeSlots))
            throw Bad{where + ".modes is not a list of at most 50 modes"};
        // A given list replaces the modes the settings start with, so an empty list leaves none,
        // while leaving the key out keeps the defaults. The sensors below follow the same rule.
        s.modes.clear();
        for (std::size_t i = 0; i < modes->size(); ++i) {
            const std::string at = where + ".modes[" + std::to_string(i) + "]";
            const Json& m = (*modes)[i];
            // A fresh mode for each element, so a flag left out falls back to its default and not
            // to the previous element's value.
            SimEizoColourMode mode;
            if (const Json* v = member(m, "mode", at)) mode.mode = integer(*v, at + ".mode", 0, 1e6);
            if (const Json* v = member(m, "singleLut", at)) mode.singleLut = flag(*v, at + ".singleLut");
            if (const Json* v = member(m, "rgbLuts", at)) mode.rgbLuts = flag(*v, at + ".rgbLuts");
            if (const Json* v = member(m, "gains", at)) mode.gains = flag(*v, at + ".gains");
            if (const Json* v = member(m, "lut3d", at)) mode.lut3d = flag(*v, at + ".lut3d");
            if (const Json* v = member(m, "colorMatrix", at)) mode.colorMatrix = flag(*v, at + ".colorMatrix");
            s.modes.push_back(mode);
        }
    }
    if (const Json* v = member(entry, "currentMode", where)) s.currentMode = integer(*v, where + ".currentMode", 0, 1e6);
    if (const Json* b = member(entry, "brightness", where)) {
        // The range must be read before the value, since the new bounds are the limits for it:
        // with min 10 and max 50, a value of 60 is refused. readRange looks the key up itself, so
        // it takes the parent entry and not b.
        readRange(entry, "brightness", where, s.brightnessMin, s.brightnessMax, 1e6);
        if (const Json* v = member(*b, "value", where + ".brightness"))
            s.brightness = integer(*v, where + ".brightness.value", s.brightnessMin, s.brightnessMax);
    }
    if (const Json* g = member(entry, "gain", where)) {
        readRange(entry, "gain", where, s.gainMin, s.gainMax, 1e6);
        if (const Json* v = member(*g, "values", where + ".gain")) {
            if (!v->is_array() || v->size() != 3) throw Bad{where + ".gain.values is not [red, green, blue]"};
            // The three channels share the one range just read; with a max of 256, 256 passes and
            // 257 throws.
            for (int c = 0; c < 3; ++c) s.gains[c] = integer((*v)[std::size_t(c)], where + ".gain.values", s.gainMin, s.gainMax);
        }
    }
    readRange(entry, "lut", where, s.lutMin, s.lutMax, 65535);
    readRange(entry, "rgbLut", where, s.rgbLutMin, s.rgbLutMax, 65535);
    if (const Json* grid = member(entry, "grid", where)) {
        if (!grid->is_array() || grid->size() > std::size_t(kEizo3DLutSize))
            throw Bad{where + ".grid is not a list of at most 17 values"};
        for (const Json& v : *grid) s.gridPoints.push_back(integer(v, where + ".grid", 0, 254));
    }
    if (const Json* sensors = member(entry, "sensors", where)) {
        if (!sensors->is_array() || sensors->size() > 16) throw Bad{where + ".sensors is not a list of at most 16"};
        s.sensors.clear();
        for (std::size_t i = 0; i < sensors->size(); ++i) {
            const std::string at = where + ".sensors[" + std::to_string(i) + "]";
            const Json& e = (*sensors)[i];
            SimEizoSensorSettings sensor;
            if (const Json* v = member(e, "kind", at)) sensor.kind = sensorKind(*v, at + ".kind");
            if (const Json* v = member(e, "status", at)) sensor.status = integer(*v, at + ".status", 0, 1e6);
            if (const Json* r = member(e, "initializeResults", at)) {
                if (!r->is_array()) throw Bad{at + ".initializeResults is not a list"};
                // These codes go through number because they can exceed int: 2147483661 is above
                // the largest int, 2147483647, and would not survive the cast in integer.
                for (const Json& v : *r)
                    sensor.initializeResults.push_back(EizoResult(number(v, at + ".initializeResults", 0, 4294967295.0)));
            }
            s.sensors.push_back(std::move(sensor));
        }
    }
    if (const Json* self = member(entry, "selfCalibration", where)) {
        const std::string at = where + ".selfCalibration";
        SimEizoSelfCalibrationSettings& c = s.selfCalibration;
        if (const Json* v = member(*self, "supported", at)) c.supported = flag(*v, at + ".supported");
        if (const Json* v = member(*self, "result", at)) c.result = EizoResult(number(*v, at + ".result", 0, 4294967295.0));
        if (const Json* v = member(*self, "resultCode", at)) c.resultCode = integer(*v, at + ".resultCode", 0, 65535);
        if (const Json* v = member(*self, "lutSize", at)) c.lutSize = integer(*v, at + ".lutSize", 1, 65536);
        if (const Json* run = member(*self, "lastRun", at)) {
            const std::string when = at + ".lastRun";
            // A part left out counts as 0. The upper limits are those of the storage, one byte or
            // two, not of the calendar.
            const auto part = [&](const char* key, double high) {
                const Json* v = member(*run, key, when);
                return v ? integer(*v, when + "." + key, 0, high) : 0;
            };
            c.lastRun = {std::uint8_t(part("minute", 255)), std::uint8_t(part("hour", 255)),
                         std::uint8_t(part("day", 255)), std::uint8_t(part("month", 255)), 0, 0};
            const std::uint16_t year = std::uint16_t(part("year", 65535));
            // The year fills bytes 4 and 5, after minute, hour, day and month, in the machine's
            // own byte order. On a little-endian machine 2024, hex 07E8, puts E8 in byte 4 and 07
            // in byte 5.
            std::memcpy(c.lastRun.data() + 4, &year, 2);
        }
    }
    return s;
}

SimEizoSettings readEizo(const Json& entry, const std::string& where)
{
    SimEizoSettings s;
    if (const Json* v = member(entry, "sdkVersion", where)) s.sdkVersion = number(*v, where + ".sdkVersion", 0, 1e6);
    if (const Json* monitors = member(entry, "monitors", where)) {
        // An empty list is valid and leaves no monitor at all; only a missing key leads to the
        // default monitor in the else branch.
        if (!monitors->is_array()) throw Bad{where + ".monitors is not a list"};
        for (std::size_t i = 0; i < monitors->size(); ++i)
            s.monitors.push_back(readEizoMonitor((*monitors)[i], where + ".monitors[" + std::to_string(i) + "]"));
    } else {
        s.monitors.emplace_back();
    }
    return s;
}

// Leaves out as it was when the key is missing. Zero is refused, as the shortest time accepted is
// 0.1 seconds and the longest is an hour.
void readSeconds(const Json& object, const char* key, double& out)
{
    if (const Json* v = member(object, key, "spotread")) out = number(*v, std::string("spotread.") + key, 0.1, 3600);
}

} // namespace

// Compares the whole name including case, so "I1D3" does not find an entry called "i1d3". The
// result is a copy, so the caller may drop the config afterwards.
InstrumentBackendChoice InstrumentsConfig::choiceFor(std::string_view library) const
{
    for (const auto& [name, choice] : libraries)
        if (name == library) return choice;
    InstrumentBackendChoice choice;
    // No packaged program speaks to a Discus or to an EIZO's LUTs and sensors.
    if (library == instrumentLibrary::discus || library == instrumentLibrary::eizo)
        choice.kind = InstrumentBackendKind::none;
    return choice;
}

Result<InstrumentsConfig> parseInstrumentsConfig(std::string_view textIn)
{
    InstrumentsConfig config;
    try {
        const Json root = Json::parse(textIn.begin(), textIn.end());
        if (!root.is_object()) throw Bad{"the set-up is not an object"};
        if (const Json* instruments = member(root, "instruments", "devices.json")) {
            if (!instruments->is_object()) throw Bad{"instruments is not an object"};
            for (const auto& [library, entry] : instruments->items()) {
                const std::string where = "instruments." + library;
                InstrumentBackendChoice choice;
                if (const Json* b = member(entry, "backend", where)) {
                    const std::string kind = text(*b, where + ".backend");
                    if (kind == "sim")
                        choice.kind = InstrumentBackendKind::sim;
                    else if (kind == "spotread")
                        choice.kind = InstrumentBackendKind::spotread;
                    else if (kind == "none")
                        choice.kind = InstrumentBackendKind::none;
                    else
                        throw Bad{where + ".backend is not \"sim\", \"spotread\" or \"none\""};
                }
                const bool eizo = library == instrumentLibrary::eizo;
                if (choice.kind == InstrumentBackendKind::spotread && library == instrumentLibrary::discus)
                    throw Bad{where + ": spotread does not speak to a Discus"};
                // Without "backend", the choice still holds the struct's default, spotread. It has
                // to become none before the next check, which would otherwise refuse the entry for
                // a backend it did not name.
                if (eizo && !member(entry, "backend", where)) choice.kind = InstrumentBackendKind::none;
                if (eizo && choice.kind == InstrumentBackendKind::spotread)
                    throw Bad{where + ": spotread does not speak to an EIZO"};
                choice.sim = readSim(entry, where);
                if (eizo && choice.kind == InstrumentBackendKind::sim) choice.eizo = readEizo(entry, where);
                // The Spyder and Xrite makers test for spotread and build a simulated instrument
                // for any other kind, so for them none takes effect through this zero. It must
                // follow readSim, which may have set another count: "backend": "none" with
                // "devices": 2 ends up with 0.
                if (choice.kind == InstrumentBackendKind::none) choice.sim.devices = 0;
                config.libraries.emplace_back(library, std::move(choice));
            }
        }
        if (const Json* s = member(root, "spotread", "devices.json")) {
            if (const Json* v = member(*s, "executable", "spotread")) config.spotread.executable = text(*v, "spotread.executable");
            readSeconds(*s, "listSeconds", config.spotread.listSeconds);
            readSeconds(*s, "startSeconds", config.spotread.startSeconds);
            readSeconds(*s, "readSeconds", config.spotread.readSeconds);
            readSeconds(*s, "calibrateSeconds", config.spotread.calibrateSeconds);
        }
    } catch (const Bad& bad) {
        // Bad does not derive from std::exception and so needs its own catch; the one below takes
        // what the JSON library throws, such as a syntax error.
        return kLog.fail(Errc::badData, "devices.json: " + bad.what);
    } catch (const std::exception& e) {
        return kLog.fail(Errc::badData, std::string("devices.json: ") + e.what());
    }
    return config;
}

// Each failure ends in a default config, so callers need no error path. The fallback is for the
// whole file: one bad value also drops the sound entries, and their libraries go back to what
// choiceFor gives without an entry.
InstrumentsConfig instrumentsConfig()
{
    const std::string path = getProgramDataPath("OV/devices.json", true);
    // A missing file, or any text from devicesSetUpProblem, gives the defaults without a message
    // from here and without opening the file.
    if (!fileExists(path) || !devicesSetUpProblem().empty()) return {};
    std::string content;
    if (!readTextFile(path, content)) {
        kLog.warn("devices.json cannot be read: " + path);
        return {};
    }
    Result<InstrumentsConfig> config = parseInstrumentsConfig(content);
    if (!config) return {};
    return std::move(*config);
}

} // namespace orvane
