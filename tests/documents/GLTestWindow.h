/*
 * Opens a platform window when constructed and gives it a GL context when initializeGL() is
 * called, which has to come before anything is drawn. Context calls are passed on to `gl`, and
 * swapBuffers() counts the frames it shows. Calls about the window's place, icon or mouse do
 * nothing or give a fixed answer.
 */
#pragma once

// The layout's desktop window for the drawing tests: a platform window of
// the toolkit's GL format with a context of its own.

#include <memory>
#include <string>

#include "documents/ImagesLayout.h"
#include "documents/LayoutViewDesktop.h"
#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "ui/layers/BaseGL.h"

namespace orvane::test {

class GLTestWindow : public DesktopLayoutWindow {
public:
    GLTestWindow(int width, int height) : gl(nullptr)
    {
        platform::WindowStyle style;
        style.glFormat = platform::GLFormat::basic;
        window = platform::createWindow(style, 0, 0, 0, width, height);
        // Creation can fail, for example without a display, and leaves the handle 0; showing and
        // destroying are then skipped.
        if (window) platform::showWindow(window, true);
    }
    ~GLTestWindow() override
    {
        // The context goes first, because it was made for this window and must not outlive it.
        gl.releaseOpenGL();
        if (window) platform::destroyWindow(window);
    }

    platform::WindowHandle window = 0;
    qvlBaseGL gl;
    int swaps = 0;
    // Weak, so the window does not keep its layout alive; hasLayout() turns false once the layout
    // is gone.
    std::weak_ptr<qvlImagesLayout> layout;

    DialogOwner ownerWindow() const override { return nullptr; }
    void setSupportFolder(const std::string&) override {}
    qvlOSWindow* getOSWindow() override { return nullptr; }
    platform::WindowHandle getWindowHandle() override { return window; }
    void show(bool) override {}
    void setMouseCallback(std::shared_ptr<void>, MouseFunction) override {}
    bool initializeGL() override
    {
        gl.initializeGL(window);
        // Success is judged by whether a context exists afterwards, so a test can give up early
        // where there is no GL.
        return gl.getContext() != 0;
    }
    void installWindowProcedure(bool) override {}
    void reinstallWindowProcedure() override {}
    void requestRedraw() override {}
    bool invalidate() override { return true; }
    int getMonitorIndex() override { return 0; }
    bool hasLayout() override { return !layout.expired(); }
    void setLayout(const std::shared_ptr<qvlImagesLayout>& l, bool) override { layout = l; }
    void setOwnerLayout(const std::shared_ptr<qvlImagesLayout>& l) override { layout = l; }
    void setOnDisplay(int) override {}
    void setView(double, double, double, double, int) override {}
    void setDisplayRect(double, double) override {}
    void setIcon(const std::string&) override {}
    void setFloatingHint(bool) override {}
    bool makeCurrent() override { return gl.makeCurrent(); }
    /// Shows the frame and keeps the context current, as the viewer's
    /// window does: the set-up steps after the swap use it.
    void swapBuffers() override
    {
        ++swaps;
        platform::swapGLBuffers(window);
    }
    void releaseOpenGL() override { gl.releaseOpenGL(); }
    void setGraphicContext(platform::WindowHandle dc) override { gl.setDC(dc); }
    void resizeView(int, int) override {}
    bool isUIBusy() override { return false; }
    void close(bool) override {}
};

} // namespace orvane::test
