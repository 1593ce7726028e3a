// Drawing a text field: its content pass, the background box, the line
// variants and their records, the caret, and the combo box's label fitting.

#include <algorithm>
#include <cctype>
#include <exception>

#include "ui/detail/GL.h"

#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "foundation/StaticInit.h"
#include "foundation/TextConv.h"
#include "ui/layers/LayerItem.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextField.h"
#include "ui/text/detail/TextLog.h"

namespace orvane {

namespace {

// Takes each wchar_t as one whole code point, as layoutCharacters produces them; here it only
// turns a line that failed to render back into UTF-8 for the log.
std::string toUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) appendUtf8(out, static_cast<char32_t>(c));
    return out;
}

// The text as drawn: the first value separator shown as " @ ", and a
// secret field's printable ASCII masked.
std::string shownText(const std::string& text, bool mask)
{
    // The separator is replaced before masking, so in a masked field the " @ " comes out as three
    // stars like the rest.
    std::string shown = text;
    if (const std::size_t at = shown.find(kSpotSeparator); at != std::string::npos)
        shown.replace(at, kSpotSeparator.size(), " @ ");
    if (mask)
        for (char& c : shown)
            if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 127) c = '*';
    return shown;
}

// The empty list that layoutText returns by reference when it has nothing to lay out. It is
// allocated once and not freed, so such a reference stays valid even during static destruction at
// exit.
const std::vector<qvlTextLineRecord>& noLines()
{
    static const auto* none = new std::vector<qvlTextLineRecord>;
    return *none;
}

} // namespace

// Draws one pass of the field: pending text becomes the current text first, so that this pass
// already lays it out. Exceptions from the font or the drawing are logged and end here; the caller
// sees none of them.
void qvlUITextField::renderContent()
{
    if (mHasPendingText) {
        mText = mPendingText;
        mPendingText.clear();
        mHasPendingText = false;
    }
    // Held to the end of the function, so it also covers the mEditor test at the bottom. The input
    // manager clears mEditor under the same lock.
    myMutexLock lock(mLock);
    try {
        getFont();
        drawText();
    } catch (const std::exception& e) {
        // Text from the server must not take the view down with it.
        uiTextLog().print("Exception drawing text: %s\n", e.what());
    } catch (...) {
        uiTextLog().print("Exception drawing text\n");
    }
    // An editor that ended the edit itself has dropped its link.
    if (mEditing && !mEditor) mEditing = false;
}

// Works out the box, the top of the text, the alignment and the characters, for both drawText and
// layoutText. False means there is no text to lay out, but the box and mLineHeight are set by
// then, so drawText can still paint the background. The font must not be null; both callers check
// it first.
bool qvlUITextField::planText(TextPlan& plan, const qvlFont* font)
{
    const std::string shown = shownText(mText, mMaskText);
    const qvlRect r = getExtraRect();
    plan.left = float(r.left);
    plan.width = float(r.right - r.left);
    plan.height = float(r.bottom - r.top);
    mLineHeight = lineHeight();
    // Centring goes by the font's face size: a box from 10 with height 30 and a face size of 12
    // gives 10 + 18 / 2 = 19.
    plan.top = mCenterVertically ? float(r.top) + (plan.height - float(font->faceSize())) / 2.0f
                                 : float(r.top) + float(mTextOffset);
    plan.drawsText = false;
    if (shown.empty()) return false;
    if (mAlign == "left" || mAlign == "relative") {
        plan.alignment = Alignment::left;
    } else if (mAlign == "right") {
        plan.alignment = Alignment::right;
    } else if (mAlign == "center") {
        plan.alignment = Alignment::centered;
    } else if (mAlign == "centerBoth") {
        // Same horizontal rule as "center". The extra vertical shift is left to drawText and
        // layoutText, which test mAlign again.
        plan.alignment = Alignment::centered;
    } else {
        return false; // an alignment of no known name draws only the background
    }
    plan.text = layoutCharacters(shown);
    plan.drawsText = true;
    return true;
}

// Draws in a fixed order: plan, background box, colour, then the lines through the drawLines
// method of the alignment, which lays out or reuses the cached records.
void qvlUITextField::drawText()
{
    if (!isVisible()) return;
    const qvlFont* font = getFont();
    if (!font) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    TextPlan plan;
    const bool drawsText = planText(plan, font);
    // Before the text, so that the text lies on top, and before the "centerBoth" shift below, so
    // that the shift moves the text but not the box.
    if (mOpaque && mBackgroundBox) drawBackgroundBox(plan.top, plan.left, plan.width, plan.height);
    if (!drawsText) return;

    const float o = float(mOpacity) / 255.0f;
    const uiColor& colour = isEnabled() ? mColor : mDisabledColor;
    // The text's alpha comes from the field's opacity alone, not from the colour's own alpha: an
    // mOpacity of 51 gives 0.2.
    glColor4f(colour.red, colour.green, colour.blue, o);
    const float spacing = float(mSpacing);
    switch (plan.alignment) {
    case Alignment::left:
        drawLinesLeft(plan.text, plan.left, plan.top, plan.width, plan.height, spacing, font);
        break;
    case Alignment::right:
        drawLinesRight(plan.text, plan.left, plan.top, plan.width, plan.height, spacing, font);
        break;
    case Alignment::centered:
        // With a height of 40, a line height of 16 and a descender of -4 the text moves down by
        // (24 - 4) / 2 = 10. layoutText must add the same shift: top is part of the cache's key,
        // so a difference would make the two methods throw away each other's lines.
        if (mAlign == "centerBoth") plan.top += ((plan.height - mLineHeight) + font->descender()) / 2.0f;
        drawLinesCentered(plan.text, plan.left, plan.top, plan.width, plan.height, spacing, font);
        break;
    }
}

// Gives the line records without drawing, for the same plan as drawText. The reference is to the
// field's own cache, so its content changes with the next layout that finds another box, spacing
// or viewport.
const std::vector<qvlTextLineRecord>& qvlUITextField::layoutText()
{
    if (!isVisible()) return noLines();
    const qvlFont* font = getFont();
    if (!font) return noLines();
    TextPlan plan;
    if (!planText(plan, font)) return noLines();
    if (mAlign == "centerBoth") plan.top += ((plan.height - mLineHeight) + font->descender()) / 2.0f;
    layoutLines(plan.alignment, plan.text, plan.left, plan.top, plan.width, plan.height, float(mSpacing), font);
    return mLineCache.lines;
}

void qvlUITextField::drawBackgroundBox(float top, float left, float width, float height)
{
    const float m = float(mBackgroundMargin);
    const float o = float(mOpacity) / 255.0f;
    // Grows the box by the margin on all four sides: top 20, height 30 and margin 4 give 16 to 54.
    const qvlRect box{top - m, left - m, top - m + height + 2 * m, left - m + width + 2 * m};
    const uiColor fill{mBackgroundColor.red, mBackgroundColor.green, mBackgroundColor.blue, mBackgroundColor.alpha * o};
    const uiColor border{mBorderColor.red, mBorderColor.green, mBorderColor.blue, mBorderColor.alpha * o};
    // The box's own shadow size: none when the border is the fill's colour.
    mBackgroundBox->drawRoundedRect(box, fill, border, 0.75f * mBackgroundColor.alpha * o, float(mCornerSize),
                                    mBackgroundBox->mShadowSize, kDrawFill | kDrawBorder | kDrawShadow);
}

// Fills mLineCache with records for drawing and for the caret, or keeps those it has; true when
// there is at least one. The key is the box, the spacing and the viewport. Text, font and
// alignment are not compared, so a change of those alone does not empty the cache here.
bool qvlUITextField::layoutLines(Alignment alignment, const std::wstring& text, float left, float top, float width,
                                 float height, float spacing, const qvlFont* font)
{
    const qvlRect viewport = getViewportRect()->rect;
    qvlTextLineCache& cache = mLineCache;
    // The whole viewport is compared, not only its size: the records'
    // coordinates are relative to its corner.
    if (cache.left != left || cache.top != top || cache.width != width || cache.height != height ||
        cache.spacing != spacing || !(cache.viewport == viewport)) {
        cache.lines.clear();
        cache.left = left;
        cache.top = top;
        cache.width = width;
        cache.height = height;
        cache.spacing = spacing;
        cache.viewport = viewport;
    }
    // An empty cache also means "not laid out yet", so a layout that gave no lines is tried again
    // on the next call.
    if (!cache.lines.empty()) return true;

    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // Becomes the vertical pixel zoom in drawLineRecords: -1 turns the glyph images over for a
    // flipped master. Without a master it is 1.
    const int direction = master && master->flipped() ? -1 : 1;
    TextMeasure measure(font);
    std::vector<TextLine> lines;
    switch (alignment) {
    case Alignment::left:
        layoutLinesLeft(text, left, top, width, height, spacing, mLineHeight, measure, lines);
        break;
    case Alignment::right:
        lines.push_back(layoutLineRight(text, left, top, width, spacing, measure));
        break;
    case Alignment::centered: {
        TextLine line;
        // A text too wide for one centred line is wrapped from the left instead.
        if (layoutLineCentered(text, left, top, width, spacing, measure, line))
            lines.push_back(std::move(line));
        else
            layoutLinesLeft(text, left, top, width, height, spacing, mLineHeight, measure, lines);
        break;
    }
    }

    const double vw = viewport.right - viewport.left;
    const double vh = viewport.bottom - viewport.top;
    const double ascender = font->ascender();
    cache.lines.reserve(lines.size());
    for (TextLine& line : lines) {
        qvlTextLineRecord record;
        record.pixelX = line.left;
        record.pixelY = line.top;
        // A viewport without area would divide by zero; the record then keeps its default x and y.
        if (vw != 0 && vh != 0) {
            // Pixels become -1 to 1 across the viewport: with its left at 100 and a width of 400,
            // a line at 200 gives 100 * 2 / 400 - 1 = -0.5.
            record.x = float((line.left - viewport.left) * 2.0 / vw - 1.0);
            record.y = float((vh - (ascender + (line.top - viewport.top))) * 2.0 / vh - 1.0);
        }
        record.text = std::move(line.text);
        record.direction = direction;
        record.viewport = viewport;
        record.lineHeight = mLineHeight;
        // drawLineRecords and drawCaret use this pointer in later calls, so the font must live as
        // long as the cached lines.
        record.font = font;
        cache.lines.push_back(std::move(record));
    }
    return !cache.lines.empty();
}

void qvlUITextField::drawLinesLeft(const std::wstring& text, float left, float top, float width, float height,
                                   float spacing, const qvlFont* font)
{
    if (layoutLines(Alignment::left, text, left, top, width, height, spacing, font)) drawLineRecords(*getViewportRect());
}

void qvlUITextField::drawLinesRight(const std::wstring& text, float left, float top, float width, float height,
                                    float spacing, const qvlFont* font)
{
    if (layoutLines(Alignment::right, text, left, top, width, height, spacing, font)) drawLineRecords(*getViewportRect());
}

void qvlUITextField::drawLinesCentered(const std::wstring& text, float left, float top, float width, float height,
                                       float spacing, const qvlFont* font)
{
    if (layoutLines(Alignment::centered, text, left, top, width, height, spacing, font))
        drawLineRecords(*getViewportRect());
}

bool qvlUITextField::drawLineRecords(const qvlViewportRect& viewport)
{
    if (mLineCache.lines.empty()) return false;
    // The records hold positions relative to this rectangle, so it must be the viewport they were
    // laid out for.
    setGLViewportForRect(viewport, viewport.rect);
    // A line starting on the viewport's edge may land a rounding error past
    // it; its raster position would be invalid and the whole line not drawn.
    const auto onEdge = [](float at, double pixels) {
        // A pixel spans 2 / pixels units. At 400 pixels the slack is 0.0025: -1.002 is moved to
        // -1, while -1.01 is left as it is.
        const double slack = pixels > 0 ? 1.0 / pixels : 0.0; // half a pixel
        if (at < -1.0f && at >= -1.0 - slack) return -1.0f;
        if (at > 1.0f && at <= 1.0 + slack) return 1.0f;
        return at;
    };
    const double vw = viewport.rect.right - viewport.rect.left, vh = viewport.rect.bottom - viewport.rect.top;
    for (const qvlTextLineRecord& record : mLineCache.lines) {
        if (!record.font) continue;
        glRasterPos2f(onEdge(record.x, vw), onEdge(record.y, vh));
        glPixelZoom(1.0f, float(record.direction));
        // Caught per line, so that one failing line neither stops the following ones nor skips the
        // zoom reset after the loop.
        try {
            record.font->render(record.text.c_str());
        } catch (...) {
            uiTextLog().print("%s%s\n", "Exception rendering ", toUtf8(record.text).c_str());
        }
    }
    // Pixel zoom is global GL state; left at -1 it would turn over whatever pixels are drawn next.
    glPixelZoom(1.0f, 1.0f);
    return true;
}

// Finds the caret's place from the lines of the last layout and does not lay out itself; with no
// lines it stands at the start of the field.
void qvlUITextField::drawCaret()
{
    float across = 0, down = 0;
    const std::vector<qvlTextLineRecord>& lines = mLineCache.lines;
    if (!lines.empty()) {
        long index = mDisplayedCursor < 0 ? 0 : mDisplayedCursor;
        std::size_t at = 0;
        // With lines "hello" and "world" and a cursor of 8, 8 is past 5, so 6 go off (five letters
        // and the space at the break) and the caret stands after "wo". A cursor equal to a line's
        // length stays at the end of that line.
        while (at + 1 < lines.size() && index > long(lines[at].text.size())) {
            index -= long(lines[at].text.size()) + 1;
            down += lines[at].lineHeight;
            ++at;
        }
        const std::wstring& line = lines[at].text;
        // A cursor beyond the last line's end is held at that end.
        index = std::min(index, long(line.size()));
        if (lines[at].font && index > 0) across = lines[at].font->advance(line.substr(0, std::size_t(index)).c_str());
    }
    const qvlFont* font = getFont();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!font || !master) return;
    const qvlRect r = getExtraRect();
    const float x = float(mSpacing) + float(r.left) - float(mBackgroundMargin) + across;
    // A box from 10 with height 30 and a line height of 16 gives 7 + 10 + 1 = 18 for the first
    // line; down adds the heights of the lines passed.
    const float y = mCenterVertically
                        ? float(r.bottom - r.top - mLineHeight) / 2.0f + float(r.top) + 1.0f + down
                        : float(mTextOffset) + float(r.top) + font->descender() + 2.0f + down;
    auto caret = std::make_shared<qvlLayerItem>(master);
    caret->setFrame(getViewportRect()->rect, false, false);
    caret->drawSelectionFrame(x, y, x, y + mLineHeight, 1.0f, {0.3f, 0.3f, 0.3f, 0.1f}, {0.3f, 0.3f, 0.3f, 1.0f});
}

// Trims the text into fullText and, when it is too wide for the box, shortens it into label.
// Without a font it returns false with fullText set and label untouched.
bool fitTextWithEllipsis(const std::string& text, double boxWidth, int fontSize, bool bold, bool capitalize,
                         std::string& fullText, std::string& label)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    const std::string trimmed = text.substr(begin, end - begin);
    fullText = trimmed;
    const qvlFont* font = getCachedFont(fontSize, bold, false);
    if (!font) return false;

    const std::u32string points = utf8ToUtf32(trimmed);
    const std::wstring wide(points.begin(), points.end());
    const double length = double(trimmed.size());
    // Bytes plus pixels: the measure combo boxes have always cut by.
    const double w = double(wide.empty() ? 0.0f : font->advance(wide.c_str())) + length;
    // Twenty pixels of the box are not available to the label.
    const double available = boxWidth - 20.0;
    std::string result = trimmed;
    if (available < w) {
        // truncToInt: a NaN from an empty label in a narrow box gives 0.
        const int keep = truncToInt(length / (w / available)) - 4;
        // For 20 bytes with an advance of 100, w is 120; a box of 80 leaves 60, so keep is 20 / 2
        // - 4 = 6 bytes before the dots. A negative count must not reach substr, where it would
        // turn into a huge size.
        if (keep < 0 || double(keep) >= length)
            result = trimmed + "...";
        else
            result = trimmed.substr(0, std::size_t(keep)) + "...";
    }
    // Comes after the cut, so the fit is measured on the text as given and fullText keeps its
    // case.
    if (capitalize)
        for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    label = result;
    return true;
}

} // namespace orvane
