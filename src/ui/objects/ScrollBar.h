#pragma once

#include <memory>

#include "ui/renders/UIRender.h"

namespace orvane {

/// A scroll bar: its track, thumb, drawing and drags come with the
/// toolkit's scroll-bar part. Until then it keeps the value and the visible
/// ratio its owner sets; a box lays the bars it holds out, asks them about
/// events like any render and draws them with drawBar, and a group scrolls
/// its children by the value of its own.
class qvlUIScrollBar : public qvlUIRender {
public:
    qvlUIScrollBar(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner,
                   bool inRect)
        : qvlUIRender(master, owner), mInRect(inRect)
    {
    }
    virtual void drawBar() {}
    bool isInRect() const { return mInRect; }

    /// Stores the visible part of the content (1: all of it) and reports
    /// whether the bar appeared or disappeared; while the thumb is held the
    /// call is ignored (false).
    virtual bool setVisibleRatio(float ratio)
    {
        mVisibilityChanged = false;
        if (isDragging()) return false;
        mVisibilityChanged = ratio != mVisibleRatio && (ratio == 1 || mVisibleRatio == 1);
        mVisibleRatio = ratio;
        return mVisibilityChanged;
    }
    /// The thumb is held.
    virtual bool isDragging() const { return mDragging; }
    /// Shown while part of the content is hidden, or always when sticky.
    bool isVisible() const override { return mVisibleRatio != 1 || mSticky; }

    float mValue = 0;    ///< 0 to mMaxValue
    float mMaxValue = 1; ///< 1, or 0 when the bar cannot move
    float mVisibleRatio = 1;
    bool mSticky = false;
    bool mVisibilityChanged = false;
    bool mDragging = false;

private:
    bool mInRect;
};

/// The bar a box keeps along its bottom or right edge.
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

} // namespace orvane
