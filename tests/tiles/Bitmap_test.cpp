/*
 * Pins down the bitmap's memory layout, size limits, copying, clipping, channel edits, rotation
 * and colour lookup. Small pictures with known bytes are changed and then read back through the at
 * helper. The byte limit is state outside any one bitmap, so the test that lowers it must raise it
 * again for the tests after it.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "TileFixtures.h"
#include "tiles/Bitmap.h"

using namespace orvane;

namespace {

// Reads a single byte, so for 16-bit pictures s counts bytes and not channels; those tests use
// memcpy instead.
std::uint8_t at(const Bitmap& b, int x, int y, int s = 0) { return b.pixel(x, y)[s]; }

TEST(Bitmap, formatAndSizes)
{
    Bitmap standard;
    EXPECT_EQ(standard.width, 1);
    EXPECT_EQ(standard.samplesPerPixel, 4);
    EXPECT_EQ(standard.byteCount, 4u);

    Bitmap b;
    b.init(300, 200, 5, 16);
    // 5 channels of 2 bytes make 10 a pixel, 300 of them 3000 a row, and 200 rows 600000; the
    // capacity is 206 rows, 618000.
    EXPECT_EQ(b.bytesPerPixel, 10u);
    EXPECT_EQ(b.rowBytes, 3000);
    EXPECT_EQ(b.byteCount, 600000u);
    EXPECT_EQ(b.colorModel, kColorNColor);
    EXPECT_EQ(b.capacity(), 618000u) << "six spare rows after the image";

    Bitmap f(2, 2, 3, 32);
    EXPECT_TRUE(f.isFloat);
    EXPECT_EQ(f.colorModel, kColorUnset);
}

TEST(Bitmap, sizesFromFilesAreCheckedIn64Bits)
{
    // 8192 x 8192 x 32 channels x 16 bits is 4 GiB: a 32-bit product wraps to 0.
    EXPECT_EQ(bitmapBytesFor(8192, 8192, 32, 16), 0u);
    // The true product is 40000000000 bytes; wrapped to 32 bits it would be 1345294336, a
    // plausible size, so a check for zero alone would miss it.
    EXPECT_EQ(bitmapBytesFor(100000, 100000, 4, 8), 0u);
    EXPECT_EQ(bitmapBytesFor(10, 10, 33, 8), 0u) << "more channels than a bitmap holds";
    EXPECT_EQ(bitmapBytesFor(10, 10, 1, 1), 0u);
    EXPECT_EQ(bitmapBytesFor(-1, 10, 1, 8), 0u);
    // The result includes the spare rows: 10 rows of 10 bytes and six more make 160.
    EXPECT_EQ(bitmapBytesFor(10, 10, 1, 8), 160u);
}

TEST(Bitmap, outOfMemoryEndsTheProcessWithAFailureCode)
{
    // The picture below needs 40000 bytes, far over this limit. The exit happens in the death
    // test's child, so the parent lives on with the lowered limit and has to reset it afterwards.
    setBitmapByteLimit(1000);
    EXPECT_EXIT(
        {
            setMemoryAlertHandler([](const std::string& text, const std::string& title) {
                std::fprintf(stderr, "%s|%s", title.c_str(), text.c_str());
            });
            Bitmap b(100, 100, 4, 8);
        },
        ::testing::ExitedWithCode(1), "Memory Error\\|Very Low on Memory.\nThe application will Quit");
    setBitmapByteLimit(std::uint64_t(1) << 32);
}

TEST(Bitmap, copiesAndConversions)
{
    Bitmap source = test::patternBitmap(5, 4, 3, 8);
    source.colorModel = kColorRGB;
    const Bitmap copy(source);
    EXPECT_EQ(test::bitmapBytes(copy), test::bitmapBytes(source));
    EXPECT_EQ(copy.colorModel, kColorRGB);
    EXPECT_NE(copy.data, source.data);

    Bitmap wide(5, 4, 3, 16);
    wide.copyFrom(source);
    std::uint16_t w;
    std::memcpy(&w, wide.pixel(2, 1) + 2, 2);
    // The factor 257 maps the full range exactly: 255 * 257 = 65535. Byte offset 2 above is
    // channel 1 at two bytes a channel.
    EXPECT_EQ(w, at(source, 2, 1, 1) * 257) << "8 to 16 bits goes through the sampler";

    Bitmap other(6, 4, 3, 8);
    EXPECT_THROW(other.copyFrom(source), NotImplementedException);

    Bitmap shallow;
    shallow.shallowCopy(source);
    // The copy points into the source's buffer without owning it, so the source must outlive it.
    EXPECT_EQ(shallow.data, source.data);
    EXPECT_FALSE(shallow.ownsData);
}

TEST(Bitmap, blitClipsAtTheEdges)
{
    Bitmap source(1000, 300, 1, 8);
    source.fill(7);
    Bitmap tile(256, 256, 1, 8);
    tile.fill(0);
    // The source point is the fourth and fifth argument: from column 900 of 1000, columns 0 to 99
    // of the tile are filled.
    tile.blit(0, 0, source, 900, 0, 256, 256);
    EXPECT_EQ(at(tile, 99, 0), 7);
    EXPECT_EQ(at(tile, 100, 0), 0) << "only 100 columns lie in the source";

    tile.fill(0);
    tile.blit(0, 0, source, 1000, 0, 256, 256);
    EXPECT_EQ(at(tile, 0, 0), 0);

    // Different pixel sizes copy the smaller number of bytes, leaving the rest.
    Bitmap rgb(2, 1, 3, 8);
    rgb.fill(9);
    Bitmap grey(2, 1, 1, 8);
    grey.fill(1);
    rgb.blit(0, 0, grey, 0, 0, 2, 1);
    EXPECT_EQ(at(rgb, 1, 0, 0), 1);
    EXPECT_EQ(at(rgb, 1, 0, 1), 9);
}

TEST(Bitmap, channelOperations)
{
    Bitmap cmyk = test::patternBitmap(3, 2, 4, 8);
    Bitmap grey;
    cmyk.extractChannel(grey, 2);
    EXPECT_EQ(grey.samplesPerPixel, 1);
    EXPECT_EQ(grey.colorModel, kColorGrey);
    EXPECT_EQ(at(grey, 2, 1), at(cmyk, 2, 1, 2));

    Bitmap same;
    // Four channels are numbered 0 to 3, so 4 is the first index out of range.
    cmyk.extractChannel(same, 4);
    EXPECT_EQ(same.data, cmyk.data) << "out of range: a shared header copy";
    EXPECT_EQ(same.samplesPerPixel, 4);

    Bitmap six = test::patternBitmap(2, 2, 6, 8);
    EXPECT_EQ(six.colorModel, kColorNColor);
    Bitmap five;
    six.removeChannel(five, 1, false);
    EXPECT_EQ(five.samplesPerPixel, 5);
    EXPECT_EQ(five.colorModel, kColorNColor);
    EXPECT_EQ(at(five, 1, 1, 0), at(six, 1, 1, 0));
    // Channels above the removed one move down by one: old channel 2 is now channel 1.
    EXPECT_EQ(at(five, 1, 1, 1), at(six, 1, 1, 2));
    Bitmap four;
    six.firstFourChannels(four);
    EXPECT_EQ(four.colorModel, kColorCMYK);
    EXPECT_EQ(at(four, 1, 0, 3), at(six, 1, 0, 3));

    cmyk.fillChannel(2, -1);
    EXPECT_EQ(at(cmyk, 2, 1, 2), 255);
    EXPECT_EQ(at(cmyk, 0, 0, 2), 255);
    // Both values are taken before the swap, as it changes the picture in place.
    const std::uint8_t a = at(cmyk, 1, 1, 0), d = at(cmyk, 1, 1, 3);
    cmyk.swapChannels(0, 3);
    EXPECT_EQ(at(cmyk, 1, 1, 0), d);
    EXPECT_EQ(at(cmyk, 1, 1, 3), a);
    cmyk.swapChannels(0, 4); // out of range: nothing
    EXPECT_EQ(at(cmyk, 1, 1, 0), d);
}

TEST(Bitmap, flipsAndRotation)
{
    // 3 x 2:  1 2 3 / 4 5 6
    Bitmap b(3, 2, 1, 8);
    const std::uint8_t values[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(b.data, values, 6);
    Bitmap v(b);
    v.flipVertical();
    EXPECT_EQ(at(v, 0, 0), 4);
    Bitmap h(b);
    h.flipHorizontal();
    EXPECT_EQ(at(h, 0, 0), 3);
    EXPECT_EQ(at(h, 2, 1), 4);

    Bitmap r(b);
    // The whole result is 4 1 / 5 2 / 6 3.
    rotateBitmap(r, 90);
    ASSERT_EQ(r.width, 2);
    ASSERT_EQ(r.height, 3);
    // First row: the first column read from the bottom up.
    EXPECT_EQ(at(r, 0, 0), 4);
    EXPECT_EQ(at(r, 1, 0), 1);
    EXPECT_EQ(at(r, 0, 2), 6);
    Bitmap r270(b);
    // The whole result is 3 6 / 2 5 / 1 4.
    rotateBitmap(r270, 270);
    EXPECT_EQ(at(r270, 0, 0), 3);
    EXPECT_EQ(at(r270, 1, 2), 4);
    Bitmap r180(b);
    rotateBitmap(r180, 180);
    EXPECT_EQ(at(r180, 0, 0), 6);
    Bitmap r45(b);
    // An angle that is no quarter turn leaves the picture as it was.
    rotateBitmap(r45, 45);
    EXPECT_EQ(test::bitmapBytes(r45), test::bitmapBytes(b));
}

TEST(Bitmap, colourAtAPoint)
{
    Bitmap b(4, 3, 4, 16);
    b.fill(0);
    const std::uint16_t corner[4] = {65535, 0, 32768, 65535};
    std::memcpy(b.pixel(3, 2), corner, 8);
    float r = -1, g = -1, bl = -1, a = -1;
    // Coordinates are fractions of the picture, and 1.0 is still inside: it gives the last pixel,
    // (3, 2). Anything above, such as 1.01, is refused.
    ASSERT_TRUE(b.getColorAt(1.0f, 1.0f, r, g, bl, a));
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_NEAR(bl, 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FALSE(b.getColorAt(1.01f, 0.5f, r, g, bl, a));

    Bitmap grey(1, 1, 1, 8);
    grey.data[0] = 51;
    ASSERT_TRUE(grey.getColorAt(0, 0, r, g, bl, a));
    // 51 / 255 = 0.2; the grey value is also given as green, and a picture without alpha reads as
    // opaque.
    EXPECT_FLOAT_EQ(g, 0.2f);
    EXPECT_FLOAT_EQ(a, 1.0f);
}

} // namespace
