#pragma once

// Measuring with the panel's instrument: one reading corrected, shown as
// XYZ, Lab and colour difference and, during a run, recorded against the
// patch being shown; the MEASURE button with its calibration prompt.
//
// Threads: the view's UI thread (LayerMaster.h); a reading blocks it, and the
// view's frames, until the instrument answers.

#include <array>
#include <string>

namespace orvane {

class qvlMeasPanel;

/// The sensor's own reading factor: SpyderX and SpyderPro 0.62, i1Pro 3
/// 0.63, i1Display Pro 0.59, any other 1.
float sensorReadingFactor(const std::string& sensorName);
/// "X (7.78) Y (15.75) Z (31.5)": each value cut to two decimals.
std::string measuredTriple(const char* first, const char* second, const char* third, const std::array<float, 3>& v);

/// One reading with the current instrument; false when it fails (the rows
/// and the run's lists stay as they were).
bool takeMeasurement(qvlMeasPanel& panel);
/// MEASURE: a sensor that wants a calibration is calibrated first (the
/// user presses again); otherwise one reading.
void measureColor(qvlMeasPanel& panel, bool withPrompt);

/// True, said in the log, when the panel's viewer is being taken down: no
/// reading or run step starts then. The main loop runs the viewer's UI by
/// then, and an instrument's answer would hold it.
bool refusedAsTheProofCloses(qvlMeasPanel& panel, const char* what);

/// True, said in the log, when the calling thread's cancel cut `what` short:
/// on the viewer thread, the viewer's end (qvlViewerInstance::
/// viewerThreadCancel). Nothing follows what it cut short, and it is no
/// failure to tell the user of.
bool cutShortByTheViewersEnd(const char* what);

/// Puts measureColor into the panel's seams (start-up).
void installMeasureParts();

} // namespace orvane
