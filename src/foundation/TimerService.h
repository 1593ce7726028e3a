#pragma once

// The timers of a thread, as the window layer's message pumps poll them. It
// needs nothing of the system, so it sits here, below the platform layer
// whose pumps drive it, and keeps the platform namespace its callers name.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::platform {

/// A window as the timer service sees it: an opaque key. The window layer
/// passes its own handles; the service never dereferences them.
using TimerWindow = void*;
using TimerId = unsigned;

/// The message code a timer procedure receives, so procedures written for the
/// window message loop can tell a timer tick apart.
inline constexpr unsigned kTimerMessage = 0x0113;

/// Called on the owning thread when a timer is due: window, kTimerMessage,
/// timer id, and the tick count (tickMilliseconds) at the call.
using TimerProc = void (*)(TimerWindow window, unsigned message, TimerId id, std::uint32_t time);

/// Milliseconds since an arbitrary start, from a steady clock; wraps after
/// about 49 days like the system tick count it replaces.
std::uint32_t tickMilliseconds();
/// The tick count tickMilliseconds gives at `time` (a timer service's clock
/// reading: tests drive it by hand).
std::uint32_t tickMillisecondsAt(std::chrono::steady_clock::time_point time);

/// The timers of one thread. Deadlines are only checked when the owning
/// thread's message pump calls pollTimers(), so a procedure always runs on
/// the thread that set the timer, between other messages. Not thread-safe:
/// every call comes from the owning thread.
class TimerService {
public:
    using Clock = std::chrono::steady_clock;
    using NowFunction = std::function<Clock::time_point()>;

    /// Window systems refuse shorter periods; a 0 period would otherwise make
    /// every pump pass fire the timer and starve the other messages.
    static constexpr std::chrono::milliseconds kMinimumPeriod{10};

    TimerService() = default;
    explicit TimerService(NowFunction now) : myNow(std::move(now)) {}
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    /// The service of the calling thread, created on first use.
    static TimerService& forThisThread();

    /// Starts, or restarts with the new period and procedure, the timer
    /// (window, id). The first tick is one period from now. Returns id.
    TimerId set(TimerWindow window, TimerId id, unsigned periodMs, TimerProc proc);
    /// Stops the timer (window, id); false when there was none.
    bool kill(TimerWindow window, TimerId id);

    /// Runs the procedure of every timer that is due, once each, and moves its
    /// deadline one period past now: ticks missed while the pump was busy are
    /// dropped, not queued. Procedures may set and kill timers meanwhile.
    /// Returns how many procedures ran.
    int pollTimers();
    /// The earliest deadline, for the pump's wait; empty with no timer.
    std::optional<Clock::time_point> nextDeadline() const;
    /// Time to the earliest deadline (zero when one is due already).
    std::optional<std::chrono::milliseconds> timeUntilNextTimer() const;

    bool has(TimerWindow window, TimerId id) const;
    /// The period in milliseconds of a running timer, empty when none runs.
    std::optional<unsigned> periodOf(TimerWindow window, TimerId id) const;
    std::size_t count() const { return myTimers.size(); }

    /// Replaces the clock (tests drive time by hand).
    void setClock(NowFunction now) { myNow = std::move(now); }
    Clock::time_point now() const { return myNow ? myNow() : Clock::now(); }

private:
    struct Entry {
        TimerWindow window = nullptr;
        TimerId id = 0;
        std::chrono::milliseconds period{0};
        TimerProc proc = nullptr;
        Clock::time_point deadline;
        std::uint64_t generation = 0; // tells a restarted timer from the one polled
    };
    Entry* find(TimerWindow window, TimerId id);
    const Entry* find(TimerWindow window, TimerId id) const;

    std::vector<Entry> myTimers;
    std::uint64_t myGeneration = 0;
    NowFunction myNow;
};

/// SetTimer and KillTimer on the calling thread's service. Unlike the window
/// system's, a null window keeps the id it is given.
TimerId setTimer(TimerWindow window, TimerId id, unsigned periodMs, TimerProc proc);
/// False when no such timer runs, or when the thread's service is already
/// gone (objects destroyed at thread exit may still stop their timers).
bool killTimer(TimerWindow window, TimerId id);
/// The calls the owning thread's message pump makes on each pass.
int pollTimers();
std::optional<std::chrono::milliseconds> timeUntilNextTimer();

} // namespace orvane::platform
