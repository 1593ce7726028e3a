// The list's rows: reading them from markup, laying them out, filtering
// them by the search text and opening and closing branches.

#include "ui/lists/ListView.h"

#include <cstring>
#include <memory>

#include <libxml/parser.h>

#include "foundation/Base64.h"
#include "foundation/TextConv.h"
#include "foundation/Timers.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ColorPickers.h"
#include "ui/lists/ImageStrip.h"
#include "ui/objects/UIScale.h"
#include "ui/text/NewToolTip.h"
#include "ui/text/TextField.h"

namespace orvane {

namespace {

// Reads a list's rows and companions from markup, keeps the rows in mRows and derives from them
// mShownRows, the rows that pass the branch and search tests. Readers hand a new row to adoptRow
// and then call rowsChanged, which advances the read counter and marks the list for filtering;
// updateList then picks, numbers and places the shown rows. setRows fills long lists with rows
// that carry just their values, and realizeRow builds such a row's box and renders later. The
// methods that refill the list clear mShownRows, mRows and mRowsRead first, since a stale counter
// would make readListItem mistake kept rows for new ones.
bool named(xmlNodePtr element, const char* name) { return element && xmlStrEqual(element->name, BAD_CAST name); }

// Tells the white space between elements from real content. A text node without content counts as
// blank; nodes of another type do not.
bool isBlankText(xmlNodePtr node)
{
    if (node->type != XML_TEXT_NODE) return false;
    for (const xmlChar* c = node->content; c && *c; ++c)
        if (!std::strchr(" \t\r\n", int(*c))) return false;
    return true;
}

// Lets unique_ptr free a parsed document on every way out of a method, early returns included.
struct FreeDoc {
    void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};

// Folds ASCII letters alone and leaves the bytes of other UTF-8 characters as they are, so "RED"
// matches "red" but an accented capital does not match its small form.
std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// release() is called explicitly because dropping the pointer would not release an object that
// somebody else still holds.
template <class Object>
void releaseObject(std::shared_ptr<Object>& object)
{
    if (object) object->release();
    object.reset();
}

} // namespace

qvlUIObjectListView::qvlUIObjectListView(const std::shared_ptr<qvlLayerMaster>& master,
                                         const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIObjectRect(master, owner)
{
    // Besides its own use, this timer holds the delay that adoptRow copies to each row it takes
    // in.
    mHoldTimer = std::make_shared<qvlTimerTrigger>();
}

qvlUIObjectListView::~qvlUIObjectListView() { qvlUIObjectListView::release(); }

// Works only while a shared_ptr owns the list, so it must not be called from the constructor or
// the destructor. release() runs in the destructor and does without it.
std::shared_ptr<qvlUIObjectListView> qvlUIObjectListView::self()
{
    return std::static_pointer_cast<qvlUIObjectListView>(shared_from_this());
}

void qvlUIObjectListView::clearRows()
{
    // The members are emptied before the first row is released, so code reached from a row's
    // release finds an empty list and not one half released. mShownRows keeps references of its
    // own and is not touched here.
    std::vector<Row> rows, generated;
    rows.swap(mRows);
    generated.swap(mGeneratedRows);
    for (const Row& row : rows)
        if (row) row->release();
    for (const Row& row : generated)
        if (row) row->release();
}

void qvlUIObjectListView::release()
{
    checkUIThread();
    // The shown rows are the same objects as those in mRows, so these references are dropped first
    // and the rows are then released once, through clearRows.
    mShownRows.clear();
    clearRows();
    releaseObject(mMarker);
    releaseObject(mImageStrip);
    releaseObject(mSearchBox);
    mHoldHandlerContext.reset();
    if (mTooltip) mTooltip->releaseTexture();
    mTooltip.reset();
    qvlUIObjectRect::release();
}

bool qvlUIObjectListView::parseAttributes(xmlNodePtr element)
{
    // If the box refuses the element, the rows and the list's settings stay as they were.
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mItemColor = readTextAttribute(element, "itemColor", "");
    mItemColorAlt = readTextAttribute(element, "itemColorAlt", "");
    mChangedSelectionAction = readTextAttribute(element, "changedSelectionAction", "");
    mMultiSelectionAllowed = readBoolAttribute(element, "multiSelectionAllowed", false);
    // The counter goes back together with the rows: readListItem compares it with mRows.size() to
    // decide between placing a kept row and making a new one.
    mRowsRead = 0;
    clearRows();
    return true;
}

bool qvlUIObjectListView::createChild(xmlNodePtr element)
{
    if (!element || element->type != XML_ELEMENT_NODE) return false;
    if (named(element, "listItemCollection")) {
        // The document is passed on only if the element belongs to the list's own markup; an
        // element from elsewhere is repaired without one.
        myXmlDoc* document =
            mMarkupDocument && mMarkupDocument->document == element->doc ? mMarkupDocument.get() : nullptr;
        for (xmlNodePtr node = element->children; node; node = node->next) {
            if (isBlankText(node)) continue;
            const xmlNodePtr child = repairPartialXmlElement(node, document);
            if (!child) continue;
            // The first reader that accepts the element ends the search. readListItem64 also takes
            // elements the layer can turn into a row object, so the plain attribute form is the
            // fallback.
            if (!readListItem64(child) && !readListItem(child)) readListItemSeparation(child);
            // Comes after the readers, which still use child. The loop then reads node->next, so
            // node itself has to remain valid past this call.
            checkFreeFixElementNode(child, node, document);
        }
        // The collection counts as handled even if some of its children gave no row.
        return true;
    }
    // The box comes last, so it sees just what none of the list's readers wanted.
    return readListItem64(element) || readListItem(element) || readListItemSeparation(element) ||
           readImageStrip(element) || readColorPicker(element) || readSearchBox(element) ||
           qvlUIObjectRect::createChild(element);
}

// Call it once per row read. The counter doubles as the place of the next row, which readListItem
// uses for its position and its alternating colour.
void qvlUIObjectListView::rowsChanged()
{
    ++mRowsRead;
    mNeedsFilter = true;
    mNeedsArrange = true;
}

void qvlUIObjectListView::adoptRow(const Row& row)
{
    row->setList(self());
    // The row keeps its own flag and takes over only the list's delay.
    if (row->mHoldTimer && mHoldTimer) row->mHoldTimer->configure(row->mHoldTimer->flag(), mHoldTimer->delay());
    // Must come before push_back: the size is then the place the row is about to get, 0 for the
    // first one. updateList numbers the rows again by their place among the shown ones.
    row->setIndex(int(mRows.size()));
    row->setFrame(getBounds(false), false, false);
    mRows.push_back(row);
}

// Takes two forms. A "listItem64" element holds a whole document as base64, which is decoded,
// parsed and read by a second call on its root; another element goes straight to the layer to be
// made into a row.
bool qvlUIObjectListView::readListItem64(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !element || element->type != XML_ELEMENT_NODE) return false;
    if (named(element, "listItem64")) {
        const std::string bytes = base64Decode(readTextAttribute(element, "content", ""));
        if (bytes.empty()) return false;
        std::unique_ptr<xmlDoc, FreeDoc> document(xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, "UTF-8",
                                                                XML_PARSE_RECOVER | XML_PARSE_NONET |
                                                                    XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        const xmlNodePtr root = document ? xmlDocGetRootElement(document.get()) : nullptr;
        // The root belongs to the document, which is freed when this method returns, so the row
        // has to be finished within the nested call.
        return root && readListItem64(root);
    }
    const std::shared_ptr<qvlUIObjectsLayer> layer = master->getUIObjectsLayer();
    if (!layer) return false;
    const auto object = layer->createObjectFromXml(element, "listItem", self(), false);
    const Row row = std::dynamic_pointer_cast<qvlUIObjectListItem>(object);
    // An object of another kind is released here, as nobody else will do it, and false lets the
    // next reader try the element.
    if (!row) {
        if (object) object->release();
        return false;
    }
    adoptRow(row);
    rowsChanged();
    return true;
}

// Translates the short attribute form into full row markup and loads that. The place comes from
// the counter: height 24 and three rows read give y "72" and, the counter being odd, "dark grey".
bool qvlUIObjectListView::readListItem(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "listItem")) return false;
    // With three rows kept and the counter at 1, the second row is placed again; once the counter
    // reaches 3, a new row is made.
    if (std::size_t(mRowsRead) < mRows.size()) {
        // The markup is read again over rows no box element cleared: the
        // row at this place is laid out again, the element is not read.
        placeRow(mRows[std::size_t(mRowsRead)], mRowsRead);
        rowsChanged();
        return true;
    }
    const std::string text = readTextAttribute(element, "text", "");
    const std::string data = readTextAttribute(element, "data", "");
    const std::string image = readTextAttribute(element, "image", "");
    const std::string swatch = readTextAttribute(element, "colorSwatch", "");
    const std::string textColor = readTextAttribute(element, "textColor", "white");
    const int fontSize = readIntAttribute(element, "fontSize", 12, 1);
    const int height = readIntAttribute(element, "height", 24, 1);
    const int itemsHeight = readIntAttribute(element, "itemsHeight", 24, 1);
    const std::string width = readTextAttribute(element, "width", "");
    const std::string id = readTextAttribute(element, "id", "");
    const bool branch = readBoolAttribute(element, "branch", false);
    const std::string parentBranch = readTextAttribute(element, "parentBranch", "");

    // An image wins over a swatch, and just its presence counts. Without an image, a swatch of
    // "red" gives "swatchTag:red"; with neither, the tag stays empty.
    std::string tag;
    if (!image.empty())
        tag = "colorTag:grey";
    else if (!swatch.empty())
        tag = "swatchTag:" + swatch;
    // The writer escapes every value, so a server name holding quotes, "<"
    // or "&" stays one row's text and adds nothing to its markup.
    const std::string markup =
        uiBuilder().writeColorListItem("4", std::to_string((long long)height * mRowsRead), width, itemsHeight, text,
                                       data, tag, mRowsRead % 2 == 0 ? "grey" : "dark grey", textColor, fontSize);

    const Row row = std::make_shared<qvlUIObjectListItem>(master, nullptr);
    row->mItemsHeight = itemsHeight;
    row->setOwner(self());
    row->mKind = "listItem";
    row->mId = id;
    row->setLayer(getLayer());
    row->setData(data);
    row->mBranch = branch;
    if (branch) row->mBranchCollapsed = false;
    // A row under a branch starts out shown; updateItemColors hides it when its branch is closed.
    if (!parentBranch.empty()) {
        row->mParentBranch = parentBranch;
        row->mHasParentBranch = true;
        row->mHiddenByBranch = false;
    }
    row->setFrame(getBounds(false), false, false);
    row->loadFromMarkup(markup);
    // Only a row that is fully loaded joins mRows, so the list does not hold it while its renders
    // are being made.
    adoptRow(row);
    rowsChanged();
    return true;
}

// The cast asks for the separation class itself, so an ordinary row is released and refused here.
bool qvlUIObjectListView::readListItemSeparation(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    if (!layer) return false;
    const auto object = layer->createObjectFromXml(element, "listItemSeparation", self(), false);
    const Row row = std::dynamic_pointer_cast<qvlUIObjectListItemSeparation>(object);
    if (!row) {
        if (object) object->release();
        return false;
    }
    adoptRow(row);
    rowsChanged();
    return true;
}

namespace {

// The companion of that kind from an object document, while the slot is empty.
template <class Object>
bool readCompanion(qvlUIObjectListView& list, xmlNodePtr element, const char* type,
                   std::shared_ptr<Object>& slot)
{
    // The first companion of a kind stays. A further element gets false and passes on to the next
    // reader in createChild.
    if (slot) return false;
    const std::shared_ptr<qvlLayerMaster> master = list.getLayerMaster();
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    if (!layer) return false;
    const auto object = layer->createObjectFromXml(
        element, type, std::static_pointer_cast<qvlUIObject>(list.shared_from_this()), false);
    // The cast leaves the slot empty for an object of the wrong kind, which is then released, and
    // a later element can still fill the slot.
    slot = std::dynamic_pointer_cast<Object>(object);
    if (!slot && object) object->release();
    return bool(slot);
}

} // namespace

bool qvlUIObjectListView::readImageStrip(xmlNodePtr element)
{
    return readCompanion(*this, element, "imageStrip", mImageStrip);
}

bool qvlUIObjectListView::readColorPicker(xmlNodePtr element)
{
    return readCompanion(*this, element, "colorPicker", mMarker);
}

// The first "rect" the layer can build becomes the search box; later ones are refused here and
// reach the box's createChild as ordinary children.
bool qvlUIObjectListView::readSearchBox(xmlNodePtr element)
{
    return readCompanion(*this, element, "rect", mSearchBox);
}

// The answer says that a picker was made, not that its markup was loaded. One that is not a box
// object is dropped again.
bool qvlUIObjectListView::createColorPicker(const std::string& markup)
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return false;
    auto picker = std::make_shared<qvlUIObjectColorPicker>(master, std::static_pointer_cast<qvlUIObject>(self()));
    mMarker = picker;
    if (!picker->isBoxObject()) {
        mMarker.reset();
        return false;
    }
    picker->mKind = "colorPicker";
    picker->mId.clear();
    picker->loadFromMarkup(markup);
    return true;
}

// Adds the row as it is: the list link, the index and the frame are the caller's task, unlike with
// adoptRow. The row is numbered and placed when updateList next runs.
void qvlUIObjectListView::addItem(const Row& row)
{
    checkUIThread();
    if (!row) return;
    mRows.push_back(row);
    mNeedsFilter = true;
}

// Writes the row's place as expressions. At a scale of 2, bounds 400 pixels wide are 200 units,
// less 4 on either side gives a width of "192"; index 3 with an items height of 24 gives y "72".
void qvlUIObjectListView::placeRow(const Row& row, int index)
{
    if (!row) return;
    const qvlRect bounds = getBounds(false);
    // The width expression is in markup units; the parent rectangle stays in
    // device pixels, as every geometry's parent is.
    const double scale = ui::uiScale() > 0 ? ui::uiScale() : 1.0;
    const double unscaledWidth = (bounds.right - bounds.left) / scale;
    // Rows sit this far in from either side.
    constexpr int kRowInset = 4;
    qvlUIGeometry& g = row->mGeometry;
    g.xExpr = std::to_string(kRowInset);
    g.yExpr = std::to_string((long long)row->mItemsHeight * index);
    // A width in percent follows the parent by itself and is kept; any other width is replaced by
    // the list's inner width.
    if (g.widthExpr.find('%') == std::string::npos)
        g.widthExpr = defaultStreamFormat(unscaledWidth - 2 * kRowInset);
    if (g.heightExpr.find('%') == std::string::npos) g.heightExpr = std::to_string(row->mItemsHeight);
    // Set before the early return below, because realizeRow later places the row by this index.
    row->setIndex(index);
    // A row not built yet is laid out when it is: only the first one's
    // height is read before (the scroll range, the drawn window).
    if (row->mDeferred && index > 0) return;
    row->setParentRect(bounds, true);
}

// Goes through mRows in order and keeps the rows that are neither under a closed branch nor ruled
// out by the search text. The kept rows are numbered without gaps: if B of A, B, C is ruled out, C
// gets index 1 and moves up to B's place.
void qvlUIObjectListView::updateList()
{
    checkUIThread();
    // Only a row the user selected is found again: the current position alone
    // (0 at start) would select a row nobody chose, "[]" rows included.
    std::string current;
    // Looked up before the rows are numbered anew, since the old position means nothing
    // afterwards; the row's data is what finds it again. A selected row with empty data is
    // therefore not looked for.
    if (const Row row = getItem(mCurrentIndex); row && row->mSelected) current = row->getData();
    const std::string pattern = lowered(mSearchText);
    mShownRows.clear();
    for (const Row& row : mRows) {
        if (!row || (row->mHasParentBranch && row->mHiddenByBranch)) continue;
        // A match anywhere in the label is enough: "re" keeps both "Red" and "Green". A row
        // without label text drops out of a search.
        if (!pattern.empty() && lowered(row->getText()).find(pattern) == std::string::npos) continue;
        placeRow(row, int(mShownRows.size()));
        mShownRows.push_back(row);
    }
    mNeedsFilter = false;
    mHideAllRows = true;
    ++mFilterRuns;
    if (!current.empty()) selectItemById(current, false);
    rebuildRows();
}

// Opens or closes the branch with that label as well as colouring it: cyan for open, light grey
// for closed. Its children are found by comparing mParentBranch with the label, so branches
// sharing a label change together. Only flags change here; the rows move when the list is filtered
// again.
void qvlUIObjectListView::updateItemColors(const std::string& branchLabel, bool closed)
{
    checkUIThread();
    for (const Row& row : mRows) {
        if (!row) continue;
        if (row->mBranch) {
            if (row->getText() != branchLabel) continue;
            row->mBranchCollapsed = closed;
            if (row->mTextField) {
                const uiColor c = parseColor(closed ? "light grey" : "cyan");
                row->mTextField->setTextColor(c.red, c.green, c.blue, c.alpha);
                // The label is drawn from a texture, which would go on showing the old colour if
                // it were not marked for renewal.
                row->mTextField->setTextureDirty(true);
            }
        } else if (row->mHasParentBranch && row->mParentBranch == branchLabel) {
            row->mHiddenByBranch = closed;
            if (row->mTextField) row->mTextField->setTextureDirty(true);
        }
    }
    mNeedsFilter = true;
}

// Relies on children following their branch in mRows: the last branch met before the selected row
// is the one to open. For A, a1, B, b1 (selected), C, the walk stops at b1 with B, and A and C are
// closed.
void qvlUIObjectListView::expandBranchOfSelection()
{
    checkUIThread();
    Row open;
    for (const Row& row : mRows) {
        if (!row) continue;
        if (row->mBranch) {
            open = row;
            continue;
        }
        if (row->mSelected) break;
    }
    for (const Row& row : mRows)
        if (row && row->mBranch) updateItemColors(row->getText(), row != open);
    mNeedsFilter = true;
}

void qvlUIObjectListView::setText(const std::string& text)
{
    checkUIThread();
    mShownRows.clear();
    clearRows();
    mRowsRead = 0;
    // Empty text simply empties the list, and text that cannot be parsed ends the same way,
    // because the old rows are already gone.
    if (text.empty()) return;
    myXmlDoc document;
    if (!document.parse(text, false) || !document.document) return;
    const xmlNodePtr root = xmlDocGetRootElement(document.document);
    if (!root) return;
    myMutexLock lock(mLock);
    buildChildren(root);
    // The scroll range comes after updateList, which settles how many rows are shown.
    updateList();
    updateScrollRange();
}

void qvlUIObjectListView::setRows(const std::vector<std::string>& labels, const std::vector<std::string>& ids,
                                  const std::vector<std::string>& tags, const std::string& width, int itemHeight,
                                  const std::string& itemColor, const std::string& itemColorAlt,
                                  const std::string& textColor, int fontSize)
{
    checkUIThread();
    // Must come before the search for spare rows: a reference in mShownRows would raise a row's
    // use count to 2 and rule it out.
    mShownRows.clear();
    // Rows of the last fill that were never built nor handed out are taken
    // again: a long list refilled makes and frees no row boxes.
    std::vector<Row> spare;
    // A count of 1 means that mRows alone holds the row. Moving it out leaves a null behind, which
    // clearRows skips, so the spare rows are not released with the rest.
    for (Row& row : mRows)
        if (row && row->mDeferred && row.use_count() == 1) spare.push_back(std::move(row));
    clearRows();
    mRowsRead = 0;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    if (!layer || labels.empty()) {
        // The spare rows have left mRows, so clearRows no longer reaches them and they are
        // released here.
        for (const Row& row : spare) row->release();
        return;
    }
    static constexpr std::string_view kColorTag = "colorTag:";
    myMutexLock lock(mLock);
    mRows.reserve(labels.size());
    using Style = qvlUIObjectListItem::DeferredStyle;
    // Two styles, for even and odd rows, are shared by the whole fill, so a long list does not
    // store the same strings in every row.
    const std::shared_ptr<const Style> styles[2] = {
        std::make_shared<const Style>(Style{width, itemColor, textColor, itemHeight, fontSize}),
        std::make_shared<const Style>(Style{width, itemColorAlt, textColor, itemHeight, fontSize})};
    const std::string height = std::to_string(itemHeight);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string& colour = i % 2 == 0 ? itemColor : itemColorAlt;
        static const std::string none;
        // A single tag applies to every row. Otherwise tags go by position, and a row past their
        // end gets none: with two tags, the third row has an empty one.
        const std::string& tag = tags.size() == 1 ? tags.front() : i < tags.size() ? tags[i] : none;
        const std::string y = std::to_string((long long)i * itemHeight);
        // A separation is built at once from markup. Its reader adopts and counts it, hence the
        // continue; it still uses up a position, so the colours after it alternate as if it were a
        // row.
        if (tag == "listItemSeparation") {
            myXmlDoc document;
            if (document.parse(uiBuilder().writeListItemSeparation("0", y, width, itemHeight, colour), false) &&
                document.document)
                readListItemSeparation(xmlDocGetRootElement(document.document));
            continue;
        }
        // What the row's element would give before its children are read.
        Row row;
        if (!spare.empty()) {
            row = std::move(spare.back());
            spare.pop_back();
            // A reused row must not bring along the selection, hover, data or tag of the entry it
            // stood for in the last fill.
            row->mSelected = row->mHovered = row->mClipped = false;
            row->mObjectVisible = true;
            row->mData.clear();
            row->mColorTag.clear();
        } else {
            row = std::make_shared<qvlUIObjectListItem>(master, nullptr);
            row->mKind = "listItem";
            row->setLayer(layer);
            row->setOwner(self());
        }
        // A row with no id keeps empty data, so updateList cannot restore its selection.
        if (i < ids.size() && !ids[i].empty()) row->setData(ids[i]);
        // "colorTag:Red" leaves "Red" once the prefix of 9 characters is cut. Tags of another form
        // stay in the deferred values and go into the markup when the row is built.
        if (tag.compare(0, kColorTag.size(), kColorTag) == 0) row->mColorTag = tag.substr(kColorTag.size());
        row->mGeometry.yExpr = y;
        row->mGeometry.widthExpr = width;
        row->mGeometry.heightExpr = height;
        row->mDeferred =
            std::make_unique<qvlUIObjectListItem::Deferred>(qvlUIObjectListItem::Deferred{labels[i], tag, styles[i % 2]});
        adoptRow(row);
        rowsChanged();
    }
    // A fill shorter than the last one leaves some spare rows unused.
    for (const Row& row : spare) row->release();
    updateList();
    updateScrollRange();
}

void qvlUIObjectListView::realizeRow(const Row& row)
{
    if (!row || !row->mDeferred) return;
    // Taking the values out first marks the row as built: a second call returns at once, getText
    // turns to the real label, and placeRow no longer skips the layout. The local pointer keeps
    // the style alive until the end.
    const std::unique_ptr<qvlUIObjectListItem::Deferred> values = std::move(row->mDeferred);
    const qvlUIObjectListItem::DeferredStyle& style = *values->style;
    const std::string markup =
        uiBuilder().writeColorListItem("0", std::to_string((long long)style.height * row->mIndex), style.width,
                                       style.height, values->label, row->getData(), values->tag, style.color,
                                       style.textColor, style.fontSize);
    std::unique_ptr<xmlDoc, FreeDoc> document(xmlReadMemory(markup.data(), int(markup.size()), nullptr, "UTF-8",
                                                            XML_PARSE_RECOVER | XML_PARSE_NONET |
                                                                XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    const xmlNodePtr root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!root) return;
    // Both states are saved because the row may have been selected or hidden before it had any
    // renders, and building must not change that.
    const bool selected = row->mSelected;
    const bool visible = row->mObjectVisible;
    row->mId = readTextAttribute(root, "id", {});
    row->buildChildren(root);
    // The setter is used instead of the member so that a swatch made a moment ago learns of the
    // selection.
    row->setSelected(selected);
    row->mObjectVisible = visible;
    row->setFrame(getBounds(false), false, false);
    placeRow(row, row->mIndex);
}

// The old rows go before the box reads the markup, so the new elements make new rows. If loading
// fails, the list stays empty.
bool qvlUIObjectListView::loadFromMarkup(const std::string& text)
{
    checkUIThread();
    mShownRows.clear();
    clearRows();
    mRowsRead = 0;
    const bool loaded = qvlUIObjectRect::loadFromMarkup(text);
    if (loaded) updateList();
    return loaded;
}

// Only marks the filter as due and asks for a redraw; the rows shown do not change within this
// call. Text that decodes to nothing lifts the filter.
void qvlUIObjectListView::setSearchText(const std::string& base64Text)
{
    checkUIThread();
    mSearchText = base64Decode(base64Text);
    mNeedsFilter = true;
    mNeedsArrange = true;
    setNeedsDisplay();
}

// The list's own timer is set first, as adoptRow takes the delay for later rows from it; the loop
// brings the present rows into line.
void qvlUIObjectListView::configureHoldTriggers(bool flag, float delay)
{
    checkUIThread();
    if (!mHoldTimer) return;
    mHoldTimer->configure(flag, delay);
    for (const Row& row : mRows)
        if (row && row->mHoldTimer) row->mHoldTimer->configure(flag, delay);
}

// Appends to both vectors in step, so texts[i] belongs to tags[i] if they came in with equal
// lengths; neither is cleared. It walks mRows, so rows hidden by a search or a closed branch are
// included, while separations drop out because their tag is empty.
void qvlUIObjectListView::collectColorTags(std::string& id, std::vector<std::string>& texts,
                                           std::vector<std::string>& tags)
{
    id = mId;
    for (const Row& row : mRows) {
        if (!row) continue;
        const std::string tag = row->getColorTag();
        if (tag.empty()) continue;
        texts.push_back(row->getText());
        tags.push_back(tag);
    }
}

} // namespace orvane
