/*
 * Keeps one stop token per thread and lets waiting code ask it whether to go on. A scope swaps its
 * token in and puts the former one back, while the sleeps block in slices and look at both the
 * token and the process-wide stop between them.
 */
#include "foundation/Cancellation.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "foundation/StopSignal.h"

namespace orvane {

namespace {

thread_local std::stop_token theCurrentCancel;

} // namespace

std::stop_token currentCancel() { return theCurrentCancel; }

bool cancelRequested() { return cancelRequested(theCurrentCancel); }

bool cancelRequested(const std::stop_token& token)
{
    // A token whose sources are all gone without a request can no longer stop, so it ignores the
    // process-wide stop as well.
    return token.stop_requested() || (token.stop_possible() && stopRequested());
}

CancelScope::CancelScope(std::stop_token token) : myPrevious(std::exchange(theCurrentCancel, std::move(token))) {}

CancelScope::~CancelScope() { theCurrentCancel = std::move(myPrevious); }

int cancelSliceUntil(std::chrono::steady_clock::time_point deadline)
{
    // The cast drops fractions: 250 ms left gives 100, 0.6 ms gives 0.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return int(std::clamp<long long>(left, 0, kCancelSliceMilliseconds));
}

bool sleepUnlessCancelled(int milliseconds)
{
    if (milliseconds <= 0) return !cancelRequested();
    return sleepUntilUnlessCancelled(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds));
}

bool sleepUntilUnlessCancelled(std::chrono::steady_clock::time_point deadline)
{
    const std::stop_token token = theCurrentCancel;
    if (cancelRequested(token)) return false;
    if (!token.stop_possible()) {
        std::this_thread::sleep_until(deadline);
        return true;
    }
    // A request wakes the wait through the token's own callback; a stop,
    // which the signal handler cannot notify, is seen at the next slice.
    std::mutex lock;
    std::condition_variable_any wake;
    std::unique_lock hold(lock);
    // The predicate stays false, so a spurious wake cannot end the wait; a deadline already past
    // skips the loop and returns true.
    while (std::chrono::steady_clock::now() < deadline) {
        const auto slice = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCancelSliceMilliseconds);
        (void)wake.wait_until(hold, token, std::min(deadline, slice), [] { return false; });
        if (cancelRequested(token)) return false;
    }
    return true;
}

} // namespace orvane
