// The viewer started as the page starts it on the demo server's chart (see
// ChartViewer.h): the chart's flat patch shows in the window in lcms2's colour
// of the proof on the display's profile, and a quit for the window then ends
// the thread, which tells the page once, and the main loop takes the viewer
// down. Left alone once drawn, the viewer draws nothing until the pointer
// moves, and then only a few frames.

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "ChartViewer.h"
#include "documents/ImagesLayout.h"
#include "foundation/LoopWake.h"
#include "foundation/TimerService.h"
#include "platform/GLContext.h"
#include "shell/ClientMain.h"
#include "support/PngFile.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace orvane {
namespace {

const std::string kPressProfile = std::string(ORVANE_SAMPLE_PROOF) + "/Profiles/12.icc";

/// The main loop's turns, in real time, until `done` or 90 s.
template <class Done>
bool turnUntil(test::ChartViewer& chart, Done done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until) {
        chart.mainPass();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

/// The start of the tests of a settled view: the chart drawn with all its tiles.
::testing::AssertionResult chartDrawn(const test::LoopbackShell& shell, test::ChartViewer& chart)
{
    if (!shell.started()) return ::testing::AssertionFailure() << "the demo server did not start";
    if (!chart.started())
        return ::testing::AssertionFailure() << "no window: is the test running on a display of its own?";
    if (!turnUntil(chart, [&] { return chart.patchShown() && chart.tilesIn(); }))
        return ::testing::AssertionFailure() << "the chart was not drawn with all its tiles";
    return ::testing::AssertionSuccess();
}

void saveScreenshot(test::ChartViewer& chart, const std::string& name)
{
    const char* folder = std::getenv("ORVANE_SCREENSHOTS");
    if (!folder) return;
    int x = 0, y = 0, width = 0, height = 0;
    if (!platform::windowRect(chart.window, x, y, width, height)) return;
    const auto all = platform::readPixels(chart.window, 0, 0, width, height);
    std::vector<std::uint8_t> rgb;
    for (const std::uint32_t p : all)
        for (int shift : {16, 8, 0}) rgb.push_back(std::uint8_t(p >> shift));
    if (!all.empty()) test::writePng(std::string(folder) + "/" + name, width, height, 3, rgb);
}

TEST(ViewerStartLoopback, theChartsFlatPatchShowsInTheDisplaysColoursAndAQuitEndsTheThread)
{
    test::LoopbackShell shell;
    ASSERT_TRUE(shell.started()) << "the demo server did not start";
    test::ChartViewer chart(shell, ORVANE_VIEWER_RESOURCES, kPressProfile);
    ASSERT_TRUE(chart.started()) << "no window: is the test running on a display of its own?";
    ASSERT_EQ(chart.viewer->imageCount(), 1);

    const bool drawn = turnUntil(chart, [&] { return chart.patchShown(); });
    saveScreenshot(chart, "viewer-start.png");
    EXPECT_TRUE(drawn) << "shown " << chart.shown[0] << "," << chart.shown[1] << "," << chart.shown[2]
                       << " lcms2 (intent " << chart.intent << ") " << chart.expected[0] << ","
                       << chart.expected[1] << "," << chart.expected[2];

    // A quit for the window ends the pump; the page hears of it once.
    ASSERT_TRUE(platform::postQuitMessage(chart.window));
    chart.instance->waitForRenderIdle();
    EXPECT_TRUE(pendingViewerStart().disconnectRequested);
    chart.quit();
    EXPECT_FALSE(chart.instance->getViewer()) << "the main loop's three passes take the viewer down";
    EXPECT_EQ(chart.pageCalls(), std::vector<std::string>{"window.quitBrowserAppIfSession()"});
}

// The page opens the proof again at its cover while the chart is shown: the
// viewer thread opens it between its frames and draws it, the main loop never
// waiting for it; the test's thread is the main loop, so a reach of the main
// loop's state from the viewer thread, or of the viewer's from the main loop,
// ends the test.
TEST(ViewerStartLoopback, aProofOpenedInTheRunningViewerIsOpenedAndDrawnByItsThread)
{
    test::LoopbackShell shell;
    test::ChartViewer chart(shell, ORVANE_VIEWER_RESOURCES, kPressProfile);
    ASSERT_TRUE(chartDrawn(shell, chart));
    markMainLoopThread();
    const std::string proof = test::completeProofXml(shell.server.url, 1);
    ASSERT_NE(proof.find("<images>"), std::string::npos);

    const auto asked = std::chrono::steady_clock::now();
    startViewerThread(chart.instance, shell.server.url + "/ProofServer", 101, proof, "", "");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1)) << "the main loop waited";
    int shown = -1, state = -1;
    const bool drawn = turnUntil(chart, [&] {
        (void)chart.onViewerThread([&] {
            const std::shared_ptr<qvlImg> image = chart.viewer->getSelected();
            shown = image ? image->proofImageId : -1;
            state = image ? image->setupState : -1;
        });
        return shown == 101 && state == 14;
    });
    saveScreenshot(chart, "viewer-second-proof.png");
    EXPECT_TRUE(drawn) << "shown image " << shown << " in set-up state " << state;
    chart.quit();
    EXPECT_FALSE(chart.instance->getViewer()) << "the main loop's three passes take the viewer down";
}

/// The viewer thread's passes and the main loop's in step on a test clock:
/// a step is one main-loop pass, then one viewer pass, whose 3 ms sleep moves
/// both threads' toolkit clocks on by 3 ms instead of waiting. Ten seconds of
/// the client's loops run in the time their work takes.
class SteppedPasses {
public:
    explicit SteppedPasses(test::ChartViewer& chart) : myChart(chart)
    {
        const std::shared_ptr<State> state = myState;
        platform::TimerService::forThisThread().setClock(state->clock());
        setViewerPumpSleep([state](int milliseconds) { state->viewerPassEnds(milliseconds); });
    }
    ~SteppedPasses()
    {
        {
            std::lock_guard lock(myState->mutex);
            myState->stopped = true;
        }
        myState->changed.notify_all();
        setViewerPumpSleep({});
    }
    SteppedPasses(const SteppedPasses&) = delete;
    SteppedPasses& operator=(const SteppedPasses&) = delete;

    /// Up to `steps` steps, fewer once `stop` says so; the steps taken (-1
    /// when the viewer thread did not come round within 20 s).
    template <class Stop>
    int run(int steps, Stop stop)
    {
        std::unique_lock lock(myState->mutex);
        if (!myState->changed.wait_for(lock, std::chrono::seconds(20), [&] { return myState->parked; })) return -1;
        for (int step = 0; step < steps; ++step) {
            if (stop()) return step;
            lock.unlock();
            myChart.mainPass();
            lock.lock();
            const long next = myState->passes + 1;
            myState->granted = next;
            myState->parked = false;
            myState->changed.notify_all();
            if (!myState->changed.wait_for(lock, std::chrono::seconds(20),
                                           [&] { return myState->passes >= next && myState->parked; }))
                return -1;
        }
        return steps;
    }
    int run(int steps)
    {
        return run(steps, [] { return false; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        long passes = 0, granted = 0;
        bool parked = false, stopped = false, viewerClockSet = false;
        // How far the test clock is ahead of the steady clock. The threads'
        // clocks keep it after the stepping ends, so that time never turns back.
        std::shared_ptr<std::atomic<std::int64_t>> skew = std::make_shared<std::atomic<std::int64_t>>(0);

        platform::TimerService::NowFunction clock() const
        {
            return [skew = skew] { return platform::TimerService::Clock::now() + std::chrono::nanoseconds(skew->load()); };
        }
        // On the viewer thread, at the end of each of its passes.
        void viewerPassEnds(int milliseconds)
        {
            std::unique_lock lock(mutex);
            if (stopped) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
                return;
            }
            if (!viewerClockSet) {
                platform::TimerService::forThisThread().setClock(clock());
                viewerClockSet = true;
            }
            *skew += std::chrono::nanoseconds(std::chrono::milliseconds(milliseconds)).count();
            ++passes;
            parked = true;
            changed.notify_all();
            changed.wait(lock, [&] { return stopped || granted > passes; });
        }
    };

    test::ChartViewer& myChart;
    // Shared with the viewer thread, which may still be in its sleep when
    // this goes, and keeps the clock.
    std::shared_ptr<State> myState = std::make_shared<State>();
};

TEST(ViewerStartLoopback, leftAloneOnceTheChartIsInItDrawsNothingUntilThePointerMoves)
{
    test::LoopbackShell shell;
    test::ChartViewer chart(shell, ORVANE_VIEWER_RESOURCES, kPressProfile);
    ASSERT_TRUE(chartDrawn(shell, chart));
    const platform::WindowHandle window = chart.window;
    const auto swapsSince = [window](std::uint64_t from) { return platform::glSwapCount(window) - from; };

    SteppedPasses passes(chart);
    // What the last tiles asked for is drawn within a second.
    std::uint64_t quietFrom = platform::glSwapCount(window);
    int quietSteps = 0;
    const int settling = passes.run(333, [&] {
        if (swapsSince(quietFrom) != 0) {
            quietFrom = platform::glSwapCount(window);
            quietSteps = 0;
        }
        return ++quietSteps > 100;
    });
    ASSERT_GE(settling, 0) << "the viewer thread stopped coming round";

    // Ten seconds of passes, the 3 ms each of the client's loops.
    const std::uint64_t idleFrom = platform::glSwapCount(window);
    const int idleSteps = passes.run(3334, [&] { return swapsSince(idleFrom) > 10; });
    EXPECT_EQ(swapsSince(idleFrom), 0u) << "frames in " << idleSteps << " passes of a settled view";
    EXPECT_EQ(idleSteps, 3334);

    // One pointer move over the chart: its frame, maybe a few more, then none.
    const std::uint64_t movedFrom = platform::glSwapCount(window);
    const std::intptr_t at = std::intptr_t(chart.patchX & 0xFFFF) | std::intptr_t(chart.patchY & 0xFFFF) << 16;
    ASSERT_TRUE(platform::postWindowMessage(window, platform::kMessageMouseMove, 0, at));
    ASSERT_EQ(passes.run(1000, [&] { return swapsSince(movedFrom) > 10; }), 1000);
    const std::uint64_t moveFrames = swapsSince(movedFrom);
    EXPECT_GE(moveFrames, 1u) << "the move is answered";
    EXPECT_LE(moveFrames, 3u);
    const std::uint64_t afterFrom = platform::glSwapCount(window);
    EXPECT_EQ(passes.run(1000, [&] { return swapsSince(afterFrom) > 10; }), 1000);
    EXPECT_EQ(swapsSince(afterFrom), 0u) << "settled again after the move";
    saveScreenshot(chart, "viewer-idle.png");
}

TEST(ViewerStartLoopback, anImageWaitingOnADescriptionThatDoesNotComeDrawsItsOverlayAtABoundedRate)
{
    test::LoopbackShell shell;
    ASSERT_TRUE(shell.started()) << "the demo server did not start";
    shell.holds = [](const std::string& url) { return url.find("/ImageProperties.xml") != std::string::npos; };
    test::ChartViewer chart(shell, ORVANE_VIEWER_RESOURCES, kPressProfile);
    ASSERT_TRUE(chart.started()) << "no window: is the test running on a display of its own?";
    const std::shared_ptr<qvlImg> image = chart.viewer->getSelected();
    ASSERT_TRUE(image);
    // The image's state is the viewer's UI thread's: read there until the
    // stepping below parks that thread between passes.
    int state = -1;
    ASSERT_TRUE(turnUntil(chart, [&] { return chart.onViewerThread([&] { state = image->setupState; }) && state == 6; }))
        << "state " << state;
    const platform::WindowHandle window = chart.window;

    // Ten seconds of the client's passes while the description stays away:
    // the overlay's frames come a timer's delay apart, not one a pass.
    SteppedPasses passes(chart);
    const std::uint64_t from = platform::glSwapCount(window);
    ASSERT_EQ(passes.run(3334), 3334);
    const std::uint64_t frames = platform::glSwapCount(window) - from;
    EXPECT_LE(frames, 10000 / kWaitingFrameDelayMs * 3 / 2) << "frames in ten seconds of waiting";
    EXPECT_GE(frames, 10000 / kWaitingFrameDelayMs / 2) << "the waiting overlay is still drawn";
    EXPECT_EQ(image->setupState, 6) << "still waiting for the description";
    saveScreenshot(chart, "viewer-waiting.png");

    // The description comes: the set-up goes on at once, a step a frame, not
    // a step a waiting frame (seven steps would take some 470 passes).
    shell.answerHeld();
    const int steps = passes.run(3334, [&] { return image->setupState == 14 && !image->channelColors.empty(); });
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 200) << "passes from the description's arrival to the image set up";
    std::printf("waiting: %llu frames in ten seconds; set up %d passes after the description came\n",
                (unsigned long long)frames, steps);
}

TEST(ViewerStartLoopback, theClientsLoopsSleepWhileTheChartIsLeftAloneAndAPointerMoveWakesThem)
{
    using Clock = std::chrono::steady_clock;
    test::LoopbackShell shell;
    test::ChartViewer chart(shell, ORVANE_VIEWER_RESOURCES, kPressProfile);
    ASSERT_TRUE(chartDrawn(shell, chart));
    const platform::WindowHandle window = chart.window;
    // The viewer thread's passes, counted in its own wait.
    std::atomic<int> viewerPasses{0};
    setViewerPumpSleep([&viewerPasses](int milliseconds) {
        ++viewerPasses;
        platform::waitForMessages(std::chrono::milliseconds(milliseconds));
    });
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);

    // The client's main loop: a second without frames to settle, two seconds
    // left alone, then the pointer moves onto the chart as a user moves it.
    enum class Phase { settling, idle, moved } phase = Phase::settling;
    Clock::time_point since = Clock::now(), movedAt{};
    std::uint64_t swaps = platform::glSwapCount(window);
    int mainPasses = 0, idleMain = -1, idleViewer = -1, idleFrames = -1;
    double frameAfter = -1;
    setQuitRequested(false);
    runMainLoop([&] {
        chart.mainPass();
        ++mainPasses;
        const Clock::time_point now = Clock::now();
        const std::uint64_t frames = platform::glSwapCount(window);
        switch (phase) {
        case Phase::settling:
            if (frames != swaps) {
                swaps = frames;
                since = now;
            }
            if (now - since < std::chrono::seconds(1)) {
                nextPassBy(now + std::chrono::milliseconds(50));
                break;
            }
            phase = Phase::idle;
            since = now;
            idleMain = mainPasses;
            idleViewer = viewerPasses;
            nextPassBy(now + std::chrono::seconds(2));
            break;
        case Phase::idle:
            if (now - since < std::chrono::seconds(2)) {
                nextPassBy(since + std::chrono::seconds(2));
                break;
            }
            idleMain = mainPasses - idleMain;
            idleViewer = viewerPasses - idleViewer;
            idleFrames = int(frames - swaps);
            phase = Phase::moved;
            swaps = frames;
            movedAt = Clock::now();
            XWarpPointer(peer, 0, ::Window(window), 0, 0, 0, 0, chart.patchX, chart.patchY);
            XFlush(peer);
            nextPassBy(now + std::chrono::milliseconds(5));
            break;
        case Phase::moved:
            if (frames != swaps) {
                frameAfter = std::chrono::duration<double, std::milli>(now - movedAt).count();
                setQuitRequested(true);
            } else if (now - movedAt > std::chrono::seconds(5)) {
                setQuitRequested(true);
            }
            nextPassBy(now + std::chrono::milliseconds(5));
            break;
        }
    });
    setQuitRequested(false);
    setViewerPumpSleep({});
    XCloseDisplay(peer);

    std::printf("left alone 2 s: %d main-loop and %d viewer passes, %d frames; the pointer move's frame after %.1f ms\n",
                idleMain, idleViewer, idleFrames, frameAfter);
    EXPECT_EQ(idleFrames, 0) << "frames of the chart left alone";
    // 3 ms apart, as the loops used to be, each made some 600 passes.
    EXPECT_LE(idleMain, 6) << "main-loop passes in two idle seconds";
    EXPECT_LE(idleViewer, 6) << "viewer passes in two idle seconds";
    EXPECT_GE(frameAfter, 0) << "the pointer move gave no frame";
    EXPECT_LT(frameAfter, 1000) << "ms from the pointer move to its frame";
}

} // namespace
} // namespace orvane
