// The combo box: its label box, opening and closing, and the clicks that
// choose a row.

#include "ui/lists/ComboBox.h"

#include <atomic>

#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/UIGroup.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/ScrollBar.h"
#include "ui/objects/UIScale.h"
#include "ui/text/NewToolTip.h"
#include "ui/text/TextField.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

namespace {

// Shared by every combo box; openList takes the value and steps it in one atomic operation, so two
// unnamed combos cannot draw the same number between resets.
std::atomic<int> theNextComboId{100};

bool named(xmlNodePtr element, const char* name) { return element && xmlStrEqual(element->name, BAD_CAST name); }

// Left and top edges count as inside, right and bottom do not: with left 10 and right 20, x = 10
// hits and x = 20 misses. Boxes that share an edge therefore never both claim a point, and an
// empty box claims none.
bool inside(const qvlRect& r, const qvlViewPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool sameColour(const uiColor& a, const uiColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

} // namespace

// Ids already given out stay with their objects, so a reset while such combos live lets a later
// one receive the same id.
void resetComboIdCounter() { theNextComboId = 100; }

qvlUIObjectComboBox::qvlUIObjectComboBox(const std::shared_ptr<qvlLayerMaster>& master,
                                         const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIObjectListView(master, owner)
{
    mLabelBoxHeight = truncToInt(24 * ui::uiScale());
}

qvlUIObjectComboBox::~qvlUIObjectComboBox() { qvlUIObjectComboBox::release(); }

void qvlUIObjectComboBox::release()
{
    checkUIThread();
    if (mIcon) mIcon->release();
    mIcon.reset();
    if (mLabel) mLabel->releaseTexture();
    mLabel.reset();
    qvlUIObjectListView::release();
}

// Asks qvlUIObjectRect for the bounds by name, because the combo's own getBounds calls back here
// while closed and would recurse without end. One unit stays free between box and list: with the
// list's top at 100 and a height of 24, the box runs from 75 to 99.
qvlRect qvlUIObjectComboBox::labelBox()
{
    const qvlRect full = qvlUIObjectRect::getBounds(true);
    return {full.top - mLabelBoxHeight - 1, full.left, full.top - 1, full.right};
}

qvlRect qvlUIObjectComboBox::getBounds(bool whole)
{
    return mOpen ? qvlUIObjectListView::getBounds(whole) : labelBox();
}

void qvlUIObjectComboBox::draw()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!isVisible() || !master) return;
    qvlRect box = labelBox();
    // A visible background replaces the rest of the drawing: icon, label, list and tooltip are not
    // reached. The box takes on the background's height about its own centre, so a 40 high picture
    // on a 24 high box gives grow = 8 at both ends, and a lower picture gives a negative grow that
    // shrinks the box.
    if (mBackground && mBackground->isVisible()) {
        const double height = mBackground->mGeometry.absoluteRect.height();
        const int grow = truncToInt((height - box.height()) / 2);
        box.top -= grow;
        box.bottom += grow;
        if (mDrawFrame) drawRoundedFrame(box, kDrawFill | kDrawBorder | kDrawShadow);
        mBackground->updateLayout(box, false);
        mBackground->draw();
        return;
    }
    if (mDrawFrame) drawRoundedFrame(box, kDrawFill | kDrawBorder | kDrawShadow);

    int iconWidth = 0;
    if (mIcon) {
        mIcon->setState(mOpen ? 2 : 1);
        mIcon->setFrameInsets(getViewportRect()->rect);
        iconWidth = mIcon->getWidth();
        const double x = box.right - iconWidth - 2;
        const double y = box.top + (box.height() - mIcon->getHeight()) * 0.5;
        mIcon->setPosition(qvlViewPoint(float(x), float(y), false, false, master), false);
        mIcon->setDisplayed(mOpacity);
        mIcon->draw();
    }

    if (mLabel) {
        // The current position alone (0 at start) names no choice.
        Row selected = getSelectedItem();
        if (selected && !selected->mSelected) selected.reset();
        // Every frame asks: an unchanged text must not make the label draw anew.
        const auto show = [this](const std::string& text) {
            if (mLabel->getText() != text) mLabel->setText(text);
        };
        // The disabled text wins over the substitute, which wins over the row's own text; if none
        // applies, the label keeps what it has. The first two go in without shortening and leave
        // mFullLabelText alone, so getText(true) and the tooltip still use the last text that
        // setLabelText kept.
        if (!isEnabled() && !mDisabledText.empty())
            show(mDisabledText);
        else if (!mSubstituteFrom.empty() && selected && selected->getText() == mSubstituteFrom)
            show(mSubstituteTo);
        else if (selected && selected->mTextField)
            setLabelText(selected->getText());
        qvlRect labelRect = box;
        labelRect.right -= iconWidth;
        mLabel->updateLayout(labelRect, false);
        if (isEnabled()) {
            mLabel->draw();
        } else {
            // The dimmed colour is lent for one draw and then put back; left in place, it would be
            // dimmed again on the next frame and stay after the combo is enabled.
            const uiColor colour = mLabel->mColor;
            mLabel->mColor = disabledColor(colour);
            mLabel->draw();
            mLabel->mColor = colour;
        }
    }

    if (mOpen)
        qvlUIObjectListView::draw();
    else if (mTooltip)
        mTooltip->draw();
}

// draw calls this on each frame while a row is selected, hence the comparisons before setText.
// When the fitting helper answers false, the text is kept and shown as given; otherwise its full
// form is kept for the tooltip and getText(true), and its short form goes to the field. Without a
// label nothing is kept.
void qvlUIObjectComboBox::setLabelText(const std::string& text)
{
    checkUIThread();
    if (!mLabel) return;
    std::string full, shown;
    if (!fitTextWithEllipsis(text, labelBox().width(), mLabel->mFontSize, mLabel->mWeight == "bold", mCapitalizeLabel,
                             full, shown)) {
        mFullLabelText = text;
        if (mLabel->getText() != text) mLabel->setText(text);
        return;
    }
    mFullLabelText = full;
    if (mLabel->getText() != shown) mLabel->setText(shown);
}

std::string qvlUIObjectComboBox::getText(bool full) const
{
    if (full && !mFullLabelText.empty()) return mFullLabelText;
    return mLabel ? mLabel->getText() : std::string();
}

void qvlUIObjectComboBox::setLabelSubstitute(const std::string& from, const std::string& to)
{
    checkUIThread();
    mSubstituteFrom = from;
    mSubstituteTo = to;
}

// The callback runs before mOpen changes, so it still sees the old state. The id must exist before
// the group is told, since the group is given the open object by id. Also called on a list that is
// already open to keep it so, which runs the callback again.
void qvlUIObjectComboBox::openList()
{
    checkUIThread();
    callItemCallbackNoArgs();
    mOpen = true;
    if (mId.empty()) mId = "namedCombo" + std::to_string(theNextComboId++);
    if (const auto group = mGroup.lock()) group->setOpenObject(mId, true);
}

// The callback again comes before the state change. The empty id tells the group that no object is
// open.
void qvlUIObjectComboBox::closeList()
{
    checkUIThread();
    callItemCallbackNoArgs();
    mOpen = false;
    if (const auto group = mGroup.lock()) group->setOpenObject("", false);
}

// The pointer records carry no button state: callers of dismissList hand on
// presses, the combo's own handlers say which it is.
void qvlUIObjectComboBox::dismissList(const qvlViewPoint&) { dismiss(true); }

void qvlUIObjectComboBox::dismiss(bool press)
{
    checkUIThread();
    if (!mOpen || !press) return;
    if (mMarkerRow >= 0)
        openList();
    else
        closeList();
}

// The label box toggles the list only when there is an icon, and it is tested before the rows. A
// click that a row takes closes the list unless the marker shows at a row. Releases are not taken
// here.
bool qvlUIObjectComboBox::mouseClicked(const qvlViewPoint& event, bool down)
{
    if (!isEnabled()) return false;
    if (down && mIcon && inside(labelBox(), event)) {
        if (mOpen) {
            closeList();
        } else {
            postClickAction(false, true);
            openList();
        }
        return true;
    }
    if (mOpen && down && qvlUIObjectListView::mouseClicked(event, down)) {
        if (mMarkerRow >= 0)
            openList();
        else
            closeList();
        return true;
    }
    return false;
}

// While the scroll bar is in use the event skips the tests below and goes to the list, so a drag
// that leaves the area does not close it. The area is the list's rectangle extended up over the
// label box, for example 75 to 300 for a list from 100 to 300. A press outside that closes the
// list answers false, leaving the event to others.
bool qvlUIObjectComboBox::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    if (!isEnabled()) return false;
    if (!(isVisible() && isScrollBarActive()) && !isOnScrollBar(event)) {
        qvlRect area = qvlUIObjectRect::getBounds(true);
        area.top = labelBox().top;
        if (!inside(area, event))
            dismiss(down);
        else if (mouseClicked(event, down))
            return true;
    }
    return mOpen ? qvlUIObjectListView::mouseLeftButton(down, event) : false;
}

bool qvlUIObjectComboBox::mouseRightButton(bool down, const qvlViewPoint& event)
{
    if (!isEnabled() || !isVisible()) return false;
    // The label box takes the right button whether the list is open or closed, but only a press on
    // an open list has an effect.
    if (inside(labelBox(), event)) {
        dismiss(down);
        return true;
    }
    return mOpen && qvlUIObjectListView::mouseRightButton(down, event);
}

bool qvlUIObjectComboBox::mouseMoved(const qvlViewPoint& event)
{
    if (!isEnabled()) return false;
    if (mOpen) return qvlUIObjectListView::mouseMoved(event);
    if (inside(labelBox(), event)) {
        // mPointerInside turns a stream of moves into one entry and one exit, so the tooltip is
        // placed once per visit. The answer stays false even over the box.
        if (!mPointerInside) {
            mPointerInside = true;
            placeTooltip(mFullLabelText, labelBox(), true);
            mMouseOver = true;
            enterOverState();
        }
    } else if (mPointerInside) {
        mPointerInside = false;
        if (mTooltip) mTooltip->releaseTexture();
        mTooltip.reset();
        mMouseOver = false;
        restoreState();
    }
    return false;
}

void qvlUIObjectComboBox::setEnabled(bool enabled)
{
    checkUIThread();
    qvlUIObjectRect::setEnabled(enabled);
    // The dimming is applied at draw time and the text stays the same, so nothing else here would
    // make the label draw itself anew.
    if (mLabel) mLabel->setTextureDirty(true);
}

void qvlUIObjectComboBox::getStateColors(uiColor& fill, uiColor& border)
{
    if (isDown()) {
        fill = mClickHighlight;
    } else if (isMouseOver()) {
        fill = mOverHighlight;
        // Without this the hover would not show. White {1, 1, 1, 1} becomes {0.8, 0.8, 0.8, 1};
        // alpha is kept, and black stays black.
        if (sameColour(fill, mColor)) fill = {mColor.red * 0.8f, mColor.green * 0.8f, mColor.blue * 0.8f, mColor.alpha};
    } else {
        fill = mColor;
    }
    border = mComboBorderColor;
    if (!isEnabled()) {
        fill = disabledColor(fill);
        border = disabledColor(border);
    }
}

bool qvlUIObjectComboBox::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectListView::parseAttributes(element)) return false;
    mLabelBoxHeight = readScaledIntAttribute(element, "labelBoxHeight", 24, 1);
    // Starts the list's scroll offset at the label height plus the one unit gap that labelBox
    // leaves, 25 for a height of 24, so it must follow the reading of the height.
    setScrollY(float(mLabelBoxHeight + 1));
    mOpenComboIcon = readTextAttribute(element, "openComboIcon", "");
    mOpenComboIconDown = readTextAttribute(element, "openComboIconDown", "");
    if (!mOpenComboIcon.empty()) addAssetChild(mOpenComboIcon, mIcon);
    // The pressed picture shows only while the list is open; loaded as the
    // icon's own picture it would hide the plain one for good.
    std::string pressed;
    if (mIcon && !mOpenComboIconDown.empty() && resolveAssetPath(mOpenComboIconDown, pressed))
        mIcon->setImageName(pressed);
    mEnableSearchField = readBoolAttribute(element, "enableSearchField", false);
    mSearchFieldId = readTextAttribute(element, "searchFieldId", "");
    mColor = readColorAttribute(element, "color", {1, 1, 1, 1});
    // Must come after "color", which is the border's default.
    mComboBorderColor = readColorAttribute(element, "borderColor", mColor);
    mCapitalizeLabel = readBoolAttribute(element, "capitalizeLabel", false);
    return true;
}

bool qvlUIObjectComboBox::createChild(xmlNodePtr element)
{
    if (!element || element->type != XML_ELEMENT_NODE) return false;
    if (createTextFieldChild(element)) return true;
    return qvlUIObjectListView::createChild(element);
}

bool qvlUIObjectComboBox::createTextFieldChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "textField")) return false;
    if (!mLabel) mLabel = std::make_shared<qvlUITextField>(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mLabel, element);
    mLabel->setRendersToTexture(false);
    // Runs after the markup has been applied, so that the field's initial text is fitted to the
    // box and kept in full. shared_from_this above needs the combo to be held by a shared_ptr
    // already, so this cannot be called from the constructor.
    setLabelText(mLabel->getText());
    return true;
}

bool qvlUIObjectComboBox::updateSelectionMarker()
{
    if (!qvlUIObjectListView::updateSelectionMarker()) return false;
    openList();
    return true;
}

} // namespace orvane
