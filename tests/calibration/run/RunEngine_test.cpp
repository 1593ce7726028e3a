/*
 * Feeds made-up patch values straight to the run engine's functions and checks the colour
 * sequences and what ends up in a qvlMeasurementStatus, with no device or window involved. The
 * number passed to begin() matters: the same collector stores greys under 1 and none under 2. The
 * sequence test depends on its order of calls, because firstColor() changes with the sequence
 * built before it.
 */
#include "calibration/run/RunEngine.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

qvlPatchValues patch(float r, float g, float b, float y, std::int32_t current = 0, std::int32_t total = 0)
{
    // X and Z are derived from the luminance, so y = 100 gives the reading 95, 100, 109.
    return qvlPatchValues{{r, g, b}, {y * 0.95f, y, y * 1.09f}, current, total};
}

TEST(ColorSequences, nativeGamutAndPrimaries)
{
    const auto native = nativeColorSequence();
    ASSERT_EQ(native.size(), 62u);
    EXPECT_NEAR(native[1].r, 18.2f, 0.01f);
    EXPECT_EQ(native[1].r, native[1].b);
    EXPECT_EQ(native[60].g, 65535.0f);
    EXPECT_EQ(native[61].g, 65535.0f);
    // Read before the other sequences are built; after the primaries it is a red.
    EXPECT_EQ(firstColor(), (std::array<float, 3>{0, 0, 0}));

    const auto gamut = gamutColorSequence();
    ASSERT_EQ(gamut.size(), 5u);
    EXPECT_EQ(gamut[4].b, 65535.0f);

    const auto primaries = createPrimariesMeasurementColorSequence();
    ASSERT_EQ(primaries.size(), 6u);
    EXPECT_EQ(primaries[4].r + primaries[4].g + primaries[4].b, 0.0f);
    // 65535 / 256 is 255.996. The tolerance of 0.001 is tight enough to tell it from the 256
    // expected for 6 below.
    EXPECT_NEAR(firstColor()[0], 255.996f, 0.001f);
    EXPECT_EQ(firstColor()[1], 0.0f);

    EXPECT_EQ(getFirstMeasurementColor(2), (std::array<float, 3>{255, 255, 255}));
    EXPECT_NEAR(getFirstMeasurementColor(5)[0], 255.996f, 0.001f);
    EXPECT_EQ(getFirstMeasurementColor(6)[0], 256.0f);
}

TEST(RunEngineCollection, greysCompleteAtTheWhite)
{
    qvlMeasurementStatus status;
    status.begin(nullptr, 1, false);
    bool complete = false;
    // A white before the greys: its xy, and stored as a grey while few are held.
    collectCalibrationPatch(status, patch(255, 255, 255, 100), complete);
    // x is X / (X + Y + Z), so the luminance cancels out: 0.95 / 3.04 is 0.3125.
    EXPECT_NEAR(status.measuredWhiteX, 0.95f / (0.95f + 1 + 1.09f), 1e-5);
    EXPECT_EQ(status.calibrationGreys.count(255), 1u);
    status.calibrationGreys.clear();

    // Steps of 16 from 0 to 240 make sixteen greys, and even these do not complete the set until a
    // white follows.
    for (int level = 0; level <= 240; level += 16) collectCalibrationPatch(status, patch(float(level), float(level), float(level), float(level)), complete);
    collectCalibrationPatch(status, patch(255, 255, 0, 5), complete); // not a grey
    EXPECT_FALSE(complete);
    collectCalibrationPatch(status, patch(255, 255, 255, 100), complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(status.calibrationGreys.size(), 16u);
    // With sixteen greys held, the white ends the collection and is not stored, unlike the first
    // white above.
    EXPECT_EQ(status.calibrationGreys.count(255), 0u);
    EXPECT_EQ(status.calibrationGreys.at(16), (qvlReading{16, 16 * 0.95f, 16, 16 * 1.09f}));
    // After completion greys are no longer taken.
    collectCalibrationPatch(status, patch(8, 8, 8, 1), complete);
    EXPECT_EQ(status.calibrationGreys.count(8), 0u);

    // Only calibration passes collect.
    qvlMeasurementStatus validation;
    validation.begin(nullptr, 2, false);
    bool unused = false;
    collectCalibrationPatch(validation, patch(16, 16, 16, 1), unused);
    EXPECT_TRUE(validation.calibrationGreys.empty());
    // The current patch colour is updated even where nothing is collected.
    EXPECT_EQ(validation.patchColor()[0], 16.0f);
}

TEST(RunEngineCollection, nativeGreysPrimariesAndProgress)
{
    qvlMeasurementStatus status;
    status.begin(nullptr, 6, false);
    std::vector<std::pair<std::int32_t, std::int32_t>> reports;
    status.setProgressTargets({{[&](void*, const std::string&, const std::string&, const std::string&, std::int32_t c,
                                    std::int32_t t) { reports.emplace_back(c, t); },
                                nullptr}});
    collectPrimariesPatch(status, patch(255, 0, 0, 1, 0, 6));
    collectPrimariesPatch(status, patch(255, 0, 0, 2, 1, 6));
    collectPrimariesPatch(status, patch(0, 255, 0, 3, 2, 6));
    collectPrimariesPatch(status, patch(0, 0, 255, 4, 3, 6));
    collectPrimariesPatch(status, patch(0, 0, 0, 5, 4, 6));
    collectPrimariesPatch(status, patch(255, 255, 255, 6, 5, 6));
    // The repeated red keeps its second reading; the black is no primary.
    const float luminances[] = {2, 3, 4, 6};
    // Index 2 is the luminance: a row starts with the level, then X and Y. The rows run red,
    // green, blue, white.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(status.measuredPrimaries[i][2], luminances[i]) << i;
    EXPECT_EQ(status.measuredPrimaries[0][0], 255.0f);
    // Follows the last patch's own index, 5, rather than the six patches passed in.
    EXPECT_EQ(status.currentCount(), 5);

    afterPatchStep(status, patch(12, 13, 14, 7, 6, 6));
    EXPECT_EQ(status.nextPatchColor(), (std::array<float, 3>{12, 13, 14}));
    EXPECT_EQ(status.nextMeasuredValues()[1], 7.0f);
    EXPECT_EQ(status.info(), "Measuring 6 of 6");
    // One report in all: the six collected patches sent none, and only afterPatchStep() notified
    // the target.
    EXPECT_EQ(reports, (std::vector<std::pair<std::int32_t, std::int32_t>>{{6, 6}}));

    status.begin(nullptr, 5, false);
    collectNativePatch(status, patch(18.2f, 18.2f, 18.2f, 0.1f));
    collectNativePatch(status, patch(10, 0, 0, 0.1f));
    ASSERT_EQ(status.nativeGreys.size(), 1u);
    // The key is the level as a whole number, so 18.2 is filed under 18. The patch 10, 0, 0 is not
    // a grey and leaves no entry.
    EXPECT_EQ(status.nativeGreys.begin()->first, 18);
}

} // namespace
} // namespace orvane
