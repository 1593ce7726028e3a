#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "colour/Colorimetry.h"
#include "spectral/ColorValue.h"

using orvane::ColorValue;

namespace {

void expectXYZ(const ColorValue& v, float X, float Y, float Z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.XYZ[0], X, tolerance);
    EXPECT_NEAR(v.XYZ[1], Y, tolerance);
    EXPECT_NEAR(v.XYZ[2], Z, tolerance);
}

void expectLab(const ColorValue& v, float L, float a, float b)
{
    EXPECT_FLOAT_EQ(v.Lab[0], L);
    EXPECT_FLOAT_EQ(v.Lab[1], a);
    EXPECT_FLOAT_EQ(v.Lab[2], b);
}

// XYZ / 100 of a Lab against a white, the way parse must come out.
void labExpected(float L, float a, float b, const float* white, float* out)
{
    const float lab[3] = {L, a, b};
    orvane::Lab2XYZ(lab, out, white);
    for (int i = 0; i < 3; ++i) out[i] /= 100.0f;
}

} // namespace

TEST(ColorValue, startsAsRgbWhite)
{
    const ColorValue v;
    expectXYZ(v, 0.9642f, 1.0f, 0.8249f, 1e-4f);
    expectLab(v, 0, 0, 0);
    EXPECT_TRUE(v.name.empty());
    EXPECT_EQ(v.whitePoint[0], 0.0f);
    EXPECT_EQ(v.spectralStart, 400);
    EXPECT_EQ(v.spectralEnd, 700);
    EXPECT_EQ(v.spectralStep, 10);
}

TEST(ColorValue, packedRgbForm)
{
    struct Case {
        const char* text;
        float r, g, b; // percent handed to the fixed matrix
    };
    const Case cases[] = {
        {"255", 0, 0, 100},                // pure blue
        {"16711680", 100, 0, 0},           // pure red
        {"65280", 0, 100, 0},              // pure green
        {"8421504", 50.196f, 50.196f, 50.196f},
        {"0", 0, 0, 0},
        {"abc", 0, 0, 0},                  // no digits read as 0
        {"  255xyz", 0, 0, 100},           // leading digits only
        {"4278190335", 100, 100, 100},     // too many digits saturate at 0x7fffffff
        {"-1", 100, 100, 100},             // all bits set
        {"33554687", 0, 0, 100},           // bits above 23 are dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ColorValue v;
        v.Lab[0] = 12; // the RGB form leaves Lab alone
        v.parse(c.text);
        float X, Y, Z;
        orvane::rgbPercentToXYZ(c.r, c.g, c.b, &X, &Y, &Z);
        expectXYZ(v, X / 100, Y / 100, Z / 100, 1e-5f);
        EXPECT_EQ(v.Lab[0], 12.0f);
    }
}

TEST(ColorValue, labForm)
{
    ColorValue v;
    v.name = "paper";
    v.parse("White_95.2|-0.5|2.1");
    expectLab(v, 95.2f, -0.5f, 2.1f);
    float expected[3];
    labExpected(95.2f, -0.5f, 2.1f, orvane::kD50White, expected);
    expectXYZ(v, expected[0], expected[1], expected[2]);
    EXPECT_EQ(v.name, "paper");

    ColorValue grey;
    grey.parse("x_50|0|0");
    labExpected(50, 0, 0, orvane::kD50White, expected);
    expectXYZ(grey, expected[0], expected[1], expected[2]);
    EXPECT_NEAR(grey.XYZ[1], 0.184187f, 1e-5) << "L* 50 is Y 18.4 %";

    // A stored white point replaces D50.
    ColorValue d65;
    d65.whitePoint[0] = 95.047f;
    d65.whitePoint[1] = 100.0f;
    d65.whitePoint[2] = 108.883f;
    d65.parse("x_100|0|0");
    expectXYZ(d65, 0.95047f, 1.0f, 1.08883f, 1e-5f);

    // Only the text after the first "_" is split; the name part may hold anything.
    ColorValue named;
    named.parse("a|b|c_d_60|10|-10");
    expectLab(named, 0, 10, -10); // "d_60", "10", "-10": the first piece holds no number
    ColorValue barred;
    barred.parse("Cream|Ivory_60|10|-10");
    expectLab(barred, 60, 10, -10);

    // Numbers read like a C program reads them, in any locale.
    ColorValue loose;
    loose.parse("n_ +70.5xyz| .5|-3e1");
    expectLab(loose, 70.5f, 0.5f, -30.0f);
    ColorValue empties;
    empties.parse("n_|nan|inf");
    expectLab(empties, 0, 0, 0);
    labExpected(0, 0, 0, orvane::kD50White, expected);
    expectXYZ(empties, expected[0], expected[1], expected[2]);
    ColorValue huge;
    huge.parse("n_1e999|0|0");
    EXPECT_EQ(huge.Lab[0], 0.0f) << "out of float's range reads as no number";
}

TEST(ColorValue, textsThatChangeNothing)
{
    for (const char* text : {"", "x_50|0", "x_50|0|0|1", "x_", "x_|"}) {
        SCOPED_TRACE(text);
        ColorValue v;
        v.parse("x_40|5|5");
        const ColorValue before = v;
        v.parse(text);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(v.Lab[i], before.Lab[i]);
            EXPECT_EQ(v.XYZ[i], before.XYZ[i]);
        }
    }
    // A trailing bar adds no piece, so this is still three numbers.
    ColorValue trailing;
    trailing.parse("x_40|5|5|");
    expectLab(trailing, 40, 5, 5);
}
