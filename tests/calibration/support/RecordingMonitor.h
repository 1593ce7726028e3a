#pragma once

// A monitor plug-in for the engine's tests: the generic LCD plug-in (its
// lookup tables go to the display backend, which the simulated display
// reads), whose features the test chooses, whose brightness and gain
// operations drive the simulated display's registers, and which records
// every call.

#include <array>
#include <set>
#include <string>
#include <vector>

#include "devices/sim/SimulatedDisplay.h"
#include "plugins/monitors/GenericMonitors.h"

namespace orvane::test {

// The engine's tests name the model as part of their kit.
using orvane::SimulatedDisplay;
using orvane::SimulatedDisplaySettings;

class RecordingMonitor : public UUPluginMonitor_GenericLCD {
public:
    explicit RecordingMonitor(SimulatedDisplay* display, std::set<int> features = {monitorFeature::threeVideoLuts});

    bool hasFeature(int feature) override { return features.count(feature) != 0; }
    int getCurrentValues(DisplayControlRecord* record) override;
    int mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* grey, LUTRecord** video, LUTRecord** monitor,
                     std::int16_t mode) override;
    int incBrightness(float changePercent) override;
    int getCurrentNormValues(float gains[3], float* brightnessRatio, float* level) override;
    int incRGB(float red, float green, float blue, float luminanceRatio) override;
    int currentRGB(float gains[3]) override;
    int endRGB(float gains[3], float* brightness, float* level) override;

    std::set<int> features;
    std::uint32_t flagsWord = 0;
    int lutCalls = 0;
    std::vector<int> modes;
    std::vector<float> brightnessChanges;
    std::vector<std::array<float, 4>> gainsSent;
    /// Every value that reached the tables was finite.
    bool onlyFiniteCurves = true;

private:
    SimulatedDisplay* myDisplay;
};

/// Every curve value of the three channel curves and the grey curve is finite.
bool curvesAreFinite(ToneCurve* const channels[3], const ToneCurve* grey);

} // namespace orvane::test
