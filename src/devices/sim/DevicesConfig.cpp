#include "devices/sim/DevicesConfig.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "devices/booths/BoothsConfig.h"
#include "devices/sim/SimBenQ.h"
#include "devices/sim/SimNEC.h"
#include "devices/vendor/InstrumentBackends.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"

namespace orvane {

namespace {

const LogChannel kLog{"devices"};

using Json = nlohmann::json;

// A config problem, thrown inside the parser and turned into one Error.
struct Bad {
    std::string what;
};

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object()) throw Bad{"expected an object"};
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

float number(const Json& value, const std::string& where, double low, double high)
{
    if (!value.is_number()) throw Bad{where + " is not a number"};
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < low || v > high) throw Bad{where + " is out of range"};
    return float(v);
}

void readNumber(const Json& object, const char* key, const std::string& where, double low, double high, float& out)
{
    if (const Json* v = member(object, key)) out = number(*v, where + "." + key, low, high);
}

// A chromaticity: 0 < x, 0 < y, x + y <= 1.
void readXy(const Json& object, const char* key, const std::string& where, float out[2])
{
    const Json* v = member(object, key);
    if (!v) return;
    const std::string name = where + "." + key;
    if (!v->is_array() || v->size() != 2) throw Bad{name + " is not a pair [x, y]"};
    const float x = number((*v)[0], name, 1e-6, 1.0), y = number((*v)[1], name, 1e-6, 1.0);
    // On the spectral locus' straight end x + y is 1: z may be 0, not less.
    if (x + y > 1.0001f) throw Bad{name + " is not a chromaticity"};
    out[0] = x;
    out[1] = y;
}

SimulatedDisplaySettings readDisplay(const Json& entry, const std::string& where)
{
    SimulatedDisplaySettings s;
    if (const Json* v = member(entry, "display")) s.display = int(number(*v, where + ".display", 0, 63));
    if (const Json* p = member(entry, "primaries")) {
        readXy(*p, "red", where + ".primaries", s.red);
        readXy(*p, "green", where + ".primaries", s.green);
        readXy(*p, "blue", where + ".primaries", s.blue);
    }
    if (const Json* w = member(entry, "white")) {
        readXy(*w, "xy", where + ".white", s.white);
        readNumber(*w, "luminance", where + ".white", 1e-3, 1e5, s.whiteLuminance);
    }
    if (const Json* b = member(entry, "black")) {
        readXy(*b, "xy", where + ".black", s.blackChromaticity);
        readNumber(*b, "luminance", where + ".black", 0, 1e3, s.blackLuminance);
    }
    if (const Json* t = member(entry, "toneResponse")) readNumber(*t, "gamma", where + ".toneResponse", 0.1, 10, s.gamma);
    if (const Json* n = member(entry, "noise")) {
        readNumber(*n, "sigma", where + ".noise", 0, 1, s.noise);
        if (const Json* seed = member(*n, "seed"))
            s.seed = std::uint32_t(number(*seed, where + ".noise.seed", 0, std::numeric_limits<std::uint32_t>::max()));
    }
    if (const Json* tap = member(entry, "tap")) {
        if (!tap->is_string() || (*tap != "patch" && *tap != "screen"))
            throw Bad{where + ".tap is neither \"patch\" nor \"screen\""};
        s.screenTap = *tap == "screen";
    }
    if (const Json* settle = member(entry, "settle")) {
        readNumber(*settle, "fraction", where + ".settle", 0, 0.99, s.warmUp);
        readNumber(*settle, "seconds", where + ".settle", 1e-3, 1e6, s.warmUpSeconds);
        readNumber(*settle, "ratePerSecond", where + ".settle", 0, 1, s.warmUpRatePerSecond);
    }
    // The model solves for the primaries' luminances: they must span the white.
    const auto z = [](const float xy[2]) { return 1.0f - xy[0] - xy[1]; };
    const double det = double(s.red[0]) * (s.green[1] * z(s.blue) - z(s.green) * s.blue[1]) -
                       double(s.green[0]) * (s.red[1] * z(s.blue) - z(s.red) * s.blue[1]) +
                       double(s.blue[0]) * (s.red[1] * z(s.green) - z(s.red) * s.green[1]);
    if (std::fabs(det) < 1e-6) throw Bad{where + ".primaries do not span a gamut"};
    return s;
}

} // namespace

Result<DevicesConfig> parseDevicesConfig(std::string_view text, const std::string& folder)
{
    DevicesConfig config;
    try {
        const Json root = Json::parse(text.begin(), text.end());
        if (const Json* displays = member(root, "displays")) {
            if (!displays->is_array()) throw Bad{"displays is not a list"};
            for (std::size_t i = 0; i < displays->size(); ++i)
                config.displays.push_back(readDisplay((*displays)[i], "displays[" + std::to_string(i) + "]"));
        }
        if (const Json* sensor = member(root, "virtualSensor")) {
            // Both name a file: an absolute path as it stands, a relative one from the file's folder.
            const auto fileName = [&](const char* key, std::string& out) {
                const Json* value = member(*sensor, key);
                if (!value) return;
                if (!value->is_string() || value->get<std::string>().empty())
                    throw Bad{std::string("virtualSensor.") + key + " is not a file name"};
                const std::string name = value->get<std::string>();
                out = name.front() == '/' ? name : joinPath(folder, name);
            };
            fileName("readings", config.virtualSensorReadings);
            fileName("record", config.virtualSensorRecord);
        }
    } catch (const Bad& bad) {
        return kLog.fail(Errc::badData, "devices.json: " + bad.what);
    } catch (const std::exception& e) {
        return kLog.fail(Errc::badData, std::string("devices.json: ") + e.what());
    }
    return config;
}

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

Result<DevicesConfig> readDevicesConfig(const std::string& path)
{
    if (!fileExists(path)) return DevicesConfig{};
    std::string text;
    if (!readTextFile(path, text)) return kLog.fail(Errc::ioFailed, "devices.json cannot be read: " + path);
    return parseDevicesConfig(text, folderOf(path));
}

std::string devicesConfigPath() { return getProgramDataPath("OV/devices.json", true); }

DevicesConfig devicesConfig()
{
    if (!devicesSetUpProblem().empty()) return {};
    Result<DevicesConfig> config = readDevicesConfig(devicesConfigPath());
    if (!config) return {};
    return std::move(*config);
}

std::string devicesSetUpProblem(std::string_view text, const std::string& folder)
{
    // Each member's own reader finds its problems and names them.
    if (const auto read = parseDevicesConfig(text, folder); !read) return read.error().message;
    if (const auto read = parseInstrumentsConfig(text); !read) return read.error().message;
    if (const auto read = parseBoothsConfig(text); !read) return read.error().message;
    if (const auto read = parseNecConfig(text); !read) return read.error().message;
    if (const auto read = parseBenQConfig(text); !read) return read.error().message;
    return {};
}

std::string devicesSetUpProblem()
{
    const std::string path = devicesConfigPath();
    if (!fileExists(path)) return {};
    std::string text;
    if (!readTextFile(path, text)) return kLog.fail(Errc::ioFailed, "devices.json cannot be read: " + path).message;
    return devicesSetUpProblem(text, folderOf(path));
}

} // namespace orvane
