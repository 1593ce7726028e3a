#include "plugins/monitors/DDCParams.h"

#include <mutex>

namespace orvane {

namespace {

struct Slot {
    std::mutex lock;
    DDCParamsLookup lookup;
};

Slot& slot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new Slot;
    return *s;
}

} // namespace

void setDDCParamsLookup(DDCParamsLookup lookup)
{
    std::lock_guard hold(slot().lock);
    slot().lookup = std::move(lookup);
}

std::optional<DDCParamsEntry> findQuickDDCParamsMatch(const std::string& name)
{
    DDCParamsLookup lookup;
    {
        std::lock_guard hold(slot().lock);
        lookup = slot().lookup;
    }
    return lookup ? lookup(name) : std::nullopt;
}

} // namespace orvane
