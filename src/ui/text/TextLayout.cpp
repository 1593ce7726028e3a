#include "ui/text/TextLayout.h"

#include <climits>

#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "ui/text/Fonts.h"

namespace orvane {

// FTGL's wide Advance reads the character after the last one it measures to
// kern with it: every run handed to it here ends in a NUL of its own.

float TextMeasure::advance(std::wstring_view run)
{
    if (!myFont || run.empty()) return 0.0f;
    const std::wstring own(run);
    return myFont->advance(own.c_str());
}

float TextMeasure::glyph(wchar_t c)
{
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 128 && myAsciiKnown[code]) return myAscii[code];
    if (code >= 128)
        if (const auto it = myGlyphs.find(code); it != myGlyphs.end()) return it->second;
    const wchar_t one[2] = {c, 0};
    const float width = myFont ? myFont->advance(one) : 0.0f;
    if (code < 128) {
        myAscii[code] = width;
        myAsciiKnown[code] = true;
    } else {
        myGlyphs.emplace(code, width);
    }
    return width;
}

float TextMeasure::step(wchar_t a, wchar_t b)
{
    const std::uint64_t key = (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
    if (const auto it = mySteps.find(key); it != mySteps.end()) return it->second;
    const wchar_t two[3] = {a, b, 0};
    // Advances and kernings are multiples of 1/64 pixel, so the difference
    // is exactly the term FTGL adds for `a`.
    const float width = myFont ? myFont->advance(two) - glyph(b) : 0.0f;
    mySteps.emplace(key, width);
    return width;
}

std::wstring layoutCharacters(std::string_view utf8)
{
    const std::u32string points = utf8ToUtf32(utf8);
    std::wstring out;
    out.reserve(points.size());
    for (const char32_t c : points) {
        if (c == U'\t')
            out.append(5, L' ');
        else
            out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

void layoutLinesLeft(std::wstring_view text, float left, float top, float width, float height, float spacing,
                     float lineHeight, TextMeasure& measure, std::vector<TextLine>& out)
{
    const std::size_t n = text.size();
    std::size_t pos = 0;
    float lineTop = top;
    bool first = true;
    std::wstring line;
    while (pos < n) {
        if (!first && (lineTop - top) + lineHeight > height) break;
        first = false;
        line.clear();
        // What FTGL adds up for the line so far, all but its last character.
        float running = 0.0f;
        std::size_t lastBreak = 0;
        while (pos < n) {
            const wchar_t c = text[pos++];
            if (c == L'\n') break;
            // The width of the line before c: its addition is judged one step late.
            const float w = line.empty() ? 0.0f : running + measure.glyph(line.back());
            if (c == L' ') lastBreak = line.size();
            if (!line.empty()) running += measure.step(line.back(), c);
            line.push_back(c);
            if (2.0f * spacing + w > width) {
                if (lastBreak != 0) {
                    pos -= line.size() - lastBreak - 1; // read the rest again after the space
                    line.resize(lastBreak);
                } else if (line.size() >= 2) {
                    line.pop_back();
                    --pos;
                }
                break;
            }
        }
        out.push_back({line, left, lineTop});
        lineTop += lineHeight;
    }
}

TextLine layoutLineRight(std::wstring_view text, float left, float top, float width, float spacing,
                         TextMeasure& measure)
{
    TextLine line{std::wstring(text), 0.0f, top};
    float w = measure.advance(text);
    const float available = width - 2.0f * spacing;
    const std::size_t n = text.size();
    if (w > available && n > 1) {
        // Widths of every remainder, from the shortest: one pass instead of
        // a measurement per remainder. Summed from the right, which gives
        // FTGL's left-to-right sum exactly while the widths are below 2^18
        // pixels (multiples of 1/64 in a float).
        std::vector<float> remainder(n);
        remainder[n - 1] = measure.glyph(text[n - 1]);
        for (std::size_t i = n - 1; i-- > 1;) remainder[i] = measure.step(text[i], text[i + 1]) + remainder[i + 1];
        std::size_t cut = 0;
        for (std::size_t i = 1; i < n && cut == 0; ++i)
            if (!(remainder[i] > available)) cut = i;
        if (cut != 0) {
            line.text.erase(0, cut);
            w = remainder[cut];
        } else {
            w = remainder[n - 1];
        }
    }
    line.left = left + width - spacing - w;
    return line;
}

bool layoutLineCentered(std::wstring_view text, float left, float top, float width, float spacing,
                        TextMeasure& measure, TextLine& out)
{
    const float w = measure.advance(text);
    if (w > width - 2.0f * spacing) return false;
    out = {std::wstring(text), left + (width - 2.0f * spacing - w) / 2.0f, top};
    return true;
}

int countTextLines(std::string_view text, int available, const qvlFont* font)
{
    if (!font) return 0;
    long long lines = 0;
    for (const std::string& paragraph : splitString(std::string(text), '\n')) {
        // An unusable width has no division: each paragraph is one line.
        if (available <= 0) {
            ++lines;
            continue;
        }
        const std::u32string points = utf8ToUtf32(paragraph);
        const std::wstring wide(points.begin(), points.end());
        const float w = wide.empty() ? 0.0f : font->advance(wide.c_str());
        // Bytes plus pixels, as panels have always sized their boxes with.
        const long long v = static_cast<long long>(paragraph.size()) + truncToInt(w) - 1;
        lines += v / available + ((v % available != 0 || v == 0) ? 1 : 0);
        if (lines > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(lines);
}

} // namespace orvane
