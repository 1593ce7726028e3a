// A group's answers to the mouse, its fading at the docked edge, its
// visibility, the held scroll thumb and the open list, dragging and the
// named properties.

#include <string>

#include "foundation/TextConv.h"
#include "markup/UIGroup.h"
#include "shell/ViewerPorts.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/ScrollBar.h"
#include "ui/objects/UIObject.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

namespace {

// The fading strip along the docked edge, and the margin a shown group
// keeps around itself with detectionRectExpanded.
constexpr double kFadeStrip = 20;

// Offered to the children after the one that took a move: outside them all.
constexpr float kNowhere = -100000;

// Half-open on both axes: the left and top edges belong to the rectangle, the right and bottom
// ones do not, so a point on an edge shared by two neighbours hits just one of them, and an empty
// rectangle contains nothing.
bool inside(const qvlRect& r, double x, double y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

bool isSticker(const qvlUIObject& child) { return child.mKind == "sticker"; }

bool stickerHit(qvlUIObject& child, const qvlViewPoint& point)
{
    return isSticker(child) && child.isVisible() && inside(child.getBounds(), point.x, point.y);
}

} // namespace

// This reads mVisible, not the alpha or mVisibleState that setVisible changes, so a group faded to
// alpha 0 can still receive moves and be shown again by them.
bool qvlUIGroup::takesMouseEvents() const { return (mVisible && mBackgroundVisible) || mMouseEventsOnInvisible; }

qvlRect qvlUIGroup::hitRect() const { return mHitRect.width() != 0 ? mHitRect : getRect(); }

// --- mouse ------------------------------------------------------------------

bool qvlUIGroup::mouseMoved(const qvlViewPoint& point)
{
    if (!takesMouseEvents()) return false;
    // The held thumb comes before any bounds test so that it keeps following the pointer outside
    // the group. The result is ignored and the move still goes on to the bars and children.
    dragCapturedScrollBar(point);
    for (const std::shared_ptr<qvlUIScrollBarOutRect>& bar : {mHorizontalScrollBar, mVerticalScrollBar})
        if (bar && bar->mouseMoved(point)) return true;
    // By index, copying each entry: a child's handler may change the list.
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        // A handler may have removed children, leaving the index past the end; such indices are
        // skipped until the countdown is back inside the list.
        if (i >= mChildren.size()) continue;
        const std::shared_ptr<qvlUIObject> child = mChildren[i];
        // Stickers are asked before the group's own bounds are checked, because they are hit by
        // their own bounds and may lie outside the group.
        if (stickerHit(*child, point) && child->mouseMoved(point)) return true;
    }
    if (!mAllowMouseEventsOutsideContainer && !inside(hitRect(), point.x, point.y)) return false;

    bool handled = false;
    qvlViewPoint offered = point;
    // Children are drawn in list order, so walking backwards asks a later child before the earlier
    // ones it may cover.
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (i >= mChildren.size()) continue;
        const std::shared_ptr<qvlUIObject> child = mChildren[i];
        if (!child->isVisible() || isSticker(*child)) continue;
        // The call stands before the handled test on purpose: swapped, the short circuit would
        // keep the move from the remaining children. They must still get it, at the far-away
        // point, once one child has taken the real one.
        if (child->mouseMoved(offered) && !handled) {
            handled = true;
            offered.x = offered.y = kNowhere;
        }
    }
    // With the flag set, a move that got past the bounds test counts as taken even when no child
    // wanted it.
    return handled || mReturnTrueIfContainsMouseOnMoveEvent;
}

bool qvlUIGroup::mouseLeftButton(bool pressed, const qvlViewPoint& point)
{
    // The width is compared as truncated text, so a relative width of 0.6 also reads "0" and the
    // group takes no presses. A vertical bar that counts adds its own width, and the text is then
    // no longer "0".
    if (!takesMouseEvents() || getProperty("width") == "0") return false;
    // A release frees the held thumb before any hit test, so letting go outside the group still
    // ends the scroll. A press closes the input windows only inside getRect, whatever the hit
    // rectangle is.
    if (!pressed)
        releaseCapturedScrollBar(point);
    else if (inside(getRect(), point.x, point.y))
        dismissInputs();
    for (const std::shared_ptr<qvlUIScrollBarOutRect>& bar : {mHorizontalScrollBar, mVerticalScrollBar})
        if (bar && bar->isVisible() && bar->mouseLeftButton(pressed, point)) return true;
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (i >= mChildren.size()) continue;
        const std::shared_ptr<qvlUIObject> child = mChildren[i];
        if (stickerHit(*child, point) && child->mouseLeftButton(pressed, point)) return true;
    }
    if (!mAllowMouseEventsOutsideContainer && !inside(hitRect(), point.x, point.y)) return false;
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (i >= mChildren.size()) continue;
        const std::shared_ptr<qvlUIObject> child = mChildren[i];
        if (child->isVisible() && !isSticker(*child) && child->mouseLeftButton(pressed, point)) return true;
    }
    return false;
}

// Works like the left button, but scroll bars, the held thumb and the input windows play no part,
// and children other than stickers are asked only for points within the hit rectangle.
bool qvlUIGroup::mouseRightButton(bool flag, const qvlViewPoint& point)
{
    if (!takesMouseEvents() || getProperty("width") == "0") return false;
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (i >= mChildren.size()) continue;
        const std::shared_ptr<qvlUIObject> child = mChildren[i];
        if (stickerHit(*child, point) && child->mouseRightButton(flag, point)) return true;
    }
    if (!inside(hitRect(), point.x, point.y)) return false;
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (i >= mChildren.size()) continue;
        const std::shared_ptr<qvlUIObject> child = mChildren[i];
        if (child->isVisible() && !isSticker(*child) && child->mouseRightButton(flag, point)) return true;
    }
    return false;
}

void qvlUIGroup::dismissInputs()
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master) return;
    // The input fields are windows of their own, closed here. The view's
    // window is a top-level window on X11: sending it to the bottom would put
    // the whole viewer behind every other window at each press (and the drag
    // that follows would leave it).
    if (const ToolkitServices services = toolkitServices(); services.closeAllInputWindows)
        services.closeAllInputWindows();
}

// --- fading and visibility ----------------------------------------------------

bool qvlUIGroup::updateFadeVisibility(const qvlViewPoint& point)
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!mFadeEffect || !master) return false;
    const qvlRect R = getRect();
    const double width = R.width(), height = R.height();
    const bool wide = width > height;

    qvlRect strip = R;
    // A tall group uses a strip at its left or right side, others one at the top or bottom. A
    // relative offset other than 0 selects the far side: a tall group spanning x 600 to 800 gets
    // the strip 780 to 800, one spanning 0 to 200 gets 0 to 20.
    if (height > width) {
        if (mGeometry.relativeRect.left != 0)
            strip.left = R.right - kFadeStrip;
        else
            strip.right = R.left + kFadeStrip;
    } else {
        if (mGeometry.relativeRect.top != 0)
            strip.top = R.bottom - kFadeStrip;
        else
            strip.bottom = R.top + kFadeStrip;
    }
    // Tests only the axis across the strip, so with an expanded detection area the strip reaches
    // along the whole view: for a tall group any y will do.
    const auto across = [&](const qvlRect& r) {
        return wide ? r.top <= point.y && point.y < r.bottom : r.left <= point.x && point.x < r.right;
    };

    // Only an alpha of exactly 0 counts as hidden; a partly transparent group is treated as shown.
    const bool hidden = mAlpha == 0;
    bool in = false;
    if (hidden) {
        in = mDetectionRectExpanded ? across(strip) : inside(strip, point.x, point.y);
    } else if (mDetectionRectExpanded) {
        // The shown group is left later than it is entered, which prevents flicker at the edge: a
        // tall one spanning x 0 to 200 appears below x 20 and goes away only from x 220 on, or
        // below -20. The order is top, left, bottom, right.
        const qvlRect grown{R.top - kFadeStrip, R.left - kFadeStrip, R.bottom + kFadeStrip, R.right + kFadeStrip};
        in = across(grown);
    } else {
        in = inside(R, point.x, point.y);
    }
    // Equal values mean a change is due: hidden with the point in shows the group, shown with the
    // point out hides it. In both cases the wanted visibility is the value of in.
    if (hidden == in) {
        setVisible(in);
        // Queued on the master after the alpha has changed, so the docking step works from the new
        // visibility.
        master->addDelayedAction("adjustDockedGroups()");
        return true;
    }
    return false;
}

bool qvlUIGroup::setVisible(bool visible)
{
    checkUIThread();
    // setAlpha is virtual and reaches the children; a setVisible call coming back from there is
    // refused instead of recursing.
    if (mSetVisibleGuard) return false;
    // Both the state and the alpha must already match. A group marked visible at alpha 128 is
    // therefore still raised to 255, and its callback runs.
    if (visible == mVisibleState && mAlpha == (visible ? 255.0f : 0.0f)) return false;
    mVisibleState = visible;
    mSetVisibleGuard = true;
    setAlpha(visible ? 255.0f : 0.0f);
    // Lowered before the callback, so the callback itself may change the visibility again.
    mSetVisibleGuard = false;
    // A group not held by a shared_ptr (a panel's member) is handed as none.
    if (mVisibilityCallback)
        if (const std::shared_ptr<void> owner = mOwner.lock()) mVisibilityCallback(owner, weak_from_this().lock());
    return true;
}

// --- the held scroll thumb and the open list -------------------------------------

std::shared_ptr<qvlUIScrollBar> qvlUIGroup::capturedScrollBar(const std::shared_ptr<qvlUIObject>& child) const
{
    // The cast also covers a null child, which is what getObject gives for an unknown id.
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(child);
    if (!box) return nullptr;
    if (std::shared_ptr<qvlUIScrollBar> first = box->getFirstScrollBar(); first && first->isDragging()) return first;
    std::shared_ptr<qvlUIScrollBar> second = box->getSecondScrollBar();
    return second && second->isDragging() ? second : nullptr;
}

bool qvlUIGroup::dragCapturedScrollBar(const qvlViewPoint& point)
{
    if (mCaptureObjectId.empty()) return false;
    const std::shared_ptr<qvlUIScrollBar> bar = capturedScrollBar(getObject(mCaptureObjectId));
    // The child has gone or its thumb is no longer held, so the capture is dropped here and later
    // moves skip the lookup.
    if (!bar) {
        mCaptureObjectId.clear();
        return false;
    }
    return bar->mouseMoved(point);
}

void qvlUIGroup::releaseCapturedScrollBar(const qvlViewPoint& point)
{
    if (mCaptureObjectId.empty()) return;
    if (const std::shared_ptr<qvlUIScrollBar> bar = capturedScrollBar(getObject(mCaptureObjectId)))
        bar->mouseLeftButton(false, point);
    // Cleared last, since the lookup above needs the id, and cleared even when no held bar was
    // found.
    mCaptureObjectId.clear();
}

void qvlUIGroup::setOpenObject(const std::string& id, bool closePrevious)
{
    checkUIThread();
    if (id == mOpenObjectId) return;
    // Must precede the assignment: closeOpenObject finds the child to close by the id still
    // stored.
    if (closePrevious) closeOpenObject();
    mOpenObjectId = id;
}

void qvlUIGroup::closeOpenObject()
{
    checkUIThread();
    if (mOpenObjectId.empty()) return;
    const std::shared_ptr<qvlUIObject> child = getObject(mOpenObjectId);
    if (!child) return;
    child->closeList();
    mOpenObjectId.clear();
}

// --- dragging and positioning -----------------------------------------------------

void qvlUIGroup::beginDrag(int x, int y)
{
    checkUIThread();
    // Pointer and corner are both kept from the start of the drag, so each dragTo works from the
    // total distance and rounding does not add up over many moves.
    mDragStartX = x;
    mDragStartY = y;
    mDragging = true;
    mMoved = false;
    mDragStartLeft = truncToInt(mGeometry.absoluteRect.left);
    mDragStartTop = truncToInt(mGeometry.absoluteRect.top);
}

void qvlUIGroup::dragTo(int x, int y)
{
    checkUIThread();
    // The corner moves as far as the pointer has: a start corner at 100 grabbed at 130 goes to 120
    // when the pointer reaches 150. The sum is made in double so it cannot overflow int. Without a
    // drag, x and y are the new corner themselves.
    if (mDragging)
        moveTo(truncToInt(double(mDragStartLeft) + x - mDragStartX), truncToInt(double(mDragStartTop) + y - mDragStartY),
               false);
    else
        moveTo(x, y, false);
    dragMoved();
}

void qvlUIGroup::moveTo(int x, int y, bool notify)
{
    setRect(qvlViewPoint(float(x), float(y), false, false, mMaster.lock()), notify);
}

void qvlUIGroup::setRect(const qvlViewPoint& point, bool notify)
{
    checkUIThread();
    mPosition = point;
    // The size is taken before the parent rectangle is replaced, because getRect may be computed
    // from it.
    const qvlRect R = getRect();
    const double w = truncToInt(R.width()), h = truncToInt(R.height());
    mGeometry.setParentRect({point.y, point.x, point.y + h, point.x + w});
    mNeedsLayout = true;
    if (notify)
        if (const std::shared_ptr<qvlLayerMaster> master = mMaster.lock()) master->setNeedsDisplay();
}

// --- properties ---------------------------------------------------------------------

void qvlUIGroup::setProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    if (name == "priority") {
        mPriority = leadingInt(value);
    } else if (name == "x" || name == "y" || name == "width" || name == "height") {
        std::string& expression = name == "x"       ? mGeometry.xExpr
                                  : name == "y"     ? mGeometry.yExpr
                                  : name == "width" ? mGeometry.widthExpr
                                                    : mGeometry.heightExpr;
        expression = value;
        mGeometry.update(false);
    } else if (name == "fadeEffect") {
        if (value == "true") {
            mFadeEffect = true;
            // Written directly, without setAlpha or the callback: the group starts out hidden, and
            // updateFadeVisibility shows it once the point reaches the strip.
            mAlpha = 0;
        } else {
            mFadeEffect = false;
            mAlpha = 0;
            // Marks the group as hidden so that setVisible(true) cannot return early; it then
            // gives the full alpha to the children and runs the callback even if the group was
            // already shown.
            mVisibleState = false;
            setVisible(true);
        }
    } else if (name == "opacity") {
        mAlpha = float(leadingInt(value));
    }
    mNeedsLayout = true;
}

bool qvlUIGroup::scrollBarCounts(const std::shared_ptr<qvlUIScrollBarOutRect>& bar) const
{
    return bar && bar->mVisibleRatio != 1 && !bar->mSticky;
}

std::string qvlUIGroup::getProperty(const std::string& name)
{
    const qvlRect& relative = mGeometry.relativeRect;
    const double barWidth = scrollBarCounts(mVerticalScrollBar) ? mVerticalScrollBar->mGeometry.absoluteRect.width() : 0;
    const double barHeight =
        scrollBarCounts(mHorizontalScrollBar) ? mHorizontalScrollBar->mGeometry.absoluteRect.height() : 0;
    const auto text = [](double value) { return std::to_string(truncToInt(value)); };
    // Each part is truncated before the addition, so 10.7 and 12.6 give "22", not "23".
    if (name == "x") return text(double(truncToInt(relative.left)) + double(truncToInt(barWidth)));
    if (name == "y") return text(double(truncToInt(relative.top)) + double(truncToInt(barHeight)));
    if (name == "width") return text(double(truncToInt(relative.width())) + double(truncToInt(barWidth)));
    if (name == "height") return text(double(truncToInt(relative.height())) + double(truncToInt(barHeight)));
    if (name == "opacity") return text(mAlpha);
    return {};
}

} // namespace orvane
