#pragma once

namespace orvane {

/// Puts the calibrator's entry points behind the shell's calibrator services
/// (create, destroy, exists, the patch test window) and installs the
/// measurement patch window as the calibrator's patch maker, with its entry
/// window for the manual sensor's readings.
void installCalibratorEntryPoints();

} // namespace orvane
