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
    static Slot s;
    return s;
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
