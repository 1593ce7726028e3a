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
#include "calibration/engine/Devices.h"
#include "devices/instruments/UUPluginInstrument.h"

namespace orvane::test {

/// What a reading sees.
using ReadingSource = std::function<void(float xyz[3])>;

class ScriptedDriver : public instrument {
public:
    explicit ScriptedDriver(ReadingSource source) : mySource(std::move(source)) {}

    bool triggerMeasurement() override;
    bool measure() override;
    bool readMeasurement(float xyz[3], SpectrumRecord* record) override;
    double measuringTime() const override { return measuringSeconds; }
    bool isSpectral() const override { return spectral; }
    std::string lastErrorText() const override { return errorText; }
    int lastErrorCode() const override { return errorCode; }

    /// false fails that call; when a script runs out, calls succeed.
    std::deque<bool> triggerScript, measureScript, readScript;
    int errorCode = 0;
    std::string errorText = "driver failed";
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
