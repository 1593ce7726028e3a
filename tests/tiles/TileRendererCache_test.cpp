/*
 * Exercises what a TileRenderer keeps between calls: copied input tiles in least-recently-used
 * order, channel masks, the display's shared color context, file paths and pooled modulation maps.
 * The tests read and sometimes set the renderer's fields directly, because return values alone
 * don't show eviction order or byte counts. Color contexts, modulation maps and the CPU forcing
 * flag live outside a single renderer, so those tests bound renderer lifetimes with inner scopes
 * or reset the shared state themselves.
 */
#include "tiles/TileRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "RendererFixtures.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"
#include "tiles/SharedPools.h"
#include "tiles/SpotColor.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane {
namespace {

// The sample count picks the color model: tile(4) is CMYK, while tile(6) takes the multichannel
// path. The fill is constant because these tests look at bookkeeping, not at pixels.
Bitmap tile(int samples, int bits = 8, int size = 16)
{
    Bitmap b(size, size, samples, bits);
    std::memset(b.data, 0x40, b.byteCount);
    b.colorModel = samples >= 5 ? kColorNColor : kColorCMYK;
    return b;
}

// The front is the most recently used tile; eviction takes from the back.
std::vector<std::string> lruOrder(const TileRenderer& r) { return {r.inputLRU.begin(), r.inputLRU.end()}; }

class RendererCacheTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // resources.
    void SetUp() override { ASSERT_FALSE(test::useBuiltResources().empty()); }
};

TEST_F(RendererCacheTest, inputCacheKeepsOneTileUntilLimitsAreSet)
{
    TileRenderer_CPU r;
    const Bitmap t = tile(4);
    EXPECT_TRUE(r.setBitmapForTileWithID(t, "(0,0)_0"));
    EXPECT_FALSE(r.setBitmapForTileWithID(t, "(0,0)_0")); // a tile handed in twice keeps its first copy
    EXPECT_TRUE(r.setBitmapForTileWithID(t, "(256,0)_0"));
    EXPECT_EQ(lruOrder(r), std::vector<std::string>{"(256,0)_0"});
    // Copies: 16 bits for up to four channels, the renderer's multichannel depth above.
    EXPECT_EQ(r.getInputTile("(256,0)_0")->bitsPerSample, 16);
    // Only the surviving tile counts: 16 x 16 pixels x 4 channels x 2 bytes = 2048. The evicted
    // tile's bytes have been taken off again.
    EXPECT_EQ(r.inputBytes, 16u * 16 * 4 * 2);
}

TEST_F(RendererCacheTest, overBudgetInsertDropsExactlyOne)
{
    TileRenderer_CPU r;
    const Bitmap t = tile(4);
    const std::uint64_t one = 16 * 16 * 4 * 2;
    // All bits set effectively lifts the byte limit, so the four inserts below are judged by the
    // count of 10 alone.
    r.setInputCacheLimits(10, ~std::uint64_t(0));
    for (const char* name : {"a", "b", "c", "d"}) ASSERT_TRUE(r.setBitmapForTileWithID(t, name));
    EXPECT_EQ(r.inputTiles.size(), 4u);
    // Now over budget by three tiles: each insert drops one, the cache stays over.
    r.maxInputBytes = one;
    ASSERT_TRUE(r.setBitmapForTileWithID(t, "e"));
    // Inserting "e" costs the oldest tile, "a". Four tiles of 2048 bytes remain against a budget
    // of 2048, so the insert did not trim down to the limit.
    EXPECT_EQ(lruOrder(r), (std::vector<std::string>{"e", "d", "c", "b"}));
    // Lowering the limits trims from the least recently used end until both hold.
    r.touchInputTile("b");
    r.touchInputTile("unknown");
    // Had this lookup counted as use, "c" would move to the front and survive the trim below. The
    // order stays b, e, d, c, so a budget of two tiles drops "c" and then "d".
    EXPECT_NE(r.getInputTile("c"), nullptr); // looking does not count as use
    r.setInputCacheLimits(10, 2 * one);
    EXPECT_EQ(lruOrder(r), (std::vector<std::string>{"b", "e"}));
    EXPECT_EQ(r.inputBytes, 2 * one);
    r.setInputCacheLimits(1, ~std::uint64_t(0));
    EXPECT_EQ(lruOrder(r), std::vector<std::string>{"b"});
    EXPECT_TRUE(r.removeInputTile("b"));
    EXPECT_FALSE(r.removeInputTile("b"));
    EXPECT_EQ(r.inputBytes, 0u);
    // Starting at 1 shows that the call really writes its zero. Both pointers may also be null, as
    // the last check does.
    std::uint64_t in = 1, out = 1;
    EXPECT_EQ(r.getCacheBytes(&in, &out), 0u);
    EXPECT_EQ(in, 0u);
    EXPECT_EQ(r.getCacheBytes(nullptr, nullptr), 0u);
}

TEST_F(RendererCacheTest, budgetsBeyondFourGigabytesHold)
{
    // Multichannel tiles of a large proof add up past 32 bits.
    TileRenderer_CPU r;
    r.setInputCacheLimits(100000, std::uint64_t(6) << 30);
    // The total is set by hand instead of allocating 5 GB. In 32 bits, 5 << 30 would wrap to 1 <<
    // 30. The new total stays below the 6 GB limit, so the insert evicts nothing.
    r.inputBytes = std::uint64_t(5) << 30;
    const Bitmap t = tile(4);
    ASSERT_TRUE(r.setBitmapForTileWithID(t, "a"));
    EXPECT_EQ(r.inputBytes, (std::uint64_t(5) << 30) + 16 * 16 * 4 * 2);
}

TEST_F(RendererCacheTest, multichannelTilesNarrowTheAvailableChannels)
{
    TileRenderer_CPU r;
    r.availableChannels = 0xFFFF;
    const Bitmap t = tile(6);
    ASSERT_TRUE(r.setBitmapForTileWithID(t, "a"));
    // Six channels leave the low six bits: 0xFFFF becomes 0x3F.
    EXPECT_EQ(r.availableChannels, 0x3Fu);
    EXPECT_EQ(r.getInputTile("a")->bitsPerSample, 8); // the CPU path halves multichannel memory
}

TEST_F(RendererCacheTest, channelMaskSuffixAndChannelOrder)
{
    TileRenderer_CPU r;
    r.setChannelMask(0b101);
    EXPECT_EQ(r.maskSuffix, "");
    r.buildMaskSuffix = true;
    // The mask is set again because the suffix is built in setChannelMask, not when the flag is
    // turned on.
    r.setChannelMask(0b101);
    // The suffix lists the mask from bit 0 upwards: an underscore, "101", then 29 zeros for the
    // remaining bits, 33 characters in total.
    EXPECT_EQ(r.maskSuffix, "_101" + std::string(29, '0'));
    EXPECT_EQ(r.maskSuffix.size(), 33u);
    EXPECT_TRUE(r.isChannelSelected(2));
    EXPECT_FALSE(r.isChannelSelected(1));
    // With a channel order the effective mask has one bit per used channel.
    r.setChannelOrder("ab.c");
    // The dot in "ab.c" takes no bit, so a full 32-bit mask shrinks to three.
    r.setChannelMask(0xFFFFFFFFu);
    EXPECT_EQ(r.effectiveChannelMask, 0b111u);
    // Indices become bits: channels 0 and 2 give 1 + 4 = 0b101.
    r.setVisibleChannels({0, 2});
    EXPECT_EQ(r.channelMask, 0b101u);
    EXPECT_EQ(r.effectiveChannelMask, 0b101u);
    r.singleChannelLoaded = true;
    r.setVisibleChannels({2});
    EXPECT_TRUE(r.singleChannelShown);
    // With singleChannelLoaded set, one visible channel turns singleChannelShown on and a second
    // turns it off again.
    r.setVisibleChannels({1, 2});
    EXPECT_FALSE(r.singleChannelShown);
}

TEST_F(RendererCacheTest, rendererOnOneDisplayShareOneContext)
{
    {
        // The inner scope destroys both renderers before the final counts, which proves that
        // destruction gives back their shares.
        TileRenderer_CPU a, b;
        ASSERT_TRUE(a.setDisplay(0));
        ASSERT_TRUE(b.setDisplay(0));
        EXPECT_EQ(a.spotColor, b.spotColor);
        EXPECT_EQ(spotColorContexts().count(0), 2);
        EXPECT_EQ(a.effectColors[0][0], 1.0f);
        EXPECT_EQ(a.effectColors[1][2], 0.0f);
        EXPECT_NE(a.getDisplayLUT(), nullptr);
        // Rebinding releases the old display's share first.
        ASSERT_TRUE(b.setDisplay(1));
        EXPECT_EQ(spotColorContexts().count(0), 1);
        EXPECT_NE(a.spotColor, b.spotColor);
    }
    EXPECT_EQ(spotColorContexts().count(0), 0);
    EXPECT_EQ(spotColorContexts().count(1), 0);
    EXPECT_EQ(SpotColor::liveContexts(), 0);
}

TEST_F(RendererCacheTest, displayWithoutAnyProfileGivesNoContext)
{
    setViewerResourcesFolder(test::freshDir("no-resources").string());
    test::DebugCapture capture;
    TileRenderer_CPU r;
    EXPECT_FALSE(r.setDisplay(3));
    EXPECT_EQ(r.spotColor, nullptr);
    EXPECT_EQ(capture.count("Spot color initialization failed.\n"), 1);
    // A failed initialization must not leave a share counted for the display.
    EXPECT_EQ(spotColorContexts().count(3), 0);
}

TEST_F(RendererCacheTest, dataFilePathsAndFolders)
{
    TileRenderer_CPU r;
    const std::filesystem::path support = test::freshDir("support");
    test::writeFile(support / "CMS.txt", "x");
    EXPECT_FALSE(r.setSupportFolder((test::tempRoot() / "missing").string()));
    EXPECT_EQ(r.supportFolder, ".");
    ASSERT_TRUE(r.setSupportFolder(support.string()));
    struct Case {
        const char* path;
        std::string stored;
    };
    // Drive paths and "./" paths are stored as given. The others get the support folder and a
    // slash in front, hence the double slash for "/x".
    const Case cases[] = {
        {"C:/profiles/a.icc", "C:/profiles/a.icc"},
        {"D:\\a.icc", "D:\\a.icc"},
        {"./a.icc", "./a.icc"},
        {"CMS.txt", support.string() + "/CMS.txt"},
        {"/x", support.string() + "//x"}, // under four characters: not absolute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The result is ignored here since only the stored path is compared; the return value is
        // checked after the loop.
        r.setDataFile(c.path);
        EXPECT_EQ(r.dataFile, c.stored);
    }
    EXPECT_TRUE(r.setDataFile("CMS.txt"));
    EXPECT_FALSE(r.setDataFile("none.txt"));
    EXPECT_FALSE(r.setFolderIfExists((test::tempRoot() / "missing").string()));
    EXPECT_TRUE(r.setFolderIfExists(support.string()));
    EXPECT_EQ(r.workFolder, support.string());
}

TEST_F(RendererCacheTest, modulationMapsArePooledByKey)
{
    // The pool outlives a renderer's test, so a leftover "paper" entry could satisfy the lookups
    // below.
    ModulationMapPool().clear();
    Bitmap paper(8, 8, 3, 8);
    std::memset(paper.data, 200, paper.byteCount);
    {
        TileRenderer_CPU a, b;
        ASSERT_TRUE(a.setModulationMap(&paper, "paper"));
        ASSERT_NE(ModulationMapPool().find("paper"), nullptr);
        // The pooled map is a converted copy: three 8-bit channels go in, four 16-bit channels are
        // kept.
        EXPECT_EQ(ModulationMapPool().find("paper")->samplesPerPixel, 4);
        EXPECT_EQ(ModulationMapPool().find("paper")->bitsPerSample, 16);
        // Without a bitmap the key alone is enough if the pool already has it; an unknown key
        // fails.
        EXPECT_TRUE(b.setModulationMap(nullptr, "paper"));
        EXPECT_EQ(b.modulationMapKey, "paper");
        EXPECT_FALSE(b.setModulationMap(nullptr, "other"));
        Bitmap two(4, 4, 2, 8);
        EXPECT_TRUE(a.setModulationMap(&two, nullptr)); // no usable bitmap, no key: released
        EXPECT_EQ(a.modulationMapKey, "");
        EXPECT_EQ(ModulationMapPool().find("paper"), nullptr);
    }
}

TEST_F(RendererCacheTest, cpuForcingFileAndSecondSource)
{
    readCPUForcingFile();
    EXPECT_FALSE(cpuRenderingForced());
    test::writeFile(getProgramDataPath("CPU.txt", true), "");
    readCPUForcingFile();
    EXPECT_TRUE(cpuRenderingForced());
    // The flag changes when the file is read, not when it is removed. Reading once more also keeps
    // forced CPU rendering from leaking into later tests.
    std::filesystem::remove(getProgramDataPath("CPU.txt", true));
    readCPUForcingFile();
    EXPECT_FALSE(cpuRenderingForced());

    TileRenderer_CPU r;
    auto image = std::make_shared<int>(1);
    int fetches = 0;
    EXPECT_TRUE(r.setSecondSource([&](const std::string&) { return ++fetches > 0; }, image, &fetches));
    // Passing an empty callback with the same image succeeds but keeps the first callback.
    EXPECT_TRUE(r.setSecondSource({}, image, nullptr)); // the same image: nothing changes
    EXPECT_TRUE(r.secondSourceCallback != nullptr);
}

TEST_F(RendererCacheTest, tileCacheSlotsStayOffAndCountEveryTileMissing)
{
    TileRenderer_CPU r;
    Bitmap* none = nullptr;
    EXPECT_FALSE(r.loadTileChannels("(0,0)_0", &none));
    int count = 0, missing = 0;
    // Partial tiles count: 600 / 256 rounds up to 3 columns and 300 / 256 to 2 rows, so 6 tiles.
    r.countCachedTiles(600, 300, 256, 256, 1, count, missing, true);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(missing, 6);
    ASSERT_EQ(r.missingTileList.size(), 6u);
    // Entries read x.y.level in pixel offsets, row by row. Index 4 is the second tile of the
    // second row.
    EXPECT_EQ(r.missingTileList[4], "256.256.1");
    r.clearMissingTileList();
    EXPECT_TRUE(r.missingTileList.empty());
}

TEST(SafeFileName, namesFromImagesStayOneComponent)
{
    struct Case {
        const char* name;
        const char* safe;
    };
    // Leading dots, separators, the colon and the newline are replaced one for one. Dots further
    // inside the name stay, as in the second case.
    const Case cases[] = {{"PANTONE 185 C", "PANTONE 185 C"},
                          {"../../etc/passwd", "___.._etc_passwd"},
                          {"..", "__"},
                          {"a\\b:c\nd", "a_b_c_d"},
                          {"", "_"}};
    for (const Case& c : cases) EXPECT_EQ(safeFileNameComponent(c.name), c.safe) << c.name;
}

} // namespace
} // namespace orvane
