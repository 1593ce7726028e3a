/*
 * Checks the display-profile maths against hand-computed numbers: the polynomial display model,
 * the matrix built from primaries and the chroma change by hue sector. A Matrix goes through fit,
 * which replaces it with its inverse, and both forms then reach modelForward and modelInverse as
 * arrays of row pointers. Colours pushed forward and back must return to where they began, apart
 * from the encoding that the gains select. The last test runs the hue sectors and the model
 * together to fill a complete Lab to device grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "calibration/engine/ProfileMath.h"
#include "calibration/engine/ProfileSpec.h"

namespace orvane {
namespace {

// The width comes from the first row, so there must be at least one row and none may be longer
// than the first.
Matrix matrixOf(std::initializer_list<std::initializer_list<double>> rows)
{
    Matrix m;
    m.reshape(int(rows.size()), int(rows.begin()->size()));
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (double v : row) m[i][j++] = v;
        ++i;
    }
    return m;
}

// The result points into m and copies nothing, so m has to outlive it and must not be reshaped
// meanwhile.
std::vector<const double*> rowsOf(const Matrix& m)
{
    std::vector<const double*> rows;
    for (int i = 0; i < m.rows; ++i) rows.push_back(m[i]);
    return rows;
}

TEST(DisplayModel, termCountsOfEachDegree)
{
    // These count the monomials in three variables up to the degree, without the constant:
    // C(degree + 3, 3) - 1. Degree 2 gives 10 - 1 = 9, degree 5 gives 56 - 1 = 55, which is also
    // the length of the terms arrays below.
    const int expected[] = {3, 9, 19, 34, 55};
    for (int degree = 1; degree <= 5; ++degree) {
        // Starting at 1 proves that the constructor itself writes the 0.
        std::int16_t error = 1;
        DisplayModel model(degree, &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(model.termCount(), expected[degree - 1]);
    }
    // The longest term list of (p, q, s) = (2, 3, 5) ends with p q s^3.
    double terms[55];
    polynomialTerms(2, 3, 5, 55, terms);
    EXPECT_EQ(terms[0], 2);
    EXPECT_EQ(terms[3], 4);      // p^2
    EXPECT_EQ(terms[18], 30);    // pqs
    EXPECT_EQ(terms[54], 750);   // pqs^3
}

TEST(DisplayModel, fitGivesInverseOrPseudoInverse)
{
    std::int16_t error = 0;
    DisplayModel model(1, &error);

    // The third axis has no inverse. The pseudo-inverse takes reciprocals where it can (1/2 and
    // 1/4) and leaves the empty direction at 0 instead of dividing by it.
    Matrix singular = matrixOf({{2, 0, 0}, {0, 4, 0}, {0, 0, 0}});
    ASSERT_EQ(model.fit(singular), 0);
    const double expected[3][3] = {{0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(singular[i][j], expected[i][j], 1e-12) << i << "," << j;

    // A display matrix and a rotation-heavy one: A times the result is the identity.
    for (const Matrix& a : {matrixOf({{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}),
                            matrixOf({{0, -3, 1}, {5, 0.5, -2}, {1, 7, 0.25}})}) {
        // fit overwrites its argument, so it gets a copy; the product below still needs the
        // untouched matrix.
        Matrix inverse = a;
        ASSERT_EQ(model.fit(inverse), 0);
        Matrix product;
        multiplyMatrices(a, 3, inverse, 3, product, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-9);
    }

    // One NaN must surface as an error code, not spread silently through the result.
    Matrix broken = matrixOf({{1, 0, 0}, {0, std::numeric_limits<double>::quiet_NaN(), 0}, {0, 0, 1}});
    EXPECT_EQ(model.fit(broken), -32759);
}

TEST(DisplayModel, primariesToMatrixOfSrgb)
{
    const float primaries[3][2] = {{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}};
    float m[9], white[3];
    primariesToMatrix(primaries, 0.3127f, 0.3290f, m, white);
    // Stored primary by primary: X, Y, Z of red, then green, then blue. The three Y values
    // 0.212639, 0.715169 and 0.072192 add up to 1.
    const float expected[9] = {0.412391f, 0.212639f, 0.019331f, 0.357584f, 0.715169f,
                               0.119195f, 0.180481f, 0.072192f, 0.950532f};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 2e-6f) << i;
    // The white is on a scale of Y = 100: X = 100 * 0.3127 / 0.3290 = 95.0456, and Z uses 1 - x -
    // y = 0.3583 in the same way.
    EXPECT_NEAR(white[0], 95.0456f, 1e-3f);
    EXPECT_EQ(white[1], 100.0f);
    EXPECT_NEAR(white[2], 108.9058f, 1e-3f);
}

TEST(DisplayModel, inverseWithLightnessEncoding)
{
    const float primaries[3][2] = {{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}};
    float m[9], white[3];
    primariesToMatrix(primaries, 0.3127f, 0.3290f, m, white);
    Matrix p;
    p.reshape(3, 3);
    // m lists the matrix column after column while Matrix is addressed row first, so the indices
    // swap here.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) p[k][c] = m[3 * c + k];
    Matrix pInverse = p;
    std::int16_t error = 0;
    DisplayModel model(1, &error);
    ASSERT_EQ(model.fit(pInverse), 0);
    const auto forward = rowsOf(p), inverse = rowsOf(pInverse);
    double terms[55];
    // Gains of -1 make the inverse return lightness / 100, while gains of 1 leave the values
    // linear.
    const float negative[3] = {-1, -1, -1}, ones[3] = {1, 1, 1};

    struct Case {
        float rgb;
        float expected;
        int flag;
    };
    // Mid grey 0.18 is L* 49.496, so 0.4950 (not 0.4959).
    for (const Case c : {Case{1.0f, 1.0f, 0}, Case{0.0f, 0.0f, 0}, Case{0.18f, 0.4950f, 0}}) {
        const float rgb[3] = {c.rgb, c.rgb, c.rgb};
        float xyz[3], back[3];
        modelForward(rgb, xyz, forward.data(), terms, ones, 3);
        // A start value that is neither 0 nor 1 shows that modelInverse writes the flag for
        // colours inside the range too.
        int flag = -1;
        modelInverse(xyz, back, inverse.data(), terms, negative, 3, &flag);
        for (float v : back) EXPECT_NEAR(v, c.expected, 1e-4f) << c.rgb;
        EXPECT_EQ(flag, c.flag);
    }
    // Red lies just above 1. The inverse raises the flag but hands back 1.01 unclamped, so a
    // caller that needs the unit range has to clamp for itself.
    const float beyond[3] = {1.01f, 0.5f, 0.5f};
    float xyz[3], back[3];
    modelForward(beyond, xyz, forward.data(), terms, ones, 3);
    int flag = 0;
    modelInverse(xyz, back, inverse.data(), terms, ones, 3, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(back[0], 1.01f, 1e-4f);

    // Negative model outputs become 0.
    const float odd[3] = {0.0f, 0.0f, 1.0f};
    // The first row times (0, 0, 1) is -1, which modelForward has to raise to 0.
    const Matrix skew = matrixOf({{-1, 0, -1}, {0, 1, 0}, {0, 0, 1}});
    const auto skewRows = rowsOf(skew);
    modelForward(odd, xyz, skewRows.data(), terms, ones, 3);
    EXPECT_EQ(xyz[0], 0.0f);
}

// Six sectors at uneven hues that share one chroma factor; a test then changes a single sector to
// see its influence alone.
HueSectorTable sectorsWithFactor(float factor)
{
    HueSectorTable t;
    const float hues[6] = {30, 90, 140, 200, 290, 340};
    for (int i = 0; i < 6; ++i) t.sectors[i] = {hues[i], 0, factor, hues[i], 2, 128};
    return t;
}

TEST(HueSectors, mapsChromaByTheSectorAround)
{
    {
        // A neutral has no hue to look up. It must come back exactly unchanged, even though every
        // sector would scale chroma by 0.3.
        float lab[3] = {50, 0, 0};
        hueSectorAdjust(lab, sectorsWithFactor(0.3f));
        EXPECT_EQ(lab[0], 50);
        EXPECT_EQ(lab[1], 0);
        EXPECT_EQ(lab[2], 0);
    }
    {
        // Factor 1 changes nothing but the clamps.
        float lab[3] = {120, 40, -60};
        hueSectorAdjust(lab, sectorsWithFactor(1.0f));
        EXPECT_EQ(lab[0], 100);
        EXPECT_NEAR(lab[1], 40, 1e-3f);
        EXPECT_NEAR(lab[2], -60, 1e-3f);
    }
    {
        // Chroma 200 at hue 30 with factor 0.75 there: chroma 150, a and b clamped to 128.
        HueSectorTable t = sectorsWithFactor(1.0f);
        t.sectors[0].chromaFactor = 0.75f;
        const float radians = 30.0f * 3.14159265f / 180.0f;
        // a starts at 173.2 and b at 100. Times 0.75 they are 129.9 and 75, so only a meets the
        // limit. Clamping before the scaling would give a = 96 instead.
        float lab[3] = {60, 200 * std::cos(radians), 200 * std::sin(radians)};
        hueSectorAdjust(lab, t);
        EXPECT_EQ(lab[1], 128.0f);
        EXPECT_NEAR(lab[2], 75.0f, 0.01f);
    }
    {
        // A hue of 350 lies between the last sector (340) and the first one turn on (390).
        HueSectorTable t = sectorsWithFactor(1.0f);
        t.sectors[5].chromaFactor = 0.5f; // 340
        const float radians = 350.0f * 3.14159265f / 180.0f;
        float lab[3] = {60, 200 * std::cos(radians), 200 * std::sin(radians)};
        hueSectorAdjust(lab, t);
        // After scaling, a is about 118 and b about -21, both inside the clamp, so the chroma can
        // be read back from them.
        const float chroma = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
        // One fifth of the way from 340 to 390: factor 0.6.
        EXPECT_NEAR(chroma, 120.0f, 0.05f);
    }
}

TEST(HueSectors, labToDeviceTableThroughTheModel)
{
    std::int16_t error = 0;
    DisplayModel model(1, &error);
    Matrix identity = matrixOf({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // With the identity matrix and the lightness encoding, a neutral's device value is simply L /
    // 100, which makes the grid predictable.
    const float gains[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    model.setCoefficients(identity, gains);
    lutSpec table;
    table.type = kSigMft2;
    table.gridPoints = 17;
    // The grid is sized before the call: 17 nodes on each of three axes, three outputs per node.
    table.grid.assign(17 * 17 * 17 * 3, 0);
    const float white[3] = {100, 100, 100};
    // Only the device space differs from the accepted call below. The cast turns 0x8003 into the
    // negative 16-bit value -32765 that is returned.
    EXPECT_EQ(model.fillB2AWithHueSectors(table, white, kSigLabSpace, 0x434D594B /* CMYK */), std::int16_t(0x8003));
    ASSERT_EQ(model.fillB2AWithHueSectors(table, white, kSigLabSpace, kSigRgbSpace), 0);
    // L steps of 6.25, a and b steps of 16: the neutral axis sits at j = k = 8.
    for (int i = 0; i < 17; ++i) {
        const std::size_t at = ((std::size_t(i) * 17 + 8) * 17 + 8) * 3;
        EXPECT_EQ(table.grid[at], table.grid[at + 1]) << i;
        EXPECT_EQ(table.grid[at], table.grid[at + 2]) << i;
        // The device value of a neutral is its lightness.
        EXPECT_NEAR(table.grid[at] / 65535.0, i * 6.25 / 100.0, 2e-4) << i;
    }
}

} // namespace
} // namespace orvane
