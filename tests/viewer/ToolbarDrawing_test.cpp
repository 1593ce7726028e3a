// The toolbar drawn for real on Mesa's software rasteriser into an 800 x 600
// RGBA8 framebuffer and read back, and toolbar actions posted on the main
// thread while another thread draws.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "ViewerObjectSupport.h"
#include "markup/AttributeValues.h"

using namespace orvane;

namespace {

constexpr int kW = 800, kH = 600;
const std::array<int, 3> kBackground{0, 0, 64};

struct ToolbarDrawing : testing::Test, test::ViewerFixture {
    ToolbarDrawing() : target(kW, kH, {0, 0, 64 / 255.0f, 1}) {}
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    void frame()
    {
        target.clear();
        uiLayer()->draw();
    }
    std::array<int, 3> rgb(int x, int y) const
    {
        const auto p = target.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    static bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance)
    {
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(got[c] - want[c]) > tolerance) return false;
        return true;
    }
    /// Every sampled pixel of rows [top, bottom) is near `want`; the columns
    /// miss the page field's and the zoom percentage's text.
    bool rowsAre(int top, int bottom, const std::array<int, 3>& want) const
    {
        for (int y = top; y < bottom; y += 3)
            for (const int x : {2, 60, 150, 230, 330, 420, 510, 600, 760, 797})
                if (!near(rgb(x, y), want, 2)) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << rgb(x, y)[0] << "," << rgb(x, y)[1] << ","
                                  << rgb(x, y)[2];
                    return false;
                }
        return true;
    }
    test::GLTarget target;
};

} // namespace

TEST_F(ToolbarDrawing, theStripFillsTheBottom40PixelsAndFadesWithThePointerWhenUnlocked)
{
    const std::array<int, 3> strip{26, 26, 26};
    viewer->config.toolbarLocked = true;
    viewer->buildToolbar();
    frame();
    target.savePng(test::screenshotPath("viewer-toolbar.png"));
    EXPECT_TRUE(rowsAre(kH - 40, kH, strip));
    EXPECT_TRUE(rowsAre(0, kH - 40, kBackground));

    viewer->setToolbarLock(0);
    const struct {
        int y;
        bool shown;
    } moves[] = {{kH - 100, false}, {kH - 10, true}, {kH - 100, false}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.y);
        // One move fades the bar in or out; the next is handled as usual.
        master->handleMouseEvent(2, 400, move.y);
        master->handleMouseEvent(2, 400, move.y);
        frame();
        EXPECT_TRUE(rowsAre(kH - 40, kH, move.shown ? strip : kBackground));
        EXPECT_TRUE(rowsAre(0, kH - 40, kBackground));
    }
}

TEST_F(ToolbarDrawing, actionsOnTheMainThreadWhileTheViewerThreadDraws)
{
    layout->setImages({1, 2});
    viewer->buildToolbar();
    // The master hands its queued actions to the viewer's controls, as the
    // action router does.
    master->setActionCallback(receiver, [this](const std::shared_ptr<void>&, const char* action, int, int) {
        (void)viewer->controlActions(getActionName(action), splitActionArguments(action));
    });
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    // The viewer thread draws the layer under the layout's frame lock.
    std::thread drawer([&] {
        test::GLTarget own(kW, kH);
        if (!own.ready()) {
            frames = -1000;
            return;
        }
        while (!done) {
            {
                myMutexLock frame(layout->frameLock());
                uiLayer()->draw();
            }
            ++frames;
        }
    });
    const char* const actions[] = {"toggleLock()", "zoomSlider()", "fit()", "lifeSize()", "rotate()",
                                   "boothBright()", "boothDim()", "boothProof()", "toggleUV()", "gamut()",
                                   "goToPage(Mw==)", "toggleLinkImages()", "showMeasureUnits()"};
    for (int i = 0; i < 12; ++i) {
        for (const char* action : actions) master->addDelayedAction(action);
        // A rebuild replaces every object the drawing thread walks.
        viewer->viewMode = i % 2 ? "compare" : "";
        master->addDelayedAction("compareFlash()");
        master->runDelayedActions();
        viewer->buildToolbar();
        viewer->setBarsHidden(i % 4 == 0);
    }
    while (frames >= 0 && frames < 5) std::this_thread::yield();
    done = true;
    drawer.join();
    EXPECT_GE(frames, 5) << "the drawing thread had no GL context";
    EXPECT_TRUE(toolbar());
}
