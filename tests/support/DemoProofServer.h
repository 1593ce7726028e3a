#pragma once

// The demo proof server (tools/proof-server) as a process of its own for one
// test or suite, on a free loopback port; stopped when destroyed.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace orvane::test {

class DemoProofServer {
public:
    /// `program` with `args` ("--log", "--proof" ...); url stays empty when it did not start.
    explicit DemoProofServer(const std::string& program, std::vector<std::string> args = {})
    {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&myPid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) myPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The server prints its address once it listens.
        char c;
        while (myPid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') url += c;
        ::close(out[0]);
    }
    ~DemoProofServer() { stop(); }
    DemoProofServer(const DemoProofServer&) = delete;
    DemoProofServer& operator=(const DemoProofServer&) = delete;

    void stop()
    {
        if (myPid <= 0) return;
        // A stop request that lands before the server listens is lost: insist.
        ::kill(myPid, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(myPid, nullptr, WNOHANG) == myPid) {
                myPid = -1;
                return;
            }
            ::usleep(10000);
        }
        ::kill(myPid, SIGKILL);
        ::waitpid(myPid, nullptr, 0);
        myPid = -1;
    }

    /// "http://127.0.0.1:<port>"
    std::string url;

private:
    pid_t myPid = -1;
};

} // namespace orvane::test
