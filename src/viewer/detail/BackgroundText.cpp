/*
 * Turns a background text into four colour floats and a kind telling the caller what to do with
 * them. Fixed words are compared first, then texts under 7 characters are settled, then "#" hex,
 * and last the two percentage patterns, each walked by a fresh Scanner from the start of the text.
 * The colour array is written only together with the kinds colour and shortText; for paperWhite
 * and refused it keeps what the caller had in it.
 */
#include "viewer/detail/BackgroundText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace orvane::detail {

namespace {

void set(float colour[4], float r, float g, float b, float a)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

// Gives 0 to 15 for a hex digit of either case, and -1 for anything else, which callers must test
// before using the value.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A scanf-like walk over "rgb(%f%%,%f%%,%f%%)": literal characters must
// match (a blank in the pattern skips blanks, "%f" and "%%" skip them
// first), and only the conversions count, so what follows the last one is
// not looked at. Numbers in the "C" locale whatever the user's is.
class Scanner {
public:
    explicit Scanner(const std::string& text) : myText(text) {}

    // Returns how many numbers were converted before the first mismatch, so callers compare the
    // result with the count their pattern needs. The values array must have room for every "%f" in
    // the pattern.
    int scan(const char* pattern, float* values)
    {
        int converted = 0;
        for (const char* p = pattern; *p; ++p) {
            if (*p == '%' && p[1] == 'f') {
                skipBlanks();
                if (!number(values[converted])) return converted;
                ++converted;
                ++p;
            } else if (*p == '%' && p[1] == '%') {
                skipBlanks();
                if (!literal('%')) return converted;
                ++p;
            } else if (!literal(*p)) {
                return converted;
            }
        }
        return converted;
    }

private:
    void skipBlanks()
    {
        while (myAt < myText.size() && std::isspace(static_cast<unsigned char>(myText[myAt]))) ++myAt;
    }

    bool literal(char c)
    {
        if (myAt >= myText.size() || myText[myAt] != c) return false;
        ++myAt;
        return true;
    }

    bool number(float& value)
    {
        const char* first = myText.data() + myAt;
        const char* last = myText.data() + myText.size();
        if (first < last && *first == '+') ++first; // from_chars takes no plus sign, "%f" does
        const auto result = std::from_chars(first, last, value, std::chars_format::general);
        // from_chars also reads "inf" and "nan"; those are turned down here so that no such value
        // reaches a colour.
        if (result.ec != std::errc() || !std::isfinite(value)) return false;
        myAt = std::size_t(result.ptr - myText.data());
        return true;
    }

    const std::string& myText;
    std::size_t myAt = 0;
};

} // namespace

BackgroundKind parseBackgroundText(const std::string& text, float colour[4])
{
    if (text == "neutral") {
        set(colour, 0.85f, 0.85f, 0.85f, 0.85f);
        return BackgroundKind::colour;
    }
    if (text == "paperwhite") return BackgroundKind::paperWhite;
    if (text == "white") {
        set(colour, 1, 1, 1, 1);
        return BackgroundKind::colour;
    }
    if (text == "transparent") {
        set(colour, 0, 0, 0, 0);
        return BackgroundKind::colour;
    }
    // The fixed words must be tested before this, since "white" has only 5 characters. The hex
    // branch below relies on the 7 characters this guarantees.
    if (text.size() < 7) {
        set(colour, 1, 1, 1, 1);
        return BackgroundKind::shortText;
    }
    if (text[0] == '#') {
        int bytes[3];
        bool hex = true;
        for (int i = 0; i < 3 && hex; ++i) {
            // The pairs sit at 1-2, 3-4 and 5-6, so "#FF8000" gives 255, 128 and 0. Text after the
            // seventh character is not looked at.
            const int high = hexDigit(text[1 + 2 * i]), low = hexDigit(text[2 + 2 * i]);
            hex = high >= 0 && low >= 0;
            // With a bad digit this number is meaningless, but hex is then false and the bytes go
            // unused.
            bytes[i] = high * 16 + low;
        }
        if (hex) {
            set(colour, float(bytes[0]) / 255.0f, float(bytes[1]) / 255.0f, float(bytes[2]) / 255.0f, 1);
            return BackgroundKind::colour;
        }
    }
    float v[4] = {0, 0, 0, 0};
    // A count of 3 is reached at the third number, so its "%" and the bracket may be absent. For
    // "rgba(" the walk stops at the "a" with 0 conversions, and the next pattern takes over.
    if (Scanner(text).scan("rgb(%f%%,%f%%,%f%%)", v) == 3) {
        set(colour, v[0] / 100.0f, v[1] / 100.0f, v[2] / 100.0f, 1);
        return BackgroundKind::colour;
    }
    // Alpha is a plain number, not a percentage: "rgba(100%,50%,0%,0.5)" gives 1, 0.5, 0 and 0.5.
    if (Scanner(text).scan("rgba(%f%%,%f%%,%f%%,%f)", v) == 4) {
        set(colour, v[0] / 100.0f, v[1] / 100.0f, v[2] / 100.0f, v[3]);
        return BackgroundKind::colour;
    }
    return BackgroundKind::refused;
}

} // namespace orvane::detail
