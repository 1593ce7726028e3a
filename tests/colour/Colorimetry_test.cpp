/*
 * Checks the colour arithmetic of Colorimetry.h against published values, at the edges of its
 * ranges, and by converting there and back. The functions write their results through pointers or
 * into small arrays, and the tests reuse the same locals from call to call, so a check belongs to
 * the nearest call above it that wrote the value. The conversions to Lab come in a form that
 * clamps a* and b* and a relative form that leaves them free. The tests share only constants, so
 * they can run in any order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "colour/Colorimetry.h"

using namespace orvane;

namespace {

struct Lab {
    float L, a, b;
};

// Sharma, Wu and Dalal, "The CIEDE2000 color-difference formula: implementation
// notes, supplementary test data, and mathematical observations", Color Res.
// Appl. 30(1), 2005, Table 1: all 34 pairs, kL = kC = kH = 1. Pairs 7 to 16
// sit on the branches of the hue difference and the mean hue.
struct Pair {
    Lab first, second;
    double expected;
};
// Several neighbouring rows differ by only 0.0001 in one b*. From 0.0010 to 0.0011 the second
// colour passes the point exactly opposite the first, the hue difference crosses 180 degrees, and
// the result jumps from 7.1792 to 7.2195. Rounding these inputs would lose the branch they test.
const Pair kSharmaPairs[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

float de2000(const Lab& x, const Lab& y, float* parts = nullptr)
{
    return deltaE2000(x.L, x.a, x.b, y.L, y.a, y.b, parts);
}

} // namespace

TEST(DeltaE2000, reproducesPublishedPairs)
{
    // Counts from 1, as the published table does, so a failure names the table's own pair.
    int number = 1;
    for (const Pair& p : kSharmaPairs) {
        SCOPED_TRACE(testing::Message() << "pair " << number++);
        // The table rounds to four decimals (half a unit is 5e-5) and our
        // inputs pass through float; the worst pair lands at 4.95e-5.
        EXPECT_NEAR(de2000(p.first, p.second), p.expected, 6e-5);
        // The total must not depend on which colour comes first, even on the hue branches.
        EXPECT_NEAR(de2000(p.second, p.first), p.expected, 6e-5) << "swapped";
    }
}

TEST(DeltaE2000, partsCarryTheSignsAndRebuildTheTotal)
{
    // Pair 17: lighter, more chromatic second colour at a negative hue.
    const Lab x{50, 2.5, 0}, y{73, 25, -18};
    float parts[3] = {0, 0, 0};
    const float total = de2000(x, y, parts);
    EXPECT_LT(parts[0], 0.0f); // L1 < L2
    EXPECT_LT(parts[1], 0.0f); // C1' < C2'
    EXPECT_GT(parts[2], 0.0f); // h1' = 0 against h2' near 332: the wrapped difference is positive

    // Each part is the first colour minus the second, so swapping the colours flips the signs and
    // keeps the sizes.
    float swapped[3] = {0, 0, 0};
    de2000(y, x, swapped);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(swapped[i], -parts[i]) << i;

    // Without the rotation term (far from the blue hues) the parts rebuild the total.
    const Lab u{60.2574f, -34.0099f, 36.2677f}, v{60.4626f, -34.1751f, 39.4387f};
    float uv[3];
    const float uvTotal = de2000(u, v, uv);
    EXPECT_NEAR(std::sqrt(uv[0] * uv[0] + uv[1] * uv[1] + uv[2] * uv[2]), uvTotal, 1e-4);
    EXPECT_GT(total, 0.0f);

    // Starts at 1 so that the zeros below prove that the parts are written even when the colours
    // are equal.
    float same[3] = {1, 1, 1};
    EXPECT_EQ(de2000(x, x, same), 0.0f);
    EXPECT_EQ(same[0], 0.0f);
    EXPECT_EQ(same[1], 0.0f);
    EXPECT_EQ(same[2], 0.0f);
    EXPECT_EQ(de2000({0, 0, 0}, {0, 0, 0}), 0.0f) << "two blacks, chroma 0 in the seventh powers";
}

TEST(Lab, forwardEdgesAndClamps)
{
    float lab[3];
    XYZ2Lab_D50(kD50White, lab);
    EXPECT_FLOAT_EQ(lab[0], 100.0f);
    EXPECT_NEAR(lab[1], 0.0f, 1e-5);
    EXPECT_NEAR(lab[2], 0.0f, 1e-5);

    const float black[3] = {0, 0, 0};
    XYZ2Lab_D50(black, lab);
    EXPECT_EQ(lab[0], 0.0f) << "the linear branch lands a rounding step below 0";

    // A saturated red and a saturated blue drive a* and b* past both limits.
    const float red[3] = {90, 10, 80};
    XYZ2Lab_D50(red, lab);
    // Unclamped, a* would be about 500 * (0.977 - 0.464) = 257. The clamped form stops at 127.996,
    // and the relative form below lets it through.
    EXPECT_FLOAT_EQ(lab[1], 127.996f);
    float relative[3];
    XYZ2LabRelative(red, relative, kD50White);
    EXPECT_GT(relative[1], 127.996f);
    float L, a, b;
    // The form with separate numbers takes D50 as its white but does not clamp a*, so it agrees
    // with the relative result and not with XYZ2Lab_D50.
    XYZValues2Lab_D50(red[0], red[1], red[2], &L, &a, &b);
    EXPECT_FLOAT_EQ(a, relative[1]);
    EXPECT_FLOAT_EQ(L, relative[0]);

    // The opposite end: X far below Y gives an a* of about -259, which the clamped form holds at
    // -128.
    const float green[3] = {1, 40, 10};
    XYZ2Lab(green, lab, kD50White);
    EXPECT_FLOAT_EQ(lab[1], -128.0f);
    XYZ2LabRelative(green, relative, kD50White);
    EXPECT_LT(relative[1], -128.0f);

    // One and a half times the white on all three axes: L* would be about 116.8.
    const float bright[3] = {96.42f * 1.5f, 150.0f, 82.49f * 1.5f};
    XYZ2LabRelative(bright, relative, kD50White);
    EXPECT_EQ(relative[0], 100.0f) << "L* is clamped even in the relative form";

    // A non-D50 white: the white itself is (100, 0, 0) against itself.
    const float d65[3] = {95.047f, 100.0f, 108.883f};
    XYZ2Lab(d65, lab, d65);
    EXPECT_FLOAT_EQ(lab[0], 100.0f);
    EXPECT_NEAR(lab[1], 0.0f, 1e-5);
    EXPECT_NEAR(lab[2], 0.0f, 1e-5);
}

TEST(Lab, inverseEdgesAndRoundTrip)
{
    float xyz[3];
    const float white[3] = {100, 0, 0};
    Lab2XYZ_D50(white, xyz);
    EXPECT_FLOAT_EQ(xyz[0], 96.42f);
    EXPECT_FLOAT_EQ(xyz[1], 100.0f);
    EXPECT_FLOAT_EQ(xyz[2], 82.49f);

    // With L* at 0, Y is 0 whatever a* and b* are.
    const float black[3] = {0, 20, -20};
    Lab2XYZ_D50(black, xyz);
    EXPECT_NEAR(xyz[1], 0.0f, 1e-6);

    // An L* of 150 would give a Y of about 293; the result is capped at 200.
    const float huge[3] = {150, 0, 0};
    Lab2XYZ_D50(huge, xyz);
    EXPECT_EQ(xyz[1], 200.0f);
    // Here fz is 26 / 116 - 200 / 200, about -0.776, which would make Z negative.
    const float negative[3] = {10, 0, 200};
    Lab2XYZ_D50(negative, xyz);
    EXPECT_EQ(xyz[2], 0.0f) << "fz below the linear branch's zero";

    // Both branches of the companding come back where they started.
    const float samples[][3] = {{50, 20, -30}, {5, 1, -1}, {90, -10, 60}, {1, 0, 0}};
    // L* of 5 and 1 lie on the linear part below 8, while 50 and 90 use the cube root.
    for (const auto& s : samples) {
        float back[3];
        Lab2XYZ_D50(s, xyz);
        XYZ2Lab_D50(xyz, back);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], s[i], 2e-3) << s[0] << " component " << i;
    }
}

TEST(Lab, blackLevel)
{
    const float blackY = 0.5f;
    float lab[3];
    const float zero[3] = {0, 0, 0};
    XYZ2LabWithBlack(zero, lab, kD50White, &blackY);
    float expected[3];
    // The D50 white scaled to a Y of 0.5, so its L* of about 4.5 is what a zero XYZ has to come
    // out as.
    const float blackXyz[3] = {96.42f * 0.005f, 0.5f, 82.49f * 0.005f};
    XYZ2Lab_D50(blackXyz, expected);
    EXPECT_NEAR(lab[0], expected[0], 1e-4) << "zero XYZ gets the black's lightness";
    EXPECT_GT(lab[0], 4.0f);

    // White keeps its 100: the black level squeezes the range between black and white and does not
    // add a fixed amount.
    XYZ2LabWithBlack(kD50White, lab, kD50White, &blackY);
    EXPECT_FLOAT_EQ(lab[0], 100.0f);

    XYZ2LabWithBlack(zero, lab, kD50White, nullptr);
    EXPECT_EQ(lab[0], 0.0f) << "no black level is a black of 0";

    // scaleLightness lifts L* the same way and writes only the first slot.
    float out[3] = {-1, -7, -7};
    scaleLightness(0.0f, out, 100.0f, 0.5f);
    EXPECT_NEAR(out[0], expected[0], 1e-4);
    EXPECT_EQ(out[1], -7.0f);
    EXPECT_EQ(out[2], -7.0f);
    scaleLightness(100.0f, out, 100.0f, 0.5f);
    EXPECT_FLOAT_EQ(out[0], 100.0f);
    // A black of 0 leaves the lightness as it was.
    scaleLightness(42.0f, out, 100.0f, 0.0f);
    EXPECT_NEAR(out[0], 42.0f, 1e-4);
}

TEST(Chromaticity, xyYBothWays)
{
    float x, y, Y;
    // The sum is 278.91, so x is 96.42 / 278.91 = 0.3457 and y is 100 / 278.91 = 0.3585.
    XYZ2xyY(96.42f, 100.0f, 82.49f, &x, &y, &Y);
    EXPECT_NEAR(x, 0.3457, 1e-4);
    EXPECT_NEAR(y, 0.3585, 1e-4);
    EXPECT_EQ(Y, 100.0f);

    float X, Z, Yback;
    xyY2XYZ(x, y, Y, &X, &Yback, &Z);
    EXPECT_NEAR(X, 96.42f, 1e-3);
    EXPECT_NEAR(Z, 82.49f, 1e-3);
    EXPECT_EQ(Yback, 100.0f);

    // Outside the spectrum locus X and Z would go negative.
    xyY2XYZ(-0.1f, 0.5f, 50.0f, &X, &Yback, &Z);
    EXPECT_EQ(X, 0.0f);
    EXPECT_GE(Z, 0.0f);
    // The third coordinate is 1 - 0.7 - 0.6 = -0.3, so Z would be -0.3 / 0.6 * 50 = -25.
    xyY2XYZ(0.7f, 0.6f, 50.0f, &X, &Yback, &Z);
    EXPECT_EQ(Z, 0.0f);
    EXPECT_GE(X, 0.0f);

    // No zero divisor turns into NaN.
    XYZ2xyY(0, 0, 0, &x, &y, &Y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    // Only the sum is a divisor here, so a Y of 0 still gives x = 30 / 40 = 0.75. The way back
    // divides by y, and for a y of 0 it returns 0.
    XYZ2xyY(30, 0, 10, &x, &y, &Y);
    EXPECT_FLOAT_EQ(x, 0.75f);
    EXPECT_EQ(y, 0.0f);
    xyY2XYZ(0.3f, 0.0f, 10.0f, &X, &Yback, &Z);
    EXPECT_EQ(X, 0.0f);
    EXPECT_EQ(Z, 0.0f);
}

TEST(ChromaHue, quadrantsAxesAndPolar)
{
    struct Case {
        float a, b, chroma, hue;
    };
    // The hue runs from 0 to 100 for a full turn: the positive b* axis, at 90 degrees, is 25, and
    // 315 degrees is 87.5. A colour without chroma gets hue 0.
    const Case cases[] = {
        {0, 5, 5, 25},     {-1, 0, 1, 50},         {1, -1, std::sqrt(2.0f), 87.5},
        {0, 0, 0, 0},      {0, -3, 3, 75},         {3, 0, 3, 0},
        {-1, 1, std::sqrt(2.0f), 37.5}, {-1, -1, std::sqrt(2.0f), 62.5}, {1, 1, std::sqrt(2.0f), 12.5},
    };
    for (const Case& c : cases) {
        float chroma, hue;
        ab2ChromaHue(c.a, c.b, &chroma, &hue);
        EXPECT_FLOAT_EQ(chroma, c.chroma) << c.a << "," << c.b;
        EXPECT_NEAR(hue, c.hue, 1e-4) << c.a << "," << c.b;

        float a, b;
        // polarToAB takes degrees, so the hue is multiplied by 3.6 first.
        polarToAB(chroma, hue * 3.6f, &a, &b);
        EXPECT_NEAR(a, c.a, 1e-4);
        EXPECT_NEAR(b, c.b, 1e-4);
    }
}

TEST(DeltaE76, distanceAndParts)
{
    // Starts at 1 so that the zeros for equal colours are seen to be written.
    DeltaE76Parts parts{1, 1, 1};
    EXPECT_EQ(deltaE76(50, 10, 10, 50, 10, 10, &parts), 0.0f);
    EXPECT_EQ(parts.dL, 0.0f);
    EXPECT_EQ(parts.dC, 0.0f);
    EXPECT_EQ(parts.dH, 0.0f);

    // The square root of 3 * 3 + 4 * 4 is 5. The parts can be left out or passed as null.
    EXPECT_FLOAT_EQ(deltaE76(50, 0, 0, 53, 4, 0), 5.0f);
    EXPECT_FLOAT_EQ(deltaE76(53, 4, 0, 50, 0, 0, nullptr), 5.0f);

    // Hues 10 and 350 degrees: the part is the plain difference, not the short way round.
    float a1, b1, a2, b2;
    polarToAB(20, 10, &a1, &b1);
    polarToAB(30, 350, &a2, &b2);
    // The parts are first minus second: lightness 60 - 40 = 20, chroma 20 - 30 = -10, hue 10 - 350
    // = -340.
    deltaE76(60, a1, b1, 40, a2, b2, &parts);
    EXPECT_FLOAT_EQ(parts.dL, 20.0f);
    EXPECT_NEAR(parts.dC, -10.0f, 1e-4);
    EXPECT_NEAR(parts.dH, -340.0f, 1e-2);
}

TEST(ColourTemperature, daylightLocus)
{
    double x, y;
    // A temperature between two rows is interpolated linearly in both x and y.
    cctToXY(5250, &x, &y);
    EXPECT_NEAR(x, 0.3391, 1e-12);
    EXPECT_NEAR(y, 0.35315, 1e-12);

    struct Case {
        double kelvin, x, y;
    };
    // Outside the table the end rows are held: 2500 gives the same point as 3000, and 20000 the
    // same as 12000.
    const Case cases[] = {
        {2500, 0.4413, 0.4002},  {3000, 0.4413, 0.4002}, {5000, 0.3457, 0.3587},
        {6500, 0.3128, 0.3292},  {9300, 0.2848, 0.2932}, {12000, 0.2697, 0.2808},
        {20000, 0.2697, 0.2808}, {3250, 0.4280, 0.3983},
    };
    for (const Case& c : cases) {
        cctToXY(c.kelvin, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-12) << c.kelvin;
        EXPECT_NEAR(y, c.y, 1e-12) << c.kelvin;
        float xf, yf;
        cctToXYf(float(c.kelvin), &xf, &yf);
        EXPECT_NEAR(xf, c.x, 1e-6) << c.kelvin;
        EXPECT_NEAR(yf, c.y, 1e-6) << c.kelvin;
    }

    float kelvin = 0;
    // The way back goes by x alone, and the second argument may be null.
    interpolateLocusByX(0.3457f, nullptr, &kelvin);
    EXPECT_NEAR(kelvin, 5000.0f, 1e-2);
    interpolateLocusByX(0.30f, nullptr, &kelvin);
    EXPECT_NEAR(kelvin, 7428.57f, 1e-1);
    // The two ends differ: x below the 12000 K row is carried on in a straight line, here 0.0020
    // further for 500 K more, while an x beyond the 3000 K row stays at 3000.
    interpolateLocusByX(0.2677f, nullptr, &kelvin);
    EXPECT_NEAR(kelvin, 12500.0f, 1e-1) << "extrapolated along 11000 to 12000 K";
    interpolateLocusByX(0.5f, nullptr, &kelvin);
    EXPECT_EQ(kelvin, 3000.0f);

    // Every row's x gives its own temperature back.
    for (const LocusRow& row : kDaylightLocus) {
        interpolateLocusByX(float(row.x), nullptr, &kelvin);
        EXPECT_NEAR(kelvin, row.kelvin, 0.5) << row.kelvin;
    }
}

TEST(ColourTemperature, mcCamy)
{
    double kelvin = 0;
    xyToCCT(0.3127, 0.3290, &kelvin);
    EXPECT_NEAR(kelvin, 6505, 1.0);
    float kelvinF = 0;
    xyToCCTf(0.3127f, 0.3290f, &kelvinF);
    EXPECT_NEAR(kelvinF, 6505, 1.0);
    xyToCCT(0.4476, 0.4074, &kelvin); // illuminant A
    EXPECT_NEAR(kelvin, 2857, 3.0);
    // McCamy's formula divides by 0.1858 - y, so this y makes the divisor zero; the result is then
    // 0.
    xyToCCT(0.3, 0.1858, &kelvin);
    EXPECT_EQ(kelvin, 0.0);
}

TEST(FixedMatrices, whiteAndInverse)
{
    float X, Y, Z;
    // Inputs are percents: full red, green and blue together give the D50 white.
    rgbPercentToXYZ(100, 100, 100, &X, &Y, &Z);
    EXPECT_NEAR(X, 96.42f, 1e-3);
    EXPECT_NEAR(Y, 100.0f, 1e-3);
    EXPECT_NEAR(Z, 82.491f, 1e-3);

    // A single full channel shows its own share of the matrix. Blue's Y is negative and must stay
    // so: a clamp at 0 would keep the pure blue below from converting back.
    rgbPercentToXYZ(0, 0, 100, &X, &Y, &Z);
    EXPECT_NEAR(X, 12.69f, 1e-4);
    EXPECT_NEAR(Y, -2.296f, 1e-4);
    EXPECT_NEAR(Z, 84.607f, 1e-4);

    const float rgb[][3] = {{100, 100, 100}, {20, 70, 5}, {0, 0, 100}, {55, 0, 30}};
    for (const auto& c : rgb) {
        float R, G, B;
        rgbPercentToXYZ(c[0], c[1], c[2], &X, &Y, &Z);
        convertPercentTriple2(X, Y, Z, &R, &G, &B);
        // The way back is held only to 0.02 of a percent, much looser than the forward checks.
        EXPECT_NEAR(R, c[0], 2e-2);
        EXPECT_NEAR(G, c[1], 2e-2);
        EXPECT_NEAR(B, c[2], 2e-2);
    }
}
