/*
 * Starts a child program with a pair of pipes, moves bytes over them without blocking, then ends
 * and reaps the child. spawn fills the three members only on success; a pid of 0 and descriptors
 * of -1 stand for no child and no pipe, and the methods here test for them. Reading and writing
 * tell a pipe that is merely empty or full from one that is closed, so a caller can alternate them
 * with the wait calls. stop leaves the pipe open and closePipe leaves the child running; the
 * destructor does both, child first.
 */
#include "browser/detail/ChromiumProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace orvane::devtools {

namespace {

// Both pipe ends go to fds above the ones the child needs, so dup2 onto 3 and 4
// never meets its own source (a dup2 onto itself would keep FD_CLOEXEC).
int moveHigh(int fd)
{
    // Picks the lowest free descriptor from 10 up. The old one is closed even when this fails, so
    // the caller is left with the new descriptor or -1.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

void closeFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    // Makes a second call do nothing; without it, that call could close an unrelated file that has
    // since been given the same number.
    fd = -1;
}

} // namespace

ChromiumProcess::~ChromiumProcess()
{
    // Even with no grace, stop gives the child up to 2 seconds after SIGTERM before it kills it,
    // so destruction can block that long.
    if (myPid > 0) stop(std::chrono::milliseconds(0));
    closePipe();
}

Result<void> ChromiumProcess::spawn(const std::vector<std::string>& argv, const std::string& logFile)
{
    if (argv.empty()) return Error{Errc::badData, "no program to start"};
    // A write to a pipe whose reader died must come back as EPIPE, not end the program.
    ::signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return Error{Errc::ioFailed, std::string("pipe: ") + std::strerror(errno)};
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return Error{Errc::ioFailed, std::string("pipe: ") + std::strerror(errno)};
    }
    // In each pair, [0] is the read end and [1] the write end. All four moves run before the check
    // because each one also closes its original.
    int childRead = moveHigh(toChild[0]);
    int parentWrite = moveHigh(toChild[1]);
    int parentRead = moveHigh(fromChild[0]);
    int childWrite = moveHigh(fromChild[1]);
    if (childRead < 0 || parentWrite < 0 || parentRead < 0 || childWrite < 0) {
        for (int* fd : {&childRead, &parentWrite, &parentRead, &childWrite}) closeFd(*fd);
        return Error{Errc::ioFailed, "cannot place the pipe"};
    }

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, childRead, 3);
    ::posix_spawn_file_actions_adddup2(&actions, childWrite, 4);
    // chromium chatters on stderr (D-Bus, GPU probing); it must not bury our own traces.
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (logFile.empty())
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    else
        ::posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Nothing else of ours leaks into chromium, whatever was opened without O_CLOEXEC.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 5);

    // The call wants a null-terminated array of char pointers. They point into argv's own strings,
    // which must stay unchanged until it returns.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // Takes argv[0] as a path, without searching PATH, and returns the error number itself, so the
    // message below uses that and not errno.
    const int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies. If we kept childWrite open, our reads would never see end of
    // file after the child exits; with childRead open, our writes would never get EPIPE.
    closeFd(childRead);
    closeFd(childWrite);
    if (failed != 0) {
        closeFd(parentWrite);
        closeFd(parentRead);
        return Error{Errc::notFound, "cannot start " + argv[0] + ": " + std::strerror(failed)};
    }
    ::fcntl(parentWrite, F_SETFL, ::fcntl(parentWrite, F_GETFL) | O_NONBLOCK);
    ::fcntl(parentRead, F_SETFL, ::fcntl(parentRead, F_GETFL) | O_NONBLOCK);
    // Only our ends were made non-blocking; the child's ends are separate open files and still
    // block.
    myPid = pid;
    myToChild = parentWrite;
    myFromChild = parentRead;
    return {};
}

// Reads until the pipe is empty. Bytes that came before an end of file or an error are already in
// `into` when this returns false, so they are still there to be handled.
bool ChromiumProcess::readAvailable(std::string& into)
{
    if (myFromChild < 0) return false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(myFromChild, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // An empty pipe that is still open counts as success, even if nothing was appended.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// A short count is normal: given 100000 bytes and room for 65536, it returns 65536 and the caller
// sends the rest later. A failure gives -1 even if earlier bytes of the same call went out.
long ChromiumProcess::writeSome(std::string_view bytes)
{
    if (myToChild < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(myToChild, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return -1;
    }
    return static_cast<long>(done);
}

namespace {
void waitFor(int fd, short events, std::chrono::milliseconds timeout)
{
    // Without a pipe this sleeps the whole timeout, so a loop around it doesn't spin.
    if (fd < 0) {
        std::this_thread::sleep_for(timeout);
        return;
    }
    // poll reports a hang-up or error without being asked. The result is dropped, so the caller
    // learns what happened from its next read or write.
    pollfd p{fd, events, 0};
    ::poll(&p, 1, static_cast<int>(timeout.count()));
}
} // namespace

void ChromiumProcess::waitReadable(std::chrono::milliseconds timeout) const
{
    waitFor(myFromChild, POLLIN, timeout);
}

void ChromiumProcess::waitWritable(std::chrono::milliseconds timeout) const
{
    waitFor(myToChild, POLLOUT, timeout);
}

bool ChromiumProcess::reapIfExited()
{
    if (myPid <= 0) return true;
    int status = 0;
    const pid_t done = ::waitpid(myPid, &status, WNOHANG);
    // waitpid returns 0 while the child runs. ECHILD means there is no such child left to wait
    // for. The pid is cleared either way, since the system may give it to another process.
    if (done == myPid || (done < 0 && errno == ECHILD)) {
        myPid = 0;
        return true;
    }
    return false;
}

void ChromiumProcess::stop(std::chrono::milliseconds grace)
{
    using Clock = std::chrono::steady_clock;
    // Checks the child every 10 ms, and before the clock, so a deadline that is already past still
    // gets one check.
    const auto waitUntil = [this](Clock::time_point deadline) {
        while (!reapIfExited()) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    if (myPid <= 0) return;
    if (waitUntil(Clock::now() + grace)) return;
    ::kill(myPid, SIGTERM);
    if (waitUntil(Clock::now() + std::chrono::milliseconds(2000))) return;
    ::kill(myPid, SIGKILL);
    // SIGKILL can't be caught or ignored, so this wait may block; it also collects the child so no
    // zombie stays.
    int status = 0;
    ::waitpid(myPid, &status, 0);
    myPid = 0;
}

void ChromiumProcess::closePipe()
{
    closeFd(myToChild);
    closeFd(myFromChild);
}

} // namespace orvane::devtools
