#pragma once

// Where the attached displays lie on the desktop, those rectangles fitted
// into a picture of the desktop, and the once-per-process load of the
// display-parameters database.
//
// Threads: no lock. The two process-wide values of loadDisplayParams are
// written by the calibrator's construction and read by its look-ups, both on
// the main thread.

#include <functional>
#include <string>
#include <vector>

#include "colour/DisplayList.h"

namespace orvane {

/// The snapshot the display list fills: one entry per display, their
/// bounds, the smallest (-1 without displays) and the primary display.
using displayArrangement = DisplayLayout;
using displayArrangementEntry = DisplayLayoutEntry;

/// A fresh snapshot from the process-wide display list (through the shell's
/// registerDisplay, which the saved window position uses too).
displayArrangement getDisplayArrangement();

/// Each display's rectangle as fractions (0 to 1) of a picture of
/// viewWidth x viewHeight pixels, in the arrangement's order, the desktop
/// centred in the picture at its own aspect. Empty for a picture of height
/// 0 or bounds without height (no display).
std::vector<DisplayRect> displayRectsToView(const displayArrangement& arrangement, int viewWidth, int viewHeight);

/// Reads "<folder>/Support/DisplayParams.xml" into the calibration run's
/// database (through the installed reader) once per process: later calls
/// answer true at once unless `force`. An empty folder takes the program's
/// resources folder, then the viewer's. False, with a debugger line, when the
/// file is missing or no reader is installed; the next call looks again.
bool loadDisplayParams(const std::string& resourcesFolder, bool force);
/// The folder text the last loadDisplayParams chose ("" before any), where
/// the calibration run's look-ups find the database.
std::string displayParamsResourcesFolder();

/// The calibration run's reader of the database file, which the run's
/// start-up installs (installCalibrationRunArea); empty removes it.
using DisplayParamsReader = std::function<void(const std::string& path)>;
void setDisplayParamsReader(DisplayParamsReader reader);

/// Back to the start: not loaded, no folder (the database and the reader stay).
void resetDisplayParamsForTest();

} // namespace orvane
