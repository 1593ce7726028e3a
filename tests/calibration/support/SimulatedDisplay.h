#pragma once

// A scripted display for the engine's tests: three primaries, a native white
// and a black above 0, a native tone response, seeded measurement noise, a
// warm-up drift on the engine clock, and hardware brightness and gains. What
// it shows goes through the video lookup table last loaded into it, as a
// graphics card applies it, so the engine's curves change what is measured.

#include <array>
#include <cstdint>
#include <random>

namespace orvane::test {

struct SimulatedDisplaySettings {
    float red[2] = {0.64f, 0.33f};
    float green[2] = {0.30f, 0.60f};
    float blue[2] = {0.15f, 0.06f};
    float white[2] = {0.300f, 0.318f};  ///< native white, bluer than D65
    float whiteLuminance = 160.0f;      ///< cd/m2 of the primaries together
    float blackLuminance = 0.3f;        ///< added to every colour (flare and leakage)
    float blackChromaticity[2] = {0.29f, 0.30f};
    float gamma = 2.4f;
    float noise = 0.0005f;              ///< relative sigma of each component
    std::uint32_t seed = 7;
    float warmUp = 0.0f;                ///< luminance fraction missing at time 0
    float warmUpSeconds = 30.0f;        ///< its time constant on the engine clock
    float warmUpRatePerSecond = 0.0f;   ///< a display that never stops brightening
};

class SimulatedDisplay {
public:
    explicit SimulatedDisplay(SimulatedDisplaySettings settings = {});

    /// Loads a video lookup table: 256 16-bit entries per channel.
    void setVideoLut(const std::array<std::array<std::uint16_t, 256>, 3>& lut);
    const std::array<std::array<std::uint16_t, 256>, 3>& videoLut() const { return myLut; }
    int lutLoads() const { return myLutLoads; }

    /// XYZ without noise or drift for an RGB shown in 0-255.
    void emitted(const float rgb[3], float xyz[3]) const;
    /// What an instrument reads now.
    void measure(const float rgb[3], float xyz[3]);
    /// The native channel XYZ at full drive (brightness and gains 1).
    const float* primaryXYZ(int channel) const { return myPrimaries[channel]; }
    const float* blackXYZ() const { return myBlack; }
    const SimulatedDisplaySettings& settings() const { return mySettings; }

    float brightness = 1.0f;       ///< fraction of the maximum
    float gains[3] = {1, 1, 1};    ///< fractions of the maxima

private:
    float drive(int channel, float value) const;

    SimulatedDisplaySettings mySettings;
    std::array<std::array<std::uint16_t, 256>, 3> myLut{};
    int myLutLoads = 0;
    float myPrimaries[3][3] = {};
    float myBlack[3] = {};
    std::mt19937 myRandom;
    std::normal_distribution<float> myNormal{0.0f, 1.0f};
};

} // namespace orvane::test
