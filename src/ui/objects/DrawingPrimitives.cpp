// The rounded fills, borders and shadows boxes, renders, tooltips and title
// bars draw with: immediate-mode OpenGL into the master's viewport, nothing
// cached, nothing allocated.

#include "ui/objects/DrawingPrimitives.h"

#include <cmath>

#include "ui/detail/GL.h"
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
/// master or its view has no size (then GL is left alone).
bool begin(qvlLayerItem& item, float lineWidth, NdcMapper& map)
{
    if (!item.getLayerMaster()) return false;
    const qvlViewportRect* record = item.getViewportRect();
    const qvlRect& view = record->rect;
    if (view.width() == 0 || view.height() == 0) return false;
    map = {view.left, view.bottom, view.width(), view.height()};
    setGLViewportForRect(*record, view);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(lineWidth);
    return true;
}

/// The arc point at `degrees` around a centre, in normalised coordinates.
void arcVertex(float cx, float cy, float ax, float ay, float degrees)
{
    // The angle is a float and goes to sin and cos as a double.
    const float radians = degrees * float(kPi) * 2.0f / 360.0f;
    glVertex2f(float(cx + std::cos(double(radians)) * ax), float(cy + std::sin(double(radians)) * ay));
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

void cornersOf(const qvlRect& box, double radius, Corner out[4])
{
    out[0] = {box.left + radius, box.top + radius, 180};     // top left, 180 towards 90
    out[1] = {box.right - radius, box.top + radius, 90};     // top right, 90 towards 0
    out[2] = {box.right - radius, box.bottom - radius, 360}; // bottom right, 360 towards 270
    out[3] = {box.left + radius, box.bottom - radius, 270};  // bottom left, 270 towards 180
}

} // namespace

void setColor3f(float red, float green, float blue) { glColor3f(red, green, blue); }
void setColor4f(float red, float green, float blue, float alpha) { glColor4f(red, green, blue, alpha); }

void qvlLayerItem::fillRoundedRect(const qvlRect& box, const uiColor& colour, float radius)
{
    NdcMapper map;
    if (!begin(*this, 1.0f, map)) return;
    glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
    const double r = radius;
    if (radius == 0) {
        quad(map, box.left, box.top, box.right, box.bottom);
        glDisable(GL_BLEND);
        return;
    }
    Corner corners[4];
    cornersOf(box, r, corners);
    const int points = int(std::floor(radius));
    const auto fan = [&](const Corner& c) {
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(map.x(c.cx), map.y(c.cy));
        for (int i = 0; i <= points; ++i)
            arcVertex(map.x(c.cx), map.y(c.cy), map.rx(r), map.ry(r), c.start - float(i) * 90.0f / radius);
        glEnd();
    };
    fan(corners[0]);
    quad(map, box.left + r, box.top, box.right - r, box.top + r);
    fan(corners[1]);
    quad(map, box.right - r, box.top + r, box.right, box.bottom - r);
    fan(corners[2]);
    quad(map, box.left + r, box.bottom - r, box.right - r, box.bottom);
    fan(corners[3]);
    quad(map, box.left, box.top + r, box.left + r, box.bottom - r);
    quad(map, box.left + r, box.top + r, box.right - r, box.bottom - r);
    glDisable(GL_BLEND);
}

void qvlLayerItem::drawRoundedBorder(const qvlRect& box, const uiColor& colour, float radius, int lineWidth)
{
    if (lineWidth < 1) return;
    NdcMapper map;
    if (!begin(*this, float(lineWidth), map)) return;
    // Borders are never drawn pure black: black comes out as 0.01 grey.
    if (colour.red == 0 && colour.green == 0 && colour.blue == 0)
        glColor4f(0.01f, 0.01f, 0.01f, colour.alpha);
    else
        glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
    const double r = radius;
    Corner corners[4];
    cornersOf(box, r, corners);
    const int points = 2 * int(std::floor(radius)); // twice the fill's segments
    const auto arc = [&](const Corner& c) {
        if (radius == 0) return;
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i <= points; ++i)
            arcVertex(map.x(c.cx), map.y(c.cy), map.rx(r), map.ry(r), c.start - float(i) * 90.0f / (2.0f * radius));
        glEnd();
    };
    const auto line = [&](double x0, double y0, double x1, double y1) {
        glBegin(GL_LINES);
        glVertex2f(map.x(x0), map.y(y0));
        glVertex2f(map.x(x1), map.y(y1));
        glEnd();
    };
    arc(corners[0]);
    line(box.left + r, box.top, box.right - r, box.top);
    arc(corners[1]);
    line(box.right, box.top + r, box.right, box.bottom - r);
    arc(corners[2]);
    line(box.right - r, box.bottom, box.left + r, box.bottom);
    arc(corners[3]);
    line(box.left, box.bottom - r, box.left, box.top + r);
    glDisable(GL_BLEND);
}

void qvlLayerItem::drawRoundedShadow(const qvlRect& box, const uiColor& colour, float radius, float shadowSize)
{
    NdcMapper map;
    if (!begin(*this, 1.0f, map)) return;
    if (radius == 0) radius = 2;
    const double r = radius;
    const double s = shadowSize;
    const double h = s / 2;
    Corner corners[4];
    cornersOf(box, r, corners);
    // Outer radii (horizontal, vertical) in pixels: half the size towards
    // the top and left, the whole size towards the right and bottom.
    const double outer[4][2] = {{r + h, r + h}, {r + s, r + h}, {r + s, r + s}, {r + h, r + s}};
    const int points = int(std::floor(radius));
    const auto corner = [&](int k) {
        const Corner& c = corners[k];
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i <= points; ++i) {
            const float angle = c.start - float(i) * 90.0f / radius;
            glColor4f(colour.red, colour.green, colour.blue, 0);
            arcVertex(map.x(c.cx), map.y(c.cy), map.rx(outer[k][0]), map.ry(outer[k][1]), angle);
            glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
            arcVertex(map.x(c.cx), map.y(c.cy), map.rx(r), map.ry(r), angle);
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
    glDisable(GL_BLEND);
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
