// The rounded fills, borders and shadows boxes, renders, tooltips and title
// bars draw with: immediate-mode OpenGL into the master's viewport, nothing
// cached, nothing allocated.

#include "ui/objects/DrawingPrimitives.h"

#include <algorithm>
#include <cmath>

#include "foundation/TextConv.h"
#include "ui/detail/GL.h"
#include "ui/detail/GLState.h"
#include "ui/layers/LayerItem.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

namespace {

constexpr double kPi = 3.14159265358979323846;

/// Pixel rectangles of the view to normalised device coordinates, y up.
struct NdcMapper {
    double L = 0, B = 0, W = 1, H = 1;
    float x(double px) const { return float(2.0 * (px - L) / W - 1.0); }
    float y(double py) const { return float(2.0 * (B - py) / H - 1.0); }
    float rx(double radius) const { return float(2.0 * radius / W); }
    float ry(double radius) const { return float(2.0 * radius / H); }
};

/// The set-up the three routines share; false when the item has no live
/// master or its view has no size (then GL is left alone). Blending is
/// switched on only where a colour can let the view through: an opaque
/// colour blends to itself, and switching blending on and off around every
/// box makes the driver flush its vertices box by box, as unchanged state
/// set again does (ui/detail/GLState.h).
bool begin(qvlLayerItem& item, float lineWidth, bool blend, NdcMapper& map)
{
    if (!item.getLayerMaster()) return false;
    const qvlViewportRect* record = item.getViewportRect();
    const qvlRect& view = record->rect;
    if (view.width() == 0 || view.height() == 0) return false;
    map = {view.left, view.bottom, view.width(), view.height()};
    setGLViewportForRect(*record, view);
    detail::setPolygonFill();
    detail::setEnabled(GL_DEPTH_TEST, false);
    detail::setBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    detail::setEnabled(GL_BLEND, blend);
    detail::setLineWidth(lineWidth);
    return true;
}

/// Cosine and sine of an arc point's angle. The angle is a float (degrees
/// to radians in float) and goes to cos and sin as a double.
struct Direction {
    double cos = 1, sin = 0;
};

Direction direction(float degrees)
{
    const float radians = degrees * float(kPi) * 2.0f / 360.0f;
    return {std::cos(double(radians)), std::sin(double(radians))};
}

/// The directions of the arc points of the four corners for one radius and
/// step, kept from the last call on this thread: a frame's boxes mostly
/// share their radius, and the sines are most of a fill's cost otherwise.
/// Larger arcs than the table holds are computed point by point.
class ArcTable {
public:
    static constexpr int kPoints = 129;

    /// Null when the arc has more points than the table holds.
    const ArcTable* directions(const float (&starts)[4], float step, int points)
    {
        if (points >= kPoints) return nullptr;
        if (step == myStep && points == myPoints && starts[0] == myFirstStart) return this;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i <= points; ++i) myDirections[k][i] = direction(starts[k] - float(i) * step);
        myStep = step;
        myPoints = points;
        myFirstStart = starts[0];
        return this;
    }
    const Direction& at(int corner, int i) const { return myDirections[corner][i]; }

private:
    float myStep = -1;
    int myPoints = -1;
    float myFirstStart = 0;
    Direction myDirections[4][kPoints];
};

thread_local ArcTable theFillArcs;   // fills and shadows: 90 / radius a step
thread_local ArcTable theBorderArcs; // borders: 90 / (2 radius)

/// The arc point in direction `d` around a centre, in normalised coordinates.
void arcVertex(float cx, float cy, float ax, float ay, const Direction& d)
{
    glVertex2f(float(cx + d.cos * ax), float(cy + d.sin * ay));
}

/// The direction of point i of a corner's arc, from the table when it has one.
Direction arcDirection(const ArcTable* table, int corner, float start, int i, float step)
{
    return table ? table->at(corner, i) : direction(start - float(i) * step);
}

void quad(const NdcMapper& map, double left, double top, double right, double bottom)
{
    glBegin(GL_QUADS);
    glVertex2f(map.x(left), map.y(top));
    glVertex2f(map.x(right), map.y(top));
    glVertex2f(map.x(right), map.y(bottom));
    glVertex2f(map.x(left), map.y(bottom));
    glEnd();
}

/// One rounded corner: its centre in pixels and where its arc starts.
struct Corner {
    double cx, cy;
    float start;
};

// Where each corner's arc starts: top left from 180 towards 90 degrees, top
// right from 90 towards 0, bottom right from 360 towards 270, bottom left
// from 270 towards 180.
constexpr float kCornerStarts[4] = {180, 90, 360, 270};

void cornersOf(const qvlRect& box, double radius, Corner out[4])
{
    out[0] = {box.left + radius, box.top + radius, kCornerStarts[0]};
    out[1] = {box.right - radius, box.top + radius, kCornerStarts[1]};
    out[2] = {box.right - radius, box.bottom - radius, kCornerStarts[2]};
    out[3] = {box.left + radius, box.bottom - radius, kCornerStarts[3]};
}

/// The arc steps of a corner: the radius cut to whole pixels. Radii come
/// from markup: NaN and negative ones have no steps, and no radius takes
/// more steps than a corner of a 4096-pixel box could show.
int arcPoints(float radius)
{
    constexpr int kMostPoints = 4096;
    if (!(radius >= 0)) return 0;
    return std::min(kMostPoints, truncToInt(std::floor(double(radius))));
}

} // namespace

void setColor3f(float red, float green, float blue) { glColor3f(red, green, blue); }
void setColor4f(float red, float green, float blue, float alpha) { glColor4f(red, green, blue, alpha); }

void qvlLayerItem::fillRoundedRect(const qvlRect& box, const uiColor& colour, float radius)
{
    NdcMapper map;
    if (!begin(*this, 1.0f, colour.alpha < 1, map)) return;
    glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
    const double r = radius;
    if (radius == 0) {
        quad(map, box.left, box.top, box.right, box.bottom);
        detail::setEnabled(GL_BLEND, false);
        return;
    }
    Corner corners[4];
    cornersOf(box, r, corners);
    const int points = arcPoints(radius);
    const float step = 90.0f / radius;
    const ArcTable* table = theFillArcs.directions(kCornerStarts, step, points);
    const auto fan = [&](int k) {
        const Corner& c = corners[k];
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(map.x(c.cx), map.y(c.cy));
        for (int i = 0; i <= points; ++i)
            arcVertex(map.x(c.cx), map.y(c.cy), map.rx(r), map.ry(r), arcDirection(table, k, c.start, i, step));
        glEnd();
    };
    fan(0);
    quad(map, box.left + r, box.top, box.right - r, box.top + r);
    fan(1);
    quad(map, box.right - r, box.top + r, box.right, box.bottom - r);
    fan(2);
    quad(map, box.left + r, box.bottom - r, box.right - r, box.bottom);
    fan(3);
    quad(map, box.left, box.top + r, box.left + r, box.bottom - r);
    quad(map, box.left + r, box.top + r, box.right - r, box.bottom - r);
    detail::setEnabled(GL_BLEND, false);
}

void qvlLayerItem::drawRoundedBorder(const qvlRect& box, const uiColor& colour, float radius, int lineWidth)
{
    if (lineWidth < 1) return;
    NdcMapper map;
    if (!begin(*this, float(lineWidth), colour.alpha < 1, map)) return;
    // Borders are never drawn pure black: black comes out as 0.01 grey.
    if (colour.red == 0 && colour.green == 0 && colour.blue == 0)
        glColor4f(0.01f, 0.01f, 0.01f, colour.alpha);
    else
        glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
    const double r = radius;
    Corner corners[4];
    cornersOf(box, r, corners);
    const int points = 2 * arcPoints(radius); // twice the fill's segments
    const float step = 90.0f / (2.0f * radius);
    const ArcTable* table = radius == 0 ? nullptr : theBorderArcs.directions(kCornerStarts, step, points);
    const auto arc = [&](int k) {
        if (radius == 0) return;
        const Corner& c = corners[k];
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i <= points; ++i)
            arcVertex(map.x(c.cx), map.y(c.cy), map.rx(r), map.ry(r), arcDirection(table, k, c.start, i, step));
        glEnd();
    };
    const auto line = [&](double x0, double y0, double x1, double y1) {
        glBegin(GL_LINES);
        glVertex2f(map.x(x0), map.y(y0));
        glVertex2f(map.x(x1), map.y(y1));
        glEnd();
    };
    arc(0);
    line(box.left + r, box.top, box.right - r, box.top);
    arc(1);
    line(box.right, box.top + r, box.right, box.bottom - r);
    arc(2);
    line(box.right - r, box.bottom, box.left + r, box.bottom);
    arc(3);
    line(box.left, box.bottom - r, box.left, box.top + r);
    detail::setEnabled(GL_BLEND, false);
}

void qvlLayerItem::drawRoundedShadow(const qvlRect& box, const uiColor& colour, float radius, float shadowSize)
{
    NdcMapper map;
    if (!begin(*this, 1.0f, true, map)) return;
    if (radius == 0) radius = 2;
    const double r = radius;
    const double s = shadowSize;
    const double h = s / 2;
    Corner corners[4];
    cornersOf(box, r, corners);
    // Outer radii (horizontal, vertical) in pixels: half the size towards
    // the top and left, the whole size towards the right and bottom.
    const double outer[4][2] = {{r + h, r + h}, {r + s, r + h}, {r + s, r + s}, {r + h, r + s}};
    const int points = arcPoints(radius);
    const float step = 90.0f / radius;
    const ArcTable* table = theFillArcs.directions(kCornerStarts, step, points);
    const auto corner = [&](int k) {
        const Corner& c = corners[k];
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i <= points; ++i) {
            const Direction d = arcDirection(table, k, c.start, i, step);
            glColor4f(colour.red, colour.green, colour.blue, 0);
            arcVertex(map.x(c.cx), map.y(c.cy), map.rx(outer[k][0]), map.ry(outer[k][1]), d);
            glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
            arcVertex(map.x(c.cx), map.y(c.cy), map.rx(r), map.ry(r), d);
        }
        glEnd();
    };
    // A band fading from the box outline (x0, y0)-(x1, y1) outwards to the
    // parallel line at the outer offset.
    const auto band = [&](double ix0, double iy0, double ix1, double iy1, double ox0, double oy0, double ox1,
                          double oy1) {
        glBegin(GL_QUADS);
        glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
        glVertex2f(map.x(ix0), map.y(iy0));
        glVertex2f(map.x(ix1), map.y(iy1));
        glColor4f(colour.red, colour.green, colour.blue, 0);
        glVertex2f(map.x(ox1), map.y(oy1));
        glVertex2f(map.x(ox0), map.y(oy0));
        glEnd();
    };
    const double l = box.left, t = box.top, rt = box.right, b = box.bottom;
    corner(0);
    band(l + r, t, rt - r, t, l + r, t - h, rt - r, t - h);
    corner(1);
    band(rt, t + r, rt, b - r, rt + s, t + r, rt + s, b - r);
    corner(2);
    band(l + r, b, rt - r, b, l + r, b + s, rt - r, b + s);
    corner(3);
    band(l, t + r, l, b - r, l - h, t + r, l - h, b - r);
    detail::setEnabled(GL_BLEND, false);
}

void qvlUIObjectRect::drawRoundedRect(const qvlRect& box, const uiColor& fill, const uiColor& border,
                                      float shadowAlpha, float radius, float shadowSize, int flags)
{
    if (flags & kDrawFill) fillRoundedRect(box, fill, radius);
    if ((flags & kDrawShadow) && shadowSize != 0)
        drawRoundedShadow(box, {0.1f, 0.1f, 0.1f, shadowAlpha}, radius, shadowSize);
    if (flags & kDrawBorder) drawRoundedBorder(box, border, radius, mBorderWidth);
}

} // namespace orvane
