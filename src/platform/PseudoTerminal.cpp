/*
 * Plays the device end of a raw pseudo-terminal pair, bounded by deadlines. open() makes the
 * master non-blocking, so readSome() and write() try the transfer first and poll only when it
 * cannot go on; a deadline already past still gets one attempt. After hangUp() has set myMaster to
 * -1, both return false at once.
 */
#include "platform/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "foundation/Cancellation.h"

namespace orvane::platform {

Result<std::unique_ptr<PseudoTerminal>> PseudoTerminal::open()
{
    termios raw{};
    ::cfmakeraw(&raw);
    int master = -1, slave = -1;
    char name[PATH_MAX] = {};
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0)
        return Error{Errc::ioFailed, std::string("no pseudo-terminal: ") + std::strerror(errno)};
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(master, slave, name));
}

PseudoTerminal::~PseudoTerminal()
{
    if (myMaster >= 0) ::close(myMaster);
    if (mySlave >= 0) ::close(mySlave);
}

void PseudoTerminal::hangUp()
{
    if (myMaster >= 0) ::close(myMaster);
    // The slave stays open until the destructor runs. The -1 keeps the destructor from closing the
    // same number again, when it may already belong to another file.
    myMaster = -1;
}

bool PseudoTerminal::readSome(std::string& out, Clock::time_point deadline)
{
    if (myMaster < 0) return false;
    for (;;) {
        char chunk[512];
        const ssize_t n = ::read(myMaster, chunk, sizeof chunk);
        if (n > 0) {
            out.append(chunk, std::size_t(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN and EIO (no slave open) both mean wait, as does a read of 0 bytes; other errors
        // end the call.
        if (n < 0 && errno != EAGAIN && errno != EIO) return false;
        if (Clock::now() >= deadline || cancelRequested()) return false;
        pollfd p{myMaster, POLLIN, 0};
        const int ready = ::poll(&p, 1, cancelSliceUntil(deadline));
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && (p.revents & POLLIN) == 0) {
            // POLLHUP without data: no slave is open at the moment; wait it out.
            ::usleep(1000);
        }
    }
}

bool PseudoTerminal::write(std::string_view bytes, Clock::time_point deadline)
{
    if (myMaster < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(myMaster, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // False can follow a partial write: of 10 bytes, 4 may already be with the program.
        if (Clock::now() >= deadline || cancelRequested()) return false;
        pollfd p{myMaster, POLLOUT, 0};
        ::poll(&p, 1, cancelSliceUntil(deadline));
    }
    return true;
}

} // namespace orvane::platform
