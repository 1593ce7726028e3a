#pragma once

// Values shared by the engine's parts: result codes, the reading buffer of
// its loops, the process-wide iteration limits and the few process-wide
// values one calibration at a time reads and writes (no lock: the run
// guarantees a single calibration).

#include <cstdint>

#include "spectral/Spectrum.h"

namespace orvane {

/// Engine result codes besides the measuring path's (0 is success).
namespace engineCode {
inline constexpr std::int16_t cancelled = std::int16_t(0x8016);        // 32790
inline constexpr std::int16_t targetNotReachable = std::int16_t(0x8015); // 32789
inline constexpr std::int16_t refused = -1;
inline constexpr std::int16_t outOfMemory = -108;
inline constexpr std::int16_t svdNotConverged = -32759;
} // namespace engineCode

/// What a loop hands to the progress callback: the patch shown, the marker
/// -1, the XYZ reported and its Lab against the engine's Lab white.
struct ProgressRecord {
    float rgb[3] = {};
    float marker = -1.0f;
    float xyz[3] = {};
    float lab[3] = {};
};

/// One reading as the engine's loops receive it.
struct MeasurementSlot {
    float xyz[3] = {};
    ProgressRecord progress;
    SpectrumRecord spectrum;
};

/// The engine's iteration limits and tolerances; one record for the process.
struct CalibrationLimits {
    std::int32_t maxAdjustIterations = 50; ///< readings of a white, gains or luminance adjustment
    std::int32_t maxGreyIterations = 30;   ///< corrections of one grey control point
    std::int32_t reserved[2] = {30, 30};
    float luminanceTolerance = 1.0f;       ///< cd/m2 a white may miss its target by
    float chromaTolerance = 0.2f;          ///< delta a*b* within which a white counts as reached
};
static_assert(sizeof(CalibrationLimits) == 24, "the limits record is 24 bytes");

const CalibrationLimits& calibrationLimits();
void setCalibrationLimits(const CalibrationLimits& limits);

/// Black luminance and contrast ratio the user accepted instead of an
/// unreachable target; -1 when none.
extern float acceptedBlackLuminance;
extern float acceptedContrastRatio;

/// White-step state shared by the engines of all displays.
extern bool whiteLuminanceCheck;
extern bool whiteHWAllowed;
extern float whiteHWBrightness;
extern float acceptedWhiteLuminance;

/// Patch indices of the calibration list: the grey ramp is 0 to 32, the
/// white 33, the grey control points kGrayIterateStart to kGrayIterateEnd.
inline constexpr int kGreyRampLength = 33;
inline constexpr int kGrayIterateStart = 34;
extern int kGrayIterateEnd;

/// The process-wide patch-list words a maker plug-in sets at its INIT hook,
/// before the engine builds the list: the grey ramp's length, its first and
/// last index, the white's index, and the grey iteration's start and end.
/// The list keeps its layout (33 greys, white 33, iteration from 34); the
/// iteration's end is kGrayIterateEnd, which building the list sets again.
struct EngineGridCounts {
    int rampLength = kGreyRampLength;
    int rampFirst = 0;
    int rampLast = kGreyRampLength - 1;
    int white = kGreyRampLength;
    int iterateStart = kGrayIterateStart;
    int iterateEnd = kGrayIterateStart;
};
EngineGridCounts engineGridCounts();
void setEngineGridCounts(const EngineGridCounts& counts);

/// The host's profile grid resolution (2 at start); a value other than 0
/// replaces the engine's own when the patch list is built. Returns `n`.
int setProfileGridResolution(int n);
int profileGridResolution();

/// True for a gamma that selects the sRGB curve.
inline bool isSrgbGamma(float gamma) { return gamma >= 2.2219f && gamma < 2.2221f; }

} // namespace orvane
