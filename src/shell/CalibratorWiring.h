#pragma once

namespace orvane {

/// Puts the calibrator's entry points behind the shell's calibrator services
/// (create, destroy, exists); the run's other services wait for the run.
void installCalibratorEntryPoints();

} // namespace orvane
