/*
 * Drives views that draw with a GL context of their own and checks who may take that context, when
 * a frame asks for another one, and on which thread a renderer is destroyed. GL work here is done
 * under a GLFrameTurn, taken before the context is made current; a context can stay current on a
 * thread after its turn has ended, and several tests rest on that difference. Helper threads hold
 * the context or draw a second window, with atomic flags setting the order. GLEW's header comes
 * first because it refuses to follow another GL header.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/GLContext.h"
#include "shell/ViewerInstance.h"
#include "support/DebugCapture.h"
#include "support/RasteriserLoad.h"
#include "tiles/PyramidFixtures.h"
#include "viewer/ViewerTestSupport.h"

using namespace orvane;
using orvane::test::CountingView;
using orvane::test::DebugCapture;
using orvane::test::PatternProvider;
using orvane::test::RecordingRenderer;

namespace {

/// A view drawing with a context of its own into a shown window of `w` x `h`.
class OwnContextView : public ::testing::Test {
protected:
    // The view has no viewer instance behind it, and one window serves both as the context's
    // window and as the one drawn into. The window is shown before the context is made.
    void SetUp() override
    {
        platform::WindowStyle style;
        style.glFormat = platform::GLFormat::basic;
        window = platform::createWindow(style, 0, 0, 0, 200, 100);
        ASSERT_NE(window, 0u) << "no X display: is the test running under xvfb-run?";
        platform::showWindow(window, true);
        view = std::make_shared<CountingView>(nullptr);
        view->contextWindow = view->drawWindow = window;
        ASSERT_TRUE(view->createContext());
    }
    // Goes from the inside out: the image while the view and its context still exist, then the
    // view, then the thread's current context, and the window last. The checks are there because
    // SetUp may have stopped before the window or the view was made.
    void TearDown() override
    {
        if (view) {
            view->releaseImage();
            view.reset();
        }
        platform::releaseGLCurrent();
        if (window) platform::destroyWindow(window);
    }

    /// A 512 x 512 image of four 256-pixel tiles, drawn by a recording renderer.
    RecordingRenderer& giveImage(int size = 512)
    {
        // The fixture owns the provider and the image keeps a plain pointer to it, so the provider
        // has to outlive the image; TearDown releases the image before the fixture's members go.
        provider = std::make_unique<PatternProvider>(size, size, 256, 1, 4, 8);
        view->image = std::make_unique<QVLImage>();
        view->image->provider = provider.get();
        view->image->fullWidth = view->image->fullHeight = size;
        auto renderer = std::make_unique<RecordingRenderer>();
        // Taken before the move: ownership passes to the image but the object stays where it is.
        // The reference is good until the image or its renderer is replaced.
        RecordingRenderer& recording = *renderer;
        view->image->setRenderer(std::move(renderer));
        return recording;
    }

    platform::WindowHandle window = 0;
    std::shared_ptr<CountingView> view;
    std::unique_ptr<PatternProvider> provider;
};

} // namespace

// The answer depends on three things: a view with neither a context nor externalContext is
// refused, an external context without an owner is accepted, and with an owner the viewer instance
// is asked.
TEST(ImageViewContext, makeCurrentWithoutOwnOrExternalContext)
{
    CountingView plain(nullptr);
    EXPECT_FALSE(plain.makeCurrent()) << "no context, nothing to make current";
    plain.externalContext = true;
    EXPECT_TRUE(plain.makeCurrent()) << "an external context and no owner";

    // Shared instances outlive a single test, so they are cleared before and after; otherwise a
    // "Viewer" from another test could be picked up.
    resetViewerInstancesForTest();
    auto instance = makeSharedViewerInstance("Viewer");
    CountingView owned(instance);
    owned.externalContext = true;
    EXPECT_TRUE(owned.makeCurrent()) << "the owner decides; without a viewer it has nothing against";
    resetViewerInstancesForTest();
}

TEST_F(OwnContextView, theNewContextClearsToWhite)
{
    const platform::GLFrameTurn turn;
    ASSERT_TRUE(view->makeCurrent());
    // Starts as zeros, so a query that wrote nothing could not pass for white.
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 1);
    EXPECT_FLOAT_EQ(clear[3], 1);
    for (float c : view->clearColour) EXPECT_FLOAT_EQ(c, 1);
    view->releaseCurrent();
    EXPECT_EQ(platform::currentGLContext(), 0u);
}

TEST_F(OwnContextView, aContextCurrentOnAnotherThreadIsRefused)
{
    giveImage();
    // held says the other thread has the context, done lets that thread give it back. The main
    // thread waits for held before it takes a turn, since the other thread needs the turn to get
    // that far.
    std::atomic<bool> held{false}, done{false};
    std::thread other([&] {
        {
            const platform::GLFrameTurn turn;
            // The turn ends with this block but the context stays current on this thread, so what
            // is refused below is the context and not the turn.
            held = platform::makeGLCurrent(window, view->glContext);
        }
        while (!done) std::this_thread::yield();
        platform::releaseGLCurrent();
    });
    while (!held) std::this_thread::yield();
    {
        DebugCapture debug;
        const platform::GLFrameTurn turn;
        EXPECT_FALSE(view->makeCurrent());
        // With the context out of reach, updateGL reports the failure and returns without drawing.
        view->updateGL();
        EXPECT_TRUE(debug.has("*****Cannot Set Current contex: updateGL\n"));
    }
    // Set after the refusals have been checked; set earlier, the context could be free again by
    // then and makeCurrent would succeed.
    done = true;
    other.join();
    const platform::GLFrameTurn turn;
    EXPECT_TRUE(view->makeCurrent()) << "free again once the other thread let go";
    view->releaseCurrent();
}

TEST_F(OwnContextView, drawWithoutAnImageTouchesNoGLState)
{
    const platform::GLFrameTurn turn;
    ASSERT_TRUE(view->makeCurrent());
    // Unusual values for viewport and clear colour, so that a draw which set its own would be
    // noticed.
    glViewport(1, 2, 3, 4);
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    // With no image nothing is pending, so the frame counts as finished and asks for no redraw.
    EXPECT_TRUE(view->draw(0, 0));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 4);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[1], 0.5f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(view->redrawRequests, 0);
    view->releaseCurrent();
}

TEST_F(OwnContextView, aFrameWithTilesPendingAsksForAnother)
{
    RecordingRenderer& renderer = giveImage();
    // At zoom 1 a 512 x 512 view shows the whole image, which takes 2 x 2 tiles of 256 pixels.
    view->setViewSize(512, 512);
    view->setZoom(1);
    // setZoom asks for a redraw itself; the count is cleared so that it shows the request made by
    // draw alone.
    view->redrawRequests = 0;
    const platform::GLFrameTurn turn;
    ASSERT_TRUE(view->makeCurrent());
    EXPECT_FALSE(view->draw(0, 0));
    EXPECT_EQ(view->redrawRequests, 1);

    // A tile's name starts with its corner in image pixels, so the corners are 0 and 256 on both
    // axes. With these four in the output the next frame finds nothing left to wait for.
    for (const char* name : {"(0,0)_0", "(256,0)_0", "(0,256)_0", "(256,256)_0"}) renderer.outputTiles.insert(name);
    view->redrawRequests = 0;
    EXPECT_TRUE(view->draw(0, 0));
    EXPECT_EQ(view->redrawRequests, 0) << "every tile there: no further frame";
    view->releaseCurrent();
}

TEST_F(OwnContextView, tilesThatFailToColourEndTheFramesOnTheSecond)
{
    RecordingRenderer& renderer = giveImage();
    // The renderer now fails to colour tiles, so the output stays empty however many frames are
    // drawn.
    renderer.rendersWork = false;
    view->setViewSize(512, 512);
    view->setZoom(1);
    view->redrawRequests = 0;
    const platform::GLFrameTurn turn;
    ASSERT_TRUE(view->makeCurrent());
    EXPECT_FALSE(view->draw(0, 0)) << "the first frame cannot tell they will fail";
    EXPECT_EQ(view->redrawRequests, 1);
    view->redrawRequests = 0;
    // draw compares the tiles it queues with those of the frame before. The first frame had
    // nothing to compare with and asked for another; from the second on the set is the same four,
    // so it answers true and the loop of redraws ends.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(view->draw(0, 0)) << "the same tiles queued again: more frames would only repeat it";
    EXPECT_EQ(view->redrawRequests, 0);
    EXPECT_EQ(view->lastPendingTiles.size(), 4u) << "they stay queued for a frame that changes something";
    view->releaseCurrent();
}

TEST_F(OwnContextView, theBackgroundFillsTheMargins)
{
    // A 64-pixel image in a 200 x 100 view leaves margins of 68 at the sides and 18 above and
    // below, so the pixel at (2, 2) read later is background.
    giveImage(64);
    view->setViewSize(200, 100);
    view->setZoom(1);
    ASSERT_TRUE(view->setBackground("#FF8000"));
    EXPECT_FALSE(view->setBackground("crimson"));
    EXPECT_EQ(view->background, "#FF8000") << "a refused text changes nothing";
    {
        DebugCapture debug;
        // Unlike "crimson", this text is answered with true although it gives no red: the view
        // warns and falls back to white. Green tells them apart, being 1 in white and 0 in red.
        ASSERT_TRUE(view->setBackground("red"));
        EXPECT_TRUE(debug.has("BackgroundString is illegal: red, using a default one instead\n"));
        EXPECT_FLOAT_EQ(view->clearColour[1], 1.0f) << "white in its place";
    }
    // Needed again because the fallback has just replaced the orange with white.
    ASSERT_TRUE(view->setBackground("#FF8000"));
    view->updateGL();
    const std::vector<std::uint32_t> corner = platform::readPixels(window, 2, 2, 1, 1);
    ASSERT_EQ(corner.size(), 1u);
    // The mask drops the top byte, so just red, green and blue are compared.
    EXPECT_EQ(corner[0] & 0xFFFFFF, 0xFF8000u) << std::hex << corner[0];

    // Hidden, the view clears to transparent black and keeps its colour.
    {
        const platform::GLFrameTurn turn;
        ASSERT_TRUE(view->makeCurrent());
        view->setVisible(false);
        // The context is let go before the turn ends, so that updateGL starts from a thread with
        // nothing current.
        view->releaseCurrent();
    }
    view->updateGL();
    EXPECT_EQ(platform::readPixels(window, 2, 2, 1, 1).at(0) & 0xFFFFFF, 0u);
    view->setVisible(true);
    view->releaseCurrent();
    view->updateGL();
    EXPECT_EQ(platform::readPixels(window, 2, 2, 1, 1).at(0) & 0xFFFFFF, 0xFF8000u);
}

TEST_F(OwnContextView, tilesAFrameFoundMissingGoToTheTileSource)
{
    test::FlatProvider flat(256, 256, {0, 0, 0, 0});
    // The image is a single 256-pixel tile and its file is the missing one, so one frame is enough
    // to find it.
    flat.missing = {"TIF/L00_Q0_Y00000_X00000.tif"};
    view->image = std::make_unique<QVLImage>();
    view->image->provider = &flat;
    view->image->fullWidth = view->image->fullHeight = 256;
    view->image->setRenderer(std::make_unique<RecordingRenderer>());
    view->setViewSize(256, 256);
    view->setZoom(1);
    // The number is of no interest; the pointer serves as an identity, and the callback checks
    // that it gets the same one back.
    auto source = std::make_shared<int>(3);
    std::vector<std::string> fetched, failed;
    view->setTileSource(source, [&](const std::shared_ptr<void>& from, const std::vector<std::string>& tiles) {
        EXPECT_EQ(from, source);
        fetched = tiles;
    });
    view->failedTilesOwner = source;
    view->failedTilesCallback = [&](const std::shared_ptr<void>&, const std::vector<std::string>& tiles) {
        failed = tiles;
    };
    {
        const platform::GLFrameTurn turn;
        ASSERT_TRUE(view->makeCurrent());
        // The result is left unread: what counts is that both callbacks have run by the time draw
        // returns, with the same list of files.
        view->draw(0, 0);
        view->releaseCurrent();
    }
    EXPECT_EQ(fetched, flat.missing);
    EXPECT_EQ(failed, flat.missing);
}

namespace {

/// Where and with which context current the image's renderer went.
struct RendererEnd {
    // Written last in the destructor below. A thread that sees it true can therefore read context
    // and thread without a race, although those two are plain fields.
    std::atomic<bool> gone{false};
    platform::GLContextHandle context = 0;
    std::thread::id thread;
};

class EndRecordingRenderer : public RecordingRenderer {
public:
    // Keeps a reference, so the RendererEnd has to outlive the renderer, even one whose release is
    // put off.
    explicit EndRecordingRenderer(RendererEnd& end) : myEnd(end) {}
    // Notes the state at the moment the renderer is destroyed, which is when its textures would
    // have to go.
    ~EndRecordingRenderer() override
    {
        myEnd.context = platform::currentGLContext();
        myEnd.thread = std::this_thread::get_id();
        myEnd.gone = true;
    }

private:
    RendererEnd& myEnd;
};

} // namespace

TEST_F(OwnContextView, anImageReleasedWhereItsContextIsHeldElsewhereGoesWithTheDrawingThreadsNextFrame)
{
    resetViewerInstancesForTest();
    const auto instance = makeSharedViewerInstance("Viewer");
    // With an owner the view can leave a release it cannot do now to the viewer instance, whose
    // releasePendingGL carries it out later.
    view->owner = instance;
    const auto give = [&](RendererEnd& end) {
        view->image = std::make_unique<QVLImage>();
        view->image->setRenderer(std::make_unique<EndRecordingRenderer>(end));
    };

    // The drawing thread keeps the context between its frames.
    RendererEnd deferred;
    give(deferred);
    std::atomic<bool> held{false}, released{false}, done{false};
    std::thread drawing([&] {
        {
            const platform::GLFrameTurn turn;
            held = platform::makeGLCurrent(window, view->glContext);
        }
        while (!released) std::this_thread::yield();
        // Runs on the thread that still has the context current, so the put-off renderer is
        // destroyed here, inside that context.
        instance->releasePendingGL(); // its next frame
        while (!done) std::this_thread::yield();
        platform::releaseGLCurrent();
    });
    while (!held) std::this_thread::yield();
    const std::thread::id drawingThread = drawing.get_id();
    // Returns without waiting: the view has lost its image at once, while the renderer lives on
    // until the drawing thread's next frame.
    view->dropImage();
    EXPECT_FALSE(deferred.gone) << "its textures would go in no context, or another one";
    EXPECT_FALSE(view->image);
    // Held back until the two checks above are done, as the renderer may go at any moment from
    // here on.
    released = true;
    while (!deferred.gone) std::this_thread::yield();
    EXPECT_EQ(deferred.context, view->glContext);
    EXPECT_EQ(deferred.thread, drawingThread);
    done = true;
    drawing.join();

    // A free context is taken for the release and let go again.
    RendererEnd atOnce;
    give(atOnce);
    // The main thread has nothing current beforehand, so the context noted by the destructor must
    // have been taken by dropImage itself.
    ASSERT_EQ(platform::currentGLContext(), platform::GLContextHandle(0));
    view->dropImage();
    EXPECT_TRUE(atOnce.gone);
    EXPECT_EQ(atOnce.context, view->glContext);
    EXPECT_EQ(platform::currentGLContext(), platform::GLContextHandle(0)) << "the drawing thread's to take";
    view->owner.reset();
    resetViewerInstancesForTest();
}

namespace {

/// Another thread's window, drawn frame after frame in the frame turn as the
/// viewer's or a floating widget's is: textures uploaded and drawn, a pixel
/// upload. `inFrame` is set for as long as a frame is under way.
class DrawingElsewhere {
public:
    // Each step needs the one before it. If the window or the context fails, no thread is started
    // and started() answers false.
    DrawingElsewhere()
    {
        platform::WindowStyle style;
        style.glFormat = platform::GLFormat::basic;
        myWindow = platform::createWindow(style, 0, 0, 0, 32, 32);
        if (myWindow) myContext = platform::createGLContext(myWindow);
        if (myContext) myThread = std::thread([this] { run(); });
    }
    // The thread is joined before its context and window are destroyed, since it may be in the
    // middle of a frame when the stop flag is set.
    ~DrawingElsewhere()
    {
        myStop = true;
        if (myThread.joinable()) myThread.join();
        if (myContext) platform::destroyGLContext(myContext);
        if (myWindow) platform::destroyWindow(myWindow);
    }
    bool started() const { return myContext != 0; }
    /// Frames drawn so far.
    int frames() const { return myFrames; }
    std::atomic<bool> inFrame{false};

private:
    void run()
    {
        {
            const platform::GLFrameTurn turn;
            if (!platform::makeGLCurrent(myWindow, myContext)) return;
        }
        const std::vector<unsigned char> pixels(32 * 32 * 4, 120);
        while (!myStop) {
            {
                const platform::GLFrameTurn turn;
                // Set after the turn is taken and cleared before it is given back, so a thread
                // that holds the turn itself cannot see it true.
                inFrame = true;
                test::drawRasteriserLoad(32, 4, 1, pixels);
                platform::swapGLBuffers(myWindow);
                ++myFrames;
                inFrame = false;
            }
            // A moment between frames, as a loop's pass leaves: the turn
            // is not handed back to the same thread at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        platform::releaseGLCurrent();
    }

    platform::WindowHandle myWindow = 0;
    platform::GLContextHandle myContext = 0;
    std::atomic<bool> myStop{false};
    std::atomic<int> myFrames{0};
    std::thread myThread;
};

/// A renderer whose GL work (a texture upload and a pixel upload into the
/// view's context) notes each time another thread's frame was under way.
class TurnCheckingRenderer : public RecordingRenderer {
public:
    // The flag belongs to the DrawingElsewhere object, which has to outlive this renderer's GL
    // calls.
    explicit TurnCheckingRenderer(const std::atomic<bool>& otherFrame) : myOtherFrame(otherFrame) {}
    void flushOutputCache() override { glWork("flushOutputCache"); }
    bool loadProfileMaps(const std::string& path, int intent, const std::string& id, bool noSpectral,
                         const std::string& simulation) override
    {
        glWork("loadProfileMaps");
        return RecordingRenderer::loadProfileMaps(path, intent, id, noSpectral, simulation);
    }
    bool renderTile(const std::string& name, Bitmap** out, bool flag) override
    {
        glWork("renderTile");
        return RecordingRenderer::renderTile(name, out, flag);
    }
    // calls counts each GL job by the name of its method; besideAFrame counts those that met
    // another thread's frame.
    std::map<std::string, int> calls, besideAFrame;

private:
    void glWork(const std::string& call)
    {
        ++calls[call];
        const unsigned char pixels[8 * 8 * 4] = {};
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glRasterPos2f(-1, -1);
        glDrawPixels(8, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glDeleteTextures(1, &texture);
        // Read after the GL work, so a frame that began during the work and is still running is
        // counted too.
        if (myOtherFrame) ++besideAFrame[call];
    }
    const std::atomic<bool>& myOtherFrame;
};

} // namespace

// The colour and output actions do GL work in the view's context between
// frames while another thread draws its window: Mesa's software rasteriser
// reads every context's pending drawing when a thread uploads, so that work
// waits for the frame turn as a frame does, and never runs beside one.
TEST_F(OwnContextView, theColourAndOutputActionsGLWorkTakesTheFrameTurn)
{
    // Its window keeps drawing for the whole test, which gives the actions below something to
    // collide with if they skip the turn.
    DrawingElsewhere other;
    ASSERT_TRUE(other.started());
    provider = std::make_unique<PatternProvider>(128, 128, 128, 1, 4, 8);
    view->image = std::make_unique<QVLImage>();
    view->image->provider = provider.get();
    view->image->fullWidth = view->image->fullHeight = 128;
    auto owned = std::make_unique<TurnCheckingRenderer>(other.inFrame);
    TurnCheckingRenderer& renderer = *owned;
    view->image->setRenderer(std::move(owned));
    while (other.frames() < 3) std::this_thread::yield();

    const std::string file = ::testing::TempDir() + "turn.tif";
    // No turn is taken here, so the actions have to take it themselves. Several rounds give them a
    // chance to fall at different points of the other thread's frames.
    for (int round = 0; round < 8; ++round) {
        view->setViewChannels({0, 1});
        view->setSimulationGains(1, 0.9f, 0.8f);
        EXPECT_TRUE(view->setProfileAndSimulationProfile("display.icc", "", 1));
        view->renderIntoFile(file, 128, 128, nullptr, false);
        EXPECT_EQ(platform::currentGLContext(), 0u) << "the action lets its context go with the turn";
    }
    // At least two flushes a round, 8 x 2 = 16. These lower bounds make sure that the GL work
    // really ran, as the empty list below would also come from a renderer that was not called.
    EXPECT_GE(renderer.calls["flushOutputCache"], 16);
    EXPECT_GE(renderer.calls["loadProfileMaps"], 8);
    EXPECT_GE(renderer.calls["renderTile"], 8);
    // Gathered into one text so that a failure names the calls and their counts, such as "
    // renderTile x2".
    std::string beside;
    for (const auto& [call, times] : renderer.besideAFrame) beside += " " + call + " x" + std::to_string(times);
    EXPECT_EQ(beside, "") << "GL work beside another thread's frame";
    std::remove(file.c_str());
}
