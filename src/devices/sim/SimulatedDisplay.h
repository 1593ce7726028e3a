#pragma once

// A simulated display: three primaries, a native white and a black above 0,
// a native tone response, seeded measurement noise and a settling drift on
// the engine clock. What it shows goes through the video LUT of the display
// it stands for, read from the display backend at every look (a fake
// backend in tests, the CRTC's gamma under Xvfb), so it follows whatever
// plug-in loaded the table; then through the display's own electronics (the
// stages the maker plug-ins give it, and its brightness and gain registers).
//
// One caller at a time: a reading moves the noise generator.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "devices/sim/DevicesConfig.h"

namespace orvane {

/// A step of the display's own electronics between the card's table and the
/// panel: a maker's monitor LUT, a matrix, ... On the three channels' drive
/// levels, 0 to 1.
class DisplayHardwareStage {
public:
    virtual ~DisplayHardwareStage() = default;
    virtual void apply(float drive[3]) const = 0;
};

class SimulatedDisplay {
public:
    explicit SimulatedDisplay(SimulatedDisplaySettings settings = {});

    /// The video LUT in use: the backend's table of the display's head
    /// (linear when the display has none).
    std::array<std::array<std::uint16_t, 256>, 3> videoLut() const;
    /// Stages run in the order they were added.
    void addStage(std::shared_ptr<const DisplayHardwareStage> stage);
    void clearStages();

    /// XYZ without noise or drift for an RGB shown in 0-255.
    void emitted(const float rgb[3], float xyz[3]) const;
    /// What an instrument reads now.
    void measure(const float rgb[3], float xyz[3]);
    /// The native channel XYZ at full drive (brightness and gains 1).
    const float* primaryXYZ(int channel) const { return myPrimaries[channel]; }
    const float* blackXYZ() const { return myBlack; }
    const SimulatedDisplaySettings& settings() const { return mySettings; }

    float brightness = 1.0f;    ///< the backlight register, a fraction of the maximum
    float gains[3] = {1, 1, 1}; ///< the gain registers, fractions of the maxima

private:
    SimulatedDisplaySettings mySettings;
    std::vector<std::shared_ptr<const DisplayHardwareStage>> myStages;
    float myPrimaries[3][3] = {};
    float myBlack[3] = {};
    std::mt19937 myRandom;
    std::normal_distribution<float> myNormal{0.0f, 1.0f};
};

/// One simulated display per display of the set-up.
std::vector<std::unique_ptr<SimulatedDisplay>> makeSimulatedDisplays(const DevicesConfig& config);

} // namespace orvane
