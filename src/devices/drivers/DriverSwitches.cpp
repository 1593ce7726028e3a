/*
 * Stores two independent process-wide values behind plain getters and setters.
 */
#include "devices/drivers/DriverSwitches.h"

#include <atomic>

namespace orvane {

namespace {

std::atomic<bool> ledFamily{false};
std::atomic<std::int32_t> spyderXIndex{2};

} // namespace

bool driverLEDFamilySwitch() { return ledFamily; }
void setDriverLEDFamilySwitch(bool on) { ledFamily = on; }

std::int32_t spyderXDriverCalibrationIndex() { return spyderXIndex; }
// Only the low byte counts: 257 gives 3, and the index stays within 2 to 257.
void setSpyderXDriverDisplayType(std::int32_t type) { spyderXIndex = (type & 255) + 2; }

} // namespace orvane
