/*
 * Exercises the renderer's disk cache of coloured tiles: how a file name is built, what a stored
 * file holds, and when a stored tile may be read back. Tiles go in through setBitmapForTileWithID,
 * renderTile colours and files them, and loadTileChannels reads them, often from a second renderer
 * on the same folder. A fingerprint record beside the tiles ties them to the conditions they were
 * coloured under; a renderer whose conditions differ empties the folder instead of using it.
 */
#include "tiles/TileRenderer.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "RendererFixtures.h"
#include "support/TempRoot.h"
#include "tiles/SpotColor.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Every pixel follows from its position, so a shifted or swapped row shows. At size 32 the largest
// values are 217, 155 and 62, so none wraps; cyan would wrap from x = 37 on.
Bitmap cmykTile(int size)
{
    Bitmap t(size, size, 4, 8);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = t.pixel(x, y);
            p[0] = std::uint8_t(x * 7);
            p[1] = std::uint8_t(y * 5);
            p[2] = std::uint8_t(x + y);
            p[3] = 20;
        }
    t.colorModel = kColorCMYK;
    return t;
}

class TileCacheFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(test::useBuiltResources().empty());
        folder = test::freshDir("rendered");
        setUpRenderer(r);
    }
    // Also prepares the second renderers, which then share the fixture's folder and conditions.
    // Caching is switched on before the folder is set because createGLTilesCacheFolder switches it
    // off again when the folder cannot be made. The value 15 has the lowest four bits set, one for
    // each CMYK channel.
    void setUpRenderer(TileRenderer_CPU& renderer)
    {
        ASSERT_TRUE(renderer.setDisplay(0));
        ASSERT_TRUE(renderer.loadProfileMaps(test::kDebianCMYK, 1, "cmyk", true, {}));
        renderer.availableChannels = 15;
        renderer.channelMask = 15;
        renderer.tileCachingEnabled = true;
        renderer.createGLTilesCacheFolder(folder.string());
    }
    // Colours the tile as the pass does: no bitmap of the caller's.
    bool colour(TileRenderer_CPU& renderer, const std::string& name)
    {
        // Emptying the input cache first makes sure that the tile set on the next line is the one
        // coloured.
        renderer.flushInputCache();
        EXPECT_TRUE(renderer.setBitmapForTileWithID(cmykTile(32), name));
        return renderer.renderTile(name, nullptr, false);
    }
    // Like colour() on the fixture's own renderer, but also hands back the coloured pixels for
    // comparison with the file.
    Bitmap colourInto(const std::string& name)
    {
        r.flushInputCache();
        EXPECT_TRUE(r.setBitmapForTileWithID(cmykTile(32), name));
        Bitmap out(32, 32, 4, 8);
        Bitmap* address = &out;
        EXPECT_TRUE(r.renderTile(name, &address, false));
        return Bitmap(out);
    }

    // One folder serves all renderers of a test, so what one stores or deletes the others see.
    fs::path folder;
    TileRenderer_CPU r;
};

TEST_F(TileCacheFilesTest, cachePathsNameTheChannelsProfileAndChecks)
{
    // The folder name is the channel number, the profile and then _gamut and _tink for the checks
    // that are on. A mask of all ones gives way to the available channels, so the first case
    // starts with 31, while mask 15 stays 15. The .icc ending goes only when a name stands before
    // it, and slashes become underscores, so "../../up/side" remains a single folder name. A tile
    // name gets an x in front unless it has one, so "(256,0)_1" and "x(256,0)_1" share a file.
    struct Case {
        std::uint32_t mask, available;
        const char* profile;
        bool gamut, totalInk;
        const char* tile;
        const char* path; ///< under the cache folder; "" none
    } cases[] = {
        {0xFFFFFFFFu, 31, "SWOP+PAPER_rel", true, false, "(512,256)_2", "31_SWOP+PAPER_rel_gamut/tile_x(512,256)_2.tif"},
        {15, 31, "SWOP+PAPER_rel", false, false, "(0,0)_0", "15_SWOP+PAPER_rel/tile_x(0,0)_0.tif"},
        {15, 15, "abc.icc", false, true, "x(256,0)_1", "15_abc_tink/tile_x(256,0)_1.tif"},
        {15, 15, "abc.icc", false, true, "(256,0)_1", "15_abc_tink/tile_x(256,0)_1.tif"},
        {15, 15, ".icc", true, true, "(0,0)_0", "15_.icc_gamut_tink/tile_x(0,0)_0.tif"},
        {3, 15, "../../up/side", false, false, "(0,0)_0", "3_.._.._up_side/tile_x(0,0)_0.tif"},
        {15, 15, "SWOP2006_Coated3v2.icc", false, false, "(0,0)_0", ""},
    };
    for (const Case& c : cases) {
        // No display or profile is loaded: the name depends on nothing but the members set here.
        TileRenderer_CPU plain;
        plain.tileCacheFolder = folder.string();
        plain.channelMask = c.mask;
        plain.availableChannels = c.available;
        plain.profileID = c.profile;
        plain.gamutCheckEnabled = c.gamut;
        plain.totalInkCheckEnabled = c.totalInk;
        const std::string got = plain.getTileCacheFileName(c.tile);
        if (*c.path == '\0') {
            EXPECT_EQ(got, "") << c.profile;
            continue;
        }
        EXPECT_EQ(fs::path(got), folder / c.path) << c.profile;
        // Asking for a name has a side effect: it creates the key folder, even if no tile is ever
        // stored there.
        EXPECT_TRUE(fs::is_directory(fs::path(got).parent_path())) << "the key folder is made";
    }
    TileRenderer_CPU noFolder;
    EXPECT_EQ(noFolder.getTileCacheFileName("(0,0)_0"), "");
}

TEST_F(TileCacheFilesTest, aColouredTileIsStoredAsDeflatedRGBAndReadBackAsIs)
{
    const Bitmap coloured = colourInto("(512,256)_2");
    const std::string path = r.getTileCacheFileName("(512,256)_2");
    ASSERT_TRUE(fs::exists(path));

    TIFF* t = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(t, nullptr);
    // The extra pointer refers to memory that belongs to the open TIFF, so after TIFFClose only
    // the copied count is used.
    std::uint16_t compression = 0, photometric = 0, extraCount = 0, *extra = nullptr;
    float xres = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
    ASSERT_EQ(TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra), 1);
    TIFFClose(t);
    // 32946 is libtiff's COMPRESSION_DEFLATE.
    EXPECT_EQ(compression, 32946);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB) << "display RGB, never CIE Lab";
    EXPECT_EQ(extraCount, 1);
    EXPECT_FLOAT_EQ(xres, 72.0f);

    // Starting at 1 x 1 proves that the load sets the size. The bitmap lives on the heap and is
    // reached through its address, so the test deletes whatever the pointer holds afterwards.
    Bitmap* loaded = new Bitmap(1, 1, 4, 8);
    ASSERT_TRUE(r.loadTileChannels("x(512,256)_2", &loaded));
    ASSERT_EQ(loaded->width, 32);
    ASSERT_EQ(loaded->height, 32);
    // Rows are compared one at a time over their 32 x 4 pixel bytes, so any padding at a row's end
    // plays no part.
    for (int y = 0; y < 32; ++y)
        ASSERT_EQ(std::memcmp(loaded->pixel(0, y), coloured.pixel(0, y), 32 * 4), 0) << "row " << y;
    delete loaded;
}

// While every channel is selected the key names the channels a tile has:
// tiles of other channel counts coloured together are each filed where one
// renderTile a tile files it.
TEST_F(TileCacheFilesTest, tilesColouredTogetherAreEachFiledUnderTheirOwnChannels)
{
    r.channelMask = 0xFFFFFFFFu;
    // Both tiles must stay in the input cache together, as renderTiles finds them by name and
    // nothing sets them again between the passes.
    r.setInputCacheLimits(8, ~std::uint64_t(0));
    Bitmap five(32, 32, 5, 8);
    five.fill(40);
    five.colorModel = kColorNColor;
    five.channels = 5;
    ASSERT_TRUE(r.setBitmapForTileWithID(cmykTile(32), "(0,0)_0"));
    ASSERT_TRUE(r.setBitmapForTileWithID(five, "(32,0)_0"));
    // The file name follows availableChannels at the moment of the call, so the test sets the
    // value each tile will bring: 15 for four channels, 31 for five.
    r.availableChannels = 15;
    const std::string four = r.getTileCacheFileName("(0,0)_0");
    r.availableChannels = 31;
    const std::string fiveFile = r.getTileCacheFileName("(32,0)_0");
    ASSERT_NE(fs::path(four).parent_path(), fs::path(fiveFile).parent_path());
    for (const int workers : {1, 7}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        // Files left from the pass before would satisfy the checks below without anything being
        // written.
        fs::remove(four);
        fs::remove(fiveFile);
        TileRenderer_CPU::setWorkerCount(workers);
        EXPECT_EQ(r.renderTiles({"(0,0)_0", "(32,0)_0"}, {}), (std::vector<bool>{true, true}));
        EXPECT_TRUE(fs::exists(four));
        EXPECT_TRUE(fs::exists(fiveFile));
        EXPECT_EQ(r.availableChannels, 31u) << "as the last tile's set-up left it";
    }
    // The worker count is static and would carry over into other tests; 0 puts the default back.
    TileRenderer_CPU::setWorkerCount(0);
}

TEST_F(TileCacheFilesTest, reservedNamesAndASwitchedOffCacheTouchNoFile)
{
    for (const char* name : {"channels", "cmykPatch"}) {
        ASSERT_TRUE(colour(r, name));
        EXPECT_FALSE(fs::exists(r.getTileCacheFileName(name))) << name;
        // Even a file of that name is never read.
        std::ofstream(r.getTileCacheFileName(name)) << "x";
        Bitmap* out = nullptr;
        EXPECT_FALSE(r.loadTileChannels(name, &out)) << name;
        EXPECT_EQ(out, nullptr);
    }
    // The folder stays set while the switch goes off, so this shows that the switch alone stops
    // both writing and reading.
    r.tileCachingEnabled = false;
    ASSERT_TRUE(colour(r, "(0,0)_0"));
    EXPECT_FALSE(fs::exists(r.getTileCacheFileName("(0,0)_0")));
    Bitmap* out = nullptr;
    EXPECT_FALSE(r.loadTileChannels("(0,0)_0", &out));
}

TEST_F(TileCacheFilesTest, anUnreadableCacheFileIsReportedAndLeftToColouring)
{
    // Asking for the name makes the key folder, without which the stream below could not create
    // the file.
    const std::string path = r.getTileCacheFileName("(0,0)_0");
    std::ofstream(path, std::ios::binary) << "II*\0garbage";
    test::LogCapture log;
    Bitmap* out = nullptr;
    EXPECT_FALSE(r.loadTileChannels("(0,0)_0", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(log.count("tile: Error loading image " + path + "\n"), 1);
    // This tile has no file at all; the answer is false even with a null output address.
    EXPECT_FALSE(r.loadTileChannels("(256,0)_0", nullptr));
}

TEST_F(TileCacheFilesTest, tilesColouredUnderOtherConditionsAreNeverShown)
{
    ASSERT_TRUE(colour(r, "(0,0)_0"));
    const std::string path = r.getTileCacheFileName("(0,0)_0");
    ASSERT_TRUE(fs::exists(path));

    // A later run under the same conditions reads the tile back.
    {
        TileRenderer_CPU again;
        setUpRenderer(again);
        Bitmap* out = nullptr;
        EXPECT_TRUE(again.loadTileChannels("(0,0)_0", &out));
        delete out;
    }
    // Each change touches one input of the colouring that the file name does not show, so both
    // renderers arrive at the same path and only the fingerprint can tell them apart.
    struct Change {
        const char* what;
        void (*apply)(TileRenderer_CPU&);
    } changes[] = {
        {"another display", [](TileRenderer_CPU& x) { x.spotColor->transform.xyzToRGB[0] += 0.01f; }},
        {"another white point", [](TileRenderer_CPU& x) { x.whitePointScale[1] = 0.9f; }},
        {"another paper", [](TileRenderer_CPU& x) { x.paperSpectrum[3] = 0.5f; }},
        {"other channel weights", [](TileRenderer_CPU& x) { x.channelWeights = {1, 0.5f, 1, 1}; }},
    };
    for (const Change& c : changes) {
        // The previous round left the folder with the other renderer's tile, so ours is stored
        // anew before each change.
        ASSERT_TRUE(colour(r, "(0,0)_0"));
        ASSERT_TRUE(fs::exists(path)) << c.what;
        TileRenderer_CPU other;
        setUpRenderer(other);
        c.apply(other);
        Bitmap* out = nullptr;
        EXPECT_FALSE(other.loadTileChannels("(0,0)_0", &out)) << c.what;
        EXPECT_FALSE(fs::exists(path)) << c.what << ": the folder is emptied";
        // The other one's tile is not ours either.
        ASSERT_TRUE(colour(other, "(0,0)_0"));
        // (Both renderers share the display's colour context.)
        if (c.apply == changes[0].apply) other.spotColor->transform.xyzToRGB[0] -= 0.01f;
        Bitmap* mine = nullptr;
        EXPECT_FALSE(r.loadTileChannels("(0,0)_0", &mine)) << c.what;
    }
    // A folder an earlier version coloured (its record without the colours
    // line) holds tiles of the old arithmetic.
    {
        ASSERT_TRUE(colour(r, "(0,0)_0"));
        const fs::path record = fs::path(path).parent_path() / "fingerprint.txt";
        const std::string text = test::readFile(record);
        const std::size_t line = text.find("colours=");
        // Without this check a record lacking the line would be written back whole, since
        // substr(0, npos) keeps everything, and the case would no longer test a shortened record.
        ASSERT_NE(line, std::string::npos);
        test::writeFile(record, text.substr(0, line));
        TileRenderer_CPU later;
        setUpRenderer(later);
        Bitmap* out = nullptr;
        EXPECT_FALSE(later.loadTileChannels("(0,0)_0", &out));
        EXPECT_FALSE(fs::exists(path)) << "an earlier version's folder is emptied";
    }
    // Another source profile changes the map key, hence the fingerprint.
    ASSERT_TRUE(colour(r, "(0,0)_0"));
    TileRenderer_CPU rgbSource;
    setUpRenderer(rgbSource);
    ASSERT_TRUE(rgbSource.loadProfileMaps(test::kDebianSRGB, 1, "cmyk", true, {}));
    Bitmap* out = nullptr;
    EXPECT_FALSE(rgbSource.loadTileChannels("(0,0)_0", &out));
}

TEST_F(TileCacheFilesTest, aCacheFolderThatCannotBeMadeSwitchesTheCacheOff)
{
    // A regular file cannot hold a folder, so making one beneath it must fail.
    const fs::path file = folder / "plain-file";
    std::ofstream(file) << "x";
    test::LogCapture log;
    r.createGLTilesCacheFolder((file / "rendered").string());
    EXPECT_FALSE(r.tileCachingEnabled);
    EXPECT_EQ(r.tileCacheFolder, "");
    EXPECT_EQ(log.count("cache: createGLTilesCacheFolder for " + (file / "rendered").string() + " failed\n"), 1);

    // The failure above switched caching off, so it is set again; otherwise the next check would
    // pass without proving anything.
    r.tileCachingEnabled = true;
    r.createGLTilesCacheFolder("");
    EXPECT_FALSE(r.tileCachingEnabled);

    r.tileCachingEnabled = true;
    r.createGLTilesCacheFolder((folder / "a" / "b").string());
    EXPECT_TRUE(r.tileCachingEnabled);
    EXPECT_TRUE(fs::is_directory(folder / "a" / "b"));
}

TEST_F(TileCacheFilesTest, countingListsTheMissingFilesRowByRow)
{
    ASSERT_TRUE(colour(r, "(256,0)_3"));
    ASSERT_TRUE(colour(r, "(0,256)_3"));
    int count = 0, missing = 0;
    r.countCachedTiles(1000, 600, 256, 256, 3, count, missing, true);
    // 1000 x 600 at tile size 256 gives columns 0, 256, 512, 768 and rows 0, 256, 512, so 12
    // tiles, of which two are stored. The size is that of level 3 itself and is not halved again.
    // That the stored tiles are only 32 pixels wide does not matter, as the count goes by files.
    EXPECT_EQ(count, 12);
    EXPECT_EQ(missing, 10);
    EXPECT_EQ(r.missingTileList,
              (std::vector<std::string>{"0.0.3", "512.0.3", "768.0.3", "256.256.3", "512.256.3", "768.256.3", "0.512.3",
                                        "256.512.3", "512.512.3", "768.512.3"}));
}

} // namespace
} // namespace orvane
