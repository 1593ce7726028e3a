#pragma once

// How the viewing booths reach their links, from the "booths" member of
// "OV/devices.json" under the program data:
//
//   "booths": {
//     "serialPorts": [ { "com": 3, "path": "/dev/ttyUSB0", "description": "USB Serial Port" } ],
//     "systemSerialPorts": true,
//     "ftdi": { "backend": "libftdi" | "tty" | "sim" | "none",
//               "devices": [ { "path": "/dev/ttyUSB1", "description": "FT232R USB UART" } ] }
//   }
//
// The listed serial ports come first in the port list, under their COM
// numbers; the system's USB serial lines follow unless "systemSerialPorts"
// is false. "sim" is the SmartLightning System booth simulated in-process
// (devices/sim/SimSlsBooth.h). Without the member: the system's lines and
// libftdi.

#include <string>
#include <string_view>
#include <vector>

#include "devices/vendor/ftdi/D2xxLibrary.h"
#include "foundation/Result.h"

namespace orvane {

struct ConfiguredSerialPort {
    int portNumber = 0;
    std::string path;
    std::string description;
};

enum class D2xxBackendKind { libftdi, tty, sim, none };

struct BoothsConfig {
    std::vector<ConfiguredSerialPort> serialPorts;
    bool systemSerialPorts = true;
    D2xxBackendKind ftdi = D2xxBackendKind::libftdi;
    std::vector<D2xxTtyDevice> ftdiDevices;
};

/// Reads the "booths" member of a devices.json text (other members are left
/// to their readers). A malformed text or value is an error naming it.
Result<BoothsConfig> parseBoothsConfig(std::string_view text);
/// The program's set-up, read now; the defaults when there is no file or it
/// does not read (logged on the "devices" channel).
BoothsConfig boothsConfig();

} // namespace orvane
