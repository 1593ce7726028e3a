/*
 * Keeps the periodic timers of a thread in one list and runs their procedures when that thread
 * polls. Setting a timer stores a deadline; a pump can sleep for timeUntilNextTimer() and then
 * call pollTimers(), which moves each due deadline on before running its procedure. The free
 * functions at the end forward to a thread-local service. Setting a timer creates that service,
 * while killing, polling and asking for the wait leave a thread without one as it is.
 */
#include "foundation/TimerService.h"

#include <algorithm>

namespace orvane::platform {

namespace {

std::chrono::steady_clock::time_point tickStart()
{
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

} // namespace

std::uint32_t tickMillisecondsAt(std::chrono::steady_clock::time_point time)
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so 4294967301 ms reads as 5. Unsigned subtraction of two
    // readings still gives the time between them across one wrap.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(time - tickStart()).count());
}

std::uint32_t tickMilliseconds() { return tickMillisecondsAt(std::chrono::steady_clock::now()); }

TimerService::Entry* TimerService::find(TimerWindow window, TimerId id)
{
    for (Entry& e : myTimers)
        if (e.window == window && e.id == id) return &e;
    return nullptr;
}

const TimerService::Entry* TimerService::find(TimerWindow window, TimerId id) const
{
    for (const Entry& e : myTimers)
        if (e.window == window && e.id == id) return &e;
    return nullptr;
}

TimerId TimerService::set(TimerWindow window, TimerId id, unsigned periodMs, TimerProc proc)
{
    // A request for 3 ms is stored as 10 ms, and periodOf() then reports 10.
    const auto period = std::max(std::chrono::milliseconds(periodMs), kMinimumPeriod);
    Entry* e = find(window, id);
    if (!e) {
        // Growing the vector can move its entries, so an Entry pointer obtained before a set()
        // must not be used after it.
        myTimers.push_back(Entry{});
        e = &myTimers.back();
        e->window = window;
        e->id = id;
    }
    e->period = period;
    e->proc = proc;
    e->deadline = now() + period;
    // A restart also takes a new number, which is how pollTimers() notices that its snapshot of
    // this timer is out of date.
    e->generation = ++myGeneration;
    return id;
}

bool TimerService::kill(TimerWindow window, TimerId id)
{
    const auto it = std::find_if(myTimers.begin(), myTimers.end(),
                                 [&](const Entry& e) { return e.window == window && e.id == id; });
    if (it == myTimers.end()) return false;
    myTimers.erase(it);
    return true;
}

int TimerService::pollTimers()
{
    // One reading serves the whole pass, so a timer that falls due while procedures run waits for
    // the next pass.
    const Clock::time_point at = now();
    struct Due {
        TimerWindow window;
        TimerId id;
        std::uint64_t generation;
    };
    // The due timers are noted by key, not by pointer or iterator, because procedures may grow or
    // shrink myTimers. They fire in list order, not by deadline.
    std::vector<Due> due;
    for (const Entry& e : myTimers)
        if (e.deadline <= at) due.push_back({e.window, e.id, e.generation});

    int fired = 0;
    for (const Due& d : due) {
        // An earlier procedure of this pass may have killed or restarted it.
        Entry* e = find(d.window, d.id);
        if (!e || e->generation != d.generation) continue;
        // With a 10 ms period, a deadline of 100 polled at 145 moves to 155. This precedes the
        // call so that a nested poll does not find the same tick still due.
        e->deadline = at + e->period;
        const TimerProc proc = e->proc; // e may not survive the call
        if (proc) {
            proc(d.window, kTimerMessage, d.id, tickMilliseconds());
            ++fired;
        }
    }
    return fired;
}

std::optional<TimerService::Clock::time_point> TimerService::nextDeadline() const
{
    std::optional<Clock::time_point> best;
    for (const Entry& e : myTimers)
        if (!best || e.deadline < *best) best = e.deadline;
    return best;
}

std::optional<std::chrono::milliseconds> TimerService::timeUntilNextTimer() const
{
    const auto deadline = nextDeadline();
    if (!deadline) return std::nullopt;
    // Rounds up: 0.4 ms left becomes 1 ms. Rounding down to 0 would have the pump poll repeatedly
    // before the timer is due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now());
    return std::max(left, std::chrono::milliseconds(0));
}

bool TimerService::has(TimerWindow window, TimerId id) const
{
    return find(window, id) != nullptr;
}

std::optional<unsigned> TimerService::periodOf(TimerWindow window, TimerId id) const
{
    const Entry* e = find(window, id);
    if (!e) return std::nullopt;
    return static_cast<unsigned>(e->period.count());
}

namespace {

// Plain pointers and flags need no destruction, so they stay readable while
// the thread's other objects are torn down; the holder frees the service.
thread_local TimerService* tService = nullptr;
thread_local bool tServiceGone = false;

struct ServiceHolder {
    ~ServiceHolder()
    {
        delete tService;
        tService = nullptr;
        tServiceGone = true;
    }
};

TimerService* currentService(bool create)
{
    // This test comes before creation because the holder has already run: nothing would free a
    // service made now.
    if (tServiceGone) return nullptr;
    if (!tService && create) {
        // Constructed when control first gets here, so its destructor is registered just on
        // threads that create a service.
        thread_local ServiceHolder holder;
        tService = new TimerService();
    }
    return tService;
}

} // namespace

TimerService& TimerService::forThisThread()
{
    TimerService* service = currentService(true);
    if (service) return *service;
    // Only reached from a thread-exit destructor after the holder ran; give
    // that caller a throwaway service rather than a dangling one.
    static thread_local TimerService late;
    return late;
}

TimerId setTimer(TimerWindow window, TimerId id, unsigned periodMs, TimerProc proc)
{
    return TimerService::forThisThread().set(window, id, periodMs, proc);
}

bool killTimer(TimerWindow window, TimerId id)
{
    TimerService* service = currentService(false);
    return service ? service->kill(window, id) : false;
}

int pollTimers()
{
    TimerService* service = currentService(false);
    return service ? service->pollTimers() : 0;
}

std::optional<std::chrono::milliseconds> timeUntilNextTimer()
{
    TimerService* service = currentService(false);
    return service ? service->timeUntilNextTimer() : std::nullopt;
}

} // namespace orvane::platform
