// The calling thread's cancel: a request from another thread wakes the
// run's sleeps at once, and reaches no thread of another run; a stop reaches
// every run's, and no thread without one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/Cancellation.h"
#include "foundation/StopSignal.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(Cancellation, aRequestWakesOnlyTheSleepsOfItsRun)
{
    std::stop_source first, second;
    std::atomic<bool> firstAsleep{false}, firstSlept{true}, secondSlept{false};
    std::atomic<double> firstSeconds{0}, secondSeconds{0};
    std::thread a([&] {
        const CancelScope run(first.get_token());
        const auto start = Clock::now();
        firstAsleep = true;
        firstSlept = sleepUnlessCancelled(20000);
        firstSeconds = secondsSince(start);
    });
    std::thread b([&] {
        const CancelScope run(second.get_token());
        const auto start = Clock::now();
        secondSlept = sleepUnlessCancelled(1500);
        secondSeconds = secondsSince(start);
    });
    while (!firstAsleep) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.request_stop();
    a.join();
    b.join();
    EXPECT_FALSE(firstSlept);
    // A second of slack, three times the bound, for a loaded machine.
    EXPECT_LT(firstSeconds, 3.0);
    EXPECT_TRUE(secondSlept) << "the other run was not cancelled";
    EXPECT_GE(secondSeconds, 1.4);
}

TEST(Cancellation, aScopeGivesTheOuterCancelBackAndAThreadWithoutOneSleepsItsTime)
{
    EXPECT_FALSE(currentCancel().stop_possible()) << "no run: never cancelled";
    std::stop_source outer, inner;
    {
        const CancelScope run(outer.get_token());
        {
            const CancelScope step(inner.get_token());
            inner.request_stop();
            EXPECT_TRUE(cancelRequested());
            EXPECT_FALSE(sleepUnlessCancelled(10000));
        }
        EXPECT_FALSE(cancelRequested()) << "the outer run's cancel is back";
        EXPECT_TRUE(currentCancel().stop_possible());
    }
    outer.request_stop();
    EXPECT_FALSE(cancelRequested()) << "out of every scope";
    const auto start = Clock::now();
    EXPECT_TRUE(sleepUnlessCancelled(200));
    EXPECT_GE(secondsSince(start), 0.19);
}

// A stop is every run's cancel, as a SIGTERM asks it (only a flag: nothing
// requests a source): the sleeps of two runs end within a slice, and what
// they and their owners ask reads as cancelled; a thread with no cancel and
// a scope installed uncut sleep their time.
TEST(Cancellation, aStopEndsTheSleepsOfEveryRunAndOfNoThreadWithoutOne)
{
    struct Sleeper {
        const char* what;
        bool run;       // a run's cancel installed, else none or an uncut one
        bool uncut;
        int milliseconds;
        bool expectSlept;
    };
    const Sleeper sleepers[] = {
        {"a run", true, false, 20000, false},
        {"another run", true, false, 20000, false},
        {"a thread with no cancel", false, false, 1500, true},
        {"a scope installed uncut over a run", true, true, 1500, true},
    };
    constexpr std::size_t kCount = std::size(sleepers);
    std::stop_source runs[kCount];
    std::atomic<int> asleep{0};
    std::atomic<bool> slept[kCount], cancelledAfter[kCount];
    std::atomic<double> seconds[kCount];
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kCount; ++i)
        threads.emplace_back([&, i] {
            const Sleeper& s = sleepers[i];
            std::optional<CancelScope> run, uncut;
            if (s.run) run.emplace(runs[i].get_token());
            if (s.uncut) uncut.emplace(std::stop_token());
            const auto start = Clock::now();
            ++asleep;
            slept[i] = sleepUnlessCancelled(s.milliseconds);
            seconds[i] = secondsSince(start);
            cancelledAfter[i] = cancelRequested();
        });
    while (asleep < int(kCount)) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    requestStop();
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < kCount; ++i) {
        const Sleeper& s = sleepers[i];
        SCOPED_TRACE(s.what);
        EXPECT_EQ(slept[i], s.expectSlept);
        EXPECT_EQ(cancelledAfter[i], !s.expectSlept);
        if (s.expectSlept)
            EXPECT_GE(seconds[i], 1.4);
        else
            // Three times the bound, for a loaded machine.
            EXPECT_LT(seconds[i], 3.0);
        // A run's owner asks of its token, on any thread.
        EXPECT_TRUE(cancelRequested(runs[i].get_token()));
    }
    EXPECT_FALSE(cancelRequested(std::stop_token())) << "a token that cannot stop sees no stop";
    clearStopForTest();
    EXPECT_FALSE(cancelRequested(runs[0].get_token())) << "the stop was the only cancel";
}

} // namespace
} // namespace orvane
