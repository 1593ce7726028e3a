// The order of the rows on show: alphabetical, or grouped by colour mark
// with separations between the groups; and the mark strip that follows the
// marks on show.

#include <algorithm>
#include <atomic>
#include <map>

#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ImageStrip.h"
#include "ui/lists/ListView.h"

namespace orvane {

namespace {

// setSortMode only records the mode and raises two flags; the next draw filters first and then
// calls arrangeRows, which reorders the weak list mShownRows and gives each row its new position
// through placeRow. Rows keep their owner elsewhere, while separations live only as long as
// mGeneratedRows holds them. The label comparisons read the flag below, which is shared by all
// lists, so it has to be set before each sort. rebuildRows is independent of the order and only
// gathers the tags on show.
std::atomic<bool> theMarkedFirst{false};

bool isMarked(const qvlUIObjectListItem& row) { return !row.isUntaggedOrBlank(); }

// Bytes lowered as ASCII, compared unsigned; a prefix goes first.
int compareLowered(const std::string& a, const std::string& b)
{
    // Unsigned bytes put everything from 0x80 up after 'z'; as signed chars those bytes would be
    // negative and sort before 'A'. "Ab" against "abc" agrees over n = 2 bytes, so the lengths
    // decide and give -1.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The shared part of both orders; `ascending` picks the text comparison.
bool labelBefore(const qvlUIObjectListItem* a, const qvlUIObjectListItem* b, bool ascending)
{
    // The tests on a come first, so two rows that both lack a mark (or text) compare false both
    // ways and count as equal, which std::sort requires. They also stand before the direction is
    // looked at, so such rows go last in descending order too.
    const std::string ta = a->getText(), tb = b->getText();
    if (theMarkedFirst) {
        if (!isMarked(*a)) return false;
        if (!isMarked(*b)) return true;
    } else {
        if (ta.empty()) return false;
        if (tb.empty()) return true;
    }
    const int c = compareLowered(ta, tb);
    return ascending ? c < 0 : c > 0;
}

} // namespace

bool compareListItemLabelsAscending(const qvlUIObjectListItem* a, const qvlUIObjectListItem* b)
{
    return labelBefore(a, b, true);
}

bool compareListItemLabelsDescending(const qvlUIObjectListItem* a, const qvlUIObjectListItem* b)
{
    return labelBefore(a, b, false);
}

void setMarkedFirst(bool on) { theMarkedFirst = on; }
bool markedFirst() { return theMarkedFirst; }

void qvlUIObjectListView::setSortMode(const std::string& mode)
{
    checkUIThread();
    mSortMode = mode;
    // Both flags are needed: the filter rebuilds the rows on show, and the arrangement then works
    // on that fresh list.
    mNeedsFilter = true;
    mNeedsArrange = true;
    // The flag starts false, so the first "Alpha" sorts ascending and the second descending. Other
    // modes leave it alone.
    if (mode == "Alpha") mSortAscending = !mSortAscending;
}

void qvlUIObjectListView::arrangeRows(bool withSeparators)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    const Row current = getSelectedItem();
    // getSelectedItem returns the row at mCurrentIndex whether it is selected or not, hence the
    // check of mSelected. The data is kept because the position is about to change.
    const std::string data = current && current->mSelected ? current->getData() : std::string();
    // Frees the separations of the last arrangement. mShownRows holds them weakly, so those nobody
    // else owns fail to lock below and are left out.
    mGeneratedRows.clear();

    std::vector<Row> shown;
    shown.reserve(mShownRows.size());
    for (const auto& weak : mShownRows)
        if (Row row = weak.lock()) shown.push_back(std::move(row));

    // The block: from the first row the rule takes, while it takes them.
    const auto findBlock = [&shown](auto takes, std::size_t& first, std::size_t& end) {
        // Gives the half-open range [first, end) of the first unbroken run. With plain, Red, Blue,
        // plain, Red it is 1 to 3; the last Red lies outside and keeps its place among the tail
        // rows.
        first = 0;
        while (first < shown.size() && !takes(*shown[first]))
            ++first;
        end = first;
        while (end < shown.size() && takes(*shown[end]))
            ++end;
    };
    std::size_t first = 0, end = 0;
    findBlock(isMarked, first, end);
    const std::size_t marked = end - first;

    const auto relayOut = [this](const std::vector<Row>& order) {
        mShownRows.clear();
        for (const Row& row : order) {
            placeRow(row, int(mShownRows.size()));
            mShownRows.push_back(row);
        }
    };

    if (mSortMode == "Alpha") {
        setMarkedFirst(marked >= 1);
        // Without marks the run to sort starts after leading "None" rows and ends at the first row
        // without text: None, beta, Alpha, "", gamma sorts only positions 1 and 2.
        if (marked < 1) {
            first = 0;
            while (first < shown.size() && shown[first]->getText() == "None")
                ++first;
            end = first;
            while (end < shown.size() && !shown[end]->getText().empty())
                ++end;
        }
        if (end - first < 2) return;
        const auto before = mSortAscending ? compareListItemLabelsAscending : compareListItemLabelsDescending;
        std::sort(shown.begin() + std::ptrdiff_t(first), shown.begin() + std::ptrdiff_t(end),
                  [before](const Row& a, const Row& b) { return before(a.get(), b.get()); });
        relayOut(shown);
    } else {
        if (marked < 2) return;
        // The map gathers each tag's rows in their present order and walks the tags in byte order.
        // Its vectors stay where they are, so the groups can point to them.
        std::map<std::string, std::vector<Row>> byTag;
        for (std::size_t i = first; i < end; ++i)
            byTag[shown[i]->getColorTag()].push_back(shown[i]);
        struct Group {
            int priority;
            const std::vector<Row>* rows;
        };
        std::vector<Group> groups;
        for (const auto& [tag, rows] : byTag) {
            // The chosen mark beats any real row count, "Grey" goes last unless it is chosen, and
            // the rest go by size. With mode Red and Blue 3, Green 3, Grey 5, Red 1 the order
            // becomes Red, Green, Blue, Grey.
            const int priority = tag == mSortMode ? 100000 : tag == "Grey" ? 0 : int(rows.size());
            // Before the first placed group of no greater priority: the later
            // tag goes first among equals.
            const auto at = std::find_if(groups.begin(), groups.end(),
                                         [priority](const Group& g) { return g.priority <= priority; });
            groups.insert(at, Group{priority, &rows});
        }
        // At least two marked rows exist here, so shown is not empty.
        const int rowHeight = shown.front()->mItemsHeight;
        mShownRows.clear();
        const auto append = [this](const Row& row) {
            placeRow(row, int(mShownRows.size()));
            mShownRows.push_back(row);
        };
        for (std::size_t i = 0; i < first; ++i)
            append(shown[i]);
        const std::shared_ptr<qvlUIObjectsLayer> layer = master->getUIObjectsLayer();
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // No separation precedes the first group. Each takes a full row position of the common
            // height, because drawing and scrolling count every entry as one row: after 3 rows of
            // height 20 its top is 60.
            if (withSeparators && g > 0 && layer) {
                const std::string markup = uiBuilder().writeListItemSeparation(
                    "4", std::to_string((long long)mShownRows.size() * rowHeight), "100%", rowHeight, "black");
                const auto object = layer->addObject("listItemSeparation", "", markup, self(), false);
                if (const auto separation = std::dynamic_pointer_cast<qvlUIObjectListItemSeparation>(object)) {
                    separation->setList(self());
                    separation->mAutoSeparation = true;
                    append(separation);
                    // This is the list's owning reference; the entry in mShownRows alone would not
                    // keep the separation alive.
                    mGeneratedRows.push_back(separation);
                }
            }
            for (const Row& row : *groups[g].rows)
                append(row);
        }
        for (std::size_t i = end; i < shown.size(); ++i)
            append(shown[i]);
    }
    // Positions have changed, so the range remembered by the last draw no longer tells which rows
    // are visible.
    mHideAllRows = true;
    // Finds the selected row at its new position and makes mCurrentIndex point to it again,
    // without posting the action.
    if (!data.empty()) selectItemById(data, false);
    setNeedsDisplay();
    mNeedsArrange = false;
}

void qvlUIObjectListView::rebuildRows()
{
    checkUIThread();
    if (!mImageStrip) return;
    // Keying by tag names each mark once, however many rows carry it; the Alpha image stands first
    // in any case.
    std::map<std::string, int> marks;
    for (std::size_t i = 0; i < mShownRows.size(); ++i)
        if (const Row row = mShownRows[i].lock())
            if (const std::string tag = row->getColorTag(); !tag.empty()) marks[tag] = int(i);
    std::vector<std::string> names{"colorMarkAlpha"};
    for (const auto& [tag, position] : marks)
        names.push_back("colorMark" + tag);
    mImageStrip->showImages(names);
}

} // namespace orvane
