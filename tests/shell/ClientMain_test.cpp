#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "foundation/Cancellation.h"
#include "foundation/StopSignal.h"
#include "foundation/ThreadCensus.h"
#include "shell/BrowserApp.h"
#include "shell/ClientMain.h"
#include "shell/PageChannel.h"

namespace orvane {
namespace {

int callbackCalls = 0;
int countingCallback() { return ++callbackCalls >= 3 ? 1 : 0; }

TEST(MainLoop, quitFlagEndsTheLoopBeforeTheCallbackRunsAgain)
{
    callbackCalls = 0;
    setMainLoopCallback(countingCallback);
    setQuitRequested(false);
    int passes = 0;
    runMainLoop([&passes] {
        if (++passes == 2) setQuitRequested(true);
    });
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(callbackCalls, 1);

    setQuitRequested(false);
    callbackCalls = 0;
    passes = 0;
    runMainLoop([&passes] { ++passes; });
    EXPECT_EQ(callbackCalls, 3) << "a non-zero answer ends the loop with the quit flag clear";
    EXPECT_EQ(passes, 3);
    setMainLoopCallback(nullptr);
}

TEST(MainLoop, sleepsWhileNothingIsThereAndAPostedTaskOrAQuitWakesItAtOnce)
{
    using Clock = std::chrono::steady_clock;
    // The loop on a thread of its own; its work unit runs the posted tasks,
    // as the browser's pass does.
    std::mutex mutex;
    std::condition_variable ran;
    std::deque<std::function<void()>> tasks;
    setMainThreadPoster([&](std::function<void()> task) {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    });
    setMainLoopCallback(nullptr);
    setQuitRequested(false);
    std::atomic<int> passes{0};
    std::thread loop([&] {
        runMainLoop([&] {
            ++passes;
            std::unique_lock lock(mutex);
            while (!tasks.empty()) {
                const std::function<void()> task = std::move(tasks.front());
                tasks.pop_front();
                lock.unlock();
                task();
                lock.lock();
            }
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const int before = passes;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LE(passes - before, 1) << "passes of an idle loop in 500 ms (3 ms apart, it made 150)";

    Clock::time_point posted = Clock::now(), done{};
    ASSERT_TRUE(postToMainThread([&] {
        std::lock_guard lock(mutex);
        done = Clock::now();
        ran.notify_all();
    }));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ran.wait_for(lock, std::chrono::seconds(2), [&] { return done != Clock::time_point{}; }));
    }
    EXPECT_LT(done - posted, std::chrono::milliseconds(100)) << "the posted task waited";

    posted = Clock::now();
    setQuitRequested(true);
    loop.join();
    EXPECT_LT(Clock::now() - posted, std::chrono::milliseconds(100)) << "the quit waited";
    setQuitRequested(false);
    setMainThreadPoster({});
}

// A device call the loop makes outside any run (the page's monitor switch,
// a profile reload) waits as a device's read does: a stop ends it within a
// slice, so the quit's save is not kept behind it; without a stop it waits
// its whole time, and a scope left uncut (a monitor's table) sees no stop.
TEST(MainLoop, aStopEndsTheDeviceWaitsOfTheLoopButNoneLeftUncut)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const struct {
        const char* why;
        bool stop;
        bool uncut;
        int waitMs;
        bool waitedItsTime;
    } cases[] = {
        {"no stop", false, false, 300, true},
        {"a stop 200 ms into a minute's wait", true, false, 60000, false},
        {"a stop in an uncut scope", true, true, 1500, true},
    };
    setMainLoopCallback(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        clearStopForTest();
        setQuitRequested(false);
        std::optional<bool> waited;
        std::thread stopper;
        const Clock::time_point start = Clock::now();
        runMainLoop([&] {
            if (waited) {
                setQuitRequested(true);
                return;
            }
            if (c.stop)
                stopper = std::thread([] {
                    std::this_thread::sleep_for(milliseconds(200));
                    requestStop();
                });
            std::optional<CancelScope> uncut;
            if (c.uncut) uncut.emplace(std::stop_token());
            waited = sleepUnlessCancelled(c.waitMs);
        });
        const Clock::duration took = Clock::now() - start;
        if (stopper.joinable()) stopper.join();
        ASSERT_TRUE(waited.has_value());
        EXPECT_EQ(*waited, c.waitedItsTime);
        if (c.waitedItsTime)
            EXPECT_GE(took, milliseconds(c.waitMs));
        else
            EXPECT_LT(took, milliseconds(1500)) << "the stop did not end the loop's wait";
        EXPECT_FALSE(cancelRequested()) << "the loop's cancel outlived it";
    }
    clearStopForTest();
    setQuitRequested(false);
}

// A quit's end that does not come back: a browser that will not end, a
// device call under one of its steps. In a child of the test: the end runs
// there with no loop before it, as after a signal.
[[noreturn]] void endStuck()
{
    (void)endClient([] { std::this_thread::sleep_for(std::chrono::seconds(120)); });
    std::_Exit(0);
}

// A second SIGTERM or SIGINT ends the process at once, whatever the end of
// the first is stuck in: a session manager that sends it will not wait.
TEST(QuitBound, aSecondStopSignalEndsAStuckEndAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Clock = std::chrono::steady_clock;
    for (const int second : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(second == SIGTERM ? "SIGTERM twice" : "SIGTERM, then SIGINT");
        const auto start = Clock::now();
        EXPECT_EXIT(
            {
                // An end that does not act on the signal fails the case, not hangs it.
                ::alarm(60);
                installStopSignals();
                ::kill(::getpid(), SIGTERM);
                std::thread([second] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    ::kill(::getpid(), second);
                }).detach();
                endStuck();
            },
            ::testing::ExitedWithCode(128 + second), "a second stop signal: the process ends now");
        // "At once": well before the quit's own bound of 10 s, with slack
        // for the child's start on a loaded machine.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
    }
}

// Stuck past the quit's bound: the process ends within 10 s of the signal
// all the same, naming the threads of ours still running; what the steps
// before had saved is kept.
TEST(QuitBound, aStuckEndEndsTheProcessWithinTheBoundNamingWhatRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    EXPECT_EXIT(
        {
            ::alarm(60);
            std::thread([] {
                const ThreadCensusMember counted("a device call that ignores its cancel");
                std::this_thread::sleep_for(std::chrono::seconds(120));
            }).detach();
            installStopSignals();
            ::kill(::getpid(), SIGTERM);
            endStuck();
        },
        ::testing::ExitedWithCode(1),
        "a thread still runs at the end: a device call that ignores its cancel.*did not end within 10 s");
    // The bound is 10 s from the signal; the rest is slack for the child's
    // start and exit on a loaded machine.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
}

TEST(ProgramEntry, applicationFolderComesFromTheProgramPath)
{
    EXPECT_EQ(applicationFolderFromProgramPath("/opt/orvane/orvane-client"), "/opt/orvane");
    EXPECT_EQ(applicationFolderFromProgramPath("C:\\OV\\client.exe"), "C:\\OV");
    EXPECT_EQ(applicationFolderFromProgramPath("orvane-client"), std::nullopt);
}

TEST(ProgramEntry, theTicketIsNeverShown)
{
    const std::string masked = maskedTicket("T1-secret-ticket");
    EXPECT_EQ(masked.find("T1"), std::string::npos);
    EXPECT_EQ(masked.find("secret"), std::string::npos);
}

TEST(BrowserWindow, opensAtTheDefaultPlaceAndSizeWithoutASavedOne)
{
    const WindowPlacement placement = SimpleApp::initialPlacement();
    EXPECT_TRUE(placement.defaultPosition);
    EXPECT_EQ(placement.width, 1100);
    EXPECT_EQ(placement.height, 750);

    // At a UI scale of 1.5 a small window is raised to 1100 x 750 unscaled.
    setUiScaleHooks({{}, [] { return 1.5f; }});
    const WindowPlacement scaled = SimpleApp::initialPlacement();
    EXPECT_EQ(scaled.width, 1650);
    EXPECT_EQ(scaled.height, 1125);
    EXPECT_EQ(uiUnscaleInt(1800), 1200);
    setUiScaleHooks({});
}

} // namespace
} // namespace orvane
