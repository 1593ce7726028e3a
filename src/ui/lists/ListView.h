#pragma once

// The scrolling list of the viewer's panels and floating widgets (profiles,
// colours, papers, users) and the drop-down list inside every combo box.
// Rows come from markup: "listItem" elements are written out again as full
// row documents by the markup writer, "listItem64" carry such a document in
// base64, separations come as object documents. The list keeps every row in
// markup order and a derived list of the rows on show (those the search
// text matches and no closed branch hides), arranged alphabetically or by
// colour mark, and lays out and draws only the rows that can be seen.
// Three companions may hang on it: a marker shown next to one row (the
// colour-mark picker), a strip of colour-mark images and a search box.
//
// Work a change needs (filtering, arranging) waits for the next draw, so a
// burst of changes costs one rebuild.
//
// Ownership: made by make_shared (tag factory "listView") with its master;
// it owns its rows, the separations it makes and its companions; rows and
// companions see it weakly. Threads: its view's UI thread's (LayerMaster.h);
// mLock is held while rows are rebuilt from markup and while the pointer
// handlers and the draw walk them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/lists/ListItem.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

class qvlNewToolTip;
class qvlUIObjectImageStrip;

class qvlUIObjectListView : public qvlUIObjectRect {
public:
    using Row = std::shared_ptr<qvlUIObjectListItem>;
    /// A panel's take-over of a row on press-and-hold (the colour library
    /// drags an entry out): its context, the row and the point.
    using HoldHandler =
        std::function<void(const std::shared_ptr<void>& context, const Row& row, const qvlViewPoint& point)>;
    /// Told of left presses (no values) and right presses on rows (values:
    /// the pointer's view position).
    using ItemCallback =
        std::function<void(const std::shared_ptr<qvlUIObjectListView>& list, bool hasValues, int x, int y)>;

    qvlUIObjectListView(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~qvlUIObjectListView() override;

    // -- box operations
    /// Drops the rows, the separations, the companions and the tooltip.
    void release() override;
    /// Replaces the rows and the list's own markup; filters when it loaded.
    bool loadFromMarkup(const std::string& text) override;
    void draw() override;
    /// Replaces every row by those of the markup text.
    void setText(const std::string& text) override;
    /// The box's bounds, cut to the rows on show (and the companions).
    qvlRect getBounds(bool whole = false) override;
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;
    bool mouseRightButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    /// The box's attributes, then the list's; empties the rows.
    bool parseAttributes(xmlNodePtr element) override;
    bool createChild(xmlNodePtr element) override;
    void onChildrenBuilt() override { updateScrollRange(); }

    // -- the list's own operations
    virtual bool forwardClick(const qvlViewPoint& event, bool down);
    virtual bool forwardMouseEvent(bool down, const qvlViewPoint& event);
    /// Inside the whole bounds (scroll bars included).
    virtual bool hitTestList(const qvlViewPoint& event);
    virtual void addItem(const Row& row);
    /// Selection by the held key (Shift extends, Control toggles, with
    /// multi-selection); posts changedSelectionAction(data) when asked or
    /// for index -1.
    virtual void selectIndex(int index, bool post);
    virtual void selectItemById(const std::string& data, bool post);
    virtual void deselectAll();
    /// The colour-mark picker as marker, from its markup.
    virtual bool createColorPicker(const std::string& markup);
    /// Opens the marker at the row, or closes it when it is there already.
    virtual void toggleIndex(int index);
    virtual bool updateSelectionMarker();
    virtual bool placeImageStrip();
    virtual bool placeSearchBox();
    virtual void setItemCallback(ItemCallback callback)
    {
        checkUIThread();
        mItemCallback = std::move(callback);
    }
    virtual void callItemCallback(int x, int y);
    virtual void callItemCallbackNoArgs();
    virtual bool isSearchEnabled() const { return false; }
    virtual std::string getSearchFieldId() const { return {}; }
    /// A new pointer tooltip with the text by the rectangle.
    virtual void placeTooltip(const std::string& text, const qvlRect& rect, bool below);

    /// The rows listItemCollection writes for these texts, ids and tags, as
    /// setText of that markup builds them; a row's box and renders are
    /// built only when it is first drawn or realizeRow asks for them.
    void setRows(const std::vector<std::string>& labels, const std::vector<std::string>& ids,
                 const std::vector<std::string>& tags, const std::string& width, int itemHeight,
                 const std::string& itemColor, const std::string& itemColorAlt, const std::string& textColor,
                 int fontSize);
    /// Builds a row setRows deferred (its swatch, image and label), in place;
    /// nothing for any other row.
    void realizeRow(const Row& row);
    /// Filters the rows into the rows on show.
    void updateList();
    /// Lays the row out at the display position.
    void placeRow(const Row& row, int index);
    /// Shows the strip's images of the marks the rows on show carry.
    void rebuildRows();
    /// Opens (closed false) or closes the branch with that label.
    void updateItemColors(const std::string& branchLabel, bool closed);
    void expandBranchOfSelection();
    /// The filter text, base64-encoded.
    void setSearchText(const std::string& base64Text);
    void configureHoldTriggers(bool flag, float delay);
    /// The list's id, then the label and tag of each tagged row (appended).
    void collectColorTags(std::string& id, std::vector<std::string>& texts, std::vector<std::string>& tags);

    /// The row at the display position; empty outside.
    Row getItem(int index) const;
    /// The display position of the first row whose data is `data`; -1 none.
    int indexOfItem(const std::string& data) const;
    Row getSelectedItem() const;
    std::vector<Row> getSelectedItems() const;
    void updateScrollRange();
    void closeMarker()
    {
        checkUIThread();
        mMarkerRow = -1;
    }
    int markerRow() const { return mMarkerRow; }
    bool isScrollBarActive();
    bool isOnScrollBar(const qvlViewPoint& event);
    /// The vertical scroll bar back to its start.
    void scrollToStart();
    /// "Alpha" sorts by label (each time the other way), a mark name groups
    /// by colour mark with that mark first.
    void setSortMode(const std::string& mode);
    void arrangeRows(bool withSeparators);
    /// The box that holds the search field: the search box, else the list.
    qvlUIObjectRect* scrollingBox();

    // -- the readers of row and companion elements
    bool readListItem64(xmlNodePtr element);
    bool readListItem(xmlNodePtr element);
    bool readListItemSeparation(xmlNodePtr element);
    bool readImageStrip(xmlNodePtr element);
    bool readColorPicker(xmlNodePtr element);
    bool readSearchBox(xmlNodePtr element);

    std::vector<std::weak_ptr<qvlUIObjectListItem>> mShownRows;
    std::vector<Row> mRows;
    std::vector<Row> mGeneratedRows;
    std::string mSortMode = "grey";
    bool mNeedsArrange = false;
    bool mSortAscending = false;
    std::string mSearchText;
    std::string mChangedSelectionAction;
    int mCurrentIndex = 0;
    std::shared_ptr<qvlNewToolTip> mTooltip;
    std::weak_ptr<void> mHoldHandlerContext;
    HoldHandler mHoldHandler;
    int mRowsRead = 0;
    int mScrollRangeX = 0, mScrollRangeY = 0;
    /// The rows read these negated as their own offsets.
    int mRowScrollX = 0, mRowScrollY = 0;
    bool mNeedsFilter = false;
    std::shared_ptr<qvlUIObject> mMarker;
    std::shared_ptr<qvlUIObjectImageStrip> mImageStrip;
    std::shared_ptr<qvlUIObject> mSearchBox;
    int mMarkerRow = -1;
    bool mMultiSelectionAllowed = false;
    std::string mItemColor;
    std::string mItemColorAlt;
    ItemCallback mItemCallback;
    /// How often updateList ran (a burst of changes runs it once).
    int mFilterRuns = 0;
    /// Rows the last draw showed; after a filter or arrangement every row
    /// outside the window is hidden once, later only those that left it.
    int mDrawnFirst = 0, mDrawnCount = 0;
    bool mHideAllRows = true;

protected:
    std::shared_ptr<qvlUIObjectListView> self();
    /// Drops every row and separation.
    void clearRows();
    /// The extra height the search box and the strip take above the rows.
    double companionsHeight();
    /// A new row's list, position, frame and hold delay; appended.
    void adoptRow(const Row& row);
    void rowsChanged();
};

/// Label order of rows: bytes lowered as ASCII, shorter prefix first. With
/// the marked-first rule rows without mark go last, else rows without text.
bool compareListItemLabelsAscending(const qvlUIObjectListItem* a, const qvlUIObjectListItem* b);
bool compareListItemLabelsDescending(const qvlUIObjectListItem* a, const qvlUIObjectListItem* b);
/// The rule the two orders read; arrangeRows sets it.
void setMarkedFirst(bool on);
bool markedFirst();

/// The view positions of n rows: the first drawn and how many.
struct VisibleRows {
    int first = 0;
    int count = 0;
};
/// Rows of height h scrolled by scrollY in a list geometryHeight high: a
/// height of 0 (or less) scrolls nothing and starts at row 0.
VisibleRows visibleRowWindow(int rows, double rowHeight, double geometryHeight, int scrollY);

} // namespace orvane
