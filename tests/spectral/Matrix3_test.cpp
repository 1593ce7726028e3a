/*
 * Checks the 3 x 3 matrix helpers and the four-channel rounding against known numbers, including a
 * singular matrix, in-place inversion and halves that round to even.
 */
#include <gtest/gtest.h>

#include "spectral/Matrix3.h"

using namespace orvane;

TEST(Matrix3, sRGBPrimariesGiveTheFamiliarMatrix)
{
    Matrix3 m;
    rgbToXYZMatrix(&m, {0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, {0.3127f, 0.3290f});
    const float expected[3][3] = {{0.4124f, 0.3576f, 0.1805f}, {0.2126f, 0.7152f, 0.0722f}, {0.0193f, 0.1192f, 0.9505f}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], expected[i][j], 2e-4f) << i << "," << j;
    // The middle row gives Y, and full red, green and blue must add up to white with Y = 1.
    EXPECT_NEAR(m.m[1][0] + m.m[1][1] + m.m[1][2], 1.0f, 1e-5f);
}

TEST(Matrix3, collinearPrimariesFallBackToScaledColumns)
{
    const Chromaticity r{0.2f, 0.2f}, g{0.3f, 0.3f}, b{0.4f, 0.4f}, w{0.3127f, 0.3290f};
    // Columns are the primaries as x, y and 1 - x - y. Since x equals y in each, the first two
    // rows are equal and no inverse exists.
    Matrix3 p = {{{0.2f, 0.3f, 0.4f}, {0.2f, 0.3f, 0.4f}, {0.6f, 0.4f, 0.2f}}};
    Matrix3 untouched = {{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}};
    EXPECT_FALSE(invertMatrix3(&untouched, &p));
    EXPECT_EQ(untouched.m[1][1], 7.0f);

    Matrix3 m;
    rgbToXYZMatrix(&m, r, g, b, w);
    const float white[3] = {w.x / w.y, 1.0f, (1 - w.x - w.y) / w.y};
    // Without an inverse the columns are scaled by the white's X, Y and Z directly, so the matrix
    // stays finite.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.m[i][j], p.m[i][j] * white[j]);
}

TEST(Matrix3, inverseTimesItselfIsIdentity)
{
    const Matrix3 p = {{{0.4124f, 0.3576f, 0.1805f}, {0.2126f, 0.7152f, 0.0722f}, {0.0193f, 0.1192f, 0.9505f}}};
    Matrix3 out;
    // The result is the inverse of the first matrix times the second, hence the identity for equal
    // arguments.
    invertMatrix3Values(&out, p, p);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(out.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    // Inverting in place gives the same as into another matrix.
    Matrix3 inPlace = p, other;
    ASSERT_TRUE(invertMatrix3(&other, &p));
    // Source and target are the same object, so the inversion must not read entries it has already
    // overwritten.
    ASSERT_TRUE(invertMatrix3(&inPlace, &inPlace));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(inPlace.m[i][j], other.m[i][j]);
    float v[3];
    multiplyMatrix3Vector(v, &p, 1, 1, 1);
    EXPECT_NEAR(v[1], 1.0f, 1e-4f);
    setMatrix3Row(2, &inPlace, 1, 2, 3);
    setMatrix3Row(3, &inPlace, 9, 9, 9); // ignored
    EXPECT_EQ(inPlace.m[2][1], 2.0f);
}

TEST(Matrix3, fourChannelRoundingHalvesToEven)
{
    Int4 r;
    roundFloat4(&r, 0.5f, 1.5f, -0.5f, 2.49f);
    EXPECT_EQ(r.v[0], 0);
    EXPECT_EQ(r.v[1], 2);
    EXPECT_EQ(r.v[2], 0);
    EXPECT_EQ(r.v[3], 2);
    Int4 a{{0, 10, 20, 30}};
    const Int4 b{{10, 10, 10, 10}};
    lerpRoundInt4(&a, &b, 0.25f);
    // A quarter of the way from 0 to 10 is 2.5 and goes to 2, while 17.5 in the third channel goes
    // to 18: both halves end on the even number.
    EXPECT_EQ(a.v[0], 2);
    EXPECT_EQ(a.v[1], 10);
    EXPECT_EQ(a.v[2], 18);
    EXPECT_EQ(a.v[3], 25);
}
