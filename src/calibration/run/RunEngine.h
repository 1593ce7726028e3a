#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/MeasurementStatus.h"
#include "foundation/Logger.h"

namespace orvane {

/// The colour the patch shows before measuring starts (0 to 255).
std::array<float, 3> firstColor();

// Sequences in 16-bit units; each makes its first colour the patch's first.
std::vector<PatchRGBf> nativeColorSequence();
std::vector<PatchRGBf> gamutColorSequence();
std::vector<PatchRGBf> createPrimariesMeasurementColorSequence();
/// The first colour of a process kind: the sequence's for native (5) and
/// primaries (6) passes, white otherwise.
std::array<float, 3> getFirstMeasurementColor(std::int32_t processKind);

/// The engine's patch of one list: RGB 0-255, last XYZ, current mark, count.
struct qvlPatchValues {
    std::array<float, 3> rgb{};
    std::array<float, 3> xyz{};
    std::int32_t current = 0;
    std::int32_t total = 0;
};

// What the run engine records around each step, against the status record.
/// Before a calibration-list step: the white's xy and the greys until the
/// grey pass completes (`greyPassComplete` is the session's flag).
void collectCalibrationPatch(qvlMeasurementStatus& status, const qvlPatchValues& patch, bool& greyPassComplete);
void collectNativePatch(qvlMeasurementStatus& status, const qvlPatchValues& patch);
void collectPrimariesPatch(qvlMeasurementStatus& status, const qvlPatchValues& patch);
/// After a step: the next patch, the counts and the progress report.
void afterPatchStep(qvlMeasurementStatus& status, const qvlPatchValues& patch);

/// A display's calibration engine as the run drives it: it logs around the
/// measuring steps and keeps the measurement status current.
class ovCalibrator : public Display_Calibrator {
public:
    explicit ovCalibrator(qvlMeasurementStatus& status);
    ~ovCalibrator() override;

    std::int16_t DoMeasurement(bool validate) override;
    std::int16_t doMeasureValidate() override;
    std::int16_t doFirstWhite() override;
    std::int16_t doSecondWhite() override;
    std::int16_t doGrays() override;
    std::int16_t setStartColor() override;
    std::int16_t nextColor(bool* done) override;
    std::int16_t nextNativeColor(bool* done) override;
    std::int16_t nextPrimariesColor(bool* done) override;
    void blackPatchHook(const float xyz[3]) override;

    /// The patch of the list the status's process kind selects.
    qvlPatchValues currentPatchValues();

    bool greysDone = false;
    /// The session's grey pass flag while the session is not bound.
    bool greyPassComplete = false;
    std::array<float, 3> blackPoint{};

private:
    qvlMeasurementStatus& myStatus;
    myLogger myLog;
};

} // namespace orvane
