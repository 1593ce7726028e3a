/*
 * Drives a desktop image view against a real X server and checks the window it makes, where that
 * window sits and who draws into it. The fixture supplies a new viewer instance and a view that
 * has no window yet; placing the view with setView or setOnDisplay gives it one, so the tests do
 * that before they use a handle. Geometry, titles and window states are read back from the window
 * rather than from the view's fields. Tests with a recording layout check the other path, where
 * placement and redraws are handed on to the layout.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/GLContext.h"
#include "shell/ViewerInstance.h"
#include "viewer/DesktopView.h"
#include "viewer/DesktopViewWndProc.h"
#include "viewer/ViewerTestSupport.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "support/X11Geometry.h"

using namespace orvane;
using orvane::test::Geometry;
using orvane::test::hasState;
using orvane::test::serverGeometry;
using orvane::test::RecordingLayout;

namespace {

// Asks over a connection of its own, so the answer is what the server holds. An empty result means
// no display, no name set or an empty name.
std::string serverTitle(platform::WindowHandle window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, Window(window), &name) && name) title = name;
    // Xlib allocated the name, so it is copied into the string first and then freed; it stays null
    // when the window has no name.
    if (name) XFree(name);
    XCloseDisplay(display);
    return title;
}

class DesktopViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Instances are reset before and after, so a test neither inherits another's viewers nor
        // leaves its own behind.
        resetViewerInstancesForTest();
        instance = makeSharedViewerInstance("Viewer");
        view = std::make_shared<QVLImageView_Desktop>(instance);
    }
    void TearDown() override
    {
        // The view goes first, while the fixture still holds its instance; only then are the
        // current context and the list of instances cleared.
        view.reset();
        platform::releaseGLCurrent();
        resetViewerInstancesForTest();
    }

    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<QVLImageView_Desktop> view;
};

} // namespace

TEST_F(DesktopViewTest, windowTypesOfSetView)
{
    // The arguments run top, left, bottom, right, window type, so 600 and 800 give a window 800
    // wide and 600 high.
    view->setView(0, 0, 600, 800, 1);
    ASSERT_NE(view->getOSWindow(), nullptr) << "no X display: is the test running under xvfb-run?";
    const platform::WindowHandle window = view->getWindowHandle();
    const Geometry g = serverGeometry(window);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 800u);
    EXPECT_EQ(g.height, 600u);
    EXPECT_FALSE(platform::windowStyle(window).caption) << "type 1 is frameless";
    EXPECT_TRUE(hasState(window, "_NET_WM_STATE_ABOVE")) << "and topmost";
    EXPECT_TRUE(platform::isWindowShown(window));
    EXPECT_NE(view->getGLContext(), 0u) << "a view without a layout makes its context";
    EXPECT_EQ(view->viewWidth, 800);
    EXPECT_EQ(view->viewHeight, 600);

    auto framed = std::make_shared<QVLImageView_Desktop>(instance);
    // Top 100 and left 50 come back as y 50's counterpart: x is 50, y is 100, and the width is 650
    // - 50 = 600.
    framed->setView(100, 50, 400, 650, 0);
    const platform::WindowHandle application = framed->getWindowHandle();
    ASSERT_NE(application, 0u);
    EXPECT_EQ(serverTitle(application), "Orvane");
    EXPECT_TRUE(platform::windowStyle(application).caption);
    EXPECT_EQ(platform::windowTypeName(application), "_NET_WM_WINDOW_TYPE_NORMAL");
    EXPECT_FALSE(hasState(application, "_NET_WM_STATE_ABOVE"));
    const Geometry moved = serverGeometry(application);
    EXPECT_EQ(moved.x, 50);
    EXPECT_EQ(moved.y, 100);
    EXPECT_EQ(moved.width, 600u);

    auto tool = std::make_shared<QVLImageView_Desktop>(instance);
    // Type 2 is topmost like type 1, but is announced to the window manager as a utility window.
    tool->setView(0, 0, 100, 100, 2);
    EXPECT_EQ(platform::windowTypeName(tool->getWindowHandle()), "_NET_WM_WINDOW_TYPE_UTILITY");
    EXPECT_TRUE(hasState(tool->getWindowHandle(), "_NET_WM_STATE_ABOVE"));

    // Placing it again moves the same window.
    view->setView(10, 20, 110, 220, 1);
    EXPECT_EQ(view->getWindowHandle(), window);
    const Geometry again = serverGeometry(window);
    EXPECT_EQ(again.x, 20);
    EXPECT_EQ(again.y, 10);
    EXPECT_EQ(again.width, 200u);
}

TEST_F(DesktopViewTest, placingOnADisplay)
{
    // The size expected below is that of the server's screen, so the test needs a 1920 x 1080
    // display 0.
    view->setOnDisplay(0);
    ASSERT_NE(view->getOSWindow(), nullptr);
    const platform::WindowHandle window = view->getWindowHandle();
    EXPECT_FALSE(platform::isWindowShown(window)) << "made hidden";
    const Geometry g = serverGeometry(window);
    EXPECT_EQ(g.width, 1920u);
    EXPECT_EQ(g.height, 1080u);
    EXPECT_EQ(view->getMonitorIndex(), 0);

    // No display 7: an empty rectangle, and still a (hidden) window.
    auto lost = std::make_shared<QVLImageView_Desktop>(instance);
    lost->setOnDisplay(7);
    ASSERT_NE(lost->getOSWindow(), nullptr);
    EXPECT_TRUE(platform::isWindow(lost->getWindowHandle()));
    EXPECT_FALSE(platform::isWindowShown(lost->getWindowHandle()));

    auto none = std::make_shared<QVLImageView_Desktop>(instance);
    EXPECT_EQ(none->getMonitorIndex(), -1) << "no window, no display";
}

TEST_F(DesktopViewTest, withoutAnImageTheWindowShowsGrey)
{
    view->setView(0, 0, 120, 160, 1);
    ASSERT_NE(view->getGLContext(), 0u);
    view->setNoImageBackground(true);
    view->invalidate(); // a paint through the window's procedure
    // Reads the middle of the 160 x 120 window, after invalidate has painted it.
    const std::vector<std::uint32_t> pixel = platform::readPixels(view->getWindowHandle(), 80, 60, 1, 1);
    ASSERT_EQ(pixel.size(), 1u);
    // Compares the three colour bytes one by one, with a step of tolerance for rounding; the top
    // byte is ignored.
    for (int shift : {16, 8, 0}) EXPECT_NEAR(int(pixel[0] >> shift & 0xFF), 77, 1) << std::hex << pixel[0];
}

TEST_F(DesktopViewTest, aLayoutTakesThePlacementAndTheRedraws)
{
    auto layout = std::make_shared<RecordingLayout>();
    layout->instance = instance;
    view->attachLayout(layout);
    view->setView(5, 10, 105, 210, 1);
    // The offset is x before y while the rectangle keeps setView's order, so left 10 and top 5
    // appear swapped between the two records.
    EXPECT_EQ(layout->count("offset 10,5"), 1);
    EXPECT_EQ(layout->count("rect 5,10,105,210"), 1);
    EXPECT_EQ(layout->count("refreshSelectedView"), 1);
    EXPECT_EQ(view->getGLContext(), 0u) << "with a layout the view draws with the layout's context";

    layout->calls.clear();
    view->requestRedraw();
    EXPECT_EQ(layout->count("requestRedraw"), 1);

    layout->calls.clear();
    // Takes x first, unlike setView, which starts with the top.
    view->setDisplayRect(300, 40);
    EXPECT_EQ(layout->count("offset 300,40"), 1);
    EXPECT_EQ(serverGeometry(view->getWindowHandle()).x, 300);

    // Set with an external context, the layout's window is the one drawn.
    layout->window = 4242;
    // No real window stands behind 4242; only the number is compared, which shows that the handle
    // now comes from the layout.
    view->setLayout(layout, true);
    EXPECT_TRUE(view->externalContext);
    EXPECT_EQ(view->getWindowHandle(), 4242u);
    EXPECT_TRUE(view->makeCurrent()) << "the owner's context decides: no viewer, nothing against";
}

TEST_F(DesktopViewTest, theOwnerKeepsTheFrameWidths)
{
    // Starts from widths other than 0, so the zeros below prove that setView wrote them.
    instance->frameInsets = {9, 9, 9, 9};
    view->setView(0, 0, 50, 50, 0);
    // Bare Xvfb has no window manager: no frame.
    EXPECT_EQ(instance->frameInsets.left, 0);
    EXPECT_EQ(instance->frameInsets.top, 0);
    EXPECT_EQ(instance->frameInsets.bottom, 0);
}
