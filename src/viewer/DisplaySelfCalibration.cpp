/*
 * Keeps one process-wide set of ports under a lock; the getter returns a copy, so callers run a
 * port without holding the lock.
 */
#include "viewer/DisplaySelfCalibration.h"

#include <mutex>

namespace orvane {

namespace {
std::mutex thePortsMutex;
DisplaySelfCalibrationPorts& installed()
{
    // Never deleted, so it stays usable while other static objects are destroyed.
    static auto* ports = new DisplaySelfCalibrationPorts;
    return *ports;
}
} // namespace

void setDisplaySelfCalibrationPorts(DisplaySelfCalibrationPorts ports)
{
    std::lock_guard lock(thePortsMutex);
    installed() = std::move(ports);
}

DisplaySelfCalibrationPorts displaySelfCalibrationPorts()
{
    std::lock_guard lock(thePortsMutex);
    return installed();
}

} // namespace orvane
