// A large striped TIFF decoded on several workers and its levels halved in
// bands give the pixels of the one-thread path; the levels are those vips
// makes of the same file.

#include <tiffio.h>

#include <gtest/gtest.h>

#include "PoisonedArrays.h"
#include "PyramidFixtures.h"
#include "TileFixtures.h"
#include "support/TempRoot.h"
#include "tiles/JPEGInput.h"
#include "tiles/PixelAccess.h"
#include "tiles/QVLImage.h"
#include "tiles/TIFFInput.h"

namespace orvane {
namespace {

// LZW with the horizontal predictor in strips of `rows` rows, as the proof
// servers' and the benchmark's files are written.
std::string writeStripedTiff(const Bitmap& image, const std::string& name, int rows)
{
    const std::string file = (test::freshDir("bands") / name).string();
    TIFF* t = TIFFOpen(file.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(image.samplesPerPixel));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(image.bitsPerSample));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The compression has to be set before the predictor, because libtiff knows the predictor tag
    // only once a codec that uses it is chosen.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(rows));
    // Compressed rows go in from top to bottom. An image of 1100 rows in strips of 64 ends up with
    // 18 strips, the last one 12 rows high.
    for (int y = 0; y < image.height; ++y) TIFFWriteScanline(t, image.pixel(0, y), std::uint32_t(y), 0);
    TIFFClose(t);
    return file;
}

// Every tile of every level, as the image reads them, in one byte string.
std::string everyTile(const std::string& file)
{
    std::unique_ptr<QVLImageProvider> provider = createImageProvider(file);
    EXPECT_TRUE(provider && provider->open(file, 512, 512));
    // The empty string is what the caller's check on the serial run catches; otherwise two failed
    // runs would compare as equal.
    if (!provider) return {};
    QVLImage image;
    image.channelOrder = "cabd";
    std::string bytes;
    // The fixed order of levels, rows and columns is what makes two results comparable byte by
    // byte. Width and height are asked for again at each level; 1500 x 1100 gives 6 x 5 tiles at
    // full size.
    for (int level = 0; level < provider->getNumLevels(); ++level) {
        EXPECT_TRUE(provider->setLevel(level));
        for (int y = 0; y < provider->getHeight(); y += 256)
            for (int x = 0; x < provider->getWidth(); x += 256) {
                const std::unique_ptr<Bitmap> tile = QVLImage::makeTileBitmap(*provider);
                EXPECT_TRUE(provider->readTileAt(x, y, *tile));
                image.applyChannelOrder(*tile);
                bytes.append(reinterpret_cast<const char*>(tile->data), std::size_t(tile->byteCount));
            }
    }
    return bytes;
}

TEST(PyramidBands, giveThePixelsOfOneThread)
{
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const Bitmap source = test::patternBitmap(1500, 1100, 4, bits, bits);
        const std::string file = writeStripedTiff(source, "image" + std::to_string(bits) + ".tif", 64);
        setImageWorkerCount(1);
        // Each call opens the file with a new provider, so nothing the provider holds from this
        // run reaches the one with seven workers.
        const std::string serial = everyTile(file);
        setImageWorkerCount(7);
        const std::string banded = everyTile(file);
        // Set back before the first ASSERT, which could leave the test with seven workers still in
        // force for the tests after it.
        setImageWorkerCount(0);
        ASSERT_FALSE(serial.empty());
        // Compared as a plain condition so that a failure does not print both strings, which hold
        // millions of bytes.
        EXPECT_TRUE(serial == banded) << "the banded pyramid differs";
        // And the first level is what libtiff itself decodes.
        const std::vector<std::uint8_t> reference = test::libtiffPixels(file);
        std::unique_ptr<QVLImageProvider> provider = createImageProvider(file);
        ASSERT_TRUE(provider->open(file, 512, 512));
        Bitmap level(1500, 1100, 4, bits);
        ASSERT_TRUE(provider->readLevel(level, 0, 0));
        // One and seven workers could agree on the same mistake; libtiff's own decoding is the
        // independent check for the full-size level.
        EXPECT_TRUE(test::bitmapBytes(level) == reference);
    }
}

// Strips decode straight into the image without clearing it first: what a
// broken strip leaves must be cleared by the decoder, on every worker.
TEST(PyramidBands, aBrokenStripLeavesNoGarbage)
{
    const Bitmap source = test::patternBitmap(1500, 1100, 4, 8, 3);
    const std::string file = (test::freshDir("broken") / "broken.tif").string();
    TIFF* t = TIFFOpen(file.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1500u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1100u);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64u);
    for (std::uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
        const std::uint32_t rows = std::min<std::uint32_t>(64, 1100 - s * 64);
        if (s == 5) {
            const char junk[] = "not LZW at all";
            // A raw write stores the bytes without running the encoder, so the file lists strip 5
            // like its neighbours while its data is no LZW stream. The strip covers rows 320 to
            // 383.
            TIFFWriteRawStrip(t, s, const_cast<char*>(junk), sizeof junk);
        } else {
            TIFFWriteEncodedStrip(t, s, source.pixel(0, int(s * 64)), tmsize_t(rows) * source.rowBytes);
        }
    }
    TIFFClose(t);
    for (const int workers : {1, 6}) {
        SCOPED_TRACE(workers);
        setImageWorkerCount(workers);
        TIFFInput input(file);
        // The flag is up only during the read and goes down before the first ASSERT, so a failure
        // cannot leave it set for other tests.
        test::thePoisonedArrays = true;
        const std::unique_ptr<Bitmap> image = input.readImage(0);
        test::thePoisonedArrays = false;
        ASSERT_TRUE(image);
        // Rows 319 and 384 touch the broken strip from above and below, and 0 and 1099 are the
        // ends of the image: the damage must stay within its strip.
        for (int y : {0, 319, 384, 1099})
            EXPECT_EQ(std::memcmp(image->pixel(0, y), source.pixel(0, y), std::size_t(source.rowBytes)), 0) << y;
        // First, middle and last row of the broken strip, each at the first, a middle and the last
        // column.
        for (int y : {320, 350, 383})
            for (int x : {0, 777, 1499}) EXPECT_EQ(image->pixel(x, y)[2], 0) << x << "," << y;
    }
    setImageWorkerCount(0);
}

// The photograph of lomiri-wallpapers-16.04 in CMYK (grey replaced into K),
// its top left width x height; at 16 bits each sample gets low bits of its
// own, so every rounding shows.
Bitmap photographCMYK(int bits, int width, int height)
{
    // The photograph is decoded once and shared by both bit depths; a failed decode is kept too,
    // and each call then returns an empty bitmap.
    static const std::shared_ptr<Bitmap> rgb = [] {
        JPEGInput jpeg("/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg");
        EXPECT_TRUE(jpeg.openFile()) << "lomiri-wallpapers-16.04 is missing (scripts/setup installs it)";
        jpeg.readHeader();
        return jpeg.readImage();
    }();
    EXPECT_TRUE(rgb && rgb->samplesPerPixel == 3 && rgb->width >= width && rgb->height >= height);
    if (!rgb || rgb->samplesPerPixel != 3 || rgb->width < width || rgb->height < height) return Bitmap(0, 0, 4, bits);
    Bitmap cmyk(width, height, 4, bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = rgb->pixel(x, y);
            const int c = 255 - p[0], m = 255 - p[1], yl = 255 - p[2];
            // The part common to all three inks moves into K. RGB 200, 150, 100 gives 55, 105, 155
            // before and C 0, M 50, Y 100, K 55 after, so at least one of the three is zero.
            const int k = std::min({c, m, yl});
            const int inks[4] = {c - k, m - k, yl - k, k};
            std::uint8_t* q = cmyk.pixel(x, y);
            for (int s = 0; s < 4; ++s) {
                if (bits == 8) {
                    q[s] = std::uint8_t(inks[s]);
                } else {
                    // The ink value is the high byte and a pattern of position and sample the low
                    // one: x 1, y 2, s 3 adds 31 + 34 + 21 = 86. The largest result is 255 * 256 +
                    // 255 = 65535, which still fits.
                    const std::uint16_t w = std::uint16_t(inks[s] * 256 + ((x * 31 + y * 17 + s * 7) & 0xFF));
                    std::memcpy(q + 2 * s, &w, 2);
                }
            }
        }
    return cmyk;
}

TEST(PyramidBands, levelsAreThoseVipsMakes)
{
    ASSERT_TRUE(test::haveTool("vips")) << "libvips-tools is missing (scripts/setup installs it)";
    // Odd sizes: a last row or column that no level reaches.
    struct Size {
        int bits, width, height;
    };
    // With halves rounded down, 1201 x 899 goes to 600 x 449, 300 x 224 and 150 x 112, so odd
    // sizes occur below the first level too, and the smaller image just reaches the four levels
    // asked for below.
    for (const Size size : {Size{8, 3263, 2447}, Size{16, 1201, 899}}) {
        const int bits = size.bits;
        SCOPED_TRACE(bits);
        const Bitmap source = photographCMYK(bits, size.width, size.height);
        ASSERT_EQ(source.width, size.width);
        const std::string file = writeStripedTiff(source, "photo" + std::to_string(bits) + ".tif", 128);
        const std::string theirs = (test::freshDir("vips") / "pyramid.tif").string();
        ASSERT_EQ(test::runTool({"vips", "tiffsave", file, theirs, "--tile", "--pyramid", "--tile-width", "256",
                                 "--tile-height", "256"}),
                  0);
        std::unique_ptr<QVLImageProvider> provider = createImageProvider(file);
        ASSERT_TRUE(provider && provider->open(file, 512, 512));
        TIFF* t = TIFFOpen(theirs.c_str(), "r");
        ASSERT_TRUE(t);
        // vips stores each pyramid level as a directory of its own, so the directory count is the
        // level count and the level number serves as the directory index further down.
        const int levels = TIFFNumberOfDirectories(t);
        TIFFClose(t);
        ASSERT_GE(levels, 4);
        // The provider may go on to smaller levels than vips does; those are not compared.
        ASSERT_GE(provider->getNumLevels(), levels);
        for (int level = 0; level < levels; ++level) {
            SCOPED_TRACE(level);
            ASSERT_TRUE(provider->setLevel(level));
            Bitmap ours(provider->getWidth(), provider->getHeight(), 4, bits);
            ASSERT_TRUE(provider->readLevel(ours, 0, 0));
            const std::vector<std::uint8_t> expected = test::libtiffPixels(theirs, level);
            // Sizes are checked first, so a level with other dimensions is reported as such and
            // not as differing pixels.
            ASSERT_EQ(expected.size(), std::size_t(ours.byteCount)) << "vips made another size";
            EXPECT_TRUE(test::bitmapBytes(ours) == expected) << "the level differs from vips'";
        }
    }
}

} // namespace
} // namespace orvane
