/*
 * Checks the free functions behind the image views: finding and restoring a stored position,
 * fitting an image, releasing places in the layout, and deciding what magnification names, keys
 * and presses do. They work on plain values and a viewerConfig, so no view or window is built.
 */
#include "viewer/ImageViews.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The pan of 10, 20 and the cell at row 1, column 2 are fixed and non-zero, so a test can tell a
// value that was kept from one that was reset.
std::unique_ptr<imagePositionEntry> entry(const std::string& url, int id, float zoom, int index)
{
    auto e = newImagePosition();
    e->url = url;
    e->proofImageID = id;
    e->zoomFactor = zoom;
    e->x = 10;
    e->y = 20;
    e->indexInLayout = index;
    e->row = 1;
    e->column = 2;
    return e;
}

TEST(ImageViews, RestoredEntryAndZoom)
{
    viewerConfig config;
    config.imagePositions.push_back(entry("a", 7, 2.0f, 0));
    config.imagePositions.push_back(entry("b", 8, 3.0f, 1));
    config.imagePositions.push_back(entry("a2", 7, 0.5f, 2));
    const imagePositionEntry* found = findImagePosition(config, 7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->url, "a2"); // the later entry wins
    EXPECT_EQ(findImagePosition(config, 9), nullptr);

    // The stored zoom is 0.5. A fit zoom 0.0009 away counts as the same, so the view returns to
    // fit mode (-1) with no centre; at 0.002 away the stored zoom and centre are used.
    const RestoredZoom nearFit = restoredZoom(*found, 0.5009f);
    EXPECT_EQ(nearFit.zoom, -1.0f);
    EXPECT_FALSE(nearFit.centre);
    const RestoredZoom own = restoredZoom(*found, 0.502f);
    EXPECT_EQ(own.zoom, 0.5f);
    ASSERT_TRUE(own.centre);
    EXPECT_EQ(*own.centre, (std::array<float, 2>{10, 20}));

    // The tighter side decides: 800 / 1600 = 0.5 against 600 / 600 = 1, then 600 / 1200 = 0.5
    // against 800 / 400 = 2. An image without width has no ratio and gives -1.
    EXPECT_FLOAT_EQ(fitZoom(800, 600, 1600, 600), 0.5f);
    EXPECT_FLOAT_EQ(fitZoom(800, 600, 400, 1200), 0.5f);
    EXPECT_EQ(fitZoom(800, 600, 0, 100), -1.0f);
}

TEST(ImageViews, EntriesOutsideTheLayoutGiveUpTheirPlace)
{
    viewerConfig config;
    config.imagePositions.push_back(entry("a", 1, 2.0f, 0));
    config.imagePositions.push_back(entry("b", 2, 3.0f, 1));
    // Image "a" is not among the listed urls: it loses its index and cell but keeps zoom and pan
    // for a later return.
    releaseDepartedPositions(config, {"b", ""});
    const imagePositionEntry& a = *config.imagePositions[0];
    EXPECT_EQ(a.indexInLayout, -1);
    EXPECT_EQ(a.row, 0);
    EXPECT_EQ(a.column, 0);
    EXPECT_EQ(a.zoomFactor, 2.0f);
    EXPECT_EQ(a.x, 10.0f);
    const imagePositionEntry& b = *config.imagePositions[1];
    EXPECT_EQ(b.indexInLayout, 1);
    EXPECT_EQ(b.row, 1);
}

TEST(ImageViews, MagnificationIsComparedExactly)
{
    // The match is case-sensitive, and text that matches no name leaves the magnification as it
    // is.
    for (const auto& [text, kind] :
         {std::pair{"Best Fit", Magnification::bestFit}, std::pair{"Life Size", Magnification::lifeSize},
          std::pair{"Actual Pixels", Magnification::actualPixels}, std::pair{"best fit", Magnification::keep},
          std::pair{"LIFE SIZE", Magnification::keep}, std::pair{"", Magnification::keep}})
        EXPECT_EQ(magnificationOf(text), kind) << text;
}

TEST(ImageViews, EscapeLeavesFullScreenOnly)
{
    bool handled = false;
    EXPECT_EQ(keyAction(kEscapeKey, false, handled), "restoreFloatingViewer()");
    EXPECT_TRUE(handled);
    // With the second argument true there is no script to run, yet Escape still counts as handled
    // and is not passed on to the view.
    EXPECT_EQ(keyAction(kEscapeKey, true, handled), "");
    EXPECT_TRUE(handled);
    EXPECT_EQ(keyAction('a', false, handled), "");
    EXPECT_FALSE(handled); // the view gets it
}

TEST(ImageViews, PressesAndTheContextMenu)
{
    // The corners go top, left, bottom, right: y runs from 100 to 519 and x from 50 to 320. The
    // top left corner (50, 100) is inside, while x = 320 and y = 519 are already outside.
    const qvlRect menu{100, 50, 419 + 100, 50 + 270};
    struct Case {
        int kind;
        double x, y;
        bool closes;
    };
    // Of the kinds tried, just a left press outside closes the menu; a right press, a move or a
    // release at the same point 10, 10 leaves it open.
    for (const Case& c : {Case{mouseLeftDown, 10, 10, true}, Case{mouseLeftDown, 60, 150, false},
                          Case{mouseLeftDown, 50, 100, false}, Case{mouseLeftDown, 320, 150, true},
                          Case{mouseLeftDown, 60, 519, true}, Case{mouseRightDown, 10, 10, false},
                          Case{mouseMove, 10, 10, false}, Case{mouseLeftUp, 10, 10, false}}) {
        EXPECT_EQ(pressClosesContextMenu(c.kind, menu, c.x, c.y), c.closes) << c.kind << " " << c.x << "," << c.y;
    }
}

} // namespace
} // namespace orvane
