#pragma once

// Scroll bars: a render with an optional minus button, an optional plus
// button, a track and a thumb (a picture, or drawn) showing a value from 0
// to a maximum of 1. The bar keeps the value normalised; its owner (a box, a
// list, a group) reads it, sets the visible ratio and scrolls its content.
// A change made with the mouse posts the bar's "change" action to the
// master's deferred-action queue. The scroller is a box whose "value"
// property is its horizontal bar's value.
//
// Ownership: made by make_shared with the master and the owner (both held
// weakly); the body box and the button widgets are the bar's. The drawing
// thread's.

#include <memory>
#include <string>

#include "markup/AttributeValues.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/renders/UIRender.h"

namespace orvane {

class qvlLayerWidget;

class qvlUIScrollBar : public qvlUIRender {
public:
    qvlUIScrollBar(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner,
                   bool inRect);
    ~qvlUIScrollBar() override;

    // -- render operations
    /// Releases the body box and the three widgets, then the render.
    void releaseTexture() override;
    void parseAttributes(xmlNodePtr element) override;
    void renderContent() override { drawBar(); }
    /// A press or release on the bar goes to mouseClicked (posting the change
    /// action when taken); one elsewhere ends a drag and the owner's focus.
    bool mouseLeftButton(bool pressed, const qvlViewPoint& point) override;
    /// Drags the thumb.
    bool mouseMoved(const qvlViewPoint& point) override;
    /// Arrow steps, track pages and the start of a thumb drag.
    bool mouseClicked(const qvlViewPoint& point, bool pressed) override;
    /// Every point while dragging; else the bar's rectangle.
    bool containsPoint(const qvlViewPoint& point) override;
    /// Shown while part of the content is hidden, or always when sticky.
    bool isVisible() const override { return mVisibleRatio != 1 || mSticky; }

    // -- the bar's own operations
    /// Called once by the box that made the bar; nothing to do.
    virtual void initialise() {}
    virtual void drawBar();
    /// The owner becomes its group's focused object (an owner without an id
    /// gets "namedObject" and the next number from 100 on). In-rect bars only.
    virtual void focusOwner();
    virtual void releaseFocus();
    virtual bool isDragging() const;
    bool isInRect() const { return mInRect; }

    /// Stores the visible part of the content (1: all of it) and recomputes
    /// the thumb; ignored by a bar with a thumb picture. Returns, and leaves
    /// in mVisibilityChanged, whether the bar appeared or disappeared.
    virtual bool setVisibleRatio(float ratio);
    /// The track, the drawn thumb's travel and the value's bound.
    void updateThumb();
    void postChangeAction();
    bool hasThumbWidget() const { return bool(mThumbWidget); }
    const qvlRect& trackRect() const { return mTrackRect; }
    const qvlRect& thumbRect() const { return mThumbRect; }
    float travel() const { return mTravel; }

    std::shared_ptr<qvlUIObjectRect> mBodyBox;
    std::shared_ptr<qvlLayerWidget> mThumbWidget, mMinusWidget, mPlusWidget;
    uiColor mFrameColor{0, 0, 0, 0};
    uiColor mBarColor{1, 1, 1, 1};
    uiColor mThumbColor{0.5f, 0.5f, 0.5f, 1.0f};
    std::string mChangeAction;
    float mRange = 1000;
    float mMaxValue = 1; ///< 1, or 0 when the bar cannot move
    float mValue = 0;    ///< 0 to mMaxValue
    float mVisibleRatio = 1;
    bool mDragging = false;
    bool mVertical = false;
    float mBarThickness = 0;
    bool mVisibilityChanged = false;
    bool mSticky = false;
    int mGrabOffset = 0;
    float mIncrementPerStep = 0;
    std::string mBodyKind;

private:
    /// Track from the bar's rectangle (end insets for the buttons and half
    /// the thumb picture).
    void computeTrack();
    /// The value for a point along the track (clamped to it).
    float valueAt(const qvlViewPoint& point) const;
    float along(const qvlViewPoint& point) const { return mVertical ? point.y : point.x; }

    bool mInRect;
    float mTravel = 0;
    qvlRect mTrackRect, mThumbRect;
};

/// The bar a box keeps along its bottom or right edge ("scrollBar" element).
class qvlUIScrollBarInRect : public qvlUIScrollBar {
public:
    qvlUIScrollBarInRect(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
        : qvlUIScrollBar(master, owner, true)
    {
    }
};

/// A group's own scroll bar, which the markup reader makes from a group's
/// "scrollBar" element.
class qvlUIScrollBarOutRect : public qvlUIScrollBar {
public:
    qvlUIScrollBarOutRect(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
        : qvlUIScrollBar(master, owner, false)
    {
    }
};

std::shared_ptr<qvlUIScrollBarInRect> makeUIScrollBarInRect(const std::shared_ptr<qvlLayerMaster>& master,
                                                            const std::shared_ptr<qvlUIObject>& owner);

/// A box ("scroller") whose "value" property is its horizontal bar's value.
class qvlUIObjectScroller : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;

    /// "value": the number times the bar's maximum (not clamped); nothing is posted.
    void setProperty(const std::string& name, const std::string& value) override;
    /// "value": value / maximum clamped to 0..1, six significant digits.
    std::string getProperty(const std::string& name) override;
    /// The first text field gets its user flag.
    void onChildrenBuilt() override;
};

/// The next id an owner without one gets when a bar takes its focus.
std::string nextNamedObjectId();

} // namespace orvane
