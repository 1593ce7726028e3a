/*
 * Checks the lookup tables of a profile entry by entry: how single values are encoded, the shaper
 * curves, and the grids from device to PCS, from PCS to device and for gamut marking. SrgbModel
 * supplies the matrix pair and the white, table allocates an empty lutSpec with its type and sizes
 * set, and a fill function then writes into it. node turns grid coordinates into the index at
 * which the tests read the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/engine/ProfileMath.h"
#include "calibration/engine/ProfileTables.h"

namespace orvane {
namespace {

// The sRGB primaries' matrix (columns add up to the D65 white at Y = 1) and its inverse.
struct SrgbModel {
    Matrix p, pInverse;
    float white[3];
    SrgbModel()
    {
        const float primaries[3][2] = {{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}};
        float m[9];
        primariesToMatrix(primaries, 0.3127f, 0.3290f, m, white);
        p.reshape(3, 3);
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) p[k][c] = m[3 * c + k];
        // fit inverts in place, so it works on a copy and p stays the forward matrix.
        pInverse = p;
        std::int16_t error = 0;
        DisplayModel model(1, &error);
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // fit is only recorded here.
        EXPECT_EQ(model.fit(pInverse), 0);
    }
};

lutSpec table(std::uint32_t type, int outputs)
{
    lutSpec t;
    t.type = type;
    t.outputChannels = outputs;
    t.gridPoints = 17;
    // The mft1 tables have 256 one-byte entries; the 8192 bytes of mft2 hold 4096 entries of 16
    // bits.
    t.inputTableBytes = t.outputTableBytes = type == kSigMft1 ? 256 : 8192;
    t.grid.assign(std::size_t(17 * 17 * 17 * outputs), 0);
    return t;
}

// The last coordinate runs fastest. node(1, 0, 0, 3) is 17 * 17 * 3 = 867, and node(16, 16, 16, 3)
// is the last node of the grid.
std::size_t node(int i, int j, int k, int outputs) { return ((std::size_t(i) * 17 + j) * 17 + k) * outputs; }

TEST(ProfileTables, encodings)
{
    // Encoding shifts a and b by 128 and scales by 256 in 16 bits, so 0 becomes 32768 and
    // 127.99609375 exactly 65535. Anything above is held at the maximum.
    EXPECT_EQ(encodeAB(0, false), 32768);
    EXPECT_EQ(encodeAB(-128, false), 0);
    EXPECT_EQ(encodeAB(127.99609375f, false), 65535);
    EXPECT_EQ(encodeAB(200, false), 65535);
    // Fractions are cut, not rounded: -0.5 + 128 = 127.5 gives 127. In the same way XYZ 100 gives
    // 32767 and a device value of 6.25 percent (15.9) gives 15.
    EXPECT_EQ(encodeAB(-0.5f, true), 127);
    EXPECT_EQ(encodeLightness(100, false), 65535);
    EXPECT_EQ(encodeLightness(100, true), 255);
    EXPECT_EQ(encodeXYZComponent(100, false), 32767);
    EXPECT_EQ(encodeXYZComponent(250, true), 255);
    EXPECT_EQ(encodeDeviceValue(6.25f, true), 15);
    // NaN has to be caught before the conversion, since turning it into an integer is undefined in
    // C++.
    EXPECT_EQ(encodeDeviceValue(std::nanf(""), false), 0);
}

TEST(ProfileTables, deviceCurves)
{
    lutSpec t = table(kSigMft1, 3);
    fillShaperCurves(t, 2.2f, false);
    // (128 / 255) ^ (1 / 2.2) is 0.731, and 0.731 * 255 = 186.4 is cut to 186.
    EXPECT_EQ(t.outputTables[0][128], 186);
    EXPECT_EQ(t.outputTables[2][255], 255);
    fillShaperCurves(t, 1.0f, true);
    // With true the curve follows lightness and ignores the gamma: 128 / 255 is L* 76.2, hence
    // 194, where a gamma of 1 would give 128.
    EXPECT_EQ(t.outputTables[1][128], 194);
    // An sRGB target gets the sRGB encoding, not a 2.222 power, which is
    // brighter near black.
    fillShaperCurves(t, 2.222f, false);
    // At entry 2 the sRGB encoding gives 21 and the plain power 28, far enough apart to tell which
    // curve was used.
    EXPECT_EQ(t.outputTables[0][2], int(srgbEncode(2.0f / 255.0f) * 255));
    EXPECT_LT(t.outputTables[0][2], int(std::pow(2.0 / 255.0, 1 / 2.222) * 255));
    lutSpec wide = table(kSigMft2, 3);
    fillShaperCurves(wide, 1.8f, false);
    // Fatal on purpose: the next line indexes entry 4095 and would read past the end of a shorter
    // table.
    ASSERT_EQ(wide.outputTables[0].size(), 4096u);
    EXPECT_EQ(wide.outputTables[0][4095], 65535);
}

TEST(ProfileTables, deviceToPCS)
{
    const SrgbModel m;
    lutSpec xyz = table(kSigMft2, 3);
    fillDeviceToPCSTable(xyz, 2.2f, m.p, m.white, false, false, kSigXyzSpace);
    // The device white: Y = 100, which the 16-bit XYZ encoding holds as 32767.
    EXPECT_EQ(xyz.grid[node(16, 16, 16, 3) + 1], 32767);
    EXPECT_EQ(xyz.grid[node(0, 0, 0, 3) + 1], 0);

    lutSpec srgb = table(kSigMft2, 3);
    fillDeviceToPCSTable(srgb, 2.222f, m.p, m.white, false, false, kSigXyzSpace);
    // Grey at the grid's first step (0.0625): the sRGB curve, not its power substitute.
    const double y = srgb.grid[node(1, 1, 1, 3) + 1] * 200.0 / 65535.0;
    EXPECT_NEAR(y, 100.0 * srgbDecode(0.0625f), 0.01);
    EXPECT_GT(std::fabs(y - 100.0 * std::pow(0.0625, 2.222)), 0.1);

    lutSpec lab = table(kSigMft2, 3);
    fillDeviceToPCSTable(lab, 2.2f, m.p, m.white, false, false, kSigLabSpace);
    const std::size_t white = node(16, 16, 16, 3);
    EXPECT_EQ(lab.grid[white], 65535);
    EXPECT_NEAR(lab.grid[white + 1], 32768, 2);
    EXPECT_NEAR(lab.grid[white + 2], 32768, 2);
}

TEST(ProfileTables, pcsToDeviceMarksOutOfGamutGreen)
{
    const SrgbModel m;
    lutSpec plain = table(kSigMft1, 3);
    fillPCSToDeviceTable(plain, 2.2f, m.pInverse, false, false);
    // Without the gamut check, red here is the node's own coordinate: 1/16 * 255 = 15.9, cut to
    // 15. The gamma sits in the output curves, as entry 128 shows.
    EXPECT_EQ(plain.grid[node(1, 0, 0, 3)], 15);
    EXPECT_EQ(plain.grid[node(16, 0, 0, 3)], 255);
    EXPECT_EQ(plain.outputTables[0][128], 186);

    lutSpec checked = table(kSigMft1, 3);
    fillPCSToDeviceTable(checked, 2.2f, m.pInverse, true, false);
    int marked = 0;
    for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 17; ++j)
            for (int k = 0; k < 17; ++k) {
                const std::size_t at = node(i, j, k, 3);
                const float v[3] = {i / 16.0f, j / 16.0f, k / 16.0f};
                float rgb[3];
                int outside = 0;
                double terms[55];
                const double* rows[3] = {m.pInverse[0], m.pInverse[1], m.pInverse[2]};
                const float gains[3] = {1 / 2.2f, 1 / 2.2f, 1 / 2.2f};
                // Recomputes the out-of-gamut flag for this node apart from the table, so the
                // marks are compared with the model's own verdict.
                modelInverse(v, rgb, rows, terms, gains, 3, &outside);
                if (outside) {
                    ++marked;
                    EXPECT_EQ(checked.grid[at], 0);
                    EXPECT_EQ(checked.grid[at + 1], 255);
                    EXPECT_EQ(checked.grid[at + 2], 0);
                } else {
                    EXPECT_EQ(checked.grid[at], plain.grid[at]);
                }
            }
    // Guards the loop above: if no node were outside, the green branch would never have been
    // tested.
    EXPECT_GT(marked, 0);
}

TEST(ProfileTables, gamutTableRunsAlongLinesOfB)
{
    const SrgbModel m;
    lutSpec gamut = table(kSigMft1, 1);
    fillGamutTable(gamut, m.p, m.pInverse, m.white, false, false);
    for (int j = 0; j < 17; ++j)
        for (int k = 0; k < 17; ++k) {
            // The first and last lightness planes are marked 255 throughout, even at the neutral
            // point j = k = 8.
            EXPECT_EQ(gamut.grid[node(0, j, k, 1)], 255);
            EXPECT_EQ(gamut.grid[node(16, j, k, 1)], 255);
        }
    // Mid grey is inside, a saturated corner outside.
    EXPECT_EQ(gamut.grid[node(8, 8, 8, 1)], 0);
    EXPECT_EQ(gamut.grid[node(8, 0, 0, 1)], 255);
}

} // namespace
} // namespace orvane
