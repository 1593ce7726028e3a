#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/TimerService.h"

namespace orvane {

using TimerWindow = platform::TimerWindow;
class qvlTimerTrigger;

/// Binds one window timer to a callback and to shared references to what the
/// callback acts on; the references live as long as the record. Records add
/// themselves to timerRecords() on construction and leave it on destruction.
///
/// Threads: a record belongs to the thread that makes it; its timer is set on
/// that thread's service, so it fires there, and start(), stop(), call() and
/// destruction come from that thread. The list of all records and the id
/// counter are shared by every thread under a short lock, so records may be
/// made and destroyed on several threads at once; id() and isDisabled() may be
/// read, and setDisabled() called, from any thread. No callback runs under
/// that lock.
class TimerRecord {
public:
    /// The owner form, used by the delayed trigger.
    using TriggerCallback = void (*)(std::shared_ptr<void> argument, std::shared_ptr<qvlTimerTrigger> owner);

    /// A callback on one target: callback(target) at every tick.
    template <class T, class F>
    TimerRecord(TimerWindow window, int period, F callback, std::shared_ptr<T> target)
        : TimerRecord(window, period, [callback, target] { callback(target); })
    {
    }
    TimerRecord(TimerWindow window, int period, TriggerCallback callback, std::shared_ptr<void> argument,
                std::shared_ptr<qvlTimerTrigger> owner);
    ~TimerRecord();
    TimerRecord(const TimerRecord&) = delete;
    TimerRecord& operator=(const TimerRecord&) = delete;

    /// Takes the next id and starts the window timer.
    void start();
    /// Kills the timer once; a stopped record is not started again.
    void stop();

    unsigned id() const { return myId.load(); }
    TimerWindow window() const { return myWindow; }
    int period() const { return myPeriod; }
    float startTime() const { return myStartTime; }
    bool isDisabled() const { return myDisabled.load(); }
    void setDisabled(bool disabled) { myDisabled.store(disabled); }

    /// Calls the callback with copies of the held references, so they outlive
    /// a callback that destroys this record.
    void call() const;

private:
    friend void timerProc(TimerWindow, unsigned, unsigned, std::uint32_t);
    TimerRecord(TimerWindow window, int period, std::function<void()> call);

    // Other threads read the id and flag while they walk the list.
    std::atomic<unsigned> myId{0};
    TimerWindow myWindow = nullptr;
    int myPeriod = 0;
    float myStartTime = 0.0f;
    std::atomic<bool> myDisabled{false};
    const std::function<void()> myCall;
};

/// A copy of the list of live records, of every thread, in order of
/// construction. Another thread's records may be gone by the time it returns:
/// only the calling thread's own may be used through it. Any thread.
std::vector<TimerRecord*> timerRecords();
/// The one procedure of every record's timer: finds the first enabled record
/// with that id (the window is not compared) and calls it, outside the lock,
/// with copies of the references it holds. Any thread; ids are unique over
/// all threads.
void timerProc(TimerWindow window, unsigned message, unsigned timerId, std::uint32_t time);
/// Disable and enable every record of every thread. Any thread.
void pauseAllTimers();
void resumeAllTimers();

/// A delayed one-shot callback. Always held by a shared_ptr (make it with
/// std::make_shared): arming hands out a reference to itself.
class qvlTimerTrigger : public std::enable_shared_from_this<qvlTimerTrigger> {
public:
    using Callback = std::function<void(std::shared_ptr<void> argument)>;

    qvlTimerTrigger() = default;
    virtual ~qvlTimerTrigger();
    qvlTimerTrigger(const qvlTimerTrigger&) = delete;
    qvlTimerTrigger& operator=(const qvlTimerTrigger&) = delete;

    void configure(bool flag, float delay);
    /// Arms the trigger, replacing an armed timer; with delay 0 the callback
    /// runs before this returns. Throws std::bad_weak_ptr when no shared_ptr
    /// holds the trigger.
    virtual void trigger(TimerWindow window, std::shared_ptr<void> argument, Callback callback);
    /// Stops and forgets the current record.
    virtual void cancel();
    /// The record callback: disarms the owner, then runs its callback once.
    static void fire(std::shared_ptr<void> argument, std::shared_ptr<qvlTimerTrigger> owner);

    float delay() const { return myDelay; }
    bool flag() const { return myFlag; }
    const TimerRecord* record() const { return myRecord.get(); }

private:
    std::unique_ptr<TimerRecord> myRecord;
    float myDelay = 1.0f;
    bool myFlag = false;
    std::shared_ptr<void> myArgument;
    Callback myCallback;
};

} // namespace orvane
