#pragma once

// The serial ports a booth may be on, numbered as COM ports: the ports the
// set-up lists (booths.serialPorts in devices.json) under their own numbers
// first, then the system's USB serial lines, COM1, COM2... in their sorted
// order, skipping numbers already taken. The descriptions are those the
// JUST booth looks for: "USB Serial Device" (a CDC-ACM line) and "USB
// Serial Port" (an FTDI adapter's line).

#include <string>
#include <vector>

#include "devices/booths/BoothsConfig.h"

namespace orvane {

struct SerialPortEntry {
    int portNumber = 0;      ///< the digits after "COM"
    std::string portName;    ///< "COM3"
    std::string description;
    std::string path;        ///< the device the port opens
};

/// At most 256 ports; each logged as "\t'%s' '%s'\n" (name, description).
std::vector<SerialPortEntry> listSerialPorts();
/// The same from a given set-up and sysfs folder (tests).
std::vector<SerialPortEntry> listSerialPorts(const BoothsConfig& config, const std::string& sysClassTty);

/// The name a COM port is opened by: "COM9"; from COM10 on with the device
/// namespace prefix, "\\.\COM12". Only the logs show it here.
std::string comPortDeviceName(int portNumber);

} // namespace orvane
