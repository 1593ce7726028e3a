// A group's markup, box attributes, row layout, scrolling and drawing.

#include "markup/UIGroup.h"

#include <algorithm>
#include <cstdint>

#include "foundation/Constants.h"
#include "foundation/TextConv.h"
#include "markup/UIObjectsLayer.h"
#include "markup/detail/MarkupWalk.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/DrawingPrimitives.h"
#include "ui/objects/ScrollBar.h"
#include "ui/objects/UIObject.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

namespace {

// An unknown word keeps the alignment the group already has. A missing attribute does not:
// readAttributes passes "relative" as the default, which selects the start.
int alignmentOf(const std::string& word, int current)
{
    if (word == "left" || word == "top" || word == "relative") return qvlUIGroup::kAlignStart;
    if (word == "right" || word == "bottom") return qvlUIGroup::kAlignEnd;
    if (word == "center") return qvlUIGroup::kAlignCenter;
    if (word == "absolute") return qvlUIGroup::kAlignAbsolute;
    return current;
}

// Lengths from markup can be anything: sums are kept in 64 bits and cut to
// an int where the layout works in whole pixels.
int addPixels(int sum, double length) { return truncToInt(double(sum) + length); }

// The layout passes share this test, so a child skipped while measuring is also skipped while
// placing.
bool placedInRow(const qvlUIObject& child) { return child.isVisible() && child.mInArrangement; }

} // namespace

qvlUIGroup::qvlUIGroup(const std::shared_ptr<qvlLayerMaster>& master) : checkUIThread(master), mMaster(master)
{
}

// Virtual dispatch no longer reaches derived classes here, so they must free their own members in
// their own destructors. After an earlier clear() this finds everything empty.
qvlUIGroup::~qvlUIGroup() { qvlUIGroup::clear(); }

void qvlUIGroup::clear()
{
    checkUIThread();
    releaseDocument();
    for (std::shared_ptr<qvlUIScrollBarOutRect>* bar : {&mHorizontalScrollBar, &mVerticalScrollBar}) {
        if (*bar) (*bar)->releaseTexture();
        bar->reset();
    }
    mScrollBarOwner.reset();
    if (mBackgroundBox) mBackgroundBox->release();
    mBackgroundBox.reset();
    std::vector<std::shared_ptr<qvlUIObject>> children;
    // The list is emptied before the children are released, so a release that calls back into the
    // group does not walk a list being torn down.
    children.swap(mChildren);
    for (const std::shared_ptr<qvlUIObject>& child : children)
        if (child) child->release();
    mLayer.reset();
    // With the master gone, draw returns at once and getViewportRect answers with the group's own
    // fallback.
    mMaster.reset();
}

// Drops the parsed tree but keeps the attributes already read, the markup text and the children.
// Without a document arrangeChildren does nothing, so the children keep their last positions.
void qvlUIGroup::releaseDocument()
{
    checkUIThread();
    std::lock_guard lock(mAttributesLock);
    mDocument.reset();
}

// Replaces the document and reads its attributes at once. When the text does not parse, the old
// document is already gone and mMarkupText holds the rejected text. releaseDocument and
// readAttributes take mAttributesLock again while it is held here, so the mutex must allow the
// same thread to enter it repeatedly.
bool qvlUIGroup::loadMarkup(const std::string& text)
{
    checkUIThread();
    std::lock_guard lock(mAttributesLock);
    mMarkupText = text;
    releaseDocument();
    auto document = std::make_shared<myXmlDoc>();
    if (!document->parse(text, false)) return false;
    mDocument = std::move(document);
    // Must be set before the call below, which returns without reading anything when the flag is
    // down.
    mAttributesPending = true;
    readAttributes();
    mNeedsLayout = true;
    // Has to follow readAttributes, which supplies mFadeEffect. A fading group starts at 0 and
    // waits for setAlpha to bring it up; other groups start fully opaque at 255.
    mAlpha = mFadeEffect ? 0.0f : 255.0f;
    return true;
}

// Reads a loaded document once: the pending flag is lowered at the end, so later calls return
// early until loadMarkup raises it again. Box elements set the group's own attributes, and other
// elements are offered to readScrollBar.
void qvlUIGroup::readAttributes()
{
    std::lock_guard lock(mAttributesLock);
    if (!mDocument || !mDocument->document || !mAttributesPending) return;
    const qvlRect parent = getViewportRect()->rect;
    forEachChildElement(*mDocument, [&](xmlNodePtr element) {
        const bool horizontal = xmlStrEqual(element->name, BAD_CAST "HBox");
        if (!horizontal && !xmlStrEqual(element->name, BAD_CAST "VBox")) {
            readScrollBar(element);
            return;
        }
        mHorizontal = horizontal;
        mVisible = readBoolAttribute(element, "visible", true);
        // The background follows the group's own visibility unless the markup says otherwise, so
        // mVisible has to be read first. The border colour depends on mColor in the same way.
        mBackgroundVisible = readBoolAttribute(element, "backgroundVisible", mVisible);
        mSlightlyTransparentBackground = readBoolAttribute(element, "slightlyTransparentBackground", true);
        mRenderChildrenOnly = readBoolAttribute(element, "renderChildrenOnly", false);
        mMouseEventsOnInvisible = readBoolAttribute(element, "mouseEventsOnInvisible", false);
        mColor = readColorAttribute(element, "color", {1, 1, 1, 1});
        mBorderColor = readColorAttribute(element, "borderColor", mColor);
        mClip = readBoolAttribute(element, "clip", false);
        mShadowSize = readScaledIntAttribute(element, "shadowSize", 0, 1);
        mSpacing = readScaledIntAttribute(element, "spacing", 0, 1);
        mFadeEffect = readBoolAttribute(element, "fadeEffect", false);
        mPriority = readIntAttribute(element, "priority", 0, 1);
        mDetectionRectExpanded = readBoolAttribute(element, "detectionRectExpanded", true);
        mReturnTrueIfContainsMouseOnMoveEvent =
            readBoolAttribute(element, "returnTrueIfContainsMouseOnMoveEvent", false);
        mAllowMouseEventsOutsideContainer = readBoolAttribute(element, "allowMouseEventsOutsideContainer", false);
        mAlignment = alignmentOf(readTextAttribute(element, "align", "relative"), mAlignment);
        mGeometry.readXmlAttributes(element);
        setGeometry(parent.top, parent.left, parent.bottom, parent.right, false);
    });
    mAttributesPending = false;
}

void qvlUIGroup::readScrollBar(xmlNodePtr element)
{
    if (!element || !xmlStrEqual(element->name, BAD_CAST "scrollBar")) return;
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master) return;
    // A missing orientation means horizontal; a word other than "horizontal" selects the vertical
    // bar.
    const bool horizontal = readTextAttribute(element, "orientation", "horizontal") == "horizontal";
    std::shared_ptr<qvlUIScrollBarOutRect>& bar = horizontal ? mHorizontalScrollBar : mVerticalScrollBar;
    // A bar that already exists is kept and takes the new attributes, so reloading markup does not
    // create a second one. Both bars share one owner object, made when the first bar needs it.
    if (!bar) {
        if (!mScrollBarOwner) mScrollBarOwner = std::make_shared<qvlUIObject>();
        bar = std::make_shared<qvlUIScrollBarOutRect>(master, mScrollBarOwner);
    }
    bar->mLayoutRect = getRect();
    bar->mSticky = readBoolAttribute(element, "sticky", false);
    bar->parseAttributes(element);
}

// Marks the layout as stale; the work itself waits for the next draw. A fading group at alpha 0
// also asks for a frame here, so that this draw comes.
void qvlUIGroup::requestLayout()
{
    checkUIThread();
    mNeedsLayout = true;
    if (mFadeEffect && mAlpha == 0) setNeedsDisplay();
}

void qvlUIGroup::setNeedsDisplay()
{
    if (const std::shared_ptr<qvlLayerMaster> master = mMaster.lock()) master->setNeedsDisplay();
}

void qvlUIGroup::setGeometry(double top, double left, double bottom, double right, bool force)
{
    checkUIThread();
    const qvlRect parent{top, left, bottom, right};
    // A changed offset is checked first, because it calls for new rectangles even when the parent
    // is the same and `force` is off. With the offset and parent both unchanged the call ends
    // early, which keeps repeated calls from each frame cheap.
    if (float(mOffsetX) != mGeometry.offsetFromParentX || float(mOffsetY) != mGeometry.offsetFromParentY) {
        mGeometry.offsetFromParentX = float(mOffsetX);
        mGeometry.offsetFromParentY = float(mOffsetY);
    } else if (!force && parent == mGeometry.parentRect) {
        return;
    }
    mGeometry.setParentRect(parent);
}

void qvlUIGroup::setParentWidth(int width)
{
    checkUIThread();
    const qvlRect parent = mGeometry.parentRect;
    // With the parent's left at 20, a width of 300 puts its right edge at 320. The next
    // arrangeChildren sets the geometry from getParentRect again.
    setGeometry(parent.top, parent.left, parent.bottom, parent.left + width, false);
}

qvlRect qvlUIGroup::getRect() const
{
    // A fixed rectangle of zero width counts as not set, and the computed one is used instead.
    return mGeometry.fixedRect.width() != 0 ? mGeometry.fixedRect : mGeometry.absoluteRect;
}

qvlViewportRect* qvlUIGroup::getViewportRect()
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    // The lock on the master ends with this call, so use the pointer at once rather than storing
    // it.
    return master ? master->getViewportRect() : &mFallbackViewport;
}

// Has a side effect: the UI-objects layer's rectangle is stored in the viewport record, which
// belongs to the master while there is one. Without a layer the value stored last is returned.
qvlRect qvlUIGroup::getParentRect()
{
    if (const std::shared_ptr<qvlLayerMaster> master = mMaster.lock())
        if (const std::shared_ptr<qvlUIObjectsLayer> layer = master->getUIObjectsLayer())
            getViewportRect()->rect = layer->getRect();
    return getViewportRect()->rect;
}

void qvlUIGroup::addObject(const std::shared_ptr<qvlUIObject>& object, const std::shared_ptr<qvlUIObjectsLayer>& layer,
                           int index)
{
    checkUIThread();
    // A null object or one already in the group is ignored, so a child is not drawn or measured
    // twice.
    if (!object || std::find(mChildren.begin(), mChildren.end(), object) != mChildren.end()) return;
    // weak_from_this().lock() gives null for a group that no shared_ptr owns, where
    // shared_from_this would throw.
    object->setGroup(weak_from_this().lock());
    // An index equal to the child count still inserts, at the end; a negative or larger one
    // appends.
    if (index >= 0 && std::size_t(index) <= mChildren.size())
        mChildren.insert(mChildren.begin() + index, object);
    else
        mChildren.push_back(object);
    if (layer) layer->detachObject(object);
    // The newcomer takes the group's current alpha, so it does not appear at full strength in a
    // group that is still fading in. No layout is requested here.
    object->setDisplayed(truncToInt(mAlpha));
}

// Takes the object out of the list without calling its release or asking for a new layout.
void qvlUIGroup::removeObject(const std::shared_ptr<qvlUIObject>& object)
{
    checkUIThread();
    const auto at = std::find(mChildren.begin(), mChildren.end(), object);
    if (at != mChildren.end()) mChildren.erase(at);
}

void qvlUIGroup::setAlpha(float alpha)
{
    checkUIThread();
    // The group keeps the fractional value while the children receive whole numbers, so small fade
    // steps are not lost between calls.
    mAlpha = alpha;
    for (const std::shared_ptr<qvlUIObject>& child : mChildren) child->setDisplayed(truncToInt(alpha));
}

// Searches in child order, so the first of several children with the same id wins.
std::shared_ptr<qvlUIObject> qvlUIGroup::getObject(const std::string& id) const
{
    for (const std::shared_ptr<qvlUIObject>& child : mChildren)
        if (child->mId == id) return child;
    return nullptr;
}

std::string qvlUIGroup::getObjectProperty(const std::string& id, const std::string& name) const
{
    const std::shared_ptr<qvlUIObject> child = getObject(id);
    // An unknown id gives an empty string, which a caller cannot tell from a property that is
    // empty.
    return child ? child->getProperty(name) : std::string();
}

void qvlUIGroup::setObjectProperty(const std::string& id, const std::string& name, const std::string& value)
{
    checkUIThread();
    if (const std::shared_ptr<qvlUIObject> child = getObject(id)) child->setProperty(name, value);
}

void qvlUIGroup::setVisibilityCallback(const std::shared_ptr<void>& owner, VisibilityCallback callback)
{
    checkUIThread();
    mOwner = owner;
    mVisibilityCallback = std::move(callback);
}

// --- layout -----------------------------------------------------------------

void qvlUIGroup::arrangeChildren()
{
    // Places the children in up to three passes: measure the fixed lengths, total the widths for a
    // centred row, then walk the row with a cursor. The results go into the children's fixed
    // rectangles; the scroll offsets are added on the way.
    checkUIThread();
    if (!mDocument) return;
    // Tells updateScrollBars that there is a new arrangement to measure.
    mArranged = true;
    const qvlRect parent = getParentRect();
    setGeometry(parent.top, parent.left, parent.bottom, parent.right, false);
    if (mChildren.empty()) return;
    const qvlRect R = getRect();

    // First pass: the length the children take, less rects, dynamic spacers
    // and children laid over the one before.
    int used = 0;
    int dynamicSpacers = 0;
    for (const std::shared_ptr<qvlUIObject>& child : mChildren) {
        if (!placedInRow(*child)) continue;
        // Has to come before relativeRect is read below, and applies to "rect" children too,
        // although they take no length in this pass.
        child->setParentRect(R, false);
        if (child->mKind == "rect") continue;
        if (child->mKind == "spacer" && child->isDynamic()) {
            ++dynamicSpacers;
            continue;
        }
        if (child->mMaskOverPrevious) continue;
        const qvlRect& relative = child->mGeometry.relativeRect;
        used = addPixels(used, mHorizontal ? relative.width() : relative.height());
    }
    int share = 0;
    if (dynamicSpacers > 0) {
        // The absolute branch of the last pass is the one that gives dynamic spacers their share,
        // so their presence overrides the markup's alignment. The change stays in the member after
        // this call.
        mAlignment = kAlignAbsolute;
        const double available = mHorizontal ? R.width() : R.height();
        // In a row 500 wide with 300 used, two spacers get 100 each. When the children already
        // fill the row the share is 0 rather than negative.
        share = std::max(0, truncToInt((available - double(used)) / double(dynamicSpacers)));
    }
    // A vertical group stops here: its children keep the rectangles that setParentRect gave them.
    if (!mHorizontal) {
        setNeedsDisplay();
        return;
    }

    double cursor = R.left;
    if (mAlignment == kAlignEnd) {
        cursor = R.right;
    } else if (mAlignment == kAlignCenter) {
        int total = 0;
        for (const std::shared_ptr<qvlUIObject>& child : mChildren)
            if (placedInRow(*child) && !child->mMaskOverPrevious)
                total = addPixels(total, child->mGeometry.relativeRect.width() + double(mSpacing));
        // Three children 60 wide with spacing 10 total 210, because the spacing after the last one
        // counts too; in a row from 0 to 400 the cursor starts at 95. A row that does not fit
        // starts at the left edge.
        if (R.width() > double(total)) cursor = R.left + (R.width() - double(total)) * 0.5;
    }

    int previousWidth = 0, previousHeight = 0;
    double previousPosition = cursor;
    const bool fromTheEnd = mAlignment == kAlignEnd;
    const std::size_t count = mChildren.size();
    for (std::size_t n = 0; n < count; ++n) {
        // An end-aligned row is walked backwards, so the last child touches the right edge and
        // list order still reads from left to right.
        const std::shared_ptr<qvlUIObject>& child = mChildren[fromTheEnd ? count - 1 - n : n];
        if (!placedInRow(*child)) continue;
        const qvlRect& relative = child->mGeometry.relativeRect;
        int w = truncToInt(relative.width());
        const int h = truncToInt(relative.height());
        // Lets the first child stand as its own predecessor, so a mask in first place gets offset
        // 0. The same happens after a child of zero width.
        if (previousWidth == 0) {
            previousWidth = w;
            previousHeight = h;
        }
        int offX = 0, offY = 0;
        // A mask is centred on the child before it, from that child's position. In a start-aligned
        // row, a mask 20 wide after a child 60 wide gets offX 20, and the cursor then moves by 2 *
        // 20 + 20 = 60 plus spacing, ending where the covered child had left it.
        if (child->mMaskOverPrevious) {
            offX = truncToInt((double(previousWidth) - double(w)) / 2);
            offY = truncToInt((double(previousHeight) - double(h)) / 2);
            cursor = previousPosition;
        }
        // Scrolling shifts the placed rectangle but not the cursor, so it does not add up from
        // child to child.
        const double sx = child->getScrollX();
        const double sy = child->getScrollY();
        previousWidth = w;
        previousHeight = h;

        const double top = R.top + relative.top + offY + sy;
        const double bottom = top + relative.height();
        double left = 0;
        if (mAlignment == kAlignStart || mAlignment == kAlignCenter) {
            left = cursor + offX + sx;
            previousPosition = cursor;
            cursor += double(mSpacing) + 2.0 * offX + w;
        } else if (mAlignment == kAlignEnd) {
            // Here the cursor is the right edge of the free space: at 400, a child 60 wide lands
            // at 340 and, with spacing 10, the next one ends at 330.
            left = cursor - w - offX + sx;
            previousPosition = cursor;
            cursor -= double(w) + double(mSpacing) + 2.0 * offX;
        } else {
            if (child->mKind == "spacer" && child->isDynamic()) w = share;
            // In absolute rows a child's own left counts from the cursor, and the cursor moves on
            // just for non-rect children flagged for automatic alignment. The group's spacing is
            // not applied.
            left = cursor + relative.left + offX + sx;
            if (child->mNeedsAutomaticHorizontalAlignment && child->mKind != "rect") {
                previousPosition = cursor;
                cursor += double(w) + 2.0 * offX;
            }
        }
        child->setFixedRect(top, left, bottom, left + w);
    }
    setNeedsDisplay();
}

// --- scrolling --------------------------------------------------------------

bool qvlUIGroup::updateScrollBars()
{
    // Measures once per arrangement, since mArranged is lowered at the end; frames without a new
    // layout skip the work.
    if (!mArranged || mChildren.empty()) return false;
    const qvlRect& first = mChildren.front()->mGeometry.absoluteRect;
    const qvlRect& last = mChildren.back()->mGeometry.absoluteRect;
    const qvlRect R = getRect();
    bool changed = false;
    const auto update = [&](const std::shared_ptr<qvlUIScrollBarOutRect>& bar, double extent, double visibleLength,
                            int& overflow) {
        if (!bar || !bar->isEnabled()) return;
        bar->mLayoutRect = R;
        const int content = truncToInt(double(mExtraContentLength) + extent);
        const int visible = truncToInt(visibleLength);
        float ratio = 1;
        overflow = 0;
        if (content > visible) {
            overflow = truncToInt(double(content) - double(visible));
            // Content of 800 in a visible length of 400 overflows by 400 and gives a ratio of 400
            // / (400 + 400) = 0.5. Content that fits gives overflow 0 and ratio 1.
            ratio = float(double(visibleLength) / (double(overflow) + visibleLength));
        }
        if (bar->setVisibleRatio(ratio)) changed = true;
    };
    update(mHorizontalScrollBar, last.right - first.left, R.width(), mOverflowX);
    update(mVerticalScrollBar, last.bottom - first.top, R.height(), mOverflowY);
    // A changed ratio asks for another layout on the next draw.
    mNeedsLayout = changed;
    mArranged = false;
    return changed;
}

bool qvlUIGroup::applyScroll(const std::shared_ptr<qvlUIScrollBarOutRect>& bar, int overflow, int& scroll,
                             bool horizontal)
{
    // A maximum of 0 means there is no range to scroll, and the division below needs a nonzero
    // one.
    if (bar->mMaxValue == 0) return false;
    const double ratio = std::clamp(double(bar->mValue) / double(bar->mMaxValue), 0.0, 1.0);
    // A bar at 25 of 100 with an overflow of 400 gives an offset of 100, and the children are
    // scrolled by -100. An unchanged offset returns before any child is touched, so an idle bar
    // causes no layout.
    const int offset = truncToInt(double(overflow) * ratio);
    if (offset == scroll) return false;
    scroll = offset;
    for (const std::shared_ptr<qvlUIObject>& child : mChildren) {
        if (horizontal)
            child->setScrollX(float(-offset));
        else
            child->setScrollY(float(-offset));
    }
    // The fixed rectangles include the scroll, so the new offset takes effect once the row is
    // placed again.
    arrangeChildren();
    return true;
}

// --- drawing ----------------------------------------------------------------

void qvlUIGroup::draw()
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master || !mVisible) return;
    if (mNeedsLayout) {
        arrangeChildren();
        // Lowered before updateScrollBars runs, because that call may raise it again for the next
        // frame.
        mNeedsLayout = false;
    }
    saveRect();
    const qvlRect R = getRect();
    if (mBackgroundVisible) {
        updateScrollBars();
        // One box for the group's life: a temporary one each frame would
        // allocate every frame.
        if (!mBackgroundBox) mBackgroundBox = makeUIObjectRect(master);
        mBackgroundBox->setDisplayed(truncToInt(mAlpha));
        // At mAlpha 255 and a colour alpha of 0.8 the fill gets 0.8, or 0.6 when slightly
        // transparent; the separate alpha passed to the box is three quarters of that, 0.45.
        float a = mAlpha / 255.0f * mColor.alpha;
        if (mSlightlyTransparentBackground) a *= 0.75f;
        const uiColor colour{mColor.red, mColor.green, mColor.blue, a};
        mBackgroundBox->drawRoundedRect(R, colour, colour, a * 0.75f, 0, float(mShadowSize),
                                        kDrawFill | kDrawBorder | kDrawShadow);
    }
    // A fully faded group stops here, before its bars and children, unless it exists to render the
    // children alone.
    if (mAlpha == 0 && !mRenderChildrenOnly) return;

    if (mHorizontalScrollBar) {
        mHorizontalScrollBar->setOpacity(truncToInt(mAlpha));
        mHorizontalScrollBar->updateLayout(R, false);
        mHorizontalScrollBar->draw();
        // Runs before drawChildren, so a moved bar shifts the children in the same frame.
        applyScroll(mHorizontalScrollBar, mOverflowX, mScrollX, true);
    }
    if (mVerticalScrollBar) {
        mVerticalScrollBar->setOpacity(truncToInt(mAlpha));
        mVerticalScrollBar->draw();
        applyScroll(mVerticalScrollBar, mOverflowY, mScrollY, false);
    }
    drawChildren(R, false);
}

void qvlUIGroup::drawChildren(const qvlRect& parent, bool activeOnly)
{
    // By index: a child's drawing may post, never remove, but a stale
    // index must not read past the end.
    std::shared_ptr<qvlUIObject> open;
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        // The copied pointer keeps the child alive while it draws, even if the list changes
        // meanwhile.
        const std::shared_ptr<qvlUIObject> child = mChildren[i];
        if (!child->isVisible() || (activeOnly && !child->mActive)) continue;
        // The open object is held back and drawn last, so that it lies over its siblings. Just the
        // first match is held; another child with the same id draws in its place in the order.
        if (!open && !mOpenObjectId.empty() && child->mId == mOpenObjectId) {
            open = child;
            continue;
        }
        child->setParentRect(parent, false);
        child->draw();
    }
    if (open) {
        open->setParentRect(parent, false);
        open->draw();
    }
}

namespace {
// Null means that nothing is being collected. Each thread has its own pointer, so a collection
// started on one does not pick up dialogs drawn on another.
thread_local std::vector<std::string>* theDrawnDialogs = nullptr;
} // namespace

// The vector stays the caller's and must outlive the collection; pass null to end it.
void collectDrawnDialogs(std::vector<std::string>* ids) { theDrawnDialogs = ids; }

// The attachment goes before the base destructor clears the children and the master.
qvlUIGroupDialog::~qvlUIGroupDialog() { mAttachment.reset(); }

void qvlUIGroupDialog::draw()
{
    // The test follows the conditions under which the base draw goes on to the children, so hidden
    // or fully faded dialogs are left out. Ids are added before drawing and so stand in drawing
    // order.
    if (theDrawnDialogs && isVisible() && (getAlpha() > 0 || mRenderChildrenOnly)) theDrawnDialogs->push_back(mId);
    qvlUIGroup::draw();
    // Runs even when the base draw returned early.
    afterDraw();
}

std::string getThemeColor(int index) { return themeColors()->colorText(index); }

} // namespace orvane
