#pragma once

namespace orvane {

/// The calibration run's part of the program's start-up: the calibrator
/// behind the shell's calibrator services and the engine's creator, the
/// measurement patch window with the manual sensor's entry window, the
/// display parameter database as the viewer's reader of DisplayParams.xml,
/// and the measuring path's last error as the source of a failed run's error.
/// Main thread, before the page can ask for a calibrator.
void installCalibrationRunArea();

} // namespace orvane
