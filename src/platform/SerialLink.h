#pragma once

// Serial lines through termios: a USB serial adapter (ttyUSB, ttyACM) or a
// pseudo-terminal in tests. A line is opened without becoming our
// controlling terminal, exclusively (a second opener gets "busy"), raw, with
// the receiver on and the modem lines ignored, so what we write is exactly
// what the device gets. Every read and write takes a deadline: a device that
// stops answering or stops taking bytes never blocks the caller beyond it,
// nor beyond a slice after the calling thread's cancel (foundation/
// Cancellation.h), which ends a wait as its deadline does.
//
// Ownership: the object owns its descriptor and gives up the exclusive hold
// before closing it (a terminal kept open elsewhere would stay exclusive).
//
// Threads: one caller at a time per line; nothing here locks.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Result.h"

namespace orvane::platform {

class SerialLink {
public:
    using Clock = std::chrono::steady_clock;

    /// Opens `path` (an existing device only) as a raw 8N1 line at
    /// `bitsPerSecond`. Fails when the path is not a terminal, is held by
    /// someone else or the speed is not one termios knows.
    static Result<std::unique_ptr<SerialLink>> open(const std::string& path, int bitsPerSecond);

    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    Result<void> setSpeed(int bitsPerSecond);
    /// Data bits 5-8, stop bits 1 or 2, parity 'N', 'E' or 'O'.
    Result<void> setFormat(int dataBits, int stopBits, char parity);

    /// Writes every byte before the deadline; false when it cannot (an error,
    /// or the device stopped taking bytes).
    bool write(std::string_view bytes, Clock::time_point deadline);
    /// Reads what arrives until `size` bytes are in or the deadline passes:
    /// the number read (fewer at the deadline), -1 on an error.
    int read(char* out, int size, Clock::time_point deadline);
    /// Drops what arrived and was not read.
    Result<void> discardReceived();

    const std::string& path() const { return myPath; }

private:
    SerialLink(int fd, std::string path) : myFd(fd), myPath(std::move(path)) {}

    int myFd = -1;
    std::string myPath;
};

/// A serial line the system lists.
struct SystemSerialPort {
    std::string name;        ///< "ttyUSB0"
    std::string path;        ///< "/dev/ttyUSB0"
    std::string description; ///< "USB Serial Device" (ttyACM, CDC-ACM) or "USB Serial Port" (ttyUSB)
};

/// The USB serial lines under `sysClassTty`: ttyACM* and ttyUSB*, ACM first,
/// each family by its number.
std::vector<SystemSerialPort> listSystemSerialPorts(const std::string& sysClassTty = "/sys/class/tty");

} // namespace orvane::platform
