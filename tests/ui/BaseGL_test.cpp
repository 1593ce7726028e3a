// The view's GL context on GLX: formats, the render-to-texture probe, make
// current, swap and release.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "UITestSupport.h"
#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/BaseGL.h"

using namespace orvane;
namespace pf = orvane::platform;

namespace {

// Callers own the handle and pass it to destroyWindow. A handle of 0 means that no window was
// made, so the tests assert on it before using GL.
pf::WindowHandle glWindow(pf::GLFormat format, int width = 64, int height = 48)
{
    pf::WindowStyle style;
    style.glFormat = format;
    return pf::createWindow(style, 0, 0, 0, width, height);
}

} // namespace

TEST(BaseGL, initialisesAContextAndProbesRenderToTexture)
{
    const pf::WindowHandle window = glWindow(pf::GLFormat::basic);
    ASSERT_NE(window, 0u) << "no GL window: is the test running under xvfb-run?";
    // The capture has to exist before initializeGL runs, because the probe's messages checked
    // below are logged during that call.
    test::DebugCapture log;
    qvlBaseGL gl(makeSharedViewerInstance("view"));
    EXPECT_EQ(gl.initializeGL(window), 0u) << "a new context is not returned";
    ASSERT_NE(gl.getContext(), 0u);
    EXPECT_TRUE(log.has("Yes, we can render text to texture\n")) << log.text();
    EXPECT_TRUE(log.has("Maximum texture size is 16384\n")) << log.text();
    EXPECT_EQ(pf::currentGLContext(), 0u) << "left without a current context";
    EXPECT_EQ(gl.getDC(), 0u);
    EXPECT_EQ(gl.initializeGL(window), gl.getContext()) << "a second call returns the first context";

    // The turn is held to the end of the test, so it spans the drawing, the swap and the release.
    // initializeGL left no context current, which is why makeCurrent has to come before the first
    // GL call.
    const pf::GLFrameTurn turn;
    ASSERT_TRUE(gl.makeCurrent());
    EXPECT_TRUE(pf::glewIsReady());
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // With components between 0 and 1, the sum reaches 4 only when all four are 1, so one
    // comparison covers alpha as well.
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 4.0f) << "clear colour white";
    EXPECT_TRUE(gl.makeCurrent()) << "cheap when current";

    // Swapping always presents, whether or not a DC is held.
    pf::showWindow(window, true);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gl.swapBuffers();
    EXPECT_EQ(pf::currentGLContext(), 0u);
    // The pixel is read from the window and not from GL, so it turns red only if swapBuffers
    // really presented the cleared buffer.
    const std::vector<std::uint32_t> shown = pf::readPixels(window, 10, 10, 1, 1);
    ASSERT_EQ(shown.size(), 1u);
    // The mask drops the top byte. The red of glClearColor(1, 0, 0, 1) is then 0xFF0000.
    EXPECT_EQ(shown[0] & 0xFFFFFF, 0xFF0000u);

    gl.releaseOpenGL();
    EXPECT_EQ(gl.getContext(), 0u);
    EXPECT_TRUE(log.has("releaseOpenGL\n"));
    // Emptying the log lets the next check compare the whole text, so makeCurrent after a release
    // must log this one line and nothing else.
    log.clear();
    EXPECT_FALSE(gl.makeCurrent());
    EXPECT_EQ(log.text(), "no glx\n");
    pf::destroyWindow(window);
}

TEST(BaseGL, theMultisampledFormatNeedsAWindowMadeWithIt)
{
    const pf::WindowHandle first = glWindow(pf::GLFormat::basic);
    const pf::WindowHandle better = glWindow(pf::GLFormat::multisample);
    ASSERT_NE(better, 0u);
    test::DebugCapture log;
    qvlBaseGL gl(nullptr);
    EXPECT_EQ(gl.retrieveBetterPixelFormat(), -1) << "no context yet";
    gl.initializeGL(first);
    // The search needs the context made on the first window. The id it finds is compared both with
    // the platform's id for the format and with the id of a window created with it.
    const int format = gl.retrieveBetterPixelFormat();
    EXPECT_EQ(format, pf::glFormatId(pf::GLFormat::multisample));
    EXPECT_EQ(format, pf::windowGLFormatId(better));
    EXPECT_TRUE(log.has("found format=" + std::to_string(format) + "\n"));

    gl.setBetterPixelFormat(first, format);
    EXPECT_TRUE(log.has("Could not set Pixel Format for wglChoosePixelFormatARB error=0\n"))
        << "a window's format is fixed when it is made";
    // initializeGL has already logged the same success line. Without this clear the next check
    // would pass even if the second call did nothing.
    log.clear();
    gl.setBetterPixelFormat(better, format);
    EXPECT_TRUE(log.has("Yes, we can render text to texture\n"));
    const pf::GLFrameTurn turn;
    ASSERT_TRUE(gl.makeCurrent());
    // The sample count is that of the current drawable, so 4 shows that the context now draws to
    // the multisampled window and no longer to the first one.
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    gl.releaseOpenGL();
    pf::destroyWindow(first);
    pf::destroyWindow(better);
}

TEST(BaseGL, aDriverWithoutOneExtensionSaysWhichAndTestsNoFramebuffer)
{
    const pf::WindowHandle window = glWindow(pf::GLFormat::basic);
    ASSERT_NE(window, 0u);
    const auto instance = makeSharedViewerInstance("view");
    // A busy owner makes a completed probe visible: the deferral switch goes from false to true.
    // The rows expect it to stay false, and the last context, made without an injected list,
    // expects it to change.
    instance->setBusy(true);
    toolkitSwitches().textTextureDeferral = false;
    struct Row {
        const char* extensions;
        const char* line;
    } rows[] = {
        {"GL_EXT_framebuffer_object GL_ARB_multitexture",
         "Cannot render text to texture, GL_ARB_texture_non_power_of_two not found\n"},
        {"GL_ARB_texture_non_power_of_two", "Cannot render text to texture, GL_EXT_framebuffer_object not found\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extensions);
        test::DebugCapture log;
        // The list must be in place before initializeGL, which does the probing. It is taken back
        // straight after, so it affects no later context.
        setInjectedGLExtensions(row.extensions);
        qvlBaseGL gl(instance);
        gl.initializeGL(window);
        setInjectedGLExtensions("");
        EXPECT_TRUE(log.has(row.line)) << log.text();
        EXPECT_FALSE(log.has("Yes, we can")) << "no framebuffer test";
        EXPECT_FALSE(toolkitSwitches().textTextureDeferral) << "a failed probe ends before the owner is asked";
        gl.releaseOpenGL();
    }
    qvlBaseGL gl(instance);
    gl.initializeGL(window);
    EXPECT_TRUE(toolkitSwitches().textTextureDeferral) << "a busy owner suspends interaction again";
    // The switches are shared by the whole process, so they are put back for the tests that
    // follow.
    toolkitSwitches().reset();
    gl.releaseOpenGL();
    pf::destroyWindow(window);
}
