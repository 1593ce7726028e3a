// The viewer's window moves to the top or the bottom of the stacking order
// for real: an X window of its own beside another one, read back from the
// server.
#include <gtest/gtest.h>

#include "documents/LayoutViewDesktop.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerStartup.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

using namespace orvane;

namespace {

// The root's children bottom to top, as the server stacks them.
std::vector<Window> stacking()
{
    std::vector<Window> order;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return order;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        order.assign(children, children + count);
    if (children) XFree(children);
    XCloseDisplay(display);
    return order;
}

// Above means later in the server's list.
bool isAbove(Window a, Window b)
{
    const std::vector<Window> order = stacking();
    const auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
    return ia != order.end() && ib != order.end() && ia > ib;
}

TEST(ViewerStacking, topLevelAndNormalLevelRaiseAndLowerTheDesktopWindow)
{
    resetViewerInstancesForTest();
    installUiArea();
    installViewerArea();
    const ViewerInstancePtr instance = makeSharedViewerInstance("Viewer");
    auto viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
    ASSERT_TRUE(viewer);
    viewer->createDesktopView(0, false);
    ASSERT_TRUE(viewer->desktopView);
    const auto mine = Window(viewer->desktopView->getWindowHandle());
    ASSERT_NE(mine, 0u) << "no X display: is the test running on a display of its own?";

    const platform::WindowHandle other = platform::createWindow(platform::WindowStyle{}, 0, 10, 10, 200, 100);
    ASSERT_NE(other, 0u);
    viewer->commandActions("setNormalLevel", {});
    EXPECT_TRUE(isAbove(Window(other), mine));
    viewer->commandActions("setTopLevel", {});
    EXPECT_TRUE(isAbove(mine, Window(other)));
    viewer->commandActions("setNormalLevel", {});
    EXPECT_TRUE(isAbove(Window(other), mine));

    platform::destroyWindow(other);
    viewer->destroyDesktopView();
    viewer.reset();
    instance->releaseViewer();
    resetViewerInstancesForTest();
}

} // namespace
