#pragma once

// Line layout of text fields, without OpenGL: greedy word wrap from the
// left, one line keeping its end, one centred line, and the line count that
// panels size boxes with. Widths are FTGL advances of the font in use.
//
// Stateless apart from a measure's glyph cache; a measure belongs to the
// thread that made it (its font may be measured by any thread).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane {

class qvlFont;

/// Advances of code point runs in one FTGL font, equal to FTGL's own
/// Advance of the run. FTGL adds, for each character, its kerning with the
/// next one and its advance; the measure keeps both per character and pair,
/// so a growing line costs one addition per character instead of a new
/// measurement of the whole line.
class TextMeasure {
public:
    explicit TextMeasure(const qvlFont* font) : myFont(font) {}

    /// FTGL's Advance of the whole run (0 without a font).
    float advance(std::wstring_view run);
    /// The advance of one character alone.
    float glyph(wchar_t c);
    /// What FTGL adds for `a` when `b` follows: a's kerning with b plus a's advance.
    float step(wchar_t a, wchar_t b);
    const qvlFont* font() const { return myFont; }

private:
    const qvlFont* myFont;
    float myAscii[128] = {};
    bool myAsciiKnown[128] = {};
    std::unordered_map<std::uint32_t, float> myGlyphs;
    std::unordered_map<std::uint64_t, float> mySteps;
};

/// One laid-out line: its characters and the top-left corner it starts at,
/// in view pixels.
struct TextLine {
    std::wstring text;
    float left = 0, top = 0;
};

/// The text as the layout reads it: UTF-8 decoded to code points up to the
/// first NUL (each byte that starts no well-formed sequence becomes U+FFFD)
/// with every tab as five spaces.
std::wstring layoutCharacters(std::string_view utf8);

/// Greedy wrap. A character is appended to the line after the line so far
/// has been measured; when that width plus 2 x spacing exceeds `width`, the
/// line ends at its last space (not a leading one) and reading goes on after
/// that space, else it ends before the character just appended (a line of one
/// character is kept whole). "\n" ends a line. Lines after the first are made
/// only while they fit in `height`. Appends to `out`.
void layoutLinesLeft(std::wstring_view text, float left, float top, float width, float height, float spacing,
                     float lineHeight, TextMeasure& measure, std::vector<TextLine>& out);
/// One line whose end stays visible: when the text is wider than width - 2 x
/// spacing (and longer than one character), the longest remainder without
/// its first characters that fits, else the whole text with the width of its
/// last character; it ends `spacing` short of the right edge. No "\n" rule.
TextLine layoutLineRight(std::wstring_view text, float left, float top, float width, float spacing,
                         TextMeasure& measure);
/// One centred line in width - 2 x spacing; false when the text is wider.
bool layoutLineCentered(std::wstring_view text, float left, float top, float width, float spacing,
                        TextMeasure& measure, TextLine& out);

/// The line count of the field's formula, paragraph by paragraph (a last
/// empty paragraph after "\n" does not count): with n the paragraph's bytes
/// and w its advance, v = n + (int)w - 1 gives v / available lines, one more
/// for a remainder or v = 0. An available width of 0 or less gives one line
/// per paragraph. No font: 0.
int countTextLines(std::string_view text, int available, const qvlFont* font);

} // namespace orvane
