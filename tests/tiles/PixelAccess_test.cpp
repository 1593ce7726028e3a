/*
 * Works through sample conversion, sampling at fractional positions, halving and tinting on
 * bitmaps of a few pixels, so that each expected number can be checked by hand. Each test makes
 * its own bitmaps, writes raw samples through data and reads the results back the same way.
 * Samples wider than a byte go through memcpy because data points to bytes.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "TileFixtures.h"
#include "tiles/PixelAccess.h"

using namespace orvane;

namespace {

TEST(PixelAccess, conversionScales)
{
    struct Row {
        const char* why;
        int fromBits, toBits;
        float in, expected;
    };
    // 0x80 * 257 is 0x8080, so full scale stays full scale. The float row tells rounding from
    // truncation: 0.5 * 255 = 127.5 must give 128, not 127.
    const Row rows[] = {
        {"8 to 16 bits repeats the byte", 8, 16, 0x80, 0x8080},
        {"16 to 8 bits keeps the high byte", 16, 8, 0x80FF, 0x80},
        {"8 bits to float is 0..1", 8, 32, 255, 1.0f},
        {"float to 8 bits rounds", 32, 8, 0.5f, 128},
        {"16 bits to float", 16, 32, 65535, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Bitmap from(1, 1, 1, row.fromBits), to(1, 1, 1, row.toBits);
        if (row.fromBits == 8) from.data[0] = std::uint8_t(row.in);
        if (row.fromBits == 16) {
            const auto w = std::uint16_t(row.in);
            std::memcpy(from.data, &w, 2);
        }
        if (row.fromBits == 32) std::memcpy(from.data, &row.in, 4);
        to.copyFrom(from);
        float got = 0;
        if (row.toBits == 8) got = to.data[0];
        if (row.toBits == 16) {
            std::uint16_t w;
            std::memcpy(&w, to.data, 2);
            got = w;
        }
        if (row.toBits == 32) std::memcpy(&got, to.data, 4);
        EXPECT_FLOAT_EQ(got, row.expected);
    }
}

TEST(PixelAccess, conversionWritesOnlyTheSharedChannels)
{
    Bitmap rgb(2, 1, 3, 8), rgba(2, 1, 4, 8);
    rgb.fill(10);
    rgba.fill(99);
    rgba.convertFrom(rgb, 0);
    EXPECT_EQ(rgba.data[2], 10);
    EXPECT_EQ(rgba.data[3], 99) << "channel 3 stays";
    EXPECT_EQ(rgba.data[7], 99);

    // firstChannel picks where the source is read from.
    Bitmap cmyk = test::patternBitmap(2, 1, 4, 8);
    Bitmap two(2, 1, 2, 8);
    // Two channels read from source channel 2 on: data[3] is channel 1 of the second pixel and
    // comes from source byte 4 + 2 + 1 = 7.
    two.convertFrom(cmyk, 2);
    EXPECT_EQ(two.data[0], cmyk.data[2]);
    EXPECT_EQ(two.data[3], cmyk.data[7]);
}

TEST(PixelAccess, positionedAccessAndSamplers)
{
    // 2 x 1 grey: 0 and 200 (float values x 257).
    Bitmap b(2, 1, 1, 8);
    b.data[0] = 0;
    b.data[1] = 200;
    PixelAccessBilinear bilinear(b, 0);
    float v[4];
    // Pixel centres lie at halves, so 0.5 is pixel 0 alone and 1.0 is halfway: (0 + 200) / 2 =
    // 100. At 2.0 half the weight falls outside the bitmap.
    ASSERT_TRUE(bilinear.sample(0.5f, 0.5f, v));
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    ASSERT_TRUE(bilinear.sample(1.0f, 0.5f, v));
    EXPECT_FLOAT_EQ(v[0], 100.0f * 257);
    ASSERT_TRUE(bilinear.sample(2.0f, 0.5f, v));
    EXPECT_FLOAT_EQ(v[0], 100.0f * 257) << "the missing neighbour at the edge counts as 0";
    EXPECT_FALSE(bilinear.sample(-1.0f, 0.5f, v));
    int iv[4];
    ASSERT_TRUE(bilinear.sampleInt(1.25f, 0.5f, iv));
    EXPECT_EQ(iv[0], 38550); // u = 0.75: a quarter of pixel 0, three quarters of pixel 1

    PixelAccessNearestNeighbor nearest(b, 0);
    // Here whole numbers are the pixels themselves, without the half-pixel shift of the bilinear
    // sampler: 0.6 goes to column 1, and 1.6 to column 2, which a width of 2 does not have.
    ASSERT_TRUE(nearest.sample(0.6f, 0.0f, v));
    EXPECT_FLOAT_EQ(v[0], 200.0f * 257);
    EXPECT_FALSE(nearest.sample(1.6f, 0.0f, v));
    const int write[1] = {65535};
    EXPECT_TRUE(nearest.setPixelInt(0, 0, write));
    EXPECT_EQ(b.data[0], 255);
    EXPECT_FALSE(nearest.setPixelInt(2, 0, write));
    EXPECT_FALSE(nearest.getPixelInt(0, -1, iv));
}

TEST(PixelAccess, halvingAndLevels)
{
    // The mean of each 2 x 2 block, rounded to nearest (halves up): a
    // truncated mean darkens every level by half a step on average.
    struct Block {
        int bits;
        unsigned values[4], mean;
    };
    // 3 + 3 + 3 + 2 = 11 gives 2.75, so 3; 1 + 2 + 3 + 4 = 10 gives 2.5, so 3 as well. Four
    // samples of 65535 add up to 262140, so the sum needs more than 16 bits.
    const Block blocks[] = {
        {8, {3, 3, 3, 2}, 3},       {8, {1, 2, 3, 4}, 3},         {8, {0, 0, 0, 1}, 0},
        {8, {0, 0, 1, 1}, 1},       {8, {255, 255, 255, 254}, 255}, {8, {0, 0, 0, 0}, 0},
        {16, {3, 3, 3, 2}, 3},      {16, {1, 2, 3, 4}, 3},        {16, {65535, 65535, 65535, 65534}, 65535},
        {16, {65535, 65535, 65535, 65535}, 65535},
    };
    for (const Block& b : blocks) {
        SCOPED_TRACE(::testing::Message() << b.bits << " bits, " << b.values[0] << " " << b.values[1] << " "
                                          << b.values[2] << " " << b.values[3]);
        Bitmap block(2, 2, 1, b.bits);
        for (int i = 0; i < 4; ++i) {
            if (b.bits == 8) {
                block.data[i] = std::uint8_t(b.values[i]);
            } else {
                const std::uint16_t w = std::uint16_t(b.values[i]);
                std::memcpy(block.data + 2 * i, &w, 2);
            }
        }
        const auto half = halveBitmap(block);
        std::uint16_t got = half->data[0];
        if (b.bits == 16) std::memcpy(&got, half->data, 2);
        EXPECT_EQ(got, b.mean);
    }

    // An odd last column or row has no partner and is dropped: 5 x 3 becomes 2 x 1.
    const auto odd = halveBitmap(Bitmap(5, 3, 4, 16));
    EXPECT_EQ(odd->width, 2);
    EXPECT_EQ(odd->height, 1);

    struct Row {
        int w, h, levels;
    };
    // Levels are counted until the longer side fits 256: 1000, 500, 250 makes three, and 257 needs
    // a second level although the height is only 10.
    for (const Row row : {Row{1000, 700, 3}, Row{5000, 3000, 6}, Row{256, 256, 1}, Row{257, 10, 2}}) {
        EXPECT_EQ(countPyramidLevels(row.w, row.h, 256), row.levels) << row.w << " x " << row.h;
    }

    auto level0 = std::make_shared<Bitmap>(256, 256, 4, 8);
    level0->colorModel = kColorCMYK;
    Mipmap mipmap(level0, 256);
    EXPECT_EQ(mipmap.getNumLevels(), 1);
    ASSERT_TRUE(mipmap.buildLevel(1)) << "one level beyond the counted ones is accepted";
    EXPECT_EQ(mipmap.getWidth(), 128);
    EXPECT_EQ(mipmap.levelBitmap().colorModel, kColorCMYK);
    // A refused level leaves the current one in place, which the next line relies on.
    EXPECT_FALSE(mipmap.buildLevel(2));
    EXPECT_EQ(mipmap.getLevel(), 1);
}

TEST(PixelAccess, tintedCopy)
{
    auto source = std::make_shared<Bitmap>(1, 1, 4, 8);
    const std::uint8_t pixel[] = {200, 100, 50, 255};
    std::memcpy(source->data, pixel, 4);
    ResampledBitmap widget;
    widget.setSource(source);
    // 200 * 2 = 400 is over 255, so all three colours shrink by 255 / 400 to keep their ratio: 100
    // becomes 63.75 and 50 becomes 31.875, both cut to whole numbers. Channel 3 takes the last
    // gain alone: 127.5, cut to 127.
    widget.resampleBitmap(-1, -1, 2.0f, 1.0f, 1.0f, 0.5f);
    const auto out = widget.output();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->data[0], 255);
    EXPECT_EQ(out->data[1], 63);
    EXPECT_EQ(out->data[2], 31);
    EXPECT_EQ(out->data[3], 127);
    // The size -1, -1 above meant the source's own 1 x 1, so this call asks for nothing new.
    widget.resampleBitmap(1, 1, 2.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(widget.output(), out) << "same size and gains: the copy is kept";
    widget.resampleBitmap(2, 2, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_NE(widget.output(), out);
    EXPECT_EQ(widget.output()->width, 2);
}

} // namespace
