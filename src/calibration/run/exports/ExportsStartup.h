#pragma once

namespace orvane {

/// The exports' part of the program's start-up: the facade's calibrator
/// family behind the shell's exported functions, and the booth's thread
/// behind the viewer's booth commands. Main thread, before the page's first
/// call.
void installCalibrationExportsArea();

} // namespace orvane
