// The CPU renderer's proof colours against lcms2 alone (floating point, the
// press profile to Lab D50, then the display's matrix and curves): two press
// profiles colprof makes from Debian's data, two display profiles, tiles of
// photographs, ramps and random colours.

#include <gtest/gtest.h>

#include <cstring>

#include "ProofReference.h"
#include "RendererFixtures.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane {
namespace {

// The path starts empty and SetUp fills it in; the data set name also labels the loaded maps and
// the failure messages.
struct Press {
    const char* dataSet;
    std::string path;
};

class ProofColours : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests use both press
        // paths without checking them again.
        ASSERT_FALSE(test::useBuiltResources().empty());
        for (Press& p : presses) {
            p.path = test::pressProfile(p.dataSet);
            ASSERT_FALSE(p.path.empty()) << "argyll's colprof and icc-profiles-free's " << p.dataSet
                                         << ".ti3 are needed (scripts/setup)";
        }
    }

    // Each tile goes in under the same id "t", so the input cache is flushed before the next
    // bitmap takes that id. The checks are EXPECT ones because gtest's fatal ASSERT macros cannot
    // be used in a function that returns a value.
    static Bitmap render(TileRenderer_CPU& r, const Bitmap& tile)
    {
        r.flushInputCache();
        EXPECT_TRUE(r.setBitmapForTileWithID(tile, "t"));
        Bitmap out(tile.width, tile.height, 4, 8);
        // With this fill, a pixel the renderer does not write comes out as the known value 0x33.
        std::memset(out.data, 0x33, out.byteCount);
        Bitmap* address = &out;
        EXPECT_TRUE(r.renderTile("t", &address, false));
        return out;
    }

    Press presses[2] = {{"TR002", {}}, {"FOGRA29L", {}}};
    const std::vector<std::string> displays = {test::lcmsSRGBProfile(), test::kDebianAdobeRGB};
};

TEST_F(ProofColours, matchLcms2OnEveryPressAndDisplay)
{
    // Must exist before setDisplay(d), which counts on id d standing for displays[d].
    test::DisplayProfiles screens(displays);
    for (const Press& press : presses) {
        const std::vector<test::ProofTile> tiles = test::proofTiles(press.path);
        for (int d = 0; d < int(displays.size()); ++d) {
            TileRenderer_CPU r;
            ASSERT_TRUE(r.setDisplay(std::uint32_t(d)));
            ASSERT_TRUE(r.loadProfileMaps(press.path, 1, std::string(press.dataSet) + "_rel", true, {}));
            ASSERT_EQ(r.mapKind, 4);
            for (const test::ProofTile& tile : tiles) {
                const Bitmap ours = render(r, tile.cmyk);
                const test::Agreement a = test::compareRGB(ours, test::lcmsProof(press.path, displays[std::size_t(d)], tile.cmyk));
                // Each channel may be off by 0.5 on average and by 2 at the 99th percentile. With
                // 65536 pixels that percentile is entry 64880 of the sorted differences, so at
                // most 655 pixels of a channel can be further off than 2.
                EXPECT_TRUE(a.within(0.5, 2)) << press.dataSet << " on " << displays[std::size_t(d)] << ", " << tile.name
                                              << ": " << a.text();
            }
        }
    }
}

TEST_F(ProofColours, paperAndLightTintsAreNotLifted)
{
    // No ink is the display's white; the lightest tints keep their steps
    // below it instead of clipping to white.
    test::DisplayProfiles screens(displays);
    Bitmap tile(4, 1, 4, 8);
    tile.colorModel = kColorCMYK;
    const std::uint8_t inks[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 0, 20}, {0, 0, 0, 128}};
    std::memcpy(tile.data, inks, sizeof inks);
    TileRenderer_CPU r;
    ASSERT_TRUE(r.setDisplay(0));
    ASSERT_TRUE(r.loadProfileMaps(presses[0].path, 1, "TR002_rel", true, {}));
    const Bitmap ours = render(r, tile);
    const std::vector<std::uint8_t> lcms = test::lcmsProof(presses[0].path, displays[0], tile);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ours.pixel(i, 0)[c], lcms[std::size_t(3 * i + c)], 1)
                << "K " << int(inks[i][3]) << " channel " << c;
    // The comparison above tolerates a difference of 1, so it cannot tell 254 from 255; these
    // checks separate bare paper from the lightest tint exactly.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(ours.pixel(0, 0)[c], 255);
        EXPECT_LT(ours.pixel(1, 0)[c], 255) << "K 2 is not paper";
    }
}

} // namespace
} // namespace orvane
