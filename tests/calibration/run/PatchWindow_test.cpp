#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VirtualClock.h"
#include "calibration/run/CalibrationTask.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/CalibratorWiring.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "calibration/run/patch/PatchWindow.h"
#include "colour/DisplayList.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/LoopWake.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/Mutex.h"
#include "foundation/ThreadCensus.h"
#include "foundation/ThreadOwner.h"
#include "platform/GLContext.h"
#include "plugins/framework/EngineClock.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"
#include "support/TempRoot.h"
#include "support/TiffFile.h"
#include "ui/UiStartup.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/renders/ProgressBar.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "support/X11Geometry.h"

using namespace orvane;
using orvane::test::Geometry;
using orvane::test::hasState;
using orvane::test::serverGeometry;

namespace {

using Rgb = std::array<int, 3>;

// What the X server shows at a desktop point (the root window's pixels).
Rgb screenPixel(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {-1, -1, -1};
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    Rgb rgb{-1, -1, -1};
    if (image) {
        const unsigned long pixel = XGetPixel(image, 0, 0);
        rgb = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return rgb;
}

void expectNear(const Rgb& seen, const Rgb& expected, int tolerance, const std::string& where)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(seen[i], expected[i], tolerance)
            << where << ": " << seen[0] << "," << seen[1] << "," << seen[2];
}

// Whether the screen shows that colour at the point within two seconds.
bool showsSoon(int x, int y, const Rgb& expected)
{
    for (int i = 0; i < 200; ++i) {
        const Rgb seen = screenPixel(x, y);
        if (std::abs(seen[0] - expected[0]) <= 1 && std::abs(seen[1] - expected[1]) <= 1 &&
            std::abs(seen[2] - expected[2]) <= 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::intptr_t point(int x, int y) { return std::intptr_t((y & 0xFFFF) << 16 | (x & 0xFFFF)); }

class PatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetViewerInstancesForTest();
        installUiArea();
        instance = makeSharedViewerInstance("Viewer");
        getDisplayList().refresh(true);
        setPatchClosing(false);
    }
    void TearDown() override
    {
        patch.reset();
        runMainLoopCalls();
        // Patch tasks may still run (a LED blink sleeps 300 ms); a patch one
        // handed over with no main loop to take it closes here.
        endPatchTasks(std::chrono::steady_clock::now() + std::chrono::seconds(4));
        EXPECT_EQ(patchTasksRunning(), 0);
        setMainThreadRunner({});
        setEngineClock(nullptr);
        setDebugOutput(nullptr);
        platform::releaseGLCurrent();
        resetViewerInstancesForTest();
    }

    /// The calibrator's centred 600 x 400 patch on the 1280 x 900 display.
    void showCentredPatch(QVLCalibratorPrivate* calibrator = nullptr)
    {
        patch = qvlColorPatchGL::create(instance, true, 0, calibrator);
        const DisplayRect display = getDisplayRectFromIndexTopDown(0);
        ASSERT_TRUE(patch->showPatch(DisplayRect{250, 340, 650, 940}, display, 0))
            << "no X display: is the test running under its own Xvfb?";
        patch->setVisible(true);
    }

    /// The main thread's part of a repaint: the master's redraw request
    /// reaches the patch, whose window then paints on the pumping thread.
    void paintFrame()
    {
        patch->repaint();
        if (const auto master = patch->window()->layerMaster()) master->flushDisplayRequest();
        patch->processMessages(40);
    }

    platform::WindowHandle handle() const { return patch->window()->getHandle(); }

    /// This thread, the main loop's, takes what other threads hand it
    /// (runOnMainThread) and runs it when the test says.
    void takeMainLoopCalls()
    {
        setMainThreadRunner([this](std::function<void()> call) {
            std::lock_guard hold(callsLock);
            calls.push_back(std::move(call));
            return true;
        });
    }
    int mainLoopCallsWaiting()
    {
        std::lock_guard hold(callsLock);
        return int(calls.size());
    }
    int runMainLoopCalls()
    {
        std::vector<std::function<void()>> taken;
        {
            std::lock_guard hold(callsLock);
            taken.swap(calls);
        }
        for (const auto& call : taken)
            call();
        return int(taken.size());
    }

    /// A calibrator that finds NOBACKGROUND.txt as it starts: its patch
    /// floats in a window of its own size instead of covering the display.
    static std::unique_ptr<QVLCalibratorPrivate> calibratorWithoutBackground()
    {
        std::filesystem::create_directories(getProgramDataPath());
        std::ofstream(getProgramDataPath() + "NOBACKGROUND.txt") << "\n";
        auto calibrator = std::make_unique<QVLCalibratorPrivate>("");
        std::filesystem::remove(getProgramDataPath() + "NOBACKGROUND.txt");
        return calibrator;
    }

    std::shared_ptr<qvlViewerInstance> instance;
    std::shared_ptr<qvlColorPatchGL> patch;
    std::mutex callsLock;
    std::vector<std::function<void()>> calls;
};

int patchTasksCounted()
{
    const std::vector<std::string> running = runningThreadsOfOurs();
    return int(std::count(running.begin(), running.end(), "patch task"));
}

} // namespace

TEST_F(PatchWindowTest, fullScreenShowsThePatchColourCentredOnBlack)
{
    ASSERT_FLOAT_EQ(getScreenDPI(getDisplayIDFromIndex(0)), 72.0f) << "the screen this test asks for";
    ASSERT_EQ(patchScaleForDensity(getScreenDPI(getDisplayIDFromIndex(0))), 1.0f);
    showCentredPatch();
    ASSERT_TRUE(patch->window()->fullScreen()) << "full screen is the default";
    const Geometry window = serverGeometry(handle());
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    EXPECT_EQ(window.width, 1280u);
    EXPECT_EQ(window.height, 900u);

    patch->setColor(255, 128, 0);
    paintFrame();
    expectNear(screenPixel(640, 450), {255, 128, 0}, 1, "the body at the display's centre");
    expectNear(screenPixel(100, 100), {0, 0, 0}, 0, "around the patch");
    expectNear(screenPixel(1200, 800), {0, 0, 0}, 0, "around the patch");
    expectNear(screenPixel(340 + 5, 250 + 18), {51, 51, 51}, 1, "the top bar");

    // The frame as GL drew it, before the swap.
    const std::shared_ptr<qvlDesktopWindowLite> lite = patch->window()->lite();
    {
        // As the window's frame takes them: the turn, then its frame lock.
        const platform::GLFrameTurn turn;
        std::lock_guard frame(lite->frameLock());
        ASSERT_TRUE(lite->makeCurrent());
        lite->drawFrame();
        glReadBuffer(GL_BACK);
        unsigned char rgb[3] = {};
        glReadPixels(640, 900 - 1 - 450, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        platform::releaseGLCurrent();
        expectNear({rgb[0], rgb[1], rgb[2]}, {255, 128, 0}, 1, "the back buffer");
    }

    // A press on the body drags the overlay; the window stays where it is.
    const platform::WindowHandle w = handle();
    platform::sendWindowMessage(w, platform::kMessageLeftButtonDown, 0, point(640, 450));
    platform::sendWindowMessage(w, platform::kMessageMouseMove, 0, point(700, 480));
    platform::sendWindowMessage(w, platform::kMessageLeftButtonUp, 0, point(700, 480));
    EXPECT_EQ(patch->window()->getX(), 400);
    EXPECT_EQ(patch->window()->getY(), 280);
    const Geometry after = serverGeometry(w);
    EXPECT_EQ(after.x, 0);
    EXPECT_EQ(after.y, 0);
    paintFrame();
    expectNear(screenPixel(400 + 300, 280 + 200), {255, 128, 0}, 1, "the dragged body");
    expectNear(screenPixel(345, 255), {0, 0, 0}, 0, "where the bar was");
}

TEST_F(PatchWindowTest, withoutTheBackgroundTheWindowFloatsOverItsShadow)
{
    const auto calibrator = calibratorWithoutBackground();
    showCentredPatch(calibrator.get());
    ASSERT_FALSE(patch->window()->fullScreen());
    const platform::WindowHandle w = handle();
    const Geometry window = serverGeometry(w);
    EXPECT_EQ(window.x, 340);
    EXPECT_EQ(window.y, 250);
    EXPECT_EQ(window.width, 600u);
    EXPECT_EQ(window.height, 400u);
    EXPECT_FALSE(platform::windowStyle(w).caption) << "frameless";
    EXPECT_TRUE(hasState(w, "_NET_WM_STATE_ABOVE")) << "topmost";

    qvlOSWindowWin32* shadow = patch->window()->lite()->shadow();
    ASSERT_NE(shadow, nullptr);
    const Geometry behind = serverGeometry(shadow->getHandle());
    EXPECT_EQ(behind.x, 345);
    EXPECT_EQ(behind.y, 255);
    EXPECT_EQ(behind.width, 590u);
    EXPECT_EQ(behind.height, 390u);
    EXPECT_TRUE(platform::isMouseTransparent(shadow->getHandle())) << "an empty input shape";
    EXPECT_TRUE(platform::isWindowShown(shadow->getHandle()));

    patch->setColor(10, 200, 30);
    paintFrame();
    expectNear(screenPixel(640, 450), {10, 200, 30}, 1, "the floating body");

    // A drag moves the window and its shadow.
    platform::sendWindowMessage(w, platform::kMessageLeftButtonDown, 0, point(300, 200));
    platform::sendWindowMessage(w, platform::kMessageMouseMove, 0, point(330, 220));
    platform::sendWindowMessage(w, platform::kMessageLeftButtonUp, 0, point(330, 220));
    const Geometry dragged = serverGeometry(w);
    EXPECT_EQ(dragged.x, 370);
    EXPECT_EQ(dragged.y, 270);
    EXPECT_EQ(serverGeometry(shadow->getHandle()).x, 375);

    // Showing it again reuses the window and only moves it.
    ASSERT_TRUE(patch->showPatch(DisplayRect{100, 50, 500, 650}, getDisplayRectFromIndexTopDown(0), 0));
    EXPECT_EQ(handle(), w);
    const Geometry moved = serverGeometry(w);
    EXPECT_EQ(moved.x, 50);
    EXPECT_EQ(moved.y, 100);
    EXPECT_EQ(moved.width, 600u);
    EXPECT_EQ(serverGeometry(shadow->getHandle()).x, 55);
    patch.reset();
}

// The viewer's view keeps the viewport record it was drawn with while the
// run paints the patch: a press in the viewer's view, away from the patch's,
// still reaches the viewer's layers. The patch's master frames its own view.
TEST_F(PatchWindowTest, thePatchsFramesLeaveTheViewersViewportAsTheViewerDrewIt)
{
    const auto viewerView = std::make_shared<ShellView>();
    const auto viewer =
        std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(viewerView, "viewerLayoutContainer", 0));
    ASSERT_TRUE(viewer);
    const qvlRect drawn{40, 0, 860, 1200};
    instance->viewport.rect = instance->viewport.windowRect = drawn;
    const auto calibrator = calibratorWithoutBackground();
    showCentredPatch(calibrator.get());
    ASSERT_FALSE(patch->window()->fullScreen());
    patch->setColor(0, 40, 220);
    paintFrame();
    expectNear(screenPixel(640, 450), {0, 40, 220}, 1, "the patch is painted");

    EXPECT_EQ(instance->viewport.rect, drawn);
    EXPECT_EQ(instance->viewport.windowRect, drawn);
    (void)viewer->handleMouseEvent(0, 1000, 700);
    EXPECT_EQ(viewer->lastMousePoint().x, 1000.0f) << "the press in the viewer's view was refused";
    EXPECT_EQ(viewer->lastMousePoint().y, 700.0f);
    const auto own = patch->window()->layerMaster();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->getViewportRect()->rect, (qvlRect{0, 0, 400, 600}));
    EXPECT_NE(own->getViewportRect(), &instance->viewport);
}

TEST_F(PatchWindowTest, aSecondShowPatchInFullScreenMovesTheOverlay)
{
    showCentredPatch();
    const platform::WindowHandle w = handle();
    ASSERT_TRUE(patch->showPatch(DisplayRect{100, 50, 500, 650}, getDisplayRectFromIndexTopDown(0), 0));
    EXPECT_EQ(handle(), w);
    EXPECT_EQ(patch->window()->getX(), 50);
    EXPECT_EQ(patch->window()->getY(), 100);
    patch->setColor(0, 0, 255);
    paintFrame();
    expectNear(screenPixel(50 + 300, 100 + 200), {0, 0, 255}, 1, "the moved body");
    expectNear(screenPixel(640 + 250, 450 + 150), {0, 0, 0}, 0, "where it was");
}

TEST_F(PatchWindowTest, anUpdateWaitsForTheNextFrameAtMost300Milliseconds)
{
    showCentredPatch();
    std::string printed;
    std::mutex printedLock;
    setDebugOutput([&](std::string_view text) {
        std::lock_guard hold(printedLock);
        printed += text;
    });
    const auto count = [&](const std::string& needle) {
        std::lock_guard hold(printedLock);
        int n = 0;
        for (auto at = printed.find(needle); at != std::string::npos; at = printed.find(needle, at + 1)) ++n;
        return n;
    };
    patch->processMessages(100); // the frames showing the window asked for
    auto clock = std::make_shared<test::VirtualClock>();
    setEngineClock(clock);

    // No main thread delivers the redraw request: no frame comes.
    patch->synchronizeUpdate();
    EXPECT_EQ(count("request timed out after: "), 1);
    EXPECT_EQ(count("aborting request\n"), 1);
    EXPECT_GT(clock->sleptMilliseconds, 300);
    EXPECT_LT(clock->sleptMilliseconds, 330);

    // With a main thread the next frame ends the wait.
    setEngineClock(nullptr);
    std::atomic<bool> stop{false};
    const std::shared_ptr<qvlLayerMaster> master = patch->window()->layerMaster();
    std::thread mainThread([&] {
        while (!stop) {
            master->flushDisplayRequest();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto before = std::chrono::steady_clock::now();
    patch->synchronizeUpdate();
    const auto waited = std::chrono::steady_clock::now() - before;
    stop = true;
    mainThread.join();
    EXPECT_EQ(count("request timed out after: "), 1);
    EXPECT_LT(waited, std::chrono::milliseconds(300));
    setDebugOutput(nullptr);
}

TEST_F(PatchWindowTest, mainThreadActionsRunOnTheThreadThatDeliversTheRedraw)
{
    showCentredPatch();
    const platform::WindowHandle w = handle();
    const std::shared_ptr<qvlLayerMaster> master = patch->window()->layerMaster();
    ASSERT_TRUE(platform::isWindowShown(w));

    patch->postMainThreadAction(PatchAction::hide);
    EXPECT_TRUE(platform::isWindowShown(w)) << "nothing happens before the main thread runs it";
    master->flushDisplayRequest();
    EXPECT_FALSE(platform::isWindowShown(w));
    EXPECT_FALSE(patch->isVisible());

    patch->postMainThreadAction(PatchAction::show);
    master->flushDisplayRequest();
    EXPECT_TRUE(platform::isWindowShown(w));

    // 5: the patch goes: window, overlay and callbacks, and it is no longer current.
    EXPECT_EQ(currentColorPatch(), patch);
    patch->postMainThreadAction(PatchAction::hideAndDelete);
    master->flushDisplayRequest();
    EXPECT_FALSE(platform::isWindow(w));
    EXPECT_EQ(patch->window(), nullptr);
    EXPECT_FALSE(patch->hasWindow());
    EXPECT_EQ(currentColorPatch(), nullptr);
    EXPECT_TRUE(instance->layerMasters().empty()) << "its layer master left the instance";
    // What still holds the patch finds a closed one: nothing to draw, move or show.
    patch->setColor(1, 2, 3);
    patch->setVisible(true);
    patch->repaint();
    patch->processMessages(0);
}

TEST_F(PatchWindowTest, aFadeTakesOneSecondIn50MillisecondSteps)
{
    showCentredPatch();
    const platform::WindowHandle w = handle();
    auto clock = std::make_shared<test::VirtualClock>();
    setEngineClock(clock);
    patch->setAlpha(255, true);
    ASSERT_EQ(platform::windowOpacity(w), 255);

    std::vector<std::pair<long long, int>> steps; // (milliseconds, opacity at the step)
    clock->onSleep = [&](int) { steps.emplace_back(clock->sleptMilliseconds, platform::windowOpacity(w)); };
    patch->fade(false, true, false);
    EXPECT_EQ(clock->sleptMilliseconds, 1000);
    EXPECT_EQ(platform::windowOpacity(w), 0);
    EXPECT_EQ(patch->getAlpha(), 0);
    // Before each pause the opacity had fallen along the second.
    int last = 256;
    for (const auto& [at, opacity] : steps) {
        if (at % 50 != 0) continue;
        const long long stepStart = at - 50 < 0 ? 0 : (at - 1) / 50 * 50;
        EXPECT_EQ(opacity, int((1000 - stepStart) * 255 / 1000)) << "at " << at;
        EXPECT_LE(opacity, last);
        last = opacity;
    }

    // Immediate: opaque and shown at once.
    patch->fade(true, true, false);
    EXPECT_EQ(platform::windowOpacity(w), 255);
    EXPECT_TRUE(patch->isVisible());
}

TEST_F(PatchWindowTest, patchTasksHoldThePatchOnlyWhileTheyRun)
{
    showCentredPatch();
    // While the run closes, no task starts.
    const int started = patchTasksStarted();
    setPatchClosing(true);
    EXPECT_FALSE(startPatchTask(7, 100, 0, {}));
    EXPECT_EQ(patchTasksStarted(), started);
    setPatchClosing(false);

    // A progress task's value is what the next frame shows.
    paintFrame();
    // A point in the bar's first quarter: the empty bar's colour until it fills.
    const int barX = 340 + int(600 * (0.33 + 0.57 / 4)), barY = 250 + 18;
    const Rgb empty = screenPixel(barX, barY);
    ASSERT_TRUE(startPatchTask(12, 0, 0.5f, {}));
    for (int i = 0; i < 200 && patchTasksRunning() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    paintFrame();
    const auto bar = std::dynamic_pointer_cast<qvlUIProgressBar>(
        patch->window()->overlay().findOverlayElement("borderHighButton")->mBackground);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->percentText(), "50%");
    EXPECT_NE(screenPixel(barX, barY), empty) << "the bar is drawn filled";
    patch.reset();

    // A task with no patch to act on only says so.
    std::string printed;
    setDebugOutput([&](std::string_view text) { printed += text; });
    ASSERT_TRUE(startPatchTask(12, 0, 0.5f, {}));
    for (int i = 0; i < 200 && patchTasksRunning() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setDebugOutput(nullptr);
    EXPECT_NE(printed.find("patch is NULL!\n"), std::string::npos);
}

// The run lets go of its patch while a task still holds it: the task's hold
// goes last. The task closed the patch on its own thread then, both X
// windows and the master's UI, and detached itself; now the patch's close
// is the main loop's, or the program's end's where no main loop takes it,
// and that close joins the task.
TEST_F(PatchWindowTest, aTaskHoldingThePatchsLastHoldLeavesItsCloseToTheOwner)
{
    for (const bool mainLoop : {true, false}) {
        SCOPED_TRACE(mainLoop ? "the main loop takes the close"
                              : "no main loop: the program's end closes it");
        if (mainLoop)
            takeMainLoopCalls();
        else
            setMainThreadRunner({});
        showCentredPatch();
        patch->setColor(255, 0, 0);
        // The colour's blink ends first: run after the white LED's task, it
        // would put that LED out before it is seen.
        for (int i = 0; i < 500 && patchTasksRunning() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(patchTasksRunning(), 0);
        const platform::WindowHandle w = handle();
        const std::weak_ptr<qvlColorPatchGL> watched = patch;
        PatchOverlay& overlay = patch->window()->overlay();
        const auto whiteLED = [&overlay] {
            const auto led = overlay.findOverlayElement("measLEDWhite");
            // The task shows it under the overlay's paint lock.
            myMutexLock painting(*overlay.paintLock());
            return led && led->isVisible();
        };
        // The white LED for a second: lit, the task holds the patch.
        ASSERT_TRUE(startPatchTask(8, 1000, 0, {}));
        for (int i = 0; i < 500 && !whiteLED(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(whiteLED());
        EXPECT_GE(patchTasksCounted(), 1) << "counted while it runs";
        patch.reset();

        for (int i = 0; i < 500 && patchTasksRunning() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(patchTasksRunning(), 0);
        EXPECT_TRUE(watched.expired()) << "nobody reaches it any more";
        EXPECT_TRUE(platform::isWindow(w)) << "the task closed its patch's window";
        if (mainLoop) {
            ASSERT_EQ(mainLoopCallsWaiting(), 1) << "the close is handed to the main loop";
            EXPECT_EQ(runMainLoopCalls(), 1);
        } else {
            endPatchTasks(std::chrono::steady_clock::now() + std::chrono::seconds(4));
        }
        EXPECT_FALSE(platform::isWindow(w)) << "closed on this thread, the owner's";
        EXPECT_EQ(patchTasksCounted(), 0) << "its thread was joined by the close";
    }
}

// LED blinks and progress run on task threads while the run places the
// patch, places it again (the overlay is built anew) and closes it, round
// after round. Under a sanitizer this was a race on the overlay's lock (the
// window's, set and nulled under the blinks) and on its element list; the
// closed patch had its blinks still sleeping in it.
TEST_F(PatchWindowTest, tasksBlinkWhileThePatchIsPlacedAndClosedAgainAndAgain)
{
    const DisplayRect display = getDisplayRectFromIndexTopDown(0);
    const DisplayRect where{250, 340, 650, 940};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        patch = qvlColorPatchGL::create(instance, true, 0, nullptr);
        patch->setColor(255, 0, 0); // a measuring blink, before there is a window
        ASSERT_TRUE(startPatchTask(8, 2000, 0, {}));
        ASSERT_TRUE(patch->showPatch(where, display, 0));
        patch->setVisible(true);
        for (int again = 0; again < 3; ++again) {
            ASSERT_TRUE(startPatchTask(9, 2000, 0, {}));
            ASSERT_TRUE(startPatchTask(10, 2000, 0, {}));
            ASSERT_TRUE(startPatchTask(12, 0, 0.25f * float(again), {}));
            ASSERT_TRUE(patch->showPatch(where, display, again % 2));
        }
        const auto before = std::chrono::steady_clock::now();
        patch->close();
        EXPECT_EQ(patchTasksRunning(), 0) << "its tasks ended before its window went";
        // The blinks and waits last two seconds each.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000))
            << "the close cut them short";
        patch.reset();
    }
}

// A patch task's repaint (a blink that ends, a progress step) comes while the
// run is still making the patch's window, covering the display or floating.
// Under a sanitizer the repaint read the view's window as it was written.
TEST_F(PatchWindowTest, aTaskRepaintsThePatchWhileItsWindowIsMade)
{
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "full screen");
        const auto calibrator = floating ? calibratorWithoutBackground() : nullptr;
        patch = qvlColorPatchGL::create(instance, true, 0, calibrator.get());
        std::atomic<bool> stop{false};
        std::atomic<int> repaints{0};
        std::thread task([&, shown = patch] {
            while (!stop) {
                shown->repaint();
                ++repaints;
            }
        });
        while (repaints == 0) std::this_thread::yield();
        const bool made = patch->showPatch(DisplayRect{250, 340, 650, 940}, getDisplayRectFromIndexTopDown(0), 0);
        stop = true;
        task.join();
        ASSERT_TRUE(made);
        EXPECT_EQ(patch->window()->fullScreen(), !floating);
        patch->setColor(0, 120, 240);
        patch->setVisible(true);
        paintFrame();
        EXPECT_TRUE(showsSoon(640, 450, {0, 120, 240})) << "the patch paints once made";
        patch->close();
        patch.reset();
    }
}

// In the client the main loop is a thread of its own, and the run's thread
// and the patch's task threads change the patch's overlay. Its master's UI is
// its paint lock's: the owner checks found the tasks' LED blinks and progress
// steps reaching into the main loop's UI.
TEST_F(PatchWindowTest, theRunAndItsTasksChangeThePatchWhileTheMainLoopIsAnotherThread)
{
    std::mutex lock;
    std::vector<std::string> reports;
    ScopedWrongThreadHandler handler([&](const WrongThreadReport& report) {
        std::lock_guard hold(lock);
        reports.push_back(report.what + " at " + report.where);
    });
    std::thread([] { markMainLoopThread(); }).join();
    patch = qvlColorPatchGL::create(instance, true, 0, nullptr);
    ASSERT_TRUE(patch->showPatch(DisplayRect{250, 340, 650, 940}, getDisplayRectFromIndexTopDown(0), 0));
    patch->setVisible(true);
    patch->setColor(255, 0, 0);
    for (const int code : {7, 8, 9, 10, 11, 12}) ASSERT_TRUE(startPatchTask(code, 50, 0.5f, {})) << code;
    for (int i = 0; i < 300 && patchTasksRunning() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    paintFrame();
    patch->close();
    patch.reset();
    markMainLoopThread();
    std::lock_guard hold(lock);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

// The run's pump on one thread while another asks for frames and sends
// mouse moves: one thread at a time handles the window's messages and
// paints, and what the other asks for is queued for it. Under a sanitizer
// the procedure and the frame ran on both threads at once.
TEST_F(PatchWindowTest, oneThreadPaintsWhatAnotherAsksForWhileItPumps)
{
    showCentredPatch();
    const platform::WindowHandle w = handle();
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        while (!stop) patch->processMessages(5);
    });
    patch->setColor(0, 200, 100);
    for (int i = 0; i < 40; ++i) {
        patch->repaintNow(); // a paint sent now, from this thread
        platform::sendWindowMessage(w, platform::kMessageMouseMove, 0, point(20 + i, 20));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last request is painted, by whichever thread had the window then.
    const bool shown = showsSoon(640, 450, {0, 200, 100});
    stop = true;
    pump.join();
    EXPECT_TRUE(shown) << "the colour asked for reached the screen";
    // A paint sent while nobody pumps is painted on the sending thread.
    patch->setColor(200, 0, 50);
    patch->repaintNow();
    EXPECT_TRUE(showsSoon(640, 450, {200, 0, 50})) << "painted by the sender";
}

// The run's pump hands the overlay the pointer (moves, releases) while the
// measuring task recolours the patch's body: the overlay's elements are
// hit-tested under the lock the task changes them under.
TEST_F(PatchWindowTest, theOverlayTakesThePointerWhileTheTaskRecoloursIt)
{
    showCentredPatch();
    const platform::WindowHandle w = handle();
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        for (int i = 0; !stop; ++i) {
            platform::postWindowMessage(w, platform::kMessageMouseMove, 0, point(20 + i % 200, 20 + i % 100));
            platform::postWindowMessage(w, platform::kMessageLeftButtonUp, 0, point(20 + i % 200, 20));
            patch->processMessages(1);
        }
    });
    for (int i = 0; i < 60; ++i) patch->setColor(i, 255 - i, 30);
    stop = true;
    pump.join();
    patch->setColor(0, 90, 180);
    patch->repaintNow();
    EXPECT_TRUE(showsSoon(640, 450, {0, 90, 180})) << "the overlay still paints the colour asked for";
}

// The run places the patch again and again on its own thread (each placing
// hooks the patch's redraw handler into its master) while the main loop's
// pass sends the instance's masters their redraws through that handler.
TEST_F(PatchWindowTest, theRunHooksThePatchWhileTheMainLoopSendsItsRedraws)
{
    showCentredPatch();
    const DisplayRect display = getDisplayRectFromIndexTopDown(0);
    std::atomic<bool> placed{false};
    std::thread run([&] {
        for (int i = 0; i < 40; ++i) {
            EXPECT_TRUE(patch->showPatch(DisplayRect{250, 340, 650, 940}, display, i % 2));
            patch->processMessages(1);
        }
        placed = true;
    });
    int passes = 0;
    while (!placed) {
        for (const ShellLayerMasterRef& master : instance->layerMasters()) {
            if (const auto listed = std::dynamic_pointer_cast<qvlLayerMaster>(master)) listed->setNeedsDisplay();
            master->flushDisplayRequest();
        }
        ++passes;
    }
    run.join();
    EXPECT_GT(passes, 0);
    // Still hooked: a main-loop action posted now runs on the next pass.
    patch->postMainThreadAction(PatchAction::hide);
    patch->window()->layerMaster()->flushDisplayRequest();
    EXPECT_FALSE(patch->isVisible());
}

// The run makes and closes its patch window while the main loop sends a
// widget's actions by name over the instance's masters.
TEST_F(PatchWindowTest, theRunMakesItsPatchWhileTheMainLoopSendsWidgetsTheirActions)
{
    std::atomic<bool> done{false};
    std::thread run([&] {
        const DisplayRect display = getDisplayRectFromIndexTopDown(0);
        for (int round = 0; round < 6; ++round) {
            const auto made = qvlColorPatchGL::create(instance, true, 0, nullptr);
            EXPECT_TRUE(made->showPatch(DisplayRect{250, 340, 650, 940}, display, 0));
            EXPECT_EQ(made->window()->layerMaster()->name, "measurementWidget");
            made->close();
        }
        done = true;
    });
    while (!done) instance->sendToWidget("refresh()", "measurementWidget");
    run.join();
    EXPECT_TRUE(instance->layerMasters().empty()) << "each closed patch's master left the instance";
}

// The main loop's copy of the instance's masters can outlive the run's
// close: the master then goes on the main loop, whose it is by then.
TEST_F(PatchWindowTest, aClosedPatchsMasterThatTheMainLoopLetsGoLastGoesThere)
{
    std::shared_ptr<qvlColorPatchGL> made;
    std::thread([&] {
        made = qvlColorPatchGL::create(instance, true, 0, nullptr);
        EXPECT_TRUE(made->showPatch(DisplayRect{250, 340, 650, 940}, getDisplayRectFromIndexTopDown(0), 0));
    }).join();
    std::vector<ShellLayerMasterRef> listed = instance->layerMasters();
    ASSERT_EQ(listed.size(), 1u);
    std::thread([&] {
        made->close();
        made.reset();
    }).join();
    EXPECT_TRUE(instance->layerMasters().empty());
    listed.clear();
}

TEST_F(PatchWindowTest, aDismissedSensorPictureStaysAwayWhileThePatchIsMeasured)
{
    const std::filesystem::path picture = test::freshDir("sensor") / "sensor.tif";
    ASSERT_TRUE(test::writeSolidTiff(picture, 127, 127, {20, 200, 40, 255}));
    patch = qvlColorPatchGL::create(instance, true, 0, nullptr);
    patch->setSensorImage(picture.string(), {63.5f, 63.5f}, 72);
    ASSERT_TRUE(patch->showPatch(DisplayRect{250, 340, 650, 940}, getDisplayRectFromIndexTopDown(0), 0));
    patch->setVisible(true);
    const auto sensorShown = [&] {
        const auto element = patch->window()->overlay().findOverlayElement("sensorImage");
        return element && element->isVisible();
    };
    ASSERT_TRUE(sensorShown()) << "where the sensor goes, before the run";

    // Continue: the picture goes, and showing the patch for the readings
    // (also for the next process on this patch) does not bring it back.
    patch->hideSensorImage();
    patch->setVisible(false);
    patch->setVisible(true);
    patch->keep();
    patch->setVisible(true);
    EXPECT_FALSE(sensorShown());
    patch->setColor(255, 255, 255);
    paintFrame();
    expectNear(screenPixel(640, 450), {255, 255, 255}, 1, "the instrument's view");

    // Placed anew, the patch shows it again.
    ASSERT_TRUE(patch->showPatch(DisplayRect{250, 340, 650, 940}, getDisplayRectFromIndexTopDown(0), 0));
    patch->setVisible(true);
    EXPECT_TRUE(sensorShown());
}

TEST_F(PatchWindowTest, theTestExportShowsAWhitePatch)
{
    installCalibratorEntryPoints();
    const CalibratorServices services = calibratorServices();
    (void)services.create(instance, test::freshDir("resources").string(), "");
    ASSERT_TRUE(services.exists());
    ::createWindowTest();
    std::shared_ptr<qvlColorPatchGL> shown = currentColorPatch();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->hasWindow());
    EXPECT_TRUE(platform::isWindowShown(shown->window()->getHandle()));
    EXPECT_EQ(shown->window()->getX(), 200);
    EXPECT_EQ(shown->window()->getY(), 200);
    EXPECT_EQ(shown->window()->getWidth(), 400);
    EXPECT_EQ(shown->clipRect(), (DisplayRect{190, 190, 610, 610}));
    const platform::WindowHandle w = shown->window()->getHandle();
    shown->repaint();
    shown->window()->layerMaster()->flushDisplayRequest();
    shown->processMessages(40);
    expectNear(screenPixel(400, 400), {255, 255, 255}, 1, "the test patch");
    shown.reset();
    services.destroy();
    // A LED blink still running holds the patch until it ends.
    for (int i = 0; i < 200 && patchTasksRunning() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(platform::isWindow(w)) << "the test window goes with the calibrator";
    setColorPatchFactory({});
}
