#pragma once

namespace orvane {

/// The calibration run's part of the program's start-up: the calibrator
/// behind the shell's calibrator services and the engine's creator, and the
/// measurement patch window. Main thread, before the page can ask for a
/// calibrator.
void installCalibrationRunArea();

} // namespace orvane
