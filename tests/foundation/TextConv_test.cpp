/*
 * Fixes the exact results of the text helpers that parse, print, cut, split and replace, mostly
 * through tables of input and expected output. Two ways of reading numbers are kept apart: toFloat
 * and toInt drop the characters that do not belong and join the rest, while leadingNumber stops at
 * the first one that does not fit. In the table loops SCOPED_TRACE names the row that failed.
 */
#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/TextConv.h"

using namespace orvane;

TEST(TextConv, toFloatKeepsOnlyNumberCharacters)
{
    // Characters are dropped, not treated as an end: "1.2.3" loses its second point and reads
    // 1.23, "1,5" reads 15, and "1e3" loses its exponent mark and reads 13. A minus counts only in
    // front, so "2-3" is 23. Where no digit is left the result is 0.
    const std::pair<const char*, float> rows[] = {
        {"", 0.0f},      {"-", 0.0f},       {"+", 0.0f},    {".", 0.0f},   {" 5", 5.0f},
        {"3.", 3.0f},    {"+2.25x", 2.25f}, {"1.2.3", 1.23f}, {"1,5", 15.0f}, {"2-3", 23.0f},
        {"1e3", 13.0f},  {"-.5", -0.5f},    {"12.5 mm", 12.5f}, {"abc", 0.0f}, {"-7", -7.0f},
        {"+.", 0.0f},    {"-12.", -12.0f},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_FLOAT_EQ(toFloat(text), expected);
    }
    // Too many digits for a float: infinity, as atof's HUGE_VAL narrowed.
    EXPECT_EQ(toFloat(std::string(60, '9')), std::numeric_limits<float>::infinity());
    EXPECT_EQ(toFloat("-" + std::string(400, '9')), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(toFloat("0." + std::string(400, '0') + "1"), 0.0f);
}

// A number a float can hold reads as that float: narrowing rounds the
// largest ones to FLT_MAX, only those past half-way to 2^128 are infinite.
TEST(TextConv, toFloatAtTheTopOfTheFloatRange)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Half-way from FLT_MAX to 2^128 is about 3.40282357e38, just between the last two positive
    // rows. The comparison is exact, since a tolerance would hide a neighbouring float.
    const std::pair<std::string, float> rows[] = {
        {"340282350000000000000000000000000000000", kMax},  // FLT_MAX as printed to 8 digits
        {"-340282350000000000000000000000000000000", -kMax},
        {"340282346638528859811704183484516925440", kMax},  // FLT_MAX exactly
        {"340282356000000000000000000000000000000", kMax},  // still below half-way
        {"340282357000000000000000000000000000000", kInf},  // past half-way
        {"-340282357000000000000000000000000000000", -kInf},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(toFloat(text), expected);
    }
}

TEST(TextConv, toIntKeepsSignAndDigits)
{
    // The point is dropped too, so "12.9" reads 129. A number beyond the range stops at the
    // nearest limit of int instead of wrapping.
    const std::pair<const char*, int> rows[] = {
        {"-12abc", -12}, {"12.9", 129}, {" 5", 5}, {"letters", 0}, {"", 0}, {"-", 0}, {"+3.7", 37},
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(toInt(text), expected);
    }
}

// Unlike toInt and toFloat, the C library's reading: the leading number only.
TEST(TextConv, leadingNumberReadsAsAtofAndAtoi)
{
    struct Row { const char* text; double asReal, asInteger; };
    // The integer reading ends at a point or an exponent, so "-.5e1" is -5 as a real and 0 as an
    // integer. Reals too large stop at the largest finite double, and the words inf and nan read
    // as 0. The last row shows the integer's upper bound, 2^40.
    const Row rows[] = {
        {" \t-12.5abc", -12.5, -12},
        {"2.5,3", 2.5, 2},
        {"+.5", 0.5, 0},
        {"-.5e1", -5, 0},
        {"1e3", 1000, 1},
        {"x1", 0, 0},
        {"", 0, 0},
        {"inf", 0, 0},
        {"nan", 0, 0},
        {"1e400", std::numeric_limits<double>::max(), 1},
        {"-1e400", -std::numeric_limits<double>::max(), -1},
        {"1e-400", 0, 1},
        {"99999999999999999", 1e17, double(std::int64_t(1) << 40)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(leadingNumber(row.text, false), row.asReal);
        EXPECT_EQ(leadingNumber(row.text, true), row.asInteger);
    }
}

TEST(TextConv, keepNumberChars)
{
    EXPECT_EQ(keepNumberChars("-1a.2.3"), "-1.23");
    // A minus after the first digit is dropped, not read as a subtraction or a new number.
    EXPECT_EQ(keepNumberChars("1-2"), "12");
    EXPECT_EQ(keepNumberChars(""), "");
    EXPECT_EQ(keepIntegerChars("+3.7"), "+37");
}

TEST(TextConv, floatToStringCutsTowardZeroThenPrintsSixDigits)
{
    struct Row { float value; int decimals; const char* expected; };
    // Cutting is not rounding: -2.57 at one decimal gives -2.5, not -2.6. The print then keeps six
    // significant digits whatever the decimals, so 1234567 turns into 1.23457e+06. A negative
    // value cut to zero loses its sign.
    const Row rows[] = {
        {3.14159f, 2, "3.14"}, {-2.57f, 1, "-2.5"}, {2.5f, 0, "2"}, {1234567.0f, 0, "1.23457e+06"},
        {0.5f, 7, "0.5"},      {0.00001f, 7, "1e-05"}, {12.0f, 3, "12"}, {0.125f, 4, "0.125"},
        {-0.4f, 0, "0"},       {100000.0f, 2, "100000"},
        // The cut stays in float: 0.7f x 10 rounds to 7 there (in double it is 6.99...).
        {0.7f, 1, "0.7"},      {0.29f, 2, "0.29"},     {1.3f, 1, "1.3"},
        // Values far past any decimal: scaling them overflowed to "inf".
        {std::numeric_limits<float>::max(), 2, "3.40282e+38"}, {1e35f, 4, "1e+35"},
        {-std::numeric_limits<float>::max(), 1, "-3.40282e+38"}, {8388609.0f, 4, "8.38861e+06"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(floatToString(row.value, row.decimals), row.expected);
    }
}

TEST(TextConv, truncateDecimals)
{
    EXPECT_FLOAT_EQ(truncateDecimals(2.3f, 1), 2.3f); // 2.3f lies just below 2.3
    EXPECT_FLOAT_EQ(truncateDecimals(12.0f, 1), 12.0f);
    // Scaled by ten this is 78.9, cut to 78, and scaled back it is 7.8.
    EXPECT_FLOAT_EQ(truncateDecimals(7.89f, 1), 7.8f);
    EXPECT_FLOAT_EQ(truncateDecimals(3.14159f, 2), 3.14f);
    EXPECT_FLOAT_EQ(truncateDecimals(3.9f, 0), 3.0f);
    EXPECT_FLOAT_EQ(truncateDecimals(3.14159f, 9), 3.14159f);
    EXPECT_FLOAT_EQ(truncateDecimals(1e30f, 1), 1e30f);
    // Floats this large have no fraction, so they must come back unchanged to the last bit.
    // Scaling would overflow the largest one, and ten times 16777218 is not a float, so it would
    // be rounded on the way.
    for (int decimals = 0; decimals <= 4; ++decimals) {
        EXPECT_EQ(truncateDecimals(std::numeric_limits<float>::max(), decimals), std::numeric_limits<float>::max());
        EXPECT_EQ(truncateDecimals(-1e35f, decimals), -1e35f);
        EXPECT_EQ(truncateDecimals(16777218.0f, decimals), 16777218.0f);
    }
}

TEST(TextConv, splitLikeALineReader)
{
    using List = std::vector<std::string>;
    // A separator ends a piece, as in std::getline: an inner or leading one can give an empty
    // piece, one at the very end adds none, and empty text gives no piece.
    EXPECT_EQ(splitString("a;b;;c", ';'), (List{"a", "b", "", "c"}));
    EXPECT_EQ(splitString("a;b;", ';'), (List{"a", "b"}));
    EXPECT_EQ(splitString("", ';'), List{});
    EXPECT_EQ(splitByChar("|a", '|'), (List{"", "a"}));
    EXPECT_EQ(splitByChar("a|b|", '|'), (List{"a", "b"}));
    List pieces{"x"};
    // New pieces go behind those already in the list.
    splitStringInto("y,z", ',', pieces);
    EXPECT_EQ(pieces, (List{"x", "y", "z"}));
}

TEST(TextConv, replacements)
{
    EXPECT_EQ(sanitizeName("a\"b'c,d+e=f&g h"), "a`b`c_d_e-f-g h");
    const std::string text = "my proof name";
    EXPECT_EQ(spacesToCarets(text), "my^proof^name");
    // The round trip holds because the text has no caret of its own; that would come back as a
    // space.
    EXPECT_EQ(caretsToSpaces(spacesToCarets(text)), text);
    EXPECT_EQ(replaceChars("a.b-c", ".-", '_'), "a_b_c");
    EXPECT_EQ(intToString(-42), "-42");
    EXPECT_EQ(intToWideString(1234), u"1234");
    EXPECT_EQ(concatString("ab", "cd"), "abcd");
    EXPECT_TRUE(stringEquals("ab", "ab"));
    // The explicit length keeps the zero byte in the string, so the lengths differ and a
    // comparison that stops at the zero would be wrong.
    EXPECT_FALSE(stringEquals("ab", std::string("ab\0", 3)));
}

TEST(TextConv, currentTimeStampFormat)
{
    EXPECT_TRUE(std::regex_match(currentTimeStamp(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
}
