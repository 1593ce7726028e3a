// Line layout without OpenGL: widths against FTGL's own advances, word
// wrap, the one-line variants and the line count panels size boxes with.
// Liberation Sans (fonts-liberation2) stands for the program's Arial faces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ViewerInstance.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextLayout.h"

using namespace orvane;

namespace {

struct Layout : testing::Test {
    void SetUp() override
    {
        // A viewer process: regular and bold requests load their own faces.
        viewerModeSwitches().viewerModeFlag = true;
        font = getCachedFont(12, false, false);
        bold = getCachedFont(12, true, false);
        ASSERT_TRUE(font && bold) << "Liberation Sans missing: is fonts-liberation2 installed?";
    }
    float advance(const std::wstring& text, const qvlFont* f = nullptr) const { return (f ? f : font)->advance(text.c_str()); }
    std::vector<std::wstring> wrap(const std::wstring& text, float width, float height = 1000, float spacing = 0)
    {
        TextMeasure measure(font);
        std::vector<TextLine> lines;
        layoutLinesLeft(text, 0, 0, width, height, spacing, 15, measure, lines);
        std::vector<std::wstring> texts;
        for (const TextLine& line : lines) texts.push_back(line.text);
        return texts;
    }
    const qvlFont* font = nullptr;
    const qvlFont* bold = nullptr;
};

} // namespace

TEST_F(Layout, runWidthsAreFtglsOwn)
{
    // Kerning pairs (AV, To, Wa, yo), accents, Greek and Cyrillic, a glyph
    // Liberation Sans lacks (U+E000), and a replaced byte.
    const std::wstring text = L"AVATAR To Wa yo, f.\u00e9\u00e8 \u03a9\u0416 \ue000\ufffd LT";
    for (const qvlFont* f : {font, bold}) {
        TextMeasure measure(f);
        float running = 0;
        for (std::size_t n = 1; n <= text.size(); ++n) {
            const std::wstring prefix = text.substr(0, n);
            // The layout's growing sum: every step but the last, then the last glyph.
            const float grown = running + measure.glyph(prefix.back());
            EXPECT_EQ(grown, advance(prefix, f)) << "prefix of " << n;
            EXPECT_EQ(measure.advance(prefix), advance(prefix, f));
            if (n < text.size()) running += measure.step(text[n - 1], text[n]);
        }
    }
}

TEST_F(Layout, wordWrap)
{
    const float firstWord = advance(L"alpha ");
    const float mmmm = advance(L"mmmm");
    struct Row {
        const char* why;
        std::wstring text;
        float width, spacing;
        std::vector<std::wstring> lines;
    };
    const Row rows[] = {
        {"the second word overflows: the first is alone", L"alpha beta", firstWord + 1, 0, {L"alpha", L"beta"}},
        {"spacing counts twice against the width", L"alpha beta", firstWord + 7, 3, {L"alpha", L"beta"}},
        {"both fit", L"alpha beta", advance(L"alpha beta") + 20, 0, {L"alpha beta"}},
        // The line is measured before a character is added, so a long word
        // breaks at the character where it is found too wide.
        {"a long word breaks between characters", L"mmmmmmmm", mmmm - 0.5f, 0, {L"mmmm", L"mmmm"}},
        {"a line of one character is kept whole", L"mmm", 0, 0, {L"m", L"m", L"m"}},
        {"a negative width: one character a line", L"ab", -10, 0, {L"a", L"b"}},
        {"a leading space is no break", L" mmmmm", advance(L" mm") + 0.5f, 0, {L" mmm", L"mm"}},
        {"line feeds end lines, empty ones too", L"a\n\nb", 500, 0, {L"a", L"", L"b"}},
        {"a last line feed adds no line", L"a\n", 500, 0, {L"a"}},
        {"no text, no line", L"", 500, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(wrap(row.text, row.width, 1000, row.spacing), row.lines);
    }
}

TEST_F(Layout, onlyLinesThatFitTheHeight)
{
    TextMeasure measure(font);
    std::vector<TextLine> lines;
    layoutLinesLeft(L"one\ntwo\nthree", 10, 20, 500, 30, 0, 15, measure, lines);
    ASSERT_EQ(lines.size(), 2u) << "three lines in a box two lines high";
    EXPECT_EQ(lines[0].left, 10);
    EXPECT_EQ(lines[0].top, 20);
    EXPECT_EQ(lines[1].left, 10) << "every line starts at the left";
    EXPECT_EQ(lines[1].top, 35);

    lines.clear();
    layoutLinesLeft(L"one\ntwo", 0, 0, 500, 4, 0, 15, measure, lines);
    EXPECT_EQ(lines.size(), 1u) << "a box lower than one line still shows the first";
}

TEST_F(Layout, rightAlignedTextKeepsItsEnd)
{
    const std::wstring text = L"AVery long file name.tif";
    TextMeasure measure(font);
    for (const float width : {200.0f, 80.0f, 40.0f}) {
        SCOPED_TRACE(width);
        const TextLine line = layoutLineRight(text, 10, 5, width, 2, measure);
        // The longest remainder that fits, measured the slow way.
        std::wstring expected = text;
        for (std::size_t i = 1; i < text.size() && advance(expected) > width - 4; ++i) expected = text.substr(i);
        EXPECT_EQ(line.text, expected);
        EXPECT_EQ(line.left, 10 + width - 2 - advance(expected));
        EXPECT_EQ(line.top, 5);
    }
    const TextLine none = layoutLineRight(L"WM", 0, 0, 2, 0, measure);
    EXPECT_EQ(none.text, L"WM") << "nothing fits: the whole text";
    EXPECT_EQ(none.left, 2 - advance(L"M")) << "placed by its last character";
}

TEST_F(Layout, centredLine)
{
    TextMeasure measure(font);
    TextLine line;
    ASSERT_TRUE(layoutLineCentered(L"OK", 10, 0, 100, 2, measure, line));
    EXPECT_EQ(line.left, 10 + (96 - advance(L"OK")) / 2);
    EXPECT_FALSE(layoutLineCentered(L"OK", 10, 0, advance(L"OK") + 3, 2, measure, line)) << "too wide: wrapped instead";
}

TEST_F(Layout, charactersFromUtf8)
{
    EXPECT_EQ(layoutCharacters("a\tb"), L"a     b");
    EXPECT_EQ(layoutCharacters("gr\xc3\xbcn"), L"gr\u00fcn");
    // Bytes that start no sequence, a cut-off sequence at the end.
    EXPECT_EQ(layoutCharacters("\xff" "a\xe2\x82"), L"\ufffda\ufffd\ufffd");
    EXPECT_EQ(layoutCharacters(std::string("ab\0cd", 5)), L"ab");
}

TEST_F(Layout, lineCount)
{
    const int m10 = int(advance(L"mmmmmmmmmm"));
    struct Row {
        const char* why;
        std::string text;
        int available;
        int lines;
    };
    const Row rows[] = {
        {"no text", "", 100, 0},
        {"an empty paragraph between two counts one line", "a\n\nb", 100, 3},
        {"a last line feed adds none", "a\n", 100, 1},
        // v = bytes + pixels - 1: ten m are 10 + m10 - 1 long, so a width
        // that holds their pixels still gives two lines.
        {"bytes are added to pixels", "mmmmmmmmmm", m10 + 5, 2},
        {"an exact multiple needs no extra line", "mmmmmmmmmm", m10 + 9, 1},
        {"no usable width: one line a paragraph", "mmmm\nmm", 0, 2},
        {"a negative width too", "mmmm", -3, 1},
        {"bad UTF-8 is measured as U+FFFD", "\xff\xfe\xfd", 1000, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(countTextLines(row.text, row.available, font), row.lines);
    }
    EXPECT_EQ(countTextLines("abc", 100, nullptr), 0) << "no font";
}
