/*
 * Pins the values and shapes of shared constants, so that an accidental edit to a colour, the
 * markup or a sample spectrum fails here. The samples are also handed out in turn through a
 * counter that the caller owns.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "foundation/Constants.h"
#include "foundation/TextConv.h"

using namespace orvane;

TEST(Constants, themeColours)
{
    const ui::colors* theme = themeColors();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme, themeColors());
    EXPECT_EQ(theme->colorText(0), "rgb(80%,80%,80%)");
    EXPECT_EQ(theme->colorText(1), "rgba(50%,50%,50%,60%)");
    EXPECT_EQ(theme->colorText(2), theme->colorText(3));
    EXPECT_EQ(theme->colorText(3), "rgba(100%,100%,100%,100%)");
    // Indexes 4 to 14 have no colour of their own and fall back to black.
    for (int index = 4; index <= 14; ++index) EXPECT_EQ(theme->colorText(index), "black") << index;
}

TEST(Constants, navigationMarkup)
{
    const std::u16string markup = kNavigationThumbnailMarkup;
    EXPECT_EQ(markup.size(), 590u);
    EXPECT_EQ(markup.find(u"<root><HBox x='50%-90'"), 0u);
    EXPECT_NE(markup.find(u"</HBox><titleBar hideButton='true'"), std::u16string::npos);
    EXPECT_NE(markup.find(u"source='navigationThumbnail.tif'"), std::u16string::npos);
    // The searched text is 19 characters long, so finding it at size minus 19 means the markup
    // ends with it.
    EXPECT_EQ(markup.rfind(u"margin='2'/></root>"), markup.size() - 19);
}

TEST(Constants, measureSamplesTakenInTurn)
{
    for (const MeasureSample& sample : kMeasureSamples) {
        const auto fields = splitString(sample.spectrum, ' ');
        EXPECT_EQ(fields.size(), 31u);
        // Five characters from the point to the end means four decimals, as in 12.3456: 7 - 2 = 5.
        for (const std::string& field : fields) EXPECT_EQ(field.size() - field.find('.'), 5u) << field;
        EXPECT_FLOAT_EQ(sample.alpha, 1.0f);
    }
    EXPECT_FLOAT_EQ(toFloat(splitString(kMeasureSamples[0].spectrum, ' ')[30]), 68.07f);
    EXPECT_FLOAT_EQ(kMeasureSamples[1].blue, 145 / 255.0f);

    // The counter moves on before the sample is picked, so starting from 0 gives sample 1 first,
    // then 2, and wraps to 0.
    int counter = 0;
    EXPECT_EQ(&nextMeasureSample(counter), &kMeasureSamples[1]);
    EXPECT_EQ(&nextMeasureSample(counter), &kMeasureSamples[2]);
    EXPECT_EQ(&nextMeasureSample(counter), &kMeasureSamples[0]);
    EXPECT_EQ(&nextMeasureSample(counter), &kMeasureSamples[1]);
}

TEST(Constants, mathematical)
{
    EXPECT_EQ(kPi, std::acos(-1.0));
    EXPECT_EQ(kSqrtPi, std::sqrt(std::acos(-1.0)));
    EXPECT_EQ(kSqrt2, std::sqrt(2.0));
    EXPECT_EQ(std::string(kBase64Alphabet).size(), 64u);
}
