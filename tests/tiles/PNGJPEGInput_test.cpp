/*
 * Runs PNG and JPEG files through the plain readers and through the tile providers, which serve a
 * picture whole or cut it into tiles when it exceeds the limits given to open. The PNG files are
 * made by ImageMagick from generated netpbm data, and those tests are skipped when the tool is
 * missing. The JPEG files are written directly with libjpeg, which gives control over density,
 * markers and colour space. The two formats differ in behaviour: a PNG can be decoded repeatedly
 * and reports damage by exception, while a JPEG's rows are decoded once and its errors come back
 * as false.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <jpeglib.h>
#include <libexif/exif-data.h>

#include <gtest/gtest.h>

#include "TileFixtures.h"
#include "support/TempRoot.h"
#include "tiles/JPEGInput.h"
#include "tiles/PNGInput.h"
#include "tiles/TIFFOutput.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// A PNG of the given ImageMagick type made from a PPM/PGM we write ourselves.
fs::path makePng(const fs::path& dir, const std::string& name, const std::string& netpbm, const std::string& prefix,
                 const std::vector<std::string>& extra = {})
{
    // The prefix, such as PNG24:, fixes the colour type of the output. A failed conversion is
    // recorded as a test failure, but the path is returned all the same, so the caller goes on and
    // fails at open.
    test::writeFile(dir / (name + ".pnm"), netpbm);
    std::vector<std::string> argv{"convert", (dir / (name + ".pnm")).string()};
    // ImageMagick applies operators to the images read so far, so the extra options must stand
    // between the input and the output.
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(prefix + (dir / (name + ".png")).string());
    EXPECT_EQ(test::runTool(argv), 0);
    return dir / (name + ".png");
}

// In a P6 file a maximum of 65535 means two bytes per sample, high byte first; with 255 it is one
// byte.
std::string rgbPpm(int w, int h, bool sixteen = false)
{
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + (sixteen ? "\n65535\n" : "\n255\n");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // The three factors differ, so swapped channels or a shifted row or column change
                // the value. At x = 17, y = 9, channel 2 it is 85 + 27 + 140 = 252.
                const int v = (x * 5 + y * 3 + c * 70) % 256;
                if (sixteen) s += char(v), s += char(c); // big-endian word v * 256 + c
                else s += char(v);
            }
    return s;
}

class PNGFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once and keeps the test body from running, so dir stays
        // empty in that case.
        if (!test::haveTool("convert")) GTEST_SKIP() << "ImageMagick is missing";
        dir = test::freshDir("png");
    }
    fs::path dir;
};

TEST_F(PNGFiles, formatsAndTiles)
{
    const fs::path rgb = makePng(dir, "rgb", rgbPpm(300, 200), "PNG24:");
    PNGTilesProvider provider;
    // The picture is smaller than both limits, so it is served as one level with a single tile of
    // its own size.
    ASSERT_TRUE(provider.open(rgb.string(), 2048, 2048));
    EXPECT_EQ(provider.getNumLevels(), 1);
    EXPECT_EQ(provider.getTileWidth(), 300);
    EXPECT_EQ(provider.getTileHeight(), 200);
    EXPECT_EQ(provider.getResolution(), 72.0f);
    EXPECT_FALSE(provider.isCMYK());
    const std::uint8_t* icc = nullptr;
    std::uint32_t length = 0;
    EXPECT_FALSE(provider.getICCProfile(icc, length));
    EXPECT_EQ(*provider.getChannelNames(), (std::vector<std::string>{"Red", "Green", "Blue"}));
    Bitmap tile(300, 200, 3, 8);
    ASSERT_TRUE(provider.readTileAt(0, 0, tile));
    EXPECT_EQ(tile.pixel(17, 9)[2], (17 * 5 + 9 * 3 + 140) % 256);
    ASSERT_TRUE(provider.readTileAt(0, 0, tile)) << "a second decode starts over";
    // One row less than the tile: a target of the wrong size is refused and not partly filled.
    Bitmap wrong(300, 199, 3, 8);
    EXPECT_FALSE(provider.readTileAt(0, 0, wrong));

    // 16 bits arrive in machine order.
    const fs::path deep = makePng(dir, "deep", rgbPpm(4, 4, true), "PNG48:");
    PNGInput input(deep.string());
    ASSERT_TRUE(input.openFile());
    const auto image = input.readImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitsPerSample, 16);
    std::uint16_t w;
    // The offset of 2 steps over the red word to green. At (3, 2) its high byte is 15 + 6 + 70 =
    // 91 and its low byte is the channel number 1, which makes 23297; swapped bytes would give a
    // different number. Copying avoids reading a word through a byte pointer.
    std::memcpy(&w, image->pixel(3, 2) + 2, 2);
    EXPECT_EQ(w, ((3 * 5 + 2 * 3 + 70) % 256) * 256 + 1);

    // Grey with alpha: two samples, alpha, no names.
    const fs::path ga = makePng(dir, "ga", "P5\n4 4\n255\n" + std::string(16, '\x40'), "",
                                {"-alpha", "on", "-define", "png:color-type=4"});
    PNGTilesProvider greyAlpha;
    ASSERT_TRUE(greyAlpha.open(ga.string(), 2048, 2048));
    // Two samples are one grey and one alpha, so neither the RGB nor the CMYK names would fit.
    EXPECT_EQ(greyAlpha.getSamplesPerPixel(), 2);
    EXPECT_TRUE(greyAlpha.hasAlpha());
    EXPECT_FALSE(greyAlpha.getChannelNames());

    // A palette image arrives as RGB, not as indices.
    const fs::path palette = makePng(dir, "pal", rgbPpm(8, 8), "PNG8:");
    PNGInput pal(palette.string());
    ASSERT_TRUE(pal.openFile());
    const auto palImage = pal.readImage();
    ASSERT_TRUE(palImage);
    // Indices would be a single sample. The bound leaves room for an added alpha channel.
    EXPECT_GE(palImage->samplesPerPixel, 3);

    // Exactly at the limits it is served whole; one pixel over, from a mipmap of 256-pixel tiles.
    PNGTilesProvider exact;
    ASSERT_TRUE(exact.open(rgb.string(), 300, 200));
    EXPECT_FALSE(exact.isTiled());
    PNGTilesProvider over;
    // Exceeding one of the two limits is enough: the height of 200 still fits here.
    ASSERT_TRUE(over.open(rgb.string(), 299, 200));
    EXPECT_TRUE(over.isTiled());
    PNGTilesProvider big;
    ASSERT_TRUE(big.open(rgb.string(), 256, 256));
    EXPECT_EQ(big.getTileWidth(), 256);
    // The full 300 x 200 does not fit into one 256-pixel tile but half of it, 150 x 100, does, so
    // the levels end there.
    EXPECT_EQ(big.getNumLevels(), 2);
}

TEST_F(PNGFiles, brokenFilesRaiseTheReadersException)
{
    const fs::path rgb = makePng(dir, "rgb", rgbPpm(64, 64), "PNG24:");
    std::string bytes = test::readFile(rgb);
    // Half of the file keeps the header, so open still succeeds and the damage shows only when the
    // rows are decoded. The exception then passes through readTileAt to the caller.
    bytes.resize(bytes.size() / 2);
    test::writeFile(dir / "cut.png", bytes);
    PNGTilesProvider provider;
    ASSERT_TRUE(provider.open((dir / "cut.png").string(), 2048, 2048));
    Bitmap tile(64, 64, 3, 8);
    EXPECT_THROW(provider.readTileAt(0, 0, tile), PNGInputException);
    // A wrong signature is noticed earlier, in open itself.
    test::writeFile(dir / "not.png", "GIF89a....");
    PNGTilesProvider other;
    EXPECT_THROW(other.open((dir / "not.png").string(), 2048, 2048), PNGInputException);
    EXPECT_THROW(PNGInput(""), PNGInputException);
}

// Describes a small 16 x 8 JPEG. The density unit is 1 for dots per inch, 2 for dots per
// centimetre and 0 for none. Markers are written in list order, which lets a test store them out
// of sequence. firstSample fills the whole picture, not just its first sample.
struct JpegSpec {
    int components = 3;
    int densityUnit = 1, density = 72;
    std::vector<std::pair<int, std::string>> markers; // code, data
    std::uint8_t firstSample = 10;
};

// Writes the file in the order libjpeg demands: image description, defaults, own settings, start,
// markers, rows, finish.
fs::path writeJpeg(const fs::path& file, const JpegSpec& spec)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = spec.components;
    c.in_color_space = spec.components == 4 ? JCS_CMYK : spec.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Chooses the file's colour space from in_color_space and resets the other parameters, so it
    // has to come after the fields above and before quality and density.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    c.write_JFIF_header = TRUE;
    c.density_unit = UINT8(spec.densityUnit);
    c.X_density = c.Y_density = UINT16(spec.density);
    jpeg_start_compress(&c, TRUE);
    // Extra markers are accepted only between the start of compression and the first row.
    for (const auto& [code, data] : spec.markers)
        jpeg_write_marker(&c, code, reinterpret_cast<const JOCTET*>(data.data()), unsigned(data.size()));
    // One row serves for all eight lines, since the picture has a single value throughout.
    std::vector<std::uint8_t> row(16 * std::size_t(spec.components), spec.firstSample);
    for (int y = 0; y < 8; ++y) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Flushes what libjpeg still buffers into the file, so it must run before fclose.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return file;
}

std::string iccChunk(int sequence, int count, const std::string& data)
{
    // The explicit length of 12 keeps the terminating zero, which is part of the signature. With
    // the sequence number and the count the header is 14 bytes long, and the profile data follows.
    return std::string("ICC_PROFILE\0", 12) + char(sequence) + char(count) + data;
}

// Builds an EXIF block that holds just the horizontal resolution. The saved data already begins
// with the Exif identifier, so it can go into an APP1 marker unchanged.
std::string exifBlock(unsigned dpi)
{
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    ExifEntry* entry = exif_entry_new();
    // Comes before the initialisation, because an entry finds its byte order through the directory
    // it belongs to. The directory takes its own reference, so ours can be dropped below.
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_X_RESOLUTION);
    exif_set_rational(entry->data, EXIF_BYTE_ORDER_INTEL, ExifRational{dpi, 1});
    exif_entry_unref(entry);
    unsigned char* data = nullptr;
    unsigned size = 0;
    exif_data_save_data(exif, &data, &size);
    std::string block(reinterpret_cast<char*>(data), size);
    // The library allocates the saved block and leaves it to the caller; the string above already
    // has its copy.
    free(data);
    exif_data_unref(exif);
    return block;
}

TEST(JPEGInput, resolutionFromDensityOrExif)
{
    const fs::path dir = test::freshDir("jpeg");
    struct Row {
        const char* why;
        int unit, density;
        unsigned exifDpi;
        float expected;
    };
    // 118 dots per centimetre are 118 * 2.54 = 299.72 per inch. Unit 0 makes the density a mere
    // aspect ratio, so EXIF is asked next, and 72 is the last resort.
    const Row rows[] = {
        {"dots per inch", 1, 300, 0, 300.0f},
        {"dots per centimetre", 2, 118, 0, 299.72f},
        {"no unit, EXIF says 300", 0, 1, 300, 300.0f},
        {"no unit, no EXIF", 0, 1, 0, 72.0f},
        {"a density unit wins over EXIF", 1, 150, 300, 150.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        JpegSpec spec;
        spec.densityUnit = row.unit;
        spec.density = row.density;
        // 0 in the table stands for no EXIF block at all.
        if (row.exifDpi) spec.markers.push_back({JPEG_APP0 + 1, exifBlock(row.exifDpi)});
        const fs::path file = writeJpeg(dir / "r.jpg", spec);
        JPEGTilesProvider provider;
        ASSERT_TRUE(provider.open(file.string(), 2048, 2048));
        EXPECT_NEAR(provider.getResolution(), row.expected, 1e-3);
    }
}

TEST(JPEGInput, iccChunksAreReassembledInOrder)
{
    const fs::path dir = test::freshDir("icc");
    JpegSpec spec;
    // Stored as 2, 1, 3 with different lengths, so neither file order nor a fixed chunk size would
    // give the right profile.
    spec.markers = {{JPEG_APP0 + 2, iccChunk(2, 3, "BBBB")},
                    {JPEG_APP0 + 2, iccChunk(1, 3, "AAA")},
                    {JPEG_APP0 + 2, iccChunk(3, 3, "CC")}};
    JPEGTilesProvider provider;
    ASSERT_TRUE(provider.open(writeJpeg(dir / "icc.jpg", spec).string(), 2048, 2048));
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(provider.getICCProfile(data, length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "AAABBBBCC");

    // Removes the chunk numbered 2, which was stored first. Numbers 1 and 3 of 3 remain, and a
    // profile with a hole is withheld entirely.
    spec.markers.erase(spec.markers.begin());
    JPEGTilesProvider gap;
    ASSERT_TRUE(gap.open(writeJpeg(dir / "gap.jpg", spec).string(), 2048, 2048));
    EXPECT_FALSE(gap.getICCProfile(data, length)) << "chunk 2 missing";

    EXPECT_TRUE(assembleICCProfile({}).empty());
    // Twenty bytes are long enough for the header but do not carry the ICC signature.
    EXPECT_TRUE(assembleICCProfile({std::vector<std::uint8_t>(20, 0)}).empty());
    const std::string twice = iccChunk(1, 1, "X");
    const std::vector<std::uint8_t> chunk(twice.begin(), twice.end());
    EXPECT_TRUE(assembleICCProfile({chunk, chunk}).empty()) << "a sequence number seen twice";
}

TEST(JPEGInput, rowsCmykAndBrokenFiles)
{
    const fs::path dir = test::freshDir("rows");
    JpegSpec cmyk;
    cmyk.components = 4;
    cmyk.firstSample = 0;
    JPEGTilesProvider provider;
    ASSERT_TRUE(provider.open(writeJpeg(dir / "cmyk.jpg", cmyk).string(), 2048, 2048));
    EXPECT_TRUE(provider.isCMYK());
    EXPECT_EQ(*provider.getChannelNames(), (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    Bitmap tile(16, 8, 4, 8);
    ASSERT_TRUE(provider.readTileAt(0, 0, tile));
    EXPECT_EQ(tile.pixel(0, 0)[0], 255) << "CMYK samples are stored inverted";
    // Unlike the PNG provider, this one does not start over, so a caller has to keep the tile it
    // got.
    EXPECT_FALSE(provider.readTileAt(0, 0, tile)) << "rows are decoded once";

    // Our own writer's files read back.
    Bitmap grey = test::patternBitmap(16, 8, 1, 8);
    // A flat area survives lossy compression almost unchanged, which is why a tolerance of 1 is
    // enough.
    grey.fill(128);
    ASSERT_TRUE(writeJPEGFile((dir / "grey.jpg").string(), grey, 100, 96.0f));
    JPEGInput input((dir / "grey.jpg").string());
    ASSERT_TRUE(input.openFile());
    const auto image = input.readImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorModel, kColorGrey);
    EXPECT_NEAR(image->pixel(5, 5)[0], 128, 1);
    EXPECT_EQ(input.resolution, 96.0f);

    // Broken files: libjpeg's errors come back as answers; the process goes on.
    std::string bytes = test::readFile(dir / "cmyk.jpg");
    test::writeFile(dir / "cut.jpg", bytes.substr(0, bytes.size() / 2));
    JPEGTilesProvider cut;
    // A cut file may be refused by open or by the read, or may yield a partly decoded tile. The
    // outcome is left open on purpose; the check is that control returns here.
    if (cut.open((dir / "cut.jpg").string(), 2048, 2048)) (void)cut.readTileAt(0, 0, tile);
    // FF D8 starts a JPEG, and FF C0 announces a frame header whose length of 2 covers only the
    // length field itself. The explicit 14 keeps the zero byte from ending the string early.
    test::writeFile(dir / "junk.jpg", std::string("\xFF\xD8\xFF\xC0\x00\x02garbage", 14));
    JPEGTilesProvider junk;
    EXPECT_FALSE(junk.open((dir / "junk.jpg").string(), 2048, 2048) && junk.readTileAt(0, 0, tile));
}

} // namespace
