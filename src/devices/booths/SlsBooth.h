#pragma once

// The SmartLightning System LED booth: six LED channels (k1 cold white, k2
// warm white, k3 green, k4 blue, k5, k6) and a brightness, set over an FTDI
// link (the D2XX layer, 19200 8N1) with line commands the booth answers with
// a line ("k1:145\n" -> "ok\n"). A luminance becomes channel values by
// interpolating the booth's measured light response; the booth can also
// tune itself to a luminance and a colour temperature (SlsCalibration.cpp).
//
// The channel values wanted and last acknowledged, and the calibration's
// step, are the process's, not a booth object's: a new booth object sends
// only what the booth does not already have.
//
// Every answer is read against a deadline and a length limit, so a booth
// that stops answering, or talks without end, gives -1 and never holds the
// caller beyond the deadline.
//
// Threads: the owner of a hold on the booth, or the self-calibration that
// borrowed it (ViewBooth.h); the process-wide values too.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "devices/booths/ViewBooth.h"
#include "devices/vendor/ftdi/D2xxLibrary.h"

namespace orvane {

class viewBoothSLS : public viewBoothDevice {
protected:
    viewBoothSLS() : viewBoothDevice(false) {}
};

class viewBoothSLS_LED1 final : public viewBoothSLS {
public:
    viewBoothSLS_LED1() = default;
    ~viewBoothSLS_LED1() override;

    std::int16_t connect() override;
    std::int16_t disconnect() override;
    std::int16_t runAtFullPower(int seconds) override;
    std::int16_t setCode(std::int16_t) override { return -1; }
    std::int16_t setLightLum(float luminance, bool force) override;
    bool calibratesItself() const override { return true; }
    std::int16_t calibrateToLuminanceStart(float luminance, int kelvin) override;
    std::int16_t calibrateToLuminanceLoop(float X, float Y, float Z, SpectrumRecord* record, bool* done) override;
    std::int16_t calibrateToLuminance(float luminance, int kelvin) override;
    std::int16_t calibrateAllLuminances() override;
    std::int16_t sendCommand(const std::string& command, std::string* reply) override;
    std::int16_t lightResponseFile() override;

private:
    bool openSLSLink();
    void closeLink();

    FT_HANDLE myUsbHandle = 0;
};

/// Channel order of the process-wide values: k1..k6, then bri.
inline constexpr int kSlsChannels = 7;
using SlsChannelValues = std::array<int, kSlsChannels>;

/// The most an answer may hold (its line feed included) and how long the
/// booth has to give it.
inline constexpr int kSlsAnswerLimit = 255;
inline constexpr int kSlsAnswerDeadlineMs = 2000;

/// Reads one answer a byte at a time from `next` (1 a byte read, 0 the
/// deadline passed, -1 an error) into `reply`: 0 once a line feed is in,
/// -1 at the limit, the deadline or an error. Shared with the fuzz target.
std::int16_t readSlsAnswer(const std::function<int(char&)>& next, std::string& reply);

/// The values the booth is to get and those it last acknowledged.
SlsChannelValues slsWantedChannels();
SlsChannelValues slsSentChannels();
/// Back to the start: nothing wanted, nothing known to be sent, no light
/// response, no calibration under way (program start; tests).
void resetSlsState();

/// The stepwise calibration's state, for callers that show its progress.
struct SlsCalibrationState {
    int targetTemperature = 5000;
    int targetLuminance = 500;
    int step = -1;
    int tries = -1;
    int coldOnlyK = 0;
    int warmOnlyK = 0;
};
SlsCalibrationState slsCalibrationState();

namespace detail {
// Shared by the booth and its calibration (SlsCalibration.cpp).
std::int16_t slsExchange(const std::string& command, std::string* reply);
std::int16_t applySLSChannels();
std::int16_t setSLSChannels(int k1, int k2, int k3, int k4, int bri);
SlsChannelValues& slsWanted();
SlsCalibrationState& slsCalibration();
} // namespace detail

} // namespace orvane
