/*
 * Checks a timer service that fires only when polled. Most tests use the ManualClock fixture,
 * where time moves by advance() and pollTimers() then runs whatever is due and returns how many
 * procedures it called. The last test uses the free functions and real time to show that timers
 * belong to the thread that set them.
 */
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/TimerService.h"

using namespace orvane::platform;
using namespace std::chrono_literals;

namespace {

struct Tick {
    TimerWindow window;
    unsigned message;
    TimerId id;
};
// The procedures are plain functions without captures, so they report through these globals. SetUp
// clears the list and points gService at the current fixture's service, which lives no longer than
// its test.
std::vector<Tick> gTicks;
TimerService* gService = nullptr;

void record(TimerWindow w, unsigned message, TimerId id, std::uint32_t)
{
    gTicks.push_back({w, message, id});
}

void killSelfAndNext(TimerWindow w, unsigned message, TimerId id, std::uint32_t t)
{
    record(w, message, id, t);
    gService->kill(w, id);
    gService->kill(w, id + 1);
}

class ManualClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        gTicks.clear();
        gService = &service;
    }
    void advance(std::chrono::milliseconds by) { current += by; }

    // Declared before the service, whose clock reads it through this, so it is initialized first
    // and destroyed last.
    TimerService::Clock::time_point current{};
    TimerService service{[this] { return current; }};
    int window = 0;
    TimerWindow w = &window;
};

} // namespace

TEST_F(ManualClock, fireAtEachPeriodAndDropMissedTicks)
{
    service.set(w, 7, 100, record);
    EXPECT_EQ(service.timeUntilNextTimer(), 100ms);
    advance(99ms);
    EXPECT_EQ(service.pollTimers(), 0);
    advance(1ms);
    EXPECT_EQ(service.pollTimers(), 1);
    ASSERT_EQ(gTicks.size(), 1u);
    EXPECT_EQ(gTicks[0].window, w);
    EXPECT_EQ(gTicks[0].message, kTimerMessage);
    EXPECT_EQ(gTicks[0].id, 7u);

    // A busy pump that comes back five periods late sees one tick, and the
    // next deadline counts from that poll.
    advance(500ms);
    EXPECT_EQ(service.pollTimers(), 1);
    EXPECT_EQ(service.timeUntilNextTimer(), 100ms);
    EXPECT_EQ(gTicks.size(), 2u);
}

TEST_F(ManualClock, setAgainRestartsAndKillStops)
{
    service.set(w, 1, 100, record);
    advance(80ms);
    service.set(w, 1, 300, record); // same window and id: replaced, not added
    EXPECT_EQ(service.count(), 1u);
    EXPECT_EQ(service.periodOf(w, 1), 300u);
    advance(100ms);
    // The first deadline, at 100 ms, has passed by now (180 ms), but setting the timer again at 80
    // ms moved it to 80 + 300 = 380 ms.
    EXPECT_EQ(service.pollTimers(), 0);
    advance(200ms);
    EXPECT_EQ(service.pollTimers(), 1);

    EXPECT_TRUE(service.kill(w, 1));
    EXPECT_FALSE(service.kill(w, 1));
    EXPECT_FALSE(service.timeUntilNextTimer().has_value());
    advance(1000ms);
    EXPECT_EQ(service.pollTimers(), 0);
}

TEST_F(ManualClock, sameIdOnTwoWindowsAreTwoTimers)
{
    int other = 0;
    service.set(w, 1, 50, record);
    service.set(&other, 1, 50, record);
    EXPECT_EQ(service.count(), 2u);
    EXPECT_TRUE(service.kill(&other, 1));
    advance(50ms);
    EXPECT_EQ(service.pollTimers(), 1);
    EXPECT_EQ(gTicks.at(0).window, w);
}

TEST_F(ManualClock, zeroPeriodIsRaisedToTheMinimum)
{
    service.set(w, 1, 0, record);
    EXPECT_EQ(service.periodOf(w, 1), static_cast<unsigned>(TimerService::kMinimumPeriod.count()));
    // Without the minimum, a zero period would be due at once and this poll would fire it.
    EXPECT_EQ(service.pollTimers(), 0);
}

TEST_F(ManualClock, procedureThatKillsTimersDuringThePoll)
{
    // Both are due in the same pass; the first kills itself and the second,
    // so the second must not run on a dangling entry.
    service.set(w, 1, 10, killSelfAndNext);
    // The id must be one above the first, since killSelfAndNext kills id + 1.
    service.set(w, 2, 10, record);
    advance(10ms);
    EXPECT_EQ(service.pollTimers(), 1);
    ASSERT_EQ(gTicks.size(), 1u);
    EXPECT_EQ(gTicks[0].id, 1u);
    EXPECT_EQ(service.count(), 0u);
}

TEST(ThreadTimers, eachThreadPollsOnlyItsOwnTimers)
{
    gTicks.clear();
    int window = 0;
    setTimer(&window, 3, 10, record);
    int otherFired = -1;
    std::thread other([&] {
        // Sleeping past the 10 ms period makes the timer overdue, so a result of 0 shows that this
        // thread cannot see it, not that it was early.
        std::this_thread::sleep_for(30ms);
        otherFired = pollTimers(); // a thread without timers has nothing due
        EXPECT_FALSE(killTimer(&window, 3));
    });
    other.join();
    EXPECT_EQ(otherFired, 0);
    std::this_thread::sleep_for(1ms);
    EXPECT_EQ(pollTimers(), 1);
    EXPECT_TRUE(killTimer(&window, 3));
}
