/*
 * Opens, configures and drives a termios line with non-blocking transfers, and lists USB lines
 * from a folder of device names. read() and write() try the descriptor first and call waitFor()
 * when no byte moved, which is where the deadline and the thread's cancel are checked. open() sets
 * raw 8N1 once; setSpeed() and setFormat() then read the current settings back and change only
 * their own part, so neither undoes the other.
 */
#include "platform/SerialLink.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Cancellation.h"

namespace orvane::platform {

namespace {

Error failure(Errc code, std::string text) { return Error{code, std::move(text)}; }

// B0 stands for an unsupported speed. Callers must refuse it before using it, because termios
// takes B0 as an order to hang up the line.
speed_t speedCode(int bitsPerSecond)
{
    switch (bitsPerSecond) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// Waits for `events` on fd until the deadline: 1 ready, 0 timed out (or
// the calling thread's run cancelled), -1 error.
int waitFor(int fd, short events, SerialLink::Clock::time_point deadline)
{
    for (;;) {
        // A cancel gives the same 0 as a timeout, so read() returns what it has instead of an
        // error.
        if (cancelRequested()) return 0;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, cancelSliceUntil(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (ready == 0) {
            if (SerialLink::Clock::now() >= deadline) return 0;
            continue;
        }
        if (p.revents & (POLLERR | POLLNVAL)) return -1;
        // A hang-up with data still queued is read first; without data it ends the read.
        if ((p.revents & events) == 0 && (p.revents & POLLHUP)) return -1;
        return 1;
    }
}

} // namespace

Result<std::unique_ptr<SerialLink>> SerialLink::open(const std::string& path, int bitsPerSecond)
{
    const speed_t speed = speedCode(bitsPerSecond);
    if (speed == B0) return failure(Errc::unsupported, "no line speed " + std::to_string(bitsPerSecond));
    // Non-blocking: an open never waits for a carrier, and the deadlines do the waiting.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure(errno == ENOENT ? Errc::notFound : Errc::ioFailed, path + ": " + std::strerror(errno));
    if (!::isatty(fd)) {
        ::close(fd);
        return failure(Errc::unsupported, path + " is not a serial line");
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        // close may overwrite errno, so it is kept first.
        const int e = errno;
        ::close(fd);
        return failure(Errc::ioFailed, path + ": no exclusive hold: " + std::strerror(e));
    }
    // From here the link owns fd: a failing return lets its destructor release the hold and close,
    // after the error text has taken errno.
    std::unique_ptr<SerialLink> link(new SerialLink(fd, path));
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return failure(Errc::ioFailed, path + ": cannot read its settings: " + std::strerror(errno));
    ::cfmakeraw(&t);
    // CLOCAL ignores the modem lines and CREAD turns the receiver on; with CRTSCTS cleared, no
    // handshake line holds up our output.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8;
    // With both at 0 a read returns at once with whatever is there, leaving the waiting to poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return failure(Errc::ioFailed, path + ": cannot set it up: " + std::strerror(errno));
    // Stale answers go; bytes an earlier holder sent stay on their way, or its
    // last commands would be lost to the next open.
    ::tcflush(fd, TCIFLUSH);
    return link;
}

SerialLink::~SerialLink()
{
    if (myFd < 0) return;
    ::tcdrain(myFd); // the last commands reach the device before the line goes
    ::ioctl(myFd, TIOCNXCL);
    ::close(myFd);
}

Result<void> SerialLink::setSpeed(int bitsPerSecond)
{
    const speed_t speed = speedCode(bitsPerSecond);
    if (speed == B0) return failure(Errc::unsupported, "no line speed " + std::to_string(bitsPerSecond));
    termios t{};
    if (::tcgetattr(myFd, &t) != 0) return failure(Errc::ioFailed, myPath + ": " + std::strerror(errno));
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    // TCSANOW takes effect at once and does not wait for queued output to leave.
    if (::tcsetattr(myFd, TCSANOW, &t) != 0) return failure(Errc::ioFailed, myPath + ": " + std::strerror(errno));
    return {};
}

// The arguments are checked before the line is touched, so a refused format leaves the old one in
// place.
Result<void> SerialLink::setFormat(int dataBits, int stopBits, char parity)
{
    tcflag_t size = 0;
    switch (dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return failure(Errc::unsupported, "no format with " + std::to_string(dataBits) + " data bits");
    }
    if ((stopBits != 1 && stopBits != 2) || (parity != 'N' && parity != 'E' && parity != 'O'))
        return failure(Errc::unsupported, "no such stop bits or parity");
    termios t{};
    if (::tcgetattr(myFd, &t) != 0) return failure(Errc::ioFailed, myPath + ": " + std::strerror(errno));
    // CSIZE covers several bits and must be cleared before the new size goes in: CS7 or'ed onto
    // CS8 would still be CS8. With 7 data bits, 1 stop bit and 'E' the result is CS7 | PARENB; 'O'
    // adds PARODD.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= size;
    if (stopBits == 2) t.c_cflag |= CSTOPB;
    if (parity != 'N') t.c_cflag |= PARENB;
    if (parity == 'O') t.c_cflag |= PARODD;
    if (::tcsetattr(myFd, TCSANOW, &t) != 0) return failure(Errc::ioFailed, myPath + ": " + std::strerror(errno));
    return {};
}

bool SerialLink::write(std::string_view bytes, Clock::time_point deadline)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(myFd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // False can follow a partial write; the bytes counted in done are already with the driver.
        if (waitFor(myFd, POLLOUT, deadline) != 1) return false;
    }
    return true;
}

int SerialLink::read(char* out, int size, Clock::time_point deadline)
{
    int done = 0;
    while (done < size) {
        const ssize_t n = ::read(myFd, out + done, std::size_t(size - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Bytes already in win over an error: with 4 of 10 read the result is 4, and -1 comes only
        // when none arrived.
        if (n < 0 && errno != EAGAIN) return done > 0 ? done : -1;
        // A read of 0 bytes comes here too, so that waitFor() can tell an idle line from a hung-up
        // one.
        const int ready = waitFor(myFd, POLLIN, deadline);
        if (ready == 0) break;
        if (ready < 0) return done > 0 ? done : -1;
    }
    return done;
}

Result<void> SerialLink::discardReceived()
{
    if (::tcflush(myFd, TCIFLUSH) != 0) return failure(Errc::ioFailed, myPath + ": " + std::strerror(errno));
    return {};
}

std::vector<SystemSerialPort> listSystemSerialPorts(const std::string& sysClassTty)
{
    struct Found {
        int family; // 0 ACM, 1 USB
        long number;
        std::string name;
    };
    std::vector<Found> found;
    // A folder that cannot be opened gives an empty list, not an error.
    if (DIR* dir = ::opendir(sysClassTty.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            for (int family = 0; family < 2; ++family) {
                const std::string prefix = family == 0 ? "ttyACM" : "ttyUSB";
                if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
                const std::string digits = name.substr(prefix.size());
                // Six digits at most keep strtol's result in range. "ttyUSB0" passes, "ttyUSB1x"
                // does not.
                if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    continue;
                found.push_back({family, std::strtol(digits.c_str(), nullptr, 10), name});
            }
        }
        ::closedir(dir);
    }
    // Numbers compare by value, not as text: ttyUSB10, ttyACM1 and ttyUSB2 come out as ttyACM1,
    // ttyUSB2, ttyUSB10.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.family != b.family ? a.family < b.family : a.number < b.number;
    });
    std::vector<SystemSerialPort> ports;
    for (const Found& f : found)
        ports.push_back({f.name, "/dev/" + f.name, f.family == 0 ? "USB Serial Device" : "USB Serial Port"});
    return ports;
}

} // namespace orvane::platform
