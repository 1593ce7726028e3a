#pragma once

// The OpenGL context of one view window: made for the window's framebuffer
// format (chosen when the window was created, platform/NativeWindow.h), the
// extensions the toolkit and the tile renderers need loaded, a check that
// text can be rendered into textures, and make-current, swap and release.
// Every context is in the process's one share group. All output goes to the
// debugger output.
//
// The desktop view derives from it and calls it on the thread that draws.
// Windows here are made with their format, so where a view would choose and
// set a pixel format on a window that has none, it creates the window with
// WindowStyle::glFormat and hands it over.

#include <memory>
#include <string>

#include "platform/GLContext.h"
#include "platform/NativeWindow.h"

namespace orvane {

class qvlViewerInstance;

class qvlBaseGL {
public:
    explicit qvlBaseGL(std::shared_ptr<qvlViewerInstance> owner);
    /// Drops the owner; the context must have been released before.
    virtual ~qvlBaseGL();
    qvlBaseGL(const qvlBaseGL&) = delete;
    qvlBaseGL& operator=(const qvlBaseGL&) = delete;

    virtual void setContext(platform::GLContextHandle context) { myContext = context; }
    virtual platform::GLContextHandle getContext() const { return myContext; }
    /// The drawable held between the calls that need it (the window itself).
    virtual void setDC(platform::WindowHandle dc) { myDC = dc; }
    virtual platform::WindowHandle getDC() const { return myDC; }
    /// Makes the context for a window created with GLFormat::basic, loads
    /// the extensions and probes render-to-texture. A context made before is
    /// returned and nothing else is done; a new one gives 0.
    virtual platform::GLContextHandle initializeGL(platform::WindowHandle window);
    /// The number of the multisampled format (RGBA 8888, depth 24, 4
    /// samples); -1 without a context or when the display has none.
    virtual int retrieveBetterPixelFormat();
    /// Makes the context for a window created with that format; a window of
    /// another format is refused.
    virtual void setBetterPixelFormat(platform::WindowHandle window, int format);
    virtual void releaseOpenGL();
    /// False without a context or when GLX refuses; cheap when current.
    virtual bool makeCurrent();
    /// Shows the back buffer, then leaves the thread without a context.
    virtual void swapBuffers();
    /// Logs whether text can be rendered into textures (framebuffer objects
    /// on non-power-of-two textures) and the largest texture size.
    virtual void probeRenderToTexture();

    platform::WindowHandle window() const { return myWindow; }

private:
    void finishContext(bool multisample);

    std::shared_ptr<qvlViewerInstance> myOwner;
    platform::GLContextHandle myContext = 0;
    platform::WindowHandle myDC = 0;
    platform::WindowHandle myWindow = 0;
};

/// Replaces the driver's extension string in the checks (tests stand in for
/// drivers that lack one); empty restores the driver's.
void setInjectedGLExtensions(const std::string& extensions);

} // namespace orvane
