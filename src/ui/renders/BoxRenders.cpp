/*
 * Draws three simple shapes through one shared base that owns the drawing box. Each
 * parseAttributes reads the colours and flags, then the geometry, then makes the box and lays it
 * out; that order matters because drawing takes its rectangle from the finished layout. Each
 * frame, renderContent hands the absolute rectangle to drawThroughBox, which scales the alphas by
 * the render's opacity. Mouse events change the selected, hovering and dragging flags that the
 * next frame reads. Clicks and drags run no action themselves: they queue text on the layer
 * master.
 */
#include "ui/renders/BoxRenders.h"

#include <algorithm>
#include <locale>
#include <optional>
#include <sstream>

#include "foundation/TextConv.h"
#include "ui/detail/GL.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIObjectsLayer.h"
#include "ui/objects/DrawingPrimitives.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

namespace {

constexpr int kAllParts = kDrawFill | kDrawBorder | kDrawShadow;

// A press this far outside a separation line still grabs it: the line is
// too thin to hit.
constexpr double kGrabMargin = 10;
// How far above and below a dragged horizontal line (left and right of a
// vertical one) the pointer may stray and still move it.
constexpr double kDragZone = 250;

} // namespace

// The qualified call spells out that this class's release runs: derived parts are already gone
// when a base destructor runs.
qvlUIBoxRender::~qvlUIBoxRender() { qvlUIBoxRender::releaseTexture(); }

void qvlUIBoxRender::releaseTexture()
{
    // The member is emptied before the box is released, so code reached from release() finds no
    // box here instead of one half torn down.
    if (mBox) {
        std::shared_ptr<qvlUIObjectRect> box;
        box.swap(mBox);
        box->release();
    }
    qvlUIRender::releaseTexture();
}

// Calling this again keeps the existing box and refreshes its opacity and layer. Without a master
// no box is made, and drawThroughBox then draws nothing.
void qvlUIBoxRender::makeBox()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    if (!mBox) mBox = makeUIObjectRect(master);
    mBox->mOpacity = mOpacity;
    mBox->setLayer(master->getUIObjectsLayer());
}

void qvlUIBoxRender::readCommonAttributes(xmlNodePtr element, const std::optional<uiColor>& defaultBorder)
{
    mId = readTextAttribute(element, "id", "");
    // The fill must be read before the border, since value_or takes mColor as it stands at that
    // moment.
    mColor = readColorAttribute(element, "color", {1, 1, 1, 1});
    mBorderColor = readColorAttribute(element, "borderColor", defaultBorder.value_or(mColor));
}

// Needs mGeometry filled from the markup, so the parse methods call it last.
void qvlUIBoxRender::layOut()
{
    updateLayout(getLayoutRect(), false);
}

void qvlUIBoxRender::drawThroughBox(const qvlRect& rect, uiColor fill, uiColor border, float radius, float shadowSize,
                                    int flags, float factor)
{
    if (!mBox) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Opacity runs from 0 to 255. With opacity 128, a fill alpha of 1 and a factor of 0.5, the
    // fill is drawn at about 0.25. The colours are copies, so repeated draws do not fade the
    // members.
    const float o = float(mOpacity) / 255.0f;
    fill.alpha *= o * factor;
    border.alpha *= o * factor;
    // The shadow takes its strength from mColor, not from the fill passed in, at three quarters of
    // it: 0.75 for an opaque colour at full opacity.
    mBox->drawRoundedRect(rect, fill, border, mColor.alpha * o * 0.75f * factor, radius, shadowSize, flags);
}

// --- colour swatch ------------------------------------------------------------

void qvlUIColorSwatch::parseAttributes(xmlNodePtr element)
{
    if (!element) return;
    // Grey is the default here so that a swatch without a borderColor still has an edge that
    // differs from its fill.
    readCommonAttributes(element, uiColor{0.5f, 0.5f, 0.5f, 1});
    mCornerSize = readScaledFloatAttribute(element, "cornerSize", 0, 1);
    mShadowSize = readScaledFloatAttribute(element, "shadowSize", 0, 1);
    mOnSelect = readTextAttribute(element, "onSelect", "");
    setTooltip(readTextAttribute(element, "tooltip", ""), readTextAttribute(element, "tooltipPos", ""));
    mGeometry.readXmlAttributes(element);
    makeBox();
    layOut();
}

void qvlUIColorSwatch::drawSwatch()
{
    // At opacity 128 this is about 0.5, so the white ring ends at about 0.25 while an opaque fill
    // ends at 0.5.
    const float o = float(mOpacity) / 255.0f;
    // A selected swatch is ringed in white; its alpha is applied once more
    // below, which makes it the square of the opacity.
    const uiColor border = mSelected ? uiColor{1, 1, 1, o} : mBorderColor;
    drawThroughBox(mGeometry.absoluteRect, mColor, border, mCornerSize, mShadowSize, kAllParts);
}

bool qvlUIColorSwatch::mouseLeftButton(bool down, const qvlViewPoint& point)
{
    return containsPoint(point) && mouseClicked(point, down);
}

bool qvlUIColorSwatch::mouseClicked(const qvlViewPoint& point, bool down)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // A release is not consumed here, as only a press selects.
    if (!master || !down || !containsPoint(point)) return false;
    // Selection does not depend on onSelect: a swatch without an action is still selected and
    // still consumes the press.
    setSelected(true);
    if (!mOnSelect.empty())
        master->addDelayedAction(
            expandRenderAction(std::static_pointer_cast<qvlUIRender>(shared_from_this()), mOnSelect, getInfoText()));
    return true;
}

std::string qvlUIColorSwatch::getInfoText() const
{
    // Digits are cut, not rounded: 0.999 gives 99, and 0.29 gives 28 because the nearest float
    // lies just below it. The alpha is left out.
    return intToString(truncToInt(mColor.red * 100.0)) + "%," + intToString(truncToInt(mColor.green * 100.0)) + "%," +
           intToString(truncToInt(mColor.blue * 100.0)) + "%";
}

// --- rect render ------------------------------------------------------------------

void qvlUIRectRender::parseAttributes(xmlNodePtr element)
{
    if (!element) return;
    // With no default given, a missing borderColor makes the border the same colour as the fill.
    readCommonAttributes(element, std::nullopt);
    mHasBorder = readBoolAttribute(element, "hasBorder", false);
    mShadowSize = readScaledFloatAttribute(element, "shadowSize", 0, 1);
    mGeometry.readXmlAttributes(element);
    makeBox();
    layOut();
}

void qvlUIRectRender::renderContent()
{
    // The border colour is passed in either case; the flags decide whether it is drawn.
    drawThroughBox(mGeometry.absoluteRect, mColor, mBorderColor, 0, mShadowSize,
                   mHasBorder ? kAllParts : kDrawFill | kDrawShadow);
}

// --- separation line ----------------------------------------------------------------

void qvlUISeparationLine::parseAttributes(xmlNodePtr element)
{
    if (!element) return;
    readCommonAttributes(element, std::nullopt);
    mHasBorder = readBoolAttribute(element, "hasBorder", false);
    mShadowSize = readScaledFloatAttribute(element, "shadowSize", 0, 1);
    mGrabbable = readBoolAttribute(element, "grabbable", false);
    mOnMoved = readTextAttribute(element, "onMoved", "");
    mLimitOffsetLow = readScaledIntAttribute(element, "limitOffsetLow", 0, 1);
    mLimitOffsetHigh = readScaledIntAttribute(element, "limitOffsetHigh", 0, 1);
    mGeometry.readXmlAttributes(element);
    makeBox();
    layOut();
}

bool qvlUISeparationLine::isHorizontal() const
{
    const qvlRect& r = mGeometry.relativeRect;
    // A square counts as vertical, because the comparison is strict.
    return r.width() > r.height();
}

bool qvlUISeparationLine::containsPoint(const qvlViewPoint& point)
{
    const qvlRect& r = mGeometry.absoluteRect;
    // Without this test the margin would give an empty line a grab area 20 pixels wide.
    if (r.width() == 0 || r.height() == 0) return false;
    qvlViewPoint view = point;
    view.toViewCoordinates();
    // The far edges are exclusive: a line from y 100 to 102 is hit from 90 up to, but not
    // including, 112.
    return r.left - kGrabMargin <= view.x && view.x < r.right + kGrabMargin && r.top - kGrabMargin <= view.y &&
           view.y < r.bottom + kGrabMargin;
}

// The marker follows the pointer along the line and sits at the middle of its thickness.
void qvlUISeparationLine::placeMarker(const qvlViewPoint& point)
{
    const qvlRect& r = mGeometry.absoluteRect;
    if (isHorizontal()) {
        mMarkerX = point.x;
        mMarkerY = float((r.top + r.bottom) / 2);
    } else {
        mMarkerX = float((r.left + r.right) / 2);
        mMarkerY = point.y;
    }
}

bool qvlUISeparationLine::mouseLeftButton(bool down, const qvlViewPoint& point)
{
    if (!mGrabbable) return false;
    if (down && containsPoint(point)) {
        mDragging = true;
        placeMarker(point);
        return mouseClicked(point, down);
    }
    // A release ends the drag wherever the pointer is, and so does a press away from the line.
    mDragging = false;
    return false;
}

bool qvlUISeparationLine::mouseClicked(const qvlViewPoint& point, bool down)
{
    return isEnabled() && mGrabbable && down && containsPoint(point);
}

// Each path returns false, so a move is never consumed, not even during a drag.
bool qvlUISeparationLine::mouseMoved(const qvlViewPoint& point)
{
    if (!mGrabbable) return false;
    const qvlRect& r = mGeometry.absoluteRect;
    if (!mDragging) {
        mHovering = containsPoint(point);
        if (mHovering) placeMarker(point);
        return false;
    }
    const bool horizontal = isHorizontal();
    const bool inZone = horizontal ? r.left <= point.x && point.x < r.right && r.top - kDragZone <= point.y &&
                                         point.y < r.bottom + kDragZone
                                   : r.left - kDragZone <= point.x && point.x < r.right + kDragZone &&
                                         r.top <= point.y && point.y < r.bottom;
    // Outside the zone the marker and the action pause, but the drag goes on and resumes when the
    // pointer returns. For a horizontal line from y 100 to 102 the zone runs from -150 up to 352.
    if (!inZone) return false;
    mMarkerX = point.x;
    mMarkerY = point.y;
    if (!horizontal) {
        // Only horizontal lines are resize handles: a vertical one keeps its
        // marker on the line and posts nothing.
        mMarkerY = float(std::clamp(double(mMarkerY), r.top, r.bottom));
        return false;
    }
    mMarkerX = float(std::clamp(double(mMarkerX), r.left, r.right));
    if (mOnMoved.empty()) return false;
    // "(mousex)" is looked for first and wins when both are present.
    std::size_t at = mOnMoved.find("(mousex)");
    float value = point.x;
    if (at == std::string::npos) {
        at = mOnMoved.find("(mousey)");
        value = point.y;
    }
    if (at == std::string::npos) return false;
    // What follows the placeholder is dropped.
    const std::string action = mOnMoved.substr(0, at);
    std::ostringstream text;
    text.imbue(std::locale::classic()); // a comma-decimal user locale must not reach an action
    // The brackets went with the placeholder and are put back: "resize(mousey)" at y 240.5 becomes
    // "resize(240.5)". The stream keeps six significant digits, so 1234.567 is posted as 1234.57.
    text << action << "(" << value << ")";
    if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster()) master->addDelayedAction(text.str());
    return false;
}

void qvlUISeparationLine::renderContent()
{
    const int flags = mHasBorder ? kAllParts : kDrawFill | kDrawShadow;
    const qvlRect& r = mGeometry.absoluteRect;
    drawThroughBox(r, mColor, mBorderColor, 0, mShadowSize, flags);
    // mouseMoved leaves mHovering alone during a drag, so the marker stays visible when the
    // pointer strays from the line.
    if (!mGrabbable || !mHovering) return;
    const bool horizontal = isHorizontal();
    if (horizontal)
        mMarkerY = float((r.top + r.bottom) / 2);
    else
        mMarkerX = float((r.left + r.right) / 2);
    const double halfWidth = horizontal ? 20 : 5, halfHeight = horizontal ? 5 : 20;
    // qvlRect lists top, left, bottom, right. The marker is 40 by 10 pixels, long side along the
    // line.
    const qvlRect marker{mMarkerY - halfHeight, mMarkerX - halfWidth, mMarkerY + halfHeight, mMarkerX + halfWidth};
    drawThroughBox(marker, mColor, mBorderColor, 0, mShadowSize, kAllParts, mDragging ? 0.8f : 0.5f);
}

} // namespace orvane
