/*
 * Keeps a weak pointer to the current layer master for each thread.
 */
#include "ui/layers/CurrentMaster.h"

namespace orvane {

namespace {

thread_local std::weak_ptr<qvlLayerMaster> tCurrent;

} // namespace

void setCurrentLayerMaster(const std::shared_ptr<qvlLayerMaster>& master) { tCurrent = master; }

std::shared_ptr<qvlLayerMaster> currentLayerMaster() { return tCurrent.lock(); }

// The earlier pointer is copied before the body overwrites it, so nested scopes unwind in order.
CurrentLayerMasterScope::CurrentLayerMasterScope(const std::shared_ptr<qvlLayerMaster>& master) : myEarlier(tCurrent)
{
    tCurrent = master;
}

CurrentLayerMasterScope::~CurrentLayerMasterScope() { tCurrent = myEarlier; }

} // namespace orvane
