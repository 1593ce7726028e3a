#include "calibration/run/ManualEntry.h"

#include <mutex>

namespace orvane {
namespace {

std::mutex gEntryLock;
ManualEntry& installed()
{
    // Never destroyed: a run left to the process's exit may still ask for it.
    static auto* entry = new ManualEntry;
    return *entry;
}

} // namespace

void setManualEntry(ManualEntry entry)
{
    std::lock_guard hold(gEntryLock);
    installed() = std::move(entry);
}

ManualEntry manualEntry()
{
    std::lock_guard hold(gEntryLock);
    return installed();
}

} // namespace orvane
