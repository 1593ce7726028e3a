#pragma once

// A run's cancel as every blocking call under it sees it, in the manner of
// std::stop_token. Whoever starts a piece of device work (a calibration
// run's set-up steps and its measurement task, a booth's self-calibration)
// owns a std::stop_source and installs its token as the calling thread's
// cancel for the length of that work (CancelScope). The device layers are
// reached through plug-in and maker-library entry points with fixed
// signatures, so no token travels as an argument: each wait below them (a
// child's answer, a serial, FTDI or pty read, a device's pause) reads the
// thread's (currentCancel) and returns within kCancelSliceMilliseconds of a
// request, as it would at its deadline or with its layer's "cancelled".
//
// A token belongs to one run: a new run makes a new source, so it never
// clears an earlier run's cancel, and a cancel reaches only the threads that
// installed that run's token. A thread with none installed is never
// cancelled and waits exactly as it did.
//
// A stop (StopSignal.h) is the cancel of every run: each function here reads
// it as the cancel of any token that can be requested, so a run's waits end
// within a slice of a SIGTERM wherever they run, the main loop's set-up
// steps included, and nothing has to be requested from the signal handler.
// A thread with no cancel, and a scope installed deliberately uncut (a
// std::stop_token(), which can never be requested: a monitor's table that
// must not be left half written), sees no stop either.
//
// Threads: a source is requested from any thread. The installed token is
// the calling thread's own (thread-local); nothing here locks.

#include <chrono>
#include <stop_token>

namespace orvane {

/// The longest a cancel-aware wait blocks between two looks at the cancel.
inline constexpr int kCancelSliceMilliseconds = 100;

/// The calling thread's cancel: the token of the innermost CancelScope, or
/// one that never stops.
std::stop_token currentCancel();
/// Whether the calling thread's cancel has been requested, or a stop for a
/// cancel that can be.
bool cancelRequested();
/// The same for `token`, which need not be the calling thread's (a run's
/// owner asking whether what cut its step short was the cancel).
bool cancelRequested(const std::stop_token& token);

/// Installs `token` as the calling thread's cancel until the scope ends,
/// when the one it replaced comes back. Scopes nest; one lives on the thread
/// that made it.
class CancelScope {
public:
    explicit CancelScope(std::stop_token token);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    std::stop_token myPrevious;
};

/// Milliseconds one wait may block before `deadline`: 0 once it has passed,
/// at most one slice, so the waiter looks at the cancel again in time.
int cancelSliceUntil(std::chrono::steady_clock::time_point deadline);

/// Sleeps up to `milliseconds` (none when 0 or less), waking at once when
/// the calling thread's cancel is requested, within a slice of a stop; false
/// when either came.
bool sleepUnlessCancelled(int milliseconds);
/// The same until `deadline`.
bool sleepUntilUnlessCancelled(std::chrono::steady_clock::time_point deadline);

} // namespace orvane
