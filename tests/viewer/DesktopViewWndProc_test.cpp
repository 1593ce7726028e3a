/*
 * Sends window messages to a real X window and checks what reaches a paint-counting view and a
 * recording layout. attachDesktopViewWndProc joins a view to the window and
 * installDesktopViewWndProc a layout; tests that need both attach the view first. Either call
 * leaves a record that desktopViewWindowRecord finds for the window. Restoring brings back the
 * procedure the window had before, for which the fixture supplies one that counts its calls.
 */
#include <gtest/gtest.h>

#include "shell/ViewerInstance.h"
#include "support/DebugCapture.h"
#include "tiles/OSWindow.h"
#include "ui/layers/Clock.h"
#include "viewer/DesktopViewWndProc.h"
#include "viewer/ViewerTestSupport.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace orvane;
using orvane::test::CountingView;
using orvane::test::RecordingLayout;

namespace {

/// A view that counts its paints and resizes instead of drawing.
class PaintCountingView : public CountingView {
public:
    using CountingView::CountingView;
    void updateGL() override { ++paints; }
    void onResize() override { ++resizes; }
    int paints = 0, resizes = 0;
};

// Packs x into the low and y into the high 16 bits, as the messages carry them. Narrowing to 16
// bits first keeps a negative value inside its half: point(100, -30) is 0xFFE20064, where a
// sign-extended x would overwrite y.
std::intptr_t point(int x, int y) { return std::intptr_t(std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16)); }

// A global, because the procedure is a plain function and has no object to count in. It runs on
// from test to test, so a test zeroes it before counting.
int earlierProcedureCalls = 0;
// Answers 0, so a 1 from send shows that another procedure handled the message.
std::intptr_t earlierProcedure(platform::WindowHandle, unsigned, std::uintptr_t, std::intptr_t)
{
    ++earlierProcedureCalls;
    return 0;
}

class DesktopViewWndProcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetViewerInstancesForTest();
        instance = makeSharedViewerInstance("Viewer");
        window = platform::createWindow(platform::WindowStyle{}, 0, 10, 10, 300, 200);
        ASSERT_NE(window, 0u) << "no X display: is the test running under xvfb-run?";
        // Set before a test installs anything, so that this is the procedure that gets saved and
        // later restored.
        platform::setWindowProcedure(window, &earlierProcedure);
        layout = std::make_shared<RecordingLayout>();
        layout->window = window;
        layout->instance = instance;
    }
    void TearDown() override
    {
        // A test may have destroyed the window itself.
        if (platform::isWindow(window)) {
            restoreDesktopViewWndProc(layout);
            platform::destroyWindow(window);
        }
        // The held key and the pause live outside the fixture's objects and would otherwise carry
        // over into the next test.
        setHeldKeyCode(0);
        resumeRendering();
        resetViewerInstancesForTest();
    }

    std::intptr_t send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0)
    {
        return platform::sendWindowMessage(window, message, wParam, lParam);
    }

    std::shared_ptr<qvlViewerInstance> instance;
    platform::WindowHandle window = 0;
    std::shared_ptr<RecordingLayout> layout;
};

} // namespace

// Several rows stand at the edges of the accepted codes: 40 is taken and 41 is not, 122 is taken
// and 123 is not. A taken character also becomes the held key, so that code is cleared before each
// row.
TEST_F(DesktopViewWndProcTest, typedCharactersTheLayoutTakes)
{
    installDesktopViewWndProc(layout, false);
    struct Row {
        unsigned code;
        bool forwarded;
    };
    const Row rows[] = {{33, false}, {65, true}, {97, true}, {9, true}, {13, true}, {27, true}, {32, true},
                        {37, true},  {40, true}, {41, false}, {48, true}, {57, true}, {90, true}, {122, true},
                        {123, false}, {200, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        layout->calls.clear();
        setHeldKeyCode(0);
        send(platform::kMessageChar, row.code);
        EXPECT_EQ(layout->count("key " + std::to_string(row.code)), row.forwarded ? 1 : 0);
        EXPECT_EQ(heldKeyCode(), row.forwarded ? int(row.code) : 0);
    }
    send(platform::kMessageKeyDown, 16);
    EXPECT_EQ(heldKeyCode(), 16) << "Shift held";
    send(platform::kMessageKeyUp, 16);
    EXPECT_EQ(heldKeyCode(), 0);
}

// The minimised size is answered with 1 like any other, but neither the view nor the layout hears
// of it; the restored size reaches both.
TEST_F(DesktopViewWndProcTest, aMinimisedSizeIsNoResize)
{
    auto view = std::make_shared<PaintCountingView>(instance);
    attachDesktopViewWndProc(window, view);
    installDesktopViewWndProc(layout, false);
    EXPECT_EQ(send(platform::kMessageSize, platform::kSizeMinimized, point(0, 0)), 1);
    EXPECT_EQ(view->resizes, 0);
    EXPECT_EQ(layout->calls.size(), 0u);
    EXPECT_EQ(send(platform::kMessageSize, platform::kSizeRestored, point(320, 240)), 1);
    EXPECT_EQ(view->resizes, 1);
    EXPECT_EQ(layout->count("resize 320x240"), 1);
}

TEST_F(DesktopViewWndProcTest, pausedRenderingKeepsPaintsFromTheLayoutOnly)
{
    auto view = std::make_shared<PaintCountingView>(instance);
    attachDesktopViewWndProc(window, view);
    installDesktopViewWndProc(layout, false);
    pauseRendering();
    EXPECT_EQ(send(platform::kMessagePaint), 1);
    EXPECT_EQ(view->paints, 1);
    EXPECT_EQ(layout->count("paint"), 0);
    resumeRendering();
    send(platform::kMessagePaint);
    EXPECT_EQ(view->paints, 2);
    EXPECT_EQ(layout->count("paint"), 1);
    // The layout is given the window to draw on for the paint and 0 afterwards. Two entries in all
    // also show that the paused paint set nothing.
    ASSERT_EQ(layout->graphicContexts.size(), 2u) << "the paint's drawable, then none";
    EXPECT_EQ(layout->graphicContexts[0], window);
    EXPECT_EQ(layout->graphicContexts[1], 0u);
    EXPECT_EQ(send(platform::kMessageEraseBackground), 1);
}

// Leaving the window is reported as type 1 at 0,0, whatever position the message carries, here
// 99,99.
TEST_F(DesktopViewWndProcTest, mouseReachesTheViewThenTheLayout)
{
    auto view = std::make_shared<PaintCountingView>(instance);
    std::vector<std::string> seen;
    view->setEventCallback([&seen](void*, int type, int x, int y, int, int, int) {
        seen.push_back(std::to_string(type) + " " + std::to_string(x) + "," + std::to_string(y));
    }, nullptr);
    attachDesktopViewWndProc(window, view);
    installDesktopViewWndProc(layout, false);
    send(platform::kMessageLeftButtonDown, 0, point(10, 20));
    send(platform::kMessageRightButtonDown, 0, point(30, 40));
    send(platform::kMessageMouseLeave, 0, point(99, 99));
    EXPECT_EQ(seen, (std::vector<std::string>{"0 10,20", "4 30,40", "1 0,0"}));
    EXPECT_EQ(layout->calls, (std::vector<std::string>{"mouse 0 10,20", "mouse 4 30,40", "mouse 1 0,0"}));
}

// The callback and the layout's offset take the position unchanged. The window holder's position
// is further left and up by the frame: 100 - 4 = 96 and -30 - 20 = -50.
TEST_F(DesktopViewWndProcTest, aMoveSetsTheLayoutsOffsetAndItsWindowByTheFrame)
{
    qvlOSWindowWin32 holder;
    layout->osWindow = &holder;
    instance->frameInsets = {4, 20, 4, 4};
    auto view = std::make_shared<PaintCountingView>(instance);
    std::vector<int> moves;
    view->moveUserValue = 5;
    view->moveCallback = [&moves](std::intptr_t user, int x, int y) {
        moves.insert(moves.end(), {int(user), x, y});
    };
    attachDesktopViewWndProc(window, view);
    installDesktopViewWndProc(layout, false);
    send(platform::kMessageMove, 0, point(100, -30));
    EXPECT_EQ(moves, (std::vector<int>{5, 100, -30}));
    EXPECT_EQ(layout->calls, (std::vector<std::string>{"offset 100,-30", "refreshAfterMove", "requestRedraw"}));
    EXPECT_EQ(holder.getX(), 96);
    EXPECT_EQ(holder.getY(), -50);
}

TEST_F(DesktopViewWndProcTest, aLayoutWindowIsAtLeast600High)
{
    installDesktopViewWndProc(layout, false);
    EXPECT_EQ(platform::windowSizeLimits(window).minTrackHeight, 600);
    // A second connection sees only what the X server holds, so the hint must really have been
    // sent there.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, Window(window), &hints, &supplied));
    EXPECT_EQ(hints.min_height, 600);
    XCloseDisplay(display);
}

TEST_F(DesktopViewWndProcTest, restoringBelongsToTheLayoutThatInstalled)
{
    {
        test::DebugCapture debug;
        installDesktopViewWndProc(layout, false);
        // This install finds the procedure of the first one in place. Were that saved as the
        // earlier procedure, restoring would lead back to the same handler.
        installDesktopViewWndProc(layout, false);
        EXPECT_TRUE(debug.has("resetting GWLP_USERDATA, image is the same\n"));
        EXPECT_TRUE(debug.has("resaving GWLP_WNDPROC, proc is NOT the original\n"));
    }
    DesktopViewWindowRecord* record = desktopViewWindowRecord(window);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, instance);

    // Names the same window but never installed itself on it, so it has nothing to restore.
    auto stranger = std::make_shared<RecordingLayout>();
    stranger->window = window;
    restoreDesktopViewWndProc(stranger);
    EXPECT_EQ(desktopViewWindowRecord(window), record) << "another layout's restore leaves the window as it was";
    EXPECT_EQ(platform::windowUserData(window), record);

    // Installed twice, the first procedure still comes back.
    restoreDesktopViewWndProc(layout);
    EXPECT_EQ(desktopViewWindowRecord(window), nullptr);
    EXPECT_EQ(platform::windowUserData(window), nullptr);
    earlierProcedureCalls = 0;
    send(platform::kMessagePaint);
    EXPECT_EQ(earlierProcedureCalls, 1);
    EXPECT_EQ(layout->count("paint"), 0);

    // A kept procedure stays.
    installDesktopViewWndProc(layout, true);
    // Installing with true keeps the procedure through a restore, so the record remains.
    restoreDesktopViewWndProc(layout);
    EXPECT_NE(desktopViewWindowRecord(window), nullptr);
}

// The record is looked up through the window's user data. A pointer put there by someone else must
// count as no record, and the paint then does not reach the layout.
TEST_F(DesktopViewWndProcTest, userDataOfAnotherOwnerIsNoRecord)
{
    installDesktopViewWndProc(layout, false);
    int foreign = 0;
    platform::setWindowUserData(window, &foreign);
    send(platform::kMessagePaint);
    EXPECT_EQ(layout->count("paint"), 0);
    EXPECT_EQ(desktopViewWindowRecord(window), nullptr);
}

TEST_F(DesktopViewWndProcTest, destroyingAViewWindowPostsTheThreadsQuit)
{
    auto view = std::make_shared<PaintCountingView>(instance);
    attachDesktopViewWndProc(window, view);
    // The quit belongs to the thread, not to the destroyed window, so pumping messages for a
    // second window still finds it.
    platform::WindowHandle other = platform::createWindow(platform::WindowStyle{}, 0, 0, 0, 10, 10);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(platform::destroyWindow(window));
    EXPECT_EQ(platform::pumpMessages(other, 50), 1);
    platform::destroyWindow(other);

    // A layout window's end waits for the rendering (no viewer thread here).
    window = platform::createWindow(platform::WindowStyle{}, 0, 0, 0, 10, 10);
    layout->window = window;
    installDesktopViewWndProc(layout, false);
    ASSERT_TRUE(platform::destroyWindow(window));
    EXPECT_FALSE(instance->isBusy());
    // The end of a layout's window posts no quit: the pump gives 0 here and 1 above.
    EXPECT_EQ(platform::pumpMessages(window, 0), 0);
}

// At zoom 0.5 the 4000 x 2000 image covers 2000 x 1000, so the bars end at 1999 and 999. The
// origin scales likewise, 200 to 100 and 100 to 50. The vertical bar counts from the opposite end,
// less the view's height: 999 - 50 - 600 = 349.
TEST_F(DesktopViewWndProcTest, scrollBarsFollowTheViewOnlyWhenAsked)
{
    auto view = std::make_shared<PaintCountingView>(instance);
    test::giveImageOfSize(*view, 4000, 2000);
    view->setViewSize(800, 600);
    view->setZoom(0.5f);
    view->drawWindow = window;
    attachDesktopViewWndProc(window, view);
    DesktopViewWindowRecord* record = desktopViewWindowRecord(window);
    ASSERT_NE(record, nullptr);
    updateScrollBars(*view);
    EXPECT_EQ(record->horizontal.maximum, 0) << "the flag is off by default";
    EXPECT_FALSE(hasScrollBars(*view));
    record->scrollBars = true;
    view->setOrigin(200, 100);
    send(platform::kMessagePaint);
    EXPECT_EQ(record->horizontal.maximum, 1999);
    EXPECT_EQ(record->horizontal.page, 800);
    EXPECT_EQ(record->horizontal.position, 100);
    EXPECT_EQ(record->vertical.maximum, 999);
    EXPECT_EQ(record->vertical.position, 999 - 50 - 600);
}
