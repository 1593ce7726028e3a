// GL/glew.h must come before any other GL header.
#include <GL/glew.h>

#include <X11/Xlib.h>
#include <GL/glx.h>

#include <map>
#include <set>
#include <mutex>
#include <thread>

#include "foundation/HeldLocks.h"
#include "foundation/ThreadOwner.h"
#include "platform/GLContext.h"
#include "platform/detail/GlxConfig.h"
#include "platform/detail/X11Connection.h"

namespace orvane::platform {

namespace detail {

namespace {

// The list glXChooseFBConfig gives is ordered best first.
GLXFBConfig firstConfig(Display* display, const int* attributes)
{
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs) return nullptr;
    GLXFBConfig best = count > 0 ? configs[0] : nullptr;
    XFree(configs);
    return best;
}

} // namespace

GLXFBConfig chooseGlxConfig(Display* display, GLFormat format)
{
    if (!display || format == GLFormat::none) return nullptr;
    const bool multisample = format == GLFormat::multisample;
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_X_VISUAL_TYPE,
                              GLX_TRUE_COLOR,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              multisample ? 8 : 0,
                              GLX_DEPTH_SIZE,
                              multisample ? 24 : 16,
                              GLX_STENCIL_SIZE,
                              0,
                              GLX_DOUBLEBUFFER,
                              True,
                              GLX_SAMPLE_BUFFERS,
                              multisample ? 1 : 0,
                              GLX_SAMPLES,
                              multisample ? 4 : 0,
                              None};
    return firstConfig(display, attributes);
}

GLXFBConfig glxConfigById(Display* display, int id)
{
    if (!display || id < 0) return nullptr;
    const int attributes[] = {GLX_FBCONFIG_ID, id, None};
    return firstConfig(display, attributes);
}

int glxConfigId(Display* display, GLXFBConfig config)
{
    int id = -1;
    if (!display || !config || glXGetFBConfigAttrib(display, config, GLX_FBCONFIG_ID, &id) != Success) return -1;
    return id;
}

} // namespace detail

namespace {

using detail::x11Display;

std::mutex theGlMutex;
GLXContext theShareRoot = nullptr;
// Which thread each context is current on. Mesa lets a second thread take a
// context another holds; WGL and the GLX specification refuse it, and the
// views rely on the refusal.
std::map<GLContextHandle, std::thread::id> theHolders;
// The contexts not yet destroyed: a scope puts back only one of them.
std::set<GLContextHandle> theLiveContexts;
thread_local GLContextHandle theThreadsContext = 0;
bool theGlewTried = false;
bool theGlewReady = false;
std::map<WindowHandle, std::uint64_t> theSwaps;
std::uint64_t theAllSwaps = 0;

// How deep the calling thread is in the frame turn.
thread_local int tTurnDepth = 0;

// Never destroyed: a detached thread may still draw while the program ends.
std::recursive_mutex& frameTurn()
{
    static auto* turn = new std::recursive_mutex;
    return *turn;
}

GLXContext toContext(GLContextHandle handle) { return reinterpret_cast<GLXContext>(handle); }
GLContextHandle toHandle(GLXContext context) { return reinterpret_cast<GLContextHandle>(context); }

// Every context shares with one that lives for the whole run, so the share
// group never ends while the program may still make contexts. Under the lock.
GLXContext shareRoot(Display* display)
{
    if (!theShareRoot) {
        GLXFBConfig config = detail::chooseGlxConfig(display, GLFormat::basic);
        if (config) theShareRoot = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    }
    return theShareRoot;
}

} // namespace

int glFormatId(GLFormat format)
{
    Display* display = x11Display();
    return detail::glxConfigId(display, detail::chooseGlxConfig(display, format));
}

GLContextHandle createGLContext(WindowHandle window)
{
    Display* display = x11Display();
    if (!display) return 0;
    GLXFBConfig config = detail::glxConfigById(display, windowGLFormatId(window));
    if (!config) return 0;
    std::lock_guard lock(theGlMutex);
    detail::X11ErrorTrap trap(display);
    GLXContext root = shareRoot(display);
    // glXCreateNewContext gives the compatibility profile, which the fixed
    // function drawing, immediate mode and raster text need.
    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, root, True);
    if (trap.sync() != 0 && context) {
        glXDestroyContext(display, context);
        return 0;
    }
    if (context) theLiveContexts.insert(toHandle(context));
    return toHandle(context);
}

void destroyGLContext(GLContextHandle context)
{
    Display* display = x11Display();
    if (!display || !context) return;
    if (glXGetCurrentContext() == toContext(context)) releaseGLCurrent();
    {
        std::lock_guard lock(theGlMutex);
        theHolders.erase(context);
        theLiveContexts.erase(context);
    }
    detail::X11ErrorTrap trap(display);
    glXDestroyContext(display, toContext(context));
}

GLFrameTurn::GLFrameTurn()
{
    frameTurn().lock();
    ++tTurnDepth;
    noteLoopLockTaken(&frameTurn(), "the frame turn");
}

GLFrameTurn::~GLFrameTurn()
{
    --tTurnDepth;
    frameTurn().unlock();
    // After the unlock: what waits for the thread to hold no such lock (an
    // out-of-memory box) may ask the main loop, which may want the turn.
    noteLoopLockLetGo(&frameTurn());
}

bool holdsGLFrameTurn() { return tTurnDepth > 0; }

GLCurrentScope::GLCurrentScope()
    : myWindow(WindowHandle(glXGetCurrentDrawable())), myContext(toHandle(glXGetCurrentContext()))
{
}

GLCurrentScope::~GLCurrentScope()
{
    const GLContextHandle now = toHandle(glXGetCurrentContext());
    if (now == myContext && (now == 0 || WindowHandle(glXGetCurrentDrawable()) == myWindow)) return;
    bool live = false;
    if (myContext) {
        std::lock_guard lock(theGlMutex);
        live = theLiveContexts.count(myContext) != 0;
    }
    // The earlier context may have gone meanwhile (its view let go): then
    // nothing stays current.
    if (!live || !makeGLCurrent(myWindow, myContext)) releaseGLCurrent();
}

bool makeGLCurrent(WindowHandle window, GLContextHandle context, CallPlace where)
{
    Display* display = x11Display();
    if (!display || !context || !window) return false;
    if (tTurnDepth == 0) ThreadOwner::reportWrongStep("a GL context made current without the frame turn", where);
    std::lock_guard lock(theGlMutex);
    auto holder = theHolders.find(context);
    if (holder != theHolders.end() && holder->second != std::this_thread::get_id()) return false;
    bool made = false;
    {
        detail::X11ErrorTrap trap(display);
        made = glXMakeCurrent(display, GLXDrawable(window), toContext(context)) == True;
        if (trap.sync() != 0) made = false;
    }
    const GLContextHandle now = toHandle(glXGetCurrentContext());
    if (theThreadsContext && theThreadsContext != now) theHolders.erase(theThreadsContext);
    theThreadsContext = now;
    if (now) theHolders[now] = std::this_thread::get_id();
    if (!made) return false;
    if (!theGlewTried) {
        theGlewTried = true;
        // Without it GLEW skips entry points of extensions Mesa does not
        // list for the compatibility profile.
        glewExperimental = GL_TRUE;
        theGlewReady = glewInit() == GLEW_OK;
    }
    return true;
}

void releaseGLCurrent()
{
    Display* display = x11Display();
    if (display && glXGetCurrentContext()) glXMakeCurrent(display, None, nullptr);
    std::lock_guard lock(theGlMutex);
    if (theThreadsContext) theHolders.erase(theThreadsContext);
    theThreadsContext = 0;
}

GLContextHandle currentGLContext() { return toHandle(glXGetCurrentContext()); }

bool swapGLBuffers(WindowHandle window)
{
    Display* display = x11Display();
    if (!display || !window || !isWindow(window)) return false;
    glXSwapBuffers(display, GLXDrawable(window));
    std::lock_guard lock(theGlMutex);
    ++theSwaps[window];
    ++theAllSwaps;
    return true;
}

std::uint64_t glSwapCount(WindowHandle window)
{
    std::lock_guard lock(theGlMutex);
    if (window == 0) return theAllSwaps;
    const auto found = theSwaps.find(window);
    return found == theSwaps.end() ? 0 : found->second;
}

bool glewIsReady()
{
    std::lock_guard lock(theGlMutex);
    return theGlewReady;
}

void* glProcAddress(const char* name)
{
    if (!name) return nullptr;
    return reinterpret_cast<void*>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

std::unique_ptr<OffscreenGLContext> OffscreenGLContext::create(GLFormat format)
{
    WindowStyle style;
    style.glFormat = format == GLFormat::none ? GLFormat::basic : format;
    style.toolWindow = true;
    const WindowHandle window = createWindow(style, 0, 0, 0, 16, 16);
    if (!window) return nullptr;
    const GLContextHandle context = createGLContext(window);
    if (!context) {
        destroyWindow(window);
        return nullptr;
    }
    return std::unique_ptr<OffscreenGLContext>(new OffscreenGLContext(window, context));
}

OffscreenGLContext::~OffscreenGLContext()
{
    destroyGLContext(myContext);
    destroyWindow(myWindow);
}

} // namespace orvane::platform
