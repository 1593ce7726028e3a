// The BenQ plug-in's colour computations: the native greys, the de-gamma
// table, the calibration matrix, the target white and primaries, the
// validation targets and the black-offset factor.
#include <gtest/gtest.h>

#include <cmath>

#include "BenQBench.h"
#include "colour/Colorimetry.h"
#include "plugins/monitors/benq/BenQColour.h"

using namespace orvane;
using test::BenQBench;

namespace {

// A grey ramp of a display with a power-law response and per-channel gains.
std::vector<MonitorReading> ramp(int steps, double gamma, const float gains[3] = nullptr)
{
    // Linear Adobe RGB (1998) to XYZ, so the greys come back as these RGB.
    const double toXYZ[3][3] = {{0.5767309, 0.1855540, 0.1881852},
                                {0.2973769, 0.6273491, 0.0752741},
                                {0.0270343, 0.0706872, 0.9911085}};
    std::vector<MonitorReading> r;
    for (int i = 0; i < steps; ++i) {
        // The levels run evenly from 0 to 255: five steps give 0, 63.75, 127.5, 191.25 and 255. At
        // least two steps are needed, since a single one would divide 0 by 0 and turn the readings
        // into NaN.
        const float level = 255.0f * float(i) / float(steps - 1);
        const double y = std::pow(level / 255.0, gamma) * 100;
        double rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = y * (gains ? gains[c] : 1.0f);
        MonitorReading m;
        m.value = level;
        m.X = float(toXYZ[0][0] * rgb[0] + toXYZ[0][1] * rgb[1] + toXYZ[0][2] * rgb[2]);
        m.Y = float(toXYZ[1][0] * rgb[0] + toXYZ[1][1] * rgb[1] + toXYZ[1][2] * rgb[2]);
        m.Z = float(toXYZ[2][0] * rgb[0] + toXYZ[2][1] * rgb[1] + toXYZ[2][2] * rgb[2]);
        r.push_back(m);
    }
    return r;
}

TEST(BenQColour, theNativeGreysAreLinearAdobeRgbAndSkipLaterZeroReadings)
{
    std::vector<MonitorReading> r = ramp(5, 2.2);
    // Seven readings go in and five greys must come out. A black reading kept between 63.75 and
    // 127.5, or after the full white, would pull the response down to zero there.
    r.insert(r.begin() + 2, MonitorReading{99, 0, 0, 0});
    r.push_back(MonitorReading{255, 0, 0, 0});
    r[0] = MonitorReading{0, 0, 0, 0}; // the first is kept even when it is black
    const std::vector<BenQGrey> g = nativeGreysFromRamp(r);
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[0].level, 0);
    EXPECT_EQ(g[4].level, 255);
    for (const BenQGrey& grey : g) {
        // The expected value is taken at the grey's own level, so a colour paired with the wrong
        // level fails as well as a wrong conversion.
        const double expected = std::pow(grey.level / 255.0, 2.2) * 100;
        EXPECT_NEAR(grey.red, expected, 0.01);
        EXPECT_NEAR(grey.green, expected, 0.01);
        EXPECT_NEAR(grey.blue, expected, 0.01);
    }
}

TEST(BenQColour, workingSizesOfTheDeGammaTable)
{
    // Up to 16384 the expected size is a quarter of n, truncated: 1024 gives 256 and 3 gives 0.
    // Just above that it drops sharply; both larger cases agree with n / 6400 truncated, as 16388
    // / 6400 = 2.56 gives 2 and 1048576 / 6400 = 163.84 gives 163.
    const std::pair<int, int> sizes[] = {{1024, 256}, {16384, 4096}, {1048576, 163}, {16388, 2}, {3, 0}};
    for (const auto& [n, working] : sizes) EXPECT_EQ(deGammaWorkingSize(n), working) << n;
}

TEST(BenQColour, theDeGammaTableInvertsTheNativeResponseScaledByTheEnds)
{
    const float gains[3] = {1.0f, 0.9f, 0.8f};
    const std::vector<BenQGrey> greys = nativeGreysFromRamp(ramp(33, 2.2, gains));
    for (int n : {1024, 16384}) {
        SCOPED_TRACE(n);
        // The three ends belong to red, green and blue. 52428 / 65535 is 0.8, so blue tops out at
        // 0.8 * 4095 = 3276 while red and green reach 4095.
        const std::vector<std::uint16_t> t = createDeGammaLUT(greys, 65535, 65535, 52428, n, 4095);
        ASSERT_EQ(t.size(), 3u * std::size_t(n));
        for (int c = 0; c < 3; ++c) {
            // The channels lie one after another in a single vector: red in the first n entries,
            // green in the next n, blue in the last n.
            const std::uint16_t* ch = t.data() + std::size_t(c) * std::size_t(n);
            const double scale = c == 2 ? 52428 / 65535.0 : 1.0;
            EXPECT_EQ(ch[0], 0);
            for (int j = 1; j < n; ++j) ASSERT_GE(ch[j], ch[j - 1]) << c << " " << j;
            // Each channel is scaled to its own largest value: the gains drop out.
            for (double x : {0.1, 0.25, 0.5, 0.75, 0.95}) {
                // The table holds the drive needed for a linear input. At x = 0.5 the factor is
                // 0.5^(1/2.2) = 0.730, so red and green expect about 2988 and blue about 2391,
                // each within 82.
                const double expected = 4095 * std::pow(x, 1 / 2.2) * scale;
                EXPECT_NEAR(ch[std::size_t(x * n)], expected, 4095 * 0.02) << c << " at " << x;
            }
            EXPECT_NEAR(ch[n - 1], 4095 * scale, 4095 * 0.01);
        }
    }
    EXPECT_TRUE(createDeGammaLUT({}, 65535, 65535, 65535, 1024, 4095).empty());
}

TEST(BenQColour, degenerateGreysGiveNoTableRatherThanNoise)
{
    // Both sets lack something to scale by: the first has levels but no light, so no largest
    // value, and the second has light at level 0 alone, so no range of levels. The result must be
    // an empty vector, which a caller can test for.
    std::vector<BenQGrey> flat = {{0, 0, 0, 0}, {128, 0, 0, 0}, {255, 0, 0, 0}};
    EXPECT_TRUE(createDeGammaLUT(flat, 65535, 65535, 65535, 1024, 4095).empty());
    std::vector<BenQGrey> noLevel = {{0, 0, 0, 0}, {0, 10, 10, 10}};
    EXPECT_TRUE(createDeGammaLUT(noLevel, 65535, 65535, 65535, 1024, 4095).empty());
    const std::vector<BenQGrey> greys = nativeGreysFromRamp(ramp(9, 2.2));
    EXPECT_TRUE(createDeGammaLUT(greys, 65535, 65535, 65535, 3, 4095).empty()) << "working size 0";
    // A longer ramp than a curve holds still gives a table.
    const std::vector<BenQGrey> many = nativeGreysFromRamp(ramp(256, 2.2));
    EXPECT_EQ(createDeGammaLUT(many, 65535, 65535, 65535, 1024, 4095).size(), 3u * 1024);
}

TEST(BenQColour, theTargetWhiteOfItsText)
{
    double k65x = 0, k65y = 0, k93x = 0, k93y = 0;
    cctToXY(6500, &k65x, &k65y);
    cctToXY(9300, &k93x, &k93y);
    struct Case {
        const char* text;
        double x, y;
    };
    // A white is given by name, as "xy:" with two numbers, or as a temperature with K in front or
    // behind. An unknown name such as D55 and the empty text both fall back to the D50 values.
    const Case cases[] = {
        {"D50", 0.34567, 0.3585}, {"D65", 0.31271, 0.32902}, {"P3", 0.314, 0.351},
        {"xy:0.3,0.31", 0.3, 0.31}, {"K:6500", k65x, k65y},   {"6500K", k65x, k65y},
        {"K:9300", k93x, k93y},     {"D55", 0.34567, 0.3585}, {"", 0.34567, 0.3585},
    };
    // One plug-in serves all the rows, so each text has to replace the white of the row before.
    // D55 follows K:9300 for that reason: a fallback that merely kept the old white would fail.
    BenQBench bench;
    UUPluginMonitor_BENQ_LCD& p = bench.make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        p.setTargetWhite(c.text);
        EXPECT_EQ(p.whitePointText, c.text);
        EXPECT_NEAR(p.targetWhite.x, c.x, 1e-6);
        EXPECT_NEAR(p.targetWhite.y, c.y, 1e-6);
    }
    // Without a comma the white stays as it was.
    p.setTargetWhite("D65");
    p.setTargetWhite("xy:0.3");
    EXPECT_NEAR(p.targetWhite.x, 0.31271, 1e-6);
    EXPECT_TRUE(bench.saw("White Point is: x=0.312710 y=0.329020"));
}

TEST(BenQColour, theCalibrationMatrixMapsTargetToNativeRgb)
{
    BenQBench bench;
    UUPluginMonitor_BENQ_LCD& p = bench.make();
    // Three native primaries instead of four: the identity, the sizes logged.
    p.nativePrimariesXy = {{0.68f, 0.31f}, {0.2f, 0.73f}, {0.15f, 0.05f}};
    // The arguments are the three x values and then the three y values, so red is (0.64, 0.33),
    // green (0.3, 0.6) and blue (0.15, 0.06). primariesToXYZMatrix takes x, y pairs instead, with
    // the white first.
    p.setTargetPrimaries(0.64, 0.3, 0.15, 0.33, 0.6, 0.06, false);
    Matrix3 m = p.computeCalibrationMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_TRUE(bench.saw("Compute Matrix NOT fPrimariesRGB.size()=3 fTargetRGB.size()=3"));
    EXPECT_NE(BenQBench::logFile("BenQ.log").find("fTargetRGB.size()=3"), std::string::npos);

    // Native = target: the identity; sRGB on a wide panel: target RGB in native RGB gives the same XYZ.
    p.nativePrimariesXy.push_back({0.3127f, 0.329f});
    // The fourth native entry is the panel's white. It differs from D65's 0.31271, 0.32902 in the
    // fifth decimal, so the identity below holds within 1e-3 and not exactly, unlike the one
    // returned for the wrong sizes.
    p.setTargetWhite("D65");
    p.setTargetPrimaries(0.68, 0.2, 0.15, 0.31, 0.73, 0.05, false);
    m = p.computeCalibrationMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 1e-3);

    p.setTargetPrimaries(0.64, 0.3, 0.15, 0.33, 0.6, 0.06, false);
    m = p.computeCalibrationMatrix();
    const Matrix3 native = primariesToXYZMatrix(0.3127f, 0.329f, 0.68f, 0.31f, 0.2f, 0.73f, 0.15f, 0.05f);
    const Matrix3 target = primariesToXYZMatrix(0.31271f, 0.32902f, 0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f);
    for (const auto& rgb : {std::array<float, 3>{1, 0, 0}, {0, 1, 0}, {0.2f, 0.5f, 0.9f}}) {
        float nativeRgb[3], a[3], b[3];
        multiplyMatrix3Vector(nativeRgb, &m, rgb[0], rgb[1], rgb[2]);
        multiplyMatrix3Vector(a, &native, nativeRgb[0], nativeRgb[1], nativeRgb[2]);
        multiplyMatrix3Vector(b, &target, rgb[0], rgb[1], rgb[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-4);
    }
    // The gamut is inside the panel's: no negative drive of its diagonal.
    for (int k = 0; k < 3; ++k) EXPECT_GT(m.m[k][k], 0.5f);
}

TEST(BenQColour, primariesToXYZMatrixPutsTheWhiteAtYOne)
{
    const Matrix3 m = primariesToXYZMatrix(0.3127f, 0.329f, 0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f);
    float white[3];
    multiplyMatrix3Vector(white, &m, 1, 1, 1);
    EXPECT_NEAR(white[0], 0.3127 / 0.329, 1e-4);
    EXPECT_NEAR(white[1], 1.0, 1e-5);
    EXPECT_NEAR(white[2], (1 - 0.3127 - 0.329) / 0.329, 1e-4);
    EXPECT_NEAR(m.m[1][0], 0.2126, 1e-3) << "sRGB's red luminance";

    float lab[3];
    xyzToLab(95.047f, 100, 108.883f, 95.047f, 100, 108.883f, lab);
    EXPECT_NEAR(lab[0], 100, 1e-4);
    EXPECT_NEAR(lab[1], 0, 1e-4);
    // 0.5 / 100 is 0.005, below the 0.008856 where the cube root takes over, so L* is 116 *
    // 0.176866 - 16, about 4.52.
    xyzToLab(0.5f, 0.5f, 0.5f, 95.047f, 100, 108.883f, lab); // the linear segment
    EXPECT_NEAR(lab[0], 116 * (7.787 * 0.005 + 16.0 / 116) - 16, 1e-3);
}

TEST(BenQColour, validationTargetsOfAGamut)
{
    BenQBench bench;
    UUPluginMonitor_BENQ_LCD& p = bench.make();
    // No primaries: none, and the QA log says so unless the gamut is the panel's.
    p.setTargetPrimaries(0, 0.3, 0.15, 0.33, 0.6, 0.06, false);
    EXPECT_TRUE(p.targetPrimariesXy.empty());
    EXPECT_TRUE(p.validationTargets("Panel Native").empty());
    EXPECT_TRUE(p.panelNative);
    EXPECT_EQ(BenQBench::logFile("QA.log").find("No Targets set"), std::string::npos);
    EXPECT_TRUE(p.validationTargets("sRGB").empty());
    EXPECT_FALSE(p.panelNative);
    EXPECT_NE(BenQBench::logFile("QA.log").find("No Targets set"), std::string::npos);

    // sRGB's primaries against D65: the white is L* 100, the red sRGB's red.
    p.setTargetWhite("D65");
    p.setTargetPrimaries(0.64, 0.3, 0.15, 0.33, 0.6, 0.06, false);
    const std::vector<std::array<float, 3>> t = p.validationTargets("");
    // The targets come in the order red, green, blue, white, each as L*, a*, b*.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(p.targetGamutName, "sRGB");
    EXPECT_NEAR(t[3][0], 100, 1e-3);
    EXPECT_NEAR(t[3][1], 0, 1e-3);
    EXPECT_NEAR(t[3][2], 0, 1e-3);
    EXPECT_NEAR(t[0][0], 53.24, 0.05);
    EXPECT_NEAR(t[0][1], 80.09, 0.2);
    EXPECT_NEAR(t[0][2], 67.20, 0.2);
    EXPECT_NEAR(t[1][0], 87.73, 0.05);
    // "Panel Native" again: none.
    EXPECT_TRUE(p.validationTargets("Panel Native").empty());
}

TEST(BenQColour, theBlackOffsetFactorOfEachModel)
{
    struct Case {
        const char* name;
        float contrast, factor;
    };
    // The limits are exclusive: the SW270C gets 0.5 at 401 but 0.75 at 400. The factor need not
    // rise or fall steadily with the contrast; the SW240 goes from 0.85 at 100 to 0.95, 1.0 and
    // back to 0.94 at 371. Contrasts of 0 and -1 still select a factor.
    const Case cases[] = {
        {"BenQ SW270C", 401, 0.5f},  {"BenQ SW270C", 400, 0.75f}, {"BenQ SW321C", 501, 0.5f},
        {"BenQ SW271C", 500, 0.82f}, {"BenQ SW271", 521, 0.55f},  {"BenQ SW271", 451, 0.75f},
        {"BenQ SW240", 371, 0.94f},  {"BenQ SW240", 171, 1.0f},   {"BenQ SW240", 101, 0.95f},
        {"BenQ SW240", 100, 0.85f},  {"BenQ PV3200PT", 401, 0.7f}, {"BenQ PV3200PT", 0, 0.8f},
        {"BenQ SW2700PT", 401, 0.8f}, {"BenQ SW2700PT", -1, 0.9f}, {"BenQ SW320", 401, 0.5f},
        {"BenQ SW320", 300, 0.75f},
    };
    for (const Case& c : cases) EXPECT_EQ(contrastFactorFor(c.name, c.contrast), c.factor) << c.name << " " << c.contrast;
}

} // namespace
