#pragma once

// The frame of the image navigator: over the navigator's thumbnail it marks
// the part of the image the view shows, dims the rest, and moves the view
// when it is dragged. It never talks to the view: it reads and writes the
// visible region, in fractions of the image, through the visible-area
// getter and setter of its layer master, bound to the image document.
//
// Ownership: the navigator holds it; it holds its master weakly and does
// nothing once the master has gone. Threads: the view's drawing thread.

#include <memory>

#include "ui/lists/Navigator.h"

namespace orvane::view3d {

class qvlUINavigation : public orvane::qvlUINavigation {
public:
    qvlUINavigation(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);

    /// The navigator's entry points: the thumbnail's rectangle and the
    /// image's rotation, then a draw; a point (view pixels) to drag to.
    void drawInRect(const qvlRect& imageRect, int rotation) override;
    void toControlCoordinates(const qvlViewPoint& point) override;

    /// The dim strips round the frame and its green outline.
    void draw() override;
    /// Centres the frame on the point (view pixels) and sends the region.
    void dragFrameTo(int x, int y);
    void syncFrameFromImage();
    void pushFrameToImage();
    /// The two drawing steps: a strip of the thumbnail dimmed, the outline.
    virtual void shadeRect(const qvlViewportRect& viewport, const qvlRect& rect);
    virtual void drawFrameOutline(const qvlViewportRect& viewport, float x, float y, float width, float height,
                                  const qvlRect& viewportRect, float red, float green, float blue, float alpha,
                                  float lineWidth);

    qvlRect controlRect;
    /// Pixels local to controlRect's top-left corner.
    qvlRect frameRect;
    float frameOrigin[2] = {0, 0};
    int rotation = 0;

private:
    void updateOrigin();
};

/// Makes the navigators of every view draw this frame.
void installNavigationFrame();

} // namespace orvane::view3d
