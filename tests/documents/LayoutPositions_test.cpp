// The layout's grid: normalising, row and column capacity, cell rectangles,
// the drag preview, placing, replacing and removing images, the image cap
// and the paging run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LayoutFakes.h"

using namespace orvane;
using orvane::test::makeTestLayout;
using orvane::test::TestLayout;
using orvane::test::wasClosed;

namespace {

// Builds small fake layouts cell by cell, runs one grid operation on them and compares the
// resulting image list, mostly as the one-line text that grid() gives. Images put straight into
// the list carry raw rows and columns, so a test that needs closed gaps, fillers and numbers
// normalises first. The drag tests also lay the grid out before they hover, because the hit test
// works on cell rectangles in pixels. Selection, closing of images and recorded calls are checked
// beside the grid, and the last test runs a removal on a second thread against the positions lock.
struct Cell {
    int row, column;
};

// Puts the images in the order given and does not normalise, so gaps such as columns 0 and 2
// survive until the caller closes them.
std::shared_ptr<TestLayout> layoutWith(std::initializer_list<Cell> cells)
{
    auto layout = makeTestLayout();
    for (const Cell& c : cells) layout->put(c.row, c.column);
    return layout;
}

} // namespace

TEST(LayoutGrid, normalisingClosesGapsFillsHolesAndRenumbers)
{
    const struct {
        std::vector<Cell> cells;
        // Entries stand in list order as row,column#number, where the number is row * columns +
        // column. A trailing f marks a filler, d the drop target, and a lone - an empty entry. In
        // the fourth case (1,1) in a grid of two columns gets 1 * 2 + 1 = 3 and stays first in the
        // list, with the fillers appended after the real images.
        std::string grid;
    } cases[] = {
        {{{0, 0}, {0, 2}}, "0,0#0 0,1#1"},
        {{{0, 0}, {0, 1}, {1, 0}}, "0,0#0 0,1#1 1,0#2 1,1#3f"},
        {{{2, 1}, {2, 3}}, "0,0#0 0,1#1"},
        {{{1, 1}, {0, 0}}, "1,1#3 0,0#0 0,1#1f 1,0#2f"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        auto layout = makeTestLayout();
        for (const Cell& cell : c.cells) layout->put(cell.row, cell.column);
        // Rows and columns without an image vanish: images at (2,1) and (2,3) end at (0,0) and
        // (0,1). A hole in a used row is filled instead, as (1,1) is in the second case.
        layout->normaliseGrid();
        EXPECT_EQ(layout->grid(), c.grid);
        // Normalising again drops the fillers it made and makes them anew.
        layout->normaliseGrid();
        EXPECT_EQ(layout->grid(), c.grid);
    }

    // A filler whose row empties is dropped with it.
    auto layout = layoutWith({{0, 0}, {0, 1}, {1, 0}});
    layout->normaliseGrid();
    // Entry 2 is the real image at (1,0). Without it row 1 holds just the filler at (1,1), and a
    // filler does not keep a row alive.
    layout->removeImage(layout->images[2]);
    EXPECT_EQ(layout->grid(), "0,0#0 0,1#1");
}

TEST(LayoutGrid, aRowOrColumnIsFullAtEightOrAtSevenInAnEightRowGrid)
{
    auto eight = makeTestLayout();
    // A single row of eight is full by the plain limit. Its columns hold one image each, so column
    // 0 is not.
    for (int c = 0; c < 8; ++c) eight->put(0, c);
    EXPECT_TRUE(eight->isRowFull(0));
    EXPECT_FALSE(eight->isRowFull(1));
    EXPECT_FALSE(eight->isColumnFull(0));

    // Eight rows: seven images fill a row. Eight stay full: a gap there
    // would make a ninth column.
    auto tall = makeTestLayout();
    for (int c = 0; c < 6; ++c) tall->put(0, c);
    // Together with row 0 this makes eight rows, which lowers the row limit from eight to seven.
    // The loop starts at 1 because (0,0) is already taken.
    for (int r = 1; r < 8; ++r) tall->put(r, 0);
    EXPECT_FALSE(tall->isRowFull(0)) << "six";
    tall->put(0, 6);
    EXPECT_TRUE(tall->isRowFull(0)) << "seven";
    EXPECT_FALSE(tall->isRowFull(1));
    tall->put(0, 7);
    EXPECT_TRUE(tall->isRowFull(0)) << "eight";
    EXPECT_EQ(tall->getRowCount(), 8);
    EXPECT_EQ(tall->getColumnCount(), 8);
    // Column 0 holds an image in each of the eight rows, while column 1 has just the one at (0,1).
    EXPECT_TRUE(tall->isColumnFull(0));
    EXPECT_FALSE(tall->isColumnFull(1));
}

TEST(LayoutGrid, cellRectanglesDivideTheAreaLessTheInsets)
{
    auto layout = makeTestLayout();
    // The arguments run top, left, bottom, right, so this area is 600 high and 1000 wide. A layout
    // without images yields no rectangles, and no division by zero rows.
    EXPECT_TRUE(layout->computeCellRects(0, 0, 600, 1000).empty());

    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) layout->put(r, c);
    const std::vector<qvlRect> cells = layout->computeCellRects(0, 0, 600, 1000);
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_NEAR(cells[0].width(), 1000.0 / 3, 1e-4);
    EXPECT_DOUBLE_EQ(cells[0].height(), 300);
    // Index 3 is the first cell of the second row, so its top is one cell height down: 600 / 2 =
    // 300.
    EXPECT_DOUBLE_EQ(cells[3].top, 300);
    EXPECT_NEAR(cells[5].left, 2000.0 / 3, 1e-3);
    EXPECT_NEAR(cells[5].right, 1000, 1e-3);

    // Relative to the rectangle's corner, inside the insets; an empty entry
    // gets no rectangle.
    layout->gridInsets = {10, 20, 30, 40};
    layout->images.insert(layout->images.begin() + 1, nullptr);
    const std::vector<qvlRect> inset = layout->computeCellRects(100, 100, 700, 1100);
    // Seven entries give six rectangles, so after the empty entry a rectangle's index is one less
    // than its image's list index.
    ASSERT_EQ(inset.size(), 6u);
    EXPECT_DOUBLE_EQ(inset[0].top, 10);
    EXPECT_DOUBLE_EQ(inset[0].left, 20);
    EXPECT_DOUBLE_EQ(inset[0].height(), 280);
    EXPECT_DOUBLE_EQ(inset[0].width(), 940.0f / 3);
}

TEST(LayoutGrid, aDragMarksTheHoveredCellOrOpensAGapForItself)
{
    auto layout = layoutWith({{0, 0}, {0, 1}});
    layout->normaliseGrid();
    // Height comes first: 600 high and 800 wide gives two cells of 400 x 600, the second spanning
    // x 400 to 800. Hovering uses these rectangles, so the layout is repeated below after a gap
    // opens or closes.
    layout->layOut(600, 800);
    const auto second = layout->images[1];

    layout->insertImage(600, 300); // the middle of the second cell
    EXPECT_EQ(layout->getDropTarget(), second);
    EXPECT_EQ(layout->grid(), "0,0#0 0,1#1d");

    // Its left eighth: a placeholder takes its column, it moves right.
    testing::internal::CaptureStderr();
    // The left eighth of the second cell is x 400 to 450. The placeholder is appended to the list
    // at column 1, which is why the image moved to column 2 stands before it in the text.
    layout->insertImage(410, 300);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(second->dropTarget) << "an opened image's mark is cleared";
    EXPECT_EQ(layout->grid(), "0,0#0 0,2#2 0,1#1d");
    EXPECT_NE(log.find("changed from r=0 c=1 to   r=0 c=2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("inserted horizontally at r=0 c=1\n"), std::string::npos) << log;
    const auto placeholder = layout->getDropTarget();
    ASSERT_TRUE(placeholder);
    // An empty cache folder tells a placeholder from an opened image, and decides whether leaving
    // it removes the entry or just clears its mark.
    EXPECT_TRUE(placeholder->cacheFolder.empty());

    // Inside the placeholder nothing changes; out of it, it goes.
    layout->layOut(600, 800);
    // Three columns are now 800 / 3 = 266.7 wide, so the placeholder covers x 267 to 533 and 400
    // is its middle.
    layout->insertImage(400, 300);
    EXPECT_EQ(layout->getDropTarget(), placeholder);
    // The first cell ends at 266.7 and its left eighth at 33.3, so x = 100 marks the image itself.
    // The abandoned placeholder goes and the second image returns to column 1.
    layout->insertImage(100, 300);
    EXPECT_EQ(layout->grid(), "0,0#0d 0,1#1");

    // The lower eighth inserts a row below; outside every cell only the old
    // target is handled.
    layout->layOut(600, 800);
    testing::internal::CaptureStderr();
    // With cells 600 high the lower eighth starts at y = 525. The placeholder goes below the
    // hovered column, at (1,1), and normalising adds a filler at (1,0) to complete the new row.
    layout->insertImage(600, 590);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("inserted vertically at r=1 c=1\n"), std::string::npos);
    EXPECT_EQ(layout->grid(), "0,0#0 0,1#1 1,1#3d 1,0#2f");
    layout->layOut(600, 800);
    // No cell is hit, so no new target is set. Removing the placeholder empties row 1, and its
    // filler leaves with it.
    layout->insertImage(-5, -5);
    EXPECT_EQ(layout->grid(), "0,0#0 0,1#1");
    EXPECT_FALSE(layout->getDropTarget());
}

TEST(LayoutGrid, aFullRowTakesNoHorizontalGap)
{
    auto layout = makeTestLayout();
    for (int c = 0; c < 8; ++c) layout->put(0, c);
    layout->normaliseGrid();
    layout->layOut(100, 800); // cells of 100 x 100
    testing::internal::CaptureStderr();
    // The second cell spans x 100 to 200, so its left eighth ends at 112.5. With eight images in
    // the row a ninth column is refused, and the hover falls back to marking the image.
    layout->insertImage(102, 50); // the left eighth of the second cell
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(layout->getDropTarget(), layout->images[1]);
    EXPECT_EQ(layout->images.size(), 8u);
}

TEST(LayoutGrid, placingRemovesTheProofsEarlierImageAndSelectsWhenNoneIs)
{
    auto layout = makeTestLayout();
    auto first = std::make_shared<test::RecordingImage>(layout);
    layout->placeImageAt(first, 5, 0, 0);
    // Nothing was selected before, so the first image placed becomes the selection; the second one
    // below leaves it alone.
    EXPECT_EQ(layout->getSelected(), first);
    EXPECT_TRUE(layout->called("updateImageControls"));

    auto second = std::make_shared<test::RecordingImage>(layout);
    layout->placeImageAt(second, 6, 0, 1);
    EXPECT_EQ(layout->getSelected(), first);
    EXPECT_EQ(layout->grid(), "0,0#0 0,1#1");

    // Proof 5 again at (0, 2): its earlier image in column 0 goes, the grid
    // closes, and the target moves left with it.
    auto again = std::make_shared<test::RecordingImage>(layout);
    layout->placeImageAt(again, 5, 0, 2);
    EXPECT_TRUE(wasClosed(*first));
    EXPECT_EQ(layout->grid(), "0,0#0 0,1#1");
    // The list is now the image of proof 6 and then this one: the first went from column 0, so
    // columns 1 and 2 became 0 and 1.
    EXPECT_EQ(layout->images[1], again);
    EXPECT_EQ(layout->getSelected(), second) << "the first remaining image is selected";

    // A negative target shifts the grid to make room.
    auto left = std::make_shared<test::RecordingImage>(layout);
    layout->placeImageAt(left, 9, 0, -1);
    // Column -1 pushes both existing images one column right, to 1 and 2, and the new image takes
    // column 0. It is still last in the list, so list order and grid order differ.
    EXPECT_EQ(layout->grid(), "0,1#1 0,2#2 0,0#0");
}

TEST(LayoutGrid, replacingKeepsTheCellAndTheSelection)
{
    auto layout = layoutWith({{0, 0}, {0, 1}});
    layout->images[0]->proofIndex = 1;
    layout->images[1]->proofIndex = 2;
    layout->normaliseGrid();
    const auto old = std::static_pointer_cast<test::RecordingImage>(layout->images[1]);
    // The image to be replaced must be the selected one, or the test could not show the selection
    // passing to its successor.
    layout->selectImage(old);

    auto fresh = std::make_shared<test::RecordingImage>(layout);
    EXPECT_TRUE(layout->replaceImageAt(fresh, 7, 0, 1));
    EXPECT_EQ(layout->images[1], fresh);
    EXPECT_EQ(fresh->proofIndex, 7);
    EXPECT_EQ(fresh->cellIndex, 1);
    EXPECT_EQ(layout->getSelected(), fresh);
    EXPECT_FALSE(wasClosed(*old)) << "released, not closed";

    auto nowhere = std::make_shared<test::RecordingImage>(layout);
    // No image stands at (3,3), so the call reports false and adds nothing to the list.
    EXPECT_FALSE(layout->replaceImageAt(nowhere, 8, 3, 3));
    EXPECT_EQ(layout->images.size(), 2u);
}

TEST(LayoutGrid, removingTheSelectedImageSelectsTheFirstRemaining)
{
    auto layout = layoutWith({{0, 0}, {0, 1}, {0, 2}});
    layout->normaliseGrid();
    const auto middle = std::static_pointer_cast<test::RecordingImage>(layout->images[1]);
    layout->selectImage(middle);
    // Forgets the calls made by selecting, so the button update found below can come from the
    // removal alone.
    layout->calls.clear();

    layout->removeImage(middle);
    EXPECT_TRUE(wasClosed(*middle));
    EXPECT_EQ(layout->grid(), "0,0#0 0,1#1");
    EXPECT_EQ(layout->getSelected(), layout->images[0]);
    EXPECT_TRUE(layout->called("updateLinkImagesButton"));

    // Removing an unselected image keeps the selection; one not in the list
    // changes nothing.
    layout->removeImage(layout->images[1]);
    EXPECT_EQ(layout->getSelected(), layout->images[0]);
    auto stranger = std::make_shared<test::RecordingImage>(layout);
    layout->removeImage(stranger);
    // -1 means the image was not in the list. The stranger is not closed either, so it stays
    // usable by its holder.
    EXPECT_EQ(layout->takeImage(stranger, false), -1);
    EXPECT_FALSE(wasClosed(*stranger));
    EXPECT_EQ(layout->images.size(), 1u);

    layout->removeImage(layout->images[0]);
    // With no image left to fall back on, the selection becomes empty instead of keeping the
    // removed image.
    EXPECT_FALSE(layout->getSelected());
}

TEST(LayoutGrid, takingWithTheSlotKeptLeavesAnEmptyEntry)
{
    auto layout = layoutWith({{0, 0}, {0, 1}});
    layout->normaliseGrid();
    const auto first = std::static_pointer_cast<test::RecordingImage>(layout->images[0]);
    layout->selectImage(first);
    layout->otherImage = first;

    EXPECT_EQ(layout->takeImage(first, true), 0);
    // The slot stays as an empty entry and the grid is not closed, so the second image keeps
    // column 1 and number 1 and the list indices do not shift.
    EXPECT_EQ(layout->grid(), "- 0,1#1");
    EXPECT_TRUE(wasClosed(*first));
    EXPECT_FALSE(layout->getSelected());
    // The test still holds the image through its own pointer, so the reference expires because the
    // layout reset it, not because the image died.
    EXPECT_TRUE(layout->otherImage.expired());
    EXPECT_FALSE(layout->holdsImage(*first)) << "its late files are dropped";
    EXPECT_EQ(layout->takeImageAt(0, true), -1) << "an empty entry";
    // Index 5 lies past the end of a two-entry list and gives the same -1 as an empty slot.
    EXPECT_EQ(layout->takeImageAt(5, false), -1);
    EXPECT_EQ(layout->getRowCount(), 1) << "empty entries are skipped";
}

TEST(LayoutGrid, theImageCapIsOneToSixtyFour)
{
    const struct {
        int asked, stored;
    } caps[] = {{0, 1}, {-3, 1}, {1, 1}, {12, 12}, {64, 64}, {100, 64}};
    for (const auto& c : caps) {
        auto layout = makeTestLayout();
        layout->setMaxImages(c.asked);
        EXPECT_EQ(layout->maxImages, c.stored) << c.asked;
    }

    auto layout = layoutWith({{0, 0}, {0, 1}, {0, 2}});
    layout->normaliseGrid();
    layout->selectImage(layout->images[2]);
    layout->setMaxImages(1);
    // Lowering the cap below the current count removes the surplus from the end at once. The
    // selected third image is among them, so the selection falls to the first.
    EXPECT_EQ(layout->grid(), "0,0#0");
    EXPECT_EQ(layout->getSelected(), layout->images[0]);
}

TEST(LayoutGrid, pagingInfoIsAnArithmeticRunOrTheSelectedPage)
{
    const struct {
        std::vector<std::array<int, 4>> images; // row, column, proof index, filler
        int selected;
        // Count, step, first page, last page. Pages 4, 6, 8 give {3, 2, 4, 8}; 4, 6, 9 have
        // unequal steps, so the answer is the selected page alone as {1, 1, 4, 4}. The run follows
        // grid order, not list order: 8 listed before 2 still gives {2, 6, 2, 8}. In the two cases
        // with fillers the result is the selected page.
        std::array<int, 4> info;
    } cases[] = {
        {{{0, 0, 4, 0}, {0, 1, 6, 0}, {0, 2, 8, 0}}, 1, {3, 2, 4, 8}},
        {{{0, 0, 4, 0}, {0, 2, 7, 0}, {0, 1, 0, 1}}, 1, {1, 1, 7, 7}},
        {{{0, 0, 4, 0}, {0, 1, 6, 0}, {0, 2, 9, 0}}, 0, {1, 1, 4, 4}},
        {{{0, 0, 3, 0}}, 0, {1, 1, 3, 3}},
        {{{0, 1, 8, 0}, {0, 0, 2, 0}}, 0, {2, 6, 2, 8}},
        {{{1, 0, 5, 0}, {0, 0, 4, 0}, {0, 1, 0, 1}, {1, 1, 0, 1}}, 0, {1, 1, 5, 5}},
    };
    for (const auto& c : cases) {
        auto layout = makeTestLayout();
        for (const auto& [row, column, page, filler] : c.images) layout->put(row, column, page)->filler = filler;
        layout->selectImage(layout->images[std::size_t(c.selected)]);
        EXPECT_EQ(layout->getPagingInfo(), c.info) << layout->grid();
    }
    auto empty = makeTestLayout();
    // Without images the step is still 1 while the count is 0, and the first proof index is -1,
    // since 0 could be a real page.
    EXPECT_EQ(empty->getPagingInfo(), (std::array<int, 4>{0, 1, 0, 0}));
    EXPECT_EQ(empty->getFirstProofIndex(), -1);
    auto two = layoutWith({{0, 0}, {0, 1}});
    two->images[0]->proofIndex = 5;
    two->images[1]->proofIndex = 3;
    // The smaller index wins although its image stands second in the list and in the grid.
    EXPECT_EQ(two->getFirstProofIndex(), 3);
}

TEST(LayoutGrid, listChangesWaitForTheHolderOfThePositionsLock)
{
    auto layout = layoutWith({{0, 0}, {0, 1}});
    layout->normaliseGrid();
    const auto second = layout->images[1];
    std::atomic<bool> removed{false};
    // Declared outside the locked block so that the join comes after the lock is released. Joining
    // inside would wait for a thread that itself waits for the lock.
    std::thread change;
    {
        // A delivery on another thread holds the lock.
        myMutexLock lock(layout->positionsLock);
        change = std::thread([&] {
            layout->removeImage(second);
            removed = true;
        });
        // Gives the other thread time to reach the lock. If it starts late the flag is still
        // false, so slow scheduling cannot fail the checks that follow.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(removed);
        EXPECT_EQ(layout->images.size(), 2u);
    }
    change.join();
    EXPECT_TRUE(removed);
    EXPECT_EQ(layout->images.size(), 1u);
}
