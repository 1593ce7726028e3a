// List rows: their renders, colours, clicks, holds and the separation rule.

#include "ui/lists/ListItem.h"

#include <GL/gl.h>

#include "foundation/Path.h"
#include "foundation/Timers.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ListView.h"
#include "ui/objects/Dialogs.h"
#include "ui/renders/BoxRenders.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"

namespace orvane {

namespace {

// Builds a row's image, icon, swatch, label and info text from markup, draws them over the row's
// box and turns mouse input into a selection or a hold. A press may arm the hold timer; when it
// fires, rowHoldFired goes through postHoldAction to holdDragged, which calls the handler kept by
// the list. The list is held weakly and locked for each use, so a row outside a live list selects
// nothing and uses its own scroll offsets. Rows must be owned by a shared_ptr, because the timer
// target and the renders are made from shared_from_this.
bool named(xmlNodePtr element, const char* name) { return element && xmlStrEqual(element->name, BAD_CAST name); }

// The hold timer holds its row weakly: the row owns the timer.
struct RowHoldTarget {
    std::weak_ptr<qvlUIObjectListItem> row;
};

// Runs when the hold time is over. A row destroyed in the meantime makes lock() answer null, and
// the hold is dropped without a trace.
void rowHoldFired(const std::shared_ptr<void>& argument)
{
    const auto target = std::static_pointer_cast<RowHoldTarget>(argument);
    if (const auto row = target ? target->row.lock() : nullptr) row->postHoldAction(row->mPressX, row->mPressY);
}

// The texture is given up before the pointer is dropped, so it goes even if another owner still
// keeps the render object.
template <class Render>
void releaseRender(std::shared_ptr<Render>& render)
{
    if (render) render->releaseTexture();
    render.reset();
}

// Draws a label or info text, dimmed while the row is disabled.
void drawField(qvlUITextField& field, const qvlRect& bounds, bool enabled)
{
    // Worked out again at each draw, because the text may have changed since the last one.
    field.mUnicode = hasNonAsciiText(field.getText());
    field.updateLayout(bounds, false);
    if (enabled) {
        field.draw();
        return;
    }
    // The field's own colour is put back after drawing; otherwise the next frame would dim a
    // colour that is already dimmed.
    const uiColor colour = field.mColor;
    field.mColor = qvlUIObjectRect::disabledColor(colour);
    field.draw();
    field.mColor = colour;
}

} // namespace

qvlUIObjectListItem::qvlUIObjectListItem(const std::shared_ptr<qvlLayerMaster>& master,
                                         const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIObjectRect(master, owner)
{
    // The box made the row's hold timer: a long list made each twice.
}

// The qualified call states which release runs: inside a destructor no override of a derived class
// can be reached. A row its list has already released comes here a second time and finds its
// pointers empty.
qvlUIObjectListItem::~qvlUIObjectListItem() { qvlUIObjectListItem::release(); }

void qvlUIObjectListItem::release()
{
    checkUIThread();
    releaseRender(mImage);
    releaseRender(mIcon);
    releaseRender(mColorSwatch);
    releaseRender(mTextField);
    releaseRender(mInfoField);
    mList.reset();
    qvlUIObjectRect::release();
}

// Compares whole pixels, so a change below one pixel goes no further: with mScrollX at 3, a call
// with 3.8 truncates to 3 and the box is not told.
void qvlUIObjectListItem::setScrollX(float pixels)
{
    checkUIThread();
    if (truncToInt(pixels) != mScrollX) qvlUIObjectRect::setScrollX(pixels);
}

void qvlUIObjectListItem::setScrollY(float pixels)
{
    checkUIThread();
    if (truncToInt(pixels) != mScrollY) qvlUIObjectRect::setScrollY(pixels);
}

// In a live list the list's offset decides and the row's own is ignored: a list scrolled by 40
// gives -40 here. The row's mScrollX counts once the list is gone or was not set.
float qvlUIObjectListItem::getScrollX() const
{
    if (const auto list = mList.lock()) return -float(list->mRowScrollX);
    return float(mScrollX);
}

float qvlUIObjectListItem::getScrollY() const
{
    if (const auto list = mList.lock()) return -float(list->mRowScrollY);
    return float(mScrollY);
}

bool qvlUIObjectListItem::listHasHoldHandler() const
{
    const auto list = mList.lock();
    return list && list->mHoldHandler;
}

// Keeps the point for rowHoldFired, which has no event of its own when the timer runs out.
void qvlUIObjectListItem::storePress(const qvlViewPoint& event)
{
    mPressX = event.x;
    mPressY = event.y;
}

// Does nothing without a master, whose window the timer needs, or without a timer. The target is
// made anew for each press and holds the row weakly, so a pending hold does not prolong the row's
// life.
void qvlUIObjectListItem::startHoldTimer()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !mHoldTimer) return;
    auto target = std::make_shared<RowHoldTarget>();
    target->row = std::static_pointer_cast<qvlUIObjectListItem>(shared_from_this());
    const auto window = reinterpret_cast<TimerWindow>(static_cast<std::uintptr_t>(master->viewWindowHandle()));
    mHoldTimer->trigger(window, target, rowHoldFired);
}

// mIndex is the row's place among the shown rows once placeRow has numbered it, so the list must
// be addressed with that number and not with the place in mRows.
void qvlUIObjectListItem::selectInList()
{
    if (mSelected) return;
    if (const auto list = mList.lock()) list->selectIndex(mIndex, false);
}

// Four routes are tried in order: the list's hold handler, the row's image, its swatch, and last
// the box. The first that applies ends the method, so an unclipped row in a list with a hold
// handler takes a click inside it as a hold and neither its image nor its swatch sees it.
bool qvlUIObjectListItem::mouseClicked(const qvlViewPoint& event, bool down)
{
    if (!isEnabled() || !getLayerMaster()) return false;
    if (listHasHoldHandler() && containsEvent(event) && !mClipped) {
        if (!down) {
            // A release before the delay is over cancels the hold, which is what tells a short
            // click from a hold.
            if (mHoldTimer) mHoldTimer->cancel();
        } else {
            storePress(event);
            startHoldTimer();
        }
        return true;
    }
    if (mImage) {
        // Written before the image sees the click, so that whatever reads its info text while
        // handling the click finds the row's present index, such as "3" for the fourth shown row.
        mImage->setInfoText(std::to_string(mIndex));
        if (mImage->mouseClicked(event, down) && !mClipped) {
            if (!down) {
                if (mHoldTimer) mHoldTimer->cancel();
            } else {
                storePress(event);
                if (listHasHoldHandler()) startHoldTimer();
            }
        }
        selectInList();
        return false;
    }
    if (mColorSwatch && !mClipped && mColorSwatch->mouseClicked(event, down)) {
        storePress(event);
        if (!down) {
            if (mHoldTimer) mHoldTimer->cancel();
        } else if (listHasHoldHandler()) {
            startHoldTimer();
        }
        return true;
    }
    qvlUIObjectRect::mouseClicked(event, down);
    return true;
}

// Takes x from the press but y from the row's present bounds: top 48 and bottom 72 give 60. The
// point therefore lies at the row's middle even if the row has moved since the press.
bool qvlUIObjectListItem::postHoldAction(float x, float)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return false;
    master->setNeedsDisplay();
    const qvlRect bounds = getBounds(false);
    return holdDragged(qvlViewPoint(x, float((bounds.top + bounds.bottom) / 2), false, false, master));
}

// Answers false if the list is gone, has no handler, or the row is clipped. The handler's context
// is held weakly too, so the handler can be given a null context and must cope with it.
bool qvlUIObjectListItem::holdDragged(const qvlViewPoint& point)
{
    const auto list = mList.lock();
    if (!list || !list->mHoldHandler || mClipped) return false;
    list->mHoldHandler(list->mHoldHandlerContext.lock(),
                       std::static_pointer_cast<qvlUIObjectListItem>(shared_from_this()), point);
    return true;
}

// The press flag is not looked at, so press and release are treated alike; selectInList leaves a
// row that is already selected alone.
bool qvlUIObjectListItem::mouseRightButton(bool, const qvlViewPoint& event)
{
    if (!containsEvent(event)) return false;
    selectInList();
    return true;
}

// The box's answer is passed on unchanged; mHovered is raised here but not lowered when the
// pointer leaves.
bool qvlUIObjectListItem::mouseMoved(const qvlViewPoint& event)
{
    const bool answer = qvlUIObjectRect::mouseMoved(event);
    if (containsEvent(event)) mHovered = true;
    return answer;
}

// Both branch flags must be set to hide a row, so a row without a parent branch stays visible
// whatever mHiddenByBranch holds.
bool qvlUIObjectListItem::isVisible() const { return mObjectVisible && !(mHasParentBranch && mHiddenByBranch); }

void qvlUIObjectListItem::getStateColors(uiColor& fill, uiColor& border)
{
    // The order of the tests is the rule: inert data wins over selection, and selection over
    // hover. Moving this test down would let a "[]" row light up.
    if (mData == kInertData)
        fill = mColor;
    else if (mSelected)
        fill = {0, 0, 0.5f, 1};
    else if (isMouseOver())
        fill = mOverHighlight;
    else
        fill = mColor;
    border = mBorderColor;
}

// The background comes first because the renders are drawn over it; the icon comes last of the
// renders and so lies on top of them.
void qvlUIObjectListItem::drawContents()
{
    if (!isVisible()) return;
    const qvlRect bounds = getBounds(false);
    drawRoundedFrame(bounds, kDrawFill | kDrawBorder | kDrawShadow);
    if (mColorSwatch) {
        mColorSwatch->updateLayout(bounds, false);
        mColorSwatch->draw();
    }
    if (mImage) {
        mImage->updateLayout(bounds, false);
        mImage->updateLayout();
        mImage->draw();
    }
    if (mTextField) drawField(*mTextField, bounds, isEnabled());
    if (mInfoField && mShowInfo) drawField(*mInfoField, bounds, isEnabled());
    if (mIcon && mIcon->isVisible()) {
        mIcon->updateLayout(bounds, false);
        mIcon->updateLayout();
        mIcon->draw();
    }
    qvlLayerItem::draw();
}

bool qvlUIObjectListItem::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    // A missing colorTag clears the tag, while missing or empty data keeps what the row has, so
    // data set before the markup is loaded survives.
    mColorTag = readTextAttribute(element, "colorTag", "");
    const std::string data = readTextAttribute(element, "data", "");
    if (!data.empty()) setData(data);
    return true;
}

bool qvlUIObjectListItem::createChild(xmlNodePtr element)
{
    return createColorSwatchChild(element) || qvlUIObjectRect::createChild(element);
}

// An image the row already has is reused, so a second element changes it instead of adding
// another. The icon and swatch readers work the same way.
bool qvlUIObjectListItem::createImageChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "image")) return false;
    if (!mImage) mImage = makeUIImage(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mImage, element);
    return true;
}

bool qvlUIObjectListItem::createIconChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "icon")) return false;
    if (!mIcon) mIcon = makeUIImage(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mIcon, element);
    return true;
}

bool qvlUIObjectListItem::createColorSwatchChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "colorSwatch")) return false;
    if (!mColorSwatch)
        mColorSwatch =
            std::make_shared<qvlUIColorSwatch>(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mColorSwatch, element);
    return true;
}

bool qvlUIObjectListItem::createTextFieldChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "textField")) return false;
    const auto self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
    // The first element finds no label and fills mTextField; the second finds a label but no info
    // text and fills mInfoField; from the third on both exist and the label is changed.
    std::shared_ptr<qvlUITextField>* slot = &mTextField;
    if (mTextField && !mInfoField) slot = &mInfoField;
    if (!*slot) *slot = std::make_shared<qvlUITextField>(master, self);
    addRender(*slot, element);
    return true;
}

void qvlUIObjectListItem::setSelected(bool selected)
{
    checkUIThread();
    mSelected = selected;
    // The swatch keeps a selection state of its own, so writing mSelected directly would leave it
    // behind.
    if (mColorSwatch) mColorSwatch->setSelected(selected);
}

bool qvlUIObjectListItem::isUntaggedOrBlank() const { return mColorTag.empty() || getText().empty(); }

std::string qvlUIObjectListItem::getText() const
{
    // A row not built yet has no text field, but searching and branch matching need its label, so
    // it is read from the deferred values.
    if (mDeferred) return mDeferred->label;
    return mTextField ? mTextField->getText() : std::string();
}

void qvlUIObjectListItem::setIcon(const std::string& source, int width, int height, const std::string& x,
                                  const std::string& y)
{
    checkUIThread();
    // A detached element lets the icon take the same path as one read from markup. libxml2 copies
    // the values, so the temporary strings may die at once; the element is freed below and must
    // not be kept by the icon.
    xmlNodePtr icon = xmlNewNode(nullptr, BAD_CAST "icon");
    xmlNewProp(icon, BAD_CAST "width", BAD_CAST std::to_string(width).c_str());
    xmlNewProp(icon, BAD_CAST "height", BAD_CAST std::to_string(height).c_str());
    xmlNewProp(icon, BAD_CAST "x", BAD_CAST x.c_str());
    xmlNewProp(icon, BAD_CAST "y", BAD_CAST y.c_str());
    xmlNewProp(icon, BAD_CAST "align", BAD_CAST "absolute");
    xmlNewProp(icon, BAD_CAST "source", BAD_CAST source.c_str());
    xmlNewProp(icon, BAD_CAST "visible", BAD_CAST "true");
    xmlNewProp(icon, BAD_CAST "dontusetexture", BAD_CAST "true");
    createIconChild(icon);
    xmlFreeNode(icon);
}

void qvlUIObjectListItem::colorMarkImagePath(const std::string& resourcesFolder, const std::string& colour)
{
    const std::string asset = orvane::colorMarkImagePath(colour);
    // "/assets/toolbar/colorMark" + name + ".png": the name is the tag.
    static constexpr std::string_view kStem = "/assets/toolbar/colorMark";
    // Cuts the stem of 25 characters and the 4 of ".png": for "/assets/toolbar/colorMarkRed.png",
    // 32 characters long, 3 remain from position 25, giving "Red". The arithmetic holds only for
    // paths of that form. The tag is set even when the row has no image.
    mColorTag = asset.substr(kStem.size(), asset.size() - kStem.size() - 4);
    if (!mImage) return;
    const std::string path = findFileIgnoringCase(resourcesFolder + asset);
    // If the search finds no file, the path as composed is used. The pressed and disabled pictures
    // are then set to the same source, so the mark looks alike in those states.
    mImage->setSource(path.empty() ? resourcesFolder + asset : path);
    mImage->mDownImage = mImage->source();
    mImage->mDisabledImage = mImage->source();
    if (const auto master = getLayerMaster()) master->setNeedsDisplay();
}

// Does not call the row's mouseMoved, so mHovered stays untouched.
bool qvlUIObjectListItemSeparation::mouseMoved(const qvlViewPoint& event)
{
    return isEnabled() && isVisible() && containsEvent(event);
}

void qvlUIObjectListItemSeparation::drawContents()
{
    if (!isVisible()) return;
    const qvlRect bounds = getBounds(false);
    drawRoundedFrame(bounds, kDrawFill | kDrawBorder | kDrawShadow);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // drawRoundedFrame takes its colours from these members, so all four are swapped for the
    // rule's white and put back afterwards; leaving one changed would tint the next frame's
    // background.
    const uiColor fill = mColor, border = mBorderColor, over = mOverHighlight, click = mClickHighlight;
    const uiColor rule{1, 1, 1, 0.7f};
    mColor = mBorderColor = mOverHighlight = mClickHighlight = rule;
    // Top and bottom of the rule are the same y, one unit above the middle: a row from 100 to 124
    // gives 100 + 12 - 1 = 111. The rule stops 10 units short of either side.
    const double y = bounds.top + (bounds.bottom - bounds.top) * 0.5 - 1;
    drawRoundedFrame({y, bounds.left + 10, y, bounds.right - 10}, kDrawFill | kDrawBorder);
    mColor = fill;
    mBorderColor = border;
    mOverHighlight = over;
    mClickHighlight = click;
    qvlLayerItem::draw();
}

} // namespace orvane
