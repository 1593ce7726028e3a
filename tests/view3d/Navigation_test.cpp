/*
 * Exercises the frame that marks the visible part of an image over its navigator thumbnail. A test
 * stores an answer of fractions in a shared record, draws, and then looks at the frame rectangle,
 * at the strips shaded around it, at the outline, or at the pixels of a small GL target. Presses
 * and drags go the other way: the frame turns a point into fractions and hands them to a setter
 * callback that appends them to the same record. The last tests replace these callbacks with the
 * viewer's own and check that the view really moves.
 */
#include "view3d/Navigation.h"

#include "ui/lists/Navigator.h"
#include "view3d/View3D.h"

#include "../documents/LayoutFakes.h"
#include "UITestSupport.h"
#include "ViewerTestSupport.h"
#include "documents/ImageDocument.h"
#include "documents/ImageViews.h"
#include "documents/ImagesLayout.h"
#include "viewer/DesktopView.h"
#include "viewer/DocumentImageView.h"
#include "viewer/ImageViewCallbacks.h"
#include "viewer/ImageViews.h"

namespace orvane {
namespace {

using Frame = view3d::qvlUINavigation;

/// Records the strips and the outline instead of only drawing them.
class RecordingFrame : public Frame {
public:
    using Frame::Frame;
    // Records the strip and then calls the base method, so a test can check the order and geometry
    // of the strips while the pixels are still drawn for the checks that read colours.
    void shadeRect(const qvlViewportRect& viewport, const qvlRect& rect) override
    {
        strips.push_back(rect);
        Frame::shadeRect(viewport, rect);
    }
    void drawFrameOutline(const qvlViewportRect& viewport, float x, float y, float width, float height,
                          const qvlRect& viewportRect, float red, float green, float blue, float alpha,
                          float lineWidth) override
    {
        outlines.push_back({x, y, width, height, lineWidth});
        Frame::drawFrameOutline(viewport, x, y, width, height, viewportRect, red, green, blue, alpha, lineWidth);
    }
    std::vector<qvlRect> strips;
    std::vector<std::array<float, 5>> outlines; ///< x, y, width, height, line width
};

// One object stands in for the viewer on both sides: the frame draws from `answer`, and `shown`
// collects the rectangles it sends back. Tests change `answer` through the shared pointer, so the
// callbacks are registered once in SetUp.
struct Area {
    std::vector<double> answer;
    std::vector<std::array<double, 4>> shown;
};

class NavigationFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test draws without a
        // context.
        ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?";
        frame = std::make_shared<RecordingFrame>(view.master, nullptr);
        area = std::make_shared<Area>();
        // The callbacks get their owner back as an untyped pointer, so the cast holds only while
        // the object registered here is an Area.
        view.master->setVisibleAreaProvider(area, [](const std::shared_ptr<void>& owner) {
            return static_cast<Area*>(owner.get())->answer;
        });
        view.master->setVisibleAreaSetter(area, [](const std::shared_ptr<void>& owner, double x, double y, double w,
                                                   double h) { static_cast<Area*>(owner.get())->shown.push_back({x, y, w, h}); });
    }
    // Clears the recorded strips and outlines but leaves `shown` alone, so the counts of sent
    // areas add up over several draws within one test.
    void drawOver(const qvlRect& thumbnail, std::vector<double> answer)
    {
        area->answer = std::move(answer);
        frame->strips.clear();
        frame->outlines.clear();
        target.clear();
        frame->drawInRect(thumbnail, 0);
    }
    test::GLTarget target{200, 200};
    test::MasterFixture view{200, 200};
    std::shared_ptr<RecordingFrame> frame;
    std::shared_ptr<Area> area;
    const qvlRect thumb{20, 10, 120, 160}; // top, left, bottom, right: 150 x 100
};

TEST_F(NavigationFrame, theFrameFollowsTheVisibleRegion)
{
    drawOver(thumb, {0, 0, 1, 1, 1, 0});
    EXPECT_EQ(frame->frameRect, (qvlRect{0, 0, 100, 150}));
    ASSERT_EQ(frame->strips.size(), 3u) << "the strip right of the frame is skipped";
    EXPECT_EQ(frame->strips[0], (qvlRect{20, 10, 120, 10})) << "left: empty but drawn";
    EXPECT_EQ(frame->strips[1], (qvlRect{20, 10, 20, 160})) << "above: empty";
    EXPECT_EQ(frame->strips[2], (qvlRect{120, 10, 120, 160})) << "below: empty";

    // Fractions of the 150 x 100 thumbnail become a rectangle relative to its corner: left 0.2 *
    // 150 = 30, top 0.1 * 100 = 10, then 75 wide and 50 high. The strips and the outline are in
    // window coordinates, so the outline starts at 10 + 30 = 40 across and 20 + 10 = 30 down.
    drawOver(thumb, {0.2, 0.1, 0.5, 0.5, 2, 0});
    EXPECT_EQ(frame->frameRect, (qvlRect{10, 30, 60, 105}));
    ASSERT_EQ(frame->strips.size(), 4u);
    EXPECT_EQ(frame->strips[1], (qvlRect{20, 10 + 30 + 75, 120, 160})) << "right of the frame";
    ASSERT_EQ(frame->outlines.size(), 1u);
    EXPECT_EQ(frame->outlines[0], (std::array<float, 5>{40, 30, 75, 50, 2}));

    // Clamping gives 0.5, 0, 1 and 0.2, that is left 75, top 0, width 150 and height 20. The
    // frame's right side at 75 + 150 = 225 lies beyond the thumbnail's 150, which leaves no room
    // for a strip there.
    drawOver(thumb, {0.5, -0.5, 1.4, 0.2});
    EXPECT_EQ(frame->frameRect, (qvlRect{0, 75, 20, 225})) << "each number clamped, the frame may pass the edge";
    EXPECT_EQ(frame->strips.size(), 3u) << "past the right edge: no right strip";

    const qvlRect kept = frame->frameRect;
    drawOver(thumb, {0.1, 0.1, 0.3});
    EXPECT_EQ(frame->frameRect, kept) << "three numbers: the frame stays";
    EXPECT_TRUE(area->shown.empty()) << "drawing never moves the view";
}

TEST_F(NavigationFrame, aPressCentresTheFrameAndMovesTheView)
{
    drawOver(thumb, {0.2, 0.1, 0.5, 0.5});
    // The point is cut to whole pixels before use: 85.7 and 70.2 become 85 and 70. Less the corner
    // that is (75, 50), and less half the frame (37.5, 25). `frameOrigin` keeps whole pixels,
    // hence 37 below, while the fractions sent are computed from 37.5.
    frame->toControlCoordinates(qvlViewPoint(85.7f, 70.2f, false, false, view.master));
    ASSERT_EQ(area->shown.size(), 1u);
    // Centred on (85, 70) - (10, 20): the 75 x 50 frame from (37.5, 25).
    EXPECT_DOUBLE_EQ(area->shown[0][0], 37.5 / 150);
    EXPECT_DOUBLE_EQ(area->shown[0][1], 25.0 / 100);
    EXPECT_DOUBLE_EQ(area->shown[0][2], 0.5);
    EXPECT_DOUBLE_EQ(area->shown[0][3], 0.5);
    EXPECT_EQ(frame->frameOrigin[0], 37);

    // The thumbnail's own corner as the new centre puts the origin at 0 - 37.5, a fraction of
    // -0.25.
    frame->dragFrameTo(10, 20);
    EXPECT_LT(area->shown.back()[0], 0) << "not clamped here: the image's answer brings it back";

    // A control without width sends nothing.
    drawOver({20, 10, 120, 10}, {0.2, 0.1, 0.5, 0.5});
    // The sent fraction is a division by the control's width, which is zero here. The count stays
    // at the two areas sent earlier in this test.
    frame->dragFrameTo(50, 50);
    EXPECT_EQ(area->shown.size(), 2u);
}

TEST_F(NavigationFrame, theOutlineIsGreenTwiceTheDisplayScale)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const struct {
        float scale;
        float width;
    } rows[] = {{1, 2}, {1.5f, 3}, {0, 2}};
    for (const auto& row : rows) {
        view.master->setFrameGeometry({0, 0, 200, 200}, 1, {0, 0}, {0, 0}, identity, row.scale);
        drawOver(thumb, {0.2, 0.1, 0.5, 0.5});
        ASSERT_EQ(frame->outlines.size(), 1u);
        // With a display scale of 0 the outline is asked for with width 0, yet the count below
        // still finds two green rows, so the drawing itself puts a usable width in place of zero.
        EXPECT_EQ(frame->outlines[0][4], row.scale == 0 ? 0 : row.width) << "asked of the outline";
        // Down through the frame's top edge at x = 70: count the green rows.
        int green = 0;
        // The frame's top edge lies at y = 20 + 10 = 30 and its bottom edge at 80. Scanning rows
        // 20 to 59 therefore meets the top edge alone and counts its thickness.
        for (int y = 20; y < 60; ++y) {
            const auto p = target.pixel(70, y);
            if (p[1] > 200 && p[0] < 60 && p[2] < 60) ++green;
        }
        EXPECT_EQ(green, int(row.width)) << "display scale " << row.scale;
    }
    EXPECT_TRUE(target.savePng(test::screenshotPath("navigation-frame.png")));
    // Dimmed outside the frame, the thumbnail's own colour inside.
    EXPECT_GT(target.pixel(15, 60)[0], 100) << "left strip dimmed toward 0.9 grey";
    EXPECT_EQ(target.pixel(70, 60), (std::array<int, 4>{0, 0, 64, 255})) << "inside the frame untouched";
}

TEST_F(NavigationFrame, withoutItsMasterItDrawsAndSendsNothing)
{
    auto lonely = std::make_shared<RecordingFrame>(view.master, nullptr);
    drawOver(thumb, {0.2, 0.1, 0.5, 0.5});
    view.master.reset();
    view.instance.reset();
    // `lonely` was made while the master lived and must notice by itself that it has gone. It has
    // its own recording, so the strips that `frame` drew just above do not count.
    lonely->drawInRect(thumb, 0);
    EXPECT_TRUE(lonely->strips.empty());
    lonely->dragFrameTo(50, 50);
    EXPECT_TRUE(area->shown.empty());
}

/// The image document of a proof in a view, its layer master bound as its
/// drawing binding binds it, with the viewer's own callbacks.
struct ShownImage {
    ShownImage(int width, int height, int rotation)
    {
        installImageViewCallbacks();
        // The layout is passed on here, which is possible because the default member initialisers,
        // its own among them, have run before the constructor body.
        image = makeSharedImg(layout);
        desktop = std::make_shared<QVLImageView_Desktop>(nullptr);
        test::giveImageOfSize(*desktop, width, height);
        desktop->setViewSize(800, 600);
        desktop->getImage()->rotation = float(rotation);
        image->imageView = std::make_shared<DesktopDocumentView>(desktop);
        const auto callbacks = imageViewCallbacks();
        master->master->setVisibleAreaProvider(image, callbacks.visibleArea);
        master->master->setVisibleAreaSetter(image, callbacks.showArea);
    }
    std::shared_ptr<test::TestLayout> layout = std::make_shared<test::TestLayout>();
    std::shared_ptr<qvlImg> image;
    std::shared_ptr<QVLImageView_Desktop> desktop;
    std::unique_ptr<test::MasterFixture> master = std::make_unique<test::MasterFixture>(200, 200);
};

TEST_F(NavigationFrame, theViewersCallbacksPutTheFrameWhereTheViewLooks)
{
    // The demo's sample chart (2400 x 1800) at 400 %, scrolled to its
    // top-left corner (the view's origin counts from the image's bottom).
    ShownImage shown(2400, 1800, 0);
    ASSERT_TRUE(shown.desktop->setZoom(4.0f));
    // At 400 % the 800 x 600 view covers 200 x 150 image pixels. Counted from the bottom, the
    // top-left corner is thus at 1800 - 150 = 1650, and the frame is 150 * 200 / 2400 = 12.5 wide.
    shown.desktop->setOrigin(0, 1800 - 600 / 4.0);
    auto real = std::make_shared<RecordingFrame>(shown.master->master, nullptr);
    real->drawInRect(thumb, 0);
    EXPECT_NEAR(real->frameRect.left, 0, 1e-9);
    EXPECT_NEAR(real->frameRect.top, 0, 1e-9) << "the frame at the thumbnail's top-left";
    EXPECT_NEAR(real->frameRect.width(), 150.0 * 200 / 2400, 1e-9);

    for (const int rotation : {0, 90}) {
        SCOPED_TRACE(rotation);
        ShownImage turned(2400, 1800, rotation);
        ASSERT_TRUE(turned.desktop->setZoom(4.0f));
        // Starting from a corner makes the press move the view. Had it begun at the middle, the
        // check below would pass without any move.
        turned.desktop->setOrigin(0, 0);
        auto navigation = std::make_shared<RecordingFrame>(turned.master->master, nullptr);
        navigation->drawInRect(thumb, rotation);
        // A press at the thumbnail's centre.
        navigation->dragFrameTo(int(thumb.left + thumb.width() / 2), int(thumb.top + thumb.height() / 2));
        const std::vector<double> area = imageViewVisibleAreaCallback(turned.image);
        ASSERT_GE(area.size(), 4u);
        EXPECT_NEAR(area[0] + area[2] / 2, 0.5, 1e-9) << "centred across";
        EXPECT_NEAR(area[1] + area[3] / 2, 0.5, 1e-9) << "centred down";
    }
}

TEST_F(NavigationFrame, navigatorsMadeAfterTheInstallDrawTheFrame)
{
    installView3D();
    auto navigator = std::make_shared<qvlUIObjectNavigator>(view.master, nullptr);
    navigator->loadFromMarkup("<root><HBox x='10' y='10' width='150' height='120'/>"
                              "<image x='0' y='0' width='100%' height='100%'/></root>");
    EXPECT_TRUE(std::dynamic_pointer_cast<Frame>(navigator->mNavigation)) << "the frame, not the recording base";
    // The factory is process-wide state and would reach navigators made by later tests. The check
    // above is an EXPECT, so this line runs even when it fails.
    setNavigationFactory({});
}

} // namespace
} // namespace orvane
