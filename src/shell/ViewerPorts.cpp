#include "shell/ViewerPorts.h"

#include <atomic>
#include <mutex>

namespace orvane {

namespace {

std::mutex thePortsMutex;
ViewerServices theViewerServices;
CalibratorServices theCalibratorServices;
ToolkitServices theToolkitServices;
SessionModelServices theSessionModelServices;
std::atomic<ToolkitSwitches*> theInstalledSwitches{nullptr};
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
    return slot;
}

} // namespace

void setViewerServices(ViewerServices services) { store(theViewerServices, std::move(services)); }
ViewerServices viewerServices() { return load(theViewerServices); }
void setCalibratorServices(CalibratorServices services) { store(theCalibratorServices, std::move(services)); }
CalibratorServices calibratorServices() { return load(theCalibratorServices); }
void setToolkitServices(ToolkitServices services) { store(theToolkitServices, std::move(services)); }
ToolkitServices toolkitServices() { return load(theToolkitServices); }
void setSessionModelServices(SessionModelServices services) { store(theSessionModelServices, std::move(services)); }
SessionModelServices sessionModelServices() { return load(theSessionModelServices); }

void setToolkitSwitches(ToolkitSwitches* switches) { theInstalledSwitches = switches; }

ToolkitSwitches& toolkitSwitches()
{
    static ToolkitSwitches own;
    ToolkitSwitches* installed = theInstalledSwitches.load();
    return installed ? *installed : own;
}

void setDownloadQueue(ShellDownloadQueue* queue) { theDownloadQueue = queue; }
ShellDownloadQueue* getDownloadQueue() { return theDownloadQueue.load(); }

} // namespace orvane
