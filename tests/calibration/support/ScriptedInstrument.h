#pragma once

// Instruments for the engine's tests: a viewer driver and an instrument
// plug-in that measure what a source gives (the simulated display at the
// engine's current patch, or fixed values) and follow a fault script, one
// entry per call, before they behave.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "VirtualClock.h"
#include "devices/drivers/Instrument.h"
#include "devices/instruments/UUPluginInstrument.h"
#include "plugins/framework/Devices.h"

namespace orvane::test {

/// What a reading sees.
using ReadingSource = std::function<void(float xyz[3])>;

class ScriptedDriver : public instrument {
public:
    explicit ScriptedDriver(ReadingSource source) : mySource(std::move(source)) {}

    bool connect() override { return true; }
    bool calibrate() override { return true; }
    bool isCalibrated() override { return true; }
    bool selectDefaultMode() override { return true; }
    bool setMeasurementMode(int) override { return true; }
    bool measure(float* xyz, SpectrumRecord* record) override;
    bool triggerMeasurement() override;
    bool takeReading() override;
    bool getMeasurement(float* xyz, SpectrumRecord* record) override;
    double expectedMeasurementTime() override { return measuringSeconds; }
    bool hasSpectralData() override { return spectral; }
    std::string errorText() const override { return failureText; }
    int errorCode() const override { return failureCode; }

    /// false fails that call; when a script runs out, calls succeed.
    std::deque<bool> triggerScript, measureScript, readScript;
    int failureCode = 0;
    std::string failureText = "driver failed";
    double measuringSeconds = 8.0;
    bool spectral = false;
    /// Each measurement takes this long on the clock, when one is given.
    VirtualClock* clock = nullptr;
    int millisecondsPerReading = 0;

    int measures = 0;
    int readings = 0; ///< readings handed out

private:
    ReadingSource mySource;
    float myLast[3] = {};
};

class ScriptedPlugin : public UUPluginInstrument {
public:
    explicit ScriptedPlugin(ReadingSource source) : mySource(std::move(source)) {}

    bool hasFeature(int feature) override { return spectral && feature == kInstrumentSpectralFeature; }
    std::int16_t startMeasurement() override;
    std::int16_t measure() override;
    std::int16_t getMeasurement(float* xyz, SpectrumRecord* record) override;

    /// Codes of measure() and getMeasurement(), one per call; 0 once they run out.
    std::deque<std::int16_t> measureScript, getScript;
    bool spectral = false;
    int measures = 0;
    int readings = 0;

private:
    ReadingSource mySource;
    float myLast[3] = {};
};

/// Installs the clock and default limits and makes `driver` the measuring
/// path's only instrument, with no cancel and no chromaticity offset.
void benchMeasuringPath(std::shared_ptr<VirtualClock> clock, instrument* driver);
/// Puts the measuring path, the clock and the limits back.
void releaseMeasuringPath();

/// A linear RGB profile of the display's primaries (xy of each, in order
/// red, green, blue) and a white: what its colorants should be.
void* linearReferenceProfile(const float primaries[3][2], float whiteX, float whiteY);

} // namespace orvane::test
