// Text measuring and shortening for the writers and the markup snippets.

#include <algorithm>
#include <string>

#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "markup/MarkupWriter.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextLayout.h"

namespace orvane {

namespace {

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Code points for the font's wide calls (wchar_t is 32 bits here); an unpaired
// surrogate measures as U+FFFD.
std::wstring toCodePoints(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (isHighSurrogate(char16_t(unit)) && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            out += wchar_t(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += wchar_t(0xFFFD);
        } else {
            out += wchar_t(unit);
        }
    }
    return out;
}

float advanceOf(const qvlFont* font, const std::wstring& text)
{
    TextMeasure measure(font);
    return measure.advance(text);
}

// The width the shortening works with: the advance plus one pixel per
// character, cut to whole pixels.
int fittingWidth(const qvlFont* font, const std::wstring& text, std::size_t length)
{
    return truncToInt(double(advanceOf(font, text)) + double(length));
}

int fittingWidthOf(const qvlFont* font, const char* text)
{
    if (!text || !*text) return 0;
    const std::u16string wide = utf8ToUtf16(text);
    return fittingWidth(font, toCodePoints(wide), wide.size());
}

// How many characters of a text `length` long and `width` wide to keep so
// that they and the suffix fit. The room left after prefix and suffix may be
// negative: then nothing of the text is kept.
std::size_t keptLength(std::size_t length, int width, int room)
{
    if (room <= 0 || width <= 0) return 0;
    const float keep = float(length) * (float(room) / float(width));
    return std::min(length, std::size_t(std::max(0, truncToInt(keep))));
}

} // namespace

std::u16string replaceControlCharacters(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c >= 1 && c <= 31)
            out += u"XI";
        else
            out += c;
    }
    return out;
}

float measureTextWidth(const qvlFont* font, const char16_t* text, bool sanitize)
{
    if (!font || !text) return 0.0f;
    std::u16string wide(text);
    if (sanitize) wide = replaceControlCharacters(wide);
    return advanceOf(font, toCodePoints(wide));
}

float measureTextWidthUtf8(const qvlFont* font, const char* text, bool /*sanitize*/)
{
    if (!font || !text) return 0.0f;
    const std::u32string points = utf8ToUtf32(text);
    return advanceOf(font, std::wstring(points.begin(), points.end()));
}

std::string truncateTextToWidth(int fontSize, const std::string& text, const char* prefix, const char* suffix,
                                int maximumWidth)
{
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return truncateWideTextToWidth(fontSize, text, prefix, suffix, maximumWidth);
    const qvlFont* font = getCachedFont(fontSize, false, false);
    if (!font) return text;
    const std::wstring points(text.begin(), text.end());
    const int width = fittingWidth(font, points, text.size());
    if (width <= maximumWidth) return text;
    const int room = maximumWidth - fittingWidthOf(font, prefix) - fittingWidthOf(font, suffix);
    return text.substr(0, keptLength(text.size(), width, room)) + (suffix ? suffix : "");
}

std::string truncateWideTextToWidth(int fontSize, const std::string& text, const char* prefix,
                                    const char* suffix, int maximumWidth)
{
    const qvlFont* font = getCachedFont(fontSize, false, false);
    if (!font) return text;
    const std::u16string wide = replaceControlCharacters(utf8ToUtf16(text));
    const int width = fittingWidth(font, toCodePoints(wide), wide.size());
    if (width <= maximumWidth) return wideToUtf8(wide);
    const int room = maximumWidth - fittingWidthOf(font, prefix) - fittingWidthOf(font, suffix);
    std::size_t keep = keptLength(wide.size(), width, room);
    // A cut between the two halves of a pair would leave half a character.
    if (keep > 0 && isHighSurrogate(wide[keep - 1])) --keep;
    return wideToUtf8(wide.substr(0, keep)) + (suffix ? suffix : "");
}

} // namespace orvane
