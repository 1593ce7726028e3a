/*
 * Copies a master's whole thread check, owner record and builder both.
 */
#include "ui/layers/UIThreadCheck.h"

#include "ui/layers/LayerMaster.h"

namespace orvane {

void qvlUIThreadCheck::follow(const std::shared_ptr<qvlLayerMaster>& master)
{
    if (master) *this = master->uiThreadCheck();
}

} // namespace orvane
