#pragma once

// The validation statistics a display session computes itself when the run's
// targets name primaries other than the panel's own: the engine's comparison
// of the proof readings with what the display's profile predicts, but with
// the primaries' targets taken from the validation gamut targets when four
// are set, and the measured primaries adapted to D50 only when none are set
// and the white target is not D50.

#include <array>
#include <cstdint>
#include <vector>

#include "calibration/engine/CalibratorApi.h"

namespace orvane {

class Display_Calibrator;

/// A target Lab of the validation (red, green, blue, white in that order).
using LabTarget = std::array<float, 3>;

/// Fills `statistics` (cleared first) from the engine's proof readings, which
/// get their target Lab, measured Lab and deltaE rewritten in place; the
/// engine record's average and maximum deltaE follow. Black and the
/// primaries do not count towards the average; with no neutral reading the
/// average and maximum are 0. The code of the engine's DoCollectProfStats.
std::int16_t computeLocalValidation(Display_Calibrator& engine, const std::vector<LabTarget>& customTargets,
                                    qvlResultRecord& statistics);

} // namespace orvane
