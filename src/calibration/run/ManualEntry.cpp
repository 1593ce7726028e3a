#include "calibration/run/ManualEntry.h"

#include <mutex>

namespace orvane {
namespace {

std::mutex gEntryLock;
ManualEntry& installed()
{
    static ManualEntry entry;
    return entry;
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
