/*
 * Keeps the images of a layout in a list whose entries carry a row, a column and a cell number,
 * and edits that grid when images are placed, replaced, dragged or removed. Public methods take
 * the positions guard and then work through the Locked forms, which expect it to be held already.
 * Insertions and removals end in normaliseLocked, which closes gaps, fills holes and renumbers the
 * cells. Closing images and moving the selection are only noted in an Afterwards while the guard
 * is held; finish carries them out once the guard's scope has ended.
 */
#include "documents/LayoutPositions.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "documents/ImageDocument.h"

namespace orvane {

namespace {

constexpr int kCells = kGridSide * kGridSide;

// Must hold before an image's row and column index a table of kCells entries.
bool inGrid(const qvlImg& image)
{
    return image.row >= 0 && image.row < kGridSide && image.column >= 0 && image.column < kGridSide;
}

// Half-open, so a point on the edge between two cells belongs to the right or lower one only.
bool contains(const qvlRect& cell, double x, double y)
{
    return cell.left <= x && x < cell.right && cell.top <= y && y < cell.bottom;
}

} // namespace

qvlImagesLayoutPositions::qvlImagesLayoutPositions(ViewerInstancePtr instanceRef) : owner(std::move(instanceRef))
{
    // Taken from owner because instanceRef has already been moved from.
    instance = owner;
}

qvlImagesLayoutPositions::~qvlImagesLayoutPositions() = default;

// The base opens nothing and ignores its arguments; callers have to accept null.
std::shared_ptr<qvlImg> qvlImagesLayoutPositions::openImage(int, int, const std::string&) { return nullptr; }

// --- the list ------------------------------------------------------------------

bool qvlImagesLayoutPositions::holdsImage(const fileDownloader& image)
{
    // Compares addresses, since the caller has only a reference to the base class. The further
    // image counts as held although it need not be in the list.
    PositionsGuard lock(*this);
    for (const auto& entry : images)
        if (entry.get() == &image) return true;
    const auto other = otherImage.lock();
    return other && other.get() == &image;
}

std::shared_ptr<LayoutImage> qvlImagesLayoutPositions::selectedImage() { return getSelected(); }

// The selection does not keep its image alive, so this is null once the image has gone as well as
// when nothing is selected.
std::shared_ptr<qvlImg> qvlImagesLayoutPositions::getSelected()
{
    PositionsGuard lock(*this);
    return selected.lock();
}

// Cell numbers are dealt out again by normaliseLocked, so a number names the same image only until
// the next change of the grid.
std::shared_ptr<qvlImg> qvlImagesLayoutPositions::findImageById(int cellIndex)
{
    PositionsGuard lock(*this);
    for (const auto& entry : images)
        if (entry && entry->cellIndex == cellIndex) return entry;
    return nullptr;
}

// The copy lets callers walk the images without holding the positions, and its pointers keep the
// images alive meanwhile. It can contain null slots left by takeImageAt.
std::vector<std::shared_ptr<qvlImg>> qvlImagesLayoutPositions::imagesSnapshot()
{
    PositionsGuard lock(*this);
    return images;
}

bool qvlImagesLayoutPositions::containsImage(const std::shared_ptr<qvlImg>& image)
{
    PositionsGuard lock(*this);
    return containsLocked(image);
}

// The guard must be held. A negative cell number counts as not contained, even for an image that
// is in the list.
bool qvlImagesLayoutPositions::containsLocked(const std::shared_ptr<qvlImg>& image) const
{
    if (!image || image->cellIndex < 0) return false;
    return std::find(images.begin(), images.end(), image) != images.end();
}

// Clears the weak references to images that are no longer in the list but that some other holder
// still keeps alive; lock() alone would go on returning them.
void qvlImagesLayoutPositions::dropDeparted()
{
    if (!containsLocked(selected.lock())) selected.reset();
    if (!containsLocked(otherImage.lock())) otherImage.reset();
}

void qvlImagesLayoutPositions::selectImage(const std::shared_ptr<qvlImg>& image)
{
    {
        PositionsGuard lock(*this);
        if (selected.lock() == image) return;
        selected = image;
    }
    // The layout's own selection also moves the navigation view, the side
    // panel and the rendering indicator.
    if (image) updateImageControls();
}

// Call it after the guard's scope has closed, so that detaching images and updating controls do
// not run under the lock this operation took. Departed images are detached before the new
// selection is made.
void qvlImagesLayoutPositions::finish(Afterwards& after)
{
    for (const auto& image : after.close) image->detach();
    after.close.clear();
    if (after.select) selectImage(after.selection);
    if (after.linkButton) updateLinkImagesButton();
}

// --- grid measures -----------------------------------------------------------------

int qvlImagesLayoutPositions::rowCountLocked() const
{
    int rows = 0;
    for (const auto& entry : images)
        if (entry) rows = std::max(rows, entry->row + 1);
    return rows;
}

int qvlImagesLayoutPositions::columnCountLocked() const
{
    int columns = 0;
    for (const auto& entry : images)
        if (entry) columns = std::max(columns, entry->column + 1);
    return columns;
}

int qvlImagesLayoutPositions::getRowCount()
{
    PositionsGuard lock(*this);
    return rowCountLocked();
}

int qvlImagesLayoutPositions::getColumnCount()
{
    PositionsGuard lock(*this);
    return columnCountLocked();
}

// A row one short of kGridSide also counts as full once the grid has kGridSide rows. Fillers are
// counted like images.
bool qvlImagesLayoutPositions::isRowFullLocked(int row) const
{
    const auto count = std::count_if(images.begin(), images.end(), [&](const auto& e) { return e && e->row == row; });
    return count == kGridSide || (count == kGridSide - 1 && rowCountLocked() == kGridSide);
}

bool qvlImagesLayoutPositions::isColumnFullLocked(int column) const
{
    const auto count =
        std::count_if(images.begin(), images.end(), [&](const auto& e) { return e && e->column == column; });
    return count == kGridSide || (count == kGridSide - 1 && columnCountLocked() == kGridSide);
}

bool qvlImagesLayoutPositions::isRowFull(int row)
{
    PositionsGuard lock(*this);
    return isRowFullLocked(row);
}

bool qvlImagesLayoutPositions::isColumnFull(int column)
{
    PositionsGuard lock(*this);
    return isColumnFullLocked(column);
}

// --- normalising ----------------------------------------------------------------------

void qvlImagesLayoutPositions::normaliseGrid()
{
    PositionsGuard lock(*this);
    normaliseLocked();
}

// Brings the grid back to a dense rectangle: empty rows and columns are closed, old fillers
// dropped, cells numbered row by row and new fillers made for the holes. The guard must be held.
// List indexes and iterators taken before the call are not valid after it.
void qvlImagesLayoutPositions::normaliseLocked()
{
    if (!images.empty()) {
        // The position argument is a pointer to member, so the same code serves rows and columns.
        // Fillers are not content: a row made up of them alone is closed.
        const auto holdsContent = [&](auto position, int index) {
            return std::any_of(images.begin(), images.end(),
                               [&](const auto& e) { return e && !e->filler && (*e).*position == index; });
        };
        const auto closeGaps = [&](auto position, int count) {
            // After closing index i the same i is tested again, because the next row or column has
            // moved into it. With content in columns 0 and 2, column 1 is empty, 2 becomes 1 and
            // count drops from 3 to 2.
            for (int i = 0; i < count;) {
                if (holdsContent(position, i)) {
                    ++i;
                    continue;
                }
                for (const auto& e : images)
                    if (e && (*e).*position > i) --((*e).*position);
                --count;
            }
        };
        closeGaps(&qvlImg::row, rowCountLocked());
        closeGaps(&qvlImg::column, columnCountLocked());
        // Runs from the back so that an erase does not move entries still to be visited. Null
        // slots stay.
        for (std::size_t i = images.size(); i-- > 0;)
            if (images[i] && images[i]->filler) images.erase(images.begin() + std::ptrdiff_t(i));
    }

    // Maps each grid cell to a list index, -1 for a hole. If two entries share a cell, the later
    // one in the list is kept here and the other is not renumbered.
    std::array<int, kCells> table;
    table.fill(-1);
    for (std::size_t i = 0; i < images.size(); ++i)
        if (images[i] && inGrid(*images[i])) table[std::size_t(images[i]->row * kGridSide + images[i]->column)] = int(i);

    const int rows = std::min(rowCountLocked(), kGridSide);
    const int columns = std::min(columnCountLocked(), kGridSide);
    int number = 0;
    for (int r = 0; r < rows; ++r) {
        // The number advances for fillers too. In a grid of 2 rows and 3 columns, row 1, column 0
        // gets number 3.
        for (int c = 0; c < columns; ++c, ++number) {
            const int entry = table[std::size_t(r * kGridSide + c)];
            if (entry >= 0) {
                images[std::size_t(entry)]->cellIndex = number;
                continue;
            }
            std::shared_ptr<qvlImg> filler = makeCellImage();
            filler->windowHandle = windowHandle;
            filler->setProofImageId(0);
            filler->row = r;
            filler->column = c;
            filler->filler = true;
            filler->cellIndex = number;
            // Appending leaves the list indexes in the table valid, which pointers or iterators
            // into the list would not be.
            images.push_back(std::move(filler));
        }
    }
}

// --- drag and drop ---------------------------------------------------------------------

std::shared_ptr<qvlImg> qvlImagesLayoutPositions::getDropTarget()
{
    PositionsGuard lock(*this);
    return dropTargetLocked();
}

std::shared_ptr<qvlImg> qvlImagesLayoutPositions::dropTargetLocked() const
{
    for (const auto& entry : images)
        if (entry && entry->dropTarget) return entry;
    return nullptr;
}

// Frees the cell of an image about to be inserted. A horizontal insert at row 0, column 1 moves
// columns 1 and 2 of row 0 to 2 and 3 and leaves the other rows alone; a vertical one does the
// same down a single column.
void qvlImagesLayoutPositions::shiftCellsForInsert(const std::shared_ptr<qvlImg>& image, bool horizontal)
{
    PositionsGuard lock(*this);
    if (!image) return;
    for (const auto& other : images) {
        if (!other || other == image) continue;
        const int oldRow = other->row, oldColumn = other->column;
        if (horizontal && other->row == image->row && other->column >= image->column)
            ++other->column;
        else if (!horizontal && other->column == image->column && other->row >= image->row)
            ++other->row;
        else
            continue;
        std::fprintf(stderr, "changed from r=%d c=%d to   r=%d c=%d\n", oldRow, oldColumn, other->row, other->column);
    }
}

void qvlImagesLayoutPositions::insertImage(double x, double y)
{
    Afterwards after;
    {
        PositionsGuard lock(*this);
        if (const auto target = dropTargetLocked()) {
            // A target with a cache folder stays in the list and only loses its flag. One without
            // is taken out, unless the point is still inside it, in which case nothing changes.
            if (!target->cacheFolder.empty()) {
                target->dropTarget = false;
            } else if (contains(target->imageRect, x, y)) {
                return;
            } else {
                const auto at = std::find(images.begin(), images.end(), target);
                takeImageAtLocked(int(at - images.begin()), false, after);
            }
        }
        std::shared_ptr<qvlImg> hovered;
        for (const auto& entry : images)
            if (entry && contains(entry->imageRect, x, y)) {
                hovered = entry;
                break;
            }
        if (hovered) {
            const qvlRect& cell = hovered->imageRect;
            const double w = cell.width(), h = cell.height();
            // Leaves an outer eighth of the cell on each side as the insert zone. For a cell from
            // 0 to 800 the band is 400 - 100 = 300 around the centre 400, so x below 100 inserts
            // before the cell and x above 700 after it.
            const int bandX = int(0.5 * w - 0.125 * w), bandY = int(0.5 * h - 0.125 * h);
            const float centreX = float(cell.left + 0.5 * w), centreY = float(cell.top + 0.5 * h);
            int row = hovered->row, column = hovered->column;
            bool horizontal = true, insert = true;
            if (!isRowFullLocked(row) && x < double(centreX) - bandX) {
            } else if (!isRowFullLocked(row) && x > double(centreX) + bandX) {
                ++column;
            } else if (!isColumnFullLocked(column) && y < double(centreY) - bandY) {
                horizontal = false;
            } else if (!isColumnFullLocked(column) && y > double(centreY) + bandY) {
                horizontal = false;
                ++row;
            } else {
                // In the middle of the cell, or where the row and column have no room, the hovered
                // image itself becomes the target and the grid stays as it is.
                hovered->dropTarget = true;
                insert = false;
            }
            if (insert) {
                std::fprintf(stderr, horizontal ? "inserted horizontally at r=%d c=%d\n"
                                                : "inserted vertically at r=%d c=%d\n",
                             row, column);
                std::shared_ptr<qvlImg> placeholder = makeCellImage();
                placeholder->windowHandle = windowHandle;
                placeholder->setProofImageId(0);
                placeholder->dropTarget = true;
                placeholder->row = row;
                placeholder->column = column;
                // The neighbours move before the placeholder joins the list; otherwise two entries
                // would share its cell when normaliseLocked builds its table. The placeholder is
                // not marked as filler, so normalising keeps it.
                shiftCellsForInsert(placeholder, horizontal);
                images.push_back(std::move(placeholder));
                normaliseLocked();
                // Follows the normalising, which may have changed the number of rows and columns.
                updateCellRects();
            }
        }
    }
    finish(after);
}

// --- placing, replacing, removing -------------------------------------------------------

void qvlImagesLayoutPositions::placeImageAt(const std::shared_ptr<qvlImg>& image, int proofIndex, int row,
                                            int column)
{
    if (!image) return;
    Afterwards after;
    {
        PositionsGuard lock(*this);
        // Measured before the removal, so that a row or column lost through it shows up as a
        // difference.
        const int rows = rowCountLocked(), columns = columnCountLocked();
        int removedRow = -1, removedColumn = -1;
        removeImageOfProofLocked(proofIndex, removedRow, removedColumn, after);
        // Only a removal in row 0 or column 0 moves the target with the grid.
        if (rowCountLocked() != rows && removedRow == 0 && row >= 0) --row;
        if (columnCountLocked() != columns && removedColumn == 0 && column >= 0) --column;
        // A target of -1 opens a new first row or column. Moving the only image of row 0 to row 0
        // in a two-row grid: the removal leaves one row, row becomes -1, the remaining entries
        // move to row 1 and the image takes row 0.
        if (row < 0 || column < 0) {
            for (const auto& entry : images) {
                if (!entry) continue;
                if (row < 0) ++entry->row;
                if (column < 0) ++entry->column;
            }
            row = std::max(row, 0);
            column = std::max(column, 0);
        }
        image->proofIndex = proofIndex;
        // Provisional; normaliseLocked gives the number that matches the cell. A filler standing
        // in the target cell is dropped by the same call.
        image->cellIndex = int(images.size());
        image->row = row;
        image->column = column;
        images.push_back(image);
        normaliseLocked();
        // A removal above may already have chosen the next selection.
        if (!selected.lock() && !after.select) {
            after.select = true;
            after.selection = image;
        }
    }
    finish(after);
}

// Puts the image into an existing cell in place of its entry, which may be a filler. False means
// that the cell has no entry; an earlier image of the same proof has then been removed all the
// same.
bool qvlImagesLayoutPositions::replaceImageAt(const std::shared_ptr<qvlImg>& image, int proofIndex, int row,
                                              int column)
{
    if (!image) return false;
    Afterwards after;
    bool replaced = false;
    {
        PositionsGuard lock(*this);
        const int rows = rowCountLocked(), columns = columnCountLocked();
        int removedRow = -1, removedColumn = -1;
        removeImageOfProofLocked(proofIndex, removedRow, removedColumn, after);
        // The target was given in the old grid. If removing the proof's image closed row 0, a
        // target in row 1 is now found in row 0.
        if (rowCountLocked() != rows && removedRow >= 0 && row >= removedRow) --row;
        if (columnCountLocked() != columns && removedColumn >= 0 && column >= removedColumn) --column;
        const auto old = std::find_if(images.begin(), images.end(),
                                      [&](const auto& e) { return e && e->row == row && e->column == column; });
        if (old != images.end()) {
            const std::shared_ptr<qvlImg> previous = *old;
            image->proofIndex = proofIndex;
            // The newcomer takes over the cell number and position unchanged, so the grid needs no
            // normalising here.
            image->cellIndex = previous->cellIndex;
            image->row = previous->row;
            image->column = previous->column;
            // The earlier image is released, not closed: its last holder ends it.
            *old = image;
            // The weak selection still names the earlier image, so it has to be moved on to the
            // new one.
            if (selected.lock() == previous) {
                after.select = true;
                after.selection = image;
            }
            replaced = true;
        }
    }
    finish(after);
    return replaced;
}

void qvlImagesLayoutPositions::removeImage(const std::shared_ptr<qvlImg>& image)
{
    Afterwards after;
    {
        PositionsGuard lock(*this);
        removeImageLocked(image, after);
    }
    finish(after);
}

// Needs the guard, and finish afterwards. The argument may refer to an element of the list itself,
// as in setMaxImages, so it must not be read after the erase.
void qvlImagesLayoutPositions::removeImageLocked(const std::shared_ptr<qvlImg>& image, Afterwards& after)
{
    const auto at = std::find(images.begin(), images.end(), image);
    // The null test matters because the list can hold null slots, which the search would match.
    if (!image || at == images.end()) return;
    const bool wasSelected = selected.lock() == image;
    if (wasSelected) selected.reset();
    after.close.push_back(image);
    images.erase(at);
    normaliseLocked();
    after.linkButton = true;
    // Painting, key routing and the panels expect a selected image while
    // images remain.
    if (wasSelected) {
        // Searched after normalising, since fillers are no selection. If no image is left, the
        // selection stays empty.
        const auto first =
            std::find_if(images.begin(), images.end(), [](const auto& e) { return e && !e->filler; });
        if (first != images.end()) {
            after.select = true;
            after.selection = *first;
        }
    }
}

void qvlImagesLayoutPositions::removeImageOfProof(int proofIndex, int& row, int& column)
{
    Afterwards after;
    {
        PositionsGuard lock(*this);
        removeImageOfProofLocked(proofIndex, row, column, after);
    }
    finish(after);
}

// Row and column are written only when an image is found, so callers pass -1 to recognise that
// nothing was removed. They give the position before the grid is normalised.
void qvlImagesLayoutPositions::removeImageOfProofLocked(int proofIndex, int& row, int& column, Afterwards& after)
{
    // Fillers keep proof index 0 but belong to no proof image.
    const auto at = std::find_if(images.begin(), images.end(),
                                 [&](const auto& e) { return e && !e->filler && e->proofIndex == proofIndex; });
    if (at == images.end()) return;
    const std::shared_ptr<qvlImg> image = *at;
    row = image->row;
    column = image->column;
    removeImageLocked(image, after);
}

int qvlImagesLayoutPositions::takeImageAt(int listIndex, bool keepSlot)
{
    Afterwards after;
    int taken;
    {
        PositionsGuard lock(*this);
        taken = takeImageAtLocked(listIndex, keepSlot, after);
    }
    finish(after);
    return taken;
}

// Returns the index it was given, or -1 if that is out of range or the slot is already empty.
// Without keepSlot the grid is normalised and the index may name another entry afterwards.
int qvlImagesLayoutPositions::takeImageAtLocked(int listIndex, bool keepSlot, Afterwards& after)
{
    if (listIndex < 0 || std::size_t(listIndex) >= images.size() || !images[std::size_t(listIndex)]) return -1;
    const std::shared_ptr<qvlImg> image = images[std::size_t(listIndex)];
    // Keeping the slot leaves a null in the list, so the other entries keep their indexes and
    // cells. No new selection is queued in this case.
    if (keepSlot) {
        if (selected.lock() == image) selected.reset();
        after.close.push_back(image);
        images[std::size_t(listIndex)] = nullptr;
    } else {
        removeImageLocked(image, after);
    }
    dropDeparted();
    return listIndex;
}

// The index is looked up and used under one guard, so the list cannot change between the two
// steps.
int qvlImagesLayoutPositions::takeImage(const std::shared_ptr<qvlImg>& image, bool keepSlot)
{
    Afterwards after;
    int taken = -1;
    {
        PositionsGuard lock(*this);
        const auto at = std::find(images.begin(), images.end(), image);
        if (image && at != images.end()) taken = takeImageAtLocked(int(at - images.begin()), keepSlot, after);
    }
    finish(after);
    return taken;
}

void qvlImagesLayoutPositions::setMaxImages(int count)
{
    Afterwards after;
    {
        PositionsGuard lock(*this);
        // At least one image is allowed: a count of 0 becomes 1.
        maxImages = std::clamp(count, 1, kCells);
        // The list as it is at each step: removals normalise and may add fillers.
        for (std::size_t i = images.size(); i >= std::size_t(maxImages); --i) {
            // The bound is tested at each step because a removal can shorten the list by more than
            // one. With four images in one row and a limit of 2, i = 4 is past the end and entries
            // 3 and 2 are removed.
            if (i < images.size() && images[i]) {
                removeImageLocked(images[i], after);
                dropDeparted();
            }
        }
    }
    finish(after);
}

// --- paging ------------------------------------------------------------------------------------

std::array<int, 4> qvlImagesLayoutPositions::getPagingInfo()
{
    PositionsGuard lock(*this);
    const auto current = selected.lock();
    const int s = current ? current->proofIndex : 0;
    std::array<int, kCells> table;
    table.fill(-1);
    int n = 0;
    int first = std::numeric_limits<int>::max(), last = 0;
    for (const auto& entry : images) {
        if (!entry || entry->filler) continue;
        // Indexed by the full grid width, not by cellIndex, so the columns actually in use do not
        // affect the position.
        if (inGrid(*entry)) table[std::size_t(entry->row * kGridSide + entry->column)] = entry->proofIndex;
        ++n;
        first = std::min(first, entry->proofIndex);
        last = std::max(last, entry->proofIndex);
    }
    // Keeps the loops below inside the table.
    n = std::min(n, kCells);
    // The pages must fill the first n cells in row-major order.
    for (int i = 0; i < n; ++i)
        if (table[std::size_t(i)] == -1) return {1, 1, s, s};
    // Reached with one image in the first cell or with none; the stride needs two entries, so 1
    // stands in for it.
    if (n < 2) return {n, 1, s, s};
    // Negative when the proofs run backwards: 7, 5, 3 gives -2, while first and last are still 3
    // and 7.
    const int stride = table[1] - table[0];
    for (int i = 2; i < n; ++i)
        if (table[std::size_t(i)] - table[std::size_t(i - 1)] != stride) return {1, 1, s, s};
    return {n, stride, first, last};
}

// Returns -1 when only fillers or empty slots are left. Fillers are skipped because their index 0
// would otherwise win.
int qvlImagesLayoutPositions::getFirstProofIndex()
{
    PositionsGuard lock(*this);
    int first = -1;
    for (const auto& entry : images)
        if (entry && !entry->filler && (first < 0 || entry->proofIndex < first)) first = entry->proofIndex;
    return first;
}

} // namespace orvane
