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
/// Whether the calling thread's cancel has been requested.
bool cancelRequested();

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
/// the calling thread's cancel is requested; false when it was.
bool sleepUnlessCancelled(int milliseconds);
/// The same until `deadline`.
bool sleepUntilUnlessCancelled(std::chrono::steady_clock::time_point deadline);

} // namespace orvane
