/*
 * Shows a box of text runs read from XML markup, placed beside the layer item that owns it.
 * parseMarkup turns the text into a document; draw then settles the position, paints the box and
 * walks the runs with a pen that moves right by run widths and down by lines. The same walk serves
 * drawing and measuring, so layoutRuns returns pieces placed by the code that draws them. mBox
 * holds the unscaled box, and scaledBox applies the scales when it is used. Text goes out at GL
 * raster positions in a viewport that is enlarged for the call and then put back.
 */
#include "ui/widgets/Tooltip.h"

#include <algorithm>
#include <climits>

#include <libxml/parser.h>

#include "ui/detail/GL.h"

#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/objects/DrawingPrimitives.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/text/Fonts.h"

namespace orvane {

namespace {

constexpr const char* kUnparsableMarkup = "<root><textField text='ERROR PARSING TEXT'/></root>";
// The runs' face: the UI font's 10 pixels, regular.
constexpr int kFontSize = 10;

XmlDocHandle parseRecovering(const std::string& text)
{
    // xmlReadMemory takes its length as an int, so a longer text is refused before the cast could
    // change its size.
    if (text.empty() || text.size() > std::size_t(INT_MAX)) return nullptr;
    // Markup of a tooltip is ours or the server's: never fetched from the
    // network, and libxml2's complaints about damage stay out of the log.
    return XmlDocHandle(xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8",
                                      XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// The type test comes first because the children of a node also include text and comments, such as
// the white space between runs.
bool named(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool hasAttribute(xmlNodePtr element, const char* name)
{
    return xmlHasProp(element, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

float widthOf(const qvlFont* font, const std::u16string& text)
{
    return text.empty() ? 0.0f : measureTextWidth(font, text.c_str(), false);
}

float faceSize(const qvlFont* font) { return font ? float(font->faceSize()) : 0.0f; }

} // namespace

qvlTooltip::qvlTooltip(const std::shared_ptr<qvlLayerMaster>& master) : qvlLayerItem(master)
{
    mLineColour = {1, 1, 1, 1}; // the box's fill
}

qvlTooltip::~qvlTooltip() { qvlTooltip::release(); }

// Once the document is gone, walkRuns returns at once, so a released tooltip has no runs to lay
// out.
void qvlTooltip::release()
{
    checkUIThread();
    qvlLayerItem::release();
    mDocument.reset();
}

// The owner is kept weakly: when it is gone, layout leaves the tooltip where it is. Clearing
// mForceDraw means that an inactive tooltip given a new owner is not drawn until it is activated
// or forced again.
bool qvlTooltip::setOwner(const std::shared_ptr<qvlLayerItem>& owner, const qvlRect& box, bool autoPlacement)
{
    checkUIThread();
    mOwner = owner;
    mBox = box;
    mAutoPlacement = autoPlacement;
    mForceDraw = false;
    return true;
}

bool qvlTooltip::setFrameValues(const qvlRect& box)
{
    checkUIThread();
    mBox = box;
    return true;
}

// The given alpha is dropped, because the drawing code puts in its own. The fill, mLineColour, is
// not touched here.
void qvlTooltip::setColours(const uiColor& text, const uiColor& border)
{
    checkUIThread();
    mTextColour = {text.red, text.green, text.blue, 1};
    mBorderColour = {border.red, border.green, border.blue, 1};
}

// Goes back to right of and below the owner. This matters because layout keeps the last side while
// the tooltip is near the middle of the viewport.
void qvlTooltip::clearPlacement()
{
    checkUIThread();
    mOnLeft = false;
    mAbove = false;
    mForceDraw = false;
}

// Grows the box about its centre by the display scale, except along an axis whose edge is 0, where
// that edge stays put. At scale 1.5 a box from 100 to 300 becomes 50 to 350, while one from 0 to
// 200 becomes 0 to 300. The interface scale is applied to the result.
qvlRect qvlTooltip::scaledBox() const
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    qvlRect box = mBox;
    if (master) {
        const double s = master->displayScale();
        // Both sizes are taken before an edge moves, since width() and height() change with the
        // edges.
        const double w = box.width() * s, h = box.height() * s;
        if (box.left != 0) box.left -= (w - box.width()) / 2;
        if (box.top != 0) box.top -= (h - box.height()) / 2;
        box.right = box.left + w;
        box.bottom = box.top + h;
    }
    return ui::uiScaleRect(box);
}

int qvlTooltip::scaledInset() const
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    return ui::uiScaleInt(master ? truncToInt(double(mTextInset) * master->displayScale()) : mTextInset);
}

// Converts a copy, so mPosition keeps the coordinates it was stored in.
qvlViewPoint qvlTooltip::viewPosition() const
{
    qvlViewPoint p = mPosition;
    p.toViewCoordinates();
    return p;
}

// Damaged markup is used as far as it can be recovered. Empty markup, or markup that leaves no
// root element, gets the fallback document instead, while mMarkup keeps the text as given.
void qvlTooltip::parseMarkup(const std::string& markup)
{
    checkUIThread();
    mDocument.reset();
    mMarkup = markup;
    mDocument = parseRecovering(markup);
    if (!mDocument || !xmlDocGetRootElement(mDocument.get())) mDocument = parseRecovering(kUnparsableMarkup);
}

void qvlTooltip::readBoxSize()
{
    xmlNodePtr root = mDocument ? xmlDocGetRootElement(mDocument.get()) : nullptr;
    if (!root || !hasAttribute(root, "boxWidth") || !hasAttribute(root, "boxHeight")) return;
    // The rectangle's order is top, left, bottom, right, which is why the height comes before the
    // width. The whole box is replaced, so an offset set earlier through setOwner or
    // setFrameValues is dropped. Both attributes must be present for this to happen.
    mBox = {0, 0, double(readIntAttribute(root, "boxHeight", 0, 1)), double(readIntAttribute(root, "boxWidth", 0, 1))};
}

// The name is ignored because the runs use one regular face; this loads its record at the unscaled
// size.
void qvlTooltip::preloadFont(const std::string&) { (void)getCachedFontRecord(kFontSize, false, false); }

const qvlFont* qvlTooltip::runFont() const
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return nullptr;
    // The size is cut to whole pixels before the interface scale: a display scale of 1.25 gives
    // 12. A scale small enough to give 0 yields no font, and walkRuns then places nothing.
    const int size = ui::uiScaleInt(truncToInt(double(kFontSize) * master->displayScale()));
    return size > 0 ? getCachedFont(size, false, false) : nullptr;
}

// Chooses the side from where the tooltip itself stands now, then places it from the owner's
// position. If scaled(200) is 200 and the viewport runs from 0 to 1000, the tooltip goes to the
// left beyond 700 and to the right below 300; in between it keeps its side. The vertical choice
// works the same way.
void qvlTooltip::layout()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlLayerItem> owner = mOwner.lock();
    if (!mAutoPlacement || !master || !owner) return;
    const qvlRect& v = getViewportRect()->rect;
    const float g = scaled(200);
    const qvlViewPoint p = viewPosition();
    const double centreX = (v.left + v.right) / 2, centreY = (v.top + v.bottom) / 2;
    // Near the middle the side stays as it was, so a tooltip does not flip
    // back and forth while its owner moves a little.
    if (p.x > centreX + g)
        mOnLeft = true;
    else if (p.x < centreX - g)
        mOnLeft = false;
    if (p.y > centreY + g)
        mAbove = true;
    else if (p.y < centreY - g)
        mAbove = false;

    const qvlRect box = scaledBox();
    // Two points are converted and subtracted so that any offset between view and image
    // coordinates cancels out and just the size remains.
    qvlViewPoint origin(0, 0, false, false, master), extent(float(box.width()), float(box.height()), false, false,
                                                            master);
    origin.toImageCoordinates();
    extent.toImageCoordinates();
    const float imageWidth = extent.x - origin.x, imageHeight = extent.y - origin.y;

    float x = float(owner->getX()), y = float(owner->getY());
    if (mOnLeft) x -= scaled(imageWidth);
    if (mAbove) y -= scaled(imageHeight);
    const float d = scaled(10);
    // The gap to the owner is added in view coordinates and the point converted back, so the gap
    // is a distance on screen and not in the image.
    qvlViewPoint place(x, y, true, true, master);
    place.toViewCoordinates();
    place = qvlViewPoint(place.x + (mOnLeft ? -d : d), place.y + (mAbove ? -d : d), false, false, master);
    place.toImageCoordinates();
    moveTo(truncToInt(place.x), truncToInt(place.y), false);
}

void qvlTooltip::draw()
{
    if (!mActive && !mForceDraw) return;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    // Has to come before viewPosition below, because it may move the tooltip.
    layout();

    const std::shared_ptr<qvlUIObjectRect> surface = makeUIObjectRect(master);
    surface->setLayer(master->getUIObjectsLayer());
    const qvlViewPoint p = viewPosition();
    const qvlRect box = scaledBox();
    // Full opacity gives 0.8, so the box stays slightly translucent; opacity 51 gives 0.16. The
    // runs are drawn afterwards, on top of the box and with alpha 1.
    const float alpha = float(mOpacity) / 255.0f * 0.8f;
    const uiColor fill{mLineColour.red, mLineColour.green, mLineColour.blue, alpha};
    const uiColor border{mBorderColour.red, mBorderColour.green, mBorderColour.blue, alpha};
    surface->drawRoundedRect({p.y, p.x, p.y + box.height(), p.x + box.width()}, fill, border, alpha * 0.75f, 0,
                             master->flipped() ? 0.0f : 4.0f, kDrawFill | kDrawBorder | kDrawShadow);
    buildFromMarkup();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void qvlTooltip::buildFromMarkup() { walkRuns(runFont(), nullptr); }

std::vector<qvlTooltipPiece> qvlTooltip::layoutRuns(const qvlFont* font)
{
    std::vector<qvlTooltipPiece> pieces;
    walkRuns(font, &pieces);
    return pieces;
}

// With `out` the pieces are collected and no text is drawn; without it they are drawn. The pen
// starts one inset inside the box, relative to the viewport's corner.
void qvlTooltip::walkRuns(const qvlFont* font, std::vector<qvlTooltipPiece>* out)
{
    if (!mDocument) return;
    // Read first, because the box and the default run width below depend on mBox.
    readBoxSize();
    xmlNodePtr root = xmlDocGetRootElement(mDocument.get());
    if (!root || !font) return;
    const qvlRect& viewport = getViewportRect()->rect;
    const qvlViewPoint p = viewPosition();
    const qvlRect box = scaledBox();
    const int inset = scaledInset();
    const float startX = float(p.x - viewport.left + box.left) + float(inset);
    float penX = startX;
    float penY = float(p.y - viewport.top + box.top) + float(inset);
    if (!out) {
        // drawTextLineAlt works out normalised positions itself, so a model matrix left over from
        // other drawing would shift the text.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(mTextColour.red, mTextColour.green, mTextColour.blue, 1.0f);
    }
    for (xmlNodePtr run = root->children; run; run = run->next) {
        if (!named(run, "textField") || !hasAttribute(run, "text")) continue;
        const std::u16string text = utf8ToUtf16(readTextAttribute(run, "text", ""));
        const float width = readFloatAttribute(run, "width", float(mBox.width()), 1);
        // A run's x and y are added to the pen, not measured from the box, so they also shift the
        // runs that follow.
        penX += scaled(readScaledFloatAttribute(run, "x", 0, 1));
        penY += scaled(readScaledFloatAttribute(run, "y", 0, 1));
        const std::string align = readTextAttribute(run, "align", "left");
        const float runWidth = scaled(width);
        const auto place = [&](RunAlign how) {
            if (out)
                layoutRun(how, text, penX, penY, runWidth, inset, font, *out);
            else if (how == RunAlign::left)
                drawTextLeft(text, penX, penY, runWidth, inset, font);
            else if (how == RunAlign::right)
                drawTextRight(text, penX, penY, runWidth, inset, font);
            else
                drawTextCenter(text, penX, penY, runWidth, inset, font);
        };
        // A run with another align value is not placed and does not advance the pen by its width,
        // but its endl still counts.
        if (align == "left")
            place(RunAlign::left);
        else if (align == "right")
            place(RunAlign::right);
        else if (align == "center")
            place(RunAlign::center);
        if (readTextAttribute(run, "endl", "") == "true") {
            // A wrapped run leaves the pen on its last line, so the next line starts below all of
            // its text.
            penY += faceSize(font);
            penX = startX;
        }
    }
}

// Splits a run into positioned pieces. The pen moves on by the run's full width, not the text's,
// so runs line up as columns. Only a left-aligned run wraps and can change penY.
void qvlTooltip::layoutRun(RunAlign align, const std::u16string& text, float& penX, float& penY, float width,
                           int inset, const qvlFont* font, std::vector<qvlTooltipPiece>& out) const
{
    if (align == RunAlign::right) {
        std::u16string shown = text;
        float w = widthOf(font, shown);
        const float room = width - 2.0f * float(inset);
        // Text that is too wide loses characters from the front, so its end stays visible. With
        // width 100 and inset 5 the room is 90; a text 40 wide starts 55 after the pen and ends 5
        // before the run does.
        while (w > room && !shown.empty()) {
            shown.erase(0, 1);
            w = widthOf(font, shown);
        }
        out.push_back({shown, penX + width - float(inset) - w, penY});
        penX += width;
        return;
    }
    if (align == RunAlign::center) {
        // Centred in the run less its insets: the pen already stands one
        // inset in, so the middle of the box is half the inner width on.
        const float w = widthOf(font, text);
        // With width 100, inset 5 and a text 40 wide, the piece starts at 45 - 20 = 25 after the
        // pen. The text is not shortened, so a wider one sticks out on both sides.
        out.push_back({text, penX + (width - 2.0f * float(inset)) / 2.0f - w / 2.0f, penY});
        penX += width;
        return;
    }

    // Left, wrapping: the line is measured before each character joins it,
    // and a line that has grown too wide is cut at its last space (the text
    // goes on after it) or, without one, before the character just added.
    const float face = faceSize(font);
    float x = penX, y = penY;
    std::u16string line;
    std::size_t lastSpace = std::u16string::npos;
    for (std::size_t i = 0;; ++i) {
        const float w = widthOf(font, line);
        // The end of the text is read as a zero character, so the last line goes out through the
        // same loop; a zero inside the text ends it too.
        const char16_t c = i < text.size() ? text[i] : u'\0';
        if (c == u'\0') {
            out.push_back({line, x, y});
            x += w;
            break;
        }
        if (c == u'\n') {
            out.push_back({line, x, y});
            y += face;
            x = penX;
            line.clear();
            lastSpace = std::u16string::npos;
            continue;
        }
        // Taken before the character is appended, so it is the index the space will have in the
        // line.
        if (c == u' ') lastSpace = line.size();
        line += c;
        // For characters 10 wide, a width of 30 and no inset, "ab cde" runs on until 'd' is added,
        // when the line before it measured 40. It is cut at index 2 into "ab", and "cd" goes on as
        // the next line.
        if (!mWrap || 2.0f * float(inset) + w <= width) continue;
        std::u16string cut;
        if (lastSpace != std::u16string::npos) {
            cut = line.substr(0, lastSpace);
            line.erase(0, lastSpace + 1);
        } else if (line.size() > 1) {
            cut = line.substr(0, line.size() - 1);
            line.erase(0, line.size() - 1);
        } else {
            // Reached when the insets alone exceed the width, such as inset 5 in a width of 8: an
            // empty line already counts as too wide, so the character gets a line of its own and
            // the loop still moves on.
            cut = line;
            line.clear();
        }
        // The index belonged to the line before the cut, and what is left of it holds no space.
        lastSpace = std::u16string::npos;
        out.push_back({cut, x, y});
        y += face;
        x = penX;
    }
    penX += width;
    penY = y;
}

void qvlTooltip::drawTextLeft(const std::u16string& text, float& penX, float& penY, float width, int inset,
                              const qvlFont* font)
{
    std::vector<qvlTooltipPiece> pieces;
    layoutRun(RunAlign::left, text, penX, penY, width, inset, font, pieces);
    for (const qvlTooltipPiece& piece : pieces) drawTextLineAlt(piece.text, piece.x, piece.y, font);
}

void qvlTooltip::drawTextRight(const std::u16string& text, float& penX, float& penY, float width, int inset,
                               const qvlFont* font)
{
    std::vector<qvlTooltipPiece> pieces;
    layoutRun(RunAlign::right, text, penX, penY, width, inset, font, pieces);
    for (const qvlTooltipPiece& piece : pieces) drawTextLineAlt(piece.text, piece.x, piece.y, font);
}

void qvlTooltip::drawTextCenter(const std::u16string& text, float& penX, float& penY, float width, int inset,
                                const qvlFont* font)
{
    std::vector<qvlTooltipPiece> pieces;
    layoutRun(RunAlign::center, text, penX, penY, width, inset, font, pieces);
    for (const qvlTooltipPiece& piece : pieces) drawTextLineAlt(piece.text, piece.x, piece.y, font);
}

void qvlTooltip::drawTextLine(const std::string& text, float x, float y, const qvlFont* font)
{
    std::string shown = text;
    // Keeps the text up to the first byte outside ASCII, so "Größe" is drawn as "Gr". The cast
    // matters because char may be signed, and such bytes would then compare as negative.
    const auto high = std::find_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
    shown.erase(high, shown.end());
    drawTextLineAlt(utf8ToUtf16(shown), x, y, font);
}

// Draws one line whose top left corner is x, y, measured from the viewport's corner with y
// pointing down. The ascender is subtracted because the raster position is the baseline.
void qvlTooltip::drawTextLineAlt(const std::u16string& text, float x, float y, const qvlFont* font)
{
    if (!font || text.empty()) return;
    qvlViewportRect* record = getViewportRect();
    const qvlRect& v = record->rect;
    const float m = scaled(100);
    // Raster positions outside the viewport are invalid and draw nothing: the
    // viewport grows by a margin so that text may start a little outside.
    const qvlRect grown{v.top - m, v.left - m, v.bottom + m, v.right + m};
    const double vw = v.width() + 2.0 * m, vh = v.height() + 2.0 * m;
    if (vw <= 0 || vh <= 0) return;
    setGLViewportForRect(*record, grown);
    const double ascender = font->ascender();
    const auto rasterAt = [&](double px, double py) {
        // Maps to the -1 to 1 range of the enlarged viewport and turns y upwards. With a width of
        // 400 and a margin of 100, x 0 becomes 100 / 600 * 2 - 1, about -0.67, instead of the edge
        // at -1.
        glRasterPos2f(GLfloat((m + px) / vw * 2.0 - 1.0), GLfloat((v.height() + m - py - ascender) / vh * 2.0 - 1.0));
    };
    const std::string utf8 = wideToUtf8(text);
    if (!isFlipped()) {
        rasterAt(x, y);
        glPixelZoom(1.0f, 1.0f);
        font->render(utf8.c_str());
    } else {
        // Drawn upside down into an image, each character at its own raster
        // position; these digits sit 2 pixels low in that mode.
        glPixelZoom(1.0f, -1.0f);
        const std::u32string points = utf8ToUtf32(utf8);
        double at = x;
        for (const char32_t c : points) {
            std::string one;
            appendUtf8(one, c);
            const bool low = c == U'0' || c == U'3' || c == U'5' || c == U'6' || c == U'8' || c == U'9';
            rasterAt(at, y + (low ? 2.0 : 0.0));
            font->render(one.c_str());
            at += measureTextWidthUtf8(font, one.c_str(), false);
        }
        // The zoom is global GL state and applies to glDrawPixels as well, so a negative value
        // left here would turn later pictures upside down.
        glPixelZoom(1.0f, 1.0f);
    }
    // Later drawing counts on the normal viewport, so the enlarged one must not outlive this call.
    setGLViewportForRect(*record, v);
}

// Also sets the GL viewport, so it belongs directly before drawing. For a viewport without width
// or height the map is not valid and its position and box are not filled in, so callers test
// `valid` first.
qvlTooltip::BoxMap qvlTooltip::boxMap()
{
    BoxMap map;
    const qvlViewportRect* record = getViewportRect();
    map.view = record->rect;
    map.valid = map.view.width() != 0 && map.view.height() != 0;
    if (!map.valid) return map;
    setGLViewportForRect(*record, map.view);
    map.position = viewPosition();
    map.box = scaledBox();
    return map;
}

// Uses a fixed alpha of 0.8 and does not follow mOpacity as draw does.
void qvlTooltip::drawBox()
{
    const BoxMap map = boxMap();
    if (!map.valid) return;
    const qvlRect& b = map.box;
    const auto nx = [&](double x) { return map.nx(x); };
    const auto ny = [&](double y) { return map.ny(y); };
    setBlending(true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(mLineColour.red, mLineColour.green, mLineColour.blue, 0.8f);
    glBegin(GL_QUADS);
    glVertex2f(nx(b.left), ny(b.top));
    glVertex2f(nx(b.right), ny(b.top));
    glVertex2f(nx(b.right), ny(b.bottom));
    glVertex2f(nx(b.left), ny(b.bottom));
    glEnd();
    // A border in the fill's colour is left out: being translucent, it would show as a denser line
    // where it overlaps the fill.
    if (!(mBorderColour.red == mLineColour.red && mBorderColour.green == mLineColour.green &&
          mBorderColour.blue == mLineColour.blue)) {
        glLineWidth(1);
        glColor4f(mBorderColour.red, mBorderColour.green, mBorderColour.blue, 0.8f);
        glBegin(GL_LINE_LOOP);
        glVertex2f(nx(b.left), ny(b.top));
        glVertex2f(nx(b.right), ny(b.top));
        glVertex2f(nx(b.right), ny(b.bottom));
        glVertex2f(nx(b.left), ny(b.bottom));
        glEnd();
    }
    setBlending(false);
}

// Draws just an outline, one unit outside the box: thin light lines at the top and left, thick
// dark ones at the bottom and right, which makes the box look raised. A box from 10 to 110 gets
// lines at 9 and 111.
void qvlTooltip::drawBoxAlt()
{
    const BoxMap map = boxMap();
    if (!map.valid) return;
    const qvlRect& b = map.box;
    const auto nx = [&](double x) { return map.nx(x); };
    const auto ny = [&](double y) { return map.ny(y); };
    const double l = b.left - 1, t = b.top - 1, r = b.right + 1, bt = b.bottom + 1;
    setBlending(true);
    glLineWidth(1);
    glColor4f(0.8f, 0.8f, 0.8f, 1.0f);
    glBegin(GL_LINES);
    glVertex2f(nx(l), ny(t));
    glVertex2f(nx(r), ny(t));
    glVertex2f(nx(l), ny(t));
    glVertex2f(nx(l), ny(bt));
    glEnd();
    glLineWidth(4);
    glColor4f(0.2f, 0.2f, 0.2f, 0.6f);
    glBegin(GL_LINES);
    glVertex2f(nx(l), ny(bt));
    glVertex2f(nx(r), ny(bt));
    glVertex2f(nx(r), ny(t));
    glVertex2f(nx(r), ny(bt));
    glEnd();
    // Line width is global GL state, so the 4 is taken back for whatever draws next.
    glLineWidth(1);
    setBlending(false);
}

} // namespace orvane
