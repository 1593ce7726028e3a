#pragma once

// The certification and correlation runs of the measurement panel: each
// step shows the next patch of the session on the proof and measures the
// one shown before, then queues the next step on the panel's layer master
// (CANCEL empties the queue). A correlation derives the instrument's
// correction factor from the first patches and then certifies.
//
// Threads: the view's UI thread (LayerMaster.h): deferred actions, one step
// at a time, between frames.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class qvlMeasPanel;
struct measSession;

/// "CERTIFY" and the continuation actions.
void certifyStep(qvlMeasPanel& panel, bool first, bool restart, bool finish);
void correlateStep(qvlMeasPanel& panel, bool restart, bool finish);

/// The mean of the first four patches measured is above 1.75 (the
/// "Calibration Warning" of the fifth step).
bool firstPatchesLookUncalibrated(const std::vector<float>& deltaE);
/// What the viewer reports for the patch it shows, into the run's lists.
void recordExpectedPatch(qvlMeasPanel& panel);
/// (X, Y, Z factor, correlation); `meanDeltaE` gets the mean difference of
/// the steps compared. Marked steps and steps with a measured 0 are left
/// out; fewer entries than correlationCount give zeros.
std::array<float, 4> computeCorrelation(const measSession& session, float* meanDeltaE);
/// The correction factors from the display: EIZO self-calibration's
/// luminance, else the white of the current display's calibration record.
void initCorrectionFromDisplay(qvlMeasPanel& panel);
/// The calibrator's current display name, "" without one.
std::string currentCalibratorDisplayName();

/// Puts the steps and initCorrectionFromDisplay into the panel's seams (start-up).
void installRunParts();

} // namespace orvane
