#pragma once

// An X server of a test's own, which the test may end as a desktop session's
// end ends it: the run's display (with-own-display.sh) serves the whole test
// program, and ending it would take every other test with it. Xvfb picks its
// display number itself (-displayfd), as with-own-display.sh starts one.
//
// The server is the test program's child: a death test's child, which runs
// the test's body again up to its statement, adopts it through the
// environment instead of starting another, and may end it; the parent reaps
// it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

extern char** environ;

namespace orvane::test {

class OwnXServer {
public:
    OwnXServer()
    {
        if (const char* adopted = std::getenv(kPidVariable)) {
            myPid = pid_t(std::atoi(adopted));
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The number comes back on descriptor 3, as with-own-display.sh reads
        // it. The read end goes first: it may be descriptor 3 itself.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* screen = std::getenv("ORVANE_OWN_SCREEN");
        const std::string size = screen && *screen ? screen : "1920x1080x24";
        char* const argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"),
                              const_cast<char*>("3"),         const_cast<char*>("-screen"),
                              const_cast<char*>("0"),         const_cast<char*>(size.c_str()),
                              const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                              nullptr};
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            return;
        }
        myPid = pid;
        myOwned = true;
        // A loaded machine may take many seconds to get Xvfb listening.
        std::string number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            pollfd wait{fds[0], POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) return;
        if (const char* display = std::getenv("DISPLAY")) myRunDisplay = display;
        myDisplay = ":" + number;
        ::setenv("DISPLAY", myDisplay.c_str(), 1);
        ::setenv(kPidVariable, std::to_string(myPid).c_str(), 1);
    }
    ~OwnXServer()
    {
        if (!myOwned) return;
        end();
        (void)::waitpid(myPid, nullptr, 0);
        ::unsetenv(kPidVariable);
        if (myRunDisplay)
            ::setenv("DISPLAY", myRunDisplay->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    /// DISPLAY names it (in a death test's child too).
    bool started() const { return myPid > 0 && (!myOwned || !myDisplay.empty()); }
    pid_t pid() const { return myPid; }
    /// Ends the server at once, with every connection to it.
    void end() const
    {
        if (myPid > 0) ::kill(myPid, SIGKILL);
    }

private:
    static constexpr const char* kPidVariable = "ORVANE_OWN_X_SERVER_PID";
    pid_t myPid = 0;
    bool myOwned = false;
    std::string myDisplay;
    std::optional<std::string> myRunDisplay;
};

} // namespace orvane::test
