/*
 * Follows a picture from disk to the screen: loadBitmapFile turns a file into a Bitmap,
 * qvlOSBitmapWin32::load converts that into 32-bit device pixels, and draw places them in a window
 * or in an off-screen bitmap of the window's size. Small pictures with known bytes are built in
 * memory, so the expected pixels can be written out in full. Failures are expected as empty
 * pointers, false or 0, not as exceptions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "PictureFixtures.h"
#include "support/TempRoot.h"
#include "tiles/JPEGInput.h"
#include "tiles/OSBitmap.h"
#include "tiles/OSWindow.h"
#include "tiles/TIFFOutput.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Copies no more than the bitmap holds, and a shorter list leaves the remaining bytes as the
// constructor left them. An empty list skips the copy, which suits tests that care only about the
// size.
std::shared_ptr<Bitmap> bitmapOf(int width, int height, int samples, int bits, int model,
                                 const std::vector<std::uint8_t>& bytes)
{
    auto b = std::make_shared<Bitmap>(width, height, samples, bits);
    b->colorModel = model;
    if (!bytes.empty()) std::memcpy(b->data, bytes.data(), std::min<std::size_t>(bytes.size(), b->byteCount));
    return b;
}

// The arguments go red, green, blue, alpha, but the word is 0xAARRGGBB, which lies in
// little-endian memory as B, G, R, A. For example (200, 100, 50, 128) gives 0x80C86432.
std::uint32_t bgra(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

TEST(LoadBitmapFile, widensRgbAndKeepsOtherLayouts)
{
    auto dir = test::freshDir("pictures");
    ASSERT_TRUE(test::writePng(dir / "rgb.png", 3, 2, 3, test::rgbPattern(3, 2)));
    auto rgb = loadBitmapFile((dir / "rgb.png").string());
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->samplesPerPixel, 4);
    EXPECT_EQ(rgb->bitsPerSample, 8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* p = rgb->pixel(x, y);
            EXPECT_EQ(p[0], x * 7);
            EXPECT_EQ(p[1], y * 11);
            EXPECT_EQ(p[2], x + y);
            EXPECT_EQ(p[3], 255) << "alpha everywhere";
        }

    // Two pixels with low alpha values: the colours must come back exactly, so loading may not
    // premultiply them.
    std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(test::writePng(dir / "rgba.png", 2, 1, 4, rgba));
    auto four = loadBitmapFile((dir / "rgba.png").string());
    ASSERT_TRUE(four);
    EXPECT_EQ(four->samplesPerPixel, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(four->data, four->data + 8), rgba);

    Bitmap wide(4, 2, 3, 16);
    wide.colorModel = kColorRGB;
    for (std::uint64_t i = 0; i < wide.byteCount; ++i) wide.data[i] = std::uint8_t(i * 13);
    {
        TIFFOutput out;
        out.path = (dir / "wide.tif").string();
        ASSERT_TRUE(out.write(wide, 1, 72));
    }
    auto tiff = loadBitmapFile((dir / "wide.tif").string());
    ASSERT_TRUE(tiff);
    // Widening to four samples is for 8-bit RGB; this picture keeps its three.
    EXPECT_EQ(tiff->samplesPerPixel, 3);
    EXPECT_EQ(tiff->bitsPerSample, 16) << "16-bit RGB comes back as read";
}

TEST(LoadBitmapFile, readerChoiceAndFailures)
{
    auto dir = test::freshDir("choice");
    Bitmap photo(8, 8, 3, 8);
    photo.colorModel = kColorRGB;
    photo.fill(120);
    ASSERT_TRUE(writeJPEGFile((dir / "photo.jpg").string(), photo, 90, 72));
    // The bytes are identical, so only the case of the extension can make the two results differ.
    fs::copy_file(dir / "photo.jpg", dir / "picture.JPG");
    EXPECT_TRUE(loadBitmapFile((dir / "photo.jpg").string()));
    EXPECT_FALSE(loadBitmapFile((dir / "picture.JPG").string())) << "upper case goes to the TIFF reader";
    test::writeFile(dir / "empty.png", "");
    test::writeFile(dir / "noextension", "x");
    // The signature is correct and the rest is not, so this gets past a check of the first eight
    // bytes and has to fail later, still with an empty pointer.
    test::writeFile(dir / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    EXPECT_FALSE(loadBitmapFile((dir / "empty.png").string()));
    EXPECT_FALSE(loadBitmapFile((dir / "noextension").string()));
    EXPECT_FALSE(loadBitmapFile((dir / "missing.png").string()));
    EXPECT_FALSE(loadBitmapFile((dir / "broken.png").string()));
    auto fresh = makeSharedBitmap();
    EXPECT_EQ(fresh->width, 1);
    EXPECT_EQ(fresh->samplesPerPixel, 4);
}

TEST(OSBitmap, hotSpotDefaultsToTheCentre)
{
    qvlOSBitmapWin32 a;
    ASSERT_TRUE(a.load(bitmapOf(5, 3, 4, 8, kColorRGB, {}), false));
    // The middle of columns 0 to 4 is 2, and the middle of rows 0 to 2 is 1.
    EXPECT_FLOAT_EQ(a.hotspotX, 2);
    EXPECT_FLOAT_EQ(a.hotspotY, 1);
    // The second argument of load decides whether device pixels are made at all.
    EXPECT_FALSE(a.deviceBitmap);
    qvlOSBitmapWin32 b;
    // One coordinate set beforehand switches the default off for both, so X stays 0 instead of
    // becoming 2.
    b.hotspotY = 4;
    ASSERT_TRUE(b.load(bitmapOf(5, 3, 4, 8, kColorRGB, {}), false));
    EXPECT_FLOAT_EQ(b.hotspotX, 0);
    EXPECT_FLOAT_EQ(b.hotspotY, 4);
}

TEST(OSBitmap, deviceBitmapConversions)
{
    struct Case {
        const char* why;
        std::shared_ptr<Bitmap> source;
        bool premultiply;
        std::vector<std::uint32_t> expected;
    };
    // Full black in CMYK gives mid grey 128, not 0, while full cyan takes red down to 0.
    // Premultiplying by alpha 128 gives 200 * 128 / 255 = 100, and likewise 50 and 25. In the
    // 16-bit row the low byte comes first, so 0x34FF yields 0x34: the low byte is dropped, not
    // rounded. Layouts without alpha get 255.
    const Case cases[] = {
        {"CMYK white, black, cyan",
         bitmapOf(3, 1, 4, 8, kColorCMYK, {0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0}), false,
         {bgra(255, 255, 255, 255), bgra(128, 128, 128, 255), bgra(0, 255, 255, 255)}},
        {"RGBA premultiplied", bitmapOf(1, 1, 4, 8, kColorRGB, {200, 100, 50, 128}), true, {bgra(100, 50, 25, 128)}},
        {"RGBA as it is", bitmapOf(1, 1, 4, 8, kColorRGB, {200, 100, 50, 128}), false, {bgra(200, 100, 50, 128)}},
        {"grey has one byte a pixel", bitmapOf(2, 1, 1, 8, kColorGrey, {10, 250}), false,
         {bgra(10, 10, 10, 255), bgra(250, 250, 250, 255)}},
        {"grey with alpha", bitmapOf(1, 1, 2, 8, kColorGrey, {90, 30}), false, {bgra(90, 90, 90, 30)}},
        {"16-bit RGB takes the high bytes", bitmapOf(1, 1, 3, 16, kColorRGB, {0x00, 0xAB, 0x00, 0x12, 0xFF, 0x34}),
         false, {bgra(0xAB, 0x12, 0x34, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        qvlOSBitmapWin32 bitmap;
        // Has to be set before load, because load does the conversion.
        bitmap.premultiplyAlpha = c.premultiply;
        ASSERT_TRUE(bitmap.load(c.source, true));
        ASSERT_TRUE(bitmap.deviceBitmap);
        EXPECT_EQ(bitmap.deviceBitmap->pixels, c.expected);
    }
    qvlOSBitmapWin32 none;
    EXPECT_FALSE(none.load(nullptr, true));
}

TEST(OSBitmap, centredSpansCropEvenlyOrCentre)
{
    // At scale 2 the 100 source pixels need 200 but only 150 fit, so 150 / 2 = 75 are shown,
    // starting at (100 - 75) / 2 = 12.
    TransferSpan x = centredSpan(100, 150, 2);
    EXPECT_EQ(x.destination, 0);
    EXPECT_EQ(x.destinationLength, 150);
    EXPECT_EQ(x.source, 12);
    EXPECT_EQ(x.sourceLength, 75);
    // Here 200 fit into 300, so the whole source is used and the margin is (300 - 200) / 2 = 50.
    TransferSpan y = centredSpan(100, 300, 2);
    EXPECT_EQ(y.destination, 50);
    EXPECT_EQ(y.destinationLength, 200);
    EXPECT_EQ(y.source, 0);
    EXPECT_EQ(y.sourceLength, 100);
}

TEST(OSBitmap, offScreenDrawingFillsAWindowSizedBitmap)
{
    qvlOSWindowWin32 window; // never created: the off-screen form needs only its size
    window.width = 4;
    window.height = 2;
    qvlOSBitmapWin32 bitmap;
    bitmap.stretchToWindow = true;
    // Red and blue side by side; stretched from 2 x 1 to 4 x 2, each pixel covers two columns and
    // both rows.
    ASSERT_TRUE(bitmap.load(bitmapOf(2, 1, 4, 8, kColorRGB, {255, 0, 0, 255, 0, 0, 255, 255}), true));
    EXPECT_EQ(bitmap.draw(&window, true), 1);
    ASSERT_TRUE(bitmap.windowBitmap);
    const std::uint32_t red = bgra(255, 0, 0, 255), blue = bgra(0, 0, 255, 255);
    EXPECT_EQ(bitmap.windowBitmap->pixels, (std::vector<std::uint32_t>{red, red, blue, blue, red, red, blue, blue}));

    bitmap.stretchToWindow = false;
    EXPECT_EQ(bitmap.draw(&window, true), 1);
    // The left margin is (4 - 2) / 2 = 1 and the top margin (2 - 1) / 2 truncates to 0. The zeros
    // also show that nothing of the stretched drawing before it remains.
    EXPECT_EQ(bitmap.windowBitmap->pixels, (std::vector<std::uint32_t>{0, red, blue, 0, 0, 0, 0, 0}))
        << "centred at scale 1, the rest left clear";
    EXPECT_EQ(bitmap.draw(&window, false), 0) << "no paint cycle";
    // Without device pixels there is nothing to draw from, so even the off-screen form answers 0.
    bitmap.releaseDeviceBitmaps();
    EXPECT_EQ(bitmap.draw(&window, true), 0);
}
