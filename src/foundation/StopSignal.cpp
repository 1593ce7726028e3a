#include "foundation/StopSignal.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "foundation/LoopWake.h"

namespace orvane {

namespace {

// Lock-free, so that the handler may touch them.
std::atomic<int> theStops{0};
std::atomic<std::int64_t> theStopTime{0}; // CLOCK_MONOTONIC nanoseconds; 0: none
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);

// libstdc++'s steady_clock is CLOCK_MONOTONIC, and clock_gettime is
// async-signal-safe where steady_clock::now() is not said to be.
std::int64_t monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void noteStop()
{
    std::int64_t none = 0;
    (void)theStopTime.compare_exchange_strong(none, monotonicNow());
}

void onStopSignal(int signal)
{
    if (theStops.fetch_add(1) > 0) {
        static const char text[] = "orvane-client: a second stop signal: the process ends now\n";
        (void)!::write(STDERR_FILENO, text, sizeof text - 1);
        ::_exit(128 + signal);
    }
    noteStop();
    wakeLoops();
}

} // namespace

void installStopSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // A wait the signal interrupts goes on; the loops see the flag when woken.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

bool stopRequested() { return theStops.load() > 0; }

std::optional<std::chrono::steady_clock::time_point> stopRequestedAt()
{
    const std::int64_t at = theStopTime.load();
    if (at == 0) return std::nullopt;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(at)));
}

void requestStop()
{
    // A stop asked in code is never a second signal.
    int none = 0;
    (void)theStops.compare_exchange_strong(none, 1);
    noteStop();
    wakeLoops();
}

void clearStopForTest()
{
    theStops = 0;
    theStopTime = 0;
}

} // namespace orvane
