#include "spectral/ColorValue.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <vector>

#include "colour/Colorimetry.h"
#include "foundation/TextConv.h"

namespace orvane {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The integer at the start of the text, after blanks and one sign, the way the
// server's packed colours have always been read. Too many digits saturate
// instead of overflowing.
int leadingInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::int64_t limit = negative ? -std::int64_t(INT_MIN) : INT_MAX;
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return int(negative ? -value : value);
}

// The decimal number at the start of the text, in the "C" locale whatever the
// user's locale is. No number, or one out of float's range, reads as 0; "inf"
// and "nan" are no decimal numbers.
float leadingFloat(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    const std::size_t start = i;
    if (i < text.size() && text[i] == '-') ++i;
    const bool digitNext = i < text.size() && isDigit(text[i]);
    const bool dotDigitNext = i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1]);
    if (!digitNext && !dotDigitNext) return 0.0f;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0.0f;
}

} // namespace

ColorValue::ColorValue()
{
    parse("16777215");
}

void ColorValue::parse(const std::string& text)
{
    if (text.empty()) return;

    const std::size_t underscore = text.find('_');
    if (underscore == std::string::npos) {
        const auto packed = static_cast<std::uint32_t>(leadingInt(text));
        const float red = float((packed >> 16) & 0xFF) / 2.55f;
        const float green = float((packed >> 8) & 0xFF) / 2.55f;
        const float blue = float(packed & 0xFF) / 2.55f;
        rgbPercentToXYZ(red, green, blue, &XYZ[0], &XYZ[1], &XYZ[2]);
        for (float& v : XYZ) v /= 100.0f;
        return;
    }

    const std::vector<std::string> pieces = splitByChar(text.substr(underscore + 1), '|');
    if (pieces.size() != 3) return;
    for (int i = 0; i < 3; ++i) Lab[i] = leadingFloat(pieces[i]);
    const float* white = whitePoint[0] == 0.0f ? kD50White : whitePoint;
    Lab2XYZ(Lab, XYZ, white);
    for (float& v : XYZ) v /= 100.0f;
}

} // namespace orvane
