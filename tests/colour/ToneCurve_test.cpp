#include <cmath>

#include <gtest/gtest.h>

#include "colour/ToneCurve.h"

using namespace orvane;

TEST(ToneCurve, plainCurveWithDefaultPointsIsTheIdentity)
{
    ToneCurve curve;
    std::int16_t status = -1;
    curve.initPlain(256, &status);
    ASSERT_EQ(status, 0);
    for (int i = 0; i < 256; ++i) {
        // The walk averages each entry with the one before it: a fraction of
        // a step at most.
        EXPECT_NEAR(curve.floatTable[i], float(i), 0.25f) << i;
        EXPECT_NEAR(curve.wordTable[i], i, 1) << i;
    }
    EXPECT_FLOAT_EQ(curve.evaluate(255.5f), curve.floatTable[255]);
    EXPECT_FLOAT_EQ(curve.evaluate(10.5f), (curve.floatTable[10] + curve.floatTable[11]) / 2);
}

TEST(ToneCurve, gammaOrTheSRGBDecodingInTheWordTable)
{
    auto sRGB = [](double r) { return r <= 0.04045 ? r / 12.92 : std::pow((r + 0.055) / 1.055, 2.4); };
    ToneCurve g22, g2222;
    std::int16_t status = -1;
    g22.init(1, 2.2f, 256, 65535, &status);
    ASSERT_EQ(status, 0);
    g2222.init(1, 2.222f, 256, 65535, &status);
    ASSERT_EQ(status, 0);
    for (int i : {0, 10, 64, 128, 200, 255}) {
        const double r = std::clamp(double(g22.floatTable[i]) / 65535.0, 0.0, 1.0);
        EXPECT_NEAR(g22.wordTable[i], 65535.0 * std::pow(r, 2.2), 1.0) << i;
        EXPECT_NEAR(g2222.wordTable[i], 65535.0 * sRGB(r), 1.0) << i;
    }
    // At 10 % the two differ by far more than rounding.
    EXPECT_GT(std::abs(int(g2222.wordTable[26]) - int(g22.wordTable[26])), 200);
    // A plain curve ignores its gamma.
    ToneCurve plain;
    plain.init(0, 2.2f, 256, 255, &status);
    EXPECT_FLOAT_EQ(plain.gamma, -1.0f);
}

TEST(ToneCurve, flatEndsAndClamping)
{
    ToneCurve curve;
    std::int16_t status = -1;
    curve.initPlain(101, &status);
    ASSERT_EQ(status, 0);
    curve.pointCount = 3;
    const float xs[] = {10, 50, 90}, ys[] = {20, 120, 60};
    for (int k = 0; k < 3; ++k) {
        curve.pointX[k] = xs[k];
        curve.pointY[k] = ys[k];
    }
    curve.build();
    for (int i = 0; i <= 9; ++i) EXPECT_FLOAT_EQ(curve.floatTable[i], 20.0f) << i;
    for (int i = 90; i <= 100; ++i) EXPECT_FLOAT_EQ(curve.floatTable[i], 60.0f) << i;
    // y = 120 % lies above the output range: the float table keeps it, the
    // 16-bit table stops at outMax.
    EXPECT_GT(curve.floatTable[50], 100.0f);
    EXPECT_EQ(curve.wordTable[50], 100);
}

TEST(ToneCurve, moreThanAHundredAndOnePointsNeverReadPastTheArrays)
{
    ToneCurve curve;
    std::int16_t status = -1;
    curve.initPlain(256, &status);
    curve.pointCount = 500;
    for (int k = 0; k < kToneCurveMaxPoints; ++k) curve.pointX[k] = curve.pointY[k] = float(k);
    curve.build(); // ASan watches the reads
    curve.xMax = curve.xMin; // zero-width axis
    curve.build();
    SUCCEED();
}

TEST(ToneCurve, copyMirrorsPointsAndInvertsTheWordTable)
{
    ToneCurve source[1], mirrored[1];
    std::int16_t status = -1;
    source[0].init(0, -1, 256, 65535, &status);
    mirrored[0].init(0, -1, 256, 65535, &status);
    source[0].pointX[1] = 20;
    source[0].pointY[1] = 30;
    source[0].build();
    copyToneCurves(source, mirrored, 1);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(mirrored[0].wordTable[i], 65535 - source[0].wordTable[i]) << i;
        EXPECT_EQ(mirrored[0].floatTable[i], source[0].floatTable[i]) << i;
    }
    EXPECT_EQ(mirrored[0].pointX[1], 30.0f);
    EXPECT_EQ(mirrored[0].pointY[1], 20.0f);

    // A destination without tables of that size gets its own instead of a
    // write past its end.
    ToneCurve small;
    small.initPlain(16, &status);
    source[0].copyTo(small);
    ASSERT_EQ(small.tableSize, 256);
    EXPECT_EQ(small.wordTable[255], source[0].wordTable[255]);
}
