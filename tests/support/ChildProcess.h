#pragma once

// Waiting for a program a test started.

#include <chrono>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <thread>

namespace orvane::test {

/// The child's wait status once it ends within `limit`. A child still running
/// then is killed (with its process group when `wholeGroup`), reaped, and
/// gives none.
inline std::optional<int> waitForExit(pid_t pid, std::chrono::steady_clock::duration limit, bool wholeGroup = false)
{
    const auto stop = std::chrono::steady_clock::now() + limit;
    int status = -1;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == pid) return status;
    ::kill(wholeGroup ? -pid : pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

} // namespace orvane::test
