// A calibration of a simulated BenQ from start to end, the calibrator's
// hooks called in its order with readings of the simulated display, whose
// BenQ stage follows what the plug-in writes into the scaler.
#include <gtest/gtest.h>

#include <cmath>

#include "BenQBench.h"
#include "devices/sim/SimulatedDisplay.h"
#include "plugins/monitors/MonitorParams.h"

using namespace orvane;
using test::BenQBench;
using test::benqDevice;

namespace {

struct Calibration {
    explicit Calibration(SimBenQDeviceSettings device) : display(settings()), bench({device})
    {
        bench.sim->attachDisplay(0, display);
        bench.withCalibrator();
        plugin = &bench.make(device.name);
        plugin->monitorParams = &params;
        EXPECT_EQ(plugin->connect(device.name.c_str(), 0), 0);
        plugin->fillSDKCallbacks(hooks);
        // What the shell's exports hand over before a run: sRGB's gamut against D65.
        plugin->setTargetWhite("D65");
        plugin->setTargetPrimaries(0.64, 0.3, 0.15, 0.33, 0.6, 0.06, false);
        plugin->validationTargets("sRGB");
    }
    ~Calibration() { plugin->monitorParams = nullptr; }

    static SimulatedDisplaySettings settings()
    {
        SimulatedDisplaySettings s;
        s.red[0] = 0.68f, s.red[1] = 0.31f;
        s.green[0] = 0.21f, s.green[1] = 0.71f;
        s.noise = 0;
        return s;
    }
    MonitorReading measure(float r, float g, float b, float value = 0) const
    {
        const float rgb[3] = {r, g, b};
        float xyz[3];
        display.emitted(rgb, xyz);
        return {value, xyz[0], xyz[1], xyz[2]};
    }
    std::vector<MonitorReading> greyRamp() const
    {
        std::vector<MonitorReading> ramp;
        for (int i = 0; i <= 32; ++i) {
            const float level = std::min(255.0f, float(i * 8));
            ramp.push_back(measure(level, level, level, level));
        }
        return ramp;
    }
    // A calibrator's video LUT: per channel the drive that gives a 2.2 tone
    // curve of what the display shows now, the red end held lower.
    LUTRecord* calibratedTable() const
    {
        LUTRecord* lut = allocLUTRecord(3, 256, 2, 65535);
        std::vector<double> response(256);
        for (int l = 0; l < 256; ++l) response[std::size_t(l)] = measure(float(l), float(l), float(l)).Y;
        const double black = response[0], white = response[255];
        for (int i = 0; i < 256; ++i) {
            const double target = black + (white - black) * std::pow(i / 255.0, 2.2);
            int l = 0;
            while (l < 255 && response[std::size_t(l + 1)] < target) ++l;
            const double t = response[std::size_t(l + 1)] > response[std::size_t(l)]
                                 ? (target - response[std::size_t(l)]) / (response[std::size_t(l + 1)] - response[std::size_t(l)])
                                 : 0.0;
            const double drive = std::clamp((l + std::clamp(t, 0.0, 1.0)) / 255.0, 0.0, 1.0);
            for (int c = 0; c < 3; ++c)
                lut->words()[c * 256 + i] = std::uint16_t(std::lround(drive * (c == 0 ? 62000 : 65535)));
        }
        return lut;
    }
    bool cardIsLinear() const
    {
        const auto ramp = bench.heads->getGammaRamp(31);
        if (!ramp) return false;
        for (int i = 0; i < 256; ++i)
            if (ramp->red[std::size_t(i)] != i * 257 || ramp->green[std::size_t(i)] != i * 257 ||
                ramp->blue[std::size_t(i)] != i * 257)
                return false;
        return true;
    }
    SimBenQModeState mode() const { return bench.sim->state(0).modes[0]; }

    SimulatedDisplay display;
    BenQBench bench;
    UUMonitorParams params{};
    UUPluginMonitor_BENQ_LCD* plugin = nullptr;
    qvlMonitorCallbacks hooks;
};

// The resampling of a 256-entry table of maximum 65535 to n entries of maximum m.
std::uint32_t resampled(const std::uint16_t* channel, int n, int k, int m)
{
    const double d = double(k) * 255 / (n - 1);
    const int i = std::min(int(d), 255);
    const double v = i + 1 < 256 ? channel[i] + (channel[i + 1] - double(channel[i])) * (d - i) : channel[i];
    return std::uint32_t(std::trunc(v * m / 65535));
}

TEST(BenQCalibration, anMstDisplayEndsWithTheCalibrationInItsScalerAndTheCardLinear)
{
    Calibration run(benqDevice("BenQ SW271C"));
    run.hooks.init(0, 0, 160, 0);
    EXPECT_TRUE(run.cardIsLinear());
    EXPECT_EQ(run.bench.sim->state(0).brightness, 63);
    // The table that takes the display's own response to the target; the
    // scaler's post-gamma table replaces the de-gamma one at the end.
    LUTRecord* lut = run.calibratedTable();
    const std::vector<std::uint16_t> calibrated(lut->words(), lut->words() + 3 * 256);

    run.hooks.nativeCompleted(run.greyRamp(), 2.2f);
    ASSERT_TRUE(run.mode().postGamma.checksumOk);
    // The de-gamma table makes the display's greys nearly linear in light.
    const double black = run.measure(0, 0, 0).Y, white = run.measure(255, 255, 255).Y;
    EXPECT_NEAR((run.measure(128, 128, 128).Y - black) / (white - black), 128 / 255.0, 0.05);

    run.hooks.primaries(run.measure(255, 0, 0), run.measure(0, 255, 0), run.measure(0, 0, 255),
                        run.measure(255, 255, 255), 0);
    ASSERT_TRUE(run.mode().matrixWritten);
    EXPECT_EQ(run.mode().eepromStores, 1);
    // The panel's red is wider than sRGB's: target red mixes in some native green.
    EXPECT_LT(run.mode().matrix[0], 1.0);
    // sRGB's red shown through the matrix has sRGB's chromaticity.
    const MonitorReading red = run.measure(255, 0, 0), blackReading = run.measure(0, 0, 0);
    const double X = red.X - blackReading.X, Y = red.Y - blackReading.Y, Z = red.Z - blackReading.Z;
    EXPECT_NEAR(X / (X + Y + Z), 0.64, 0.01);
    EXPECT_NEAR(Y / (X + Y + Z), 0.33, 0.01);

    run.hooks.calibrationCompleted(lut, 0);
    EXPECT_EQ(run.plugin->redEnd, 62000);
    run.hooks.applyGamma(1, 2.2f);
    freeLUTRecord(lut);

    EXPECT_TRUE(run.cardIsLinear());
    const SimBenQModeState mode = run.mode();
    ASSERT_TRUE(mode.postGamma.checksumOk);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 1024; ++k)
            ASSERT_EQ(mode.postGamma.channels[std::size_t(c)][std::size_t(k)],
                      resampled(calibrated.data() + 256 * c, 1024, k, 4095))
                << c << " " << k;
    // The matrix and pre-gamma went back to identity after the table.
    EXPECT_EQ(mode.matrix, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_TRUE(mode.preGamma.checksumOk);
    // The display now follows the calibrated curve with the card linear.
    const double b = run.measure(0, 0, 0).Y, w = run.measure(255, 255, 255).Y;
    for (float level : {64.0f, 128.0f, 192.0f})
        EXPECT_NEAR((run.measure(level, level, level).Y - b) / (w - b), std::pow(level / 255.0, 2.2), 0.03) << level;
    EXPECT_EQ(run.bench.sim->state(0).brightness, 63) << "the final brightness";
}

TEST(BenQCalibration, anRtkDisplayTakesItsGammaAsAPreGammaCurve)
{
    Calibration run(benqDevice("BenQ SW271C", "RTD2796"));
    run.hooks.init(0, 0, 160, 0);
    run.hooks.nativeCompleted(run.greyRamp(), 2.2f);
    SimBenQModeState mode = run.mode();
    ASSERT_TRUE(mode.postGamma.checksumOk);
    EXPECT_EQ(mode.postGamma.maximum, 16383u);
    run.hooks.primaries(run.measure(255, 0, 0), run.measure(0, 255, 0), run.measure(0, 0, 255),
                        run.measure(255, 255, 255), 0);

    // Gamma 2.2 without the video table: the pre-gamma curve, no black offset.
    run.hooks.applyGamma(0, 2.2f);
    mode = run.mode();
    ASSERT_TRUE(mode.preGamma.present);
    ASSERT_TRUE(mode.preGamma.checksumOk);
    // 12-bit samples of ranges shifted by 0, 2 and 4 bits, linear between them.
    for (int k = 0; k <= 128; ++k) {
        const double x = k < 128 ? 32.0 * k / 4095 : 1.0;
        const double expected = std::pow((x * 4095 + 1) / 4096, 2.2);
        EXPECT_NEAR(mode.preGamma.at(0, x), expected, 16.0 / 65535) << k;
    }
    EXPECT_TRUE(run.cardIsLinear());
}

TEST(BenQCalibration, aCancelledWriteLeavesTheDisplaysOldTable)
{
    Calibration run(benqDevice("BenQ SW271C", "RTD2796"));
    run.hooks.init(0, 0, 160, 0);
    // The calibrator tears its task down while the post-gamma table goes out.
    int pages = 0;
    run.bench.clock->onSleep = [&](int milliseconds) {
        if (milliseconds == 100 && ++pages == 3) run.hooks.cancel();
    };
    run.hooks.nativeCompleted(run.greyRamp(), 2.2f);
    run.bench.clock->onSleep = {};
    EXPECT_FALSE(run.mode().postGamma.present);
    EXPECT_TRUE(run.plugin->device.scaler->aborted());
    // The next calibration's reset clears it.
    run.hooks.init(0, 0, 160, 0);
    EXPECT_FALSE(run.plugin->device.scaler->aborted());
}

} // namespace
