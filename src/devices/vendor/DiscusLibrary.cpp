/*
 * Passes each DISCUS call on to the backend held in one process-wide slot and returns its result
 * unchanged. The slot is given makeBackend() to choose a backend from the set-up, and
 * setDiscusBackend() puts another in its place.
 */
#include "devices/vendor/DiscusLibrary.h"

#include "devices/sim/SimBackends.h"
#include "devices/vendor/InstrumentBackends.h"

namespace orvane {

namespace {

// Nothing on Linux speaks to a Discus: without a simulated one it has no
// devices at all.
std::shared_ptr<DiscusBackend> makeBackend(const InstrumentBackendChoice& choice, const spotread::SpotreadSettings&)
{
    if (choice.kind == InstrumentBackendKind::sim) return std::make_shared<SimDiscus>(choice.sim);
    SimInstrumentSettings none;
    // A simulated instrument with zero devices stands in for a missing one, so the forwarding
    // calls below have an object to call and need no null check.
    none.devices = 0;
    return std::make_shared<SimDiscus>(none);
}

BackendSlot<DiscusBackend>& slot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* s = new BackendSlot<DiscusBackend>(instrumentLibrary::discus, makeBackend);
    return *s;
}

std::shared_ptr<DiscusBackend> backend() { return slot().get(); }

} // namespace

std::shared_ptr<DiscusBackend> discusBackend() { return slot().get(); }
void setDiscusBackend(std::shared_ptr<DiscusBackend> b) { slot().set(std::move(b)); }

// The returned shared pointer lives until the call ends, so replacing the backend meanwhile does
// not destroy it under the call. Handles are passed on as they are: one opened on an earlier
// backend means nothing to its replacement.
int DISCUSopen(DiscusHandle* handle, int option) { return backend()->open(handle, option); }
int DISCUSclose(DiscusHandle handle) { return backend()->close(handle); }
int DISCUSgetdevicecalname(DiscusHandle handle, int index, char* name)
{
    return backend()->deviceCalibrationName(handle, index, name);
}
int DISCUSgetcurrentdevicecal(DiscusHandle handle, int* index) { return backend()->currentDeviceCalibration(handle, index); }
int DISCUSsetprecision(DiscusHandle handle, int precision) { return backend()->setPrecision(handle, precision); }
int DISCUSselectdevicecal(DiscusHandle handle, int index) { return backend()->selectDeviceCalibration(handle, index); }
int DISCUSautocal(DiscusHandle handle) { return backend()->autoCalibrate(handle); }
int DISCUSautomeas(DiscusHandle handle, DiscusMeasurement* measurement)
{
    return backend()->autoMeasure(handle, measurement);
}

} // namespace orvane
