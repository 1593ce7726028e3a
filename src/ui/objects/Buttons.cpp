/*
 * Keeps a button's look in the state of its first image's widget and turns clicks, properties and
 * markup into changes of that state. While the picture is not loaded there is no state to set, so
 * requests are held in mSelectedFlag and mDisablePending, which draw looks at after laying out the
 * renders. A click first changes the look and then goes on to the box's own handling. The modern
 * toggle shares none of this: it draws its box in one fixed colour.
 */
#include "ui/objects/Buttons.h"

#include "markup/UIGroup.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

namespace {

bool isTrueText(const std::string& value) { return value == "true" || value == "1"; }

} // namespace

qvlUIObjectButton::qvlUIObjectButton(const std::shared_ptr<qvlLayerMaster>& master,
                                     const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIObjectRect(master, owner)
{
    // An inherited member, so it cannot stand in the initialiser list.
    mEnabled = true;
}

bool qvlUIObjectButton::isSelected() const
{
    if (mImages.empty() || !mImages.front()) return false;
    // Until its picture is loaded the button keeps the state setSelected stored.
    if (!mImages.front()->hasImage()) return mSelectedFlag;
    const std::shared_ptr<qvlLayerWidget>& widget = mImages.front()->widget();
    // Selection is read back from the picture, so a button showing its disabled picture counts as
    // not selected.
    return widget && widget->hasCurrentImage() && widget->state() == qvlLayerWidget::kStateDown;
}

void qvlUIObjectButton::setSelected(bool selected)
{
    checkUIThread();
    if (mImages.empty() || !mImages.front()) return;
    const std::shared_ptr<qvlUIImage>& image = mImages.front();
    if (!image->hasImage()) {
        mSelectedFlag = selected;
        return;
    }
    // Disabled wins over selected: the state stays 4 whatever was asked. The widget is used
    // unchecked because hasImage was tested above.
    image->widget()->setState(isEnabled() ? (selected ? 2 : 1) : 4);
    if (const std::shared_ptr<qvlUIGroup> group = getGroup()) group->setNeedsDisplay();
}

void qvlUIObjectButton::setEnabled(bool enabled)
{
    checkUIThread();
    mEnabled = enabled;
    if (!mImages.empty() && mImages.front()) {
        const std::shared_ptr<qvlUIImage>& image = mImages.front();
        if (image->hasImage()) {
            // Enabling goes to the normal picture, so a selection held before the disabling does
            // not come back.
            image->widget()->setState(enabled ? 1 : 4);
            if (const std::shared_ptr<qvlUIGroup> group = getGroup()) group->setNeedsDisplay();
        } else {
            // The last call before loading counts: disabling and then enabling leaves nothing
            // pending.
            mDisablePending = !enabled;
        }
    }
    qvlUIObjectRect::setEnabled(enabled);
}

std::string qvlUIObjectButton::getInfoText() const { return isSelected() ? "true" : "false"; }

bool qvlUIObjectButton::mouseClicked(const qvlViewPoint& point, bool pressed)
{
    if (!isEnabled() || !containsEvent(point)) return false;
    // A plain button follows the mouse, 2 on the press and 1 on the release. A toggle acts on the
    // press alone, so the release leaves its new state standing.
    if (!mToggle) {
        setSelected(pressed);
    } else if (pressed) {
        const bool pictured = !mImages.empty() && mImages.front() && mImages.front()->hasImage();
        setSelected(pictured ? !isSelected() : true);
    }
    return qvlUIObjectRect::mouseClicked(point, pressed);
}

void qvlUIObjectButton::setProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    if (name == "selected")
        setSelected(isTrueText(value));
    else if (name == "enabled")
        setEnabled(isTrueText(value));
    else
        qvlUIObjectRect::setProperty(name, value);
}

std::string qvlUIObjectButton::getProperty(const std::string& name)
{
    if (name == "selected") return isSelected() ? "true" : "false";
    return qvlUIObjectRect::getProperty(name);
}

bool qvlUIObjectButton::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mToggle = readBoolAttribute(element, "toggle", false);
    // Only stored here; draw acts on it for toggles alone, while isSelected reports it until the
    // picture has loaded.
    mSelectedFlag = readBoolAttribute(element, "selected", false);
    return true;
}

void qvlUIObjectButton::setLabelText(const std::string& text)
{
    checkUIThread();
    if (!mTextFields.empty() && mTextFields.front()) mTextFields.front()->setText(text);
}

void qvlUIObjectButton::draw()
{
    // Leaving here keeps both pending flags for a later draw.
    if (!mActive || !isVisible() || mOpacity == 0) return;
    layoutRenders();
    if (mSelectedFlag && mToggle) {
        setSelected(true);
        mSelectedFlag = false;
    }
    if (mDisablePending) {
        setEnabled(false);
        mDisablePending = false;
    }
    drawContents();
}

// --- the modern toggle -------------------------------------------------------------

void qvlUIObjectModernToggle::draw()
{
    if (!mActive || !isVisible() || mOpacity == 0) return;
    // Set on every draw, so the on colour replaces whatever mColor held.
    mColor = mOnColor;
    drawContents();
}

bool qvlUIObjectModernToggle::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mOnColor = readColorAttribute(element, "onColor", {1, 1, 1, 1});
    mCornerSize = float(readScaledIntAttribute(element, "cornerSize", 0, 1));
    // Assigned after the base class has parsed, so this border overrides any that it read from the
    // markup.
    mBorderColor = {0.2f, 0.2f, 0.2f, 1.0f};
    mBorderWidth = 1;
    return true;
}

} // namespace orvane
