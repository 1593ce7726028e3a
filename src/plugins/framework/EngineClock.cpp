#include "plugins/framework/EngineClock.h"

#include <chrono>
#include <mutex>

#include "foundation/Cancellation.h"

namespace orvane {

namespace {

class SystemClock final : public EngineClock {
public:
    // A device's pause ends at its run's cancel: the call after it sees the
    // cancel and answers at once.
    void sleepMilliseconds(int milliseconds) override { (void)sleepUnlessCancelled(milliseconds); }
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
