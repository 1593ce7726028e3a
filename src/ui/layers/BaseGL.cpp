/*
 * Creates and tears down the OpenGL context of one window and moves it on and off the calling
 * thread. A context comes from initializeGL, or from setBetterPixelFormat, which replaces an
 * earlier one; both end in finishContext, which probes text rendering, sets the starting frame
 * state and leaves the thread without a current context. Drawing therefore starts with makeCurrent
 * and ends with swapBuffers, which releases the context again. myDC is set only while a drawable
 * is held, and myWindow stands in for it when it is 0. The extension checks share one injected
 * string, guarded by a mutex.
 */
#include "ui/layers/BaseGL.h"

#include <cstring>
#include <mutex>
#include <string>

#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "ui/detail/GL.h"

namespace orvane {

namespace {

std::mutex theInjectedMutex;
std::string theInjectedExtensions;

// Keeps the low 32 bits so that a wide handle fits the %x in the log lines: 0x100000002 is logged
// as 2.
unsigned shortHex(std::uint64_t value) { return unsigned(value); }

// A non-empty injected string wins over the driver's. The result is a copy, so a later injection
// on another thread cannot change it under the caller. glGetString returns null when it fails, as
// without a current context, and that becomes an empty string.
std::string extensionString()
{
    {
        std::lock_guard lock(theInjectedMutex);
        if (!theInjectedExtensions.empty()) return theInjectedExtensions;
    }
    const GLubyte* text = glGetString(GL_EXTENSIONS);
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool hasExtension(const std::string& extensions, const char* name) { return extensions.find(name) != std::string::npos; }

// The frame state every new context starts from: white clear colour and a
// projection in which the viewport spans -1 to 1.
void startFrameState()
{
    glClearColor(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1, 1, -1, 1);
    // Modelview stays selected, so later matrix calls leave the projection alone.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

// Affects only checks that go through extensionString, from their next call on; glewIsSupported
// asks GLEW itself and does not see this string.
void setInjectedGLExtensions(const std::string& extensions)
{
    std::lock_guard lock(theInjectedMutex);
    theInjectedExtensions = extensions;
}

qvlBaseGL::qvlBaseGL(std::shared_ptr<qvlViewerInstance> owner) : myOwner(std::move(owner)) {}

qvlBaseGL::~qvlBaseGL() = default;

platform::GLContextHandle qvlBaseGL::initializeGL(platform::WindowHandle window)
{
    // Returns before myWindow and myDC are touched, so a second call with another window changes
    // nothing.
    if (myContext) return myContext;
    releaseOpenGL();
    debugPrint(stderr, "default qvlBaseGL::initializeGL");
    myWindow = window;
    myDC = window;
    debugPrint(stderr, "entering ****Handle=%x hdc=%x\n", shortHex(window), shortHex(myDC));
    // A context made is GL work outside a frame: it holds the frame turn.
    const platform::GLCurrentScope current;
    myContext = platform::createGLContext(window);
    debugPrint(stderr, "glcontext ****=%x\n", shortHex(myContext));
    if (!myContext || !platform::makeGLCurrent(myDC, myContext)) {
        myDC = 0;
        return 0;
    }
    if (!platform::glProcAddress("glXChooseFBConfig")) debugPrint(stderr, "wglChoosePixelFormatARB not supported\n");
    // GLEW loaded every entry point at the first make-current; what is asked
    // here only tells which set the driver has.
    const std::string extensions = extensionString();
    const bool multitexture = glewIsSupported("GL_ARB_multitexture");
    const bool rectangle = hasExtension(extensions, "GL_ARB_texture_rectangle") ||
                           hasExtension(extensions, "GL_NV_texture_rectangle") ||
                           hasExtension(extensions, "GL_EXT_texture_rectangle");
    if (multitexture && rectangle)
        glewIsSupported("GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader GL_ARB_vertex_program "
                        "GL_ARB_fragment_program GL_EXT_framebuffer_object ");
    else
        glewIsSupported("GL_VERSION_1_5 GL_ARB_multitexture");
    // The new context is no longer current after this, and the 0 returned below is also what
    // failure gives; getContext has the new handle.
    finishContext(false);
    return 0;
}

// Needs the new context current on this thread, since the probe and the frame state are GL calls;
// the release must stay after them.
void qvlBaseGL::finishContext(bool multisample)
{
    if (multisample) glEnable(GL_MULTISAMPLE);
    probeRenderToTexture();
    startFrameState();
    platform::releaseGLCurrent();
    setDC(0);
}

int qvlBaseGL::retrieveBetterPixelFormat()
{
    debugPrint(stderr, "default qvlBaseGL::retrieveBetterPixelFormat");
    // Stays null both when the context cannot be made current and when the entry point is missing,
    // so both cases end in -1 below.
    void* chooser = nullptr;
    {
        const platform::GLCurrentScope current;
        if (makeCurrent()) chooser = platform::glProcAddress("glXChooseFBConfig");
    }
    if (!chooser) {
        debugPrint(stderr, "wglChoosePixelFormatARB not supported\n");
        return -1;
    }
    myDC = myWindow;
    debugPrint(stderr, "format=%x\n", shortHex(reinterpret_cast<std::uintptr_t>(chooser)));
    // The chooser served only as a test of presence; the format number comes from the platform
    // layer.
    const int format = platform::glFormatId(platform::GLFormat::multisample);
    debugPrint(stderr, "found format=%d\n", format);
    if (format < 0) {
        debugPrint(stderr, "Invalid Pixel Format for wglChoosePixelFormatARB\n");
        return -1;
    }
    return format;
}

void qvlBaseGL::setBetterPixelFormat(platform::WindowHandle window, int format)
{
    myWindow = window;
    myDC = window;
    // X fixes a window's format when it is made: one made with another
    // format cannot take this one.
    if (format < 0 || platform::windowGLFormatId(window) != format) {
        // This return comes before the old context is destroyed, so a refused window leaves that
        // context in place.
        debugPrint(stderr, "Could not set Pixel Format for wglChoosePixelFormatARB error=%d\n", 0);
        return;
    }
    // The context of a first window is not needed any more; textures live
    // on in the share group.
    const platform::GLCurrentScope current;
    if (myContext) {
        platform::destroyGLContext(myContext);
        myContext = 0;
    }
    myContext = platform::createGLContext(window);
    if (!myContext || !platform::makeGLCurrent(window, myContext)) {
        debugPrint(stderr, "could not set context for wglChoosePixelFormatARB\n");
        return;
    }
    finishContext(true);
}

void qvlBaseGL::releaseOpenGL()
{
    debugPrint(stderr, "releaseOpenGL\n");
    if (!myContext) return;
    // The context is taken off this thread before it is destroyed. Zeroing the handle afterwards
    // makes a second call harmless and lets initializeGL build a new context instead of returning
    // the old one.
    if (platform::currentGLContext() == myContext) platform::releaseGLCurrent();
    platform::destroyGLContext(myContext);
    myContext = 0;
}

bool qvlBaseGL::makeCurrent()
{
    if (!myContext) {
        debugPrint(stderr, "no glx\n");
        return false;
    }
    if (platform::currentGLContext() == myContext) return true;
    // Records that myDC was borrowed from myWindow for this call only, so that it goes back to 0
    // below whether or not the switch succeeds. A drawable set earlier by the caller stays held.
    bool fetched = false;
    if (!myDC) {
        if (!myWindow) return true;
        myDC = myWindow;
        fetched = true;
    }
    const bool made = platform::makeGLCurrent(myDC, myContext);
    if (!made) debugPrint(stderr, "wglMakeCurrent failed\n");
    if (fetched) {
        // After a failed switch nothing stays current, so later GL calls cannot land in another
        // view's context.
        if (!made) platform::releaseGLCurrent();
        myDC = 0;
    }
    return made;
}

void qvlBaseGL::swapBuffers()
{
    // Always presented: the window is the drawable whether or not a DC is held.
    const platform::WindowHandle target = myDC ? myDC : myWindow;
    if (target) platform::swapGLBuffers(target);
    // Done even when there was no drawable to swap, so the next frame has to call makeCurrent
    // again.
    platform::releaseGLCurrent();
    myDC = 0;
}

void qvlBaseGL::probeRenderToTexture()
{
    if (!myContext) return;
    const std::string extensions = extensionString();
    // The first test that fails writes its line and ends the probe.
    if (extensions.empty()) {
        debugPrint(stderr, "Cannot render text to texture, no extensions found\n");
        return;
    }
    if (!hasExtension(extensions, "GL_EXT_framebuffer_object")) {
        debugPrint(stderr, "Cannot render text to texture, GL_EXT_framebuffer_object not found\n");
        return;
    }
    if (!hasExtension(extensions, "GL_ARB_texture_non_power_of_two")) {
        debugPrint(stderr, "Cannot render text to texture, GL_ARB_texture_non_power_of_two not found\n");
        return;
    }
    // GLEW keeps these as function pointers, which can be null even though the extension string,
    // possibly an injected one, names the extension.
    if (!glGenFramebuffersEXT || !glBindFramebufferEXT || !glFramebufferTexture2DEXT || !glCheckFramebufferStatusEXT ||
        !glDeleteFramebuffersEXT) {
        debugPrint(stderr, "Cannot render text to texture, Framebuffer invalid\n");
        return;
    }
    // Remembered so that the caller's framebuffer can be bound again after the test.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Neither side is a power of two (71 lies between 64 and 128, 17 between 16 and 32), so the
    // completeness check also covers such textures. The null data allocates storage without
    // uploading pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 71, 17, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    // Read while the test framebuffer is still bound, because the check applies to the bound one;
    // the cleanup follows for either result.
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(previous));
    glDeleteFramebuffersEXT(1, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    if (status != 0 && status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        debugPrint(stderr, "Frame buffer not supported, error code=%x\n", unsigned(status));
        debugPrint(stderr, "Cannot render text to texture, Framebuffer invalid\n");
    } else {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        debugPrint(stderr, "Yes, we can render text to texture\n");
        debugPrint(stderr, "Maximum texture size is %d\n", largest);
    }
    // Reached whether the framebuffer test passed or failed, but not after the early returns
    // above.
    if (myOwner && myOwner->isBusy()) myOwner->suspendViewerInteraction();
}

} // namespace orvane
