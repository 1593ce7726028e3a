#pragma once

// A detached thread (the viewer thread is one) that keeps reading
// process-wide state while the exit handlers destroy static objects. Run it
// in a death test's fresh child: what it reads must outlive the exit.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace orvane::test {

/// Calls `setUp` (which first makes the state), then reads with `read` on a
/// detached thread until the process has gone, and exits with 0. The exit is
/// held until `read` has run once after the state would have been destroyed;
/// a false `read` ends the child with 3.
[[noreturn]] inline void readWhileExiting(const std::function<void()>& setUp, std::function<bool()> read)
{
    static std::atomic<bool> exiting{false};
    static std::atomic<bool> readLate{false};
    // Registered before `setUp` makes the state, so it runs after that
    // state's destructor.
    std::atexit([] {
        exiting = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!readLate && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    });
    setUp();
    std::thread([read = std::move(read)] {
        for (;;) {
            const bool late = exiting;
            if (!read()) std::_Exit(3);
            if (late) readLate = true;
        }
    }).detach();
    std::exit(0);
}

} // namespace orvane::test
