/*
 * Holds the process-wide calibration flags and the replaceable accessor through which
 * currentCalibrationRun obtains its view.
 */
#include "plugins/monitors/CalibrationRunState.h"

#include <mutex>

namespace orvane {

std::atomic<std::uint8_t> viewerHostedCalibration{0};

namespace {
std::atomic<bool> theCalibratorExists{false};
} // namespace

bool calibratorExists() { return theCalibratorExists.load(); }
void setCalibratorExists(bool exists) { theCalibratorExists = exists; }

namespace {

struct AccessorSlot {
    std::mutex lock;
    CalibrationRunAccessor accessor;
};

AccessorSlot& accessorSlot()
{
    // Never destroyed: a thread left to the process's exit may still take its lock.
    static auto* slot = new AccessorSlot;
    return *slot;
}

} // namespace

void setCalibrationRunAccessor(CalibrationRunAccessor accessor)
{
    std::lock_guard hold(accessorSlot().lock);
    accessorSlot().accessor = std::move(accessor);
}

CalibrationRunView currentCalibrationRun()
{
    // The accessor is copied under the lock but called after its release, so a slow accessor holds
    // up no other thread, and one that calls back into these functions does not deadlock.
    CalibrationRunAccessor accessor;
    {
        std::lock_guard hold(accessorSlot().lock);
        accessor = accessorSlot().accessor;
    }
    return accessor ? accessor() : CalibrationRunView{};
}

} // namespace orvane
