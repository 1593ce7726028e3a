#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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
