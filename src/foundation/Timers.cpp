/*
 * Connects window timers to callbacks through a registry of records that all threads share under
 * one lock. Starting a record draws an id from the registry and sets a timer on the calling
 * thread's service; a tick comes back through timerProc(), which looks the record up by id.
 * qvlTimerTrigger builds a one-shot delay on this: its record calls fire(), which cancels the
 * record and then runs the user's callback. Pausing just flags the records, so their timers keep
 * running.
 */
#include "foundation/Timers.h"

#include <algorithm>

#include "foundation/StaticInit.h"

namespace orvane {

namespace {

float nowSeconds()
{
    return static_cast<float>(platform::tickMilliseconds()) / 1000.0f;
}

void recordTimerProc(TimerWindow window, unsigned message, platform::TimerId id, std::uint32_t time)
{
    timerProc(window, message, id, time);
}

} // namespace

std::vector<TimerRecord*> timerRecords()
{
    statics::TimerRegistry& registry = statics::timerRegistry();
    const std::lock_guard lock(registry.lock);
    // The returned copy is built before the guard releases the lock, so no other thread changes
    // the list meanwhile.
    return registry.records;
}

TimerRecord::TimerRecord(TimerWindow window, int period, std::function<void()> call)
    : myWindow(window), myPeriod(period), myCall(std::move(call))
{
    // Registration comes after the members are initialised, because other threads can reach the
    // record as soon as it is listed.
    statics::TimerRegistry& registry = statics::timerRegistry();
    const std::lock_guard lock(registry.lock);
    registry.records.push_back(this);
}

TimerRecord::TimerRecord(TimerWindow window, int period, TriggerCallback callback, std::shared_ptr<void> argument,
                         std::shared_ptr<qvlTimerTrigger> owner)
    // The owner holds this record, so the record sees the owner weakly: a
    // strong reference both ways would keep a trigger alive for ever.
    : TimerRecord(window, period, [callback, argument, weakOwner = std::weak_ptr<qvlTimerTrigger>(owner)] {
          // The locked reference keeps the trigger alive through the callback; once the trigger is
          // gone, a tick does nothing.
          if (auto owner = weakOwner.lock()) callback(argument, owner);
      })
{
}

TimerRecord::~TimerRecord()
{
    stop();
    statics::TimerRegistry& registry = statics::timerRegistry();
    const std::lock_guard lock(registry.lock);
    auto& records = registry.records;
    const auto it = std::find(records.begin(), records.end(), this);
    if (it != records.end()) records.erase(it);
}

void TimerRecord::start()
{
    unsigned id = 0;
    {
        statics::TimerRegistry& registry = statics::timerRegistry();
        const std::lock_guard lock(registry.lock);
        // Incremented before use, since id 0 means "no timer" to stop().
        id = ++registry.lastId;
    }
    myId = id;
    // A negative period becomes 0, which the service raises to its 10 ms minimum; cast directly to
    // unsigned it would turn into a huge one.
    platform::setTimer(myWindow, id, static_cast<unsigned>(std::max(myPeriod, 0)), recordTimerProc);
    myStartTime = nowSeconds();
}

void TimerRecord::stop()
{
    if (myPeriod != -1 && myId != 0) {
        myPeriod = -1;
        platform::killTimer(myWindow, myId);
        myId = 0;
    }
    myStartTime = 0.0f;
}

// Unlike a tick through timerProc(), this ignores the disabled flag.
void TimerRecord::call() const
{
    const std::function<void()> call = myCall; // copies the references it holds
    if (call) call();
}

void timerProc(TimerWindow, unsigned, unsigned timerId, std::uint32_t)
{
    // The call is copied under the lock and run after it: a callback makes and
    // destroys records, and the copy keeps what it acts on alive meanwhile.
    std::function<void()> call;
    {
        statics::TimerRegistry& registry = statics::timerRegistry();
        const std::lock_guard lock(registry.lock);
        for (const TimerRecord* record : registry.records) {
            // A tick that meets a paused record is dropped, not kept for later; the next one after
            // resumeAllTimers() gets through.
            if (!record->isDisabled() && record->id() == timerId) {
                call = record->myCall;
                break;
            }
        }
    }
    if (call) call();
}

namespace {

// Reaches the records listed at this moment; one constructed later starts enabled, even after
// pauseAllTimers().
void setAllDisabled(bool disabled)
{
    statics::TimerRegistry& registry = statics::timerRegistry();
    const std::lock_guard lock(registry.lock);
    for (TimerRecord* record : registry.records) record->setDisabled(disabled);
}

} // namespace

void pauseAllTimers()
{
    setAllDisabled(true);
}

void resumeAllTimers()
{
    setAllDisabled(false);
}

qvlTimerTrigger::~qvlTimerTrigger()
{
    // cancel() is virtual, but a derived part is gone by now: stop our own record.
    qvlTimerTrigger::cancel();
}

void qvlTimerTrigger::configure(bool flag, float delay)
{
    // Neither value touches an armed record: a new delay counts from the next trigger().
    myFlag = flag;
    myDelay = delay;
}

void qvlTimerTrigger::trigger(TimerWindow window, std::shared_ptr<void> argument, Callback callback)
{
    cancel();
    myArgument = std::move(argument);
    myCallback = std::move(callback);
    std::shared_ptr<qvlTimerTrigger> self = shared_from_this();
    // Seconds become whole milliseconds, cut off: 0.25 gives 250. A delay of 0.0005 gives 0 but
    // still goes through the timer, since the test below looks at myDelay.
    myRecord = std::make_unique<TimerRecord>(window, static_cast<int>(myDelay * 1000.0f), &qvlTimerTrigger::fire,
                                             myArgument, self);
    if (myDelay != 0.0f) {
        myRecord->start();
    } else if (myCallback) {
        myCallback(myArgument);
    }
}

void qvlTimerTrigger::cancel()
{
    if (!myRecord) return;
    myRecord->stop();
    myRecord.reset();
}

void qvlTimerTrigger::fire(std::shared_ptr<void> argument, std::shared_ptr<qvlTimerTrigger> owner)
{
    if (!owner) return;
    // Cancelling first lets the callback arm the trigger again; done afterwards, it would kill the
    // new timer. Destroying the record here does not end the running call, because timerProc()
    // works on its own copy.
    owner->cancel();
    if (owner->myCallback) {
        const Callback callback = owner->myCallback; // may re-arm the trigger
        callback(argument);
    }
}

} // namespace orvane
