#pragma once

// The image navigator: a small box with a title bar, a thumbnail of the
// proof and a navigation control marking the part of the image the view
// shows; dragging in it moves the view. It hides while the whole image is
// visible. And the animation box: a still base image under an animated one
// (a busy indicator).
//
// Ownership: made by make_shared (tag factory "navigation", "animation")
// with the master; the control, the title bar and the images are their own.
// The drawing thread's.

#include <functional>
#include <memory>
#include <string>

#include "ui/objects/UIObjectRect.h"
#include "ui/renders/UIRender.h"

namespace orvane {

class qvlUIImage;
class qvlUITitleBar;

/// The navigation control the navigator drives: it is told where the
/// thumbnail lies and how the view is turned, converts points into itself
/// and says whether it is being dragged.
///
/// This base only keeps what it is told; the 3D view's control, installed
/// with setNavigationFactory at start-up, draws the visible part and moves
/// the view from it.
class qvlUINavigation : public qvlUIRender {
public:
    using qvlUIRender::qvlUIRender;

    virtual void toControlCoordinates(const qvlViewPoint& point) { mLastPoint = point; }
    /// The drag of the control.
    virtual void setActive(bool active) { mDragActive = active; }
    virtual bool isDragActive() const { return mDragActive; }
    /// Draws over the thumbnail placed in `imageRect`, the view turned by
    /// `rotation` degrees.
    virtual void drawInRect(const qvlRect& imageRect, int rotation)
    {
        mImageRect = imageRect;
        mRotation = rotation;
        ++mDraws;
    }

    qvlViewPoint mLastPoint;
    bool mDragActive = false;
    qvlRect mImageRect;
    int mRotation = 0;
    int mDraws = 0;
};

using NavigationFactory =
    std::function<std::shared_ptr<qvlUINavigation>(const std::shared_ptr<qvlLayerMaster>&, const std::shared_ptr<qvlUIObject>&)>;
/// Where navigators get their control; empty: the base above.
void setNavigationFactory(NavigationFactory factory);

class qvlUIObjectNavigator : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlUIObjectNavigator() override;

    void release() override;
    void setDisplayed(int opacity) override;
    /// Nothing while printing, without view information, or while the whole
    /// image is visible (until the zoom changes).
    void draw() override;
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    bool holdDragged(const qvlViewPoint& point) override;
    virtual bool isDraggingView() const;
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    bool parseAttributes(xmlNodePtr element) override;
    bool createChild(xmlNodePtr element) override;
    virtual bool createTitleBarChild(xmlNodePtr element);
    /// A clear quad over the bounds (blending on), blending off after.
    virtual void clearArea();
    /// The caption shows the title (the proof's name) whatever the markup says.
    bool showFixedTitle(const std::string& title) override;
    /// The value goes into the markup's "imageRotation".
    virtual void setImageRotation(float degrees);

    std::shared_ptr<qvlUINavigation> mNavigation;
    std::shared_ptr<qvlUITitleBar> mTitleBar;
    float mImageRotation = 1;
    double mZoomPercent = -1;
};

class qvlUIObjectAnimation : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlUIObjectAnimation() override;

    void release() override;
    /// The base image, then the box's contents (the animated image) over it.
    void draw() override;
    /// "baseImage" makes the base image and answers false, so the later
    /// creators see the element too.
    bool createAnimatedImageChild(xmlNodePtr element) override;

    std::shared_ptr<qvlUIImage> mBaseImage;
    std::shared_ptr<qvlUIImage> mAnimatedImage;
    bool mHasAnimation = false;
};

} // namespace orvane
