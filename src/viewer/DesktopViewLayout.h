#pragma once

// What the desktop views and their window procedure need of the images
// layout (qvlImagesLayout, the image documents' area) they belong to: its
// window, its owner, and the layout operations a window message or a
// placement leads to. The images layout implements it; tests use a
// recording one.
//
// Threads: the thread that pumps the layout's window (the viewer thread).

#include <memory>

#include "platform/NativeWindow.h"

namespace orvane {

class qvlViewerInstance;
class qvlOSWindow;

class DesktopViewLayout {
public:
    virtual ~DesktopViewLayout() = default;

    /// The layout's native window; 0 while it has none.
    virtual platform::WindowHandle windowHandle() = 0;
    /// The viewer instance the layout belongs to.
    virtual std::shared_ptr<qvlViewerInstance> owner() = 0;
    /// The OS window of the layout's desktop holder; null while it has none.
    virtual qvlOSWindow* getOSWindow() = 0;

    /// After a move of the window (refresh).
    virtual void refreshAfterMove() = 0;
    /// A redraw request through the layout's layer master.
    virtual void requestRedraw() = 0;
    /// Paints a frame into the graphic context last given.
    virtual void paint() = 0;
    /// Refits the selected view.
    virtual void refreshSelectedView() = 0;
    /// The window's client area is now width x height.
    virtual void resize(int width, int height) = 0;
    /// A mouse event: type (0 left down, 1 left up or leave, 2 move, 4 right
    /// down), window and desktop positions.
    virtual void mouseEvent(int type, int x, int y, int screenX, int screenY) = 0;
    /// A typed key's code.
    virtual void keyCode(int code) = 0;

    /// Where the window's client area is on the desktop.
    virtual void setDesktopOffset(double x, double y) = 0;
    /// The desktop rectangle the desktop view gives it.
    virtual void setDesktopRect(double top, double left, double bottom, double right) = 0;
    /// The drawable of the paint in progress (0 after it).
    virtual void setGraphicContext(platform::WindowHandle dc) = 0;
};

} // namespace orvane
