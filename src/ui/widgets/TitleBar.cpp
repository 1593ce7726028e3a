/*
 * Draws a strip with an optional caption and one optional button, and turns mouse events on it
 * into hiding, a queued action or a drag of the owning object. The markup object makes the render
 * from a child element, hands it its bounds on each draw and passes mouse events on. Parsing makes
 * the strip and the caption, but the button's widget is made by a draw that finds its asset, so
 * there is nothing to hit before that. Master and owner are held weakly, and drawing and mouse
 * handling stop when either is gone.
 */
#include "ui/detail/Release.h"
#include "ui/widgets/TitleBar.h"

#include "foundation/Path.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIObjectsLayer.h"
#include "ui/objects/UIObject.h"
#include "ui/text/TextField.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

namespace {

// Tries the path as written, then a match that ignores case, the same fallback loadWidgetImage
// has, so an asset whose name differs in case still gets its button.
bool assetExists(const std::string& path) { return myPath(path).isFile() || !findFileIgnoringCase(path).empty(); }

} // namespace

std::shared_ptr<qvlUITitleBar> makeTitleBar(const std::shared_ptr<qvlLayerMaster>& master,
                                            const std::shared_ptr<qvlUIObject>& owner)
{
    return std::make_shared<qvlUITitleBar>(master, owner);
}

qvlUITitleBar::~qvlUITitleBar() { qvlUITitleBar::releaseTexture(); }

// All three button slots are released, not just the one button() returns, because a later parse
// can change the flags after a button was made.
void qvlUITitleBar::releaseTexture()
{
    detail::releaseItem(mStrip);
    detail::releaseRender(mCaption);
    detail::releaseItem(mHideButton);
    detail::releaseItem(mMinimizeButton);
    detail::releaseItem(mMaximizeButton);
    qvlUIRender::releaseTexture();
}

// The caption reads the same element as the bar, so its text attributes stand on the title bar's
// own tag. Without a text, mCaption stays as it was: a new bar then has none, and the
// "magnification" update type has nothing to write into.
void qvlUITitleBar::parseAttributes(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!element || !master) return;
    mId = readTextAttribute(element, "id", "");
    mHide = readBoolAttribute(element, "hideButton", false);
    mMinimize = readBoolAttribute(element, "minimizeButton", false);
    mMaximize = readBoolAttribute(element, "maximizeButton", false);
    mMaximizeAction = readTextAttribute(element, "maximizeActionCallback", "");
    mUpdateType = readTextAttribute(element, "updateType", "static");
    setTooltip(readTextAttribute(element, "tooltip", ""), readTextAttribute(element, "tooltipPos", ""));
    mDraggable = readBoolAttribute(element, "draggable", true);
    mBackground = readColorAttribute(element, "background", {1, 1, 1, 1});
    const std::string text = readTextAttribute(element, "text", "");
    if (!text.empty()) {
        if (mCaption) mCaption->releaseTexture();
        mCaption = std::make_shared<qvlUITextField>(master, getOwner());
        mCaption->setUserFlag(false);
        mCaption->parseAttributes(element);
        mCaption->setText(text);
        mCaption->setOpacity(mOpacity);
        // Set after the element is parsed, so these values win over a width or margin the caption
        // took from it.
        mCaption->mGeometry.widthExpr = "100%";
        mCaption->mGeometry.margin = mMargin;
    }
    if (!mStrip) mStrip = makeUIObjectRect(master);
    mStrip->setDisplayed(mOpacity);
    mStrip->setLayer(master->getUIObjectsLayer());
    mGeometry.margin = mMargin;
    mGeometry.readXmlAttributes(element);
    qvlUIRender::updateLayout(getLayoutRect(), false);
}

// Centres the box vertically and keeps two margins free on the right. For a bar with top 0, bottom
// 24 and right 200 and a margin of 2, the box runs from 4 to 20 down and from 180 to 196 across. A
// bar lower than 16 gets a box that sticks out above and below.
qvlRect qvlUITitleBar::buttonBox() const
{
    const qvlRect& bar = mGeometry.absoluteRect;
    qvlRect box;
    box.top = bar.top + (bar.height() - 16) / 2;
    box.bottom = box.top + 16;
    box.right = bar.right - 2 * mMargin;
    box.left = box.right - 16;
    return box;
}

// Keeps the same precedence as drawTitleBar and mouseClicked; the three must agree, or clicks
// would go to a button that is not shown.
const std::shared_ptr<qvlLayerWidget>& qvlUITitleBar::button() const
{
    if (mHide) return mHideButton;
    if (mMinimize) return mMinimizeButton;
    return mMaximizeButton;
}

void qvlUITitleBar::drawTitleBar()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlUIObject> owner = getOwner();
    if (!master || !owner) return;
    owner->mHasTitleBar = true;
    const qvlRect& bar = mGeometry.absoluteRect;
    uiColor colour = mBackground;
    // The item's opacity multiplies the colour's own alpha: opacity 51 with a background alpha of
    // 1 gives 0.2.
    colour.alpha = float(mOpacity) / 255.0f * mBackground.alpha;
    if (mStrip) {
        mStrip->fillRoundedRect(bar, colour, owner->mCornerSize);
        mStrip->drawRoundedBorder(bar, colour, owner->mCornerSize, mStrip->mBorderWidth);
    }
    if (mCaption) {
        if (mUpdateType == "magnification") {
            // The fraction is cut off, so 87.6 shows as "87%". The comparison keeps an unchanged
            // value from setting the text again on each frame.
            const std::string text = std::to_string(truncToInt(owner->mMagnification)) + "%";
            if (text != mCaption->getText()) mCaption->setText(text);
        }
        // A caption at x "0" would touch the strip's edge.
        const bool moved = mCaption->mGeometry.xExpr == "0";
        if (moved) mCaption->mGeometry.xExpr = "8";
        // The expression is rewritten in place, so later draws find "8" and pass false here.
        mCaption->updateLayout(bar, moved);
        mCaption->draw();
    }

    if (!mHide && !mMinimize && !mMaximize) return;
    const qvlRect box = buttonBox();
    const std::string assets = master->resourcesFolder() + "/assets/";
    // Points at the member for the button in use, which is filled once and then kept. While the
    // asset is missing the member stays null, and the next draw looks again.
    std::shared_ptr<qvlLayerWidget>* slot = nullptr;
    if (mHide) {
        slot = &mHideButton;
        // The hide button is a stem with state images, so the up image stands for the set in the
        // test; the other two buttons are single files.
        if (!*slot && assetExists(assets + "hide_up.tif")) createStateImageWidget(assets + "hide", box, *slot, true);
    } else if (mMinimize) {
        slot = &mMinimizeButton;
        if (!*slot && assetExists(assets + "toolbar/but_remove.png"))
            createStateImageWidget(assets + "toolbar/but_remove.png", box, *slot, false);
    } else {
        slot = &mMaximizeButton;
        if (!*slot && assetExists(assets + "toolbar/fullscreen.png"))
            createStateImageWidget(assets + "toolbar/fullscreen.png", box, *slot, false);
    }
    const std::shared_ptr<qvlLayerWidget> widget = *slot;
    if (!widget) return;
    // Frame, position and opacity are set on each draw because the bar may have moved or faded
    // since the last one; the widget's draw has to come after them.
    widget->setFrame(box, false, false);
    widget->setFrameInsets(getViewportRect()->rect);
    widget->setPosition(qvlViewPoint(float(box.left), float(box.top), false, false, master), false);
    widget->setDisplayed(mOpacity);
    widget->draw();
}

bool qvlUITitleBar::mouseLeftButton(bool down, const qvlViewPoint& point)
{
    const std::shared_ptr<qvlUIObject> owner = getOwner();
    if (!getLayerMaster() || !owner) return false;
    // A release ends the drag before the bounds are tested, so a drag let go outside the bar does
    // not stay attached to the pointer.
    if (!down && mDraggable) owner->cancelDrag();
    return containsPoint(point) && mouseClicked(point, down);
}

// Buttons are tested before the drag, so a press on one does not start moving the owner. They act
// on the press; the release just sets the state back and is not consumed.
bool qvlUITitleBar::mouseClicked(const qvlViewPoint& point, bool down)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlUIObject> owner = getOwner();
    if (!master || !owner) return false;
    if (mHideButton && mHide && mHideButton->hitTest(point)) {
        if (!down) {
            // Release sets state 2 and press sets state 1, the numbers the widget's own unpress
            // and press use.
            mHideButton->setState(qvlLayerWidget::kStateDown);
            return false;
        }
        mHideButton->setState(qvlLayerWidget::kStateUp);
        owner->setActive(false);
        return true;
    }
    if (mMaximizeButton && mMaximize && !mHide && !mMinimize && mMaximizeButton->hitTest(point)) {
        if (!down) {
            mMaximizeButton->setState(qvlLayerWidget::kStateDown);
            return false;
        }
        mMaximizeButton->setState(qvlLayerWidget::kStateUp);
        // The action is queued on the master, not run inside the mouse handler. Without a callback
        // the press is still consumed.
        if (!mMaximizeAction.empty()) master->addDelayedAction(mMaximizeAction);
        return true;
    }
    if (down && mDraggable) {
        owner->beginImageDrag(truncToInt(point.x), truncToInt(point.y));
        return true;
    }
    return false;
}

bool qvlUITitleBar::mouseMoved(const qvlViewPoint& point)
{
    const std::shared_ptr<qvlUIObject> owner = getOwner();
    if (!getLayerMaster() || !owner) return false;
    // During a drag, moves count outside the bar too, since the pointer can run ahead of the
    // owner.
    const bool dragging = owner->isImageAnchored();
    if (!dragging && !containsPoint(point)) return false;
    if (mHideButton) {
        if (mHideButton->hitTest(point))
            mHideButton->enterOverState();
        else
            mHideButton->setState(qvlLayerWidget::kStateDown);
    }
    if (dragging) owner->dragTo(truncToInt(point.x), truncToInt(point.y));
    return false;
}

// --- the markup object -------------------------------------------------------------

qvlUIObjectTitleBar::~qvlUIObjectTitleBar() { qvlUIObjectTitleBar::release(); }

void qvlUIObjectTitleBar::release()
{
    checkUIThread();
    detail::releaseRender(mTitleBar);
    qvlUIObjectRect::release();
}

// The bounds are passed on before each draw, so the bar follows its object when that moves or
// changes size.
void qvlUIObjectTitleBar::draw()
{
    if (!isVisible() || !mTitleBar) return;
    mTitleBar->updateLayout(getBounds(false), false);
    mTitleBar->drawTitleBar();
}

bool qvlUIObjectTitleBar::mouseLeftButton(bool down, const qvlViewPoint& point)
{
    if (!mTitleBar) return false;
    // Without this the press would reach mouseClicked, which has no case for the minimise button
    // and would start a drag on a draggable bar.
    if (down && mTitleBar->mMinimizeButton && mTitleBar->mMinimize && !mTitleBar->mHide &&
        mTitleBar->mMinimizeButton->hitTest(point))
        return true;
    return !mIgnoreMouseEvents && mTitleBar->mouseLeftButton(down, point);
}

bool qvlUIObjectTitleBar::mouseMoved(const qvlViewPoint& point)
{
    return mTitleBar && !mIgnoreMouseEvents && mTitleBar->mouseMoved(point);
}

bool qvlUIObjectTitleBar::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mIgnoreMouseEvents = readBoolAttribute(element, "ignoreMouseEvents", false);
    return true;
}

bool qvlUIObjectTitleBar::createChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !element || !xmlStrEqual(element->name, BAD_CAST "titleBar")) return qvlUIObjectRect::createChild(element);
    if (mTitleBar) mTitleBar->releaseTexture();
    // shared_from_this needs the object to be held by a shared_ptr already, so children cannot be
    // created from its constructor.
    mTitleBar = makeTitleBar(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mTitleBar, element);
    return true;
}

} // namespace orvane
