#pragma once

#include <cstdint>
#include <memory>

#include "foundation/CallPlace.h"
#include "platform/NativeWindow.h"

// OpenGL contexts over GLX. No GLX type crosses this line: a context is an
// opaque handle, a drawable is one of our windows. Every context made here
// is a compatibility-profile context (fixed function, immediate mode) in the
// process's one share group, so textures, display lists and programs made in
// one context are seen in all. GLEW's entry points are initialised by the
// first makeGLCurrent that succeeds, for the whole process.
//
// Threads: a context is current on at most one thread at a time; any thread
// may create, make current and destroy. The X connection is shared (Xlib
// locks each call after XInitThreads).

namespace orvane::platform {

/// An OpenGL context; 0 is none.
using GLContextHandle = std::uint64_t;

/// The window system's number of the framebuffer configuration that serves
/// the format (the "pixel format"); -1 when the display offers none.
int glFormatId(GLFormat format);
/// The number of the configuration a window was created with; -1 for a
/// window made without an OpenGL format, or no window.
int windowGLFormatId(WindowHandle window);

/// A context for the configuration the window was made with; 0 when the
/// window has no OpenGL format or GLX refuses.
GLContextHandle createGLContext(WindowHandle window);
/// Destroys the context (released first when it is current on this thread).
void destroyGLContext(GLContextHandle context);

/// Makes the context current on the calling thread, drawing into the window.
/// False when GLX refuses (a window of another configuration, a context
/// current elsewhere). The caller holds the frame turn (GLFrameTurn,
/// GLCurrentScope): without it the call is reported at `where`, as a wrong
/// thread is (foundation/ThreadOwner.h).
bool makeGLCurrent(WindowHandle window, GLContextHandle context, CallPlace where = CallPlace::current());
/// Leaves the calling thread without a current context.
void releaseGLCurrent();
/// The calling thread's current context of ours; 0 when none.
GLContextHandle currentGLContext();
/// Shows the window's back buffer.
bool swapGLBuffers(WindowHandle window);
/// How many times the window's buffers were swapped; with 0, every
/// window's swaps together. A view that has nothing new to show
/// swaps nothing: tests and measurements count its frames here.
std::uint64_t glSwapCount(WindowHandle window = 0);

/// One thread's frame at a time, for the whole process. Mesa's software
/// rasteriser reads every context's pending drawing, unlocked, whenever a
/// thread maps a texture (an upload, glDrawPixels): two windows drawn on two
/// threads at once (the viewer's, a floating widget's on the main loop, the
/// measurement patch's) can crash it. Each window's frame holds the turn, and
/// so does all GL work outside frames (GLCurrentScope); makeGLCurrent checks
/// it. A thread may take it again inside its own turn. A lock a frame takes
/// inside the turn is never held while the turn is asked for. The main loop
/// takes it for the floating widgets' frames, so a thread that holds it never
/// waits for the main loop (foundation/HeldLocks.h keeps the record).
class GLFrameTurn {
public:
    GLFrameTurn();
    ~GLFrameTurn();
    GLFrameTurn(const GLFrameTurn&) = delete;
    GLFrameTurn& operator=(const GLFrameTurn&) = delete;
};

/// Whether the calling thread holds the frame turn.
bool holdsGLFrameTurn();

/// GL work outside a window's frame (an action that changes a view's
/// colours, a rendering into a file, a context made or an image let go): it
/// holds the frame turn for as long as it lives, and as it goes puts back
/// what was current on the thread when it came (none: the context made
/// current meanwhile is released), so no context stays current without the
/// turn. Made inside a frame, or inside another scope, it only nests.
class GLCurrentScope {
public:
    GLCurrentScope();
    ~GLCurrentScope();
    GLCurrentScope(const GLCurrentScope&) = delete;
    GLCurrentScope& operator=(const GLCurrentScope&) = delete;

private:
    GLFrameTurn myTurn;
    WindowHandle myWindow = 0;
    GLContextHandle myContext = 0;
};

/// True once GLEW's entry points are loaded (after the first makeGLCurrent).
bool glewIsReady();
/// The address of a GL or GLX entry point; null when the library has none.
void* glProcAddress(const char* name);

/// A context with a hidden window of its own: drawing without a view (tests,
/// off-screen renders into framebuffer objects). The window is never mapped,
/// so its own framebuffer holds nothing worth reading.
class OffscreenGLContext {
public:
    /// Null when there is no X display or no configuration of the format.
    static std::unique_ptr<OffscreenGLContext> create(GLFormat format = GLFormat::basic);
    ~OffscreenGLContext();
    OffscreenGLContext(const OffscreenGLContext&) = delete;
    OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

    bool makeCurrent(CallPlace where = CallPlace::current()) { return makeGLCurrent(myWindow, myContext, where); }
    void release() { releaseGLCurrent(); }
    GLContextHandle context() const { return myContext; }
    WindowHandle window() const { return myWindow; }

private:
    OffscreenGLContext(WindowHandle window, GLContextHandle context) : myWindow(window), myContext(context) {}
    WindowHandle myWindow = 0;
    GLContextHandle myContext = 0;
};

} // namespace orvane::platform
