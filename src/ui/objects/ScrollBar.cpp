/*
 * Lays out, draws and drives a scroll bar whose value runs from 0 to its maximum, and lets a box
 * expose that value as text. Parsing reads the rectangle and pictures, then updateThumb derives
 * track, travel and maximum; a new visible ratio repeats that last step. Drawing recomputes the
 * track and stores the drawn thumb's rectangle, which the next press is tested against, so
 * grabbing that thumb relies on an earlier draw. A press steps, pages or starts a drag, and later
 * moves turn the pointer position back into a value and post the change action.
 */
#include "ui/detail/Release.h"
#include "ui/objects/ScrollBar.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <locale>
#include <sstream>

#include "foundation/TextConv.h"
#include "ui/detail/GL.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIGroup.h"
#include "ui/objects/UIObject.h"
#include "ui/text/TextField.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

namespace {

// Shared by the whole process, so two generated ids never carry the same number; the first is
// "namedObject100".
std::atomic<int> theNamedObjectCounter{100};

// A missing widget measures 0, so layout code can use these without testing for null.
int widgetWidth(const std::shared_ptr<qvlLayerWidget>& widget) { return widget ? widget->getWidth() : 0; }
int widgetHeight(const std::shared_ptr<qvlLayerWidget>& widget) { return widget ? widget->getHeight() : 0; }

// NaN is caught first because std::clamp would hand it back unchanged.
float clamp01(float f) { return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f); }

} // namespace

std::string nextNamedObjectId() { return "namedObject" + std::to_string(theNamedObjectCounter++); }

std::shared_ptr<qvlUIScrollBarInRect> makeUIScrollBarInRect(const std::shared_ptr<qvlLayerMaster>& master,
                                                            const std::shared_ptr<qvlUIObject>& owner)
{
    return std::make_shared<qvlUIScrollBarInRect>(master, owner);
}

qvlUIScrollBar::qvlUIScrollBar(const std::shared_ptr<qvlLayerMaster>& master,
                               const std::shared_ptr<qvlUIObject>& owner, bool inRect)
    : qvlUIRender(master, owner), mInRect(inRect)
{
}

// The qualified call names this class's version, the one a destructor would reach in any case.
qvlUIScrollBar::~qvlUIScrollBar() { qvlUIScrollBar::releaseTexture(); }

void qvlUIScrollBar::releaseTexture()
{
    detail::releaseItem(mBodyBox);
    detail::releaseItem(mThumbWidget);
    detail::releaseItem(mMinusWidget);
    detail::releaseItem(mPlusWidget);
    qvlUIRender::releaseTexture();
}

// Without an element or a living master nothing is changed. The pictures and the thickness have to
// be in place before the closing updateThumb, which measures them.
void qvlUIScrollBar::parseAttributes(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!element || !master) return;
    mId = readTextAttribute(element, "id", "");
    mGeometry.readXmlAttributes(element);
    qvlUIRender::updateLayout(getLayoutRect(), false);
    const qvlRect& r = mGeometry.absoluteRect;
    // Only a bar wider than tall is horizontal; a square one counts as vertical.
    mVertical = !(r.width() > r.height());
    loadImageWidget(readTextAttribute(element, "cursor", ""), mThumbWidget);
    loadImageWidget(readTextAttribute(element, "minusButton", ""), mMinusWidget);
    loadImageWidget(readTextAttribute(element, "plusButton", ""), mPlusWidget);
    // A widget whose picture did not load is no button.
    for (auto* widget : {&mThumbWidget, &mMinusWidget, &mPlusWidget})
        if (*widget && !(*widget)->hasCurrentImage()) detail::releaseItem(*widget);
    mFrameColor = {0.5f, 0.5f, 0.5f, 0.5f};
    mBarColor = readColorAttribute(element, "color", {1, 1, 1, 1});
    mThumbColor = {0.5f, 0.5f, 0.5f, 1.0f};
    mIncrementPerStep = readFloatAttribute(element, "incrementPerStep", 0, 1);
    mRange = float(readIntAttribute(element, "range", 1000, 1));
    // The range is the bound of a bar with a thumb picture, and a bound of 0 would freeze the bar
    // at value 0.
    if (mRange == 0) mRange = 1;
    mChangeAction = readTextAttribute(element, "change", "");
    mBodyKind = readTextAttribute(element, "body", "box");
    // The size across the bar is both the default and the upper limit of the thickness, so the
    // track never gets thicker than the bar.
    const float extent = float(mVertical ? r.width() : r.height());
    mBarThickness = readScaledFloatAttribute(element, "barThickness", extent, extent);
    if (mBarThickness > extent) mBarThickness = extent;
    // Parsing again keeps the box already made and only refreshes its opacity.
    if (!mBodyBox) mBodyBox = makeUIObjectRect(master);
    mBodyBox->setDisplayed(mOpacity);
    updateThumb();
}

bool qvlUIScrollBar::setVisibleRatio(float ratio)
{
    checkUIThread();
    if (mThumbWidget) return mVisibilityChanged;
    // Layouts divide by content sizes that may be 0: a ratio that is no
    // number means everything fits.
    ratio = std::isnan(ratio) ? 1.0f : std::clamp(ratio, 0.0f, 1.0f);
    // Compared before the new ratio is stored. Only a change to or from 1 counts: 1 to 0.4 gives
    // true, 0.4 to 0.6 false, 0.6 to 1 true again.
    mVisibilityChanged = ratio != mVisibleRatio && (ratio == 1 || mVisibleRatio == 1);
    mVisibleRatio = ratio;
    updateThumb();
    return mVisibilityChanged;
}

void qvlUIScrollBar::computeTrack()
{
    const qvlRect& r = mGeometry.absoluteRect;
    // Inset at both ends: the minus picture's width, or 20 without one, plus half the thumb
    // picture. A plain horizontal bar from 0 to 200 gets a track from 20 to 180.
    const double e = (mMinusWidget ? widgetWidth(mMinusWidget) : 20) + (mThumbWidget ? widgetWidth(mThumbWidget) / 2 : 0);
    if (!mVertical) {
        mTrackRect.left = r.left + e;
        mTrackRect.right = r.right - e;
        // Centres the track across the bar's thickness.
        mTrackRect.top = r.top + (r.height() - mBarThickness) / 2;
        mTrackRect.bottom = mTrackRect.top + mBarThickness;
    } else {
        mTrackRect.top = r.top + e;
        mTrackRect.bottom = r.bottom - e;
        mTrackRect.left = r.left + (r.width() - mBarThickness) / 2;
        mTrackRect.right = mTrackRect.left + mBarThickness;
    }
}

// Keeps the value's share of the maximum while the maximum is worked out again. Must follow any
// change of rectangle, thickness, pictures or visible ratio.
void qvlUIScrollBar::updateThumb()
{
    computeTrack();
    if (!mThumbWidget) {
        const int length = truncToInt(mVertical ? mTrackRect.height() : mTrackRect.width());
        // Travel is the part of the track the drawn thumb does not cover: a 160 long track at
        // ratio 0.25 gives 120, leaving a thumb of 40.
        mTravel = std::floor(float(length) * (1 - mVisibleRatio));
    }
    const float fraction = mMaxValue != 0 ? mValue / mMaxValue : 0;
    // For a drawn thumb the bound drops to 0 once the ratio is below 1/range: 0.0005 of 1000
    // floors to 0. Value and maximum then become 0, and a later, larger ratio restarts the bar
    // from value 0.
    const float bound = mThumbWidget ? mRange : std::floor(mVisibleRatio * mRange);
    if (bound == 0) {
        mMaxValue = 0;
        mValue = 0;
    } else {
        mMaxValue = 1;
        mValue = fraction;
    }
}

void qvlUIScrollBar::drawBar()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // A drawn thumb has nothing to show when all content fits, unless the bar is sticky; a bar
    // with a thumb picture is drawn at any ratio.
    if ((!mThumbWidget && mVisibleRatio == 1 && !mSticky) || !master) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float o = float(mOpacity) / 255.0f;
    computeTrack();
    const qvlRect& r = mGeometry.absoluteRect;
    uiColor body = mBarColor;
    body.alpha *= o;
    // The outline serves the body's border and the drawn thumb's as well; for "line" it takes the
    // bar colour.
    uiColor outline = mBodyKind == "line" ? mBarColor : mFrameColor;
    outline.alpha *= o;
    uiColor thumb = mThumbColor;
    thumb.alpha *= o;

    if (mBodyBox) {
        // Only "box" fills and shadows the whole rectangle; other kinds get just an outline around
        // the track.
        if (mBodyKind == "box") {
            mBodyBox->fillRoundedRect(r, body, 0);
            mBodyBox->drawRoundedShadow(r, {0.1f, 0.1f, 0.1f, body.alpha * 0.75f}, 0, 2);
            mBodyBox->drawRoundedBorder(r, outline, 0, mBodyBox->mBorderWidth);
        } else {
            mBodyBox->drawRoundedBorder(mTrackRect, outline, 0, mBodyBox->mBorderWidth);
        }
    }

    if (mMinusWidget) {
        const double x = mVertical ? r.left + (r.width() - widgetWidth(mMinusWidget)) / 2 : r.left;
        const double y = mVertical ? r.top : r.top + (r.height() - widgetHeight(mMinusWidget)) / 2;
        drawImageWidgetAt(mMinusWidget, truncToInt(x), truncToInt(y));
    }
    if (mPlusWidget) {
        const double x = mVertical ? r.left + (r.width() - widgetWidth(mPlusWidget)) / 2
                                   : r.right - widgetWidth(mPlusWidget);
        const double y = mVertical ? r.bottom - widgetHeight(mPlusWidget)
                                   : r.top + (r.height() - widgetHeight(mPlusWidget)) / 2;
        drawImageWidgetAt(mPlusWidget, truncToInt(x), truncToInt(y));
    }

    // Clamped for drawing because the value can be set from outside without a limit.
    const float f = mMaxValue != 0 ? clamp01(mValue / mMaxValue) : 0;
    const qvlRect& t = mTrackRect;
    if (mThumbWidget) {
        const int w = widgetWidth(mThumbWidget), h = widgetHeight(mThumbWidget);
        // The picture's centre follows the value along the track. With a track from 28 to 172, a
        // picture 16 wide and a share of 0.5, x is 28 + 72 - 8 = 92.
        const double x = mVertical ? t.left + (t.width() - w) / 2 : t.left + f * t.width() - w / 2;
        const double y = mVertical ? t.top + f * t.height() - h / 2 : t.top + (t.height() - h) / 2;
        drawImageWidgetAt(mThumbWidget, truncToInt(x), truncToInt(y));
        return;
    }
    const double offset = double(mTravel) * f;
    if (!mVertical) {
        // The thumb is at least 10 long so that it can still be grabbed. With a track from 20 to
        // 180, travel 120 and a share of 0.5, it runs from 80 to 120.
        const double length = std::max(10.0, std::floor(t.width() - mTravel));
        // Leaves a margin of 2 on either side of the thumb.
        const double thickness = std::floor(t.height() - 4);
        mThumbRect.left = t.left + offset;
        mThumbRect.right = mThumbRect.left + length;
        mThumbRect.top = t.top + (t.height() - thickness) / 2;
        mThumbRect.bottom = mThumbRect.top + thickness;
    } else {
        const double length = std::max(10.0, std::floor(t.height() - mTravel));
        const double thickness = std::floor(t.width() - 4);
        mThumbRect.top = t.top + offset;
        mThumbRect.bottom = mThumbRect.top + length;
        mThumbRect.left = t.left + (t.width() - thickness) / 2;
        mThumbRect.right = mThumbRect.left + thickness;
    }
    std::shared_ptr<qvlUIObjectRect> surface = mBodyBox;
    // The body box is missing before parsing and after releaseTexture; a temporary one then draws
    // the thumb.
    if (!surface) {
        surface = makeUIObjectRect(master);
        surface->setDisplayed(mOpacity);
    }
    surface->drawRoundedRect(mThumbRect, thumb, outline, body.alpha * 0.75f, 0, 0, kDrawFill | kDrawBorder | kDrawShadow);
}

void qvlUIScrollBar::focusOwner()
{
    checkUIThread();
    if (!mInRect) return;
    const std::shared_ptr<qvlUIObject> owner = getOwner();
    const std::shared_ptr<qvlUIGroup> group = owner ? owner->getGroup() : nullptr;
    if (!group) return;
    // The group remembers its focused object by id, and an empty id stands for none, so the owner
    // needs a name first.
    if (owner->mId.empty()) owner->mId = nextNamedObjectId();
    group->setFocusedObject(owner->mId);
}

void qvlUIScrollBar::releaseFocus()
{
    checkUIThread();
    if (!mInRect) return;
    const std::shared_ptr<qvlUIObject> owner = getOwner();
    if (const std::shared_ptr<qvlUIGroup> group = owner ? owner->getGroup() : nullptr) group->setFocusedObject("");
}

// With a thumb picture the widget holds the drag state and mDragging is not consulted.
bool qvlUIScrollBar::isDragging() const { return mThumbWidget ? mThumbWidget->isImageAnchored() : mDragging; }

void qvlUIScrollBar::postChangeAction()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (master && !mChangeAction.empty()) master->addDelayedAction(mChangeAction);
}

// Claiming every point during a drag lets a release far from the bar still reach mouseClicked,
// which ends the drag.
bool qvlUIScrollBar::containsPoint(const qvlViewPoint& point)
{
    if (isDragging()) return true;
    return qvlUIRender::containsPoint(point);
}

// Maps the track linearly onto 0 to the maximum: on a track from 20 to 180 with maximum 1, a point
// at 60 gives 40 / 160 = 0.25. Points past an end give that end's value.
float qvlUIScrollBar::valueAt(const qvlViewPoint& point) const
{
    const double start = mVertical ? mTrackRect.top : mTrackRect.left;
    const double end = mVertical ? mTrackRect.bottom : mTrackRect.right;
    if (!(end > start)) return 0; // a track of no length has one place
    const double at = std::clamp(double(along(point)), start, end);
    return float((at - start) / (end - start) * mMaxValue);
}

bool qvlUIScrollBar::mouseLeftButton(bool pressed, const qvlViewPoint& point)
{
    if (containsPoint(point)) {
        // mouseClicked answers false to a release, so only presses post the change action here.
        if (!mouseClicked(point, pressed)) return false;
        postChangeAction();
        return true;
    }
    if (mThumbWidget) {
        mThumbWidget->setState(qvlLayerWidget::kStateUp);
        mThumbWidget->cancelDrag();
    }
    mDragging = false;
    releaseFocus();
    return false;
}

// Tests the minus button, the plus button, then the thumb and the track; the first taker wins. A
// release goes through them all to reset the pictures and end the drag.
bool qvlUIScrollBar::mouseClicked(const qvlViewPoint& point, bool pressed)
{
    if (!isEnabled()) return false;
    float step = mIncrementPerStep;
    // Without a set increment one step is a twentieth of the maximum, 0.05 for 1. If the maximum
    // is 0 the step becomes 1, but the limits below still hold the value at 0.
    if (step == 0) step = mMaxValue / 20;
    if (step == 0) step = 1;
    if (mMinusWidget) {
        if (pressed && mMinusWidget->hitTest(point)) {
            mMinusWidget->setState(qvlLayerWidget::kStateDown);
            mValue = std::max(0.0f, mValue - step);
            return true;
        }
        if (!pressed) mMinusWidget->setState(qvlLayerWidget::kStateUp);
    }
    if (mPlusWidget) {
        if (pressed && mPlusWidget->hitTest(point)) {
            mPlusWidget->setState(qvlLayerWidget::kStateDown);
            mValue = std::min(mMaxValue, mValue + step);
            return true;
        }
        if (!pressed) mPlusWidget->setState(qvlLayerWidget::kStateUp);
    }
    if (mThumbWidget) {
        if (!pressed) {
            mThumbWidget->setState(qvlLayerWidget::kStateUp);
            mThumbWidget->cancelDrag();
            return false;
        }
        qvlViewPoint at = point;
        const double start = mVertical ? mTrackRect.top : mTrackRect.left;
        const double end = mVertical ? mTrackRect.bottom : mTrackRect.right;
        // A press off the picture first moves the value to that point, then starts the drag from
        // the spot clamped to the track.
        if (!mThumbWidget->hitTest(point)) {
            mValue = valueAt(point);
            // The ends are ordered because std::clamp needs low <= high, and insets larger than
            // the bar turn the track round: a width of 30 with insets of 20 gives 20 to 10.
            const float clamped = float(std::clamp(double(along(point)), std::min(start, end), std::max(start, end)));
            (mVertical ? at.y : at.x) = clamped;
        }
        mThumbWidget->setState(qvlLayerWidget::kStateDown);
        mThumbWidget->beginImageDrag(truncToInt(at.x), truncToInt(at.y));
        focusOwner();
        return true;
    }
    if (!pressed) {
        mDragging = false;
        return false;
    }
    const qvlRect& t = mThumbRect;
    if (t.left <= point.x && point.x < t.right && t.top <= point.y && point.y < t.bottom) {
        mDragging = true;
        // Remembers where on the thumb it was grabbed, so it does not jump under the pointer: a
        // thumb at 80 pressed at 95 gives 15.
        mGrabOffset = truncToInt(mVertical ? point.y - t.top : point.x - t.left);
        focusOwner();
        return true;
    }
    // A press off the thumb moves by a fifth of the maximum, towards 0 if it lies before the
    // thumb's start and upwards otherwise.
    const float page = mMaxValue / 5;
    const bool before = mVertical ? point.y < t.top : point.x < t.left;
    mValue = before ? std::max(0.0f, mValue - page) : std::min(mMaxValue, mValue + page);
    return true;
}

bool qvlUIScrollBar::mouseMoved(const qvlViewPoint& point)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return false;
    if (mThumbWidget) {
        if (!mThumbWidget->isImageAnchored()) return false;
        mValue = valueAt(point);
    } else {
        if (!mDragging) return false;
        // A thumb with no travel (a sticky bar showing everything) has
        // nowhere to go: dividing by it would put NaN into the offsets.
        if (!(mTravel > 0)) return true;
        const double start = mVertical ? mTrackRect.top : mTrackRect.left;
        // Inverse of the drawing: with the track starting at 20, grab offset 15 and travel 120, a
        // pointer at 125 gives 90 / 120 = 0.75 of the maximum.
        const double v = double(mMaxValue) * (double(along(point)) - mGrabOffset - start) / mTravel;
        mValue = float(std::clamp(v, 0.0, double(mMaxValue)));
    }
    master->setNeedsDisplay();
    // Posted for each move taken, even when the clamped value stays the same.
    postChangeAction();
    return true;
}

// --- the scroller ------------------------------------------------------------

void qvlUIObjectScroller::setProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    if (name == "value" && mHorizontalScrollBar) {
        const float number = toFloat(value);
        // A number that is not finite leaves the value alone, yet the property still counts as
        // handled and does not go to the base class.
        if (std::isfinite(number)) mHorizontalScrollBar->mValue = number * mHorizontalScrollBar->mMaxValue;
        setNeedsDisplay();
        return;
    }
    qvlUIObjectRect::setProperty(name, value);
}

std::string qvlUIObjectScroller::getProperty(const std::string& name)
{
    if (name != "value" || !mHorizontalScrollBar) return qvlUIObjectRect::getProperty(name);
    const qvlUIScrollBar& bar = *mHorizontalScrollBar;
    const float f = bar.mMaxValue != 0 ? clamp01(bar.mValue / bar.mMaxValue) : 0.0f;
    std::ostringstream text;
    // The classic locale keeps the decimal point a "." whatever the global locale is.
    text.imbue(std::locale::classic());
    text << f;
    return text.str();
}

void qvlUIObjectScroller::onChildrenBuilt()
{
    if (!mTextFields.empty() && mTextFields.front()) mTextFields.front()->setUserFlag(true);
}

} // namespace orvane
