/*
 * Checks TimerRecord and qvlTimerTrigger on top of the calling thread's timer service. The fixture
 * gives that service a clock it moves by hand, and a tick then goes from the poll to the record's
 * callback, which receives the shared pointer the record holds. Some tests call timerProc directly
 * to deliver a single tick. The service outlives each test, so the checks on its timer count rely
 * on earlier records being gone.
 */
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/TimerService.h"
#include "foundation/Timers.h"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

struct Target {
    int calls = 0;
};

// Drives the calling thread's timer service by hand.
class TimerFixture : public ::testing::Test {
protected:
    void SetUp() override { service().setClock([this] { return now; }); }
    // The clock set in SetUp captures this fixture, while the service stays with the thread, so it
    // has to be taken out before the fixture is destroyed.
    void TearDown() override { service().setClock({}); }
    static platform::TimerService& service() { return platform::TimerService::forThisThread(); }
    void advance(std::chrono::milliseconds by)
    {
        now += by;
        service().pollTimers();
    }

    platform::TimerService::Clock::time_point now{};
    int windowObject = 0;
    TimerWindow window = &windowObject;
};

void countCall(std::shared_ptr<Target> target)
{
    ++target->calls;
}

} // namespace

// Must stay the first test of this program: ids count from the start of a run.
TEST_F(TimerFixture, recordsStartWithIdsOneAndTwoAndTicksReachOnlyTheirOwn)
{
    auto a = std::make_shared<Target>();
    auto b = std::make_shared<Target>();
    TimerRecord first(window, 100, countCall, a);
    TimerRecord second(window, 100, countCall, b);
    first.start();
    second.start();
    EXPECT_EQ(first.id(), 1u);
    EXPECT_EQ(second.id(), 2u);
    EXPECT_EQ(service().periodOf(window, 2), 100u);

    // Delivers one tick by hand, with no time passing. The id alone picks the record, as both
    // share a window, so b is one call ahead from here on.
    timerProc(window, platform::kTimerMessage, 2, 0);
    EXPECT_EQ(a->calls, 0);
    EXPECT_EQ(b->calls, 1);

    advance(100ms); // through the service: both fire, each once
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 2);
}

TEST_F(TimerFixture, pauseDropsTicksAndResumeLetsTheNextOneThrough)
{
    auto target = std::make_shared<Target>();
    TimerRecord record(window, 50, countCall, target);
    record.start();
    pauseAllTimers();
    // The timer goes on running while paused: the ticks at 50 and 100 ms are dropped, not saved
    // up, so after resuming only the one at 150 ms counts.
    advance(50ms);
    advance(50ms);
    EXPECT_EQ(target->calls, 0);
    resumeAllTimers();
    advance(50ms);
    EXPECT_EQ(target->calls, 1);

    // Records built after a pause start enabled.
    pauseAllTimers();
    TimerRecord later(window, 50, countCall, target);
    later.start();
    advance(50ms);
    // Both records are due at 200 ms, but the older one is still paused, so the count rises by one
    // and not two.
    EXPECT_EQ(target->calls, 2);
    resumeAllTimers();
}

TEST_F(TimerFixture, recordKeepsItsTargetAliveAndStopsOnDestruction)
{
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    auto record = std::make_unique<TimerRecord>(window, 20, countCall, target);
    // From here the record holds the only strong reference, so the target's lifetime shows whether
    // the record lets go of it.
    target.reset();
    EXPECT_FALSE(watch.expired());
    record->start();
    const unsigned id = record->id();
    EXPECT_TRUE(service().has(window, id));
    const std::size_t before = timerRecords().size();
    record.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(service().has(window, id));
    EXPECT_EQ(timerRecords().size(), before - 1);
}

TEST_F(TimerFixture, stopOnlyOnceAndNeverStartedRecordOnlyResetsItsTime)
{
    auto target = std::make_shared<Target>();
    TimerRecord idle(window, 20, countCall, target);
    idle.stop();
    EXPECT_EQ(idle.period(), 20); // never started: only the start time is reset
    EXPECT_EQ(idle.startTime(), 0.0f);

    TimerRecord running(window, 20, countCall, target);
    running.start();
    running.stop();
    // A stopped record is marked by period -1 and id 0, and a second stop leaves both as they are.
    EXPECT_EQ(running.period(), -1);
    EXPECT_EQ(running.id(), 0u);
    running.stop();
    EXPECT_EQ(running.period(), -1);
}

namespace {
// Owns the record whose callback argument is this same object. That cycle keeps both alive until
// destroyOwnRecord resets the record, so without the callback neither would be freed.
struct SelfDestroying {
    std::unique_ptr<TimerRecord> record;
    int calls = 0;
};
void destroyOwnRecord(std::shared_ptr<SelfDestroying> self)
{
    self->record.reset(); // the record, and with it the call's owner, goes here
    ++self->calls;        // still safe: the call holds its own reference
}
} // namespace

TEST_F(TimerFixture, callbackThatDestroysItsRecordFinishesSafely)
{
    auto holder = std::make_shared<SelfDestroying>();
    holder->record = std::make_unique<TimerRecord>(window, 20, destroyOwnRecord, holder);
    holder->record->start();
    const unsigned id = holder->record->id();
    std::weak_ptr<SelfDestroying> watch = holder;
    holder.reset(); // only the record holds it now
    timerProc(window, platform::kTimerMessage, id, 0);
    EXPECT_TRUE(watch.expired());
    timerProc(window, platform::kTimerMessage, id, 0); // finds nothing
    EXPECT_FALSE(service().has(window, id));
}

TEST_F(TimerFixture, triggerFiresOnceForTheLastArming)
{
    auto trigger = std::make_shared<qvlTimerTrigger>();
    trigger->configure(true, 0.3f);
    std::vector<int> fired;
    // Wraps the value as the untyped argument the trigger passes on, so the list shows which
    // arming fired.
    auto arm = [&](int value) {
        trigger->trigger(window, std::make_shared<int>(value),
                         [&](std::shared_ptr<void> arg) { fired.push_back(*static_cast<int*>(arg.get())); });
    };
    arm(1);
    ASSERT_NE(trigger->record(), nullptr);
    EXPECT_EQ(trigger->record()->period(), 300);
    EXPECT_EQ(service().periodOf(window, trigger->record()->id()), 300u);
    advance(200ms);
    // Arming again at 200 ms moves the deadline from 300 to 500 ms. Nothing may fire at 400 ms,
    // and at 500 ms only the value 2 arrives.
    arm(2); // replaces the first timer
    EXPECT_EQ(service().count(), 1u);
    advance(200ms);
    EXPECT_TRUE(fired.empty());
    advance(100ms);
    EXPECT_EQ(fired, std::vector<int>{2});
    EXPECT_EQ(trigger->record(), nullptr);
    advance(1000ms);
    EXPECT_EQ(fired, std::vector<int>{2});
    EXPECT_EQ(service().count(), 0u);
}

TEST_F(TimerFixture, triggerWithZeroDelayFiresBeforeTriggerReturns)
{
    auto trigger = std::make_shared<qvlTimerTrigger>();
    trigger->configure(false, 0.0f);
    bool fired = false;
    // With no delay the callback runs inside this call, so no timer reaches the service and no
    // poll is needed.
    trigger->trigger(window, nullptr, [&](std::shared_ptr<void>) { fired = true; });
    EXPECT_TRUE(fired);
    EXPECT_EQ(service().count(), 0u);
    ASSERT_NE(trigger->record(), nullptr); // kept as the current record, never started
    EXPECT_EQ(trigger->record()->id(), 0u);
}

TEST_F(TimerFixture, triggerIsFreedWhileArmed)
{
    // The record must not keep its trigger alive, or no trigger is ever freed.
    auto trigger = std::make_shared<qvlTimerTrigger>();
    trigger->configure(false, 0.3f);
    trigger->trigger(window, nullptr, [](std::shared_ptr<void>) {});
    std::weak_ptr<qvlTimerTrigger> watch = trigger;
    trigger.reset();
    EXPECT_TRUE(watch.expired());
    // Freeing the trigger must also take its pending timer out of the service, or a later poll
    // would still find it.
    EXPECT_EQ(service().count(), 0u);
}

TEST_F(TimerFixture, triggerNotHeldBySharedPointerRefusesToArm)
{
    qvlTimerTrigger local;
    local.configure(false, 0.3f);
    // An object on the stack has no shared owner to take a reference from. The exception must
    // leave no timer behind, which the count below checks.
    EXPECT_THROW(local.trigger(window, nullptr, [](std::shared_ptr<void>) {}), std::bad_weak_ptr);
    EXPECT_EQ(service().count(), 0u);
}
