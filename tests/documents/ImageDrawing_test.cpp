// An image in its layout cell, read back from a framebuffer: paper,
// frames, veil, progress and downloads; and the mouse over the cell.

#include <cstdlib>

#include <gtest/gtest.h>

#include "../tiles/gpu/GLTestSupport.h"
#include "DrawingFakes.h"
#include "support/PngFile.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {
namespace {

// The cell spans 50 to 150 in both directions, which leaves a margin of 50 pixels where frames and
// stray painting can be seen.
constexpr int kSize = 200;

/// A provider whose frame found `missing` tiles missing.
class MissingTiles : public test::PatternProvider {
public:
    using PatternProvider::PatternProvider;
    // Filled by the tests between frames. The getter hands out a pointer to this member, so the
    // next frame sees the change.
    std::vector<std::string> missing;
    const std::vector<std::string>* getMissingTiles() override { return &missing; }
};

// Keeps the calls as text in a single list, so that one comparison checks both the values and
// their order. setIcon(), setShowDownloadIcon() and release() leave no entry.
class RecordingProgress : public ImageProgressOverlay {
public:
    std::vector<std::string> calls;
    bool setIcon(double, double, double, double) override { return true; }
    void setShowDownloadIcon(bool) override {}
    void setShowPercentSign(bool show) override { calls.push_back(std::string("percentSign ") + (show ? "1" : "0")); }
    void release() override {}
    void setValue(int value) override { calls.push_back("value " + std::to_string(value)); }
    void setEnabled(bool enabled) override { calls.push_back(std::string("enabled ") + (enabled ? "1" : "0")); }
    void drawPercent(const qvlRect& rect) override
    {
        calls.push_back("draw " + std::to_string(int(rect.left)) + "," + std::to_string(int(rect.top)));
    }
};

// Draws one image into a framebuffer and reads the pixels back through rgb() and run(). Tests
// clear to a colour the expected painting does not use, so an untouched pixel keeps the clear
// colour and can be recognised.
class ImageDrawing : public test::GLTest {
protected:
    void SetUp() override
    {
        // The base has to run first, since the framebuffer needs the GL set-up it provides.
        GLTest::SetUp();
        frame = std::make_unique<test::Framebuffer>(kSize, kSize);
        drawn.view->holdImage(source);
        drawn.image->imageRect = {50, 50, 150, 150};
        proof = &drawn.layout->addProofImage(7);
    }
    /// The record the image draws through, in a window of the framebuffer's size.
    void useWindow() { drawn.image->getViewportRect()->windowRect = {0, 0, kSize, kSize}; }
    /// RGB of window pixel (x, y), y from the top.
    std::array<int, 3> rgb(int x, int y)
    {
        // The framebuffer's rows count from the bottom, so window row 0 is read from row 199.
        const auto p = frame->pixel(x, kSize - 1 - y);
        return {p[0], p[1], p[2]};
    }
    void clearTo(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void draw()
    {
        useWindow();
        drawn.image->drawInLayout(50, 50, true);
        // Without the environment variable nothing is written. The file is named after the running
        // test, so a test that draws several times uses the same name each time.
        if (const char* folder = std::getenv("ORVANE_SCREENSHOTS")) {
            const auto pixels = frame->read();
            // Rows are turned top to bottom and the alpha byte is dropped: four bytes are read for
            // a pixel and three written.
            std::vector<std::uint8_t> rows(std::size_t(kSize) * kSize * 3);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    for (int c = 0; c < 3; ++c)
                        rows[(std::size_t(y) * kSize + std::size_t(x)) * 3 + std::size_t(c)] = std::uint8_t(
                            pixels[(std::size_t(kSize - 1 - y) * kSize + std::size_t(x)) * 4 + std::size_t(c)]);
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            test::writePng(std::string(folder) + "/" + info->name() + ".png", kSize, kSize, 3, rows);
        }
    }
    /// How many pixels from (x, y) on, in steps of (dx, dy), pass the test.
    template <class Test>
    int run(int x, int y, int dx, int dy, Test test)
    {
        int n = 0;
        // The bounds are checked before the pixel is read, so a run ends at the window's edge. If
        // the first pixel fails the result is 0, which is how a missing frame is recognised.
        for (; x >= 0 && x < kSize && y >= 0 && y < kSize && test(rgb(x, y)); x += dx, y += dy) ++n;
        return n;
    }

    void TearDown() override
    {
        // As a member the framebuffer would otherwise live until the fixture's destructor, after
        // the base has taken GL down.
        frame.reset();
        GLTest::TearDown();
    }

    std::unique_ptr<test::Framebuffer> frame;
    // Declared before drawn so that it is destroyed after it: the view goes on using this
    // provider, as the tests that change its missing tiles show.
    MissingTiles source{256, 256, 64, 1};
    test::DrawnImage drawn;
    ProofImage* proof = nullptr;
};

// Thresholds leave room for rounding. White passes neither this test nor isGreen() because of its
// blue, and no colour passes both because their ranges for red do not meet.
bool isYellow(const std::array<int, 3>& c) { return c[0] > 150 && c[1] > 150 && c[2] < 100; }
bool isGreen(const std::array<int, 3>& c) { return c[0] < 100 && c[1] > 100 && c[2] < 100; }

TEST_F(ImageDrawing, aSubstrateShowsAsEightPixelSquaresOfGrey)
{
    proof->substrateURL = "kraft.tiles";
    clearTo(0, 0, 1);
    draw();
    // 12 columns and rows of 8 pixels from the cell's corner; the last 4 pixels are bare.
    for (int column = 0; column < 12; ++column)
        for (int row : {0, 5, 11}) {
            // The squares alternate between 0.4 and 0.6 of 255, which is 102 and 153. Column 0 in
            // row 5 has an odd sum and so is 153. Each is sampled 4 pixels in, away from its
            // edges.
            const int grey = (column + row) % 2 == 0 ? 102 : 153;
            const auto c = rgb(50 + column * 8 + 4, 50 + row * 8 + 4);
            EXPECT_NEAR(c[0], grey, 1) << column << "," << row;
            EXPECT_EQ(c[0], c[2]);
        }
    EXPECT_EQ(rgb(50 + 95, 60), rgb(50 + 94, 60)) << "the twelfth square ends at 96";
    EXPECT_EQ(rgb(50 + 96, 60), (std::array{0, 0, 255}));
    EXPECT_EQ(rgb(50 + 99, 60), (std::array{0, 0, 255}));
    EXPECT_EQ(rgb(60, 50 + 97), (std::array{0, 0, 255}));
    ASSERT_EQ(drawn.view->draws.size(), 1u);
    // The second number is 200 - 150 = 50. It equals the top edge only because the cell is centred
    // in the window.
    EXPECT_EQ(drawn.view->draws[0], (std::array{50, 50})) << "the cell's bottom edge from the window's bottom";
}

TEST_F(ImageDrawing, withoutASubstrateTheCellTakesTheViewsBackground)
{
    drawn.view->background = {1, 0, 0, 1};
    clearTo(0, 0, 1);
    draw();
    EXPECT_EQ(rgb(100, 100), (std::array{255, 0, 0}));
    EXPECT_EQ(rgb(49, 100), (std::array{0, 0, 255}));
    EXPECT_EQ(drawn.view->viewRect, (qvlRect{50, 50, 150, 150}));
    // The mouse tests set this same rectangle by hand, as they draw no frame.
    EXPECT_EQ(drawn.image->getViewportRect()->rect, (qvlRect{50, 50, 150, 150}));
}

TEST_F(ImageDrawing, theDropTargetFrameIsYellowAndSixteenPixelsWide)
{
    drawn.image->dropTarget = true; // neither selected nor among several images
    clearTo(1, 1, 1);
    draw();
    // The frame is centred on the cell's edge at 50, so it covers pixels 42 to 57, half of it
    // outside the cell.
    EXPECT_EQ(run(42, 100, 1, 0, isYellow), 16) << "across the left edge";
    EXPECT_FALSE(isYellow(rgb(41, 100)));
    EXPECT_FALSE(isYellow(rgb(100, 100)));
    EXPECT_EQ(run(100, 42, 0, 1, isYellow), 16) << "across the top edge";
}

TEST_F(ImageDrawing, theSelectionFrameIsGreenEightPixelsWideAndOnlyAmongSeveralImages)
{
    struct Case {
        int images;
        bool highlight, selected;
        int width;
    };
    // A width of 0 means no frame. The last three cases each take away one condition: several
    // images, the highlight, the selection.
    for (const Case& c : {Case{2, true, true, 8}, Case{1, true, true, 0}, Case{3, false, true, 0},
                          Case{2, true, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.images) + (c.highlight ? " highlight" : "") + (c.selected ? " selected" : ""));
        drawn.layout->count = c.images;
        drawn.layout->highlight = c.highlight;
        drawn.layout->selected = c.selected ? drawn.image : std::shared_ptr<qvlImg>();
        clearTo(1, 1, 1);
        draw();
        // Eight pixels centred on the edge at 50 are 46 to 53.
        EXPECT_EQ(run(46, 100, 1, 0, isGreen), c.width);
    }
}

TEST_F(ImageDrawing, currentAnnotationsVeilTheCell)
{
    drawn.image->enableOverdraw();
    // The member is a weak pointer, so this relies on enableOverdraw() having put a layer master
    // in place.
    const auto master = drawn.image->layerMaster.lock();
    auto node = std::make_shared<qvlAnnotationNode>();
    node->mReadOnly = true; // shown, not edited
    node->mItems.push_back(std::make_shared<qvlAnnotationBase>(master, "rect"));
    master->getAnnotationsLayer()->mCurrentNode = node;
    clearTo(0, 0, 1);
    // White is blended to 1 * 0.6 + 0.8 * 0.4 = 0.92, and 0.92 * 255 is 234.6, hence the 235
    // expected.
    draw();
    // White paper under (0.8, 0.8, 0.8) at 0.4.
    for (int c : rgb(100, 100)) EXPECT_NEAR(c, 235, 1);
    EXPECT_EQ(rgb(40, 100), (std::array{0, 0, 255})) << "the veil stays in the cell";

    // The node stays current but has no items left, and that alone has to remove the veil.
    node->mItems.clear();
    clearTo(0, 0, 1);
    draw();
    EXPECT_EQ(rgb(100, 100), (std::array{255, 255, 255}));
}

TEST_F(ImageDrawing, theProgressShowsWhenMoreThanThreeTilesAreMissing)
{
    auto progress = std::make_shared<RecordingProgress>();
    drawn.image->progress = progress;
    source.missing = {"a", "b", "c"};
    draw();
    EXPECT_TRUE(progress->calls.empty());
    source.missing.push_back("d");
    draw();
    // The value and the sign are set before the overlay is enabled and drawn, so the frame shows
    // the present count. The drawing starts at the cell's corner.
    EXPECT_EQ(progress->calls, (std::vector<std::string>{"value 4", "percentSign 0", "enabled 1", "draw 50,50"}));
}

TEST_F(ImageDrawing, nothingIsDrawnWhileItsFilesDownloadAndAnotherFrameIsAsked)
{
    drawn.image->enableOverdraw();
    const auto master = drawn.image->layerMaster.lock();
    // Each pass sets exactly one of the two flags, so either alone must hold back the drawing.
    for (bool profile : {true, false}) {
        drawn.image->sourceProfileMissing = profile;
        drawn.image->filesDownloading = !profile;
        master->flushDisplayRequest();
        master->sendRedraw();
        draw();
        EXPECT_TRUE(drawn.view->draws.empty());
        // The same steps after a complete frame, at the end of this test, leave needsDisplay()
        // false. A true value here therefore comes from the image asking again while it was drawn.
        master->flushDisplayRequest();
        EXPECT_TRUE(master->needsDisplay()) << (profile ? "profile" : "files");
    }
    drawn.image->sourceProfileMissing = drawn.image->filesDownloading = false;
    master->sendRedraw();
    draw();
    EXPECT_EQ(drawn.view->draws.size(), 1u);
    master->flushDisplayRequest();
    EXPECT_FALSE(master->needsDisplay()) << "a complete frame asks for no other";
}

TEST_F(ImageDrawing, aCellWithoutRendererStillGetsItsFrame)
{
    drawn.view->image.reset();
    drawn.image->dropTarget = true;
    clearTo(0, 0, 1);
    draw();
    EXPECT_TRUE(drawn.view->draws.empty());
    EXPECT_TRUE(isYellow(rgb(50, 100)));
    // Only the frame is painted: with no renderer the inside keeps the clear colour and gets no
    // paper either.
    EXPECT_EQ(rgb(100, 100), (std::array{0, 0, 255}));
}

TEST_F(ImageDrawing, aCompareWithoutTheSecondViewLeavesTheCellUnpainted)
{
    test::DrawnImage second;
    // The first image and its view are complete, yet they must not be shown in place of the
    // comparison.
    second.image->imageView = nullptr;
    drawn.image->secondImage = second.image;
    drawn.image->showSecondImage = true;
    clearTo(0, 0, 1);
    draw();
    EXPECT_EQ(rgb(100, 100), (std::array{0, 0, 255}));
    EXPECT_TRUE(drawn.view->draws.empty());
}

TEST_F(ImageDrawing, theInitialisingCellIsWhite)
{
    clearTo(0, 0, 1);
    // Needed here because this test calls the image directly and does not go through draw(), which
    // would set the window.
    useWindow();
    drawn.image->drawInitialising(50, 50, 150, 150);
    EXPECT_EQ(rgb(100, 100), (std::array{255, 255, 255}));
    EXPECT_EQ(rgb(45, 100), (std::array{0, 0, 255}));
}

// ---------------------------------------------------------------------------
// The mouse

class ImageMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No frame is drawn in this fixture, so the rectangle the mouse is tested against has to
        // be filled in by hand.
        drawn.image->getViewportRect()->rect = {50, 50, 150, 150};
        // Panning and passing events to the view need a selected image. Tests of the unselected
        // case reset this themselves.
        drawn.layout->selected = drawn.image;
    }
    // The types used here are 0 for a left press, 1 for its release, 2 for a move and 4 for a
    // right press.
    bool mouse(int type, int x, int y) { return drawn.image->handleMouse(type, x, y, 0, 0); }
    test::DrawnImage drawn;
};

TEST_F(ImageMouse, aRightPressInsideBuildsTheMenuAndSelectsAnUnselectedImage)
{
    EXPECT_FALSE(mouse(4, 20, 20)) << "outside";
    EXPECT_FALSE(drawn.layout->called("buildImageContextMenu"));
    EXPECT_TRUE(mouse(4, 60, 60));
    EXPECT_TRUE(drawn.layout->called("buildImageContextMenu"));
    EXPECT_FALSE(drawn.layout->called("action selectImgById(7)")) << "already selected";

    drawn.layout->selected.reset();
    EXPECT_TRUE(mouse(4, 60, 60));
    EXPECT_TRUE(drawn.layout->called("action selectImgById(7)"));
}

TEST_F(ImageMouse, aLeftDragPansTheView)
{
    EXPECT_FALSE(mouse(2, 70, 70)) << "a move without a press";
    EXPECT_TRUE(drawn.view->pans.empty());
    EXPECT_FALSE(mouse(0, 10, 10)) << "a press outside";
    EXPECT_FALSE(mouse(2, 70, 70));

    EXPECT_TRUE(mouse(0, 60, 60));
    EXPECT_TRUE(mouse(2, 70, 65));
    EXPECT_TRUE(mouse(2, 75, 75));
    mouse(1, 75, 75);
    EXPECT_FALSE(mouse(2, 90, 90));
    // Each pan is measured from the previous point, with y counted upwards. From (60, 60) to (70,
    // 65) gives 10 and -5, then on to (75, 75) gives 5 and -10.
    EXPECT_EQ(drawn.view->pans, (std::vector<std::array<double, 2>>{{10, -5}, {5, -10}}));
}

TEST_F(ImageMouse, theViewTakesWhatItHandles)
{
    drawn.view->takesMouse = true;
    EXPECT_TRUE(mouse(0, 60, 60));
    // A press the view has taken must not also start a pan.
    EXPECT_FALSE(drawn.image->dragging);
}

TEST_F(ImageMouse, aLeftPressOnAnUnselectedImageAsksForItsSelection)
{
    drawn.layout->selected.reset();
    // The view would accept any press, so the false below shows that it was not asked.
    drawn.view->takesMouse = true;
    EXPECT_FALSE(mouse(0, 60, 60)) << "the view of an unselected image is not asked";
    EXPECT_TRUE(drawn.layout->called("action selectImgById(7)"));
    // Cleared so that the list holds only what follows: neither a press outside nor a plain move
    // may ask for the selection.
    drawn.layout->calls.clear();
    mouse(0, 10, 10);
    mouse(2, 60, 60);
    EXPECT_TRUE(drawn.layout->calls.empty());
}

TEST_F(ImageMouse, deactivatingDropsTheImagesPanelGroupAndSelection)
{
    // The layout reports this as its panel's group, and the image has to remove it by that name.
    drawn.layout->panel = "channels";
    drawn.image->deactivate();
    EXPECT_TRUE(drawn.layout->called("removeGroup channels"));
}

} // namespace
} // namespace orvane
