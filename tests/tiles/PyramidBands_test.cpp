// A large striped TIFF decoded on several workers and its levels halved in
// bands give the pixels of the one-thread path.

#include <tiffio.h>

#include <gtest/gtest.h>

#include "PoisonedArrays.h"
#include "PyramidFixtures.h"
#include "TileFixtures.h"
#include "support/TempRoot.h"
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
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(rows));
    for (int y = 0; y < image.height; ++y) TIFFWriteScanline(t, image.pixel(0, y), std::uint32_t(y), 0);
    TIFFClose(t);
    return file;
}

// Every tile of every level, as the image reads them, in one byte string.
std::string everyTile(const std::string& file)
{
    std::unique_ptr<QVLImageProvider> provider = createImageProvider(file);
    EXPECT_TRUE(provider && provider->open(file, 512, 512));
    if (!provider) return {};
    QVLImage image;
    image.channelOrder = "cabd";
    std::string bytes;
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
        const std::string serial = everyTile(file);
        setImageWorkerCount(7);
        const std::string banded = everyTile(file);
        setImageWorkerCount(0);
        ASSERT_FALSE(serial.empty());
        EXPECT_TRUE(serial == banded) << "the banded pyramid differs";
        // And the first level is what libtiff itself decodes.
        const std::vector<std::uint8_t> reference = test::libtiffPixels(file);
        std::unique_ptr<QVLImageProvider> provider = createImageProvider(file);
        ASSERT_TRUE(provider->open(file, 512, 512));
        Bitmap level(1500, 1100, 4, bits);
        ASSERT_TRUE(provider->readLevel(level, 0, 0));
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
        test::thePoisonedArrays = true;
        const std::unique_ptr<Bitmap> image = input.readImage(0);
        test::thePoisonedArrays = false;
        ASSERT_TRUE(image);
        for (int y : {0, 319, 384, 1099})
            EXPECT_EQ(std::memcmp(image->pixel(0, y), source.pixel(0, y), std::size_t(source.rowBytes)), 0) << y;
        for (int y : {320, 350, 383})
            for (int x : {0, 777, 1499}) EXPECT_EQ(image->pixel(x, y)[2], 0) << x << "," << y;
    }
    setImageWorkerCount(0);
}

} // namespace
} // namespace orvane
