// The program's end runs the owners' end steps the start-up set, in their
// order, before it names the threads of ours still running.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Logger.h"
#include "foundation/ProcessEnds.h"
#include "foundation/ThreadCensus.h"
#include "foundation/ThreadedTask.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The steps and the log observer are process-wide and capture the tests' locals by reference.
// TearDown clears both, or a later log line or end would reach into locals that are gone.
class ProcessEnds : public ::testing::Test {
protected:
    void TearDown() override
    {
        setProcessEndSteps({});
        setLogObserver({});
    }
};

TEST_F(ProcessEnds, stepsRunInTheirOrderAndAThrowingOneLeavesTheRestToRun)
{
    std::vector<std::string> ran;
    std::vector<EndDeadline> deadlines;
    std::vector<std::string> warned;
    setLogObserver([&](std::string_view, std::string_view text) { warned.emplace_back(text); });
    const auto step = [&](const char* owner) {
        // The owner is captured by value because the step runs after this call has returned; the
        // two vectors outlive the steps' runs.
        return ProcessEndStep{owner, [&ran, &deadlines, owner](EndDeadline deadline) {
                                  ran.push_back(owner);
                                  deadlines.push_back(deadline);
                              }};
    };
    setProcessEndSteps({step("runs"),
                        {"broken", [](EndDeadline) { throw std::runtime_error("stuck"); }},
                        {"unset", {}},
                        step("workers")});
    EXPECT_EQ(processEndOwners(), (std::vector<std::string>{"runs", "broken", "unset", "workers"}));

    const EndDeadline deadline = std::chrono::steady_clock::now() + 1s;
    runProcessEndSteps(deadline);
    // "broken" throws and is logged, "unset" holds an empty function and is passed over without a
    // warning, and "workers" still gets its turn.
    EXPECT_EQ(ran, (std::vector<std::string>{"runs", "workers"}));
    EXPECT_EQ(deadlines, (std::vector<EndDeadline>{deadline, deadline})) << "one deadline for all";
    EXPECT_EQ(warned, std::vector<std::string>{"the end of broken failed: stuck"});

    runProcessEndSteps(deadline);
    EXPECT_EQ(ran.size(), 4u) << "a second end runs them again";
}

// A thread counted in the census whose owner's step ends it: the end names
// nothing. Without the step it is named.
TEST_F(ProcessEnds, theEndNamesOnlyWhatTheStepsLeftRunning)
{
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        const ThreadCensusMember counted("pool worker");
        while (!stop)
            std::this_thread::sleep_for(1ms);
    });
    const auto named = [](const std::vector<std::string>& left) {
        return std::count(left.begin(), left.end(), "pool worker");
    };
    // Waits up to five seconds for the worker to enter the census; before that there would be
    // nothing to name.
    for (int i = 0; i < 500 && named(runningThreadsOfOurs()) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(named(threadsLeftAtTheEnd(0)), 1) << "no step yet: named, not ended";

    setProcessEndSteps({{"pool", [&](EndDeadline) {
                             stop = true;
                             // The join makes sure the worker's census entry, a local of its
                             // thread, is gone before the remaining threads are named.
                             worker.join();
                         }}});
    EXPECT_EQ(named(threadsLeftAtTheEnd(2000)), 0);
    EXPECT_FALSE(worker.joinable());
}

TEST(MillisecondsUntil, isWhatIsLeftAndNeverNegative)
{
    const auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(millisecondsUntil(now - 5s), 0);
    // The clock is read again inside the call, so slightly less than 10000 is left; the bound
    // allows a second for a slow machine.
    EXPECT_GT(millisecondsUntil(now + 10s), 9000);
    EXPECT_LE(millisecondsUntil(now + 10s), 10000);
    // With a 64-bit nanosecond clock this is about 9.2e12 milliseconds, more than a 32-bit int
    // holds.
    EXPECT_GT(millisecondsUntil(EndDeadline::max()), 0) << "no overflow";
}

} // namespace
} // namespace orvane
