#pragma once

// A program run on a pseudo-terminal: instrument tools such as argyll's
// spotread talk to a terminal (prompts without line ends, single keys read
// in raw mode), not to pipes. The child is started with an argument vector,
// never through a shell, in a session of its own, with the terminal as its
// standard input, output and error; it inherits no other descriptor.
//
// Ownership: the object owns the child; destroying it ends the child by its
// pid (a polite signal first, then a kill) and reaps it, so none is left.
//
// Every wait also watches the calling thread's cancel (foundation/
// Cancellation.h) and ends within a slice of it.
//
// Threads: one thread drives a child at a time; nothing here locks.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Result.h"

namespace orvane::platform {

class PtyChild {
public:
    using Clock = std::chrono::steady_clock;

    enum class ReadStatus {
        line,      ///< a whole line, without its "\n" (or "\r")
        data,      ///< some text (readSome)
        timeout,   ///< the deadline passed first
        ended,     ///< the child closed the terminal and nothing is left to read
        cancelled, ///< the calling thread's cancel came first; what arrived stays buffered
    };

    /// Starts `program` with `arguments` (argv[1]...). A program without "/"
    /// is looked up on PATH. The terminal is raw: no echo, no line editing,
    /// no "\r" added to output, so both sides see exactly the bytes sent.
    static Result<std::unique_ptr<PtyChild>> start(const std::string& program,
                                                   const std::vector<std::string>& arguments);

    ~PtyChild();
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    /// Waits until a line is complete or the deadline passes. Text after the
    /// last line end stays buffered (see pendingText).
    ReadStatus readLine(std::string& line, Clock::time_point deadline);
    /// Waits until some output arrives (or the deadline passes) and appends
    /// everything buffered and available to `text`.
    ReadStatus readSome(std::string& text, Clock::time_point deadline);
    /// What readLine has buffered after the last line end.
    const std::string& pendingText() const { return myBuffer; }

    /// Writes all of `bytes` to the child's input; false when it cannot.
    bool write(const std::string& bytes);

    pid_t pid() const { return myPid; }
    /// Whether the child still runs (reaps it when it has ended).
    bool running();
    /// Its exit status once it has ended (128 + signal when signalled), -1 before.
    int exitStatus() const { return myExitStatus; }
    /// Waits up to `grace` for the child to end by itself.
    bool waitForExit(std::chrono::milliseconds grace);
    /// Ends the child by its pid: SIGTERM, then SIGKILL after `grace`; reaps it.
    void end(std::chrono::milliseconds grace = std::chrono::milliseconds(500));

private:
    PtyChild(pid_t pid, int master) : myPid(pid), myMaster(master) {}
    ReadStatus fill(Clock::time_point deadline);
    void reaped(int status);

    pid_t myPid = -1;
    int myMaster = -1;
    int myExitStatus = -1;
    bool myEof = false;
    std::string myBuffer;
};

/// The full path of a program name on PATH (or the name itself when it holds
/// a "/" and is executable); empty when there is none.
std::string findExecutable(const std::string& program);

/// Whether a process with this pid exists (tests: nothing left behind).
bool processExists(pid_t pid);

} // namespace orvane::platform
