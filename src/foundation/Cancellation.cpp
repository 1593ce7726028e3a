#include "foundation/Cancellation.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace orvane {

namespace {

thread_local std::stop_token theCurrentCancel;

} // namespace

std::stop_token currentCancel() { return theCurrentCancel; }

bool cancelRequested() { return theCurrentCancel.stop_requested(); }

CancelScope::CancelScope(std::stop_token token) : myPrevious(std::exchange(theCurrentCancel, std::move(token))) {}

CancelScope::~CancelScope() { theCurrentCancel = std::move(myPrevious); }

int cancelSliceUntil(std::chrono::steady_clock::time_point deadline)
{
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
    if (token.stop_requested()) return false;
    if (!token.stop_possible()) {
        std::this_thread::sleep_until(deadline);
        return true;
    }
    // The request wakes the wait through the token's own callback.
    std::mutex lock;
    std::condition_variable_any wake;
    std::unique_lock hold(lock);
    (void)wake.wait_until(hold, token, deadline, [] { return false; });
    return !token.stop_requested();
}

} // namespace orvane
