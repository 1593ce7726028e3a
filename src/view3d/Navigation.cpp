/*
 * Maps the visible region of an image between fractions of the image and pixels of its thumbnail,
 * in both directions. Drawing stores the thumbnail's rectangle, reads the region through the layer
 * master, turns it into frameRect and paints four dim strips and an outline. Dragging runs the
 * other way: the point recentres frameRect, whose edges then go out as fractions. Both paths share
 * controlRect and frameRect, so a drag relies on an earlier drawInRect for the rectangle and the
 * frame's size.
 */
#include "view3d/Navigation.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "foundation/TextConv.h"
#include "tiles/GLHelperFuncs.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/objects/DrawingPrimitives.h"

namespace orvane::view3d {

namespace {

int whole(double value) { return truncToInt(value); }

} // namespace

qvlUINavigation::qvlUINavigation(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
    : orvane::qvlUINavigation(master, owner)
{
}

void qvlUINavigation::drawInRect(const qvlRect& imageRect, int imageRotation)
{
    controlRect = imageRect;
    rotation = imageRotation;
    draw();
}

void qvlUINavigation::toControlCoordinates(const qvlViewPoint& point) { dragFrameTo(whole(point.x), whole(point.y)); }

// Keeps frameOrigin at frameRect's top-left corner in whole pixels. Whatever changes frameRect
// must call this, because draw places the strips and the outline from frameOrigin.
void qvlUINavigation::updateOrigin()
{
    frameOrigin[0] = float(whole(frameRect.left));
    frameOrigin[1] = float(whole(frameRect.top));
}

// Without a master, a getter, a living image or four numbers, the previous frame stays. In a 200
// by 100 thumbnail the area {0.25, 0.5, 0.5, 0.25} gives left 50, top 50, right 150 and bottom 75.
void qvlUINavigation::syncFrameFromImage()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    const auto& getter = master->visibleAreaProvider();
    // The local shared pointer keeps the image alive while the getter runs on it.
    const std::shared_ptr<void> image = getter.owner.lock();
    if (!getter.function || !image) return;
    const std::vector<double> area = getter.function(image);
    if (area.size() < 4) return;
    const double x = std::clamp(area[0], 0.0, 1.0), y = std::clamp(area[1], 0.0, 1.0);
    const double w = std::clamp(area[2], 0.0, 1.0), h = std::clamp(area[3], 0.0, 1.0);
    const double W = controlRect.right - controlRect.left, H = controlRect.bottom - controlRect.top;
    frameRect.left = W * x;
    frameRect.top = H * y;
    frameRect.right = W * x + W * w;
    frameRect.bottom = H * y + H * h;
    updateOrigin();
}

void qvlUINavigation::pushFrameToImage()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    const auto& setter = master->visibleAreaSetter();
    const std::shared_ptr<void> image = setter.owner.lock();
    // Both are divisors below, so an empty rectangle sends nothing. The fractions are not clamped:
    // a frame 20 pixels past the left edge of a 200 pixel thumbnail sends -0.1.
    const double W = controlRect.right - controlRect.left, H = controlRect.bottom - controlRect.top;
    if (!setter.function || !image || W == 0 || H == 0) return;
    setter.function(image, frameRect.left / W, frameRect.top / H, (frameRect.right - frameRect.left) / W,
                    (frameRect.bottom - frameRect.top) / H);
}

void qvlUINavigation::dragFrameTo(int x, int y)
{
    double localX = x, localY = y;
    if (rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270) {
        localX = whole(x - controlRect.left);
        localY = whole(y - controlRect.top);
    }
    // The size is taken before the edges move, so a drag shifts the frame without resizing it.
    const double fw = frameRect.right - frameRect.left, fh = frameRect.bottom - frameRect.top;
    frameRect.left = localX - fw / 2;
    frameRect.right = frameRect.left + fw;
    frameRect.top = localY - fh / 2;
    frameRect.bottom = frameRect.top + fh;
    updateOrigin();
    pushFrameToImage();
}

void qvlUINavigation::draw()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    syncFrameFromImage();
    qvlViewportRect* viewport = getViewportRect();
    if (!viewport) return;
    const int T = whole(controlRect.top), L = whole(controlRect.left);
    const int H = whole(controlRect.bottom) - T, W = whole(controlRect.right) - L;
    // The width is the difference of whole edges, so strips and outline meet on the same pixel:
    // edges 10.6 and 20.4 give 20 - 10 = 10, where the width 9.8 would give 9.
    const int fw = whole(frameRect.right) - whole(frameRect.left);
    const int fh = whole(frameRect.bottom) - whole(frameRect.top);
    const int fx = int(frameOrigin[0]), fy = int(frameOrigin[1]);

    // Rectangles list top, left, bottom, right. The side strips take the full height and the other
    // two only the frame's width, so they do not overlap while the frame lies inside the
    // thumbnail.
    shadeRect(*viewport, {double(T), double(L), double(T + H), double(L + fx)});
    // A frame that reaches the right edge leaves no strip there; its width would be zero or
    // negative.
    if (W - (fx + (frameRect.right - frameRect.left)) > 0)
        shadeRect(*viewport, {double(T), double(L + fx + fw), double(T + H), double(L + W)});
    shadeRect(*viewport, {double(T), double(L + fx), double(T + fy), double(L + fx + fw)});
    shadeRect(*viewport, {double(T + fy + fh), double(L + fx), double(T + H), double(L + fx + fw)});

    drawFrameOutline(*viewport, float(L + fx), float(T + fy), float(fw), float(fh), viewport->rect, 0, 1, 0,
                     float(mOpacity) / 255.0f, 2.0f * master->displayScale());
}

void qvlUINavigation::shadeRect(const qvlViewportRect& viewport, const qvlRect& rect)
{
    setGLViewportForRect(viewport, rect);
    setColor4f(0.9f, 0.9f, 0.9f, 0.5f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The whole viewport, which is the strip.
    drawFullScreenQuad();
    glDisable(GL_BLEND);
}

void qvlUINavigation::drawFrameOutline(const qvlViewportRect& viewport, float x, float y, float width, float height,
                                       const qvlRect& viewportRect, float red, float green, float blue, float alpha,
                                       float lineWidth)
{
    if (lineWidth == 0) lineWidth = 2;
    setColor4f(red, green, blue, alpha);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float width1 = std::max(1.0f, lineWidth);
    glLineWidth(width1);
    glPointSize(width1);
    setGLViewportForRect(viewport, viewportRect);
    const double vt = viewportRect.top, vl = viewportRect.left;
    const double vw = viewportRect.right - viewportRect.left, vh = viewportRect.bottom - viewportRect.top;
    if (vw != 0 && vh != 0) {
        // Pixels become clip coordinates from -1 to 1, with y turned over because GL counts
        // upwards. In a 200 by 100 viewport at the origin, x 50 gives -0.5 and y 25 gives 0.5.
        const float X0 = float(2 * (x - vl) / vw - 1), X1 = float(2 * (x + width - vl) / vw - 1);
        const float Y0 = float(2 * (vh - (y - vt)) / vh - 1), Y1 = float(2 * (vh - (y + height - vt)) / vh - 1);
        glBegin(GL_LINES);
        glVertex3f(X0, Y0, 0);
        glVertex3f(X1, Y0, 0);
        glVertex3f(X1, Y0, 0);
        glVertex3f(X1, Y1, 0);
        glVertex3f(X1, Y1, 0);
        glVertex3f(X0, Y1, 0);
        glVertex3f(X0, Y1, 0);
        glVertex3f(X0, Y0, 0);
        glEnd();
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
}

void installNavigationFrame()
{
    // Inside this namespace the plain class name means the derived frame, which the factory hands
    // out through the base type.
    setNavigationFactory([](const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
                             -> std::shared_ptr<orvane::qvlUINavigation> {
        return std::make_shared<qvlUINavigation>(master, owner);
    });
}

} // namespace orvane::view3d
