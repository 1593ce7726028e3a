// The calling thread's cancel: a request from another thread wakes the
// run's sleeps at once, and reaches no thread of another run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/Cancellation.h"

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

} // namespace
} // namespace orvane
