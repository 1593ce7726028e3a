/*
 * Builds the numbered port list, taking the configured entries first and giving each system line
 * the lowest number still free, with one size limit across both sources.
 */
#include "devices/booths/SerialPorts.h"

#include <set>

#include "devices/booths/detail/BoothLog.h"
#include "platform/SerialLink.h"

namespace orvane {

namespace {

constexpr std::size_t kMaxPorts = 256;

} // namespace

std::vector<SerialPortEntry> listSerialPorts(const BoothsConfig& config, const std::string& sysClassTty)
{
    std::vector<SerialPortEntry> ports;
    std::set<int> taken;
    for (const ConfiguredSerialPort& p : config.serialPorts) {
        if (ports.size() >= kMaxPorts) break;
        ports.push_back({p.portNumber, "COM" + std::to_string(p.portNumber), p.description, p.path});
        // Configured numbers go in as they stand, even repeated ones; the set only keeps system
        // lines off them. With 1 and 3 configured, two system lines become COM2 and COM4.
        taken.insert(p.portNumber);
    }
    if (config.systemSerialPorts) {
        int next = 1;
        for (const platform::SystemSerialPort& line : platform::listSystemSerialPorts(sysClassTty)) {
            if (ports.size() >= kMaxPorts) break;
            while (taken.count(next)) ++next;
            taken.insert(next);
            ports.push_back({next, "COM" + std::to_string(next), line.description, line.path});
        }
    }
    for (const SerialPortEntry& p : ports) booth::debug("\t'%s' '%s'\n", p.portName.c_str(), p.description.c_str());
    return ports;
}

std::vector<SerialPortEntry> listSerialPorts() { return listSerialPorts(boothsConfig(), "/sys/class/tty"); }

std::string comPortDeviceName(int portNumber)
{
    const std::string name = "COM" + std::to_string(portNumber);
    return portNumber > 9 ? "\\\\.\\" + name : name;
}

} // namespace orvane
