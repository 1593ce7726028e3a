#include "foundation/LoopWake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <vector>

namespace orvane {

namespace {

// One eventfd per waiting thread, in a fixed table that a signal handler can
// walk without a lock. A thread that ends gives its slot back, never its
// descriptor: a wake that races with the end writes to a counter nobody
// reads, never to a descriptor number that meanwhile names another file.
constexpr int kSlots = 64;
std::atomic<int> theDescriptors[kSlots]; // descriptor + 1; 0: slot never used
std::atomic<bool> theTaken[kSlots];
std::atomic<int> theUsed{0};

void drain(int fd)
{
    std::uint64_t count = 0;
    while (::read(fd, &count, sizeof count) > 0) {
    }
}

struct Waiter {
    int slot = -1;
    int fd = -1;

    Waiter()
    {
        const int used = std::min(theUsed.load(), kSlots);
        for (int i = 0; i < used; ++i) {
            bool taken = false;
            if (theDescriptors[i].load() != 0 && theTaken[i].compare_exchange_strong(taken, true)) {
                slot = i;
                fd = theDescriptors[i].load() - 1;
                drain(fd);
                return;
            }
        }
        const int made = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (made < 0) return;
        const int i = theUsed.fetch_add(1);
        if (i >= kSlots) {
            // More waiting threads than slots: this one sleeps its timeouts out.
            ::close(made);
            return;
        }
        theTaken[i] = true;
        theDescriptors[i] = made + 1;
        slot = i;
        fd = made;
    }
    ~Waiter()
    {
        if (slot >= 0) theTaken[slot] = false;
    }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;
};

Waiter& thisThreadWaiter()
{
    thread_local Waiter waiter;
    return waiter;
}

thread_local std::optional<LoopClock::time_point> tNextPass;

} // namespace

void wakeLoops()
{
    const std::uint64_t one = 1;
    const int used = std::min(theUsed.load(), kSlots);
    for (int i = 0; i < used; ++i)
        if (const int stored = theDescriptors[i].load(); stored != 0) {
            const int saved = errno; // a signal handler must leave errno as it found it
            (void)!::write(stored - 1, &one, sizeof one);
            errno = saved;
        }
}

void nextPassBy(LoopClock::time_point when)
{
    if (!tNextPass || when < *tNextPass) tNextPass = when;
}

void passAgain() { nextPassBy(LoopClock::now()); }

bool waitForLoopWork(std::span<const int> readable, std::optional<std::chrono::milliseconds> timeout)
{
    const Waiter& waiter = thisThreadWaiter();
    const LoopClock::time_point start = LoopClock::now();
    LoopClock::time_point until = start + kLongestLoopWait;
    if (timeout) until = std::min(until, start + std::max(*timeout, std::chrono::milliseconds(0)));
    if (tNextPass) until = std::min(until, std::max(*tNextPass, start));
    tNextPass.reset();

    std::vector<pollfd> watched;
    watched.reserve(readable.size() + 1);
    if (waiter.fd >= 0) watched.push_back({waiter.fd, POLLIN, 0});
    for (const int fd : readable)
        if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - start);
    const int ready = ::poll(watched.data(), nfds_t(watched.size()), int(left.count()));
    // Read after the wait, before the pass: a wake that comes during the pass
    // stays for the next wait.
    if (waiter.fd >= 0) drain(waiter.fd);
    return ready != 0;
}

namespace {
std::atomic<std::thread::id> theMainLoopThread{};
} // namespace

void markMainLoopThread() { theMainLoopThread.store(std::this_thread::get_id()); }

void markMainLoopThread(std::thread::id thread) { theMainLoopThread.store(thread); }

std::thread::id mainLoopThread() { return theMainLoopThread.load(); }

bool onMainLoopThread()
{
    const std::thread::id main = theMainLoopThread.load();
    return main == std::thread::id() || main == std::this_thread::get_id();
}

} // namespace orvane
