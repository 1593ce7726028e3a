/*
 * Writes TIFF files from generated bitmaps, has outside tools or direct libtiff calls lay the same
 * pixels out in other ways, and checks that TIFFInput and TIFFTilesProvider deliver what libtiff
 * itself decodes. A typical test goes from patternBitmap through writeBitmap and tiffcpCopy to
 * libtiffPixels, whose result is the yardstick for whole-image reads, row bands and tiles. Layouts
 * the tools cannot produce come from writeRaw or from tags set by hand, including headers whose
 * sizes disagree with their data. The tests built on the fixture share one directory path and
 * reuse file names inside a test, so a file has to be read before the next layout replaces it. For
 * row reads and header values the order is open, then readHeader, while readImage is also used on
 * a reader that was not opened.
 */
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TileFixtures.h"
#include "support/TempRoot.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"
#include "tiles/TIFFTilesProvider.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Stores the bitmap through TIFFOutput and hands back the same path, so that the call can
// initialise a path in one expression. The default compression 1 is TIFF's code for uncompressed
// data; 5, used further down, is LZW. The ink lists are passed on as pointers, so they have to
// live until write returns. A failed write marks the test as failed but does not stop it.
fs::path writeBitmap(const fs::path& file, const Bitmap& b, int compression = 1,
                     const std::vector<std::string>* inks = nullptr, const std::vector<std::string>* colours = nullptr)
{
    TIFFOutput out;
    out.path = file.string();
    out.inkNames = inks;
    out.inkColors = colours;
    EXPECT_TRUE(out.write(b, compression, 72.0f));
    return file;
}

// Other programs' layouts of the same pixels, made by libtiff's own tiffcp.
struct Variant {
    const char* name;
    std::vector<std::string> options;
    bool changesPlanes = false; ///< tiffcp does that for 8-bit samples only
};

// The rows and tile sizes are chosen to leave remainders on a 75 x 45 image. With 7 rows per strip
// there are six full strips and a last one of 3 rows; tiles of 32 x 16 make a grid of 3 x 3 that
// covers 96 x 48 pixels, so the right and bottom tiles carry padding the reader has to drop. All
// these codecs are lossless, which the exact pixel comparison depends on.
const Variant kVariants[] = {
    {"uncompressed strips", {}},
    {"LZW strips", {"-c", "lzw", "-r", "7"}},
    {"Deflate strips", {"-c", "zip", "-r", "16"}},
    {"PackBits strips", {"-c", "packbits"}},
    {"LZW tiles", {"-c", "lzw", "-t", "-w", "32", "-l", "16"}},
    {"Deflate tiles, separate planes", {"-c", "zip", "-t", "-w", "16", "-l", "16", "-p", "separate"}, true},
    {"separate planes, strips", {"-p", "separate", "-r", "8"}, true},
    {"LZW separate planes", {"-c", "lzw", "-p", "separate", "-r", "8"}, true},
};

// The same pixels in another layout, written by tiffcp with the given options.
fs::path tiffcpCopy(const fs::path& original, const std::vector<std::string>& options, const fs::path& file)
{
    // Callers reuse one file name for many layouts. Removing the old file first means that a
    // failed tiffcp leaves nothing behind, rather than the previous layout, which would then be
    // tested under the wrong name. Removing a file that does not exist is not an error.
    fs::remove(file);
    std::vector<std::string> argv{"tiffcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(original.string());
    argv.push_back(file.string());
    // A fatal assertion cannot be used in a function that returns a value, so a failing tool is
    // only recorded here. Callers in loops follow up with ASSERT_FALSE(HasFailure()) to stop
    // before they read a file that was not made.
    EXPECT_EQ(test::runTool(argv), 0);
    return file;
}

// One pixel format to run through the layouts: samples per pixel, bits per sample, and the colour
// model set on the bitmap before it is written. The text ends up in the failure trace.
struct Source {
    const char* why;
    int samples, bits, model;
};

// Gives the tests a working directory and insists on tiffcp. The assertion in SetUp is fatal, and
// googletest then skips the test body, so the tests can call tiffcp without checking for it again.
class TIFFFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::haveTool("tiffcp")) << "libtiff-tools is missing (scripts/setup installs it)";
        dir = test::freshDir("tiff");
    }
    fs::path dir;
};

// Runs four pixel formats through the layouts above and compares three results for the same
// pixels: the bitmap in memory, libtiff's decoding and TIFFInput's. The colour model has to
// survive too, since it is set before writing and compared after reading.
TEST_F(TIFFFiles, filesOfOtherLayoutsReadAsLibtiffReadsThem)
{
    const Source sources[] = {
        {"CMYK 8 bit", 4, 8, kColorCMYK},
        {"CMYK 16 bit", 4, 16, kColorCMYK},
        {"CMYK plus two spots", 6, 8, kColorNColor},
        {"RGB 8 bit", 3, 8, kColorRGB},
    };
    for (const Source& s : sources) {
        Bitmap b = test::patternBitmap(75, 45, s.samples, s.bits);
        b.colorModel = s.model;
        const fs::path original = writeBitmap(dir / "original.tif", b);
        for (const Variant& v : kVariants) {
            if (v.changesPlanes && s.bits != 8) continue;
            SCOPED_TRACE(std::string(s.why) + ", " + v.name);
            const fs::path file = tiffcpCopy(original, v.options, dir / "variant.tif");
            ASSERT_FALSE(HasFailure());
            const std::vector<std::uint8_t> expected = test::libtiffPixels(file);
            // Settles first that tiffcp and libtiff kept the pixels. If this fails, the fault lies
            // in the prepared file; if it holds and the comparison below fails, it lies in
            // TIFFInput.
            ASSERT_EQ(expected, test::bitmapBytes(b)) << "the fixture itself keeps the pixels";
            TIFFInput input(file.string());
            const auto image = input.readImage(0);
            ASSERT_TRUE(image);
            EXPECT_EQ(test::bitmapBytes(*image), expected);
            EXPECT_EQ(image->colorModel, s.model);
        }
    }
}

TEST_F(TIFFFiles, jpegCompressedAndImageMagickFilesMatchLibtiff)
{
    Bitmap b = test::patternBitmap(64, 40, 4, 8);
    b.colorModel = kColorCMYK;
    const fs::path original = writeBitmap(dir / "cmyk.tif", b);
    const fs::path jpeg = dir / "jpeg.tif";
    // JPEG is lossy, so the yardstick below is libtiff's decoding of this very file and not the
    // bitmap it was made from. JPEG strips need a row count that is a multiple of 8; 16 rows cut
    // the 40 into 16, 16 and 8.
    ASSERT_EQ(test::runTool({"tiffcp", "-c", "jpeg:90", "-r", "16", original.string(), jpeg.string()}), 0);
    TIFFInput input(jpeg.string());
    auto image = input.readImage(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(test::bitmapBytes(*image), test::libtiffPixels(jpeg));

    // Stands after the JPEG checks so that they run even without ImageMagick. The test is then
    // reported as skipped, although its first half has been done.
    if (!test::haveTool("convert")) GTEST_SKIP() << "ImageMagick is missing";
    Bitmap rgb = test::patternBitmap(50, 30, 3, 16);
    rgb.colorModel = kColorRGB;
    const fs::path source = writeBitmap(dir / "rgb16.tif", rgb);
    const fs::path magick = dir / "magick.tif";
    ASSERT_EQ(test::runTool({"convert", source.string(), "-compress", "LZW", magick.string()}), 0);
    TIFFInput other(magick.string());
    image = other.readImage(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(test::bitmapBytes(*image), test::libtiffPixels(magick));
    // Checked separately because ImageMagick rewrites the file: the samples must still be 16 bits
    // wide after the conversion, not reduced to 8.
    EXPECT_EQ(image->bitsPerSample, 16);
}

// Takes ink names and colours through a write and a read, then checks the defaults for a file
// without them. The bitmap has five samples but two inks are named, and the reader is expected to
// return exactly those two entries, without filling up to five.
TEST_F(TIFFFiles, inkNamesAndColoursTravelThroughOurTags)
{
    Bitmap b = test::patternBitmap(8, 8, 5, 8);
    const std::vector<std::string> inks{"Cyan", "Spot 1"};
    const std::vector<std::string> colours{"cmyk(100,0,0,0)", "cmyk(0,50,20,0)"};
    const fs::path file = writeBitmap(dir / "inks.tif", b, 5, &inks, &colours);
    TIFFInput input(file.string());
    ASSERT_TRUE(input.open());
    input.readHeader();
    EXPECT_EQ(input.getChannelNames(), inks);
    EXPECT_EQ(input.getChannelColors(), colours);
    // The image is read after the reader has been closed, which shows that readImage does not rely
    // on the earlier open and readHeader.
    input.close();
    const auto image = input.readImage(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(test::bitmapBytes(*image), test::bitmapBytes(b));

    // Without ink tags, a separated file gets the four process inks.
    const fs::path plain = writeBitmap(dir / "plain.tif", [] {
        Bitmap c(4, 4, 4, 8);
        c.fill(0);
        c.colorModel = kColorCMYK;
        return c;
    }());
    TIFFInput cmyk(plain.string());
    ASSERT_TRUE(cmyk.open());
    cmyk.readHeader();
    EXPECT_EQ(cmyk.getChannelNames(), (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    EXPECT_EQ(cmyk.getChannelColors()[3], "cmyk(0,0,0,100)");
}

// A Photoshop resource block: "8BIM", id, empty name, length, data.
void addResource(std::string& block, std::uint16_t id, const std::string& data)
{
    block += "8BIM";
    // Numbers in these blocks are stored high byte first whatever the machine, so they are put
    // together by shifts. Id 1006 is 0x03EE and becomes the bytes 03 EE.
    block += char(id >> 8);
    block += char(id & 0xFF);
    // The name is a Pascal string padded to an even size: one zero byte for its length and one for
    // the padding.
    block += std::string(2, '\0');
    // The length counts the data without its padding. For 17 bytes the field holds 17 and a zero
    // byte follows, so a reader has to round up to 18 to find the next block.
    const auto n = std::uint32_t(data.size());
    block += char(n >> 24);
    block += char(n >> 16);
    block += char(n >> 8);
    block += char(n);
    block += data;
    if (data.size() % 2) block += '\0';
}

// Builds one colour record: two bytes of colour space, high byte first, then the components filled
// with zeros to at least 11 bytes. Six component bytes therefore give a record of 13 bytes, while
// a catalogue name of 14 bytes is left whole and gives 16. As such a record has no fixed size, it
// has to be the last one in its resource.
std::string record(std::uint16_t space, const std::string& components)
{
    std::string r;
    r += char(space >> 8);
    r += char(space & 0xFF);
    std::string c = components;
    // Four components, opacity and kind; a catalogue name may run on to the end of the resource.
    if (c.size() < 11) c.resize(11, '\0');
    return r + c;
}

// Builds a CMYK file with two extra channels whose names and colours exist only in Photoshop
// resources. Names come from resource 1006 and colours from 1077, matched by position: the first
// entry of each belongs to sample 4, the second to sample 5. The support folder must be set before
// the header is read, because the second colour is looked up in its table.
TEST_F(TIFFFiles, photoshopResourcesNameAndColourTheExtraChannels)
{
    const fs::path support = test::freshDir("support");
    test::writeFile(support / "CMYKEquivalents.csv", "PANTONE 185 C 0 91 76 0\nOrange 0 50 100 0\n");
    clearCMYKEquivalents();

    // The four leading bytes do not belong to any resource. The expected names can be found only
    // if the reader looks for the "8BIM" signature instead of assuming it at offset 0.
    std::string block = "junk";
    // Two Pascal strings in a row, with lengths 5 and 10. The explicit size of 17 cuts the final 5
    // off the literal, so the second name is "PANTONE 18", as expected below, and the colour
    // cannot have been found through the channel's name.
    addResource(block, 1006, std::string("\x05Spot1\x0APANTONE 185", 17));
    std::string display(4, '\0');
    // Colour space 0 with 16-bit components FF00, 8000 and 0000. The expected colour follows from
    // the high bytes: 255 / 255 = 1 and 128 / 255 = 0.501961. The length must be given, since the
    // literal contains zero bytes and would otherwise end after the first byte.
    display += record(0, std::string("\xFF\x00\x80\x00\x00\x00", 6));
    // This record names a catalogue colour instead of giving components. The name has a leading
    // blank and blanks inside, while the table separates its numbers by blanks as well; the row
    // with 0 91 76 0 has to be found and its percentages divided by 100. The whole resource is 4 +
    // 13 + 16 = 33 bytes, so it also gets a padding byte.
    display += record(3, " PANTONE 185 C");
    addResource(block, 1077, display);

    const fs::path file = dir / "psres.tif";
    {
        TIFF* t = TIFFOpen(file.c_str(), "w");
        ASSERT_TRUE(t);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 6);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 100.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 100.0f);
        TIFFSetField(t, TIFFTAG_PHOTOSHOP, std::uint32_t(block.size()), block.data());
        // 4 x 2 pixels of 6 samples make 48 bytes. No rows per strip are set, so libtiff puts the
        // whole image into strip 0.
        std::vector<std::uint8_t> pixels(48, 1);
        TIFFWriteEncodedStrip(t, 0, pixels.data(), 48);
        TIFFClose(t);
    }
    TIFFInput input(file.string());
    ASSERT_TRUE(input.setSupportFolder(support.string()));
    ASSERT_TRUE(input.open());
    input.readHeader();
    EXPECT_EQ(input.getChannelNames(),
              (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Spot1", "PANTONE 18"}));
    ASSERT_EQ(input.getChannelColors().size(), 6u);
    EXPECT_EQ(input.getChannelColors()[4], "rgb(1,0.501961,0)");
    EXPECT_EQ(input.getChannelColors()[5], "cmyk(0,0.91,0.76,0)") << "catalogue names with blanks are found";
    // The reader gives the resolution per inch: 100 x 2.54 = 254.
    EXPECT_FLOAT_EQ(input.resolution, 254.0f) << "100 pixels per centimetre";
}

// The 40 rows lie in strips of 16, separately for the four planes. Starting at row 10, the read
// takes rows 10 to 25 and crosses from the first strip into the second; starting at 16 it matches
// a strip exactly. Both must come back with the planes interleaved, as in the bitmap.
TEST_F(TIFFFiles, partialPlanarCompressedReadsNeedNoAlignment)
{
    Bitmap b = test::patternBitmap(20, 40, 4, 8);
    b.colorModel = kColorCMYK;
    const fs::path original = writeBitmap(dir / "p.tif", b);
    const fs::path planar = dir / "planar.tif";
    ASSERT_EQ(test::runTool({"tiffcp", "-c", "lzw", "-p", "separate", "-r", "16", original.string(), planar.string()}),
              0);
    TIFFInput input(planar.string());
    ASSERT_TRUE(input.open());
    input.readHeader();
    const auto all = test::bitmapBytes(b);
    std::vector<std::uint8_t> rows(20 * 4 * 16);
    for (const std::uint32_t first : {10u, 16u}) {
        ASSERT_TRUE(input.readRegion(rows.data(), rows.size(), first, 16)) << first;
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), all.begin() + first * 20 * 4)) << first;
    }
    // The start is one that succeeded just before, with 1280 bytes; one byte less must give false,
    // not an exception or a shortened read.
    EXPECT_FALSE(input.readRegion(rows.data(), rows.size() - 1, 16, 16)) << "a buffer too small is refused";
}

// Reads starting and ending inside strips and tiles: the tile caches ask for
// bands of rows wherever their tiles fall.
TEST_F(TIFFFiles, everyRowBandReadsAsLibtiffDecodesIt)
{
    // The flag states which plane layout the options ask for. It decides which formats are skipped
    // and is compared with the header, so that a tiffcp that ignored the option would be noticed.
    struct Layout {
        const char* name;
        std::vector<std::string> options;
        bool separate = false;
    };
    const Layout layouts[] = {
        {"uncompressed strips", {"-r", "8"}},
        {"LZW strips", {"-c", "lzw", "-r", "7"}},
        {"Deflate strips", {"-c", "zip", "-r", "16"}},
        {"PackBits strips", {"-c", "packbits", "-r", "5"}},
        {"JPEG strips", {"-c", "jpeg:90", "-r", "16"}},
        {"uncompressed tiles", {"-t", "-w", "32", "-l", "16"}},
        {"LZW tiles", {"-c", "lzw", "-t", "-w", "32", "-l", "16"}},
        {"Deflate tiles", {"-c", "zip", "-t", "-w", "16", "-l", "32"}},
        {"PackBits tiles", {"-c", "packbits", "-t", "-w", "16", "-l", "16"}},
        {"JPEG tiles", {"-c", "jpeg:90", "-t", "-w", "32", "-l", "16"}},
        {"uncompressed strips, separate planes", {"-p", "separate", "-r", "8"}, true},
        {"LZW strips, separate planes", {"-c", "lzw", "-p", "separate", "-r", "7"}, true},
        {"Deflate strips, separate planes", {"-c", "zip", "-p", "separate", "-r", "16"}, true},
        {"PackBits strips, separate planes", {"-c", "packbits", "-p", "separate", "-r", "5"}, true},
        {"JPEG strips, separate planes", {"-c", "jpeg:90", "-p", "separate", "-r", "16"}, true},
        {"uncompressed tiles, separate planes", {"-p", "separate", "-t", "-w", "16", "-l", "16"}, true},
        {"LZW tiles, separate planes", {"-c", "lzw", "-p", "separate", "-t", "-w", "32", "-l", "16"}, true},
        {"Deflate tiles, separate planes", {"-c", "zip", "-p", "separate", "-t", "-w", "16", "-l", "32"}, true},
        {"PackBits tiles, separate planes", {"-c", "packbits", "-p", "separate", "-t", "-w", "16", "-l", "16"},
         true},
        {"JPEG tiles, separate planes", {"-c", "jpeg:90", "-p", "separate", "-t", "-w", "32", "-l", "16"}, true},
    };
    const Source sources[] = {
        {"CMYK 8 bit", 4, 8, kColorCMYK},
        {"RGB 8 bit (JPEG stores it as YCbCr)", 3, 8, kColorRGB},
        {"RGB 16 bit", 3, 16, kColorRGB},
    };
    for (const Source& s : sources) {
        Bitmap b = test::patternBitmap(75, 45, s.samples, s.bits);
        b.colorModel = s.model;
        const fs::path original = writeBitmap(dir / "original.tif", b);
        for (const Layout& layout : layouts) {
            // Recognises JPEG by the second option, so a JPEG layout has to list "-c" and its
            // codec first. The size check protects the index, and rfind with position 0 tests for
            // a prefix, so "jpeg:90" matches whatever its quality.
            const bool jpeg = layout.options.size() > 1 && layout.options[1].rfind("jpeg", 0) == 0;
            // tiffcp splits planes of 8-bit samples only; JPEG holds 8-bit samples only.
            if (s.bits != 8 && (layout.separate || jpeg)) continue;
            // RGB in JPEG is stored as YCbCr, whose chroma planes stay subsampled when separate.
            if (s.samples == 3 && jpeg && layout.separate) continue;
            SCOPED_TRACE(std::string(s.why) + ", " + layout.name);
            const fs::path file = tiffcpCopy(original, layout.options, dir / "layout.tif");
            ASSERT_FALSE(HasFailure());
            const std::vector<std::uint8_t> expected = test::libtiffPixels(file);

            TIFFTilesProvider provider;
            ASSERT_TRUE(provider.open(file.string(), 2048, 2048));
            TIFFInput input(file.string());
            ASSERT_TRUE(input.open());
            input.readHeader();
            ASSERT_EQ(input.planarConfig == PLANARCONFIG_SEPARATE, layout.separate);
            const std::uint32_t band = input.tiled ? input.tileHeight : input.rowsPerStrip;
            const std::size_t pixel = std::size_t(s.samples) * s.bits / 8;
            // Partial tiled reads deliver rows as wide as the tiles across.
            const std::size_t rowBytes =
                (input.tiled ? (75 + input.tileWidth - 1) / input.tileWidth * input.tileWidth : 75) * pixel;
            const std::size_t imageRow = 75 * pixel;
            for (std::uint32_t first = 0; first < 45; ++first) {
                // Covers a single row, a few rows, a full strip or tile height, all rows that
                // remain, and more than the image has. Combined with each start row, the bands
                // begin and end at many places inside strips and tiles.
                for (std::uint32_t count : {1u, 3u, band, 45u - first, 100u}) {
                    const std::uint32_t end = std::min(first + count, 45u);
                    // The buffer holds the rows that exist, while readRegion gets the unclipped
                    // count. From row 40 with count 100 there is room for 5 rows, so the reader
                    // has to clip the request itself before it checks the size. The filling of
                    // 0xA5 keeps rows it did not write from passing as black pixels.
                    std::vector<std::uint8_t> rows((end - first) * rowBytes, 0xA5);
                    ASSERT_TRUE(input.readRegion(rows.data(), rows.size(), first, count))
                        << "rows " << first << " to " << end;
                    // Compares the 75 real pixels of a row. Whatever lies in the tile padding to
                    // their right is left unchecked.
                    for (std::uint32_t row = first; row < end; ++row)
                        ASSERT_TRUE(std::equal(expected.begin() + row * imageRow, expected.begin() + (row + 1) * imageRow,
                                               rows.begin() + (row - first) * rowBytes))
                            << "row " << row << " of the band " << first << " to " << end;
                }
            }
            // The provider hands the same band to the tile caches.
            Bitmap level(input.tiled ? int(rowBytes / pixel) : 75, int(band), s.samples, s.bits);
            // Starts at the second strip or tile row, so a provider that ignored the start row
            // would fail. With tiles 32 high the band covers rows 32 to 63 but the image ends at
            // 45, hence the second condition in the loop: 13 rows are compared.
            const int first = int(band);
            ASSERT_TRUE(provider.readLevel(level, first, int(band)));
            for (int row = 0; row < int(band) && first + row < 45; ++row)
                EXPECT_TRUE(std::equal(expected.begin() + (first + row) * imageRow,
                                       expected.begin() + (first + row + 1) * imageRow, level.data + row * level.rowBytes));
        }
    }

    // A strip kept for the next band belongs to its directory.
    Bitmap second = test::patternBitmap(75, 45, 4, 8, 3);
    second.colorModel = kColorCMYK;
    const fs::path one = writeBitmap(dir / "one.tif", test::patternBitmap(75, 45, 4, 8));
    const fs::path two = writeBitmap(dir / "two.tif", second);
    const fs::path both = dir / "both.tif";
    ASSERT_EQ(test::runTool({"tiffcp", "-c", "lzw", "-r", "16", one.string(), two.string(), both.string()}), 0);
    TIFFInput input(both.string());
    ASSERT_TRUE(input.open());
    input.readHeader();
    std::vector<std::uint8_t> rows(4 * 75 * 4);
    // Rows 2 to 5 lie in strip 0 of the first directory, and the next read takes rows 6 to 9 from
    // strip 0 of the second. The strip number is the same and the rows follow on, so a decoded
    // strip remembered without its directory would deliver the first image's pixels.
    ASSERT_TRUE(input.readRegion(rows.data(), rows.size(), 2, 4));
    ASSERT_TRUE(input.setDirectory(1));
    // The header is read again after the change of directory, before the next rows are requested.
    input.readHeader();
    ASSERT_TRUE(input.readRegion(rows.data(), rows.size(), 6, 4));
    const auto expected = test::libtiffPixels(both, 1);
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), expected.begin() + 6 * 75 * 4));
}

// CMYK files as ImageMagick and vips write them, in each form tiffcp makes of
// them: bands down the image, one across strip and tile rows, read through the
// provider as the tile caches read them.
TEST_F(TIFFFiles, bandsOfOutsideWritersFilesInEveryFormReadAsLibtiffDecodesThem)
{
    ASSERT_TRUE(test::haveTool("convert")) << "ImageMagick is missing (scripts/setup installs it)";
    ASSERT_TRUE(test::haveTool("vips")) << "libvips-tools is missing (scripts/setup installs it)";
    Bitmap b = test::patternBitmap(300, 200, 4, 8, 2);
    b.colorModel = kColorCMYK;
    const fs::path ours = writeBitmap(dir / "ours.tif", b);
    const fs::path magick = dir / "magick.tif", vips = dir / "vips.tif";
    ASSERT_EQ(test::runTool({"convert", ours.string(), "-compress", "LZW", magick.string()}), 0);
    ASSERT_EQ(test::runTool({"vips", "copy", ours.string(), vips.string()}), 0);
    struct Form {
        const char* name;
        std::vector<std::string> options;
    };
    const Form forms[] = {
        {"LZW strips", {"-c", "lzw"}},
        {"Deflate strips", {"-c", "zip", "-r", "48"}},
        {"LZW tiles", {"-c", "lzw", "-t", "-w", "128", "-l", "64"}},
        {"Deflate tiles", {"-c", "zip", "-t", "-w", "128", "-l", "64"}},
    };
    struct Band {
        int first, count;
    };
    // Rows 37 to 86 cross the strip boundary at 48 and the tile boundary at 64. The four bands of
    // 50 cover the image from top to bottom, and the last one asks for 40 rows where 10 are left.
    const Band bands[] = {{37, 50}, {0, 50}, {50, 50}, {100, 50}, {150, 50}, {190, 40}};
    for (const fs::path& original : {magick, vips}) {
        // Makes sure that the outside program kept the pixels. Otherwise its own conversion would
        // show up later as a reading error in each form made from the file.
        ASSERT_EQ(test::libtiffPixels(original), test::bitmapBytes(b)) << original;
        for (const Form& form : forms) {
            for (const char* planes : {"contig", "separate"}) {
                SCOPED_TRACE(original.filename().string() + ", " + form.name + ", " + planes);
                std::vector<std::string> options = form.options;
                options.insert(options.end(), {"-p", planes});
                const fs::path file = tiffcpCopy(original, options, dir / "form.tif");
                ASSERT_FALSE(HasFailure());
                const std::vector<std::uint8_t> expected = test::libtiffPixels(file);
                ASSERT_EQ(expected, test::bitmapBytes(b));
                TIFFTilesProvider provider;
                ASSERT_TRUE(provider.open(file.string(), 2048, 2048));
                // Partial tiled reads deliver rows as wide as the tiles across.
                const int width = provider.isTiled() ? (300 + provider.getTileWidth() - 1) / provider.getTileWidth() *
                                                           provider.getTileWidth()
                                                     : 300;
                for (const Band band : bands) {
                    const int end = std::min(band.first + band.count, 200);
                    // Has room for the full band even at the bottom edge, so readLevel has to
                    // accept a request for rows 190 to 229 of a 200-row image; rows 190 to 199 are
                    // then compared. With tiles 128 wide the bitmap is 384 pixels wide.
                    Bitmap level(width, band.count, 4, 8);
                    ASSERT_TRUE(provider.readLevel(level, band.first, band.count))
                        << "rows " << band.first << " to " << end - 1;
                    for (int row = band.first; row < end; ++row)
                        ASSERT_EQ(std::memcmp(level.pixel(0, row - band.first), &expected[std::size_t(row) * 300 * 4],
                                              300 * 4),
                                  0)
                            << "row " << row << " of the band from " << band.first;
                }
            }
        }
    }
}

// Checks two ways to levels. A large striped file is presented as 256-pixel tiles with reduced
// levels, and a tiled file with two directories is served directory by directory. After that come
// the refusals: a level that does not exist, a tile bitmap of the wrong size and a missing file.
TEST_F(TIFFFiles, providerServesStripedFilesWholeOrFromAMipmap)
{
    Bitmap big = test::patternBitmap(3000, 2000, 3, 8);
    big.colorModel = kColorRGB;
    const fs::path striped = writeBitmap(dir / "big.tif", big, 5);
    TIFFTilesProvider provider;
    ASSERT_TRUE(provider.open(striped.string(), 2048, 2048));
    EXPECT_TRUE(provider.isTiled());
    EXPECT_EQ(provider.getTileWidth(), 256);
    // Halving the width gives 3000, 1500, 750, 375 and about 187, five levels in all. Level 2 is
    // therefore 3000 / 4 = 750 wide.
    EXPECT_EQ(provider.getNumLevels(), 5);
    Bitmap tile(256, 256, 3, 8);
    tile.fill(0xEE);
    // The position is in pixels of the current level: column 11 and row 7 of the 256-pixel grid,
    // the bottom right tile. It holds 3000 - 2816 = 184 columns and 2000 - 1792 = 208 rows of
    // image, so (183, 207) is the last real pixel and column 184 the first one outside. A caller
    // that reuses a tile has to clear it first.
    ASSERT_TRUE(provider.readTileAt(2816, 1792, tile));
    EXPECT_EQ(tile.pixel(0, 0)[1], big.pixel(2816, 1792)[1]);
    EXPECT_EQ(tile.pixel(183, 207)[2], big.pixel(2999, 1999)[2]);
    EXPECT_EQ(tile.pixel(184, 0)[0], 0xEE) << "past the level's edge the bitmap keeps its content";
    ASSERT_TRUE(provider.setLevel(2));
    EXPECT_EQ(provider.getWidth(), 750);

    // Tiled with two directories: one level per directory, served in its own tiles.
    const fs::path pyramid = dir / "pyramid.tif";
    // The second directory has its own pattern and is not a reduced copy of the first, so the
    // pixels show which directory a tile came from.
    Bitmap half = test::patternBitmap(1500, 1000, 3, 8, 5);
    half.colorModel = kColorRGB;
    const fs::path halfFile = writeBitmap(dir / "half.tif", half, 5);
    ASSERT_EQ(test::runTool({"tiffcp", "-c", "lzw", "-t", "-w", "256", "-l", "256", striped.string(),
                             halfFile.string(), pyramid.string()}),
              0);
    TIFFTilesProvider tiled;
    ASSERT_TRUE(tiled.open(pyramid.string(), 2048, 2048));
    EXPECT_EQ(tiled.getNumLevels(), 2);
    EXPECT_EQ(tiled.getTileWidth(), 256);
    ASSERT_TRUE(tiled.readTileAt(512, 256, tile));
    EXPECT_EQ(tile.pixel(3, 4)[0], big.pixel(515, 260)[0]);
    ASSERT_TRUE(tiled.setLevel(1));
    EXPECT_EQ(tiled.getWidth(), 1500);
    ASSERT_TRUE(tiled.readTileAt(256, 0, tile));
    EXPECT_EQ(tile.pixel(1, 1)[2], half.pixel(257, 1)[2]);
    EXPECT_FALSE(tiled.setLevel(2));
    Bitmap wrong(128, 128, 3, 8);
    EXPECT_FALSE(tiled.readTileAt(0, 0, wrong));

    // After a failed open the provider can still be asked for its properties: it answers with
    // zeros, and the reason is in getLastError.
    TIFFTilesProvider missing;
    EXPECT_FALSE(missing.open((dir / "nope.tif").string(), 2048, 2048));
    EXPECT_EQ(missing.getLastError(), "File not found: " + (dir / "nope.tif").string());
    EXPECT_EQ(missing.getNumLevels(), 0);
    EXPECT_EQ(missing.getWidth(), 0);
    EXPECT_EQ(missing.getMaxSampleValue(), 0.0f);
}

// Two files whose tags disagree with their data, one claiming far too much and one holding far too
// much. The first must be refused by reader and provider alike; the second must still deliver its
// image.
TEST_F(TIFFFiles, craftedSizesFailWithoutGiantAllocations)
{
    // A header that claims 60000 x 60000 x 8 samples of 16 bits (57 GB).
    const fs::path huge = dir / "huge.tif";
    {
        TIFF* t = TIFFOpen(huge.c_str(), "w");
        ASSERT_TRUE(t);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 60000);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 60000);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 8);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 60000);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        std::uint8_t tiny[16] = {};
        // The raw call stores the bytes as they are, without encoding them or comparing them with
        // the tags. Sixteen bytes can thus stand for a single strip of 60000 rows and keep the
        // file tiny.
        TIFFWriteRawStrip(t, 0, tiny, sizeof tiny);
        TIFFClose(t);
    }
    TIFFInput input(huge.string());
    EXPECT_FALSE(input.readImage(0));
    TIFFTilesProvider provider;
    EXPECT_FALSE(provider.open(huge.string(), 2048, 2048));

    // A raw strip whose byte count is larger than the image: reading stays inside the buffer.
    const fs::path longStrip = dir / "longstrip.tif";
    {
        TIFF* t = TIFFOpen(longStrip.c_str(), "w");
        ASSERT_TRUE(t);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
        std::vector<std::uint8_t> bytes(4096, 0x42);
        // The image needs 4 x 4 = 16 bytes and the strip brings 4096. The pixel checked at the
        // end, (3, 3), is the sixteenth.
        TIFFWriteRawStrip(t, 0, bytes.data(), tmsize_t(bytes.size()));
        TIFFClose(t);
    }
    TIFFInput strip(longStrip.string());
    const auto image = strip.readImage(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(3, 3)[0], 0x42);
}

// Files tiffcp cannot make: written with libtiff here, sample by sample.
fs::path writeRaw(const fs::path& file, std::uint32_t w, std::uint32_t h, std::uint16_t spp, std::uint16_t bps,
                  std::uint16_t planar, std::uint16_t orientation, std::uint16_t photometric,
                  const std::vector<std::uint8_t>& contiguous)
{
    TIFF* t = TIFFOpen(file.c_str(), "w");
    EXPECT_TRUE(t);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    // Without this tag 32-bit samples would count as unsigned integers, which is TIFF's default.
    if (bps == 32) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    const std::size_t sb = bps / 8;
    // Interleaved data takes one pass and separate planes take one pass per sample. The planes are
    // written one after another, rows from the top, because libtiff wants the scanlines of a
    // compressed strip in order.
    for (std::uint16_t s = 0; s < (planar == PLANARCONFIG_SEPARATE ? spp : 1); ++s)
        for (std::uint32_t y = 0; y < h; ++y) {
            std::vector<std::uint8_t> line;
            for (std::uint32_t x = 0; x < w; ++x) {
                // Byte offset of the pixel in the interleaved input. For 7 pixels per row, 3
                // samples and 16 bits, pixel (2, 1) starts at (7 + 2) * 3 * 2 = 54, and its second
                // sample takes bytes 56 and 57.
                const std::size_t at = (std::size_t(y) * w + x) * spp * sb;
                if (planar == PLANARCONFIG_SEPARATE)
                    line.insert(line.end(), contiguous.begin() + at + s * sb, contiguous.begin() + at + (s + 1) * sb);
                else
                    line.insert(line.end(), contiguous.begin() + at, contiguous.begin() + at + spp * sb);
            }
            TIFFWriteScanline(t, line.data(), y, s);
        }
    TIFFClose(t);
    return file;
}

// Covers separate planes with samples wider than a byte, where the reader has to interleave 2 or 4
// bytes at a time, and then a file whose orientation differs from the usual top left.
TEST_F(TIFFFiles, widePlanarSamplesAndTurnedFiles)
{
    for (int bits : {16, 32}) {
        SCOPED_TRACE(std::to_string(bits) + " bits in separate planes");
        const Bitmap b = test::patternBitmap(7, 5, 3, bits);
        const auto bytes = test::bitmapBytes(b);
        const fs::path file = writeRaw(dir / "planar.tif", 7, 5, 3, std::uint16_t(bits), PLANARCONFIG_SEPARATE,
                                       ORIENTATION_TOPLEFT, PHOTOMETRIC_RGB, bytes);
        TIFFInput input(file.string());
        const auto image = input.readImage(0);
        ASSERT_TRUE(image);
        EXPECT_EQ(test::bitmapBytes(*image), bytes);
    }
    // A file stored bottom-right first is delivered upright through libtiff's RGBA reader.
    std::vector<std::uint8_t> rgb;
    // Red rises by 40 per pixel, from 0 to 200, so it tells where a stored pixel ends up. Turned
    // upright, the sixth pixel comes first and the first comes last, at (2, 1).
    for (int i = 0; i < 6; ++i) rgb.insert(rgb.end(), {std::uint8_t(i * 40), std::uint8_t(i), std::uint8_t(200)});
    const fs::path turned = writeRaw(dir / "turned.tif", 3, 2, 3, 8, PLANARCONFIG_CONTIG, ORIENTATION_BOTRIGHT,
                                     PHOTOMETRIC_RGB, rgb);
    TIFFInput input(turned.string());
    const auto image = input.readImage(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(0, 0)[0], 200) << "the file's last pixel is the picture's first";
    EXPECT_EQ(image->pixel(2, 1)[0], 0);
    std::vector<std::uint8_t> rows(3 * 3);
    ASSERT_TRUE(input.open());
    input.readHeader();
    // The buffer has the exact 9 bytes for one row and the row exists, so the orientation is the
    // reason for the refusal.
    EXPECT_FALSE(input.readRegion(rows.data(), rows.size(), 1, 1)) << "partial reads of turned files are refused";
}

// Separates the two ways of failing. An empty path and calls that need an open file throw, while
// open and readImage report a file that cannot be read through their result.
TEST(TIFFInput, operationsNeedAnOpenFile)
{
    EXPECT_THROW(TIFFInput(""), TIFFInputException);
    TIFFInput input("/nowhere/x.tif");
    EXPECT_FALSE(input.open());
    EXPECT_THROW(input.readHeader(), TIFFInputException);
    EXPECT_THROW(input.close(), TIFFInputException);
    std::uint8_t buffer[4];
    // Even a request for zero rows throws, so the check for an open file does not depend on there
    // being anything to read.
    EXPECT_THROW(input.readRegion(buffer, 4, 0, 0), TIFFInputException);
    EXPECT_FALSE(input.readImage(0));
}

} // namespace
