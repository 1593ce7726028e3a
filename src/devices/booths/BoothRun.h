#pragma once

// What the viewing booths need of the calibration run: the resources folder
// the calibrator was given (the booths' light data lie under it), the
// display-parameter database's current booth, and the calibrator's
// measurements for the SLS self-calibration. The run installs its own; until
// then the resources folder is the client's, the current booth is only
// recorded and measurements go through the engine's measuring path.
//
// Threads: installed between runs; read on the caller's thread (the page's
// exports on the main thread, the run on its calibration thread).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "spectral/Spectrum.h"

namespace orvane {

/// The calibrator's resources folder; appResourcesFolder() until set.
std::string calibratorResourcesPath();
/// Sets it; an empty text goes back to appResourcesFolder().
void setCalibratorResourcesPath(const std::string& folder);

/// The display-parameter database's current booth and lamp (none: no lamp).
using CurrentViewBoothHook = std::function<void(const std::string& booth, const std::optional<std::string>& lamp)>;
/// Installed by the run; none keeps only the record below.
void setCurrentViewBoothHook(CurrentViewBoothHook hook);
void setCurrentViewBooth(const std::string& booth, const std::optional<std::string>& lamp);
struct RecordedViewBooth {
    std::string booth;
    std::optional<std::string> lamp;
    int calls = 0;
};
/// What setCurrentViewBooth was last given and how often it was called.
RecordedViewBooth recordedViewBooth();

/// The calibrator's measurement of the booth: start a reading, then take it
/// (X, Y, Z and, with a spectral instrument, the spectrum). 0 is success.
/// The measurement boothMeasurement() hands out also keeps the last failed
/// reading's code and fails every start once the calling thread's run is
/// cancelled (foundation/Cancellation.h).
struct BoothMeasurement {
    std::function<std::int16_t()> start;
    std::function<std::int16_t(float xyz[3], SpectrumRecord* record)> read;
};
/// Installs the measurement (tests, the run); an empty one restores the
/// engine's measuring path.
void setBoothMeasurement(BoothMeasurement measurement);
/// The engine's measuring path, which the engine's start-up installs
/// (installCalibrationEngineArea). Without it and without one set above,
/// every reading fails as "no instrument" (1).
void setEngineBoothMeasurement(BoothMeasurement measurement);
BoothMeasurement boothMeasurement();

/// The measuring path's code for a reading that was cancelled.
inline constexpr std::int16_t kBoothReadingCancelled = 8014;
/// The code of the last booth reading that failed (0: none since the reset).
std::int16_t lastFailedBoothReading();
void resetLastFailedBoothReading();

} // namespace orvane
