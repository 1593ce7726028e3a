// The list's selection, scrolling, pointer handling and drawing of the rows
// that can be seen.

#include <algorithm>

#include "markup/AttributeValues.h"
#include "ui/layers/Clock.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ImageStrip.h"
#include "ui/lists/ListView.h"
#include "ui/objects/ScrollBar.h"
#include "ui/text/NewToolTip.h"
#include "ui/text/TextField.h"

namespace orvane {

namespace {

// Selection, marker and drawing all work with positions in mShownRows, whose weak entries may be
// empty, so each lookup is checked. Pointer handlers try the scroll bars and companions before the
// rows, and fall back on the base box. draw first brings the list up to date (filter, arrangement,
// scroll range), then turns the scroll bar values into row offsets, and lastly draws the window of
// rows those offsets leave in sight, with the companions on top. Row heights are taken from the
// first row, so all rows must be equally high.
constexpr int kShiftKey = 16;
constexpr int kControlKey = 17;

double heightOf(const qvlRect& r) { return r.bottom - r.top; }

} // namespace

VisibleRows visibleRowWindow(int rows, double rowHeight, double geometryHeight, int scrollY)
{
    // Example: 100 rows of height 20 in a list 110 high, scrolled by 50, give first = 2 (from 2.5)
    // and count = 7 (from 5.5 + 2), which is rows 2 to 8. The two extra rows cover those cut at
    // the top and bottom edges.
    VisibleRows window;
    if (rows <= 0) return window;
    // Rows of no height scroll nothing: no division reaches an integer.
    if (!(rowHeight > 0)) {
        // The negated test also catches a height that is not a number. Every row is then in the
        // window.
        window.count = rows;
        return window;
    }
    const double first = double(scrollY) / rowHeight;
    const double visible = geometryHeight / rowHeight + 2;
    // The comparison with rows comes before the truncation, so a huge quotient is never converted
    // to int. Scrolling past the end stays on the last row, a negative offset on row 0.
    window.first = first >= rows ? rows - 1 : std::max(0, truncToInt(std::max(first, 0.0)));
    window.count = std::min(rows, std::max(0, truncToInt(std::min(visible, double(rows) + 2))));
    // Near the end the count shrinks: first = 95 and count = 7 of 100 rows leave 5.
    if (window.first + window.count > rows) window.count = rows - window.first;
    return window;
}

qvlUIObjectListView::Row qvlUIObjectListView::getItem(int index) const
{
    // An index of -1, used for "none", ends here, so callers may pass mCurrentIndex or mMarkerRow
    // unchecked as long as they test the result.
    if (index < 0 || std::size_t(index) >= mShownRows.size()) return nullptr;
    return mShownRows[std::size_t(index)].lock();
}

int qvlUIObjectListView::indexOfItem(const std::string& data) const
{
    for (std::size_t i = 0; i < mShownRows.size(); ++i)
        if (const Row row = mShownRows[i].lock(); row && row->getData() == data) return int(i);
    return -1;
}

// The current row need not be selected: mCurrentIndex starts at 0 and deselectAll does not change
// it.
qvlUIObjectListView::Row qvlUIObjectListView::getSelectedItem() const { return getItem(mCurrentIndex); }

std::vector<qvlUIObjectListView::Row> qvlUIObjectListView::getSelectedItems() const
{
    std::vector<Row> selected;
    for (const auto& weak : mShownRows)
        if (const Row row = weak.lock(); row && row->mSelected) selected.push_back(row);
    return selected;
}

void qvlUIObjectListView::selectIndex(int index, bool post)
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || mShownRows.empty()) return;
    // This must precede the range correction below, which turns -1 into 0. An unknown id given to
    // selectItemById therefore selects the first row and posts, even with post false.
    if (index == -1) post = true;
    const int n = int(mShownRows.size());
    if (index < 0 || index >= n) index = 0;
    const int key = heldKeyCode();
    if (mMultiSelectionAllowed && key == kShiftKey) {
        deselectAll();
        // The range runs from the current row to the new one in either direction: current 5 and
        // index 2 select 2 to 5. The cap at n - 1 matters when the list has become shorter since
        // mCurrentIndex was set. The new row becomes the start of the next extension.
        const int from = mCurrentIndex < 0 ? index : std::min(mCurrentIndex, index);
        const int to = mCurrentIndex < 0 ? index : std::min(std::max(mCurrentIndex, index), n - 1);
        for (int i = from; i <= to; ++i)
            if (const Row row = getItem(i)) row->setSelected(true);
        mCurrentIndex = index;
    } else if (mMultiSelectionAllowed && key == kControlKey) {
        const Row row = getItem(index);
        // With fewer than two rows selected Control only adds, so the last selected row cannot be
        // switched off this way.
        if (getSelectedItems().size() < 2) {
            if (row) row->setSelected(true);
            mCurrentIndex = index;
        } else {
            if (row) row->setSelected(!row->mSelected);
            // With no current row, getItem below returns empty and nothing is posted.
            if (index == mCurrentIndex) mCurrentIndex = -1;
        }
    } else {
        deselectAll();
        if (const Row row = getItem(index)) row->setSelected(true);
        mCurrentIndex = index;
    }
    if (!post || mChangedSelectionAction.empty()) return;
    // The row's data becomes the argument: action "pick" and data "7" give "pick(7)".
    if (const Row row = getItem(mCurrentIndex))
        master->addDelayedAction(mChangedSelectionAction + "(" + row->getData() + ")");
}

void qvlUIObjectListView::selectItemById(const std::string& data, bool post)
{
    checkUIThread();
    selectIndex(indexOfItem(data), post);
}

void qvlUIObjectListView::deselectAll()
{
    checkUIThread();
    // Reaches only the rows on show; those filtered out keep their state. mCurrentIndex stays too,
    // and the Shift branch of selectIndex relies on that after calling this.
    for (const auto& weak : mShownRows)
        if (const Row row = weak.lock()) row->setSelected(false);
}

void qvlUIObjectListView::toggleIndex(int index)
{
    checkUIThread();
    // With the marker at row 3, 3 closes it and 5 moves it. Only the position changes here;
    // updateSelectionMarker shows or hides the marker at the next draw.
    if (mMarker) mMarkerRow = index == mMarkerRow ? -1 : index;
}

bool qvlUIObjectListView::updateSelectionMarker()
{
    if (!mMarker) return false;
    // Set before the row is looked up, so a closed marker is hidden even though the method then
    // returns early.
    mMarker->setVisible(mMarkerRow >= 0);
    const Row row = getItem(mMarkerRow);
    if (!row) return false;
    qvlRect r = row->getBounds(false);
    r.left += 20;
    const double m = heightOf(mMarker->getBounds(false));
    // Centres the marker near the row's top: a marker 40 high moves up by 20 - 8 = 12.
    r.top -= truncToInt(m / 2) - 8;
    mMarker->setParentRect(r, false);
    mMarker->draw();
    return true;
}

double qvlUIObjectListView::companionsHeight()
{
    // A search box 24 high and a strip 16 high give 24 + 8 + 16 + 8 = 56. The same gap of 8 is
    // used in placeImageStrip, and bounds, scroll range and row drawing all rely on this sum, so
    // they must change together.
    double extra = 0;
    if (isSearchEnabled() && mSearchBox) extra += heightOf(mSearchBox->getBounds(false)) + 8;
    if (mImageStrip) extra += heightOf(mImageStrip->getBounds(false)) + 8;
    return extra;
}

bool qvlUIObjectListView::placeImageStrip()
{
    if (!mImageStrip) return false;
    // The base box's bounds, since the list's own getBounds is cut to the rows. The strip goes
    // below the search box, if that is in use.
    qvlRect r = qvlUIObjectRect::getBounds(false);
    if (isSearchEnabled() && mSearchBox) r.top += heightOf(mSearchBox->getBounds(false)) + 8;
    mImageStrip->setParentRect(r, false);
    mImageStrip->draw();
    return true;
}

bool qvlUIObjectListView::placeSearchBox()
{
    if (!mSearchBox) return false;
    mSearchBox->setParentRect(qvlUIObjectRect::getBounds(false), false);
    mSearchBox->draw();
    return true;
}

void qvlUIObjectListView::placeTooltip(const std::string& text, const qvlRect& rect, bool below)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    // The old tooltip gives up its texture before the pointer to it is replaced, as every call
    // makes a new one.
    if (mTooltip) mTooltip->releaseTexture();
    mTooltip = std::make_shared<qvlNewToolTip>(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mTooltip, nullptr);
    mTooltip->setText(text);
    mTooltip->showNear(rect, below);
}

void qvlUIObjectListView::callItemCallback(int x, int y)
{
    if (mItemCallback) mItemCallback(self(), true, x, y);
}

void qvlUIObjectListView::callItemCallbackNoArgs()
{
    if (mItemCallback) mItemCallback(self(), false, 0, 0);
}

bool qvlUIObjectListView::hitTestList(const qvlViewPoint& event)
{
    // Uses the base bounds, so the empty space below a short list counts as a hit. Right and
    // bottom edges are outside.
    const qvlRect r = qvlUIObjectRect::getBounds(true);
    return event.x >= r.left && event.x < r.right && event.y >= r.top && event.y < r.bottom;
}

bool qvlUIObjectListView::forwardClick(const qvlViewPoint& event, bool down)
{
    // The marker is drawn last of the three and can lie over the others, so it is asked first, and
    // only while open. The first to take the event ends the chain.
    if (mMarker && mMarkerRow >= 0 && mMarker->mouseClicked(event, down)) return true;
    if (isSearchEnabled() && mSearchBox && mSearchBox->mouseClicked(event, down)) return true;
    return mImageStrip && mImageStrip->mouseClicked(event, down);
}

bool qvlUIObjectListView::forwardMouseEvent(bool down, const qvlViewPoint& event)
{
    if (mMarker && mMarkerRow >= 0 && mMarker->mouseLeftButton(down, event)) return true;
    if (isSearchEnabled() && mSearchBox && mSearchBox->mouseLeftButton(down, event)) return true;
    return mImageStrip && mImageStrip->mouseLeftButton(down, event);
}

qvlRect qvlUIObjectListView::getBounds(bool whole)
{
    qvlRect r = qvlUIObjectRect::getBounds(whole);
    const double extra = companionsHeight();
    // Only ever shortens the box: 5 rows of 20 in a box 300 high end it at 100, while 20 rows
    // (400) leave it at 300. Without a first row the full box is returned.
    if (const Row first = getItem(0)) {
        const double h = heightOf(first->getBounds(whole));
        const int total = truncToInt(double(mShownRows.size()) * h + extra);
        if (total != 0 && heightOf(r) > total) r.bottom = r.top + total;
    }
    return r;
}

void qvlUIObjectListView::updateScrollRange()
{
    const Row first = getItem(0);
    if (!isVisible() || !first) return;
    const double content =
        truncToInt(double(mShownRows.size()) * heightOf(first->getBounds(true))) + companionsHeight();
    const double view = heightOf(getBounds(true));
    // While the bar is dragged its range and size stay fixed, so the content does not jump under
    // the pointer.
    if (!mVerticalScrollBar || mVerticalScrollBar->isDragging()) return;
    if (content > view) {
        // Content of 500 in a view of 200 gives a range of 300 and a visible ratio of 0.4. draw
        // multiplies the range by the bar's relative value to get the row offset.
        mScrollRangeY = truncToInt(content - view);
        mVerticalScrollBar->setVisibleRatio(float(view / content));
    } else {
        mScrollRangeY = 0;
        mVerticalScrollBar->setVisibleRatio(1);
    }
}

bool qvlUIObjectListView::isScrollBarActive()
{
    if (!isVisible()) return false;
    return (mHorizontalScrollBar && mHorizontalScrollBar->isDragging()) ||
           (mVerticalScrollBar && mVerticalScrollBar->isDragging());
}

bool qvlUIObjectListView::isOnScrollBar(const qvlViewPoint& event)
{
    if (!isVisible()) return false;
    return (mHorizontalScrollBar && mHorizontalScrollBar->isVisible() && mHorizontalScrollBar->containsPoint(event)) ||
           (mVerticalScrollBar && mVerticalScrollBar->isVisible() && mVerticalScrollBar->containsPoint(event));
}

qvlUIObjectRect* qvlUIObjectListView::scrollingBox()
{
    // The cast also yields null when there is no search box, and the list itself is returned. The
    // pointer is borrowed; the list keeps ownership.
    if (auto* box = dynamic_cast<qvlUIObjectRect*>(mSearchBox.get())) return box;
    return this;
}

void qvlUIObjectListView::scrollToStart()
{
    checkUIThread();
    if (mVerticalScrollBar) mVerticalScrollBar->mValue = 0;
    // Reset here as well, because draw derives the offset from the bar only when the bar exists
    // and has a maximum other than 0.
    mRowScrollY = 0;
}

bool qvlUIObjectListView::mouseClicked(const qvlViewPoint& event, bool down)
{
    if (!isEnabled() || !isVisible()) return false;
    // Runs for every press that reaches a visible, enabled list, before any hit test, so also for
    // presses on the scroll bars.
    if (down) callItemCallbackNoArgs();
    if (isScrollBarActive() || isOnScrollBar(event)) return qvlUIObjectRect::mouseClicked(event, down);
    if (forwardClick(event, down)) return true;
    {
        myMutexLock lock(mLock);
        for (std::size_t i = 0; i < mShownRows.size(); ++i) {
            const Row row = mShownRows[i].lock();
            // Rows react to the press only; a release passes through the loop and ends in the base
            // box.
            if (!row || !row->isVisible() || !down || !row->containsEvent(event)) continue;
            if (row->mBranch) {
                // A branch row opens or closes and is never selected. The walk stops here and the
                // base box still gets the click.
                row->mBranchCollapsed = !row->mBranchCollapsed;
                updateItemColors(row->getText(), row->mBranchCollapsed);
                break;
            }
            if (row->getData() == qvlUIObjectListItem::kInertData) continue;
            // With a marker present the row sees the click first and can refuse it, which leaves
            // the selection as it is.
            if (mMarker && !row->mouseClicked(event, down)) return false;
            selectIndex(int(i), true);
            return true;
        }
    }
    return qvlUIObjectRect::mouseClicked(event, down);
}

bool qvlUIObjectListView::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    if (!isEnabled() || !isVisible() || !hitTestList(event)) return false;
    if (!isScrollBarActive() && !isOnScrollBar(event)) {
        if (forwardMouseEvent(down, event)) return true;
        const qvlRect r = getBounds(false);
        if (event.x >= r.left && event.x < r.right && event.y >= r.top && event.y < r.bottom) {
            myMutexLock lock(mLock);
            for (const auto& weak : mShownRows) {
                const Row row = weak.lock();
                if (!row || !row->isVisible()) continue;
                // Only an inert row that takes the event ends the handling. Other rows get it too,
                // but the base box must still see it afterwards.
                if (row->mouseLeftButton(down, event) && row->getData() == qvlUIObjectListItem::kInertData)
                    return true;
            }
        }
    }
    qvlUIObjectRect::mouseLeftButton(down, event);
    // Any event inside the whole bounds counts as handled, even if no row or bar took it.
    return true;
}

bool qvlUIObjectListView::mouseRightButton(bool down, const qvlViewPoint& event)
{
    if (!isEnabled() || !isVisible() || !hitTestList(event)) return false;
    if (!isScrollBarActive() && !isOnScrollBar(event)) {
        bool taken = false;
        {
            myMutexLock lock(mLock);
            for (const auto& weak : mShownRows) {
                const Row row = weak.lock();
                if (row && row->isVisible() && row->mouseRightButton(down, event)) {
                    taken = true;
                    break;
                }
            }
        }
        // Called after the block above has released mLock, so the callback does not run under it.
        // A release never triggers it.
        if (taken && down) callItemCallback(truncToInt(event.x), truncToInt(event.y));
    }
    return true;
}

bool qvlUIObjectListView::mouseMoved(const qvlViewPoint& event)
{
    // Cleared before any return, so a pointer that leaves the list, or moves onto a companion,
    // leaves no row hovered.
    for (const auto& weak : mShownRows)
        if (const Row row = weak.lock()) row->mHovered = false;
    if (!isEnabled() || !isVisible() || !hitTestList(event)) return false;
    if (isSearchEnabled() && mSearchBox && mSearchBox->mouseMoved(event)) return true;
    if (mImageStrip && mImageStrip->mouseMoved(event)) return true;
    if (isScrollBarActive() || !containsEvent(event)) {
        qvlUIObjectRect::mouseMoved(event);
        return true;
    }
    bool took = false;
    {
        myMutexLock lock(mLock);
        for (const auto& weak : mShownRows) {
            const Row row = weak.lock();
            if (!row || !row->isVisible()) continue;
            // The call stands on the left of || on purpose: the other way round, rows after the
            // first taker would no longer be told of the move.
            took = row->mouseMoved(event) || took;
            if (row->mHovered) {
                took = true;
                placeTooltip(row->getText(), row->getBounds(false), false);
            }
        }
    }
    if (!took) qvlUIObjectRect::mouseMoved(event);
    return true;
}

void qvlUIObjectListView::draw()
{
    if (!isVisible()) return;
    myMutexLock lock(mLock);
    // The filter must run first, since arrangeRows orders whatever mShownRows holds.
    if (mNeedsFilter) updateList();
    if (mNeedsArrange) {
        arrangeRows(true);
        // arrangeRows returns early when there is too little to order and then leaves the flag
        // set; without this line it would run again at every draw.
        mNeedsArrange = false;
    }
    updateScrollRange();
    if (mActive && mOpacity != 0) drawContents();

    if (mHorizontalScrollBar && mHorizontalScrollBar->mMaxValue != 0)
        mRowScrollX = truncToInt(mScrollRangeX *
                              std::clamp(double(mHorizontalScrollBar->mValue / mHorizontalScrollBar->mMaxValue), 0.0, 1.0));
    // The test keeps the division from a maximum of 0. A relative value of 0.25 with a range of
    // 300 gives an offset of 75; the clamp holds it within the range.
    if (mVerticalScrollBar && mVerticalScrollBar->mMaxValue != 0)
        mRowScrollY = truncToInt(mScrollRangeY *
                              std::clamp(double(mVerticalScrollBar->mValue / mVerticalScrollBar->mMaxValue), 0.0, 1.0));

    qvlRect r = getBounds(false);
    r.right -= 2;
    // Rows start below the search box and strip, and the scissor keeps scrolled rows from painting
    // over them.
    r.top += companionsHeight();
    setScissor(true, r);
    if (const Row firstRow = getItem(0)) {
        const int n = int(mShownRows.size());
        const double h = firstRow->mGeometry.relativeRect.height();
        const VisibleRows window = visibleRowWindow(n, h, mGeometry.relativeRect.height(), mRowScrollY);
        const int end = window.first + window.count;
        // Hides rows of the given range that are outside the new window. If the last draw showed 2
        // to 8 and this one shows 4 to 10, only 2 and 3 are touched. The bound n covers a list
        // that has become shorter.
        const auto hide = [&](int from, int to) {
            for (int p = std::max(from, 0); p < std::min(to, n); ++p)
                if (p < window.first || p >= end)
                    if (const Row row = mShownRows[std::size_t(p)].lock()) row->setVisible(false);
        };
        if (mHideAllRows)
            hide(0, n);
        else
            hide(mDrawnFirst, mDrawnFirst + mDrawnCount);
        mHideAllRows = false;
        mDrawnFirst = window.first;
        mDrawnCount = window.count;
        for (int p = window.first; p < end; ++p) {
            const Row row = mShownRows[std::size_t(p)].lock();
            if (!row) continue;
            // A row deferred by setRows has to be built before it can be placed and drawn; doing
            // it here means rows never scrolled into view cost nothing.
            realizeRow(row);
            // Colours go by position and are set at each draw, so the stripes keep alternating
            // after a sort or filter.
            if (!mItemColor.empty()) row->mColor = parseColor(p % 2 == 1 ? mItemColor : mItemColorAlt);
            row->setVisible(true);
            row->setParentRect(r, false);
            row->draw();
            row->mClipped = false;
            // Only the last rows of the window can cross the lower edge. For h = 20 a row is
            // clipped when less than 15 of it fits: a top 10 above the edge is clipped, 16 above
            // is not.
            if (p >= window.first + window.count - 2) {
                const int gap = truncToInt(r.bottom - row->getBounds(false).top);
                if (h - 5 > gap) row->mClipped = true;
            }
        }
    }
    // Switched off before the companions are drawn, as they lie outside the rows' area. The marker
    // follows the rows because it reads its row's bounds, and the tooltip comes last to lie on
    // top.
    setScissor(false, r);
    if (isSearchEnabled()) placeSearchBox();
    if (mImageStrip) placeImageStrip();
    updateSelectionMarker();
    if (mTooltip) mTooltip->draw();
}

} // namespace orvane
