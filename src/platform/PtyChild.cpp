/*
 * Starts a program on a raw pseudo-terminal, reads its output through a buffer and ends it by
 * signal. fill() is the one place that reads the master: it appends to myBuffer, from which
 * readLine() cuts lines and readSome() takes everything. running() and end() collect the exit
 * status with waitpid and pass it to reaped(), which clears myPid, so later calls neither signal
 * nor wait for a number that is no longer the child's.
 */
#include "platform/PtyChild.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "foundation/Cancellation.h"

extern char** environ;

namespace orvane::platform {

namespace {

Error failure(Errc code, std::string text) { return Error{code, std::move(text)}; }

// An exit code of 3 gives 3; a child ended by SIGKILL (9) gives 128 + 9 = 137.
int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

} // namespace

std::string findExecutable(const std::string& program)
{
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    // A PATH of "/a::/b" splits into "/a", an empty piece that is skipped, and "/b"; the first
    // executable match wins.
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty PATH entry means the working folder; we never run from there.
        if (end > start) {
            std::string candidate = folders.substr(start, end - start) + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Signal 0 only tests the pid; EPERM means it exists but we may not signal it. Zero and negative
// values are refused because kill takes them as process groups. A child that ended but was not
// reaped still counts.
bool processExists(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

Result<std::unique_ptr<PtyChild>> PtyChild::start(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::string executable = findExecutable(program);
    if (executable.empty()) return failure(Errc::notFound, "no program " + program + " to run");

    termios raw{};
    ::cfmakeraw(&raw);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 132;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, &raw, &size) != 0)
        return failure(Errc::ioFailed, std::string("no pseudo-terminal: ") + std::strerror(errno));
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // The copies on 0, 1 and 2 stay open across the exec. Closing from 3 up must come after them,
    // since it also drops the slave descriptor they are made from.
    for (int fd = 0; fd <= 2; ++fd) ::posix_spawn_file_actions_adddup2(&actions, slave, fd);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // Its own session: a key typed into our terminal never signals it.
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    // argv borrows its strings from executable and arguments, which both outlive the spawn call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(slave);
    // posix_spawn returns its error number instead of setting errno. Our slave is closed on both
    // paths: were it left open, the child's exit would not show as EIO on the master.
    if (failed != 0) {
        ::close(master);
        return failure(Errc::ioFailed, "cannot start " + executable + ": " + std::strerror(failed));
    }
    return std::unique_ptr<PtyChild>(new PtyChild(pid, master));
}

PtyChild::~PtyChild()
{
    // The child goes first, while its terminal still works; closing the master earlier would hang
    // up on it during its grace period.
    end();
    if (myMaster >= 0) ::close(myMaster);
}

PtyChild::ReadStatus PtyChild::fill(Clock::time_point deadline)
{
    if (myEof || myMaster < 0) return ReadStatus::ended;
    for (;;) {
        if (cancelRequested()) return ReadStatus::cancelled;
        pollfd p{myMaster, POLLIN, 0};
        const int ready = ::poll(&p, 1, cancelSliceUntil(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            myEof = true;
            return ReadStatus::ended;
        }
        if (ready == 0) {
            // poll waits one slice at a time, so 0 may mean only that the slice ran out; the
            // deadline decides.
            if (Clock::now() >= deadline) return ReadStatus::timeout;
            continue;
        }
        char chunk[4096];
        const ssize_t n = ::read(myMaster, chunk, sizeof chunk);
        if (n > 0) {
            myBuffer.append(chunk, std::size_t(n));
            return ReadStatus::data;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Linux answers EIO once every slave descriptor is closed.
        myEof = true;
        return ReadStatus::ended;
    }
}

PtyChild::ReadStatus PtyChild::readLine(std::string& line, Clock::time_point deadline)
{
    for (;;) {
        const std::size_t end = myBuffer.find_first_of("\r\n");
        if (end != std::string::npos) {
            // Each "\r" or "\n" ends a line of its own, so "ab\r\ncd\n" reads as "ab", "" and
            // "cd".
            line.assign(myBuffer, 0, end);
            myBuffer.erase(0, end + 1);
            return ReadStatus::line;
        }
        const ReadStatus status = fill(deadline);
        if (status == ReadStatus::timeout || status == ReadStatus::cancelled) return status;
        if (status == ReadStatus::ended) {
            if (myBuffer.empty()) return status;
            line.swap(myBuffer);
            // The swap left the caller's old text in the buffer.
            myBuffer.clear();
            return ReadStatus::line;
        }
    }
}

PtyChild::ReadStatus PtyChild::readSome(std::string& text, Clock::time_point deadline)
{
    if (myBuffer.empty()) {
        const ReadStatus status = fill(deadline);
        if (status != ReadStatus::data) return status;
    }
    // Take what else is there without waiting.
    while (fill(Clock::now()) == ReadStatus::data) {
    }
    // If the terminal ended during the draining, this text still goes out as data; myEof stays set
    // and the next call returns ended.
    text += myBuffer;
    myBuffer.clear();
    return ReadStatus::data;
}

bool PtyChild::write(const std::string& bytes)
{
    if (myMaster < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(myMaster, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

void PtyChild::reaped(int status)
{
    myExitStatus = statusOf(status);
    myPid = -1;
}

bool PtyChild::running()
{
    if (myPid <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(myPid, &status, WNOHANG);
    if (r == myPid) {
        reaped(status);
        return false;
    }
    if (r < 0) myPid = -1; // not ours to wait for any more
    return r == 0;
}

bool PtyChild::waitForExit(std::chrono::milliseconds grace)
{
    const auto deadline = Clock::now() + grace;
    while (running()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void PtyChild::end(std::chrono::milliseconds grace)
{
    // running() also reaps a child that has already ended, so no signal goes to a pid the system
    // may have given away.
    if (!running()) return;
    ::kill(myPid, SIGTERM);
    if (waitForExit(grace)) return;
    ::kill(myPid, SIGKILL);
    int status = 0;
    while (::waitpid(myPid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped(status);
}

} // namespace orvane::platform
