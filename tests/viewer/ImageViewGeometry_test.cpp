/*
 * Checks the arithmetic that links zoom, origin, rotation and margins, on views that have an image
 * size but no window and no GL context. The expected numbers follow from one relation: the view
 * shows its own size divided by the zoom, in image pixels, starting at the origin. clampOrigin
 * then brings the origin back into the image and works out the margins. The last test replaces the
 * pre-render pass through a global factory and reads the order of the calls the view makes to it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tiles/TilesCaching.h"
#include "viewer/ViewerTestSupport.h"

using namespace orvane;
using orvane::test::CountingView;
using orvane::test::FlatProvider;
using orvane::test::giveImageOfSize;

namespace {

// The image is given before the view's size. It carries a size and no provider; tests that need a
// resolution attach a FlatProvider afterwards.
std::shared_ptr<CountingView> viewOf(int imageWidth, int imageHeight, double viewWidth, double viewHeight)
{
    auto view = std::make_shared<CountingView>(nullptr);
    giveImageOfSize(*view, imageWidth, imageHeight);
    view->setViewSize(viewWidth, viewHeight);
    return view;
}

} // namespace

TEST(ImageViewGeometry, fitCentresTheNarrowAxisOnly)
{
    auto view = viewOf(4000, 2000, 800, 800);
    // -1 asks for the fit: the smaller of 800 / 4000 = 0.2 and 800 / 2000 = 0.4. At 0.2 the image
    // is 400 high, which leaves (800 - 400) / 2 = 200 above and below.
    ASSERT_TRUE(view->setZoom(-1));
    EXPECT_FLOAT_EQ(view->zoom, 0.2f);
    EXPECT_TRUE(view->fitMode);
    EXPECT_EQ(view->redrawRequests, 1);
    view->clampOrigin();
    EXPECT_EQ(view->imageOffset[0], 0);
    EXPECT_EQ(view->imageOffset[1], 200);
    EXPECT_EQ(view->originX, 0);
    EXPECT_EQ(view->originY, 0);
    const ViewRectEx rect = view->getViewRectEx(true);
    EXPECT_FLOAT_EQ(rect.zoom, 0.2f);
    // The zoom is a float: 0.2 is a little off.
    EXPECT_NEAR(rect.marginY, 200, 1e-4);
    EXPECT_NEAR(rect.adjustedHeight, 400, 1e-4);
    // The margin counts in view pixels and this value in image pixels: 200 / 0.2 = 1000.
    EXPECT_NEAR(rect.adjustedY, 1000, 1e-3) << "moved in by the margin over the zoom";

    // Turned a quarter, the tall image fits its height to the view's width.
    view->setRotation(90);
    ASSERT_TRUE(view->setZoom(-1));
    EXPECT_FLOAT_EQ(view->zoom, 0.2f);
    view->clampOrigin();
    // The sides have changed places: the image is now 400 wide and 800 high on the view, so the
    // margin of 200 moves to x.
    EXPECT_EQ(view->imageOffset[0], 200);
    EXPECT_EQ(view->imageOffset[1], 0);
}

TEST(ImageViewGeometry, zoomValuesAndTheirMeanings)
{
    auto view = viewOf(4000, 4000, 800, 800);
    FlatProvider provider(4000, 4000, {0, 0, 0, 0}, 300);
    view->image->provider = &provider;

    // An odd starting zoom, so that a zoomBy(1) which merely multiplied would stay at 0.37.
    view->setZoom(0.37f);
    EXPECT_TRUE(view->zoomBy(1));
    EXPECT_FLOAT_EQ(view->zoom, 1.0f) << "zoomBy(1) is zoom 1 whatever the zoom was";
    EXPECT_TRUE(view->zoomBy(2));
    EXPECT_FLOAT_EQ(view->zoom, 2.0f);

    // Physical size: the display's 72 dpi (Xvfb and the test's fake display
    // report no size) over the image's 300.
    EXPECT_TRUE(view->setZoom(0));
    // 72 / 300 = 0.24 is physical scale 1, and setPhysicalZoom(2) below doubles it to 0.48.
    EXPECT_FLOAT_EQ(view->zoom, 72.0f / 300.0f);
    EXPECT_FLOAT_EQ(view->getPhysicalScale(), 1.0f);
    EXPECT_TRUE(view->setPhysicalZoom(2));
    EXPECT_FLOAT_EQ(view->zoom, 2 * 72.0f / 300.0f);
    // -1 means the fit here as well and is no factor: 800 / 4000 = 0.2.
    EXPECT_TRUE(view->zoomBy(-1));
    EXPECT_FLOAT_EQ(view->zoom, 0.2f);

    auto empty = std::make_shared<CountingView>(nullptr);
    EXPECT_FALSE(empty->setZoom(1)) << "no image, no zoom";
}

TEST(ImageViewGeometry, anImageWithoutResolutionCountsAs72Dpi)
{
    auto view = viewOf(1000, 1000, 500, 500);
    FlatProvider provider(1000, 1000, {0, 0, 0, 0}, 0);
    view->image->provider = &provider;
    // With the 0 taken as 72 the zoom is 72 / 72 = 1. Dividing by the 0 would give infinity and
    // spoil the origin as well.
    ASSERT_TRUE(view->setZoom(0));
    EXPECT_TRUE(std::isfinite(view->zoom));
    EXPECT_FLOAT_EQ(view->zoom, 1.0f);
    EXPECT_TRUE(std::isfinite(view->originX) && std::isfinite(view->originY));
}

TEST(ImageViewGeometry, zoomKeepsThePointAtTheCentre)
{
    auto view = viewOf(4000, 4000, 800, 800);
    view->setZoom(1);
    view->setOrigin(1000, 1000);
    ASSERT_TRUE(view->setZoom(2));
    EXPECT_DOUBLE_EQ(view->originX, 1200) << "centre 1400 stays: 1400 - 400 / 2";
    EXPECT_DOUBLE_EQ(view->originY, 1200);

    // The view shows 800 / 2 = 400 image pixels, so the origin lies 200 before the centre: 1800
    // and 2800.
    view->setCenter(2000, 3000);
    EXPECT_DOUBLE_EQ(view->originX, 1800);
    EXPECT_DOUBLE_EQ(view->originY, 2800);
}

TEST(ImageViewGeometry, panningMovesOnlyAxesTheViewCannotHold)
{
    // Fits on both axes: nothing moves.
    auto small = viewOf(400, 300, 800, 800);
    small->setZoom(1);
    small->panBy(50, -70);
    EXPECT_EQ(small->originX, 0);
    EXPECT_EQ(small->originY, 0);

    // Wide, not tall: only x moves, by the drag over the zoom, against it.
    auto wide = viewOf(4000, 300, 800, 800);
    // At zoom 2 the image measures 8000 x 600 on the view: too wide for 800 but not too high, so y
    // stays. The drag of 100 is 50 image pixels, and 1000 - 50 = 950.
    wide->setZoom(2);
    wide->setOrigin(1000, 0);
    wide->panBy(100, 100);
    EXPECT_DOUBLE_EQ(wide->originX, 950);
    EXPECT_DOUBLE_EQ(wide->originY, 0);

    // A half turn mirrors both axes.
    auto turned = viewOf(4000, 4000, 800, 800);
    turned->setZoom(1);
    turned->setRotation(180);
    turned->setOrigin(1000, 1000);
    // Upright, the drag would lower the origin to 990 and 980; after the half turn it is added
    // instead.
    turned->panBy(10, 20);
    EXPECT_DOUBLE_EQ(turned->originX, 1010);
    EXPECT_DOUBLE_EQ(turned->originY, 1020);
}

TEST(ImageViewGeometry, theOriginStaysInsideAWiderImage)
{
    auto view = viewOf(4000, 3000, 800, 600);
    view->setZoom(1);
    // One value too far on either side: x comes back to 4000 - 800 = 3200, the last origin that
    // fills the view, and y to 0.
    view->setOrigin(5000, -40);
    view->clampOrigin();
    EXPECT_DOUBLE_EQ(view->originX, 3200);
    EXPECT_DOUBLE_EQ(view->originY, 0);
    EXPECT_EQ(view->imageOffset[0], 0);
    EXPECT_EQ(view->imageOffset[1], 0);
    const auto geometry = view->getViewGeometry();
    EXPECT_DOUBLE_EQ(geometry[3], 2400) << "visible top: 3000 - (600 + 0)";
}

TEST(ImageViewGeometry, theViewMatrixTurnsAboutTheCentrePoint)
{
    auto view = viewOf(1000, 1000, 400, 400);
    view->setZoom(1);
    view->setOrigin(100, 100);
    view->setRotation(90);
    // The matrix is stored column by column, so the shift sits at 12 and 13. Its y axis points up
    // while the origin's points down, hence the 1000 - 500 + 200 in the centre.
    const float* m = view->viewMatrix.data();
    // The centre point (300, 1000 - 500 + 200 = 700) maps to itself; one
    // pixel to its right goes one pixel up.
    auto apply = [m](float x, float y) { return std::pair{m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]}; };
    auto [cx, cy] = apply(300, 700);
    EXPECT_NEAR(cx, 300, 1e-3);
    EXPECT_NEAR(cy, 700, 1e-3);
    auto [rx, ry] = apply(301, 700);
    EXPECT_NEAR(rx, 300, 1e-3);
    EXPECT_NEAR(ry, 701, 1e-3);
}

namespace {

/// A pre-render pass that records what the view asks of it.
class RecordingPass : public tilesCaching {
public:
    void createCacheProvider() override { calls.push_back("provider"); }
    bool start() override
    {
        calls.push_back("start " + std::to_string(settings.level));
        running = true;
        return true;
    }
    bool tileCaching(bool) override
    {
        calls.push_back("step");
        return stepAnswer;
    }
    void drawProgress(bool) override { calls.push_back("progress"); }
    void stop() override { calls.push_back("stop"); }

    std::vector<std::string> calls;
    bool stepAnswer = true;
};

} // namespace

TEST(ImageViewGeometry, thePrerenderPassFollowsTheViewsLevel)
{
    std::shared_ptr<RecordingPass> made;
    // The factory is global and writes to a local by reference, so it has to be cleared before the
    // test ends.
    setTilesCachingFactory([&made](const tilesCachingSettings&) {
        made = std::make_shared<RecordingPass>();
        return made;
    });
    auto view = viewOf(4000, 4000, 800, 800);
    tilesCachingSettings settings;
    settings.level = 2;
    settings.cacheFolder = "cache";
    view->createTilesCaching(settings);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(view->getTilesCaching(), made);
    EXPECT_EQ(made->settings.cacheFolder, "cache");
    EXPECT_EQ(made->calls, (std::vector<std::string>{"provider"}));

    made->start();
    made->followViewLevel = true;
    made->currentLevel = 2;
    made->calls.clear();
    // The level is the one the pass is on, so it goes on with a step and is not restarted.
    view->stepTilesCaching(2);
    EXPECT_EQ(made->calls, (std::vector<std::string>{"step"}));

    made->calls.clear();
    // "start 3" reads the level from the pass's settings, so the new level has to be written there
    // before start is called.
    view->stepTilesCaching(3);
    EXPECT_EQ(made->calls, (std::vector<std::string>{"stop", "start 3", "step"})) << "a new level starts over";
    EXPECT_EQ(made->currentLevel, 3);

    made->calls.clear();
    view->drawTilesCachingProgress();
    // A step that answers false means there is nothing left to do, and the view then stops the
    // pass.
    made->stepAnswer = false;
    view->stepTilesCaching(3);
    EXPECT_EQ(made->calls, (std::vector<std::string>{"progress", "step", "stop"})) << "a pass with nothing to do is reset";
    EXPECT_FALSE(made->running);

    made->calls.clear();
    made->followViewLevel = false;
    // The pass is neither running nor following, so level 5 is not even noted and currentLevel
    // stays 3.
    view->stepTilesCaching(5);
    view->drawTilesCachingProgress();
    EXPECT_TRUE(made->calls.empty()) << "not running, not following: nothing";
    EXPECT_EQ(made->currentLevel, 3);

    // The pass is told to stop although it is no longer running, and then the view lets go of it.
    view->releaseTilesCaching();
    EXPECT_EQ(made->calls, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(view->getTilesCaching(), nullptr);
    setTilesCachingFactory({});
}
