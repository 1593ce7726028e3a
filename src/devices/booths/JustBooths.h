#pragma once

// JUST viewing booths: driven open-loop with short ASCII commands over a
// serial port (tried first) or an FTDI USB adapter (the D2XX layer).
// Nothing is read back. The three model classes differ only in whether the
// lamps are LEDs (faster line, off at the dimmest code on the serial link).
//
// Commands: "<R>\n" remote mode, "<1>\n"/"<0>\n" lamps on/off (serial),
// "<0>" off (USB), "<H%03d>\n" a code (serial), "<H%03d%03d>" a code twice
// (USB), "<M50>\n"/"<M65>\n" D50/D65, "<G1>\n"/"<G0>\n" UV on/off.
//
// Waits (engine clock): 1000 ms after each change, 2000 ms more after a code
// change from 0 (lamps were off).
//
// Threads: the owner of a hold on the booth (ViewBooth.h).

#include <memory>
#include <string>

#include "devices/booths/SerialPorts.h"
#include "devices/booths/ViewBooth.h"
#include "devices/vendor/ftdi/D2xxLibrary.h"

namespace orvane {

namespace platform {
class SerialLink;
}

class viewBoothJUST : public viewBoothDevice {
public:
    viewBoothJUST();
    ~viewBoothJUST() override;

    std::int16_t luminanceToCode(float luminance) override { return viewBoothDevice::luminanceToCode(luminance); }
    std::int16_t connect() override;
    std::int16_t disconnect() override;
    std::int16_t runAtFullPower(int seconds) override;
    std::int16_t setCode(std::int16_t code) override;
    std::int16_t setLightLum(float luminance, bool force) override;
    std::int16_t setUV(bool on) override;
    std::int16_t selectIlluminant(const std::string& name) override;
    std::int16_t sendCommand(const std::string& command, std::string* reply) override;

    bool onSerialLink() const { return bool(mySerial.port); }
    bool onUsbLink() const { return myUsbHandle != 0; }

private:
    struct SerialLinkState {
        std::unique_ptr<platform::SerialLink> port;
        bool lampOff = false;
        bool ledRate = false;
    };

    bool openSerialLink();
    bool openComPort(const SerialPortEntry& entry, bool led);
    std::int16_t connectUsb();
    /// Writes a command on the open link: 0, or -1 (logged) when it failed.
    std::int16_t writeCommand(const std::string& command);
    bool writeSerial(const std::string& command);
    void closeLinks();

    FT_HANDLE myUsbHandle = 0;
    SerialLinkState mySerial;
};

class viewBoothJUSTCommunicator final : public viewBoothJUST {};
class viewBoothJUSTVirtualProofStation final : public viewBoothJUST {};
class viewBoothJUSTLED final : public viewBoothJUST {
public:
    viewBoothJUSTLED() { myLedBooth = true; }
};

} // namespace orvane
