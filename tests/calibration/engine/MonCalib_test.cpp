#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineBench.h"
#include "calibration/engine/MonCalib.h"
#include "colour/Colorimetry.h"

namespace orvane {
namespace {

using test::EngineBench;

// XYZ of a neutral of lightness L against a white.
void neutralOf(float L, const float white[3], float xyz[3], float da = 0, float db = 0)
{
    const float lab[3] = {L, da, db};
    Lab2XYZ(lab, xyz, white);
}

TEST(MonCalibRamp, darkestEntryFlattensTheToe)
{
    MonCalib engine("d", nullptr, nullptr);
    engine.fLightnessMode = false;
    engine.fRelativeBlack = false;
    engine.fGamma = 2.2f;
    engine.fWhiteXYZ[1] = 100;
    engine.fGreys.count = 33;
    for (int i = 0; i < 33; ++i) {
        engine.fGreys.level[i] = 100.0f * float(i) / 32.0f;
        engine.fGreys.Y[i] = 0.5f + 100.0f * std::pow(float(i) / 32.0f, 2.2f);
    }
    engine.fGreys.Y[0] = 0.9f;
    engine.fGreys.Y[1] = 0.8f;
    engine.fGreys.Y[2] = 0.75f;
    engine.fGreys.Y[3] = 0.4f; // the darkest lies at entry 3
    engine.mComputeGammaAdjust();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.fGreys.Y[i], 0.4f) << i;
    EXPECT_EQ(engine.fBlackXYZ[1], 0.4f);
    EXPECT_EQ(engine.fLastGreyXYZ[1], 0.4f);
    EXPECT_EQ(engine.fGreyCurve->pointCount, 33);
    // Every output is a level: no NaN from the flat toe.
    for (int i = 0; i < 33; ++i) EXPECT_TRUE(std::isfinite(engine.fGreyCurve->pointY[i])) << i;
}

TEST(MonCalibRamp, toneTargets)
{
    struct Case {
        const char* why;
        float gamma;
        bool lightness, relative;
        float blackLuminance;
        std::int32_t ratio;
        float labWhiteY;
        float expectBlackLuminance, expectBlackTargetY;
        double expectLevel25; // grey output at level 25, -1 not checked
    };
    // A linear display from a black of 0.5 to a white of 100: level = (Y - 0.5) / 0.995.
    const auto levelOf = [](double Y) { return (Y - 0.5) / 0.995; };
    const double srgb25 = std::pow((0.25 + 0.055) / 1.055, 2.4), power25 = std::pow(0.25, 2.2);
    const Case cases[] = {
        {"gamma 2.222 follows the sRGB curve", 2.222f, false, false, 0, 0, 100, 0, 0, levelOf(100 * srgb25)},
        {"gamma 2.2 the plain power", 2.2f, false, false, 0, 0, 100, 0, 0, levelOf(100 * power25)},
        {"relative black of luminance 0 targets 0", 2.2f, false, true, 0, 0, 100, 0, 0, levelOf(100 * power25)},
        {"contrast 500 of a white of 120", 2.2f, false, true, 0, 500, 120, 0.24f, 0.24f, -1},
        {"a negative luminance keeps the measured black", 2.2f, false, true, -1, 0, 100, -1, 0.5f,
         levelOf(0.5 + 99.5 * power25)},
        {"lightness with the measured black", 1.0f, true, true, -1, 0, 100, -1, 0.5f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MonCalib engine("d", nullptr, nullptr);
        engine.fLightnessMode = c.lightness;
        engine.mBlackSetup(c.relative, c.blackLuminance, c.ratio);
        engine.fGamma = c.gamma;
        engine.fLabWhite[1] = c.labWhiteY;
        engine.fWhiteXYZ[1] = 100;
        engine.fBlackXYZ[1] = 0.5f;
        engine.fGreys.count = 33;
        for (int i = 0; i < 33; ++i) {
            engine.fGreys.level[i] = 100.0f * float(i) / 32.0f;
            engine.fGreys.Y[i] = 0.5f + 0.995f * engine.fGreys.level[i];
        }
        engine.mComputeGammaAdjust();
        EXPECT_NEAR(engine.fBlackLuminance, c.expectBlackLuminance, 1e-5f);
        EXPECT_NEAR(engine.fBlackTarget[1], c.expectBlackTargetY, 1e-4f);
        if (c.expectLevel25 >= 0) {
            EXPECT_NEAR(engine.fGreyCurve->pointY[8], c.expectLevel25, 1e-3);
        }
        EXPECT_EQ(engine.fGreyCurve->pointX[32], 100.0f);
    }
}

TEST(MonCalibFactors, divisorsThatAreNoReading)
{
    MonCalib engine("d", nullptr, nullptr);
    const float white[3] = {100, 100, 100};
    {
        float measured[3] = {50, 100, 25}, factors[3];
        EXPECT_EQ(engine.computeBlack(white, measured, 0, factors), 0);
        EXPECT_FLOAT_EQ(measured[0], 50);
        EXPECT_FLOAT_EQ(factors[0], 1.5f);
        EXPECT_FLOAT_EQ(factors[1], 1.0f);
        EXPECT_FLOAT_EQ(factors[2], 1.5f);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[][3] = {{0, 1, 1}, {1, -0.1f, 1}, {1, 1, nan}, {1, std::numeric_limits<float>::infinity(), 1}};
    for (const auto& reading : bad) {
        float measured[3] = {reading[0], reading[1], reading[2]}, factors[3] = {7, 7, 7};
        EXPECT_EQ(engine.computeBlack(white, measured, 0, factors), 1);
        for (float f : factors) EXPECT_EQ(f, 1.0f);
        float m2[3] = {reading[0], reading[1], reading[2]};
        EXPECT_EQ(engine.mGreyFactorsGamma(white, m2, 2.2f, factors), 1);
        float m3[3] = {reading[0], reading[1], reading[2]};
        std::copy(white, white + 3, engine.fWhiteXYZ);
        EXPECT_EQ(engine.mGreyFactorsLightness(m3, 50, factors), 1);
        float gains[3] = {1, 1, 1}, factor = 1;
        float m4[3] = {reading[0], reading[1], reading[2]};
        EXPECT_EQ(whiteGainsFromRatio(white, m4, gains, 0, &factor), 1);
        EXPECT_EQ(gains[0], 1.0f);
    }
    // The luminance factor of the gamma rule: 1 at exactly 0, else within 1 +- 1 %.
    engine.fGamma = 2.2f;
    float measured[3] = {20, 20, 20}, factors[3];
    ASSERT_EQ(engine.mGreyFactorsGamma(white, measured, 3.0f, factors), 0);
    EXPECT_FLOAT_EQ(factors[0], 1.01f);
    float again[3] = {20, 20, 20};
    ASSERT_EQ(engine.mGreyFactorsGamma(white, again, 2.2f - 2.2f * 5.0f, factors), 0); // k = 1 + 20 (q - 1) / 100 = 0
    EXPECT_FLOAT_EQ(factors[0], 1.0f);
    std::copy(white, white + 3, engine.fWhiteXYZ);
    float grey[3] = {18.42f, 18.42f, 18.42f}; // L* 50
    ASSERT_EQ(engine.mGreyFactorsLightness(grey, 100, factors), 0);
    EXPECT_NEAR(factors[1], 1.1f, 1e-4f);
    float grey2[3] = {18.42f, 18.42f, 18.42f};
    ASSERT_EQ(engine.mGreyFactorsLightness(grey2, 0, factors), 0); // target 0: factor 1
    EXPECT_NEAR(factors[1], 1.0f, 1e-6f);
}

TEST(MonCalibCurves, channelOperations)
{
    MonCalib engine("d", nullptr, nullptr);
    engine.fMonitorPlugin = nullptr;
    ToneCurve* const channels[3] = {engine.fMonCurves[0].get(), engine.fMonCurves[1].get(), engine.fMonCurves[2].get()};
    for (int i = 0; i < 5; ++i) channels[0]->pointY[i] = channels[0]->pointX[i] * 0.8f;
    scaleLowerCurvePoints(channels, 1, 4);
    EXPECT_FLOAT_EQ(channels[0]->pointY[2], 40.0f);
    channels[0]->pointY[4] = 90;
    scaleLowerCurvePoints(channels, 1, 4);
    EXPECT_FLOAT_EQ(channels[0]->pointY[2], 45.0f);

    channels[1]->yHigh = 90;
    EXPECT_EQ(engine.mSetChannelMaxima(nullptr, 80, 70, 60), 0) << "no plug-in: nothing sent, 0";
    EXPECT_FLOAT_EQ(channels[0]->pointY[4], 80.0f) << "a full channel scales its outputs";
    EXPECT_FLOAT_EQ(channels[1]->yHigh, 70.0f) << "a lowered one takes the value";
    float maxima[3];
    engine.mGetChannelMaxima(maxima);
    EXPECT_FLOAT_EQ(maxima[0], 80.0f);
    EXPECT_FLOAT_EQ(maxima[1], 70.0f);
    engine.mNormalizeChannelMaxima(nullptr);
    EXPECT_FLOAT_EQ(channels[1]->yHigh, 100.0f);
    EXPECT_FLOAT_EQ(channels[1]->pointY[4], 70.0f);
    engine.mSetChannelOffsets(nullptr, -10, 0, 0);
    EXPECT_FLOAT_EQ(channels[0]->yHigh, 70.0f);
    EXPECT_FLOAT_EQ(channels[0]->pointY[4], 100.0f);
}

TEST(MonCalibCurves, restoreRefusesWhatNoCurveCanTake)
{
    EngineBench bench;
    MonCalib& engine = bench.engine;
    CurveSet set;
    set.greyCount = 3;
    set.channelCount = 3;
    const float in[3] = {0, 50, 100}, out[3] = {0, 40, 95};
    for (int i = 0; i < 3; ++i) {
        set.greyIn[i] = in[i];
        set.greyOut[i] = out[i];
        for (int c = 0; c < 3; ++c) {
            set.channelIn[c][i] = in[i];
            set.channelOut[c][i] = out[i] - float(c);
        }
    }
    calibrationRecord record{};
    record.whiteAfterCalibY = 120;
    record.whiteGammaValue = 2.4f;

    struct Case {
        const char* why;
        std::int16_t grey, channel;
        float poison;
    };
    const Case refused[] = {{"grey count beyond 51", 52, 3, 0},
                            {"channel count beyond 21", 3, 22, 0},
                            {"negative count", 3, -1, 0},
                            {"NaN in the points", 3, 3, std::numeric_limits<float>::quiet_NaN()}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        CurveSet bad = set;
        bad.greyCount = c.grey;
        bad.channelCount = c.channel;
        bad.channelOut[1][1] += c.poison;
        const int calls = bench.monitor.lutCalls;
        EXPECT_EQ(engine.mRestoreCurves(nullptr, bad, &record), -1);
        EXPECT_EQ(bench.monitor.lutCalls, calls);
        EXPECT_EQ(engine.fMonCurves[0]->pointCount, 5);
    }
    CurveSet none = set;
    none.greyCount = 0;
    EXPECT_EQ(engine.mRestoreCurves(nullptr, none, &record), 0);
    EXPECT_EQ(engine.fMonCurves[0]->pointCount, 5);

    EXPECT_EQ(engine.mRestoreCurves(nullptr, set, &record), 0);
    EXPECT_EQ(engine.fGreyCurve->pointCount, 3);
    EXPECT_EQ(engine.fMonCurves[2]->pointCount, 3);
    EXPECT_FLOAT_EQ(engine.fMonCurves[2]->pointY[1], 38.0f);
    EXPECT_EQ(engine.fWhiteXYZ[1], 120.0f);
    EXPECT_EQ(engine.fGamma, 2.4f);
    EXPECT_EQ(bench.monitor.lutCalls, 1);
    // The settings block got the curves as applied.
    EXPECT_EQ(engine.fMonitorSettings.curves.greyCount, 3);
    EXPECT_FLOAT_EQ(engine.fMonitorSettings.curves.channelOut[2][1], 38.0f);
}

TEST(MonCalibTargets, failedBlackTargetAsksTheHost)
{
    struct Case {
        const char* why;
        std::int32_t ratio;
        int answer;
        std::int16_t code;
        float blackLuminance, acceptedBlack, acceptedRatio;
        std::int32_t finalRatio;
    };
    const Case cases[] = {
        {"accept the black the display has", 0, 1, 0, 0.5f, 0.5f, -1, 0},
        {"cancel", 0, 2, engineCode::cancelled, 0.2f, -1, -1, 0},
        {"keep going", 0, 3, 0, 0.2f, -1, -1, 0},
        {"accept the contrast the display has", 2000, 1, 0, 0.5f, -1, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        acceptedBlackLuminance = acceptedContrastRatio = -1;
        MonCalib engine("d", nullptr, nullptr);
        engine.fLightnessMode = false;
        engine.mBlackSetup(true, 0.2f, c.ratio);
        engine.fLabWhite[1] = 100;
        engine.fWhiteXYZ[1] = 100;
        engine.fBlackXYZ[1] = 0.5f;
        engine.fGreys.count = 2;
        engine.fGreys.level[1] = 100;
        engine.fGreys.Y[0] = 0.5f;
        engine.fGreys.Y[1] = 100;
        std::vector<int> kinds;
        engine.setTargetCallbacks([](int) { return 10.0f; },
                                  [&](int kind, float, float) {
                                      kinds.push_back(kind);
                                      return c.answer;
                                  });
        EXPECT_EQ(engine.mSetGammaAdjust(nullptr, 2.2f), c.code);
        EXPECT_EQ(kinds, std::vector<int>{c.ratio > 0 ? 2 : 1});
        EXPECT_NEAR(engine.fBlackLuminance, c.blackLuminance, 1e-6f);
        EXPECT_EQ(acceptedBlackLuminance, c.acceptedBlack);
        EXPECT_EQ(acceptedContrastRatio, c.acceptedRatio);
        if (c.ratio > 0) {
            EXPECT_EQ(engine.fContrastRatio, c.finalRatio);
        }
    }
}

// --- the grey balance on scripted readings -----------------------------------

struct GreyBench {
    EngineBench bench;
    int k = 6; // level of control point 6 of the 13 default ones
    float level = 0;
    std::vector<std::array<float, 3>> applied; // channel outputs at k on each LUT load

    explicit GreyBench(int point = 6) : k(point)
    {
        MonCalib& e = bench.engine;
        std::int32_t total = 0;
        std::vector<PatchRGB16> list;
        EXPECT_EQ(e.mSetupPatches(nullptr, &total, list, false, false), 0);
        e.mSetWhitePoint(0.3457f, 0.3585f);
        e.mBlackSetup(true, 0, 0);
        level = e.fMonCurves[0]->pointX[k];
        bench.monitor.lutCalls = 0;
        e.setProgressCallback([this](const ProgressRecord*) { record(); });
    }
    void record()
    {
        const MonCalib& e = bench.engine;
        applied.push_back({e.fMonCurves[0]->pointY[k], e.fMonCurves[1]->pointY[k], e.fMonCurves[2]->pointY[k]});
    }
    int greyIndex() const { return (kGrayIterateEnd - kGrayIterateStart) - k; }
    std::int16_t run() { return bench.engine.mSetGray(nullptr, bench.engine.fWhiteXYZ, greyIndex()); }
};

TEST(MonCalibGrey, outputsStayWithinTheirLimits)
{
    for (int point : {6, 2}) {
        for (bool dark : {true, false}) {
            GreyBench g(point);
            SCOPED_TRACE("level " + std::to_string(g.level) + (dark ? " too dark" : " too light and blue"));
            // Whatever the curves do the reading stays off: the corrections run into the limits.
            g.bench.source = [&](float xyz[3]) {
                if (dark) neutralOf(1, g.bench.engine.fLabWhite, xyz);
                else neutralOf(std::min(99.0f, g.level + 40), g.bench.engine.fLabWhite, xyz, 0, -40);
            };
            EXPECT_EQ(g.run(), 0);
            const float low = g.level / 6.0f, high = std::min(4.0f * g.level, 100.0f);
            float lowest = 1000, highest = -1000;
            for (const auto& outputs : g.applied)
                for (float y : outputs) {
                    EXPECT_GE(y, low - 1e-4f);
                    EXPECT_LE(y, high + 1e-4f);
                    lowest = std::min(lowest, y);
                    highest = std::max(highest, y);
                }
            if (dark) {
                EXPECT_NEAR(highest, high, 1e-3f) << "the upper limit is reached";
            } else {
                EXPECT_NEAR(lowest, low, 1e-3f) << "the lower limit is reached";
            }
        }
    }
}

TEST(MonCalibGrey, neverConvergingPointKeepsItsBest)
{
    GreyBench g;
    // Lightness errors by pass: the smallest (0.5) at the fourth reading.
    const float errors[] = {5, 4, 3, 0.5f, 2, 6, 7, 8, 9, 3, 2, 4, 5, 6, 7, 8};
    int reading = 0;
    g.bench.source = [&](float xyz[3]) {
        const float e = errors[std::size_t(reading++) % (sizeof errors / sizeof errors[0])];
        neutralOf(g.level + e, g.bench.engine.fLabWhite, xyz);
    };
    EXPECT_EQ(g.run(), 0);
    EXPECT_EQ(g.bench.driver.readings, 31);
    EXPECT_EQ(g.bench.monitor.lutCalls, 31) << "30 corrections and the best put back";
    // What stays is what the best reading was measured with (the outputs in
    // place from the third correction on), not the correction made from it.
    const MonCalib& e = g.bench.engine;
    ASSERT_GE(g.applied.size(), 4u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(e.fMonCurves[c]->pointY[g.k], g.applied[2][std::size_t(c)]);
        EXPECT_NE(e.fMonCurves[c]->pointY[g.k], g.applied[3][std::size_t(c)]);
    }
}

TEST(MonCalibGrey, endingOnTheLastReading)
{
    for (bool cancel : {false, true}) {
        GreyBench g;
        int reading = 0;
        g.bench.source = [&](float xyz[3]) {
            ++reading;
            neutralOf(g.level + (reading == 31 ? 0.1f : 3.0f), g.bench.engine.fLabWhite, xyz);
        };
        g.bench.engine.setCancelCallback([&] { return cancel && reading == 31; });
        EXPECT_EQ(g.run(), cancel ? engineCode::cancelled : 0);
        EXPECT_EQ(reading, 31);
    }
}

TEST(MonCalibGrey, kindsAndTheBlackEnd)
{
    {
        // An "L" control point: equal factors, judged by lightness alone.
        GreyBench g;
        g.bench.engine.fPatchKinds[g.k] = 1;
        int reading = 0;
        g.bench.source = [&](float xyz[3]) {
            neutralOf(g.level + (reading++ == 0 ? 5.0f : 0.1f), g.bench.engine.fLabWhite, xyz, 8, -8);
        };
        const float before = g.bench.engine.fMonCurves[0]->pointY[g.k];
        EXPECT_EQ(g.run(), 0);
        EXPECT_EQ(reading, 2) << "done on the second reading despite its colour";
        const auto* c = g.bench.engine.fMonCurves;
        EXPECT_EQ(c[0]->pointY[g.k], c[1]->pointY[g.k]);
        EXPECT_EQ(c[1]->pointY[g.k], c[2]->pointY[g.k]);
        EXPECT_LT(c[0]->pointY[g.k], before);
    }
    {
        GreyBench g(0);
        g.bench.engine.fPatchKinds[0] = 1;
        g.bench.source = [&](float xyz[3]) { neutralOf(3, g.bench.engine.fLabWhite, xyz, 6, 6); };
        EXPECT_EQ(g.run(), 0);
        EXPECT_EQ(g.bench.driver.readings, 1);
    }
    {
        // A plain black end is neutralised by raising the weaker channels.
        GreyBench g(0);
        int reading = 0;
        g.bench.source = [&](float xyz[3]) {
            neutralOf(3, g.bench.engine.fLabWhite, xyz, reading++ < 3 ? 4.0f : 0.2f, 0);
        };
        EXPECT_EQ(g.run(), 0);
        EXPECT_EQ(reading, 4);
        const auto* c = g.bench.engine.fMonCurves;
        EXPECT_GT(c[2]->pointY[0], 0.0f);
        EXPECT_GT(c[2]->pointY[0], c[0]->pointY[0]);
    }
}

TEST(MonCalibGrey, readingsThatAreNoDivisorChangeNothing)
{
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        for (int point : {6, 0}) {
            GreyBench g(point);
            g.bench.engine.fLightnessMode = point == 6;
            g.bench.engine.fGamma = 2.2f;
            g.bench.source = [&](float xyz[3]) {
                xyz[0] = bad;
                xyz[1] = 20;
                xyz[2] = 20;
            };
            const float before[3] = {g.bench.engine.fMonCurves[0]->pointY[g.k], g.bench.engine.fMonCurves[1]->pointY[g.k],
                                     g.bench.engine.fMonCurves[2]->pointY[g.k]};
            g.run();
            EXPECT_TRUE(g.bench.monitor.onlyFiniteCurves);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(g.bench.engine.fMonCurves[c]->pointY[g.k], before[c]) << bad << " at " << point;
            }
        }
    }
}

TEST(MonCalibGrey, gammaModeJudgesTheMeasuredGamma)
{
    GreyBench g;
    MonCalib& e = g.bench.engine;
    e.fLightnessMode = false;
    e.mBlackSetup(false, 0, 0);
    e.fGamma = 2.2f;
    // A reading that follows gamma 2.2 exactly at this level is done at once.
    g.bench.source = [&](float xyz[3]) {
        const float Y = std::pow(g.level / 100.0f, 2.2f) * e.fWhiteXYZ[1] * 1.001f;
        neutralOf(116.0f * std::cbrt(Y / 100.0f) - 16.0f, e.fLabWhite, xyz);
    };
    EXPECT_EQ(g.run(), 0);
    EXPECT_EQ(g.bench.driver.readings, 1);
}

TEST(MonCalibGrey, gammaModesTopPointKeepsTheWhitesLuminance)
{
    // At full level every exponent gives the white: the top point is balanced
    // for its colour and keeps the luminance the white step left, a little
    // above or below the white it was measured against.
    struct Case {
        const char* why;
        float luminance, da; ///< of the reading, against the white; its a*
        int readings;
    };
    const Case cases[] = {
        {"neutral, 0.5 % dark", 0.995f, 0, 1},
        {"neutral, 0.5 % light", 1.005f, 0, 1},
        {"reddish, 0.3 % dark", 0.997f, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GreyBench g(12);
        MonCalib& e = g.bench.engine;
        ASSERT_EQ(g.level, 100.0f);
        e.fLightnessMode = false;
        e.fGamma = 2.2f;
        int reading = 0;
        g.bench.source = [&](float xyz[3]) {
            const float L = 116.0f * std::cbrt(c.luminance * e.fWhiteXYZ[1] / 100.0f) - 16.0f;
            neutralOf(L, e.fLabWhite, xyz, reading++ == 0 ? c.da : 0.1f);
        };
        const float green = e.fMonCurves[1]->pointY[g.k];
        EXPECT_EQ(g.run(), 0);
        EXPECT_EQ(g.bench.driver.readings, c.readings);
        EXPECT_EQ(e.fMonCurves[1]->pointY[g.k], green) << "the luminance's channel is left";
        if (c.da > 0) {
            EXPECT_LT(e.fMonCurves[0]->pointY[g.k], 100.0f) << "less red";
        }
    }
}

} // namespace
} // namespace orvane
