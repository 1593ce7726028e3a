/*
 * Draws the outlines, masks, handle rings and link lines of annotations in immediate-mode GL.
 * Points are first made local to the viewport and then turned into device coordinates by a
 * ViewportMap built from the item's viewport record. The outline functions leave colour and line
 * width to the caller, while the mask and the rings set their own state and reset part of it at
 * the end. prepareLink has to run before drawLinkFrom, because it writes the target x that the
 * line is drawn to.
 */
#include "annotations/detail/AnnotationGL.h"

#include <cmath>

#include <GL/glew.h>

#include "ui/layers/LayerMaster.h"
#include "ui/layers/PrintFlag.h"
#include "ui/layers/Viewport.h"
#include "ui/objects/UIScale.h"

namespace orvane::annotations {

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

// The initialisers rely on the declaration order in the class: width and height must be set before
// valid reads them. nx and ny divide by these sizes, so test valid first. With a 200 x 100
// viewport, nx(50) is -0.5, ny(0) is 0.98 and ny(99) is -1.
ViewportMap::ViewportMap(const qvlRect& viewport)
    : rect(viewport), width(viewport.width()), height(viewport.height()), valid(width > 0 && height > 0)
{
}

ViewportMap viewportOf(qvlLayerItem& item) { return ViewportMap(item.getViewportRect()->rect); }

void toViewportLocal(const qvlLayerItem& item, const ViewportMap& map, float displayX, float displayY, double& x,
                     double& y)
{
    // The item's master supplies the conversion from display to view; then the viewport's origin
    // is taken off. A view x of 130 in a viewport starting at 100 becomes 30.
    qvlViewPoint p(displayX, displayY, true, true, item.getLayerMaster());
    p.toViewCoordinates();
    x = double(p.x) - map.rect.left;
    y = double(p.y) - map.rect.top;
}

void setClip(qvlLayerItem& item, const qvlRect& rect) { setGLViewportForRect(*item.getViewportRect(), rect); }

void drawAnnotationBase(qvlAnnotationBase& annotation)
{
    const std::shared_ptr<qvlAnnotationNode> owner = annotation.owner();
    if (owner && owner->mReadOnly) {
        // GL writes depth only while the depth test is enabled, so the test is on just for the
        // mask and off again before the outline is drawn.
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        annotation.drawDepthMask();
        glDisable(GL_DEPTH_TEST);
        annotation.mOutlineOpacity = 1.0f;
    }
    if (isPrintRendering()) {
        annotation.mOutlineOpacity = 1.0f;
        // Clearing the highlight makes setOutlineColour choose the item's own colour instead of
        // white. The change is made on the annotation itself and is not undone here.
        annotation.mHighlighted = false;
    }
}

void drawRectangleOutline(const ViewportMap& map, double top, double left, double bottom, double right)
{
    if (!map.valid || right == left || bottom == top) return;
    const double e = ui::uiScaleFloat(2.5);
    const auto v = [&map](double x, double y) { glVertex3f(map.nx(x), map.ny(y), 0.0f); };
    glBegin(GL_LINES);
    // With a scaled width of 2.5, a box from x 10 to 50 gets horizontal lines from 8.75 to 51.25.
    v(left - e / 2, top), v(right + e / 2, top);
    v(right, top), v(right, bottom);
    v(right + e / 2, bottom), v(left - e / 2, bottom);
    v(left, bottom), v(left, top);
    glEnd();
}

void drawEllipseOutline(const ViewportMap& map, double top, double left, double bottom, double right)
{
    if (!map.valid || right == left || bottom == top) return;
    const double w = right - left, h = bottom - top;
    const double cx = left + w / 2, cy = top + h / 2;
    glBegin(GL_LINE_LOOP);
    // One vertex per degree, starting at the bottom middle since y points down. GL_LINE_LOOP joins
    // the last vertex to the first, so 360 is not repeated.
    for (int i = 0; i < 360; ++i) {
        const double a = i * 2.0 * kPi / 360.0;
        glVertex3f(map.nx(cx + std::sin(a) * w / 2), map.ny(cy + std::cos(a) * h / 2), 0.0f);
    }
    glEnd();
}

void setOutlineColour(const qvlAnnotationBase& annotation)
{
    const uiColor& c = annotation.mLineColour;
    if (annotation.mHighlighted)
        glColor4f(1, 1, 1, annotation.mOutlineOpacity);
    else
        glColor4f(c.red, c.green, c.blue, annotation.mOutlineOpacity);
}

void drawDepthMaskFor(qvlAnnotationBase& annotation, const qvlRect& viewFrame, double margin, MaskShape shape)
{
    const ViewportMap map = viewportOf(annotation);
    if (!map.valid) return;
    // The frame is in view pixels: a left of 110 with margin 5 in a viewport starting at 100
    // becomes 5.
    const double left = viewFrame.left - margin - map.rect.left, right = viewFrame.right + margin - map.rect.left;
    const double top = viewFrame.top - margin - map.rect.top, bottom = viewFrame.bottom + margin - map.rect.top;
    if (right == left || bottom == top) return;
    annotation.setBlending(true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    setClip(annotation, map.rect);
    glColor4f(0, 0, 0, 0);
    const auto v = [&map](double x, double y) { glVertex3f(map.nx(x), map.ny(y), 0.9f); };
    if (shape == MaskShape::quad) {
        glBegin(GL_QUADS);
        v(left, top), v(right, top), v(right, bottom), v(left, bottom);
        glEnd();
    } else {
        const double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
        glBegin(GL_TRIANGLE_FAN);
        v(cx, cy);
        // Unlike a line loop, a triangle fan does not close itself, so the first rim vertex is
        // sent again at 360.
        for (int i = 0; i <= 360; ++i) {
            const double a = i * 2.0 * kPi / 360.0;
            v(cx + std::sin(a) * rx, cy + std::cos(a) * ry);
        }
        glEnd();
    }
    annotation.setBlending(false);
}

// The wide light ring is drawn first and the thin black one after it at a smaller radius, so the
// black line lies over the light ring's inner part. The line widths are scaled but the radii are
// not.
void drawHandleRings(qvlAnnotationBase& annotation, float displayX, float displayY)
{
    const ViewportMap map = viewportOf(annotation);
    if (!map.valid) return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    annotation.setBlending(true);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    annotation.setScaledLineWidth(4);
    setClip(annotation, map.rect);
    double cx = 0, cy = 0;
    toViewportLocal(annotation, map, displayX, displayY, cx, cy);
    const auto ring = [&](double radius) {
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 360; ++i) {
            const double a = i * 2.0 * kPi / 360.0;
            glVertex3f(map.nx(cx + std::sin(a) * radius), map.ny(cy + std::cos(a) * radius), 0.0f);
        }
        glEnd();
    };
    glColor4f(0.5f, 1, 1, 1);
    ring(10);
    annotation.setScaledLineWidth(1);
    glColor4f(0, 0, 0, 1);
    ring(8.5);
    glDisable(GL_LINE_SMOOTH);
    annotation.setBlending(false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool prepareLink(qvlAnnotationBase& annotation)
{
    if (!annotation.mPulse) return false;
    // Only x is set, in view pixels; y keeps the value it had. drawLinkFrom takes the viewport's
    // origin off both.
    annotation.mPulseValues[0] = float(viewportOf(annotation).rect.right);
    return true;
}

void drawLinkFrom(qvlAnnotationBase& annotation, float viewX, float viewY)
{
    const ViewportMap map = viewportOf(annotation);
    if (!map.valid) return;
    // The toolkit's line takes viewport-local pixels.
    const auto local = [&map](float x, float y, float& lx, float& ly) {
        lx = float(double(x) - map.rect.left);
        ly = float(double(y) - map.rect.top);
    };
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    local(viewX, viewY, x0, y0);
    local(annotation.mPulseValues[0], annotation.mPulseValues[1], x1, y1);
    annotation.drawSelectionFrame(x0, y0, x1, y1, 2.0f, {0.3f, 0.3f, 0.3f, 0.1f}, {0.3f, 0.3f, 0.3f, 1.0f});
}

std::shared_ptr<qvlTooltip> labelOf(qvlAnnotationBase& annotation, const uiColor& box)
{
    // Any existing first child ends the search: if it is no tooltip the cast gives null and no
    // label is made. The box colour is applied only on creation, so a later call with another
    // colour leaves the label as it is.
    if (!annotation.mChildren.empty()) return std::dynamic_pointer_cast<qvlTooltip>(annotation.mChildren.front());
    const std::shared_ptr<qvlLayerMaster> master = annotation.getLayerMaster();
    const std::shared_ptr<qvlLayerItem> self = annotation.weak_from_this().lock();
    std::shared_ptr<qvlTooltip> label = master && self ? makeTooltip(master) : nullptr;
    if (!label) return nullptr;
    annotation.mChildren.push_back(label);
    label->setOwner(self, qvlRect{}, true);
    label->preloadFont("");
    label->setColours({0.1f, 0.1f, 0.1f, 1}, {0.6f, 0.6f, 0.6f, 1});
    label->mLineColour = box;
    return label;
}

} // namespace orvane::annotations
