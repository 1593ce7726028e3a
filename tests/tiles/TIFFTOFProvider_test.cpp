/*
 * Runs the tile provider against small image folders built on disk: a description goes into
 * ImageProperties.xml, tiles are written through TIFFOutput, and the provider opens the folder and
 * is asked for sizes, paths and pixels. Paths asked of the provider are often the very paths the
 * test then writes tiles to, so naming and reading are checked together. A description is written
 * before the open call that reads it, and a changed description gets a fresh provider.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "TileFixtures.h"
#include "support/TempRoot.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TIFFTOFProvider.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// The percent marks are filled in by description(). The channel list holds an empty entry and a
// "(comma)" on purpose: the provider is expected to drop the first and turn the second into a real
// comma, giving three names.
const char* const kFull = R"x(<IMAGE_PROPERTIES WIDTH="%W" HEIGHT="%H" NUMTILES="4" NUMIMAGES="1" VERSION="%V" )x"
                          R"x(TILESIZE="%T" SPP="4" BPS="8" ISCMYK="1" ISNCOLOR="0" DPI="0" )x"
                          R"x(CHANNELNAMES="Cyan,Magenta,,Spot 123(comma)C" CHANNELCOLORS="cmyk(100,0,0,0)" )x"
                          R"x(PROFILENAME="SWOP" />)x";

std::string description(int w, int h, int tile, const std::string& version)
{
    // Each put replaces the first occurrence of its mark, so a mark may stand only once in the
    // template. A mark that is absent makes replace throw std::out_of_range, as find then returns
    // npos.
    std::string text = kFull;
    auto put = [&](const std::string& key, const std::string& value) {
        text.replace(text.find(key), key.size(), value);
    };
    put("%W", std::to_string(w));
    put("%H", std::to_string(h));
    put("%T", std::to_string(tile));
    put("%V", version);
    return text;
}

// The assertion ends this helper alone; a failed write is recorded as a failure, but the calling
// test carries on.
void writeTile(const fs::path& file, const Bitmap& b)
{
    fs::create_directories(file.parent_path());
    TIFFOutput out;
    out.path = file.string();
    ASSERT_TRUE(out.write(b, 5, 72.0f));
}

TEST(TIFFTOFProvider, pyramidAndTileNames)
{
    const fs::path dir = test::freshDir("big.tiles");
    test::writeFile(dir / "ImageProperties.xml", description(10000, 6000, 256, "1.8"));
    TIFFTOFProvider p;
    ASSERT_TRUE(p.open(dir.string(), 2048, 2048)) << p.getLastError();
    // Halving 10000 x 6000 until it fits one 256 tile takes six steps (5000, 2500, 1250, 625, 312,
    // 156 wide), so there are seven levels, 0 to 6, and level 7 is refused below.
    EXPECT_EQ(p.getNumLevels(), 7);
    EXPECT_EQ(p.getNamingScheme(), 0);
    ASSERT_TRUE(p.setLevel(3));
    EXPECT_EQ(p.getWidth(), 1250);
    EXPECT_EQ(p.getHeight(), 750);
    EXPECT_FALSE(p.setLevel(7));
    // This scheme counts levels from the smallest image and tiles by index: level 0 of seven
    // becomes 6, and pixel (512,256) becomes column 2, row 1. Level 6 becomes 0.
    EXPECT_EQ(p.tilePath(512, 256, 0), dir.string() + "/TileGroup0/6-2-1.tif");
    EXPECT_EQ(p.tilePath(0, 0, 6), dir.string() + "/TileGroup0/0-0-0.tif");
    EXPECT_EQ(p.getResolution(), 72.0f) << "DPI 0 means 72";
    ASSERT_TRUE(p.getChannelNames());
    EXPECT_EQ(*p.getChannelNames(), (std::vector<std::string>{"Cyan", "Magenta", "Spot 123,C"}));
    EXPECT_EQ(*p.getSpotDefinitionsPath(), dir.string() + "/SpotDefinitions.CIE");
    EXPECT_EQ(*p.getProfileName(), "SWOP");
    EXPECT_FALSE(p.getProfileFingerprint());
    EXPECT_TRUE(p.isRealCMYK());

    struct Row {
        const char* version;
        int scheme;
    };
    // "0.9990" must choose the same scheme as the "0.999" used further down, so the trailing zero
    // may not matter. An empty version falls back to scheme 0.
    for (const Row row : {Row{"0.9990", 1}, Row{"1.8", 0}, Row{"", 0}}) {
        test::writeFile(dir / "ImageProperties.xml", description(1000, 600, 256, row.version));
        TIFFTOFProvider q;
        ASSERT_TRUE(q.open(dir.string(), 0, 0));
        EXPECT_EQ(q.getNamingScheme(), row.scheme) << "VERSION " << row.version;
    }
    test::writeFile(dir / "ImageProperties.xml", description(1000, 600, 256, "0.999"));
    TIFFTOFProvider scheme1;
    ASSERT_TRUE(scheme1.open(dir.string(), 0, 0));
    // Scheme 1 writes the level as it is and the pixel offsets themselves, padded to five digits,
    // with Y before X.
    EXPECT_EQ(scheme1.tilePath(512, 256, 2), dir.string() + "/TIF/L02_Q0_Y00256_X00512.tif");
}

TEST(TIFFTOFProvider, descriptionsThatAreRefused)
{
    const fs::path dir = test::freshDir("bad.zoom");
    TIFFTOFProvider p;
    EXPECT_FALSE(p.open(dir.string(), 0, 0));
    EXPECT_EQ(p.getLastError(), "File could not be opened: " + dir.string() + "/ImageProperties.xml");

    struct Row {
        int tile;
        bool opens;
    };
    // The smallest accepted tile size lies right between the first two rows: 16 is refused and 17
    // opens. The last row, 1048576, exceeds the upper limit.
    for (const Row row : {Row{16, false}, Row{17, true}, Row{1 << 20, false}}) {
        test::writeFile(dir / "ImageProperties.xml", description(1000, 600, row.tile, "1"));
        TIFFTOFProvider q;
        EXPECT_EQ(q.open(dir.string(), 0, 0), row.opens) << "TILESIZE " << row.tile;
        if (!row.opens) {
            EXPECT_EQ(q.getLastError(), "Image has problems: incorrect meta data");
        }
    }

    // Text that cannot be parsed gets another message than a parsed description with bad values,
    // and the file itself is removed.
    test::writeFile(dir / "ImageProperties.xml", "<IMAGE_PROPERTIES WIDTH=");
    TIFFTOFProvider broken;
    EXPECT_FALSE(broken.open(dir.string(), 0, 0));
    EXPECT_EQ(broken.getLastError(), "Image has problems: invalid meta data");
    EXPECT_FALSE(fs::exists(dir / "ImageProperties.xml")) << "deleted, so that it is fetched again";

    TIFFTOFProvider folder;
    // The refused folder leaves the previous value in place, which here is the default of a
    // provider that was never opened.
    folder.setTileFolder("/../../etc");
    EXPECT_EQ(folder.getTileFolder(), "/TIF") << "a tile folder that leaves the image folder is refused";
    folder.setTileFolder("/TIF_cmyk");
    EXPECT_EQ(folder.getTileFolder(), "/TIF_cmyk");
}

TEST(TIFFTOFProvider, tilesMissingTilesAndWholeLevels)
{
    const fs::path dir = test::freshDir("img.tiles");
    // 40 x 30 at tile size 32: one row of two tiles, the second 8 pixels wide.
    test::writeFile(dir / "ImageProperties.xml", description(40, 30, 32, "0.999"));
    TIFFTOFProvider p;
    ASSERT_TRUE(p.open(dir.string(), 0, 0));
    Bitmap full = test::patternBitmap(32, 30, 4, 8);
    Bitmap edge = test::patternBitmap(8, 30, 4, 8, 3);
    // Full tiles are tileSize square; an edge tile is smaller.
    Bitmap first(32, 32, 4, 8);
    // The image fills only 30 of the 32 rows, so the two rows below it are zeroed to give the
    // later byte comparison known contents.
    first.fill(0);
    first.blit(0, 0, full, 0, 0, 32, 30);
    writeTile(p.tilePath(0, 0, 0), first);

    Bitmap tile(32, 32, 4, 8);
    ASSERT_TRUE(p.readTileAt(0, 0, tile));
    EXPECT_EQ(test::bitmapBytes(tile), test::bitmapBytes(first));
    EXPECT_FALSE(p.readTileAt(32, 0, tile));
    EXPECT_FALSE(p.readTileAt(32, 0, tile));
    ASSERT_TRUE(p.getMissingTiles());
    EXPECT_EQ(p.getMissingTiles()->size(), 1u) << "listed once however often asked";

    Bitmap level(40, 30, 4, 8);
    int tiles = 0, missing = 0;
    ASSERT_TRUE(p.checkLevelTiles(level, tiles, missing, true));
    EXPECT_EQ(tiles, 2);
    EXPECT_EQ(missing, 1);
    // The level check adds its own entry, although the reads above had already listed this tile:
    // one missing file, two entries.
    EXPECT_EQ(p.getMissingTiles()->size(), 2u);
    p.clearMissingTiles();
    EXPECT_FALSE(p.getMissingTiles());

    writeTile(p.tilePath(32, 0, 0), edge);
    // The 0xAA filling makes a pixel that readWholeLevel leaves untouched stand out.
    level.fill(0xAA);
    ASSERT_TRUE(p.readWholeLevel(level));
    EXPECT_EQ(level.pixel(31, 29)[2], full.pixel(31, 29)[2]);
    // Column 39 of the level is column 7 of the second tile, which starts at 32.
    EXPECT_EQ(level.pixel(39, 29)[3], edge.pixel(7, 29)[3]);

    // A tile of another depth switches the provider off.
    writeTile(p.tilePath(0, 0, 0), test::patternBitmap(32, 32, 4, 16));
    EXPECT_FALSE(p.readTileAt(0, 0, tile));
    // The edge tile's file is still intact; its read fails because the mismatch before it disabled
    // the whole provider.
    EXPECT_FALSE(p.readTileAt(32, 0, tile));
    EXPECT_EQ(p.getMaxSampleValue(), 0.0f);
}

TEST(TIFFTOFProvider, plainDescriptionsAndClones)
{
    const fs::path base = test::freshDir("A");
    const fs::path clone = base / "clone" / "B";
    fs::create_directories(clone);
    // No channel count, resolution, names or profile here, so the values expected below can come
    // only from the tile in the base folder.
    const std::string plain = R"(<IMAGE WIDTH="64" HEIGHT="64" NUMTILES="1" NUMIMAGES="1" VERSION="1" TILESIZE="64"/>)";
    test::writeFile(clone / "ImageProperties.xml", plain);
    Bitmap tile = test::patternBitmap(64, 64, 5, 8);
    tile.colorModel = kColorNColor;
    const std::vector<std::string> inks{"Cyan", "Magenta", "Yellow", "Black", "Orange"};
    test::writeFile(base / "p.icc", std::string(132, 'I'));
    {
        fs::create_directories(base / "TileGroup0");
        TIFFOutput out;
        out.path = (base / "TileGroup0" / "0-0-0.tif").string();
        out.inkNames = &inks;
        out.iccProfilePath = (base / "p.icc").string();
        ASSERT_TRUE(out.write(tile, 5, 150.0f));
    }
    TIFFTOFProvider p;
    ASSERT_TRUE(p.open(clone.string(), 0, 0)) << p.getLastError();
    EXPECT_EQ(p.getImageFolder(), base.string()) << "a clone reads from the image it was cloned from";
    EXPECT_EQ(p.getSamplesPerPixel(), 5);
    EXPECT_TRUE(p.isCMYK());
    EXPECT_FLOAT_EQ(p.getResolution(), 150.0f);
    EXPECT_EQ(*p.getChannelNames(), inks);
    const std::uint8_t* icc = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(p.getICCProfile(icc, length));
    EXPECT_EQ(length, 132u);
    Bitmap read(64, 64, 5, 8);
    ASSERT_TRUE(p.readTileAt(0, 0, read));
    EXPECT_EQ(test::bitmapBytes(read), test::bitmapBytes(tile));

    // A clone folder right under the root has no image to read from: it keeps its own folder.
    TIFFTOFProvider rootClone;
    // The result of open is left unchecked, as only the folder it settles on matters.
    rootClone.open("/clone/B", 0, 0);
    EXPECT_EQ(rootClone.getImageFolder(), "/clone/B");

    // Fewer samples served than the tile holds: the extra sample is dropped.
    p.setSamplesPerPixel(4);
    Bitmap four(64, 64, 4, 8);
    ASSERT_TRUE(p.readTileAt(0, 0, four));
    EXPECT_EQ(four.pixel(9, 9)[3], tile.pixel(9, 9)[3]);
}

} // namespace
