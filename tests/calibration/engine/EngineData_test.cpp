/*
 * Reads a patch set and a profile-details text from the folder ORVANE_ENGINE_DATA names and checks
 * what the engine makes of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calibration/engine/MonCalib.h"

namespace orvane {
namespace {

TEST(EngineData, displayControlAndProfileDetails)
{
    const std::string folder = ORVANE_ENGINE_DATA;
    MonCalib engine("display", nullptr, (folder + "/DisplayControl.CIE").c_str());
    engine.mSetDataPaths(nullptr, nullptr, nullptr, (folder + "/ProfDetails.txt").c_str());
    setProfileGridResolution(0);
    std::int32_t total = 0;
    std::vector<PatchRGB16> list;
    ASSERT_EQ(engine.mSetupPatches(nullptr, &total, list, false, false), 0);
    setProfileGridResolution(2);
    EXPECT_EQ(fProfileGridRes, 2) << "the file's comment";
    EXPECT_EQ(total, 71);
    const ToneCurve& red = *engine.fMonCurves[0];
    // Stops the test here on a wrong count, because the checks below index up to point 12.
    ASSERT_EQ(red.pointCount, 13);
    EXPECT_EQ(red.pointX[0], 0.0f);
    EXPECT_EQ(red.pointX[1], 5.0f);
    EXPECT_EQ(red.pointX[12], 100.0f);
    for (int i = 1; i < 13; ++i) EXPECT_GT(red.pointX[i], red.pointX[i - 1]);
    for (int kind : engine.fPatchKinds) EXPECT_EQ(kind, 0);

    char copyright[256] = {};
    std::uint32_t creator = 0x4F562020;
    ASSERT_EQ(engine.mReadProfileDetails(copyright, &creator), 0);
    // With start position 0, rfind can match at the very beginning or not at all, so this is a
    // prefix test: the same words further on would give npos.
    EXPECT_EQ(std::string(copyright).rfind("Copyright the Orvane Client authors.", 0), 0u);
    EXPECT_EQ(creator, 0x4F562020u) << "no creator line: the caller's stays";
}

} // namespace
} // namespace orvane
