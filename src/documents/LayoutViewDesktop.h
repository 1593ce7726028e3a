#pragma once

// The desktop window of an images layout and the adapter between the two.
// The layout never talks to its window directly: it makes one desktop view
// (qvlLayoutViewDesktop), which makes the window and places, shows, stacks,
// moves and resizes it. The view decides the floating geometry itself (the
// default rectangle with its minimum size and its check against the
// displays, the rectangle centred on a display), the drag arithmetic, the
// display the window is on and the layout's rectangle after a resize.
//
// The window (DesktopLayoutWindow) is the one the installed factory makes:
// the desktop viewer's desktop image window (viewer/ViewerDesktopWindow.h),
// which the viewer's start-up installs, or a test's. No factory, or one that
// makes none, leaves the view without a window, and every forward then does
// nothing.
//
// Ownership: the layout holds its view, the view its window and, until the
// layout destroys the view, the layout (destroyDesktopView breaks the cycle).
//
// Threads: the viewer thread, which pumps the window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Processes.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerPorts.h"

namespace orvane {

class qvlImagesLayout;
class qvlOSWindow;

/// The layout's desktop window (the viewer's QVLImageView_Desktop) as the
/// layout and its view use it.
class DesktopLayoutWindow : public WindowOwner {
public:
    /// (owner, event kind, x, y, and the two further words of the event).
    using MouseFunction = std::function<void(const std::shared_ptr<void>& owner, int kind, int x, int y, int screenX,
                                             int screenY)>;

    /// The folder its image views load their renderer support files from.
    virtual void setSupportFolder(const std::string& folder) = 0;
    /// Null until the window has made its OS window.
    virtual qvlOSWindow* getOSWindow() = 0;
    virtual platform::WindowHandle getWindowHandle() = 0;
    virtual void show(bool visible) = 0;
    /// Keeps both and calls the function with every mouse event.
    virtual void setMouseCallback(std::shared_ptr<void> owner, MouseFunction function) = 0;
    /// Makes its OpenGL context on its native window.
    virtual bool initializeGL() = 0;
    /// Installs the view window procedure for the window's layout.
    virtual void installWindowProcedure(bool flag) = 0;
    /// Installs the view window procedure again (the layout's teardown).
    virtual void reinstallWindowProcedure() = 0;
    /// Through the layout's setNeedsDisplay when it has a layout, else its OS
    /// window's invalidate.
    virtual void requestRedraw() = 0;
    virtual bool invalidate() = 0;
    /// The display nearest the window.
    virtual int getMonitorIndex() = 0;
    virtual bool hasLayout() = 0;
    /// Keeps the layout and the flag, and takes the layout's handle as its own.
    virtual void setLayout(const std::shared_ptr<qvlImagesLayout>& layout, bool flag) = 0;
    virtual void setOwnerLayout(const std::shared_ptr<qvlImagesLayout>& layout) = 0;
    /// Full screen on that display (-1: the displays' bounds); records the
    /// display id and the desktop offset in the layout.
    virtual void setOnDisplay(int displayIndex) = 0;
    /// Places the window on the desktop rectangle (style 0: floating),
    /// making its OS window when it has none.
    virtual void setView(double top, double left, double bottom, double right, int style) = 0;
    /// The window's corner goes to (x, y), also recorded as the desktop offset.
    virtual void setDisplayRect(double x, double y) = 0;
    virtual void setIcon(const std::string& path) = 0;
    virtual void setFloatingHint(bool floating) = 0;

    // ---- the layout's drawing into the window ----
    virtual bool makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    virtual void releaseOpenGL() = 0;
    /// The drawable of the paint in progress (0 after it).
    virtual void setGraphicContext(platform::WindowHandle dc) = 0;
    /// The size of the window's view.
    virtual void resizeView(int width, int height) = 0;
    /// The window's own answer whether its UI needs a repaint; it repaints then.
    virtual bool isUIBusy() = 0;
    /// Closes the window (destroy: its OS window goes too).
    virtual void close(bool destroy) = 0;
};

using DesktopWindowFactory = std::function<std::shared_ptr<DesktopLayoutWindow>(const ViewerInstancePtr& instance)>;
void setDesktopWindowFactory(DesktopWindowFactory factory);
DesktopWindowFactory desktopWindowFactory();

/// The adapter between a layout and its desktop window.
class qvlLayoutViewDesktop {
public:
    /// Makes the window for the instance (none without a factory).
    explicit qvlLayoutViewDesktop(const ViewerInstancePtr& instance);
    /// Lets go of the layout first, then of the window.
    virtual ~qvlLayoutViewDesktop();
    qvlLayoutViewDesktop(const qvlLayoutViewDesktop&) = delete;
    qvlLayoutViewDesktop& operator=(const qvlLayoutViewDesktop&) = delete;

    /// A client area of at least 1 x 1 becomes the layout's rectangle
    /// (0, 0, height, width), ending a move.
    virtual void resize(int width, int height);
    virtual void onWindowChanged() {}
    virtual void setNeedsDisplay();
    virtual bool invalidate();
    /// Pumps the OS window's messages for at most that long; always 0.
    virtual int processMessages(std::uint32_t milliseconds);
    virtual int getDisplayIndex();
    virtual void setDisplayHint(bool) {}
    virtual void showWindow(bool visible);
    virtual void setOnDisplay(int displayIndex);
    /// The display id of the display holding the window's position; 0 without a window.
    virtual std::int32_t getDisplayOn();
    virtual void setLayout(const std::shared_ptr<qvlImagesLayout>& layout);
    virtual void attachLayout(const std::shared_ptr<qvlImagesLayout>& layout, bool flag);
    virtual void setWindowAlpha(int alpha);
    virtual qvlOSWindow* getOSWindow();
    virtual void setNotTopmost();
    virtual void setTopmost();
    virtual void raiseWindow();
    virtual void lowerWindow();
    virtual void bringToFront();
    /// Floating on the desktop rectangle.
    virtual void setView(double top, double left, double bottom, double right);
    /// The viewer's saved floating rectangle, at least 1200 x 800 (scaled),
    /// when it lies on the displays; else centred.
    virtual void setViewFloatingDefault(int displayIndex);
    /// Centred on the display (-1: the displays' bounds), at most 1240 x 840
    /// (scaled) and 20 pixels in from each edge.
    virtual void setViewFloatingCenter(int displayIndex);
    virtual platform::WindowHandle getWindowHandle();
    /// Records the handle; with a layout the window makes its context and
    /// takes the view window procedure.
    virtual void setWindowHandle(platform::WindowHandle handle);
    virtual void maximize();
    virtual void minimize();
    virtual void restore();
    virtual void setIcon(const std::string& path);
    virtual void setFloatingHint(bool floating);
    virtual bool moveTo(double x, double y);
    virtual void onWindowResized(int width, int height) { resize(width, height); }
    virtual bool moveWindowTo(double x, double y) { return moveTo(x, y); }
    virtual void beginMove(int x, int y);
    virtual void moveBy(int x, int y);
    virtual void endMove() { moving = false; }
    virtual bool isMoving() { return moving; }
    virtual void beginResize(int x, int y);
    /// The window follows the pointer, never below 1200 x 800 (scaled).
    virtual void resizeTo(int x, int y);
    virtual void endResize() { resizing = false; }
    virtual bool isResizing() { return resizing; }

    /// The layout's closing of its window.
    void close(bool destroy);

    std::shared_ptr<DesktopLayoutWindow> window;
    std::shared_ptr<qvlImagesLayout> layout;
    platform::WindowHandle windowHandle = 0;
    bool moving = false;
    bool resizing = false;
    int pressX = 0, pressY = 0;
    int startX = 0, startY = 0;
    int startWidth = 0, startHeight = 0;
};

} // namespace orvane
