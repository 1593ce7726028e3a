#pragma once

// A monitor plug-in for the engine's tests. Its lookup tables are made as
// the generic LCD plug-in makes them (each channel curve's sample through
// the calibration curve, times 257) and loaded into a simulated display;
// brightness and gains drive the display's hardware registers. Every call
// is recorded.

#include <set>
#include <string>
#include <vector>

#include "SimulatedDisplay.h"
#include "calibration/engine/Devices.h"

namespace orvane::test {

class RecordingMonitor : public UUPluginMonitor {
public:
    explicit RecordingMonitor(SimulatedDisplay* display, std::set<int> features = {monitorFeature::threeVideoLuts})
        : features(std::move(features)), myDisplay(display)
    {
    }

    bool hasFeature(int feature) const override { return features.count(feature) != 0; }
    std::string name() const override { return "Recording Monitor"; }
    int settings(MonitorSettings* block) override;
    int mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* grey, videoLutRecord** video, videoLutRecord** monitor,
                     std::int16_t mode) override;
    int setBrightness(float changePercent) override;
    int relativeLevels(float gains[3], float* brightnessRatio, int* level) override;
    int setBrightnessAndGains(float red, float green, float blue, float luminanceRatio) override;
    int getGains(float gains[3]) override;
    int getGainsAndLevels(float gains[3], float* brightness, float* level) override;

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

} // namespace orvane::test
