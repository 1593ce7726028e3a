/*
 * Builds, draws and operates a group of radio buttons, each an icon with an optional label.
 * Parsing the control's element restarts a build index, and the radioButton children that follow
 * reuse existing buttons in order or append new ones. Drawing lays out each button before painting
 * it. A click is offered to the buttons in turn, and the one that takes it becomes the selection.
 * That state lives in two places, the control's index and each button's own flag, and selectIndex
 * writes both.
 */
#include "ui/detail/Release.h"
#include "ui/objects/RadioControl.h"

#include "ui/detail/GL.h"
#include "ui/layers/LayerMaster.h"
#include "ui/text/TextField.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

qvlUIRadioButton::~qvlUIRadioButton() { qvlUIRadioButton::releaseTexture(); }

void qvlUIRadioButton::releaseTexture()
{
    detail::releaseRender(mLabel);
    detail::releaseItem(mIcon);
    qvlUIRender::releaseTexture();
}

bool qvlUIRadioButton::updateLayout(const qvlRect& rect, bool force)
{
    // Must run first: it brings up to date the absolute rectangle that the icon and text positions
    // are taken from.
    const bool changed = qvlUIRender::updateLayout(rect, force);
    if (mIcon) {
        const qvlRect& r = mGeometry.absoluteRect;
        const int w = mIcon->getWidth(), h = mIcon->getHeight();
        mIconRect.left = r.left;
        mIconRect.right = r.left + w;
        // Centres the icon vertically: a 20-pixel icon in a 30-pixel row starts 5 below the top
        // and ends at 25. The text is centred the same way, using its font size as its height.
        mIconRect.top = r.top + (r.height() - h) / 2;
        mIconRect.bottom = mIconRect.top + h;
        const double textHeight = mLabel ? mLabel->mFontSize : 12;
        mTextRect.left = mIconRect.right + 4;
        mTextRect.right = r.right;
        mTextRect.top = r.top + (r.height() - textHeight) / 2;
        mTextRect.bottom = mTextRect.top + textHeight;
    }
    return changed;
}

void qvlUIRadioButton::parseAttributes(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!element || !master) return;
    mId = readTextAttribute(element, "id", "");
    mGeometry.readXmlAttributes(element);
    updateLayout(getLayoutRect(), false);
    const std::string text = readTextAttribute(element, "text", "");
    if (!text.empty()) {
        if (!mLabel) mLabel = std::make_shared<qvlUITextField>(master, getOwner());
        // The label reads the same element as the button, so one radioButton tag carries the
        // attributes of both. The text is set afterwards.
        mLabel->parseAttributes(element);
        mLabel->setText(text);
        mLabel->setOpacity(mOpacity);
        mLabel->mSpacing = 0;
    }
    mData = readTextAttribute(element, "data", "");
    // Without explicit data the text stands in, so selectByData and getInfoText also work for
    // buttons that give only a text.
    if (mData.empty()) mData = text;
    mOnIcon = readTextAttribute(element, "onIcon", "");
    mOffIcon = readTextAttribute(element, "offIcon", "");
    // The off image creates the widget and the on image is added to it as a second one, so an on
    // icon alone shows nothing. State 1 is off and state 2 is on throughout this class.
    loadImageWidget(mOffIcon, mIcon);
    if (mIcon && !mIcon->hasCurrentImage()) {
        detail::releaseItem(mIcon); // an icon that does not load leaves the button without one
    }
    std::string onIcon;
    if (mIcon && resolveAssetPath(mOnIcon, onIcon)) mIcon->setImageName(onIcon);
    setTooltip(readTextAttribute(element, "tooltip", ""), readTextAttribute(element, "tooltipPos", ""));
    mSelected = readBoolAttribute(element, "selected", false);
    if (mIcon) mIcon->setState(mSelected ? 2 : 1);
}

void qvlUIRadioButton::setOpacity(int opacity)
{
    mOpacity = opacity;
    if (mIcon) mIcon->setDisplayed(opacity);
}

void qvlUIRadioButton::setSelected(bool selected)
{
    checkUIThread();
    mSelected = selected;
    if (mIcon) mIcon->setState(selected ? 2 : 1);
}

std::string qvlUIRadioButton::labelText() const { return mLabel ? mLabel->getText() : std::string(); }

bool qvlUIRadioButton::mouseLeftButton(bool pressed, const qvlViewPoint& point)
{
    return containsPoint(point) && mouseClicked(point, pressed);
}

bool qvlUIRadioButton::mouseClicked(const qvlViewPoint& point, bool pressed)
{
    // Only the press selects; the release answers false. The button just turns itself on, and
    // clearing the others is left to the control.
    if (!isEnabled() || !pressed || !containsPoint(point)) return false;
    setSelected(true);
    return true;
}

void qvlUIRadioButton::drawButton()
{
    glMatrixMode(GL_MODELVIEW);
    // Drops any transform left by earlier drawing, which would otherwise shift the icon and label.
    glLoadIdentity();
    if (mIcon) {
        if (mSelected) mIcon->setState(2);
        drawImageWidgetAt(mIcon, truncToInt(mIconRect.left), truncToInt(mIconRect.top));
    }
    if (mLabel) {
        // A fixed rectangle overrides the label's own expressions while its width is not zero. The
        // field is written directly, so update has to be called by hand.
        mLabel->mGeometry.fixedRect = mTextRect;
        mLabel->mGeometry.update(false);
        mLabel->draw();
    }
}

// --- the control ---------------------------------------------------------------

qvlUIObjectRadioControl::~qvlUIObjectRadioControl() { qvlUIObjectRadioControl::release(); }

void qvlUIObjectRadioControl::release()
{
    // The list is emptied before any button is released, so a nested or second call, such as the
    // destructor's, finds no buttons left to release.
    std::vector<std::shared_ptr<qvlUIRadioButton>> buttons;
    buttons.swap(mButtons);
    for (const auto& button : buttons) button->releaseTexture();
    qvlUIObjectRect::release();
}

void qvlUIObjectRadioControl::setDisplayed(int opacity)
{
    mOpacity = opacity;
    for (const auto& button : mButtons) button->setOpacity(opacity);
}

void qvlUIObjectRadioControl::draw()
{
    if (!mActive || !isVisible() || mOpacity == 0) return;
    drawContents();
    const qvlRect& rect = mGeometry.absoluteRect;
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        // The copied pointer keeps the button alive through its layout and drawing even if the
        // list changes meanwhile. Each button gets the control's whole rectangle and finds its
        // place in it through its own expressions.
        const std::shared_ptr<qvlUIRadioButton> button = mButtons[i];
        button->updateLayout(rect, false);
        button->drawButton();
    }
}

std::string qvlUIObjectRadioControl::getInfoText() const
{
    // The index can come straight from markup or a caller, so it may fit no button; the answer is
    // then empty. The negative test must precede the unsigned cast.
    if (mSelection < 0 || std::size_t(mSelection) >= mButtons.size()) return {};
    return mButtons[std::size_t(mSelection)]->data();
}

bool qvlUIObjectRadioControl::mouseClicked(const qvlViewPoint& point, bool pressed)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!isEnabled() || !master) return false;
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        // Where buttons overlap, the lowest index wins.
        if (!mButtons[i]->mouseClicked(point, pressed)) continue;
        // Has to come before the action is built, because getInfoText reads the new selection. The
        // action is queued even when the button was already selected.
        selectIndex(int(i));
        if (!mOnChanged.empty())
            master->addDelayedAction(expandActionPlaceholders(
                std::static_pointer_cast<qvlUIObject>(shared_from_this()), mOnChanged, getInfoText()));
        return true;
    }
    return qvlUIObjectRect::mouseClicked(point, pressed);
}

bool qvlUIObjectRadioControl::parseAttributes(xmlNodePtr element)
{
    // Every child element is offered here first: only the box element
    // starts a new round of buttons.
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    // Parsing the box again refills the existing buttons from the first one on instead of adding
    // duplicates.
    mBuildIndex = 0;
    mOnChanged = readTextAttribute(element, "onChanged", "");
    mSelection = readIntAttribute(element, "selection", 0, 1);
    return true;
}

bool qvlUIObjectRadioControl::createChild(xmlNodePtr element)
{
    return createRadioButtonChild(element) || qvlUIObjectRect::createChild(element);
}

bool qvlUIObjectRadioControl::createRadioButtonChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !element || !xmlStrEqual(element->name, BAD_CAST "radioButton")) return false;
    std::shared_ptr<qvlUIRadioButton> button;
    if (std::size_t(mBuildIndex) < mButtons.size()) {
        button = mButtons[std::size_t(mBuildIndex)];
    } else {
        button = std::make_shared<qvlUIRadioButton>(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
        button->initialise();
        mButtons.push_back(button);
    }
    ++mBuildIndex;
    button->parseAttributes(element);
    // The build index has already moved on, so this button's own index is one less: the first
    // button gives 0. A selected button overrides the box's "selection" attribute.
    if (button->isSelected()) mSelection = mBuildIndex - 1;
    return true;
}

void qvlUIObjectRadioControl::selectIndex(int index)
{
    checkUIThread();
    // An index that fits no button, such as -1, clears them all.
    for (std::size_t i = 0; i < mButtons.size(); ++i) mButtons[i]->setSelected(int(i) == index);
    mSelection = index;
}

void qvlUIObjectRadioControl::selectByText(const std::string& text)
{
    // The first button with this label wins; without a match the selection stays as it is. Unlike
    // a click, this queues no onChanged action.
    checkUIThread();
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i]->labelText() == text) return selectIndex(int(i));
}

void qvlUIObjectRadioControl::selectByData(const std::string& data)
{
    checkUIThread();
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i]->data() == data) return selectIndex(int(i));
}

std::shared_ptr<qvlUIRadioButton> qvlUIObjectRadioControl::getCheckedButton() const
{
    // Goes by the buttons' own flags, not by mSelection; the first one set wins, and null means
    // none is.
    for (const auto& button : mButtons)
        if (button->isSelected()) return button;
    return nullptr;
}

} // namespace orvane
