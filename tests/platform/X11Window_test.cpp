/*
 * Checks a native window's own properties and drawing on a live X server: type and state hints,
 * geometry, opacity, pixels and shape, besides message queue and timers. Each test creates a
 * window, acts through the platform functions and destroys it at the end. Results are read back
 * through the same layer or, for geometry and shape, over a separate Xlib connection that sees
 * only what the server holds. Pumping happens on the test's own thread, so no locking is needed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/TimerService.h"
#include "platform/NativeWindow.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

using namespace orvane::platform;

namespace {

// Sets just these two flags. The rest keep WindowStyle's own defaults, which the first test relies
// on when it expects a utility window without asking for one.
WindowStyle defaultStyle()
{
    WindowStyle style;
    style.topMost = true;
    style.thinBorder = true;
    return style;
}

struct Recorder {
    std::vector<unsigned> messages;
};

} // namespace

TEST(X11Window, defaultStyleIsATopMostToolWindow)
{
    WindowStyle style = defaultStyle();
    style.mouseTransparent = true;
    WindowHandle window = createWindow(style, 0, 100, 50, 300, 200);
    ASSERT_NE(window, 0u) << "no X display: is the test running under xvfb-run?";
    EXPECT_EQ(windowTypeName(window), "_NET_WM_WINDOW_TYPE_UTILITY");
    auto states = windowStateNames(window);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
    EXPECT_TRUE(isMouseTransparent(window));
    EXPECT_FALSE(isWindowShown(window));

    ASSERT_TRUE(setMouseTransparent(window, false));
    EXPECT_FALSE(isMouseTransparent(window));
    ASSERT_TRUE(setWindowZOrder(window, ZOrder::notTopMost));
    // The names are a snapshot, so they are fetched again after the change.
    states = windowStateNames(window);
    EXPECT_EQ(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());

    style.toolWindow = false;
    style.caption = true;
    ASSERT_TRUE(setWindowStyle(window, style));
    EXPECT_EQ(windowTypeName(window), "_NET_WM_WINDOW_TYPE_NORMAL");

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // The position is relative to the parent window. It equals the requested 100, 50 as long as no
    // window manager has put the window inside a frame.
    ASSERT_TRUE(XGetGeometry(display, Window(window), &root, &x, &y, &w, &h, &border, &depth));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(w, 300u);
    EXPECT_EQ(h, 200u);
    XCloseDisplay(display);

    EXPECT_TRUE(destroyWindow(window));
    EXPECT_FALSE(isWindow(window));
    // A handle already destroyed is refused with false.
    EXPECT_FALSE(destroyWindow(window));
}

TEST(X11Window, pumpDispatchesQueuedMessagesAndStopsAtQuit)
{
    WindowHandle window = createWindow(defaultStyle(), 0, 0, 0, 50, 50);
    ASSERT_NE(window, 0u);
    Recorder recorder;
    // Must precede the procedure, which uses the pointer without a null check.
    setWindowUserData(window, &recorder);
    setWindowProcedure(window, [](WindowHandle w, unsigned message, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        static_cast<Recorder*>(windowUserData(w))->messages.push_back(message);
        return 0;
    });
    postWindowMessage(window, kMessageMouseMove);
    postWindowMessage(window, kMessageMouseLeave);
    // 0 means that no quit was met, not that nothing was dispatched.
    EXPECT_EQ(pumpMessages(window, 0), 0);
    ASSERT_FALSE(recorder.messages.empty()) << "a zero budget still dispatches one message";
    EXPECT_EQ(recorder.messages.front(), unsigned(kMessageMouseMove));
    pumpMessages(window, 1000);
    EXPECT_EQ(recorder.messages.back(), unsigned(kMessageMouseLeave));

    invalidateWindow(window);
    invalidateWindow(window);
    // Cleared before the pump, so the count covers only what the two requests above lead to.
    recorder.messages.clear();
    pumpMessages(window, 1000);
    EXPECT_EQ(std::count(recorder.messages.begin(), recorder.messages.end(), unsigned(kMessagePaint)), 1)
        << "paint requests are merged";

    // Posted ahead of the mouse move, so the pump meets the quit first and returns 1.
    postQuitMessage(window);
    postWindowMessage(window, kMessageMouseMove);
    EXPECT_EQ(pumpMessages(window, 1000), 1);
    destroyWindow(window);
}

TEST(X11Window, pumpRunsTheThreadsTimers)
{
    WindowHandle window = createWindow(defaultStyle(), 0, 0, 0, 50, 50);
    ASSERT_NE(window, 0u);
    // Static because the callback captures nothing. The separate reset matters when the test is
    // repeated in one process, where the initialiser does not run again.
    static int ticks = 0;
    ticks = 0;
    setTimer(nullptr, 7, 10, [](TimerWindow, unsigned, TimerId, std::uint32_t) { ++ticks; });
    // Three periods of 10 ms go by, yet one tick is expected: a pump runs a due timer once and
    // does not make up missed periods.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pumpMessages(window, 0);
    EXPECT_EQ(ticks, 1) << "an empty queue still gets its due timers run";
    // The timer belongs to the thread, not to the window, so later pumps on this thread could
    // still run it.
    killTimer(nullptr, 7);
    destroyWindow(window);
}

TEST(X11Window, pixelsReachTheWindowAndTheAlphaVisualIsUsed)
{
    WindowStyle style = defaultStyle();
    style.perPixelAlpha = true;
    WindowHandle window = createWindow(style, 0, 10, 10, 4, 2);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(windowDepth(window), 32);
    ASSERT_TRUE(showWindow(window, true));
    // Two rows of four, alpha in the top byte: 0x80402010 is alpha 0x80 over red 0x40, green 0x20,
    // blue 0x10. The values must come back unchanged, so nothing may be blended on the way.
    std::vector<std::uint32_t> pixels = {0xFF102030, 0x80402010, 0x00000000, 0xFFFFFFFF,
                                         0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    {
        // The painter lives only in this block and is gone before the pixels are read.
        auto painter = beginPaint(window);
        ASSERT_NE(painter, nullptr);
        painter->putPixels(0, 0, 4, 2, pixels.data(), 4);
    }
    EXPECT_EQ(readPixels(window, 0, 0, 4, 2), pixels);
    ASSERT_TRUE(setWindowOpacity(window, 200));
    EXPECT_EQ(windowOpacity(window), 200);
    destroyWindow(window);
}

TEST(X11Window, drawingOnAPlainWindow)
{
    WindowStyle style = defaultStyle();
    style.layered = false;
    WindowHandle window = createWindow(style, 0, 200, 200, 40, 40);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(showWindow(window, true));
    {
        auto painter = beginPaint(window);
        ASSERT_NE(painter, nullptr);
        painter->fillRect(0, 0, 40, 40, 0x000000, false);
        painter->fillRect(10, 10, 20, 20, 0x00FF00, false);
        painter->setPen(0xFF0000, 1);
        painter->drawLine(0, 30, 39, 30);
        painter->drawText("hi", 0, 0, 40, 40, 0xFFFFFF);
    }
    auto pixels = readPixels(window, 0, 0, 40, 40);
    ASSERT_EQ(pixels.size(), 1600u);
    // The index is row * width + column. Row 15, column 15 lies in the green square covering 10 to
    // 29; row 30, column 5 is on the red line just below it; 39 * 40 + 39 = 1599 is the last
    // pixel, still background.
    EXPECT_EQ(pixels[15 * 40 + 15], 0xFF00FF00u);
    EXPECT_EQ(pixels[30 * 40 + 5], 0xFFFF0000u);
    EXPECT_EQ(pixels[39 * 40 + 39], 0xFF000000u);
    destroyWindow(window);
}

TEST(X11Window, colourKeyPixelsLeaveTheShape)
{
    WindowStyle style = defaultStyle();
    WindowHandle window = createWindow(style, 0, 300, 10, 4, 1);
    ASSERT_NE(window, 0u);
    // The key 1, 2, 3 is the colour 0xFF010203, so columns 0 and 2 of the row below should drop
    // out of the window.
    ASSERT_TRUE(setWindowColorKey(window, 1, 2, 3, true));
    ASSERT_TRUE(showWindow(window, true));
    const std::vector<std::uint32_t> pixels = {0xFF010203, 0xFFFF0000, 0xFF010203, 0xFFFF0000};
    // The temporary painter ends with this statement, before the shape is queried.
    beginPaint(window)->putPixels(0, 0, 4, 1, pixels.data(), 4);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display, Window(window), ShapeBounding, &count, &ordering);
    // One flag per column makes the result independent of how the server splits or orders its
    // rectangles: x 1 and x 3, each one wide, give {0, 1, 0, 1}. The bound x < 4 keeps a wider
    // rectangle inside the vector.
    std::vector<int> covered(4, 0);
    for (int i = 0; i < count; ++i)
        for (int x = rects[i].x; x < rects[i].x + rects[i].width && x < 4; ++x) covered[std::size_t(x)] = 1;
    // The list is allocated by Xlib and goes back through XFree; it may be null when there are no
    // rectangles.
    if (rects) XFree(rects);
    XCloseDisplay(display);
    EXPECT_EQ(covered, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(readPixels(window, 1, 0, 1, 1), (std::vector<std::uint32_t>{0xFFFF0000}))
        << "the kept pixels survive the reshaping";
    destroyWindow(window);
}
