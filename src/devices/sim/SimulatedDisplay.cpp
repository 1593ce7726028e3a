/*
 * Computes the XYZ a display gives for an RGB patch. The patch goes through the video table, then
 * the hardware stages, then a power-law tone response, and the three primaries add up on top of
 * the black. The constructor works out the primaries and black once; emitted() combines them
 * without changing the object, and measure() puts drift and noise on that result.
 */
#include "devices/sim/SimulatedDisplay.h"

#include <algorithm>
#include <cmath>

#include "colour/DisplayDevices.h"
#include "platform/Displays.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {

namespace {

// Scales a chromaticity to luminance Y; xy[1] is a divisor and must not be 0.
void xyYToXYZ(const float xy[2], double Y, double out[3])
{
    out[0] = xy[0] / xy[1] * Y;
    out[1] = Y;
    out[2] = (1 - xy[0] - xy[1]) / xy[1] * Y;
}

using VideoLut = std::array<std::array<std::uint16_t, 256>, 3>;

// The factor 257 spreads 0-255 over the full 16 bits: 128 becomes 32896 and 255 becomes 65535.
VideoLut linearLut()
{
    VideoLut lut{};
    for (auto& channel : lut)
        for (int i = 0; i < 256; ++i) channel[std::size_t(i)] = std::uint16_t(i * 257);
    return lut;
}

// The patch value may fall between two table entries.
float lookUp(const std::array<std::uint16_t, 256>& table, float value)
{
    const float at = std::clamp(value, 0.0f, 255.0f);
    // Stopping at 254 keeps i + 1 inside the table; a value of 255 then has f = 1 and reads entry
    // 255 alone. On the linear table 127.5 mixes 32639 and 32896 equally and gives 0.5.
    const int i = std::min(254, int(at));
    const float f = at - float(i);
    return (float(table[std::size_t(i)]) * (1 - f) + float(table[std::size_t(i + 1)]) * f) / 65535.0f;
}

} // namespace

SimulatedDisplay::SimulatedDisplay(SimulatedDisplaySettings settings) : mySettings(settings), myRandom(settings.seed)
{
    // Channel luminances that add up to the native white (Cramer's rule in double).
    const float* xy[3] = {settings.red, settings.green, settings.blue};
    double v[3][3], w[3];
    for (int c = 0; c < 3; ++c) xyYToXYZ(xy[c], 1.0, v[c]);
    xyYToXYZ(settings.white, 1.0, w);
    const auto det = [](const double a[3], const double b[3], const double c[3]) {
        return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) + c[0] * (a[1] * b[2] - a[2] * b[1]);
    };
    const double d = det(v[0], v[1], v[2]);
    // Each primary was taken at Y = 1 and so was the white, so these are shares of the white
    // luminance and add up to 1. The three chromaticities must not lie on one line, since d is
    // then 0.
    const double lum[3] = {det(w, v[1], v[2]) / d, det(v[0], w, v[2]) / d, det(v[0], v[1], w) / d};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) myPrimaries[c][k] = float(v[c][k] * lum[c] * settings.whiteLuminance);
    double black[3];
    xyYToXYZ(settings.blackChromaticity, settings.blackLuminance, black);
    for (int k = 0; k < 3; ++k) myBlack[k] = float(black[k]);
}

VideoLut SimulatedDisplay::videoLut() const
{
    const std::unique_ptr<DisplayDC> dc = createDisplayDC(mySettings.display);
    if (!dc) return linearLut();
    const Result<platform::GammaRamp> ramp = platform::displayBackend().getGammaRamp(dc->head.id);
    // The copies below fill arrays of 256 entries, so a ramp of another size is replaced by the
    // linear table.
    if (!ramp || ramp->red.size() != 256 || ramp->green.size() != 256 || ramp->blue.size() != 256) return linearLut();
    VideoLut lut;
    std::copy(ramp->red.begin(), ramp->red.end(), lut[0].begin());
    std::copy(ramp->green.begin(), ramp->green.end(), lut[1].begin());
    std::copy(ramp->blue.begin(), ramp->blue.end(), lut[2].begin());
    return lut;
}

void SimulatedDisplay::addStage(std::shared_ptr<const DisplayHardwareStage> stage)
{
    // A null stage is ignored, because emitted() dereferences each entry.
    if (stage) myStages.push_back(std::move(stage));
}

void SimulatedDisplay::clearStages() { myStages.clear(); }

void SimulatedDisplay::emitted(const float rgb[3], float xyz[3]) const
{
    const VideoLut lut = videoLut();
    float drive[3];
    for (int c = 0; c < 3; ++c) drive[c] = lookUp(lut[std::size_t(c)], rgb[c]);
    for (const auto& stage : myStages) {
        stage->apply(drive);
        // Limiting after each stage gives the next one, and the power below, a drive from 0 to 1.
        // An infinite or NaN result becomes 0, not full drive.
        for (float& d : drive) d = std::isfinite(d) ? std::clamp(d, 0.0f, 1.0f) : 0.0f;
    }
    for (int k = 0; k < 3; ++k) xyz[k] = myBlack[k];
    for (int c = 0; c < 3; ++c) {
        // Brightness and gain scale the light after the tone curve and leave the black alone. With
        // gamma 2.2, a drive of 0.5 gives 0.218, and half brightness makes that 0.109.
        const float level = brightness * gains[c] * std::pow(drive[c], mySettings.gamma);
        for (int k = 0; k < 3; ++k) xyz[k] += level * myPrimaries[c][k];
    }
}

void SimulatedDisplay::measure(const float rgb[3], float xyz[3])
{
    emitted(rgb, xyz);
    const double t = engineClock().steadySeconds();
    float light = 1.0f;
    // With warmUp at 0.1 the light starts at 0.9 and reaches about 0.963 after warmUpSeconds. The
    // test also avoids the division when there is no warm-up.
    if (mySettings.warmUp > 0) light -= mySettings.warmUp * float(std::exp(-t / mySettings.warmUpSeconds));
    light *= 1.0f + mySettings.warmUpRatePerSecond * float(t);
    // X, Y and Z each take their own draw, so the noise of a reading depends on the seed and on
    // how many readings came before it.
    for (int k = 0; k < 3; ++k) xyz[k] *= light * (1.0f + mySettings.noise * myNormal(myRandom));
}

std::vector<std::unique_ptr<SimulatedDisplay>> makeSimulatedDisplays(const DevicesConfig& config)
{
    std::vector<std::unique_ptr<SimulatedDisplay>> displays;
    for (const SimulatedDisplaySettings& settings : config.displays)
        displays.push_back(std::make_unique<SimulatedDisplay>(settings));
    return displays;
}

} // namespace orvane
