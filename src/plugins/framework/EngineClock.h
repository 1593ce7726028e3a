#pragma once

// The one time seam of the calibration engine: every pause between readings,
// every stopwatch and every time stamp the engine writes (records, profile
// headers) goes through the installed clock. The program runs on the system
// clock; tests install a virtual one so a calibration of minutes runs in
// milliseconds and its stamps are fixed.

#include <ctime>
#include <memory>

namespace orvane {

class EngineClock {
public:
    virtual ~EngineClock() = default;
    /// Pauses the calling thread (a virtual clock only moves its time). At
    /// the thread's cancel (foundation/Cancellation.h) the system clock's
    /// pause keeps its first 700 ms, a device's spacing between two
    /// commands, and ends there or at once when they have passed: a
    /// cancelled run's clean-up commands keep their spacing, its waits end.
    virtual void sleepMilliseconds(int milliseconds) = 0;
    /// A steady count of seconds for stopwatches; its origin means nothing.
    virtual double steadySeconds() = 0;
    /// The calendar time of stamps.
    virtual std::time_t now() = 0;
};

/// The installed clock; the system clock until a test installs another.
/// Install between runs only: readings on other threads use the clock.
EngineClock& engineClock();
/// Installs `clock`; null restores the system clock.
void setEngineClock(std::shared_ptr<EngineClock> clock);

/// Local and UTC calendar fields of the installed clock's now.
std::tm engineLocalTime();
std::tm engineUtcTime();

} // namespace orvane
