#include "plugins/framework/EngineClock.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/Cancellation.h"

namespace orvane {

namespace {

// The part of a pause that a cancel leaves whole. The monitor plug-ins space
// their commands with pauses of 100 to 700 ms (NEC's table portions, BenQ's
// queries and their retries), which the display needs between two commands;
// their pauses of a second and more let it settle after a table, a mode or
// an EEPROM write, and the instruments' and the engine's are waits for a
// reading or a patch's settle. A cancelled run still sends its clean-up
// commands (a table or a brightness put back): their spacing stays, and
// only the longer waits shorten, so each pause still ends within a second
// of the cancel.
constexpr int kProtocolPauseMilliseconds = 700;

class SystemClock final : public EngineClock {
public:
    // A pause ends at its run's cancel once the protocol's share of it has
    // passed: the call after it sees the cancel and answers at once.
    void sleepMilliseconds(int milliseconds) override
    {
        if (milliseconds <= 0) return;
        const auto start = std::chrono::steady_clock::now();
        if (sleepUnlessCancelled(milliseconds)) return;
        std::this_thread::sleep_until(start +
                                      std::chrono::milliseconds(std::min(milliseconds, kProtocolPauseMilliseconds)));
    }
    double steadySeconds() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    std::time_t now() override { return std::time(nullptr); }
};

struct ClockSlot {
    std::mutex lock;
    std::shared_ptr<EngineClock> installed;
};

ClockSlot& slot()
{
    // Never destroyed: readings at exit may still ask for the time.
    static ClockSlot* s = new ClockSlot{{}, std::make_shared<SystemClock>()};
    return *s;
}

std::shared_ptr<EngineClock> current()
{
    std::lock_guard hold(slot().lock);
    return slot().installed;
}

} // namespace

EngineClock& engineClock()
{
    // The slot keeps a reference; a clock replaced while in use stays alive
    // only as long as the slot holds it, so installs happen between runs.
    return *current();
}

void setEngineClock(std::shared_ptr<EngineClock> clock)
{
    std::lock_guard hold(slot().lock);
    slot().installed = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

std::tm engineLocalTime()
{
    const std::time_t t = current()->now();
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::tm engineUtcTime()
{
    const std::time_t t = current()->now();
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

} // namespace orvane
