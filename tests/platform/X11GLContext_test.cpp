// OpenGL contexts over GLX, and what the window layer delivers to window
// procedures for the buttons and keys the views need.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <thread>
#include <vector>

#include "platform/GLContext.h"
#include "support/RasteriserLoad.h"
#include "support/WrongThreadReports.h"
#include "platform/NativeWindow.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace orvane::platform;

namespace {

// The format goes in through the style because it is fixed when the window is made. The 32 by 32
// size matches kSide in the two-thread test, which reads a pixel back from inside it.
WindowHandle glWindow(GLFormat format)
{
    WindowStyle style;
    style.glFormat = format;
    return createWindow(style, 0, 0, 0, 32, 32);
}

struct Message {
    unsigned code;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

} // namespace

TEST(X11GLContext, formatsAreChosenWhenTheWindowIsMade)
{
    // -1 stands for no format, so an id of 0 is valid and the checks compare with 0 instead of
    // testing for truth.
    const int basic = glFormatId(GLFormat::basic);
    const int multisample = glFormatId(GLFormat::multisample);
    ASSERT_GE(basic, 0) << "no GLX: is the test running under xvfb-run?";
    ASSERT_GE(multisample, 0) << "Xvfb's GLX has 4-sample configurations";
    EXPECT_NE(basic, multisample);
    const WindowHandle window = glWindow(GLFormat::multisample);
    EXPECT_EQ(windowGLFormatId(window), multisample);
    const WindowHandle plain = createWindow(WindowStyle{}, 0, 0, 0, 8, 8);
    EXPECT_EQ(windowGLFormatId(plain), -1);
    EXPECT_EQ(createGLContext(plain), 0u) << "a window without a format gets no context";
    EXPECT_EQ(glFormatId(GLFormat::none), -1);
    destroyWindow(window);
    destroyWindow(plain);
}

TEST(X11GLContext, contextsShareOneGroupAndLoadGLEW)
{
    auto first = OffscreenGLContext::create();
    auto second = OffscreenGLContext::create(GLFormat::multisample);
    ASSERT_TRUE(first && second);
    // Held to the end of the test, as both contexts are made current below and doing that without
    // the turn is reported.
    const GLFrameTurn turn;
    ASSERT_TRUE(first->makeCurrent());
    EXPECT_TRUE(glewIsReady());
    EXPECT_EQ(currentGLContext(), first->context());
    // GLEW keeps this entry point as a function pointer that stays null until it has been loaded.
    EXPECT_NE(glGenFramebuffersEXT, nullptr) << "framebuffer entry points are loaded";
    const GLubyte* version = glGetString(GL_VERSION);
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(version)).find("Compatibility"), std::string::npos)
        << "fixed function and immediate mode need the compatibility profile";
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name; glIsTexture is true once the name has been bound for the
    // first time.
    glBindTexture(GL_TEXTURE_2D, texture);
    // Finishes the commands of the first context before the second one looks at the shared
    // texture.
    glFinish();
    ASSERT_TRUE(second->makeCurrent());
    EXPECT_TRUE(glIsTexture(texture)) << "made in one context, seen in the other";
    glDeleteTextures(1, &texture);
    releaseGLCurrent();
    EXPECT_EQ(currentGLContext(), 0u);
    EXPECT_NE(glProcAddress("glXChooseFBConfig"), nullptr);
}

// Mesa reads every context's pending drawing whenever one thread uploads, so
// GL work anywhere holds the frame turn; a context made current without it
// is where that work would begin.
TEST(X11GLContext, aContextMadeCurrentWithoutTheFrameTurnIsReported)
{
    auto first = OffscreenGLContext::create();
    auto second = OffscreenGLContext::create();
    ASSERT_TRUE(first && second);
    orvane::test::WrongThreadReports recorder;

    EXPECT_FALSE(holdsGLFrameTurn());
    // Holds the line number of the makeCurrent call, which must stay directly below: the report's
    // location is compared with it at the end.
    const int bare = __LINE__ + 1;
    EXPECT_TRUE(first->makeCurrent());
    releaseGLCurrent();
    {
        const GLFrameTurn turn;
        EXPECT_TRUE(holdsGLFrameTurn());
        ASSERT_TRUE(first->makeCurrent());
        {
            // A scope inside the turn only nests; it puts the first back.
            const GLCurrentScope scope;
            EXPECT_TRUE(second->makeCurrent());
        }
        EXPECT_EQ(currentGLContext(), first->context());
        releaseGLCurrent();
        // The turn this thread holds is not another thread's.
        std::thread([&] {
            EXPECT_FALSE(holdsGLFrameTurn());
            // Gives the second report. The call does not wait for the turn, which the main thread
            // keeps until after the join; a wait here would never end.
            EXPECT_TRUE(second->makeCurrent());
            releaseGLCurrent();
        }).join();
    }
    EXPECT_FALSE(holdsGLFrameTurn());
    {
        // With no turn held, the scope is enough by itself: the makeCurrent inside it adds no
        // third report. As nothing was current before, its end leaves nothing current.
        const GLCurrentScope scope;
        EXPECT_TRUE(first->makeCurrent());
    }
    EXPECT_EQ(currentGLContext(), 0u) << "the scope released what it made current";

    const std::vector<orvane::WrongThreadReport> reports = recorder.take();
    // One report is from the bare call at the start, the other from the second thread.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].what, "a GL context made current without the frame turn");
    EXPECT_NE(reports[0].where.find("X11GLContext_test.cpp:" + std::to_string(bare)), std::string::npos)
        << reports[0].where;
    EXPECT_NE(reports[1].caller, reports[0].caller) << "the other thread's";
}

TEST(X11GLContext, rightButtonAndKeysReachTheProcedureAsTheViewsExpect)
{
    WindowStyle style;
    const WindowHandle window = createWindow(style, 0, 0, 0, 50, 50);
    ASSERT_NE(window, 0u);
    // Static, so the lambda can reach it without a capture. It outlives the test body, hence the
    // clear before each run.
    static std::vector<Message> received;
    received.clear();
    setWindowProcedure(window, [](WindowHandle, unsigned code, std::uintptr_t w, std::intptr_t l) -> std::intptr_t {
        received.push_back({code, w, l});
        return 0;
    });
    // The events come from a separate connection and reach the window through the server, as
    // another client's would.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto send = [&](XEvent event, long mask) {
        event.xany.window = Window(window);
        event.xany.display = display;
        XSendEvent(display, Window(window), False, mask, &event);
        // Waits until the server has processed the event, so it is on its way before the messages
        // are pumped.
        XSync(display, False);
    };
    XEvent button{};
    button.type = ButtonPress;
    button.xbutton.button = Button3;
    button.xbutton.x = 7;
    button.xbutton.y = 9;
    send(button, ButtonPressMask);
    XEvent key{};
    key.type = KeyPress;
    // Keycodes depend on the server's keyboard map, so they are looked up from the keysym.
    key.xkey.keycode = XKeysymToKeycode(display, XK_Shift_L);
    send(key, KeyPressMask);
    key.type = KeyRelease;
    key.xkey.keycode = XKeysymToKeycode(display, XK_Control_R);
    send(key, KeyReleaseMask);
    // Delivery takes an unknown number of rounds: the loop stops as soon as all three messages are
    // in and gives up after 50.
    for (int i = 0; i < 50 && received.size() < 3; ++i) pumpMessages(window, 10);
    XCloseDisplay(display);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].code, unsigned(kMessageRightButtonDown));
    // The position is packed with x in the low 16 bits and y above them: 7 + 9 * 65536 is 589831.
    EXPECT_EQ(received[0].lParam, std::intptr_t(7 | (9 << 16)));
    EXPECT_EQ(received[1].code, unsigned(kMessageKeyDown));
    EXPECT_EQ(received[1].wParam, 16u) << "Shift, as a virtual-key code";
    EXPECT_EQ(received[2].code, unsigned(kMessageKeyUp));
    EXPECT_EQ(received[2].wParam, 17u);
    destroyWindow(window);
}

TEST(X11GLContext, virtualKeyCodes)
{
    // Letters give the upper-case code whichever case the keysym has, left and right modifiers
    // share one code, and a key without a code, such as eacute, gives 0.
    struct Row {
        unsigned long keysym;
        unsigned code;
    } rows[] = {{XK_a, 65},     {XK_Z, 90},      {XK_7, 55},     {XK_Shift_R, 16}, {XK_Control_L, 17},
                {XK_Return, 13}, {XK_Tab, 9},     {XK_Escape, 27}, {XK_space, 32},  {XK_Left, 37},
                {XK_Down, 40},   {XK_F12, 123},   {XK_Delete, 46}, {XK_eacute, 0}};
    for (const Row& row : rows) EXPECT_EQ(virtualKeyFromKeysym(row.keysym), row.code) << row.keysym;
}

// Two windows drawn on two threads, their frames drawing many textures and
// uploading pixels: Mesa's software rasteriser reads every context's pending
// drawing, unlocked, whenever a thread uploads, so the frames take the
// process's turn. Without it the rasteriser crashed on freed scene memory.
TEST(X11GLContext, framesOnTwoThreadsTakeTurns)
{
    constexpr int kSide = 32, kFrames = 150, kTextures = 96;
    // Runs on both threads, each with its own window, context and result. If the context can't be
    // made current, shown keeps its -1 and the comparison after the join fails.
    const auto draw = [](WindowHandle window, GLContextHandle context, unsigned char grey, int& shown) {
        std::vector<unsigned char> pixels(kSide * kSide * 4, grey);
        {
            // This turn ends before the loop, so the other thread can get in; the context stays
            // current on this thread between turns.
            const GLFrameTurn turn;
            if (!makeGLCurrent(window, context)) return;
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            // One turn covers a whole frame, from the uploads to the swap, and is given up between
            // frames so the two threads can alternate.
            const GLFrameTurn turn;
            orvane::test::drawRasteriserLoad(kSide, kTextures, 8, pixels);
            unsigned char seen[4] = {};
            // Reads the pixel at 24, 24 before the swap, because the back buffer's contents are
            // undefined after it.
            glReadPixels(kSide * 3 / 4, kSide * 3 / 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen);
            shown = seen[0];
            swapGLBuffers(window);
        }
        // A context is current per thread, so each thread releases its own before the main thread
        // destroys both.
        const GLFrameTurn turn;
        releaseGLCurrent();
    };
    const WindowHandle first = glWindow(GLFormat::basic), second = glWindow(GLFormat::basic);
    const GLContextHandle firstContext = createGLContext(first), secondContext = createGLContext(second);
    ASSERT_TRUE(firstContext && secondContext);
    int firstShown = -1, secondShown = -1;
    std::thread other([&] { draw(second, secondContext, 200, secondShown); });
    draw(first, firstContext, 90, firstShown);
    // Only after the join may secondShown be read and the second context and window be destroyed.
    other.join();
    EXPECT_EQ(firstShown, 90);
    EXPECT_EQ(secondShown, 200);
    destroyGLContext(firstContext);
    destroyGLContext(secondContext);
    destroyWindow(first);
    destroyWindow(second);
}
