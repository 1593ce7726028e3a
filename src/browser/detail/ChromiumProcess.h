#pragma once

// chromium as a child process with its DevTools pipe on fds 3 (to it) and 4 (from it).

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Result.h"

namespace orvane::devtools {

class ChromiumProcess {
public:
    ChromiumProcess() = default;
    ~ChromiumProcess();   ///< kills a child that still runs
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    /// Starts `argv` (argv[0] is the program) with the pipe attached; both ends
    /// on our side are non-blocking. chromium's own output goes to `logFile`
    /// (replaced each start), or nowhere when it is empty.
    Result<void> spawn(const std::vector<std::string>& argv, const std::string& logFile = {});

    bool running() const { return myPid > 0; }
    int pid() const { return myPid; }
    int readFd() const { return myFromChild; }
    int writeFd() const { return myToChild; }

    /// Reads what is there without blocking; false once the pipe is closed.
    /// One thread reads, another may write at the same time.
    bool readAvailable(std::string& into);
    /// Writes as much of `bytes` as the pipe takes now; returns how much; -1 on a broken pipe.
    long writeSome(std::string_view bytes);
    /// Wait until there is something to read (or the pipe closed), or we may write, at most `timeout`.
    void waitReadable(std::chrono::milliseconds timeout) const;
    void waitWritable(std::chrono::milliseconds timeout) const;

    /// Whether the child has ended; reaps it.
    bool reapIfExited();
    /// Waits for the child to end, terminating it after `grace`, then killing it.
    void stop(std::chrono::milliseconds grace);
    void closePipe();

private:
    int myPid = 0;
    int myToChild = -1;
    int myFromChild = -1;
};

} // namespace orvane::devtools
