#include "ui/layers/CurrentMaster.h"

#include <mutex>

namespace orvane {

namespace {

std::mutex gCurrentLock;
std::weak_ptr<qvlLayerMaster> gCurrent;

} // namespace

void setCurrentLayerMaster(const std::shared_ptr<qvlLayerMaster>& master)
{
    std::lock_guard lock(gCurrentLock);
    gCurrent = master;
}

std::shared_ptr<qvlLayerMaster> currentLayerMaster()
{
    std::lock_guard lock(gCurrentLock);
    return gCurrent.lock();
}

} // namespace orvane
