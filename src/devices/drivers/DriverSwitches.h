#pragma once

// Process-wide cells the calibration run sets and the instrument drivers
// read: the LED-family switch that makes the i1Display Pro driver load its
// RGB-LED family correction on connect (off until set), and the calibration
// index the SpyderX driver selects (2 until set; the run sets it from its
// display type while its viewer-driver mode is on).
//
// Threads: the run sets them from its thread while drivers may read them
// on theirs, so the cells are atomic.

#include <cstdint>

namespace orvane {

bool driverLEDFamilySwitch();
void setDriverLEDFamilySwitch(bool on);

std::int32_t spyderXDriverCalibrationIndex();
/// The run's display type t: the index becomes (t & 255) + 2.
void setSpyderXDriverDisplayType(std::int32_t type);

} // namespace orvane
