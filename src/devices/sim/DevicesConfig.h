#pragma once

// The simulated set-up: "OV/devices.json" under the program-data folder
// describes the displays the program simulates (each bound to a display of
// the display list) and the recorded readings of the virtual sensor. No
// file: nothing is simulated.
//
// {
//   "displays": [ { "display": 0,
//                   "primaries": { "red": [x, y], "green": [x, y], "blue": [x, y] },
//                   "white": { "xy": [x, y], "luminance": cd/m2 },
//                   "black": { "xy": [x, y], "luminance": cd/m2 },
//                   "toneResponse": { "gamma": g },
//                   "noise": { "sigma": relative, "seed": n },
//                   "settle": { "fraction": f, "seconds": s, "ratePerSecond": r },
//                   "tap": "patch" | "screen" } ],
//   "virtualSensor": { "readings": "file.CIE", "record": "file.CIE" }
// }
//
// Every field may be left out (the defaults below). A relative readings or
// record path is taken from the file's folder.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Result.h"

namespace orvane {

/// One simulated display: its primaries, native white and black, native tone
/// response, measurement noise and the time it takes to settle.
struct SimulatedDisplaySettings {
    int display = 0;                    ///< the display-list index it stands for
    float red[2] = {0.64f, 0.33f};
    float green[2] = {0.30f, 0.60f};
    float blue[2] = {0.15f, 0.06f};
    float white[2] = {0.300f, 0.318f};  ///< native white, bluer than D65
    float whiteLuminance = 160.0f;      ///< cd/m2 of the primaries together
    float blackLuminance = 0.3f;        ///< added to every colour (flare and leakage)
    float blackChromaticity[2] = {0.29f, 0.30f};
    float gamma = 2.4f;
    float noise = 0.0005f;              ///< relative sigma of each component
    std::uint32_t seed = 7;
    float warmUp = 0.0f;                ///< luminance fraction missing at time 0
    float warmUpSeconds = 30.0f;        ///< its time constant
    float warmUpRatePerSecond = 0.0f;   ///< a display that never stops brightening
    /// What instruments look at: the colour the run asks for ("patch"), or
    /// what the screen shows at the display's centre or on the run's sensor
    /// spot ("screen").
    bool screenTap = false;
};

struct DevicesConfig {
    std::vector<SimulatedDisplaySettings> displays;
    std::string virtualSensorReadings;  ///< full path, empty when none
    /// Where each run with an instrument records its readings for the
    /// virtual sensor: full path, empty when none.
    std::string virtualSensorRecord;
};

/// Reads a devices.json text; `folder` resolves relative paths. A malformed
/// text or a value outside its range is an error naming it.
Result<DevicesConfig> parseDevicesConfig(std::string_view text, const std::string& folder);
/// Reads the file; a missing file is an empty set-up, not an error.
Result<DevicesConfig> readDevicesConfig(const std::string& path);
/// Where the program looks: "OV/devices.json" under the program data.
std::string devicesConfigPath();
/// The program's set-up, read now; empty when the file does not read (the
/// error is logged on the "devices" channel).
DevicesConfig devicesConfig();

/// Why a devices.json text does not read, naming the member at fault: the
/// first problem its readers find (simulated displays and virtual sensor,
/// instruments, booths, NEC and BenQ displays); empty when it reads.
std::string devicesSetUpProblem(std::string_view text, const std::string& folder);
/// The same for the program's file, read now; empty when it reads or there
/// is none. A set-up that does not read simulates nothing: each of its
/// readers answers as for no file, and no default display stands in for
/// the ones it describes.
std::string devicesSetUpProblem();

} // namespace orvane
