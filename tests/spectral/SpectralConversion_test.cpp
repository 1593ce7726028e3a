/*
 * Checks the conversion of spectral pixels to 16-bit colour values and 8-bit display bytes,
 * together with the helpers that reshape spectral images. A conversion gets its pixels and count
 * as plain fields, setup derives band weights and white scale from light and observer, and convert
 * then writes four channels per pixel. The reshaping helpers take a unique_ptr by reference and
 * empty it only when they use the image up.
 */
#include "spectral/SpectralConversion.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvane {
namespace {

TEST(SpectralConversion, bandsUsedPerLight)
{
    struct Case {
        int illuminant;
        int bands;
    };
    for (const Case& c : {Case{kIlluminantD50, 31}, Case{kIlluminantF2, 31}, Case{kIlluminantUV, 31},
                          Case{kIlluminantD65, 31}}) {
        SCOPED_TRACE(c.illuminant);
        SpectralConversion conversion;
        conversion.setup(builtinIlluminants(), c.illuminant, builtinObservers(), kObserver2Degree);
        EXPECT_EQ(conversion.bandCount, c.bands);
        EXPECT_EQ(conversion.firstBand, 0);
    }
    SpectralConversion d65;
    d65.setup(builtinIlluminants(), kIlluminantD65, builtinObservers(), kObserver2Degree);
    // The scale is the reciprocal of the light's white: 1 / 1.0520778 is 0.9505, the X of D65 when
    // Y is 1.
    EXPECT_FLOAT_EQ(d65.whiteScale[0], 1.0520778f);
    SpectralConversion absent;
    // An unknown light is no exception: no bands and no weights are the sign a caller has to look
    // for.
    absent.setup(builtinIlluminants(), 42, builtinObservers(), kObserver2Degree);
    EXPECT_EQ(absent.bandCount, 0);
    EXPECT_FALSE(absent.weights);
}

TEST(SpectralConversion, gammaTableEnds)
{
    SpectralConversion conversion;
    conversion.fillGammaTable();
    EXPECT_EQ(conversion.gammaTable[0], 0);
    // Indexed by 16-bit linear light. Half light gives 186, as 255 * 0.5^(1/2.2) does; the
    // piecewise sRGB curve would give about 188.
    EXPECT_EQ(conversion.gammaTable[32768], 186);
    EXPECT_EQ(conversion.gammaTable[65535], 255);
}

TEST(SpectralConversion, equalEnergyUnitPixelIsOnePercent)
{
    // Pixels are 32 floats wide although 31 bands are used. The conversion receives a bare
    // pointer, so the vector has to live until the last convert.
    std::vector<float> pixel(32, 1.0f);
    SpectralConversion conversion;
    conversion.pixels = pixel.data();
    conversion.pixelCount = 1;
    conversion.setup(builtinIlluminants(), kIlluminantSE, builtinObservers(), kObserver2Degree);
    std::uint16_t words[4];
    conversion.convert(words, nullptr);
    // Samples count as percent: 1.0 is a hundredth of white, so 0.01 * 65535 = 655 is expected.
    // The fourth channel is always full.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(words[c], int(0.01 * 65535), 1) << c;
    EXPECT_EQ(words[3], 65535);

    // Through an identity matrix: 1 % linear light, then the gamma table.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::uint8_t bytes[4];
    conversion.convert(bytes, identity);
    conversion.fillGammaTable();
    EXPECT_EQ(bytes[0], conversion.gammaTable[int(0.01f * 65535)]);
    EXPECT_EQ(bytes[3], 255);
}

// Float samples come from image files: a NaN band must give a defined dark
// value, not an index far outside the gamma table.
TEST(SpectralConversion, notANumberPixelGoesDark)
{
    std::vector<float> pixel(32, 1.0f);
    // One bad band is enough, because it enters the weighted sums behind all three colour
    // channels.
    pixel[5] = std::numeric_limits<float>::quiet_NaN();
    SpectralConversion conversion;
    conversion.pixels = pixel.data();
    conversion.pixelCount = 1;
    conversion.setup(builtinIlluminants(), kIlluminantD50, builtinObservers(), kObserver2Degree);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Filled with 9 so that a zero afterwards proves that the value was written.
    std::uint8_t bytes[4] = {9, 9, 9, 9};
    conversion.convert(bytes, identity);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);
    std::uint16_t words[4] = {9, 9, 9, 9};
    conversion.convert(words, nullptr);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[3], 65535);
}

TEST(SpectralConversion, weightsImageAndReshapes)
{
    FloatImage spectral(3, 2, 32);
    SpectralWeightsRecord record;
    // An image of the wrong size is already in place, so the size checks below show that it is
    // replaced.
    record.weightImage = std::make_unique<FloatImage>(1, 1, 4);
    prepareSpectralWeights(record, spectral, kIlluminantD50);
    EXPECT_EQ(record.bandCount, 31);
    ASSERT_TRUE(record.weightImage);
    EXPECT_EQ(record.weightImage->width, 32);
    EXPECT_EQ(record.weightImage->height, 40);
    EXPECT_GT(record.weightImage->pixel(10, 0)[1], 0.0f);
    // Columns are bands: the image is 32 wide to match the pixels, and the column after the 31
    // used bands has to be zero to add nothing.
    EXPECT_EQ(record.weightImage->pixel(31, 0)[1], 0.0f);
    EXPECT_EQ(record.bitmapWidth, 3);
    EXPECT_FLOAT_EQ(record.whiteScale[2], 1.2122682f);

    auto source = std::make_unique<FloatImage>(10, 5, 32);
    for (int c = 0; c < 32; ++c) source->pixel(2, 3)[c] = float(c);
    auto panels = spectralBitmapToPanels(source);
    ASSERT_TRUE(panels);
    EXPECT_FALSE(source);
    // 32 channels become eight panels of four, side by side: 8 * 10 = 80 pixels wide.
    EXPECT_EQ(panels->width, 80);
    EXPECT_EQ(panels->channels, 4);
    // Band b is found in panel b / 4, channel b % 4. Panel 5 and channel 1 therefore hold band 21.
    EXPECT_EQ(panels->pixel(2 + 10 * 5, 3)[1], 21.0f);

    auto narrow = std::make_unique<FloatImage>(2, 2, 31);
    EXPECT_FALSE(spectralBitmapToPanels(narrow));
    // On refusal the caller keeps its image, so the same pointer can be used for padding below.
    ASSERT_TRUE(narrow);
    narrow->pixel(1, 1)[30] = 7.0f;
    auto padded = padTo32Channels(narrow);
    ASSERT_TRUE(padded);
    EXPECT_FALSE(narrow);
    EXPECT_EQ(padded->channels, 32);
    EXPECT_EQ(padded->pixel(1, 1)[30], 7.0f);
    EXPECT_EQ(padded->pixel(1, 1)[31], 0.0f);
    FloatImage* same = padded.get();
    // An image that already has 32 channels comes back as the same object, without a copy.
    EXPECT_EQ(padTo32Channels(padded).get(), same);
}

} // namespace
} // namespace orvane
