#pragma once

// A pseudo-terminal pair whose master side plays a device: the program
// opens the slave path as it would open a serial adapter, and whoever holds
// this object reads what it wrote and answers on the master.
//
// Ownership: the object owns both descriptors. It keeps the slave open, so
// the master does not hang up while the program closes and reopens its line.
//
// Its waits end within a slice of the calling thread's cancel (foundation/
// Cancellation.h) as at their deadline.
//
// Threads: one reader and one writer may use the master at once (a peer's
// thread reads, a test writes); nothing here locks.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Result.h"

namespace orvane::platform {

class PseudoTerminal {
public:
    using Clock = std::chrono::steady_clock;

    /// A new raw pair (no echo, no line editing, no "\r" added).
    static Result<std::unique_ptr<PseudoTerminal>> open();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// The path a program opens: "/dev/pts/N".
    const std::string& slavePath() const { return mySlavePath; }

    /// Appends what the program wrote, waiting until some arrives or the
    /// deadline passes; false at the deadline or on an error.
    bool readSome(std::string& out, Clock::time_point deadline);
    /// Writes to the program; false when it cannot before the deadline.
    bool write(std::string_view bytes, Clock::time_point deadline);
    /// Closes the master, as a device unplugged: the program's reads and
    /// writes on the slave fail from then on.
    void hangUp();

private:
    PseudoTerminal(int master, int slave, std::string path) : myMaster(master), mySlave(slave), mySlavePath(std::move(path)) {}

    int myMaster = -1;
    int mySlave = -1;
    std::string mySlavePath;
};

} // namespace orvane::platform
