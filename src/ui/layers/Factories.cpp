/*
 * Keeps one process-wide record of factory functions behind a mutex and builds layers and tooltips
 * from it. Each maker takes its own copy of the record, calls the matching slot with the master if
 * that slot is filled, and otherwise constructs the toolkit's class directly.
 */
#include "ui/layers/Factories.h"

#include <mutex>

#include "ui/layers/AnnotationsLayer.h"
#include "markup/UIObjectsLayer.h"
#include "ui/widgets/LayerWidget.h"
#include "ui/widgets/Tooltip.h"

namespace orvane {

namespace {

std::mutex theFactoriesMutex;

ToolkitFactories& factories()
{
    static ToolkitFactories record;
    return record;
}

} // namespace

void setToolkitFactories(ToolkitFactories record)
{
    std::lock_guard lock(theFactoriesMutex);
    factories() = std::move(record);
}

ToolkitFactories toolkitFactories()
{
    std::lock_guard lock(theFactoriesMutex);
    return factories();
}

std::shared_ptr<qvlUIObjectsLayer> makeSharedUIObjectsLayer(const std::shared_ptr<qvlLayerMaster>& master)
{
    // The lock is already released when the slot is called on this copy, so a factory may itself
    // call back into these functions without deadlocking on the non-recursive mutex.
    const ToolkitFactories record = toolkitFactories();
    if (record.uiObjectsLayer) return record.uiObjectsLayer(master);
    return std::make_shared<qvlUIObjectsLayer>(master);
}

std::shared_ptr<qvlAnnotationsLayer> makeSharedAnnotationsLayer(const std::shared_ptr<qvlLayerMaster>& master)
{
    const ToolkitFactories record = toolkitFactories();
    if (record.annotationsLayer) return record.annotationsLayer(master);
    return std::make_shared<qvlAnnotationsLayer>(master);
}

std::shared_ptr<qvlTooltip> makeTooltip(const std::shared_ptr<qvlLayerMaster>& master)
{
    const ToolkitFactories record = toolkitFactories();
    return record.tooltip ? record.tooltip(master) : std::make_shared<qvlTooltip>(master);
}

} // namespace orvane
