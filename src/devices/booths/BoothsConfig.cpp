/*
 * Turns the "booths" member of a JSON set-up into a BoothsConfig, checking each value as it is
 * read. The helpers throw Bad with the place of the faulty value, and parseBoothsConfig turns
 * that, like the JSON library's own exceptions, into one logged error. boothsConfig applies it to
 * the program's file and falls back to the defaults, so its callers get a usable set-up without
 * handling errors.
 */
#include "devices/booths/BoothsConfig.h"

#include <algorithm>
#include <cmath>

#include "devices/detail/SetUpJson.h"
#include "devices/sim/DevicesConfig.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"

namespace orvane {

namespace {

const LogChannel kLog{"devices"};

using detail::Json;
using detail::member;
using detail::text;
using Bad = detail::SetUpProblem;

struct FtdiBackendName {
    const char* name;
    D2xxBackendKind kind;
};
// The names are compared exactly, so "TTY" is refused. A new backend needs its row here and its
// name in the message that parseBoothsConfig gives for an unknown one.
const FtdiBackendName kFtdiBackends[] = {
    {"libftdi", D2xxBackendKind::libftdi},
    {"tty", D2xxBackendKind::tty},
    {"sim", D2xxBackendKind::sim},
    {"none", D2xxBackendKind::none},
};

// A path a device is opened by: absolute, one line, no NUL.
std::string devicePath(const Json& value, const std::string& where)
{
    std::string path = text(value, where);
    // The length 3 is needed: built from the literal alone, the string would end at the NUL and
    // the search would miss that character. The empty test comes first, so path[0] is a real
    // character.
    if (path.empty() || path[0] != '/' || path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        throw Bad{where + " is not an absolute path"};
    return path;
}

std::string description(const Json& entry, const std::string& where)
{
    // A missing description is allowed and reads as an empty text.
    const Json* v = member(entry, "description", where);
    if (!v) return {};
    std::string d = text(*v, where + ".description");
    // The maker's listing keeps 63 characters of a description.
    if (d.size() >= std::size_t(kFtDescriptionSize)) throw Bad{where + ".description is too long"};
    return d;
}

} // namespace

// Starts from the defaults and overwrites what the text names, so members left out keep their
// default. The first bad value ends the reading, and the entries gathered before it are dropped
// with the local config.
Result<BoothsConfig> parseBoothsConfig(std::string_view textIn)
{
    BoothsConfig config;
    try {
        const Json root = Json::parse(textIn.begin(), textIn.end());
        if (!root.is_object()) throw Bad{"the set-up is not an object"};
        const Json* booths = member(root, "booths", "devices.json");
        if (!booths) return config;
        if (const Json* ports = member(*booths, "serialPorts", "booths")) {
            if (!ports->is_array()) throw Bad{"booths.serialPorts is not a list"};
            for (std::size_t i = 0; i < ports->size(); ++i) {
                const std::string where = "booths.serialPorts[" + std::to_string(i) + "]";
                const Json& entry = (*ports)[i];
                ConfiguredSerialPort port;
                const Json* com = member(entry, "com", where);
                // The integer test comes before the conversions, so 3.5 or "3" is refused by this
                // message and not by an exception from the JSON library. The range is checked as
                // long long, before the narrowing to int: 4294967299 would otherwise risk passing
                // as 3.
                if (!com || !com->is_number_integer() || com->get<long long>() < 1 || com->get<long long>() > 255)
                    throw Bad{where + ".com is not a port number from 1 to 255"};
                port.portNumber = int(com->get<long long>());
                const Json* path = member(entry, "path", where);
                if (!path) throw Bad{where + " has no path"};
                port.path = devicePath(*path, where + ".path");
                port.description = description(entry, where);
                // Compared before the new port is added, so it cannot match itself. If entries 0
                // and 1 both say com 3, the error names booths.serialPorts[1].com. The list's
                // order is kept, as the ports are later tried in order.
                for (const ConfiguredSerialPort& other : config.serialPorts)
                    if (other.portNumber == port.portNumber) throw Bad{where + ".com is listed twice"};
                config.serialPorts.push_back(std::move(port));
            }
        }
        if (const Json* v = member(*booths, "systemSerialPorts", "booths")) {
            if (!v->is_boolean()) throw Bad{"booths.systemSerialPorts is not true or false"};
            config.systemSerialPorts = v->get<bool>();
        }
        if (const Json* ftdi = member(*booths, "ftdi", "booths")) {
            if (const Json* b = member(*ftdi, "backend", "booths.ftdi")) {
                const std::string kind = text(*b, "booths.ftdi.backend");
                const auto* named = std::find_if(std::begin(kFtdiBackends), std::end(kFtdiBackends),
                                                 [&](const FtdiBackendName& n) { return kind == n.name; });
                // `end` means no row matched; it must be ruled out before `named` is read.
                if (named == std::end(kFtdiBackends))
                    throw Bad{"booths.ftdi.backend is not \"libftdi\", \"tty\", \"sim\" or \"none\""};
                config.ftdi = named->kind;
            }
            // Read whatever the backend is, so a bad device entry fails the set-up even when the
            // backend is "none".
            if (const Json* devices = member(*ftdi, "devices", "booths.ftdi")) {
                if (!devices->is_array()) throw Bad{"booths.ftdi.devices is not a list"};
                for (std::size_t i = 0; i < devices->size(); ++i) {
                    const std::string where = "booths.ftdi.devices[" + std::to_string(i) + "]";
                    const Json* path = member((*devices)[i], "path", where);
                    if (!path) throw Bad{where + " has no path"};
                    config.ftdiDevices.push_back({devicePath(*path, where + ".path"), description((*devices)[i], where)});
                }
            }
        }
    } catch (const Bad& bad) {
        // Bad holds its message in a plain member, so it has a handler apart from the one for
        // standard exceptions, which also takes what Json::parse throws on malformed text.
        return kLog.fail(Errc::badData, "devices.json: " + bad.what);
    } catch (const std::exception& e) {
        return kLog.fail(Errc::badData, std::string("devices.json: ") + e.what());
    }
    return config;
}

BoothsConfig boothsConfig()
{
    const std::string path = getProgramDataPath("OV/devices.json", true);
    // Both cases give the defaults without a message from here: no file is a normal state, and a
    // problem with the set-up as a whole rules out using its booths part.
    if (!fileExists(path) || !devicesSetUpProblem().empty()) return {};
    std::string content;
    if (!readTextFile(path, content)) {
        kLog.warn("devices.json cannot be read: " + path);
        return {};
    }
    Result<BoothsConfig> config = parseBoothsConfig(content);
    // The defaults replace the set-up as a whole: one bad port also discards the good ports and
    // the backend choice. parseBoothsConfig has already logged the reason.
    if (!config) return {};
    return std::move(*config);
}

} // namespace orvane
