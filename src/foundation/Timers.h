#pragma once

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
/// Everything here runs on the thread whose message pump polls the timers.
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

    unsigned id() const { return myId; }
    TimerWindow window() const { return myWindow; }
    int period() const { return myPeriod; }
    float startTime() const { return myStartTime; }
    bool isDisabled() const { return myDisabled; }
    void setDisabled(bool disabled) { myDisabled = disabled; }

    /// Calls the callback with copies of the held references, so they outlive
    /// a callback that destroys this record.
    void call() const;

private:
    TimerRecord(TimerWindow window, int period, std::function<void()> call);

    unsigned myId = 0;
    TimerWindow myWindow = nullptr;
    int myPeriod = 0;
    float myStartTime = 0.0f;
    bool myDisabled = false;
    std::function<void()> myCall;
};

/// Every live record, in order of construction.
std::vector<TimerRecord*>& timerRecords();
/// The one procedure of every record's timer: finds the first enabled record
/// with that id (the window is not compared) and calls it.
void timerProc(TimerWindow window, unsigned message, unsigned timerId, std::uint32_t time);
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
