/*
 * Builds small PSD files byte by byte, with a known value for each channel and position, and
 * checks how they are read. PSDInput gives the image or its rows, and PSDTilesProvider adds tiles,
 * channel names and resolution. The checks centre on which channels are inverted, how stored names
 * are matched to channels, and which malformed files raise PSDInputException. One last test
 * compares against a file written by ImageMagick instead.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "TileFixtures.h"
#include "support/TempRoot.h"
#include "tiles/PSDInput.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// PSD numbers have the high byte first: 1045 = 0x0415 is written as 04 15.
void put16(std::string& s, unsigned v)
{
    s += char(v >> 8);
    s += char(v & 0xFF);
}

void put32(std::string& s, std::uint32_t v)
{
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

// Channel c of pixel (x, y) in our test images.
std::uint8_t stored(int c, int x, int y) { return std::uint8_t(c * 40 + x * 3 + y * 17 + 1); }

// The defaults describe a CMYK picture (mode 4) with one spot channel, so a test sets only what
// differs.
struct Psd {
    int mode = 4;
    int channels = 5;
    int width = 6, height = 3;
    std::vector<std::string> names; // resource 1045
    bool rle = false;
    bool negativeRun = false; // a -128 header before each row's literal run
    std::string colourModeData;

    // Writes the sections in file order: header, colour-mode data, resources, layers, pixels. The
    // variable sections before the pixels carry their length in front, so the resources are
    // collected in a string of their own first.
    std::string bytes() const
    {
        std::string s = "8BPS";
        put16(s, 1);
        s += std::string(6, '\0');
        put16(s, unsigned(channels));
        // Height comes before width. It starts at byte 4 + 2 + 6 + 2 = 14, which the test with the
        // impossible height relies on.
        put32(s, std::uint32_t(height));
        put32(s, std::uint32_t(width));
        put16(s, 8);
        put16(s, unsigned(mode));
        put32(s, std::uint32_t(colourModeData.size()));
        s += colourModeData;
        std::string resources;
        if (!names.empty()) {
            std::string data;
            for (const std::string& n : names) {
                // The length counts characters, not bytes, and includes the terminating zero: "x"
                // is written as length 2 followed by two 16-bit words.
                put32(data, std::uint32_t(n.size() + 1));
                for (char ch : n) put16(data, unsigned(static_cast<unsigned char>(ch)));
                put16(data, 0);
            }
            resources += "8BIM";
            put16(resources, 1045);
            put16(resources, 0); // empty name, padded
            put32(resources, std::uint32_t(data.size()));
            resources += data;
            if (data.size() % 2) resources += '\0';
        }
        put32(s, std::uint32_t(resources.size()));
        s += resources;
        put32(s, 0); // no layers
        put16(s, rle ? 1 : 0);
        std::vector<std::string> rows;
        // Pixels are planar: all rows of channel 0 come first, then all rows of channel 1, and so
        // on.
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < height; ++y) {
                std::string row;
                if (rle) {
                    // In this run-length scheme -128 is a header that does nothing. A reader that
                    // took it as a repeat count would lose its place.
                    if (negativeRun) row += char(-128);
                    // A literal run is announced by its length minus one, so a row of 6 bytes
                    // starts with 5.
                    row += char(width - 1);
                }
                for (int x = 0; x < width; ++x) row += char(stored(c, x, y));
                rows.push_back(row);
            }
        // The byte counts of all rows stand together before the first row. With the extra header a
        // row takes 1 + 1 + 6 = 8 bytes.
        if (rle)
            for (const std::string& r : rows) put16(s, unsigned(r.size()));
        for (const std::string& r : rows) s += r;
        return s;
    }
};

fs::path writePsd(const Psd& psd, const std::string& name = "image.psd")
{
    const fs::path file = test::freshDir("psd") / name;
    test::writeFile(file, psd.bytes());
    return file;
}

TEST(PSDInput, cmykWithASpotIsInvertedAndNamed)
{
    for (bool rle : {false, true}) {
        SCOPED_TRACE(rle ? "run-length" : "raw");
        Psd psd;
        // One name is given for five channels: it belongs to the spot, while the four process
        // colours get their standard names. Stored names come back in lower case.
        psd.names = {"Spot 185 C"};
        psd.rle = rle;
        psd.negativeRun = rle;
        PSDTilesProvider provider;
        ASSERT_TRUE(provider.open(writePsd(psd).string(), 2048, 2048));
        EXPECT_EQ(provider.getSamplesPerPixel(), 5);
        EXPECT_TRUE(provider.isCMYK());
        EXPECT_TRUE(provider.hasAlpha()) << "five samples of a CMYK image";
        // The file has no resolution resource, so this is the value used in its absence.
        EXPECT_EQ(provider.getResolution(), 300.0f);
        EXPECT_EQ(*provider.getChannelNames(),
                  (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "spot 185 c"}));
        Bitmap tile(6, 3, 5, 8);
        ASSERT_TRUE(provider.readTileAt(0, 0, tile));
        // For channel 0 the file holds 12 + 34 + 1 = 47 and the tile 208. The spot channel is
        // inverted like the others, from 207 to 48.
        for (int c = 0; c < 5; ++c) EXPECT_EQ(tile.pixel(4, 2)[c], 255 - stored(c, 4, 2)) << "channel " << c;
    }
}

TEST(PSDInput, rgbAndMultichannelRules)
{
    Psd rgb;
    rgb.mode = 3;
    rgb.channels = 4;
    rgb.names = {"Alpha 1"};
    PSDTilesProvider provider;
    ASSERT_TRUE(provider.open(writePsd(rgb).string(), 2048, 2048));
    // The fourth channel is left out of the samples, but its name stays in the list, so there are
    // more names than samples.
    EXPECT_EQ(provider.getSamplesPerPixel(), 3);
    EXPECT_EQ(*provider.getChannelNames(), (std::vector<std::string>{"Red", "Green", "Blue", "alpha 1"}));
    Bitmap tile(6, 3, 3, 8);
    ASSERT_TRUE(provider.readTileAt(0, 0, tile));
    // RGB is not inverted: 80 + 3 + 17 + 1 = 101 arrives as stored.
    EXPECT_EQ(tile.pixel(1, 1)[2], stored(2, 1, 1));

    // Larger than the limits: the mipmap holds the three RGB samples.
    PSDTilesProvider tiled;
    ASSERT_TRUE(tiled.open(writePsd(rgb).string(), 4, 4));
    EXPECT_TRUE(tiled.isTiled());
    // Tiles of the mipmap are 256 x 256 even though the picture is only 6 x 3, so the pixel
    // checked must lie inside the picture.
    Bitmap t256(256, 256, 3, 8);
    ASSERT_TRUE(tiled.readTileAt(0, 0, t256));
    EXPECT_EQ(t256.pixel(5, 2)[0], stored(0, 5, 2));

    struct Row {
        int channels;
        std::vector<bool> inverted;
    };
    // Multichannel files (mode 7) are inverted by position and channel count: with six channels
    // the first four, with nine the five after the first four.
    const Row rows[] = {{6, {true, true, true, true, false, false}},
                        {9, {false, false, false, false, true, true, true, true, true}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.channels) + " channels");
        Psd multi;
        multi.mode = 7;
        multi.channels = row.channels;
        PSDInput input(writePsd(multi).string());
        ASSERT_TRUE(input.openFile());
        const auto image = input.readImage();
        ASSERT_TRUE(image);
        for (int c = 0; c < row.channels; ++c) {
            // Values wrap at 256: channel 8 gives 320 + 6 + 17 + 1 = 344, stored as 88 and read as
            // 167.
            const std::uint8_t v = stored(c, 2, 1);
            EXPECT_EQ(image->pixel(2, 1)[c], row.inverted[std::size_t(c)] ? 255 - v : v) << "channel " << c;
        }
    }
}

TEST(PSDInput, channelNameRules)
{
    Psd psd;
    psd.channels = 6;
    // CYAN and Magenta match process colours regardless of case and use up no spot, so the
    // remaining two names go to channels five and six.
    psd.names = {"CYAN", "Magenta", "Spot", "x"};
    PSDTilesProvider provider;
    ASSERT_TRUE(provider.open(writePsd(psd).string(), 2048, 2048));
    EXPECT_EQ(*provider.getChannelNames(),
              (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "spot", "x"}));
    // This one name is changed beyond lower case: it gets a suffix.
    psd.names = {"Transparency"};
    PSDTilesProvider second;
    ASSERT_TRUE(second.open(writePsd(psd).string(), 2048, 2048));
    EXPECT_EQ(second.getChannelNames()->back(), "transparency_remove");
}

TEST(PSDInput, malformedFilesAreRefused)
{
    struct Row {
        const char* why;
        Psd psd;
    };
    Psd indexed;
    indexed.mode = 2;
    Psd colourData;
    colourData.mode = 3;
    colourData.channels = 3;
    // Colour-mode data is refused in an RGB file, although the mode itself is supported.
    colourData.colourModeData = std::string(768, '\0');
    Psd tooMany;
    tooMany.mode = 7;
    tooMany.channels = 40;
    const Row rows[] = {{"indexed colour", indexed}, {"colour-mode data", colourData}, {"more channels than held", tooMany}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        PSDTilesProvider provider;
        EXPECT_THROW(provider.open(writePsd(row.psd).string(), 2048, 2048), PSDInputException);
        // After the exception the provider still reports no levels, as if nothing had been opened.
        EXPECT_EQ(provider.getNumLevels(), 0);
    }
    // Rows cut short and a height that the file cannot hold.
    Psd cut;
    cut.rle = true;
    std::string bytes = cut.bytes();
    // Cuts into the last row only. Header and row counts stay intact, so readHeader succeeds and
    // the error has to come from readRows.
    bytes.resize(bytes.size() - 4);
    const fs::path file = test::freshDir("cut") / "cut.psd";
    test::writeFile(file, bytes);
    PSDInput input(file.string());
    ASSERT_TRUE(input.openFile());
    input.readHeader();
    Bitmap b(6, 3, 5, 8);
    EXPECT_THROW(input.readRows(b.data, b.byteCount, 0, 0, 5), PSDInputException);

    std::string tall = Psd().bytes();
    tall[14] = '\x7F'; // height 0x7F000003
    const fs::path tallFile = test::freshDir("tall") / "tall.psd";
    test::writeFile(tallFile, tall);
    PSDInput tallInput(tallFile.string());
    ASSERT_TRUE(tallInput.openFile());
    // The height is refused while the header is read, before rows are asked for.
    EXPECT_THROW(tallInput.readHeader(), PSDInputException);
}

TEST(PSDInput, imageMagickFilesReadWithTheirPixels)
{
    if (!test::haveTool("convert")) GTEST_SKIP() << "ImageMagick is missing";
    const fs::path dir = test::freshDir("magick");
    // A PPM we write ourselves, turned into a run-length PSD by ImageMagick.
    std::string ppm = "P6\n20 10\n255\n";
    // The factors keep the samples within a byte, at most 228, 225 and 180, so no value wraps.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ppm += {char(x * 12), char(y * 25), char((x + y) % 7 * 30)};
    test::writeFile(dir / "in.ppm", ppm);
    ASSERT_EQ(test::runTool({"convert", (dir / "in.ppm").string(), (dir / "out.psd").string()}), 0);
    PSDTilesProvider provider;
    ASSERT_TRUE(provider.open((dir / "out.psd").string(), 2048, 2048));
    Bitmap tile(20, 10, 3, 8);
    ASSERT_TRUE(provider.readTileAt(0, 0, tile));
    // The last 20 * 10 * 3 = 600 bytes of the PPM are its pixels, in the same interleaved order as
    // the tile, so one comparison covers them all.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tile.data), 600), ppm.substr(ppm.size() - 600));
}

} // namespace
