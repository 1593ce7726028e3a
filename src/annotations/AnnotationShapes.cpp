/*
 * Keeps a shape as two corners in document coordinates and derives the rest from them. saveFrame
 * turns the corners into the display frame, the handle size and the view frame, which hit testing,
 * the handle search, link lines and depth masks read; code that moves a corner therefore has to
 * call it afterwards. For a resize, grabHandle remembers the handle under the pointer, and
 * dragHandle moves it in display coordinates and converts the corners back. Rectangle and oval
 * share one drawing routine, and a single flag holds the highlight.
 */
#include "annotations/AnnotationShapes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <GL/glew.h>

#include "annotations/detail/AnnotationGL.h"
#include "foundation/TextConv.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

using namespace annotations;

namespace {

// Takes stored image coordinates; x and y of the result are then read as display coordinates,
// projX and projY as document ones.
qvlViewPoint documentPoint(float x, float y, const std::shared_ptr<qvlLayerMaster>& master)
{
    return qvlViewPoint(x, y, true, false, master);
}

// The counterpart of documentPoint for x and y that are already display coordinates; dragHandle
// reads projX and projY of the result to get back to the document.
qvlViewPoint displayPoint(float x, float y, const std::shared_ptr<qvlLayerMaster>& master)
{
    return qvlViewPoint(x, y, true, true, master);
}

qvlViewPoint inView(qvlViewPoint p)
{
    p.toViewCoordinates();
    return p;
}

// The handles in the order they are tried: view-frame point as fractions of
// the frame, the angle, the grabbed position (display frame, same fractions).
struct HandleSpot {
    double fx, fy;
    float angle;
};
// The order matters on small shapes, where the reaches overlap: with a width of 10 view pixels,
// the corner at 0 and the top middle at 5 both lie within 8 pixels of a pointer at 4, and the
// corner wins.
constexpr HandleSpot kHandles[] = {
    {0, 0, 45}, {1, 0, -45}, {1, 1, -135}, {0, 1, 135}, {0.5, 0, 0}, {1, 0.5, -90}, {0.5, 1, 180}, {0, 0.5, 90},
};

// Gives the handle on the opposite side after a left-right turnover. The top and bottom handles, 0
// and 180, have no such opposite and stay as they are.
int mirroredLeftRight(int angle)
{
    switch (angle) {
    case 45: return -45;
    case -45: return 45;
    case 90: return -90;
    case -90: return 90;
    case 135: return -135;
    case -135: return 135;
    default: return angle;
    }
}

int mirroredTopBottom(int angle)
{
    switch (angle) {
    case 0: return 180;
    case 180: return 0;
    case 45: return 135;
    case 135: return 45;
    case -45: return -135;
    case -135: return -45;
    default: return angle;
    }
}

} // namespace

qvlAnnotationShape::qvlAnnotationShape(const std::shared_ptr<qvlLayerMaster>& master,
                                       const std::shared_ptr<qvlAnnotationNode>& owner, std::string typeName)
    : qvlHighlightedAnnotation(master, owner, std::move(typeName))
{
}

bool qvlAnnotationShape::initWithRect(double top, double left, double bottom, double right)
{
    mX1 = float(left);
    mY1 = float(top);
    mX2 = float(right);
    mY2 = float(bottom);
    // setPosition measures its shift from this point, so it has to match corner 1 from the start.
    mPosition = documentPoint(float(left), float(top), getLayerMaster());
    saveFrame(false);
    mCreating = false;
    return true;
}

// The shape starts with no size. While mCreating is set, dragWithTool hands each move to
// setEndPoint, which stretches it.
void qvlAnnotationShape::startAt(int x, int y)
{
    mX1 = mX2 = float(x);
    mY1 = mY2 = float(y);
    mCreating = true;
    saveFrame(false);
}

// Corner 2 may end up left of or above corner 1 while drawing; normaliseCorners puts them in order
// at the release.
void qvlAnnotationShape::setEndPoint(int x, int y)
{
    mImageDrag = false;
    mX2 = float(x);
    mY2 = float(y);
    saveFrame(false);
}

void qvlAnnotationShape::trackPointer(int x, int y)
{
    mPointer = {float(x), float(y)};
    mMoved = true;
}

void qvlAnnotationShape::normaliseCorners()
{
    // The swaps leave the frame unchanged, because saveFrame orders the values itself.
    if (mX1 > mX2) std::swap(mX1, mX2);
    if (mY1 > mY2) std::swap(mY1, mY2);
    mDragging = false;
    mHandleHover = false;
    mShowPointerCross = false;
}

void qvlAnnotationShape::setPosition(const qvlViewPoint& point, bool)
{
    // Both corners get the same whole-pixel shift, so the size is kept: projX going from 10.2 to
    // 12.9 moves them by 2. The shift must be taken before mPosition is overwritten.
    const float dx = std::trunc(point.projX - mPosition.projX);
    const float dy = std::trunc(point.projY - mPosition.projY);
    mPosition = point;
    mX1 += dx;
    mX2 += dx;
    mY1 += dy;
    mY2 += dy;
    saveFrame(false);
    if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster()) master->setNeedsDisplay();
}

std::array<float, 4> qvlAnnotationShape::displayCorners() const
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const qvlViewPoint a = documentPoint(mX1, mY1, master), b = documentPoint(mX2, mY2, master);
    return {a.x, a.y, b.x, b.y};
}

// With documentOrientation the handle size, view frame and saved frame are also computed from
// document values, so a caller must follow with saveFrame(false) before anything is drawn or
// hit-tested.
void qvlAnnotationShape::saveFrame(bool documentOrientation)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const qvlViewPoint a = documentPoint(mX1, mY1, master), b = documentPoint(mX2, mY2, master);
    const float x1 = documentOrientation ? a.projX : a.x, y1 = documentOrientation ? a.projY : a.y;
    const float x2 = documentOrientation ? b.projX : b.x, y2 = documentOrientation ? b.projY : b.y;
    qvlRect& f = mImageRect;
    // Orders the frame whatever the order of the corners: x1 = 50 and x2 = 20 give left 20 and
    // right 50.
    f.top = std::min(y1, y2);
    f.left = std::min(x1, x2);
    f.bottom = f.top + std::fabs(y2 - y1);
    f.right = f.left + std::fabs(x2 - x1);
    // A frame of 200 by 80 gets min(10, 4) = 4; a frame without width or height gets 0, which
    // hitTest makes up for.
    mHandleSize = std::min(0.05f * float(f.right - f.left), 0.05f * float(f.bottom - f.top));
    const qvlViewPoint topLeft = inView(displayPoint(float(f.left), float(f.top), master));
    const qvlViewPoint bottomRight = inView(displayPoint(float(f.right), float(f.bottom), master));
    mViewRect = {topLeft.y, topLeft.x, bottomRight.y, bottomRight.x};
    // The delete button sits at the saved frame's top-right corner.
    mSavedFrame = f;
}

void qvlAnnotationShape::grabHandle(int x, int y)
{
    // The handle chosen at the press must stay the same for the whole drag.
    if (mDragging) return;
    mHandleHover = true;
    updateAppearance();
    saveFrame(false); // the view may have zoomed since
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const qvlViewPoint p = inView(displayPoint(float(x), float(y), master));
    const qvlRect& v = mViewRect;
    const qvlRect& d = mImageRect;
    // Distances are compared in view pixels, so the reach of a handle does not change with the
    // zoom. One side under 100 is enough for the smaller radius.
    const double radius = (v.width() < 100 || v.height() < 100) ? 8 : 20;
    for (const HandleSpot& h : kHandles) {
        const double hx = v.left + h.fx * v.width(), hy = v.top + h.fy * v.height();
        if (std::hypot(double(p.x) - hx, double(p.y) - hy) < radius) {
            mHandleAngle = h.angle;
            // The match was found in the view frame, but the same fractions are applied to the
            // display frame, because dragHandle and drawHandles work with display coordinates.
            mHandlePoint = {float(d.left + h.fx * d.width()), float(d.top + h.fy * d.height())};
            return;
        }
    }
    mHandleHover = false;
}

void qvlAnnotationShape::dragHandle(int mouseX, int mouseY)
{
    // Adding the pointer's movement to the start value keeps the offset of a press beside the
    // handle's centre: start 50, anchor 200 and pointer 230 give 80, not 230.
    const float px = float(mDragStart[0] + (mouseX - mDragAnchor[0]));
    const float py = float(mDragStart[1] + (mouseY - mDragAnchor[1]));
    std::array<float, 4> c = displayCorners(); // x1, y1, x2, y2
    // Equal corners share corner 2's value, so setting one side sets both
    // and nothing turns over in that direction.
    float* left = c[0] < c[2] ? &c[0] : &c[2];
    float* right = c[0] > c[2] ? &c[0] : &c[2];
    float* top = c[1] < c[3] ? &c[1] : &c[3];
    float* bottom = c[1] > c[3] ? &c[1] : &c[3];
    int angle = truncToInt(mHandleAngle);
    bool setX = true, setY = true;
    // A side handle moves one edge only; its flag then keeps the other coordinate of the handle
    // point unchanged. An angle outside the eight changes nothing.
    switch (angle) {
    case 0: *top = py, setX = false; break;
    case 45: *left = px, *top = py; break;
    case 90: *left = px, setY = false; break;
    case 135: *left = px, *bottom = py; break;
    case 180: *bottom = py, setX = false; break;
    case -135: *right = px, *bottom = py; break;
    case -90: *right = px, setY = false; break;
    case -45: *top = py, *right = px; break;
    default: setX = setY = false; break;
    }
    if (setX) mHandlePoint[0] = px;
    if (setY) mHandlePoint[1] = py;
    // Passing the opposite edge turns the shape over. With edges at 100 and 200, dragging the left
    // handle (90) to 230 leaves 230 and 200; the swap restores the order and the angle becomes
    // -90, so the next move continues with the right edge.
    if (*left > *right) {
        std::swap(c[0], c[2]);
        angle = mirroredLeftRight(angle);
    }
    if (*top > *bottom) {
        std::swap(c[1], c[3]);
        angle = mirroredTopBottom(angle);
    }
    mHandleAngle = float(angle);
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // Left and top were meant as the view shows the image, which may be turned, so the corners go
    // through display points to get their document coordinates.
    const qvlViewPoint a = displayPoint(c[0], c[1], master), b = displayPoint(c[2], c[3], master);
    mX1 = a.projX;
    mY1 = a.projY;
    mX2 = b.projX;
    mY2 = b.projY;
    saveFrame(false);
    updateAppearance();
}

bool qvlAnnotationShape::hitTest(const qvlViewPoint& point)
{
    saveFrame(false);
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const qvlRect& v = mViewRect;
    const double w = v.width(), h = v.height();
    // The solid border is a fifth of the smaller side, but at least 75 view pixels. A view frame
    // of 1000 by 800 gives 160, so the hole runs from 160 to 840 across and from 160 to 640 down.
    // A shape with a side of 150 or less has no hole.
    const double F = std::max(std::min(w / 5, h / 5), 75.0);
    if (w > 2 * F && h > 2 * F) {
        // The middle of a large shape lets the pointer through.
        const qvlViewPoint p = inView(displayPoint(point.x, point.y, master));
        if (v.left + F <= p.x && p.x < v.right - F && v.top + F <= p.y && p.y < v.bottom - F) return false;
    }
    qvlViewPoint origin(0, 0, false, false, master), two(2, 2, false, false, master);
    origin.toImageCoordinates();
    two.toImageCoordinates();
    // The length of two view pixels in image coordinates, so it grows as the view zooms out.
    const double sx = std::fabs(double(two.x) - origin.x), sy = std::fabs(double(two.y) - origin.y);
    const qvlRect& f = mImageRect;
    const double t = mHandleSize;
    // A shape thinner than two view pixels could hardly be hit, as its handle size is close to 0.
    // It gets ten times that length, twenty view pixels, as extra reach on both sides.
    const double tx = sx > f.width() ? t + 10 * sx : t;
    const double ty = sy > f.height() ? t + 10 * sy : t;
    return f.left - tx <= point.x && point.x < f.right + tx && f.top - ty <= point.y && point.y < f.bottom + ty;
}

qvlShapeRecord qvlAnnotationShape::shapeRecord()
{
    qvlShapeRecord record = qvlAnnotationBase::shapeRecord();
    saveFrame(true);
    // A copy is needed, because the next call overwrites mImageRect with the display frame again.
    const qvlRect frame = mImageRect;
    saveFrame(false);
    for (const auto& [name, value] : {std::pair{"left", frame.left}, {"top", frame.top}, {"right", frame.right},
                                      {"bottom", frame.bottom}, {"lineThickness", double(mLineThickness)}})
        record.attributes.emplace_back(name, std::to_string(truncToInt(value)));
    return record;
}

// Follows hitTest, so a point in the hollow middle of a large shape does not count as contained.
bool qvlAnnotationShape::containsPoint(int x, int y, bool)
{
    return hitTest(displayPoint(float(x), float(y), getLayerMaster()));
}

void qvlHighlightedAnnotation::enterOverState()
{
    // Hovering calls this on each pointer move; leaving early avoids a redraw request when nothing
    // changes.
    if (mHighlighted) return;
    mHighlighted = true;
    updateAppearance();
}

void qvlHighlightedAnnotation::restoreState()
{
    if (!mHighlighted) return;
    mHighlighted = false;
    updateAppearance();
}

void qvlHighlightedAnnotation::press()
{
    mHighlighted = true;
    updateAppearance();
}

void qvlHighlightedAnnotation::unpress()
{
    mHighlighted = false;
    updateAppearance();
}

void qvlAnnotationShape::drawHandles() { drawHandleRings(*this, mHandlePoint[0], mHandlePoint[1]); }

void qvlAnnotationShape::drawLinkFromRight(float inset)
{
    if (!prepareLink(*this)) return;
    saveFrame(false);
    const qvlRect& f = mImageRect;
    // Only a shape without any extent is left out; a flat line, with one side 0, still gets its
    // link from the middle of the right edge.
    if (f.width() == 0 && f.height() == 0) return;
    const qvlViewPoint start =
        inView(displayPoint(float(f.right) - inset, float(f.top + (f.bottom - f.top) / 2), getLayerMaster()));
    drawLinkFrom(*this, start.x, start.y);
}

void qvlAnnotationShape::drawLinkLine() { drawLinkFromRight(1); }

void qvlAnnotationOval::drawLinkLine() { drawLinkFromRight(0); }

void qvlAnnotationShape::drawPointerCross(float depth)
{
    const ViewportMap map = viewportOf(*this);
    if (!map.valid) return;
    setScaledLineWidth(1);
    glColor4f(0.2f, 0.2f, 0.2f, mOutlineOpacity);
    double px = 0, py = 0;
    toViewportLocal(*this, map, mPointer[0], mPointer[1], px, py);
    // The arms of 15 pixels are added after the conversion to the viewport, so the cross keeps its
    // size at any zoom.
    glBegin(GL_LINES);
    glVertex3f(map.nx(px), map.ny(py - 15), depth);
    glVertex3f(map.nx(px), map.ny(py + 15), depth);
    glVertex3f(map.nx(px - 15), map.ny(py), depth);
    glVertex3f(map.nx(px + 15), map.ny(py), depth);
    glEnd();
}

void qvlAnnotationShape::drawOutlined(bool oval)
{
    // Nothing fits a viewport without size (its vertices would divide by 0).
    const ViewportMap map = viewportOf(*this);
    if (!mActive || !map.valid) return;
    drawAnnotationBase(*this);
    // A virtual call, so the oval starts its link on the edge itself and the other shapes one
    // pixel inside.
    drawLinkLine();
    {
        const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
        qvlViewPoint a = oval ? documentPoint(mX1, mY1, master)
                              : documentPoint(std::min(mX1, mX2), std::min(mY1, mY2), master);
        qvlViewPoint b = oval ? documentPoint(mX2, mY2, master)
                              : documentPoint(std::max(mX1, mX2), std::max(mY1, mY2), master);
        a.toViewCoordinates();
        b.toViewCoordinates();
        // The vertices are mapped relative to the viewport, so its own offset is taken off. The
        // minimum also covers corners that are not in order, as in an oval still being drawn.
        const double left = std::min(a.x, b.x) - map.rect.left, top = std::min(a.y, b.y) - map.rect.top;
        const double width = std::trunc(std::fabs(double(b.x) - a.x)), height = std::trunc(std::fabs(double(b.y) - a.y));

        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        setBlending(true);
        setClip(*this, map.rect);
        setOutlineColour(*this);
        setScaledLineWidth(mLineThickness);
        if (oval)
            drawEllipseOutline(map, top, left, top + height, left + width);
        else
            drawRectangleOutline(map, top, left, top + height, left + width);
        if (mShowPointerCross) drawPointerCross(oval ? -0.2f : 0.0f);
        glDisable(GL_LINE_SMOOTH);
        setBlending(false);
        // OpenGL state outlasts this call, so filled polygons are restored for whatever is drawn
        // next.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    qvlLayerItem::draw();
    if (isFlipped()) showTooltip();
}

void qvlAnnotationRectangle::drawDepthMask()
{
    // The mask is built from mViewRect, which is out of date if the view has zoomed or moved since
    // the last saveFrame.
    saveFrame(false);
    drawDepthMaskFor(*this, mViewRect, 20, MaskShape::quad);
}

void qvlAnnotationOval::drawDepthMask()
{
    saveFrame(false);
    drawDepthMaskFor(*this, mViewRect, 20, MaskShape::ellipse);
}

} // namespace orvane
