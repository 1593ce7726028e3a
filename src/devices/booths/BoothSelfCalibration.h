#pragma once

// The current booth's self-calibration to a luminance and a colour
// temperature, on a thread of its own: the blocking form
// (calibrateToLuminance) measures by itself and holds its caller for a
// minute or more. One runs at a time, on the booth that was current when it
// started.
//
// While it runs the instrument is on the booth (instrumentOnBooth), and
// whoever else would drive the booth or its instrument ends it first: a
// hold on the booth (holdViewBooth) does so by itself, the calibrator before
// it lets its instrument go. A display run does not start meanwhile: the
// calibrator's one instrument is on the booth.
//
// A stop cancels the run (foundation/Cancellation.h, installed on its
// thread): the reading, the booth exchange or the pause under way ends
// within a second, and so the run.
//
// Ownership: the runner owns its thread and the job; the run borrows the
// booth from the booth service (ViewBooth.h, detail::lendViewBooth) for its
// calibration and gives it back before `release` and `ended`.
//
// Threads: start, stop and running from any thread but a booth hold's
// owner (a stop waits for the run, and the run gives the booth back under
// the booth lock); stop waits for the run to end, so the job's functions
// (which run on the run's thread, in the order prepare, the calibration,
// release, ended) must not call it.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Result.h"

namespace orvane {

/// How a self-calibration ended.
struct BoothCalibrationEnd {
    /// The booth's result: 0 calibrated and stored, -1 a failed command or
    /// reading (or a stop, or an instrument that could not be readied), -99
    /// the channels at their limits, 99 too many tries.
    std::int16_t code = 0;
    std::string message; ///< for the user
};

struct BoothCalibrationJob {
    float luminance = 0; ///< cd/m2
    int kelvin = 0;
    /// Readies the instrument; a non-empty text says why it cannot be, and
    /// the run ends with it before anything is measured.
    std::function<std::string()> prepare;
    /// Lets the instrument go again, whatever the end.
    std::function<void()> release;
    /// The end, last.
    std::function<void(const BoothCalibrationEnd&)> ended;
};

/// The luminance and temperature a self-calibration can aim at: the
/// temperatures of the daylight locus the booth's readings are placed on,
/// and up to the booth's full power.
inline constexpr float kBoothCalibrationMaxLuminance = 2000.0f;
inline constexpr int kBoothCalibrationMinKelvin = 3000;
inline constexpr int kBoothCalibrationMaxKelvin = 12000;

/// Starts the job on the current booth. Nothing starts, and the error says
/// why, when one runs already, the targets are out of range, or there is no
/// connected booth that calibrates itself.
Result<void> startBoothSelfCalibration(BoothCalibrationJob job);
/// From the start until `ended` has returned.
bool boothSelfCalibrationRunning();
/// Cancels a running one and waits until `ended` has returned; nothing when
/// none runs.
void stopBoothSelfCalibration();

} // namespace orvane
