#pragma once

// Waiting for a program a test started, and what a test's child leaves.

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

/// CLOCK_MONOTONIC in nanoseconds: the one clock of a test and its child,
/// for a moment the child notes and the test measures from.
inline std::int64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/// No program the calling process starts from now on keeps its descriptors:
/// a death test's child's programs (a demo server, a spotread) would hold
/// the pipe the test reads the child's end from past that end.
inline void keepDescriptorsFromPrograms()
{
    std::vector<int> open;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.') open.push_back(std::atoi(entry->d_name));
        ::closedir(fds);
    }
    for (const int fd : open)
        if (fd > 2) (void)::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

/// Kills and reaps every child the calling process has now, but `kept`: a
/// test that is the subreaper (PR_SET_CHILD_SUBREAPER) of what its child
/// left running ends those. Reads the process's own list of children, so a
/// process elsewhere that ends meanwhile changes nothing.
inline void endChildrenLeft(pid_t kept = 0)
{
    std::vector<pid_t> children;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* task = ::readdir(tasks)) {
            if (task->d_name[0] == '.') continue;
            std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
            for (pid_t pid = 0; list >> pid;) children.push_back(pid);
        }
        ::closedir(tasks);
    }
    for (const pid_t pid : children) {
        if (pid == kept) continue;
        ::kill(pid, SIGKILL);
        (void)::waitpid(pid, nullptr, 0);
    }
}

} // namespace orvane::test
