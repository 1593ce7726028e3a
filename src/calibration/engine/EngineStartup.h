#pragma once

namespace orvane {

/// The calibration engine's part of the program's start-up: its measuring
/// path as the viewing booths' measurement. Main thread, before a booth is
/// calibrated; tests that calibrate a booth through the engine call it too.
void installCalibrationEngineArea();

} // namespace orvane
