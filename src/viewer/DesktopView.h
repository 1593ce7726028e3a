#pragma once

// The image views of the desktop viewer. OVDesktopView makes its GL context
// through the toolkit's qvlBaseGL and carries the paint lock "DesktopView";
// QVLImageView_Desktop adds its own native window (qvlOSWindowWin32),
// placed on a display or a desktop rectangle, and the window management. A
// view draws into its own window, or, attached to an images layout, into
// the layout's window with the viewer's context (external).
//
// The view owns its OS window and destroys it first. Its own window is fed
// by desktopViewWndProc (DesktopViewWndProc.h) with the view as target.
//
// Threads: the thread that pumps the view's window (the viewer thread)
// calls everything but lockPaint/unlockPaint, which serialise painting
// against threads that change what the view shows.

#include <memory>
#include <string>

#include "foundation/Mutex.h"
#include "tiles/OSWindow.h"
#include "ui/layers/BaseGL.h"
#include "viewer/DesktopViewLayout.h"
#include "viewer/ImageViewGL.h"

namespace orvane {

class OVDesktopView : public QVLImageViewGL {
public:
    explicit OVDesktopView(std::shared_ptr<qvlViewerInstance> owner);
    /// Releases the base GL's context.
    ~OVDesktopView() override;

    /// External context: the viewer's (true without an owner); else the base GL's.
    bool makeCurrent() override;
    /// Swaps the base GL's buffers; the context stays current.
    void releaseCurrent() override;
    bool createContext() override;
    void deleteContext() override;
    platform::GLContextHandle getGLContext() override { return baseGL.getContext(); }
    void setDC(platform::WindowHandle dc) override { baseGL.setDC(dc); }
    /// This class takes no third-choice event callback.
    void setEventCallback(EventCallback, void*) override {}
    void probeRenderToTexture() { baseGL.probeRenderToTexture(); }

    void lockPaint(const std::string& caller) { paintLock.lock(false, caller); }
    void unlockPaint() { paintLock.unlock(); }
    myMutex& getPaintLock() { return paintLock; }

    std::shared_ptr<DesktopViewLayout> layout;
    qvlBaseGL baseGL;
    myMutex paintLock{"DesktopView"};
};

class QVLImageView_Desktop : public OVDesktopView {
public:
    explicit QVLImageView_Desktop(std::shared_ptr<qvlViewerInstance> owner);
    /// Destroys the OS window first.
    ~QVLImageView_Desktop() override;

    /// The no-image grey, else the image's frame; under the paint lock.
    bool drawFrame() override;
    void updateGL() override;
    qvlOSWindow* getOSWindow() override { return osWindow.get(); }
    /// Shows or hides the draw window without a repaint.
    void showWindow(bool show) override;
    void setEventCallback(EventCallback function, void* context) override
    {
        QVLImageViewGL::setEventCallback(std::move(function), context);
    }
    void recreateColorSpace() override;
    platform::WindowHandle getWindowHandle() override { return drawWindow; }
    /// Unless external: the OS window repaints now.
    void invalidate() override;
    void setNoImageBackground(bool on) override;
    /// Through the layout's redraw request, else the OS window's invalidate.
    void requestRedraw() override;
    void invalidateWindow() override;
    /// Unless external: the view takes the OS window's client size.
    void onResize() override;
    /// The display-list index of the display nearest the draw window's
    /// centre; -1 without a window or displays.
    int getMonitorIndex() override;

    /// Keeps the layout; with one, `external` says whose context draws and
    /// the layout's window becomes the draw window.
    virtual void setLayout(std::shared_ptr<DesktopViewLayout> newLayout, bool external);
    /// Keeps the layout without touching the context.
    virtual void attachLayout(std::shared_ptr<DesktopViewLayout> newLayout) { layout = std::move(newLayout); }
    /// Places the view on a display (-1: the displays' bounds), making a hidden
    /// frameless window when it has none.
    virtual void setOnDisplay(int displayIndex);
    /// Type 0 a framed application window ("Orvane"), 1 a frameless topmost
    /// window, 2 a framed topmost tool window; its client area covers the rectangle.
    virtual void setView(double top, double left, double bottom, double right, int type);
    /// Moves the view's corner to the desktop point.
    virtual void setDisplayRect(double x, double y);
    virtual bool createWindow(bool framed, bool opaque, bool topmost, bool show, int alpha, bool appWindow);
    virtual void setWindowSize(int width, int height, bool apply);

    void setNotTopmost();
    void setTopmost();
    void bringToTop();
    void sendToBottom();
    void maximize();
    void minimize();
    void restore();
    void setWindowIcon(const std::string& path);
    /// The lite windows clear to this grey; the desktop window ignores it.
    void setBackgroundGrey(float) {}

    std::unique_ptr<qvlOSWindowWin32> osWindow;
    bool noImage = false;

protected:
    /// The views that show no image (the patch and the widget windows): the
    /// overlay callback draws its layers over the whole view, each object in
    /// its own viewport (identity matrices), GL state kept.
    void drawOverlayOverView(int width, int height);

public:
    float desktopPosition[2] = {0, 0};

private:
    /// The owner's record of the window's frame widths.
    void updateOwnerInsets();
};

} // namespace orvane
