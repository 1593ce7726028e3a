// How a box reacts to the pointer: the order in which its renders and
// children see an event, and the press, release and hold actions it posts.

#include "foundation/Timers.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/ScrollBar.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/detail/RenderLists.h"
#include "ui/renders/BoxRenders.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"

namespace orvane {

namespace {

// What the hold timer holds: the box, weakly. The box holds its timer, and
// a strong reference back would keep a box nobody released alive for ever.
struct HoldTarget {
    std::weak_ptr<qvlUIObjectRect> box;
};

// Does nothing when the box is gone by the time the timer fires. Otherwise the locked pointer
// keeps the box alive until the action has been posted.
void holdFired(const std::shared_ptr<void>& argument)
{
    const auto target = std::static_pointer_cast<HoldTarget>(argument);
    if (const std::shared_ptr<qvlUIObjectRect> box = target ? target->box.lock() : nullptr)
        box->postHoldAction(box->mPressX, box->mPressY);
}

TimerWindow timerWindowOf(const qvlLayerMaster& master)
{
    // The handle is widened to pointer size as an integer first, then turned into the timer's
    // window type.
    return reinterpret_cast<TimerWindow>(static_cast<std::uintptr_t>(master.viewWindowHandle()));
}

} // namespace

// Left and top edges belong to the box, right and bottom do not. With left 10 and right 20, x = 10
// is inside and x = 20 is outside, so two boxes that share an edge never both claim a point. An
// empty box contains nothing.
bool qvlUIObjectRect::containsEvent(const qvlViewPoint& event)
{
    const qvlRect r = getBounds(false);
    return r.left <= event.x && event.x < r.right && r.top <= event.y && event.y < r.bottom;
}

// Goes through all fields and images without stopping at a hit, so the ones the pointer has just
// left hear of the move too.
void qvlUIObjectRect::updateHoverEffects(const qvlViewPoint& event)
{
    detail::forEachEntry(mTextFields, [&](const auto& field) { field->updateTooltipHover(event); });
    detail::forEachEntry(mImages, [&](const auto& image) { image->updateTooltipHover(event); });
}

// Offers the event to the content first and returns at the first taker, so the box itself reacts
// only to what its images, fields, separators and children leave over. The result tells the caller
// whether the event was used up.
bool qvlUIObjectRect::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    if (!isEnabled() || !isVisible()) return false;
    const auto takes = [&](const auto& entry) { return entry->isVisible() && entry->mouseLeftButton(down, event); };
    if (detail::anyEntry(mImages, takes)) return true;
    // Fields open their editor on a press, visible or not.
    if (down && detail::anyEntry(mTextFields, [&](const auto& field) { return field->mouseLeftButton(down, event); }))
        return true;
    if (detail::anyEntry(mSeparators, takes) || detail::anyEntry(mChildObjects, takes)) return true;
    bool taken = false;
    // Both bars get the event, even when the first has taken it, and the box does not return early
    // as it does for other content.
    if (mHorizontalScrollBar && mHorizontalScrollBar->mouseLeftButton(down, event)) taken = true;
    if (mVerticalScrollBar && mVerticalScrollBar->mouseLeftButton(down, event)) taken = true;
    if (mIgnoreMouseEvent) return false;

    const bool inside = containsEvent(event);
    bool answer = false;
    if (taken) {
        unpress();
        answer = true;
    } else if (inside) {
        if (down) {
            press();
            answer = mouseClicked(event, true) || consumesClick();
        } else {
            unpress();
            answer = consumesClick();
        }
    } else {
        unpress();
        // The press ends here too: its hold must not fire after the button
        // came up outside the box.
        if (!down) mouseClicked(event, false);
    }
    // onRelease is judged on the release alone, also when a scroll bar took it.
    if (!down && inside && mouseClicked(event, false)) answer = true;
    return answer;
}

// Handles the box's own press and release, and returns whether an action was posted. A press
// outside the box posts nothing and starts no hold.
bool qvlUIObjectRect::mouseClicked(const qvlViewPoint& event, bool down)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!isEnabled() || !isVisible() || !master) return false;
    const bool inside = containsEvent(event);
    if (down) {
        mPressed = true;
        if (!inside) return false;
        // Stored before the timer is triggered, because holdFired reads the position from the box.
        mPressX = event.x;
        mPressY = event.y;
        if (mHoldTimer) {
            auto target = std::make_shared<HoldTarget>();
            target->box = std::static_pointer_cast<qvlUIObjectRect>(shared_from_this());
            mHoldTimer->trigger(timerWindowOf(*master), target, holdFired);
        }
        return postClickAction(false, true);
    }
    // Comes before the test for inside, so that a release anywhere ends the hold.
    if (mHoldTimer) mHoldTimer->cancel();
    if (!inside) {
        mPressed = false;
        return false;
    }
    const bool posted = postClickAction(false, false);
    if (!posted) mPressed = false;
    return posted;
}

// With right set, press is not looked at. Without an action or a receiver the method returns
// before mDisableAfterClick is applied, so a click that posts nothing leaves the box enabled.
bool qvlUIObjectRect::postClickAction(bool right, bool press)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return false;
    const std::string& action = right ? mOnRightClick : press ? mOnClick : mOnRelease;
    if (action.empty() || !master->hasActionReceiver()) return false;
    if (mDisableAfterClick) {
        mEnabled = false;
        setContentDisabled(true);
    }
    // Placeholders are filled in now, with the info text of this moment, and not when the queued
    // action runs.
    const std::string text = expandActionPlaceholders(std::static_pointer_cast<qvlUIObject>(shared_from_this()),
                                                      action, getInfoText());
    master->addDelayedAction("~setNeedsDisplay~" + text);
    return true;
}

void qvlUIObjectRect::configureHoldTimer()
{
    checkUIThread();
    if (!mOnHold.empty() && mHoldTimer) mHoldTimer->configure(true, mHoldTriggerDelay);
}

// The position is not used. A redraw is requested even without a hold action, but the result is
// true only when one was queued. Its text goes out as written, without placeholder expansion.
bool qvlUIObjectRect::postHoldAction(float, float)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return false;
    master->setNeedsDisplay();
    if (mOnHold.empty()) return false;
    master->addDelayedAction(mOnHold);
    return true;
}

bool qvlUIObjectRect::mouseMoved(const qvlViewPoint& event)
{
    if (!getLayerMaster() || !isEnabled() || !isVisible()) return false;
    const auto takes = [&](const auto& entry) { return entry->isVisible() && entry->mouseMoved(event); };
    // The chain stops at the first taker, so later entries do not see the move.
    const bool taken = detail::anyEntry(mSeparators, takes) || detail::anyEntry(mChildObjects, takes) ||
                       (mHorizontalScrollBar && mHorizontalScrollBar->mouseMoved(event)) ||
                       (mVerticalScrollBar && mVerticalScrollBar->mouseMoved(event));
    if (taken) {
        // Something on top of the box has the pointer, so the box gives up its own hover state;
        // otherwise both would show as hovered.
        setMouseOver(false);
        restoreState();
        return true;
    }
    // Runs before the mIgnoreMouseEvent test, so tooltips work on a box that ignores the mouse
    // itself.
    updateHoverEffects(event);
    if (mIgnoreMouseEvent) return false;
    if (containsEvent(event)) {
        setMouseOver(true);
        enterOverState();
        return consumesClick();
    }
    setMouseOver(false);
    restoreState();
    return false;
}

} // namespace orvane
