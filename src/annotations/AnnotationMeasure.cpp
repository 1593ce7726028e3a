/*
 * Measures between two corners and shows the result in a label beside them. Input reaches the
 * shape through grabHandle and dragHandle, which end in setEndPoint; that snaps corner 2, stores
 * it and then refreshes frame and label, in this order because both depend on the corners.
 * buildLabel computes the numbers both for the label's markup and for the plain text. Drawing
 * repeats the placement of the label and applies the snapped axis again to the displayed corners.
 * The line mode and axis are shared by all these steps, so a change to their meaning touches
 * snapping, text, placement and drawing alike.
 */
#include "annotations/AnnotationMeasure.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include <GL/glew.h>

#include "annotations/detail/AnnotationGL.h"
#include "foundation/TextConv.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"
#include "ui/widgets/Tooltip.h"

namespace orvane {

using namespace annotations;

namespace {

// The label box before the rows are counted: 180 pixels wide (not scaled),
// 16 high.
constexpr int kLabelWidth = 180;
constexpr int kLabelHeight = 16;

// A length in pixels becomes pixels * perInch / dpi: 144 pixels at 72 dpi are 2 in or 5.08 cm.
struct Unit {
    const char* name;
    const char* suffix;
    double perInch; ///< 0: pixels
};
// Pixels must stay first: buildLabel refers to kUnits[0] both as its fallback and to choose the
// precision. The names are compared exactly with the "measurementsUnit" property.
const Unit kUnits[] = {
    {"Pixels", "px", 0},
    {"Inches", "in", 1},
    {"Centimeters", "cm", 2.54},
    {"Millimeters", "mm", 25.4},
};

// The precision counts significant digits, not decimals: with 6, 123.456 prints in full behind
// three blanks, but 1234567 prints as 1.23457e+06. The width of 10 is a minimum; longer text is
// not cut.
std::string rightAligned(float value, int precision)
{
    std::ostringstream out;
    out.precision(precision);
    out << std::setw(10) << value;
    return out.str();
}

/// Cut toward zero to two decimals; in double, since an area times 100 may
/// not fit an int.
float twoDecimals(double value) { return float(std::trunc(value * 100.0) / 100.0); }

qvlViewPoint displayPoint(float x, float y, const std::shared_ptr<qvlLayerMaster>& master)
{
    return qvlViewPoint(x, y, true, true, master);
}

} // namespace

// In line mode the ratio of the extents picks the direction. From (100, 100), an end at (200, 120)
// has ratio 5 and snaps to (200, 100); an end at (150, 130) has ratio 1.67 and snaps to (130,
// 130). In area mode the end is kept as given.
void qvlAnnotationMeasure::setEndPoint(int x, int y)
{
    float ex = float(x), ey = float(y);
    if (mLineMode) {
        const float dx = std::fabs(mX1 - ex), dy = std::fabs(mY1 - ey);
        // Avoids dividing by zero. Any value above 2 would do, as a line with no vertical extent
        // is to count as horizontal; an end equal to the start takes this way too.
        const float ratio = dy == 0 ? 10.0f : dx / dy;
        if (ratio > 2) {
            mAxis = kHorizontal;
            ey = std::trunc(mY1);
        } else if (ratio < 0.5f) {
            mAxis = kVertical;
            ex = std::trunc(mX1);
        } else {
            // 45 degrees, keeping the shorter of the two extents.
            mAxis = kDiagonal;
            if (dy < dx)
                ex = std::trunc(mX1 > ex ? mX1 - dy : mX1 + dy);
            else
                ey = std::trunc(mY1 > ey ? mY1 - dx : mY1 + dx);
        }
    }
    mImageDrag = false;
    mX2 = ex;
    mY2 = ey;
    saveFrame(false);
    updateLabel(false);
    // Comes after updateLabel, which creates the label on first use; activated earlier, a new
    // label would be missed.
    setChildrenActive(true);
}

qvlShapeRecord qvlAnnotationMeasure::shapeRecord()
{
    qvlShapeRecord record = qvlAnnotationShape::shapeRecord();
    // Indexed by mAxis, so the order must follow the Axis enum. The words are also those
    // measureAxis reads back from markup. An axis outside the enum is written as "diagonal".
    const char* const directions[] = {"diagonal", "horizontal", "vertical"};
    const bool known = mAxis >= kDiagonal && mAxis <= kVertical;
    record.attributes.emplace_back("mode", mLineMode ? directions[known ? mAxis : kDiagonal] : "area");
    return record;
}

void qvlAnnotationMeasure::setPosition(const qvlViewPoint& point, bool redraw)
{
    qvlAnnotationShape::setPosition(point, redraw);
    updateLabel(false);
}

// Looks for an end point within 20 view units of the pointer and makes it corner 2, the one
// setEndPoint moves. Nothing happens during a drag, so the corners cannot be swapped halfway
// through it.
void qvlAnnotationMeasure::grabHandle(int x, int y)
{
    if (mDragging) return;
    mHandleHover = true;
    updateAppearance();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    qvlViewPoint p = displayPoint(float(x), float(y), master);
    p.toViewCoordinates();
    const std::array<float, 4> c = displayCorners();
    qvlViewPoint one = displayPoint(c[0], c[1], master), two = displayPoint(c[2], c[3], master);
    one.toViewCoordinates();
    two.toViewCoordinates();
    // Corner 2 is tried first, so on a measure short enough for both ends to be in reach no swap
    // takes place.
    if (std::hypot(double(p.x) - two.x, double(p.y) - two.y) < 20) {
        mHandlePoint = {c[2], c[3]};
    } else if (std::hypot(double(p.x) - one.x, double(p.y) - one.y) < 20) {
        // The grabbed end is always corner 2.
        mHandlePoint = {c[0], c[1]};
        // mHandlePoint above comes from the display corners fetched before this swap, so it still
        // names the grabbed end.
        std::swap(mX1, mX2);
        std::swap(mY1, mY2);
    } else {
        mHandleHover = false;
    }
}

void qvlAnnotationMeasure::dragHandle(int mouseX, int mouseY)
{
    // The pointer's movement is added to where the handle was, so it doesn't jump to the pointer:
    // start 100, anchor 40 and mouse 55 give 115.
    mHandlePoint = {float(mDragStart[0] + (mouseX - mDragAnchor[0])), float(mDragStart[1] + (mouseY - mDragAnchor[1]))};
    const qvlViewPoint p = displayPoint(mHandlePoint[0], mHandlePoint[1], getLayerMaster());
    setEndPoint(truncToInt(p.projX), truncToInt(p.projY));
    saveFrame(false);
    updateAppearance();
    updateLabel(false);
}

// Ends the interaction without touching the corners. Clearing mDragging also lets grabHandle pick
// an end again.
void qvlAnnotationMeasure::normaliseCorners()
{
    mDragging = false;
    mHandleHover = false;
    mShowPointerCross = false;
}

void qvlAnnotationMeasure::getSize(float out[2]) const
{
    // Both differences have the same sign when the line runs between upper left and lower right:
    // (10, 10) to (40, 40) gives 900, so the upper end is at the left. From (10, 40) to (40, 10)
    // the product is negative, and the right edge is used.
    const bool upperLeftEnd = mLineMode && mAxis == kDiagonal && (mY1 - mY2) * (mX1 - mX2) > 0;
    out[0] = float(upperLeftEnd ? mImageRect.left : mImageRect.right);
    out[1] = float(mImageRect.top);
}

void qvlAnnotationMeasure::beginInteraction()
{
    updateLabel(false);
    setChildrenActive(true);
}

void qvlAnnotationMeasure::activate() { setChildrenActive(true); }

void qvlAnnotationMeasure::deactivate() { setChildrenActive(false); }

std::string qvlAnnotationMeasure::getValueText()
{
    // Required by buildLabel's signature; the plain text doesn't use the box size.
    int width = 0, height = 0;
    return buildLabel(false, width, height);
}

// Corners (0, 0) and (30, 40) give length 50 and area 1200 in pixels. In centimeters at 72 dpi the
// sides become about 1.058 and 1.411, so the label shows 1.76 and 1.49.
std::string qvlAnnotationMeasure::buildLabel(bool markup, int& width, int& height) const
{
    const float minX = std::min(mX1, mX2), maxX = std::max(mX1, mX2);
    const float minY = std::min(mY1, mY2), maxY = std::max(mY1, mY2);
    float w = maxX - minX, h = maxY - minY;
    float length = std::sqrt(w * w + h * h);
    if (mLineMode && mAxis == kHorizontal) length = w;
    if (mLineMode && mAxis == kVertical) length = h;

    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::string unitName = master ? master->getGlobalProperty("measurementsUnit", "Pixels") : "Pixels";
    const double dpi = leadingNumber(master ? master->getGlobalProperty("imageDPI", "72.0f") : "72.0f", false);
    const Unit* unit = nullptr;
    for (const Unit& u : kUnits)
        if (unitName == u.name) unit = &u;
    // A resolution that is none (0, no number, infinite, negative) would
    // divide the numbers away: they stay in pixels.
    if (unit && unit->perInch != 0 && !(std::isfinite(dpi) && dpi > 0)) unit = &kUnits[0];
    // An unknown unit name leaves `unit` null: the numbers then stay unconverted and untruncated,
    // and the suffix is empty.
    const char* suffix = unit ? unit->suffix : "";
    // Sides are cut to whole pixels before they are multiplied: 10.9 by 5.9 shows an area of 50,
    // not 64.31.
    if (unit && unit->perInch == 0) {
        w = std::trunc(w);
        h = std::trunc(h);
        length = std::trunc(length);
    } else if (unit) {
        w = float(double(w) * unit->perInch / dpi);
        h = float(double(h) * unit->perInch / dpi);
        length = float(double(length) * unit->perInch / dpi);
    }
    const float shownLength = twoDecimals(length);
    // Uses the converted sides, so the area is already in square units and must not be converted
    // again.
    const float shownArea = twoDecimals(double(w) * double(h));

    if (!markup) {
        return "Length=" + rightAligned(shownLength, 6) + " (" + suffix + ")\n" + "Area=" +
               rightAligned(shownArea, 6) + " (" + suffix + "2)\n";
    }
    // Whole pixel counts up to nine digits print without an exponent.
    const int precision = unit == &kUnits[0] ? 9 : 6;
    const std::string narrow = std::to_string(ui::uiScaleInt(60));
    const std::string units = std::to_string(ui::uiScaleInt(50));
    std::string fields = "<textField align='right' width='" + narrow + "' text='Length:'/>" +
                         "<textField align='right' width='" + narrow + "' text='" +
                         rightAligned(shownLength, precision) + "'/>" + "<textField align='left' width='" + units +
                         "' endl='true' text='" + " (" + suffix + ")'/>";
    // Each row adds its height for the caller and for the `boxHeight` written below. From 16 at a
    // UI scale of 1, a line's label ends at 26 and an area's at 36.
    height += ui::uiScaleInt(10);
    if (!mLineMode) {
        fields += "<textField align='right' width='" + narrow + "' text='Area:'/>" +
                  "<textField align='right' width='" + narrow + "' text='" + rightAligned(shownArea, precision) +
                  "'/>" + "<textField align='left' width='" + units + "' endl='true' text='" + " (" + suffix +
                  "2)'/>";
        height += ui::uiScaleInt(10);
    }
    return "<root boxWidth='" + std::to_string(width) + "' boxHeight='" + std::to_string(height) + "'>" + fields +
           "</root>";
}

void qvlAnnotationMeasure::updateLabel(bool)
{
    int width = kLabelWidth, height = kLabelHeight;
    const std::string markup = buildLabel(true, width, height);
    if (const std::shared_ptr<qvlTooltip> label = labelOf(*this, {0.6f, 0.6f, 0.6f, 1.0f})) {
        label->parseMarkup(markup);
        label->readBoxSize();
    }
    placeLabel();
}

// Takes the first child as the label and does nothing without one. The position is worked out
// beside the displayed end, moved by a small gap in view coordinates, and converted back to image
// coordinates.
void qvlAnnotationMeasure::placeLabel()
{
    if (mChildren.empty() || !mChildren.front()) return;
    const std::shared_ptr<qvlLayerItem>& label = mChildren.front();
    if (const auto tooltip = std::dynamic_pointer_cast<qvlTooltip>(label)) tooltip->mAutoPlacement = false;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // Converting two opposite corners of the box and subtracting them gives its size in image
    // coordinates; any shift in the conversion cancels out.
    qvlViewPoint origin(0, 0, false, false, master), extent(kLabelWidth, kLabelHeight, false, false, master);
    origin.toImageCoordinates();
    extent.toImageCoordinates();
    const float labelWidth = extent.x - origin.x, labelHeight = extent.y - origin.y;

    const std::array<float, 4> c = displayCorners();
    const float sx = c[0], sy = c[1];
    float ex = c[2], ey = c[3];
    if (mLineMode && mAxis == kHorizontal) ey = sy;
    if (mLineMode && mAxis == kVertical) ex = sx;
    // The label lies beyond the end, away from the start. With the end to the left, its width is
    // subtracted so that its right edge meets the end: 60 with a width of 90 gives -30.
    float labelX = ex > sx ? ex : ex - labelWidth;
    float labelY = ey > sy ? ey : ey - labelHeight;
    const float offsetX = ex > sx ? 2.0f : -2.0f, offsetY = ey > sy ? 2.0f : -2.0f;
    // A long measure keeps its label near its start.
    if (ex - sx > 200)
        labelX = sx + 8;
    else if (sx - ex > 200)
        labelX = ex + 8;
    // Both long cases count from the smaller coordinate: from 0 to 100 the label is at 8, and from
    // 100 up to 0 it is at 8 as well.
    if (ey - sy > 36)
        labelY = sy + 8;
    else if (sy - ey > 36)
        labelY = ey + 8;
    qvlViewPoint at = displayPoint(labelX, labelY, master);
    at.toViewCoordinates();
    qvlViewPoint place(at.x + offsetX, at.y + offsetY, false, false, master);
    place.toImageCoordinates();
    label->setPosition(place, false);
}

void qvlAnnotationMeasure::draw()
{
    const ViewportMap map = viewportOf(*this);
    if (!mActive || !map.valid) return;
    drawAnnotationBase(*this);
    {
        const std::array<float, 4> c = displayCorners();
        double ax = 0, ay = 0, bx = 0, by = 0;
        toViewportLocal(*this, map, c[0], c[1], ax, ay);
        toViewportLocal(*this, map, c[2], c[3], bx, by);
        drawLinkLine();
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        setBlending(true);
        setClip(*this, map.rect);
        drawMeasureGraphic(ax, ay, bx, by);
        glDisable(GL_LINE_SMOOTH);
        setBlending(false);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    // A measure whose corners coincide has nothing to show, so it gets no label. Otherwise the
    // label is placed anew on each draw, since its size in image coordinates depends on the view.
    if (mX1 != mX2 || mY1 != mY2) {
        placeLabel();
        qvlLayerItem::draw();
        if (isFlipped()) showTooltip();
    }
}

void qvlAnnotationMeasure::drawMeasureGraphic(double ax, double ay, double bx, double by)
{
    const ViewportMap map = viewportOf(*this);
    if (mHighlighted)
        glColor4f(1, 1, 1, 1);
    else
        glColor4f(mLineColour.red, mLineColour.green, mLineColour.blue, 1);
    mOutlineOpacity = 1.0f;
    setScaledLineWidth(mLineThickness);
    const auto v = [&map](double x, double y) { glVertex3f(map.nx(x), map.ny(y), 0.0f); };
    if (ax != bx || ay != by) {
        glBegin(GL_LINES);
        if (mLineMode) {
            double ex = bx, ey = by;
            if (mAxis == kHorizontal) ey = ay;
            if (mAxis == kVertical) ex = ax;
            v(ax, ay), v(ex, ey);
            // An X at each end, 2.5 pixels to one side and 3 to the other.
            const float w = float(map.width), h = float(map.height);
            // Normalised coordinates span 2 units across the viewport, so 5 / w is 2.5 pixels and
            // 6 / w is 3: at a width of 800, 0.00625 and 0.0075.
            for (const auto& [x, y] : {std::pair{ax, ay}, std::pair{ex, ey}}) {
                const float nx = map.nx(x), ny = map.ny(y);
                glVertex3f(nx - 5 / w, ny - 5 / h, 0), glVertex3f(nx + 6 / w, ny + 6 / h, 0);
                glVertex3f(nx + 6 / w, ny - 5 / h, 0), glVertex3f(nx - 5 / w, ny + 6 / h, 0);
            }
        } else {
            const double l = std::min(ax, bx), r = std::max(ax, bx), t = std::min(ay, by), b = std::max(ay, by);
            v(l, t), v(r, t);
            v(r, t), v(r, b);
            v(r, b), v(l, b);
            v(l, b), v(l, t);
            // The diagonal between the corners, whose length is what the label gives as Length in
            // area mode.
            v(ax, ay), v(bx, by);
        }
        glEnd();
    }
    // Outside glBegin and glEnd, because the cross sets a line width and opens primitives of its
    // own.
    if (mShowPointerCross) drawMeasureCross();
}

void qvlAnnotationMeasure::drawMeasureCross()
{
    const ViewportMap map = viewportOf(*this);
    setScaledLineWidth(1);
    double px = 0, py = 0;
    toViewportLocal(*this, map, mPointer[0], mPointer[1], px, py);
    const auto v = [&map](double x, double y) { glVertex3f(map.nx(x), map.ny(y), 0.0f); };
    // Four arms of 8 pixels without their inner fifth, a point in the
    // middle, and a faint white edge beside each arm.
    const auto vertical = [&](double x) { v(x, py - 8), v(x, py - 1.6), v(x, py + 1.6), v(x, py + 8); };
    const auto horizontal = [&](double y) { v(px - 8, y), v(px - 1.6, y), v(px + 1.6, y), v(px + 8, y); };
    glColor4f(0, 0, 0, 1);
    glBegin(GL_LINES);
    vertical(px);
    horizontal(py);
    glEnd();
    glBegin(GL_POINTS);
    v(px, py);
    glEnd();
    // The half-transparent white relies on the blending that draw() turns on before the graphic
    // and off after it.
    glColor4f(1, 1, 1, 0.5f);
    glBegin(GL_LINES);
    vertical(px - 1);
    vertical(px + 1);
    horizontal(py - 1);
    horizontal(py + 1);
    glEnd();
}

void qvlAnnotationMeasure::drawDepthMask()
{
    saveFrame(false);
    drawDepthMaskFor(*this, mViewRect, 20, MaskShape::quad);
}

} // namespace orvane
