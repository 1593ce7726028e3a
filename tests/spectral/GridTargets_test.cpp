/*
 * Builds CMY and CMYK patch tables in memory, brings them out of order or damages them, and checks
 * that sorting leaves complete level grids and that smoothing moves the right patches. The helper
 * cube lists device values, tableOf turns them into a table whose Lab depends on them, and
 * inGridOrder checks the resulting sequence. Channel 0 varies slowest and channel 2 fastest
 * throughout. sortIntoGrid comes before findGrids on mixed tables, because grids are recognised
 * from the order of the patches. Calls return 0 on success and a cie code otherwise.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "spectral/GridTargets.h"

using namespace orvane;

namespace {

using Device = std::array<float, 4>;

CIEData tableOf(ColourSignature space, const std::vector<Device>& patches)
{
    CIEData t;
    // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(t.allocate(std::int32_t(patches.size())), 0);
    t.colourSpace = space;
    t.measurementSpace = kSigLab;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        std::copy(patches[i].begin(), patches[i].end(), t.patches[i].device);
        t.patches[i].sampleNumber = std::int32_t(i);
        // Some colour that depends on the device values, to follow patches around.
        t.patches[i].Lab[0] = 100.0f - patches[i][0] * 0.3f - patches[i][1] * 0.5f - patches[i][2] * 0.1f;
        // The channels have different weights so that a patch paired with another's measurement
        // shows up. Device (100, 100, 100) gives Lab (10, 10, 40).
        t.patches[i].Lab[1] = patches[i][1] * 0.4f - patches[i][0] * 0.3f;
        t.patches[i].Lab[2] = patches[i][2] * 0.6f - patches[i][1] * 0.2f;
    }
    return t;
}

std::vector<Device> cube(const std::vector<float>& levels, float black = 0.0f)
{
    // With n levels, the patch at level indexes i, j, k lands at i * n * n + j * n + k: for three
    // levels (50, 50, 50) is number 13.
    std::vector<Device> out;
    for (float a : levels)
        for (float b : levels)
            for (float c : levels) out.push_back({a, b, c, black});
    return out;
}

bool inGridOrder(const CIEData& t, std::int32_t first, const std::vector<float>& levels)
{
    std::int32_t i = first;
    for (float a : levels)
        for (float b : levels)
            for (float c : levels) {
                // Exact comparison is sound because levels are copied and never computed. Black is
                // not compared, and the table must hold the full cube from first on, as the index
                // is not checked.
                const float* d = t.patches[i++].device;
                if (d[0] != a || d[1] != b || d[2] != c) return false;
            }
    return true;
}

} // namespace

TEST(GridTargets, cmyCubeInRandomOrderWithRampsSortsToTwentySevenPatches)
{
    std::vector<Device> patches = cube({0, 50, 100});
    // The value 25 occurs only on these three ramps, so it can't form a full level; 30 patches go
    // in and 27 remain.
    for (const Device& ramp : {Device{25, 0, 0, 0}, Device{0, 25, 0, 0}, Device{0, 0, 25, 0}}) patches.push_back(ramp);
    std::mt19937 shuffle(7);
    // A fixed seed keeps the order repeatable. The shuffle starts at the second element, so the
    // unprinted patch stays in front.
    std::shuffle(patches.begin() + 1, patches.end(), shuffle);
    CIEData t = tableOf(kSigCMY, patches);
    ASSERT_EQ(sortIntoGrid(t), 0);
    ASSERT_EQ(t.patchCount, 27);
    EXPECT_TRUE(inGridOrder(t, 0, {0, 50, 100}));
    ASSERT_EQ(t.findGrids(), 0);
    EXPECT_EQ(t.gridCount, 1);
    EXPECT_EQ(t.gridSize[0], 3);
    EXPECT_EQ(t.patches[0].gridStride[0], 9);
    EXPECT_EQ(t.patches[0].gridStride[1], 3);
    EXPECT_EQ(t.patches[0].gridStride[2], 1);
    // The start after the last grid is filled in too, as an end mark: with one grid, entry 1
    // equals the patch count.
    EXPECT_EQ(t.gridStart[1], 27);
    // The rows moved with their measurements.
    EXPECT_FLOAT_EQ(t.patches[26].Lab[0], 100.0f - 30 - 50 - 10);
}

TEST(GridTargets, cmykTargetWithRampsSortsIntoGridsOfTwentySeven)
{
    std::vector<Device> patches = cube({0, 50, 100}, 0);
    // The fourth patch, black alone at 100, also occurs in the second cube. Of 27 + 4 + 27 = 58
    // patches the 54 grid patches remain, so the repeat goes along with the ramps.
    for (const Device& ramp : {Device{25, 0, 0, 0}, Device{0, 25, 0, 0}, Device{0, 0, 25, 0}, Device{0, 0, 0, 100}})
        patches.push_back(ramp);
    for (const Device& d : cube({0, 50, 100}, 100)) patches.push_back(d);
    std::mt19937 shuffle(11);
    std::shuffle(patches.begin() + 1, patches.end(), shuffle);
    CIEData t = tableOf(kSigCMYK, patches);
    ASSERT_EQ(sortIntoGrid(t), 0);
    ASSERT_EQ(t.patchCount, 54);
    ASSERT_EQ(t.findGrids(), 0);
    ASSERT_EQ(t.gridCount, 2);
    for (int g = 0; g < 2; ++g) {
        const CIEPatch& first = t.patches[t.gridStart[g]];
        EXPECT_EQ(t.gridSize[g], 3);
        EXPECT_EQ(first.gridStride[0], 9);
        EXPECT_EQ(first.gridStride[1], 3);
        EXPECT_EQ(first.gridStride[2], 1);
        EXPECT_TRUE(inGridOrder(t, t.gridStart[g], {0, 50, 100}));
    }

    // Without a grid at full black the last patch is not the full corner.
    std::vector<Device> lighter = cube({0, 50, 100}, 0);
    CIEData open = tableOf(kSigCMYK, lighter);
    // The last patch here is (100, 100, 100, 0). The table is reported as incomplete and still has
    // its 27 patches afterwards.
    EXPECT_EQ(sortIntoGrid(open), cie::gridNotComplete);
    EXPECT_EQ(open.patchCount, 27);
}

TEST(GridTargets, incompleteGridLosesALevel)
{
    std::vector<Device> patches = cube({0, 50, 100});
    // Takes out the centre alone. No cube with level 50 is complete any more, so the whole level
    // is given up and the eight corners at 0 and 100 remain.
    patches.erase(std::find(patches.begin(), patches.end(), Device{50, 50, 50, 0}));
    CIEData t = tableOf(kSigCMY, patches);
    ASSERT_EQ(sortIntoGrid(t), 0);
    ASSERT_EQ(t.patchCount, 8);
    EXPECT_TRUE(inGridOrder(t, 0, {0, 100}));

    std::vector<float> levels;
    std::int32_t uses = 0;
    const CIEData full = tableOf(kSigCMY, cube({0, 50, 100}));
    ASSERT_EQ(collectChannelLevels(full, 1, &levels), 0);
    EXPECT_EQ(levels, (std::vector<float>{0, 50, 100}));
    ASSERT_EQ(countLevelUses(full, 50.0f, &uses), 0);
    // Uses are counted per channel, not per patch: 9 patches hold 50 in each of three channels,
    // which makes 27, while only 19 patches contain it.
    EXPECT_EQ(uses, 27);
    EXPECT_EQ(collectBlackLevels(full, &levels), cie::wrongColourSpace);
    EXPECT_EQ(sortIntoGrid(*std::make_unique<CIEData>()), cie::wrongColourSpace);
}

TEST(GridTargets, cmykKeepsBlackGridsThatAreNotSmallerThanALaterOne)
{
    std::vector<Device> patches = cube({0, 50, 100}, 0);
    // The grid at black 50 has 8 patches and is followed by one of 27, so it is dropped; the
    // equally large grid at black 0 stays. That leaves 54 of 62 patches.
    for (const Device& d : cube({0, 100}, 50)) patches.push_back(d);
    for (const Device& d : cube({0, 50, 100}, 100)) patches.push_back(d);
    std::reverse(patches.begin() + 1, patches.end() - 1);
    CIEData t = tableOf(kSigCMYK, patches);
    for (std::int32_t i = 0; i < t.patchCount; ++i) t.patches[i].device[3] = patches[std::size_t(i)][3];
    ASSERT_EQ(sortIntoGrid(t), 0);
    ASSERT_EQ(t.patchCount, 54);
    EXPECT_TRUE(inGridOrder(t, 0, {0, 50, 100}));
    EXPECT_TRUE(inGridOrder(t, 27, {0, 50, 100}));
    EXPECT_EQ(t.patches[0].device[3], 0.0f);
    EXPECT_EQ(t.patches[27].device[3], 100.0f);
    ASSERT_EQ(t.findGrids(), 0);
    EXPECT_EQ(t.gridCount, 2);
    EXPECT_EQ(t.gridStart[1], 27);
    EXPECT_EQ(t.gridBlack[1], 100.0f);
}

TEST(GridTargets, findGridsAndAxisFailures)
{
    CIEData notCorner = tableOf(kSigCMY, {{50, 0, 0, 0}, {100, 100, 100, 0}});
    // The first patch starts at 50 in channel 0, so it can't be the low corner of a grid.
    EXPECT_EQ(notCorner.findGrids(), cie::notGridCorner);

    // Two equal adjacent levels along axis 0.
    std::vector<Device> patches = cube({0, 50, 100});
    // Axis 0 now runs 0, 50, 50. The zero gap would leave nothing to divide by when the neighbours
    // are weighted.
    for (Device& d : patches)
        if (d[0] == 100) d[0] = 50;
    CIEData flat = tableOf(kSigCMY, patches);
    SpectrumRecord noLight;
    EXPECT_EQ(flat.smoothGridAxis(0, noLight), cie::badGridSpacing);
    CIEData good = tableOf(kSigCMY, cube({0, 50, 100}));
    // Axes are numbered 0 to 2; black is not an axis of the grid.
    EXPECT_EQ(good.smoothGridAxis(3, noLight), cie::badGridSpacing);

    std::vector<Device> many;
    // 102 black levels with one patch each make 102 grids, more than a table can hold. The exact
    // limit is not tested.
    for (int k = 0; k <= 101; ++k) many.push_back({0, 0, 0, float(k)});
    CIEData grids = tableOf(kSigCMYK, many);
    EXPECT_EQ(grids.findGrids(), cie::tooManyGrids);
}

TEST(GridTargets, smoothingAlongAnAxisAveragesWithTheNeighbours)
{
    CIEData t = tableOf(kSigCMY, cube({0, 25, 100}));
    const CIEData before = tableOf(kSigCMY, cube({0, 25, 100}));
    SpectrumRecord noLight;
    ASSERT_EQ(t.smoothGridAxis(2, noLight), 0);
    // Point (0, 0, 25): gaps 25 and 75 weigh the neighbours 0.75 and 0.25.
    const float x0 = before.patches[0].Lab[0], x1 = before.patches[1].Lab[0], x2 = before.patches[2].Lab[0];
    // The nearer neighbour weighs more, and the result is averaged with the patch itself. Here
    // 0.75 * 100 + 0.25 * 90 = 97.5 meets a measured 97.5, so a straight run keeps its values. The
    // end points have one neighbour and stay.
    EXPECT_NEAR(t.patches[1].Lab[0], (0.75f * x0 + 0.25f * x2 + x1) / 2, 1e-4f);
    EXPECT_FLOAT_EQ(t.patches[0].Lab[0], x0);
    EXPECT_FLOAT_EQ(t.patches[2].Lab[0], x2);
    EXPECT_NE(t.patches[1].XYZ[1], 0.0f); // XYZ follows the new Lab
}

TEST(GridTargets, rampSmoothingAndTheBlend)
{
    // Ramps along channel 0 at 0, 50, 100 with a duplicate of the middle.
    CIEData t = tableOf(kSigCMY, cube({0, 100}));
    ASSERT_EQ(t.resize(t.patchCount + 2), 0);
    const std::int32_t mid = t.patchCount - 2, dup = t.patchCount - 1;
    // Only channel 0 is written, so the test counts on resize leaving the other channels of the
    // added patches at zero; otherwise they would not lie on the ramp.
    t.patches[mid].device[0] = t.patches[dup].device[0] = 50.0f;
    t.patches[mid].Lab[0] = 40.0f;
    t.patches[dup].Lab[0] = 44.0f;
    const float white = t.patches[0].Lab[0], solid = t.patches[4].Lab[0]; // (0,0,0) and (100,0,0)
    SpectrumRecord noLight;
    ASSERT_EQ(t.smoothRamps(1.0f, noLight), 0);
    // White is 100 and the solid 70, so the ramp expects 85 at 50; with the measured 40 that gives
    // 62.5. The duplicate's 44 has no part in it, but the duplicate receives the same result.
    EXPECT_NEAR(t.patches[mid].Lab[0], (0.5f * white + 0.5f * solid + 40.0f) / 2, 1e-4f);
    EXPECT_EQ(t.patches[dup].Lab[0], t.patches[mid].Lab[0]);
    EXPECT_TRUE(t.patches[mid].flags & kPatchRampSmoothed);
    EXPECT_TRUE(t.patches[dup].flags & kPatchRampSmoothed);
    EXPECT_FALSE(t.patches[0].flags & kPatchRampSmoothed);

    // The blend: weight 1, limit 4 on a 2 x 2 x 2 grid.
    CIEData measured = tableOf(kSigCMY, cube({0, 100}));
    CIEData smoothed = tableOf(kSigCMY, cube({0, 100}));
    struct Move {
        std::int32_t patch;
        float a, b;  // the measured chroma
        float dL;    // how far the smoothed value lies
        float share; // of the way the patch moves
    };
    const Move moves[] = {
        {1, 20, 10, 2, 1.0f},   // within the limit: all the way
        {2, 20, 10, 8, 0.5f},   // twice the limit: half way
        {3, 2, 0, 2, 0.25f},    // near neutral, a^2 + b^2 = 4: a quarter
    };
    for (const Move& m : moves) {
        // Both tables get the same a and b, so the distance between them is dL alone and the share
        // can be read from the lightness.
        measured.patches[m.patch].Lab[1] = smoothed.patches[m.patch].Lab[1] = m.a;
        measured.patches[m.patch].Lab[2] = smoothed.patches[m.patch].Lab[2] = m.b;
        smoothed.patches[m.patch].Lab[0] = measured.patches[m.patch].Lab[0] + m.dL;
    }
    // A patch flagged by the ramp smoothing is passed over by the blend, which then clears the
    // flag: the offset of 3 below must have no effect.
    measured.patches[4].flags = kPatchRampSmoothed;
    smoothed.patches[4].Lab[0] += 3.0f;
    const CIEData original = tableOf(kSigCMY, cube({0, 100}));
    ASSERT_EQ(measured.blendSmoothed(smoothed, 1.0f, 4.0f, noLight), 0);
    for (const Move& m : moves)
        EXPECT_NEAR(measured.patches[m.patch].Lab[0], original.patches[m.patch].Lab[0] + m.share * m.dL, 1e-4f) << m.patch;
    EXPECT_EQ(measured.patches[4].Lab[0], original.patches[4].Lab[0]);
    EXPECT_FALSE(measured.patches[4].flags & kPatchRampSmoothed);
}
