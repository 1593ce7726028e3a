#pragma once

// Waiting for a program a test started, the test's own children, and what
// a test's child leaves.

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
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

/// A /proc file, whole; "" when it cannot be read: its process has ended
/// meanwhile, or the file is not ours to read. It never throws, where a
/// stream's read of a process that has just ended throws from its buffer.
inline std::string procFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
    ::close(fd);
    return text;
}

/// The processes whose parent is this one, from its threads' lists of
/// children: what the test started, and, with the test their subreaper, what
/// those left running. Only the test's own children are read, never the
/// machine's processes; one that ends meanwhile is missing, or is listed and
/// gone, which kill and waitpid take as it comes.
inline std::vector<pid_t> ownChildren()
{
    std::vector<pid_t> children;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return children;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::istringstream list(procFile(std::string("/proc/self/task/") + task->d_name + "/children"));
        for (pid_t pid = 0; list >> pid;) children.push_back(pid);
    }
    ::closedir(tasks);
    return children;
}

/// What a process's stat says of it; none once it has ended.
struct ProcessStat {
    std::string name; ///< its command's name, blanks and brackets included
    char state = 0;   ///< 'Z' for a zombie, which has ended
};
inline std::optional<ProcessStat> processStat(pid_t pid)
{
    // "pid (name) state ppid ...": the name may hold blanks, the last ')' ends it.
    const std::string stat = procFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
    return ProcessStat{stat.substr(open + 1, close - open - 1), stat[close + 2]};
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
/// left running ends those.
inline void endChildrenLeft(pid_t kept = 0)
{
    for (const pid_t pid : ownChildren()) {
        if (pid == kept) continue;
        ::kill(pid, SIGKILL);
        (void)::waitpid(pid, nullptr, 0);
    }
}

} // namespace orvane::test
