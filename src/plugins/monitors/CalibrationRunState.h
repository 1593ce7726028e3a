#pragma once

// What the makers' monitor plug-ins see of the calibration run: whether the
// desktop viewer hosts the calibration, the run's current target name and
// process kind, and the target and gamut records their target-gamut hook
// fills. The run sets and owns all of it; until it does, the accessor gives
// an empty view.
//
// Threads: the flag is set on the viewer's or a widget's thread and read on
// the calibrator's; the accessor is installed between runs.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

/// Set to 1 by the viewer's set-up before a viewer or widget start, and by
/// the floating widget's calibration thread: the calibration is the
/// viewer's, so the BenQ plug-in leaves the card's table and the display's
/// brightness alone.
extern std::atomic<std::uint8_t> viewerHostedCalibration;

/// Whether the process has a calibrator: QVLCreateCalibrator made one and
/// QVLDestroyCalibrator has not yet taken it. The engine's entry points keep
/// the flag; the makers' callbacks ask it. Any thread.
bool calibratorExists();
void setCalibratorExists(bool exists);

/// The run's current calibration as the plug-ins ask about it.
struct CalibrationRunView {
    std::string targetName; ///< the calibration parameters' name text ("Panel Native", a named gamut)
    int processKind = 0;    ///< 1 or 4 calibration, 2 validation, 5 native, 6 primaries
};
using CalibrationRunAccessor = std::function<CalibrationRunView()>;
/// Installed by the calibration run; none gives an empty view.
void setCalibrationRunAccessor(CalibrationRunAccessor accessor);
CalibrationRunView currentCalibrationRun();

/// The calibration's gamut and target records as the target-gamut hook
/// fills them: each primary's XYZ and the white's chromaticity; the
/// target's per-channel tone curve.
struct qvlGamutRecord {
    float red[3] = {};
    float green[3] = {};
    float blue[3] = {};
    float whiteX = 0;
    float whiteY = 0;
};

struct qvlTargetRecord {
    float red[3] = {};
    float green[3] = {};
    float blue[3] = {};
    std::int32_t toneCurveKind[3] = {};
    float firstCurveValue[3] = {};
};

} // namespace orvane
