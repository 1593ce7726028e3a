/*
 * Runs the engine's live adjustment loops against a bench with a scripted instrument, display and
 * monitor, and checks how often they measure, what they report and what they send to the hardware.
 * A test sets the bench's source, which supplies the XYZ of each reading, and usually derives it
 * from a lightness so that the loop's arithmetic can be followed by hand. Callbacks collect the
 * reports. A loop ends on its own limit, on reaching its target, after the first report with
 * hardware adjustment, or when the cancel callback says so.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineBench.h"
#include "colour/Colorimetry.h"

namespace orvane {
namespace {

using test::EngineBench;

// XYZ of a neutral of lightness L against the engine's Lab white.
void lightness(const MonCalib& e, float L, float xyz[3])
{
    // With a and b at 0 the XYZ is the white scaled down. It has to be the engine's own white, or
    // the loop would compute another L than the one asked for here.
    const float lab[3] = {L, 0, 0};
    Lab2XYZ(lab, xyz, e.fLabWhite);
}

TEST(LiveLoops, measureContinuously)
{
    EngineBench bench;
    // Without a progress callback there is nobody to report to: the loop answers -1 before it
    // touches the instrument.
    EXPECT_EQ(bench.engine.mMeasureContinuously(), -1);
    EXPECT_EQ(bench.driver.measures, 0);
    int reports = 0;
    bench.engine.setProgressCallback([&](const ProgressRecord* r) {
        ++reports;
        EXPECT_EQ(r->marker, -1.0f);
    });
    EXPECT_EQ(bench.engine.mMeasureContinuously(), 0);
    EXPECT_EQ(bench.driver.readings, 301);
    EXPECT_EQ(reports, 300) << "the first pass only measures";
}

TEST(LiveLoops, brightnessSteps)
{
    struct Case {
        float m;
        float reading, reference, gain;
        std::vector<float> firstSteps;
        int readings;
    };
    // m = (L*(reading) - L*(reference)) x the luminance gain (3.5); the change is
    // max(3, (50 - m) / 5). Exactly 50 from white over black at a gain of 0.5.
    const Case cases[] = {{40, 50 + 40 / 3.5f, 50, 3.5f, {3, 3}, 51},
                          {10, 50 + 10 / 3.5f, 50, 3.5f, {8, 8}, 51},
                          {50, 100, 0, 0.5f, {}, 1}};
    // First case: m = 40, and (50 - 40) / 5 = 2 is raised to the least step of 3. Second: m = 10
    // gives 40 / 5 = 8. Third: 100 x 0.5 = 50 is on target, so one reading ends it without a
    // change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        EngineBench bench({}, {monitorFeature::brightness});
        MonCalib& e = bench.engine;
        e.fLuminanceGain = c.gain;
        float reference[3];
        lightness(e, c.reference, reference);
        // The reading does not react to the brightness changes, so the first two cases cannot
        // converge and run to the limit: 50 changes, and 51 readings.
        bench.source = [&](float xyz[3]) { lightness(e, c.reading, xyz); };
        std::vector<float> reported;
        e.setAdjustReportCallback([&](std::int16_t, std::int16_t, std::int16_t, float, float, float, float, float,
                                      float m) { reported.push_back(m); });
        EXPECT_EQ(e.mAdjustBrightnessLive(reference, true), 0);
        const auto& steps = bench.monitor.brightnessChanges;
        ASSERT_GE(steps.size(), c.firstSteps.size());
        for (std::size_t i = 0; i < c.firstSteps.size(); ++i) EXPECT_NEAR(steps[i], c.firstSteps[i], 1e-3f);
        EXPECT_EQ(steps.size(), c.firstSteps.empty() ? 0u : 50u) << "at most maxAdjustIterations changes";
        EXPECT_EQ(bench.driver.readings, c.readings);
        if (!c.firstSteps.empty()) {
            // The callback gets m as a fraction, so 40 is reported as 0.4.
            EXPECT_NEAR(reported.front(), c.m * 0.01f, 1e-4f);
        }
    }
}

TEST(LiveLoops, contrastReports)
{
    struct Case {
        float reference;
        std::int16_t reported;
    };
    // -((L*(ref) - L*(reading)) / L*(reading) x 100) x 20, at most 50.
    for (const Case c : {Case{60, -400}, Case{40, 50}}) {
        // Both cases read a lightness of 50. Against 60 the ratio is 20 percent, times 20 and
        // negated: -400. Against 40 the same sum gives +400, which is cut to 50; the negative side
        // has no such limit here.
        EngineBench bench;
        MonCalib& e = bench.engine;
        float reference[3];
        lightness(e, c.reference, reference);
        bench.source = [&](float xyz[3]) { lightness(e, 50, xyz); };
        std::vector<std::int16_t> reports;
        e.setContrastCallback([&](void*, std::int16_t v) { reports.push_back(v); }, nullptr);
        EXPECT_EQ(e.mAdjustContrastLive(reference, true), 0);
        ASSERT_EQ(reports.size(), 1u) << "with hardware adjustment the first report ends it";
        EXPECT_EQ(reports[0], c.reported);
        // The same 16 bits seen as unsigned: 65536 - 400 = 65136, or 0xFE70.
        EXPECT_EQ(std::uint16_t(reports[0]), c.reference == 60 ? 0xFE70 : 50);
    }
    // A reading of no lightness has no ratio: nothing is reported that pass.
    EngineBench bench;
    MonCalib& e = bench.engine;
    float reference[3];
    lightness(e, 50, reference);
    int reading = 0;
    // The first reading has no lightness, the later ones match the reference. So the first pass is
    // skipped, the second reports a difference of 0, and two readings are taken in all.
    bench.source = [&](float xyz[3]) { lightness(e, reading++ == 0 ? 0.0f : 50.0f, xyz); };
    std::vector<std::int16_t> reports;
    e.setContrastCallback([&](void*, std::int16_t v) { reports.push_back(v); }, nullptr);
    EXPECT_EQ(e.mAdjustContrastLive(reference, true), 0);
    EXPECT_EQ(reports, std::vector<std::int16_t>{0});
    EXPECT_EQ(reading, 2);
}

TEST(LiveLoops, greysAndGains)
{
    {
        EngineBench bench;
        MonCalib& e = bench.engine;
        float reference[3];
        lightness(e, 50, reference);
        bench.source = [&](float xyz[3]) { lightness(e, 52, xyz); };
        std::vector<std::int16_t> reports;
        e.setLuminanceCallback(
            [&](void*, std::int16_t v) {
                reports.push_back(v);
                return 0;
            },
            nullptr);
        EXPECT_EQ(e.mAdjustGreysLive(reference, true), 0);
        EXPECT_EQ(reports, std::vector<std::int16_t>{7}); // trunc(2 x 3.5)
    }
    {
        // A white 0.1 from the target with hardware adjustment: levels read back, done.
        EngineBench bench({}, {monitorFeature::gains});
        MonCalib& e = bench.engine;
        e.mSetWhitePoint(0.3127f, 0.329f);
        // A level set on the display alone. Finding it in the engine's fDDCGains afterwards shows
        // that the levels were read back.
        bench.display.gains[1] = 0.9f;
        bench.source = [&](float xyz[3]) {
            // The distance in the a-b plane is the root of 0.06 squared plus 0.08 squared, which
            // is 0.1, near enough to the target for the loop to stop after one reading and send no
            // gains.
            const float lab[3] = {100, 0.06f, 0.08f};
            Lab2XYZ(lab, xyz, e.fLabWhite);
        };
        std::vector<std::int16_t> reds;
        e.setAdjustReportCallback([&](std::int16_t r, std::int16_t, std::int16_t, float, float, float, float, float,
                                      float) { reds.push_back(r); });
        EXPECT_EQ(e.mAdjustGainsLive(true), 0);
        EXPECT_EQ(bench.driver.readings, 1);
        EXPECT_EQ(reds.size(), 1u);
        EXPECT_EQ(e.fDDCGains[1], 0.9f);
        EXPECT_TRUE(bench.monitor.gainsSent.empty());
    }
}

TEST(LiveLoops, chromaticityUntilCancelled)
{
    EngineBench bench;
    // Needed for the spectrum callbacks below.
    bench.driver.spectral = true;
    MonCalib& e = bench.engine;
    bench.source = [](float xyz[3]) { xyY2XYZ(0.3127f, 0.329f, 120, &xyz[0], &xyz[1], &xyz[2]); };
    std::vector<std::int16_t> kelvins;
    e.setChromaticityCallback([&](void*, float, float, std::int16_t k) { kelvins.push_back(k); }, nullptr);
    float scale = 0;
    e.setSpectralScaleCallback([&](float* s) { scale = *s; });
    int done = 0;
    e.setSpectrumDoneCallback([&](void*, const SpectrumRecord* s) { done += s->end == 730; }, nullptr);
    // The source is steady and nothing else is asked to stop the loop, so the third chromaticity
    // report does; the loop then answers with the cancelled code, not with 0.
    e.setCancelCallback([&] { return kelvins.size() >= 3; });
    float point[3];
    EXPECT_EQ(e.mAdjustLoop(point, nullptr, 5, false), engineCode::cancelled);
    ASSERT_EQ(kelvins.size(), 3u);
    float expected = 0;
    // The expected temperature is looked up on the locus from x alone and cut to a whole number,
    // as in the report.
    interpolateLocusByX(0.3127f, nullptr, &expected);
    EXPECT_EQ(kelvins[0], std::int16_t(expected));
    // The scale brings the reading of 120 to 150, a factor of 1.25, and is handed over through a
    // pointer. The point returned below keeps the unscaled 120.
    EXPECT_NEAR(scale, 150.0f / 120.0f, 1e-4f);
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(point[1], 120.0f, 1e-3f);
}

TEST(LiveLoops, hardwareOperationsNeedTheirFeature)
{
    EngineBench bench({}, {});
    MonCalib& e = bench.engine;
    const float gains[3] = {0.5f, 0.5f, 0.5f};
    // The value 7 marks the outputs: with the feature absent the call answers 0, so success alone
    // does not mean that levels were written.
    float out[3] = {7, 7, 7}, brightness = 7, level = 7;
    EXPECT_EQ(e.mSetBrightness(10), 0);
    EXPECT_EQ(e.mSetBrightnessAndGains(gains, 1), 0);
    EXPECT_EQ(e.mGetHardwareLevels(out, &brightness, &level), 0);
    EXPECT_TRUE(bench.monitor.brightnessChanges.empty());
    EXPECT_TRUE(bench.monitor.gainsSent.empty());
    EXPECT_EQ(out[0], 7.0f);
    // The features are changed on a monitor already in use, so the engine has to ask for them at
    // each call. The brightness call that did nothing above now reaches the monitor once.
    bench.monitor.features = {monitorFeature::canSetBrightness};
    EXPECT_EQ(e.mSetBrightness(10), 0);
    EXPECT_EQ(bench.monitor.brightnessChanges.size(), 1u);
}

} // namespace
} // namespace orvane
