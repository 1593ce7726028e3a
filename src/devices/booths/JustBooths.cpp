/*
 * Drives a JUST viewing booth with short bracketed text commands over either a serial port or an
 * FTDI USB handle. connect tries the serial way first and then USB, and writeCommand sends to
 * whichever link is open, so the lamp methods differ by link just where the command text does.
 * They need a connected booth, send before they update the remembered state, and then block while
 * the lamp settles. Results are 0 for success and -1 for failure.
 */
#include "devices/booths/JustBooths.h"

#include <cstdio>

#include "devices/booths/detail/BoothLog.h"
#include "foundation/Logger.h"
#include "platform/SerialLink.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {

namespace {

constexpr int kSlowRate = 19200;
constexpr int kLedRate = 38400;
constexpr int kWriteDeadlineMs = 2000;
constexpr int kFullLight = 100;

// Three digits with leading zeros and a line end: code 75 becomes <H075> and a newline.
std::string codeCommandSerial(int code)
{
    char text[16];
    std::snprintf(text, sizeof text, "<H%03d>\n", code);
    return text;
}

// The USB form carries the code twice and has no line end: code 75 becomes <H075075>.
std::string codeCommandUsb(int code)
{
    char text[16];
    std::snprintf(text, sizeof text, "<H%03d%03d>", code, code);
    return text;
}

void writeFailed() { booth::debugAndDb("Just: Error writing to device\n"); }

} // namespace

viewBoothJUST::viewBoothJUST() : viewBoothDevice(true) {}

viewBoothJUST::~viewBoothJUST() { closeLinks(); }

// Zeroing the handle matters as much as closing it, since a non-zero handle is how the other
// methods tell that USB is open. This makes a second call harmless, as when the destructor follows
// a failed connect.
void viewBoothJUST::closeLinks()
{
    mySerial.port.reset();
    if (myUsbHandle) FT_Close(myUsbHandle);
    myUsbHandle = 0;
}

bool viewBoothJUST::writeSerial(const std::string& command)
{
    booth::debug("ready to write %d bytes\n", int(command.size()));
    const auto deadline = platform::SerialLink::Clock::now() + std::chrono::milliseconds(kWriteDeadlineMs);
    if (!mySerial.port->write(command, deadline)) return false;
    booth::debug("written immediately %d\n", int(command.size()));
    return true;
}

// The serial port wins if both links are there, and with neither the command fails. It does not
// look at myConnected, so connecting can send its first commands before the booth counts as
// connected, and disconnecting its last one after.
std::int16_t viewBoothJUST::writeCommand(const std::string& command)
{
    bool written = false;
    if (mySerial.port) {
        written = writeSerial(command);
    } else if (myUsbHandle) {
        std::uint32_t count = 0;
        FT_SetTimeouts(myUsbHandle, kWriteDeadlineMs, kWriteDeadlineMs);
        // The count is checked too, because FT_Write can return FT_OK after a timeout with fewer
        // bytes written; a command cut short counts as failed.
        written = FT_Write(myUsbHandle, command.data(), std::uint32_t(command.size()), &count) == FT_OK &&
                  count == command.size();
    }
    if (written) return 0;
    writeFailed();
    return -1;
}

bool viewBoothJUST::openComPort(const SerialPortEntry& entry, bool led)
{
    mySerial.ledRate = led;
    const std::string name = comPortDeviceName(entry.portNumber);
    auto link = platform::SerialLink::open(entry.path, led ? kLedRate : kSlowRate);
    if (!link) {
        booth::debug("%s is invalid\n", name.c_str());
        return false;
    }
    booth::debug("%s is available (initCom)\n", name.c_str());
    if (!(*link)->setFormat(8, 1, 'N') || !(*link)->setSpeed(led ? kLedRate : kSlowRate)) {
        booth::debug("problem setting port %s, last error=%d\n", name.c_str(), 0);
        return false;
    }
    // Stored once the format and the speed have both been accepted, so a port that refuses either
    // does not become the link.
    mySerial.port = std::move(*link);
    return true;
}

bool viewBoothJUST::openSerialLink()
{
    std::vector<SerialPortEntry> ports = listSerialPorts();
    const SerialPortEntry* accepted = nullptr;
    // Goes through the ports in list order and returns the first with exactly this description
    // that opens. The pointer refers into `ports`, so it is valid while that vector lives and is
    // not reordered.
    const auto pass = [&](const char* description) {
        for (const SerialPortEntry& entry : ports) {
            if (entry.description != description) continue;
            if (openComPort(entry, myLedBooth)) return &entry;
        }
        return static_cast<const SerialPortEntry*>(nullptr);
    };
    accepted = pass("USB Serial Device");
    if (!accepted) {
        // Changes which port the second pass tries first: COM12, COM3, COM4 become COM4, COM3,
        // COM12. It runs while no entry is accepted, so no pointer into the list is held across
        // the swap.
        if (ports.size() >= 2 && ports.front().portNumber >= 10) std::swap(ports.front(), ports.back());
        accepted = pass("USB Serial Port");
    }
    if (!accepted) {
        booth::debug("No port found\n");
        return false;
    }
    booth::debug("Port accepted = %s\n", accepted->portName.c_str());
    booth::debug("we have set up the port correctly, lets send the remote command\n");
    if (writeCommand("<R>\n") != 0 || writeCommand("<1>\n") != 0) {
        mySerial.port.reset();
        return false;
    }
    mySerial.lampOff = false;
    return true;
}

std::int16_t viewBoothJUST::connectUsb()
{
    booth::debug("Trying USB interface for JUST booth\n");
    char storage[kFtMaxListed][kFtDescriptionSize] = {};
    // One slot more than the buffers: the last stays null and ends the list for FT_ListDevices.
    char* buffers[kFtMaxListed + 1] = {};
    for (int i = 0; i < kFtMaxListed; ++i) buffers[i] = storage[i];
    std::uint32_t count = 0;
    if (const FT_STATUS status = FT_ListDevices(buffers, &count, FT_LIST_ALL | FT_OPEN_BY_DESCRIPTION); status != FT_OK) {
        booth::debugAndDb("Error: FT_ListDevices(%d) num=%d\n", int(status), int(count));
        myConnected = false;
        return -1;
    }
    booth::debug("NUM USB Devices=%d\n", int(count));
    if (count == 0) {
        booth::debugAndDb("No Just USB Device found\n");
        return -1;
    }
    // The driver's count is capped at the number of buffers before it is used to index `storage`.
    const int listed = int(std::min<std::uint32_t>(count, kFtMaxListed));
    for (int i = 0; i < listed; ++i) booth::debug("Just Device %d Serial Number - %s\n", i, storage[i]);
    int index = 0;
    // A single device is taken whatever its description. With several, the first whose description
    // contains FT232R is chosen, and index 0 stays the choice if none does. The length test skips
    // texts too short to hold that six-letter name.
    if (count > 1) {
        for (int i = 0; i < listed; ++i) {
            const std::string description = storage[i];
            if (description.size() <= 5) continue;
            booth::debug("testing...%s\n", description.c_str());
            if (description.find("FT232R") != std::string::npos) {
                index = i;
                booth::debugAndDb("Just Device, we are selecting device index %d\n", index);
                break;
            }
        }
    }
    if (FT_Open(index, &myUsbHandle) != FT_OK) {
        booth::debug("FT_Open(0) failed\n");
        // Back to zero, so that writeCommand and closeLinks see no USB link after a failed open.
        myUsbHandle = 0;
        return -1;
    }
    int rate = myLedBooth ? kLedRate : kSlowRate;
    booth::debugAndDb("Just: Setting Baud Rate of %d to device...\n", rate);
    if (FT_SetBaudRate(myUsbHandle, std::uint32_t(rate)) != FT_OK) {
        booth::debugAndDb("Just: Error writing Baud Rate of %d to device, trying default instead...\n", rate);
        // An LED booth's 38400 falls back to 19200 when the device refuses it.
        rate = kSlowRate;
        FT_SetBaudRate(myUsbHandle, std::uint32_t(rate));
    }
    if (FT_SetDataCharacteristics(myUsbHandle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE) != FT_OK) {
        writeFailed();
        closeLinks();
        return -1;
    }
    if (writeCommand("<R>\n") != 0) {
        closeLinks();
        return -1;
    }
    // The base class is told last, after the link is set up and the booth has taken <R>; every
    // failure above returns without it.
    return viewBoothDevice::connect();
}

std::int16_t viewBoothJUST::connect()
{
    if (myConnected) {
        booth::debugAndDb("viewBoothJUST already connected\n");
        return 0;
    }
    if (mySerialFirst) {
        booth::debug("Trying Serial interface for JUST booth\n");
        if (openSerialLink()) return viewBoothDevice::connect();
        booth::debug("FAILED Serial interface for JUST booth\n");
        // Remembered beyond this call: once the serial way has failed, the next connect goes
        // straight to USB.
        mySerialFirst = false;
    }
    return connectUsb();
}

std::int16_t viewBoothJUST::disconnect()
{
    viewBoothDevice::disconnect();
    if (myUsbHandle) {
        // The lamp is switched off before the link closes, as the command needs the handle.
        if (writeCommand("<0>") != 0) return -1;
        FT_Close(myUsbHandle);
        myUsbHandle = 0;
    } else if (mySerial.port) {
        booth::debug("trying turnoff serial\n");
        writeCommand("<0>\n");
        mySerial.lampOff = true;
        mySerial.port.reset();
    }
    return 0;
}

std::int16_t viewBoothJUST::setCode(std::int16_t code)
{
    if (!myConnected) return -1;
    // A repeated code returns before any command or wait, so asking again costs nothing.
    if (float(code) == myCurrentCode) return 0;
    // Codes go out as three digits.
    if (code < 0 || code > kFullLight) {
        booth::debugAndDb("Just Adjust: no lamp code %d\n", int(code));
        return -1;
    }
    booth::debugAndDb("Just Adjust: setting code %d\n", int(code));
    if (mySerial.port) {
        // <0> has switched the lamp off on this link, so <1> has to go out before a new code.
        if (mySerial.lampOff) {
            if (writeCommand("<1>\n") != 0) return -1;
            mySerial.lampOff = false;
        }
        if (writeCommand(codeCommandSerial(code)) != 0) return -1;
    } else if (writeCommand(codeCommandUsb(code)) != 0) {
        return -1;
    }
    // Tested before myCurrentCode is overwritten, as it needs the old code. Coming from 0 the call
    // waits 3 seconds in all, from any other code 1 second.
    if (myCurrentCode == 0) engineClock().sleepMilliseconds(2000);
    myCurrentCode = code;
    engineClock().sleepMilliseconds(1000);
    return 0;
}

std::int16_t viewBoothJUST::setLightLum(float luminance, bool force)
{
    booth::debug("viewBoothJUST::setLightLum %f %d\n", double(luminance), int(force));
    if (!myConnected) {
        dbLog("Just: setLightLum, no USB connection\n");
        return -1;
    }
    // Hardcopy mode replaces every luminance but 0, so the lamp can still be switched off. The
    // comparison below then works on the replaced value.
    if (myHardcopyMode && luminance != 0) luminance = kHardcopyLuminance;
    if (!force && luminance == myLastLuminance) {
        booth::debugAndDb("Just Adjust: lamp already set to that luminance\n");
        return 0;
    }
    // Off is the dimmest step, whatever the room's offset.
    const std::int16_t code = codeForLuminance(luminance, luminance == 0 ? 0 : environmentOffset());
    booth::debugAndDb("Just Adjust: setting luminance %3.0f to code %d\n", double(luminance), int(code));
    if (mySerial.port) {
        booth::debug("viewBoothJUST::setLightLum serial\n");
        // On the serial link an LED booth is switched off with <0> for codes 0 and 1. Otherwise
        // <1> goes first and then the code, with 1 sent as 000; 2 goes out as 002.
        if (myLedBooth && code <= 1) {
            booth::debug("trying turnoff serial\n");
            if (writeCommand("<0>\n") != 0) return -1;
            mySerial.lampOff = true;
        } else {
            if (writeCommand("<1>\n") != 0) return -1;
            mySerial.lampOff = false;
            if (writeCommand(codeCommandSerial(code == 1 ? 0 : code)) != 0) return -1;
        }
    } else {
        booth::debug("viewBoothJUST::setLightLum usb\n");
        if (writeCommand(codeCommandUsb(code)) != 0) return -1;
    }
    myCurrentCode = code;
    if (!myHardcopyMode && luminance != 0) myLastLuminance = luminance;
    engineClock().sleepMilliseconds(1000);
    return 0;
}

std::int16_t viewBoothJUST::selectIlluminant(const std::string& name)
{
    if (!myConnected) return -1;
    booth::debug("Just selectIlluminant: %s\n", name.c_str());
    if (name == myLastIlluminant) {
        booth::debug("already set\n");
        return 0;
    }
    // Just the first three characters count: "D65" and any longer name starting so give <M65>,
    // every other name, an empty one included, gives <M50>. The full name is remembered, so a
    // different name for the same light is sent again.
    if (writeCommand(name.compare(0, 3, "D65") == 0 ? "<M65>\n" : "<M50>\n") != 0) return -1;
    myLastIlluminant = name;
    engineClock().sleepMilliseconds(1000);
    return 0;
}

std::int16_t viewBoothJUST::setUV(bool on)
{
    if (!myConnected) return -1;
    // With UV disabled for this booth, a request for it sends <G0> and still returns 0.
    const bool lit = myUvEnabled && on;
    booth::debug("Just setUV: %s\n", lit ? "On" : "Off");
    if (writeCommand(lit ? "<G1>\n" : "<G0>\n") != 0) return -1;
    engineClock().sleepMilliseconds(1000);
    return 0;
}

std::int16_t viewBoothJUST::runAtFullPower(int seconds)
{
    if (!myConnected) return -1;
    if (const std::int16_t result = setCode(kFullLight); result != 0) return result;
    // The clamp keeps the product within an int, at most 86,400,000 ms for one day, and turns a
    // negative time into no wait. The caller is held for the whole time, even when the lamp was at
    // full light already.
    engineClock().sleepMilliseconds(std::clamp(seconds, 0, 86400) * 1000);
    return 0;
}

// Adds the line end on both links. The reply argument is left untouched, as nothing is read back.
std::int16_t viewBoothJUST::sendCommand(const std::string& command, std::string*)
{
    const std::string line = command + "\n";
    booth::debug("SEND VIEWBOOTH COMMAND %s\n", line.c_str());
    if (!myConnected) return -1;
    return writeCommand(line);
}

} // namespace orvane
