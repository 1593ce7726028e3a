/*
 * Holds the process-wide slots through which other layers hand the shell their services, plus the
 * download queue pointer and the toolkit switches. A service set goes in through store and comes
 * out through load as a full copy under one shared mutex, so callers run its functions with no
 * lock held here. The queue pointer is a lone atomic, and the switches have their own lock.
 */
#include "shell/ViewerPorts.h"

#include <atomic>
#include <mutex>

namespace orvane {

namespace {

std::mutex thePortsMutex;
std::atomic<ShellDownloadQueue*> theDownloadQueue{nullptr};

template <class T>
void store(T& slot, T value)
{
    std::lock_guard lock(thePortsMutex);
    slot = std::move(value);
}

template <class T>
T load(const T& slot)
{
    std::lock_guard lock(thePortsMutex);
    // The copy is built before the guard unlocks, so a concurrent store cannot leave it half old,
    // half new.
    return slot;
}

// Function-local, so a layer that installs its part from a static
// initialiser finds the slot built whatever the order of initialisation.
template <class T>
T& slot()
{
    static T value;
    return value;
}

} // namespace

void setViewerServices(ViewerServices services) { store(slot<ViewerServices>(), std::move(services)); }
ViewerServices viewerServices() { return load(slot<ViewerServices>()); }
void setCalibratorServices(CalibratorServices services) { store(slot<CalibratorServices>(), std::move(services)); }
CalibratorServices calibratorServices() { return load(slot<CalibratorServices>()); }
void setToolkitServices(ToolkitServices services) { store(slot<ToolkitServices>(), std::move(services)); }
ToolkitServices toolkitServices() { return load(slot<ToolkitServices>()); }
void setSessionModelServices(SessionModelServices services)
{
    store(slot<SessionModelServices>(), std::move(services));
}
SessionModelServices sessionModelServices() { return load(slot<SessionModelServices>()); }

void ToolkitSwitches::suspendInteraction()
{
    // Orders the group changes among themselves; a reader takes no lock and may see only some
    // switches changed.
    const std::lock_guard hold(myChangeLock);
    textTextureDeferral = true;
    layerWidgetDefault = true;
    annotationDraw = false;
    renderDraw = false;
    renderToTexture = false;
    widgetTextureDraw = true;
    forceHybrid = forceHybridSaved.load();
}

void ToolkitSwitches::resumeInteraction()
{
    const std::lock_guard hold(myChangeLock);
    textTextureDeferral = false;
    layerWidgetDefault = false;
    // Saved before it is overwritten: with forceHybrid false, this keeps false, and the next
    // suspendInteraction brings false back.
    forceHybridSaved = forceHybrid.load();
    forceHybrid = true;
}

void ToolkitSwitches::reset()
{
    const std::lock_guard hold(myChangeLock);
    textTextureDeferral = false;
    layerWidgetDefault = true;
    annotationDraw = false;
    renderDraw = false;
    renderToTexture = false;
    widgetTextureDraw = false;
    forceHybrid = false;
    forceHybridSaved = false;
}

ToolkitSwitches& toolkitSwitches()
{
    static ToolkitSwitches record;
    return record;
}

void setDownloadQueue(ShellDownloadQueue* queue) { theDownloadQueue = queue; }
ShellDownloadQueue* getDownloadQueue() { return theDownloadQueue.load(); }

} // namespace orvane
