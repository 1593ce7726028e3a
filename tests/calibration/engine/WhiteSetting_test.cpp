/*
 * Drives the white-setting loops of MonCalib on a bench whose readings come from a simulated
 * display or from a fixed source that ignores what the engine does. A test sets the white point
 * first, since the target and the Lab white derive from it, then calls mSetWhite, mSetGains or a
 * single step. It judges the outcome by the number of readings, the curve maxima and what the
 * monitor was sent. Some inputs, such as whiteHWBrightness, whiteHWAllowed and the calibration
 * limits, live outside the engine and are set before the call that needs them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EngineBench.h"
#include "colour/Colorimetry.h"
#include "foundation/Logger.h"

namespace orvane {
namespace {

using test::EngineBench;
using test::SimulatedDisplaySettings;

constexpr float kD65x = 0.3127f, kD65y = 0.3290f;

void whiteOf(float x, float y, float Y, float xyz[3]) { xyY2XYZ(x, y, Y, &xyz[0], &xyz[1], &xyz[2]); }

TEST(WhiteSetting, whiteAlreadyThereEndsAtOnce)
{
    struct Case {
        const char* why;
        float measuredY, target, hardwareBrightness;
        int readings;
    };
    const Case cases[] = {
        {"no luminance target", 150, 0, 100, 1},
        {"within a candela of the target", 119.5f, 120, 100, 1},
        {"brighter wanted, no light left", 100, 150, 100, 1},
        // Brighter wanted and light left, but nothing moves it: the second
        // reading repeats the first state and ends the loop.
        {"brighter wanted, light left", 100, 150, 80, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh bench for each case, because the reading count is compared as an absolute
        // number.
        EngineBench bench;
        MonCalib& e = bench.engine;
        // The reading stays the same whatever the engine sets, so a loop can end only by its own
        // rules and not by reaching the target.
        bench.source = [&](float xyz[3]) { whiteOf(kD65x, kD65y, c.measuredY, xyz); };
        e.mSetWhitePoint(kD65x, kD65y);
        // 100 means that the hardware has no light left to give, so a target that is too bright is
        // accepted as it is; 80 leaves room for an attempt.
        whiteHWBrightness = c.hardwareBrightness;
        float chosen[3];
        // The target is a copy: the engine keeps fWhiteXYZ as working state, and
        // mSetConversionWhite, for one, rewrites it.
        const float target[3] = {e.fWhiteXYZ[0], e.fWhiteXYZ[1], e.fWhiteXYZ[2]};
        EXPECT_EQ(e.mSetWhite(nullptr, target, chosen, c.target, false), 0);
        EXPECT_EQ(bench.driver.readings, c.readings);
        EXPECT_NEAR(chosen[1], c.measuredY, 1e-3f);
        // The Lab white: the target chromaticity at the measured luminance.
        float x, y, Y;
        XYZ2xyY(e.fLabWhite[0], e.fLabWhite[1], e.fLabWhite[2], &x, &y, &Y);
        EXPECT_NEAR(x, kD65x, 1e-5f);
        EXPECT_NEAR(Y, c.measuredY, 1e-3f);
        // Runs with false as the last argument end in mode 2; the settle test below passes true
        // and ends in mode 1.
        EXPECT_EQ(bench.monitor.modes.back(), 2);
    }
}

TEST(WhiteSetting, settleFollowsAWarmingDisplay)
{
    struct Case {
        const char* why;
        SimulatedDisplaySettings settings;
        int settleReadings;
    };
    // Noise is off so that the change between two readings comes from the warm-up alone.
    SimulatedDisplaySettings warming;
    warming.noise = 0;
    warming.warmUp = 0.02f;
    warming.warmUpSeconds = 4;
    SimulatedDisplaySettings endless = warming;
    endless.warmUp = 0;
    // This drift has no end. At 2 seconds a reading the light grows by about 0.2 percent each
    // time, so only the limit on readings can stop the settling.
    endless.warmUpRatePerSecond = 0.001f;
    // -1 stands for no exact count: the run must then take more than 3 settle readings but stay
    // below the limit of 51.
    for (const Case& c : {Case{"settles", warming, -1}, Case{"keeps brightening", endless, 51}}) {
        SCOPED_TRACE(c.why);
        EngineBench bench(c.settings);
        // Ties the readings to the simulated time. If the clock did not advance with each reading,
        // the display would not warm up between them.
        bench.driver.clock = bench.clock.get();
        bench.driver.millisecondsPerReading = 2000;
        MonCalib& e = bench.engine;
        e.mSetWhitePoint(kD65x, kD65y);
        bench.show(100);
        int reports = 0;
        e.setMeasurementCallback([&](void*, const float*, const float*, const float*) { ++reports; }, nullptr);
        const float target[3] = {e.fWhiteXYZ[0], e.fWhiteXYZ[1], e.fWhiteXYZ[2]};
        float chosen[3];
        setCalibrationLimits(CalibrationLimits{50, 30, {30, 30}, 1.0f, 50.0f}); // any chroma is close enough
        EXPECT_EQ(e.mSetWhite(nullptr, target, chosen, 0, true), 0);
        // With the wide chroma limit no correction follows, so every reading but the last belongs
        // to the settling.
        const int settle = bench.driver.readings - 1;
        if (c.settleReadings > 0) {
            EXPECT_EQ(settle, c.settleReadings);
        } else {
            EXPECT_GT(settle, 3);
            EXPECT_LT(settle, 51);
        }
        EXPECT_GT(e.fWhiteBefore[1], 100.0f);
        EXPECT_FALSE(whiteLuminanceCheck);
        EXPECT_EQ(bench.monitor.modes.back(), 1);
        EXPECT_EQ(reports, settle + 1) << "each settle reading is reported, then the last one";
    }
}

TEST(WhiteSetting, aDisplayThatDoesNotFollowKeepsTheBestMaxima)
{
    for (bool gammaTables : {false, true}) {
        SCOPED_TRACE(gammaTables ? "three gamma tables" : "video LUT");
        // Both feature sets run through the same expectations, since the maxima can reach the
        // display by the video LUT or by gamma tables.
        std::set<int> features = {monitorFeature::threeVideoLuts};
        if (gammaTables) features.insert(monitorFeature::threeGammaTables);
        EngineBench bench({}, features);
        MonCalib& e = bench.engine;
        e.mSetWhitePoint(kD65x, kD65y);
        // The same bluish white whatever the curves: the first correction is the best one.
        bench.source = [](float xyz[3]) { whiteOf(0.300f, 0.318f, 150, xyz); };
        std::vector<std::array<float, 3>> maxima;
        // Notes the three curve maxima at each progress report: the first entry is the first
        // correction, and later ones show how the loop went on.
        e.setProgressCallback([&](const ProgressRecord*) {
            maxima.push_back({e.fMonCurves[0]->yHigh, e.fMonCurves[1]->yHigh, e.fMonCurves[2]->yHigh});
        });
        // The target at the reading's luminance: the Lab white stays where it is.
        float target[3];
        whiteOf(kD65x, kD65y, 150, target);
        float chosen[3];
        EXPECT_EQ(e.mSetWhite(nullptr, target, chosen, 0, false), 0);
        EXPECT_EQ(bench.driver.readings, 51) << "all passes used";
        ASSERT_GE(maxima.size(), 2u);
        // The white is too blue for the target, so the blue maximum is the one that has to come
        // down from 100.
        EXPECT_LT(maxima[0][2], 100.0f);
        EXPECT_LT(maxima[1][2], maxima[0][2]) << "the corrections went on";
        // Every pass reads the same white, so no later correction beats the first. The engine must
        // go back to those maxima instead of keeping the last, much lower ones.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(e.fMonCurves[c]->yHigh, maxima[0][std::size_t(c)]);
    }
}

TEST(WhiteSetting, conversionWhiteOfADarkReading)
{
    EngineBench bench;
    MonCalib& e = bench.engine;
    std::string debug;
    // The lambda holds a reference to the local string, so the output has to be reset before this
    // function ends.
    setDebugOutput([&](std::string_view text) { debug += text; });
    e.fConversionWhite[0] = kD65x;
    e.fConversionWhite[1] = kD65y;
    const float dark[3] = {0.4f, 0.5f, 0.6f};
    // The dark reading is reported as an error in the debug text, yet the call returns 0 and still
    // stores both whites.
    EXPECT_EQ(e.mSetConversionWhite(dark), 0);
    setDebugOutput(nullptr);
    EXPECT_NE(debug.find("\nERROR! White for Conv. xyz: "), std::string::npos);
    EXPECT_NE(debug.find("\nERROR! White . xyz: "), std::string::npos);
    EXPECT_FLOAT_EQ(e.fLabWhite[1], 0.5f);
    EXPECT_FLOAT_EQ(e.fWhiteXYZ[1], 0.5f);
    // Only the luminance comes from the reading; the chromaticity is that of the conversion white.
    // X is 0.3127 / 0.3290 * 0.5 = 0.475, not the 0.4 that was read.
    EXPECT_NEAR(e.fWhiteXYZ[0], kD65x / kD65y * 0.5f, 1e-6f);
}

TEST(WhiteSetting, hardwareStep)
{
    // The three blocks below share this bench, so brightness changes add up from one to the next.
    EngineBench bench({}, {monitorFeature::threeVideoLuts, monitorFeature::brightness});
    MonCalib& e = bench.engine;
    e.mSetWhitePoint(kD65x, kD65y);
    whiteHWAllowed = true;
    float target[3];
    whiteOf(kD65x, kD65y, 100, target);
    {
        // Chromaticity still off: only the maxima move, towards the weaker blue.
        float measured[3];
        // Here z is 0.29 against 0.3583 in the target, so blue is short. It stays at 100 and red
        // is lowered to meet it.
        whiteOf(0.35f, 0.36f, 100, measured);
        float maxima[3];
        EXPECT_EQ(e.mWhiteHardwareStep(target, measured, maxima, 150, 0), 0);
        EXPECT_TRUE(bench.monitor.brightnessChanges.empty());
        EXPECT_LT(maxima[0], 100.0f);
        EXPECT_FLOAT_EQ(maxima[2], 100.0f);
    }
    {
        // Chromaticity close: the brightness is asked for the missing light.
        float measured[3];
        whiteOf(kD65x, kD65y, 100, measured);
        float maxima[3];
        // Half brightness leaves room above. The step of 20 is relative: 50 grows by 20 percent to
        // 60, not to 70.
        bench.display.brightness = 0.5f;
        EXPECT_EQ(e.mWhiteHardwareStep(target, measured, maxima, 144, 0), 0);
        ASSERT_EQ(bench.monitor.brightnessChanges.size(), 1u);
        EXPECT_NEAR(bench.monitor.brightnessChanges[0], 20.0f, 1e-3f); // 100 * sqrt(144 / 100) - 100
        EXPECT_NEAR(whiteHWBrightness, 60.0f, 1e-3f);
    }
    {
        // A reading that is no divisor leaves the maxima.
        float measured[3] = {0, 0, 0}, maxima[3];
        // 90 differs from the default 100, so the result shows that the maximum was taken over
        // from the curve and not reset.
        e.fMonCurves[0]->yHigh = 90;
        EXPECT_EQ(e.mWhiteHardwareStep(target, measured, maxima, 144, 1), 0);
        EXPECT_EQ(maxima[0], 90.0f);
        // Still the one change of the block before: a black reading asks for no light.
        EXPECT_EQ(bench.monitor.brightnessChanges.size(), 1u);
    }
}

TEST(WhiteSetting, gainsAtTheirLimitWhileStillTooDark)
{
    SimulatedDisplaySettings settings;
    // The display already has the target chromaticity and gives 100 at most, so only the luminance
    // of 200 is out of reach.
    settings.white[0] = kD65x;
    settings.white[1] = kD65y;
    settings.whiteLuminance = 100;
    settings.blackLuminance = 0;
    settings.noise = 0;
    EngineBench bench(settings, {monitorFeature::threeVideoLuts, monitorFeature::gains});
    MonCalib& e = bench.engine;
    e.mSetWhitePoint(kD65x, kD65y);
    bench.show(100);
    float white[3];
    // Brightness and the green gain end at 1.0, the top of their range. With no headroom left the
    // engine reports the target as unreachable, and white still holds the last reading.
    EXPECT_EQ(e.mSetGains(nullptr, white, 200, true), engineCode::targetNotReachable);
    EXPECT_EQ(e.fDDCBrightness, 1.0f);
    EXPECT_EQ(e.fDDCGains[1], 1.0f);
    EXPECT_NEAR(white[1], 100.0f, 0.01f);
    EXPECT_LT(bench.driver.readings, 10) << "it stops as soon as it knows";
}

TEST(WhiteSetting, gainsBringTheWhiteThere)
{
    SimulatedDisplaySettings settings;
    settings.noise = 0;
    EngineBench bench(settings, {monitorFeature::threeVideoLuts, monitorFeature::gains});
    MonCalib& e = bench.engine;
    e.mSetWhitePoint(kD65x, kD65y);
    bench.show(100);
    std::vector<std::array<std::int16_t, 3>> reports;
    e.setAdjustReportCallback([&](std::int16_t r, std::int16_t g, std::int16_t b, float, float, float, float, float,
                                  float) { reports.push_back({r, g, b}); });
    float white[3];
    // With 0 for the luminance, only the chromaticity is checked afterwards.
    EXPECT_EQ(e.mSetGains(nullptr, white, 0, true), 0);
    float x, y, Y;
    XYZ2xyY(white[0], white[1], white[2], &x, &y, &Y);
    EXPECT_NEAR(x, kD65x, 0.003f);
    EXPECT_NEAR(y, kD65y, 0.003f);
    ASSERT_FALSE(reports.empty());
    // The first report comes before the corrections have worked, so it still shows the display's
    // own cast.
    EXPECT_GT(reports.front()[2], reports.front()[0]) << "the bluish white reports blue high";
    EXPECT_FALSE(bench.monitor.gainsSent.empty());
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(WhiteSetting, readingsThatAreNoDivisorMoveNothing)
{
    const float nan = std::nanf("");
    // Each row spoils one component in its own way: a zero X, a negative Y and a NaN Z. Dividing
    // by zero or NaN would put infinities or NaN into the curves and gains.
    const float readings[][3] = {{0, 150, 170}, {140, -1, 170}, {140, 150, nan}};
    for (const auto& reading : readings) {
        EngineBench bench({}, {monitorFeature::threeVideoLuts, monitorFeature::gains, monitorFeature::brightness});
        MonCalib& e = bench.engine;
        e.mSetWhitePoint(0.3127f, 0.329f);
        bench.source = [&](float xyz[3]) { std::copy(reading, reading + 3, xyz); };
        const float target[3] = {e.fWhiteXYZ[0], e.fWhiteXYZ[1], e.fWhiteXYZ[2]};
        float chosen[3];
        // The result codes are ignored here; what counts is that nothing unusable reaches the
        // monitor on any of the three paths.
        e.mSetWhite(nullptr, target, chosen, 0, false);
        e.mSetWhite(nullptr, target, chosen, 120, false);
        float white[3];
        e.mSetGains(nullptr, white, 120, true);
        EXPECT_TRUE(bench.monitor.onlyFiniteCurves);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(e.fMonCurves[c]->yHigh, 100.0f);
        for (const auto& sent : bench.monitor.gainsSent)
            for (float v : sent) EXPECT_TRUE(std::isfinite(v));
        for (float change : bench.monitor.brightnessChanges) EXPECT_TRUE(std::isfinite(change));
    }
}

} // namespace
} // namespace orvane
