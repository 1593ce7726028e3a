// The host callbacks of the engine, the two live loops that keep measuring
// while the display's controls are changed, and the thin hardware steps.

#include <algorithm>
#include <cmath>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/engine/MonCalib.h"
#include "calibration/engine/detail/EngineMath.h"
#include "colour/Colorimetry.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

using detail::truncatedInt16;

void MonCalib::setMeasurementCallback(decltype(EngineCallbacks::measurement) callback, void* user)
{
    fCallbacks.measurement = std::move(callback);
    // One fUserValue serves every callback that takes a user pointer, so the last setter given one
    // decides what all of them receive. Hosts that install several must pass the same pointer each
    // time.
    fUserValue = user;
}
void MonCalib::setAdjustReportCallback(decltype(EngineCallbacks::adjustReport) callback)
{
    // Takes no user pointer and leaves fUserValue alone. While this callback is set,
    // reservedWhiteReport is not called for a white adjustment.
    fCallbacks.adjustReport = std::move(callback);
}
void MonCalib::setLuminanceCallback(decltype(EngineCallbacks::luminance) callback, void* user)
{
    fCallbacks.luminance = std::move(callback);
    fUserValue = user;
}
void MonCalib::setContrastCallback(decltype(EngineCallbacks::contrast) callback, void* user)
{
    fCallbacks.contrast = std::move(callback);
    fUserValue = user;
}
void MonCalib::setChromaticityCallback(decltype(EngineCallbacks::chromaticity) callback, void* user)
{
    fCallbacks.chromaticity = std::move(callback);
    fUserValue = user;
}
void MonCalib::setSpectralScaleCallback(decltype(EngineCallbacks::spectralScale) callback)
{
    fCallbacks.spectralScale = std::move(callback);
}
void MonCalib::setProgressCallback(decltype(EngineCallbacks::progress) callback)
{
    // mMeasureContinuously refuses to run while this is empty; mAdjustLoop merely skips the
    // report.
    fCallbacks.progress = std::move(callback);
}
void MonCalib::setSpectrumDoneCallback(decltype(EngineCallbacks::spectrumDone) callback, void* user)
{
    fCallbacks.spectrumDone = std::move(callback);
    fUserValue = user;
}
void MonCalib::setCancelCallback(decltype(EngineCallbacks::cancel) callback) { fCallbacks.cancel = std::move(callback); }
void MonCalib::setPauseCallback(decltype(EngineCallbacks::pause) callback) { fCallbacks.pause = std::move(callback); }
void MonCalib::setTargetCallbacks(decltype(EngineCallbacks::targetTolerance) tolerance,
                                  decltype(EngineCallbacks::failedTarget) failed)
{
    // Both are replaced together, so an empty argument clears the callback it stands for.
    fCallbacks.targetTolerance = std::move(tolerance);
    fCallbacks.failedTarget = std::move(failed);
}

// Each reading is reported on the following pass, after the next measurement has been started. The
// 301st reading ends the loop with 0 before it is reported, so a full run makes 300 progress
// reports.
std::int16_t MonCalib::mMeasureContinuously()
{
    if (!fCallbacks.progress) return engineCode::refused;
    MeasurementSlot slot;
    for (int readings = 0;;) {
        if (pausedThenCancelled()) return engineCode::cancelled;
        if (const std::int16_t code = startNextMeasurement(); code != 0) return code;
        // The first pass has no reading of its own to report yet.
        if (readings > 0) {
            std::copy(fCurrentRGB, fCurrentRGB + 3, slot.progress.rgb);
            slot.progress.marker = -1;
            std::copy(fLastXYZ, fLastXYZ + 3, slot.progress.xyz);
            labOf(fLastXYZ, slot.progress.lab);
            fCallbacks.progress(&slot.progress);
            // The host may cancel from inside the progress callback, so this is asked again before
            // another reading is taken.
            if (cancelled()) return engineCode::cancelled;
        }
        if (const std::int16_t code = measureSlot(slot); code != 0) return code;
        if (cancelled()) return engineCode::cancelled;
        if (++readings >= 301) return 0;
    }
}

// Measures and reports until something ends the loop. The type selects the report: 1 white gains,
// 2 brightness, 3 lightness difference, 4 contrast, 5 chromaticity. Without hardware adjustment no
// target ends it: it runs until a cancel, an error code or a failed try. The latest XYZ is left in
// point, which must not be null, while reference may be.
std::int16_t MonCalib::mAdjustLoop(float point[3], const float reference[3], int type, bool hardware)
{
    const CalibrationLimits& limits = calibrationLimits();
    MeasurementSlot slot;
    float luminanceFactor = 1.0f;
    float targetLab[3];
    labOf(fWhiteXYZ, targetLab);
    // Stays zero without a reference, in which case types 2 and 3 measure the lightness difference
    // from 0.
    float referenceLab[3] = {};
    if (reference) labOf(reference, referenceLab);
    int brightnessSteps = 0;
    float gains[3] = {1, 1, 1};
    const bool plugin = fMonitorPlugin != nullptr;
    // Starts from the monitor's present gains where it has that feature, otherwise from 1, 1, 1.
    if (type == 1 && plugin && fMonitorPlugin->hasFeature(monitorFeature::gains)) fMonitorPlugin->currentRGB(gains);

    // Every exit goes through here, so for type 5 the host gets the last spectrum after a cancel
    // or an error too.
    const auto finish = [&](std::int16_t code) {
        if (type == 5 && fCallbacks.spectrumDone) fCallbacks.spectrumDone(fUserValue, &slot.spectrum);
        return code;
    };

    for (bool first = true;; first = false) {
        if (pausedThenCancelled()) return finish(engineCode::cancelled);
        // The first pass only measures. Later passes report the reading left in point by the pass
        // before, then measure again.
        if (!first) {
            const float M[3] = {point[0], point[1], point[2]};
            float xyY[3], lab[3];
            XYZ2xyY(M[0], M[1], M[2], &xyY[0], &xyY[1], &xyY[2]);
            labOf(M, lab);
            if (fCallbacks.measurement) fCallbacks.measurement(fUserValue, M, xyY, lab);
            // Any of the callbacks may have led to a cancel; without this check the monitor could
            // still be adjusted afterwards.
            if (cancelled()) return finish(engineCode::cancelled);
            std::copy(fCurrentRGB, fCurrentRGB + 3, slot.progress.rgb);
            slot.progress.marker = -1;
            std::copy(M, M + 3, slot.progress.xyz);
            std::copy(lab, lab + 3, slot.progress.lab);
            if (fCallbacks.progress) fCallbacks.progress(&slot.progress);

            if (type == 1) {
                float normalised[3] = {M[0], M[1], M[2]};
                // A reading that is no usable divisor gives no report and no gains.
                if (whiteGainsFromRatio(fWhiteXYZ, normalised, gains, 0.0f, &luminanceFactor) == 0) {
                    // Gains are reported around 50, so a gain of 0 arrives as 50. The white target
                    // and the measured xyY follow them.
                    if (fCallbacks.adjustReport)
                        fCallbacks.adjustReport(truncatedInt16(gains[0] + 50), truncatedInt16(gains[1] + 50),
                                                truncatedInt16(gains[2] + 50), fWhiteTarget[0], fWhiteTarget[1], xyY[0],
                                                xyY[1], xyY[2], 0.0f);
                    else if (fCallbacks.reservedWhiteReport)
                        fCallbacks.reservedWhiteReport(fUserValue, truncatedInt16(gains[0] + 50),
                                                       truncatedInt16(gains[1] + 50), truncatedInt16(gains[2] + 50));
                    if (fHardwareAdjust && hardware) {
                        // Distance in a and b only, so lightness does not keep the loop going.
                        // Differences of 3 and 4 give 5.
                        const float dAB = std::sqrt((targetLab[1] - lab[1]) * (targetLab[1] - lab[1]) +
                                                    (targetLab[2] - lab[2]) * (targetLab[2] - lab[2]));
                        if (dAB < limits.chromaTolerance) {
                            // The levels reached are fetched before the loop ends, so the fDDC
                            // fields describe the accepted white.
                            mGetHardwareLevels(fDDCGains, &fDDCBrightness, &fDDCLevel);
                            return finish(0);
                        }
                        mSetBrightnessAndGains(gains, 0.0f);
                    }
                }
            } else if (type == 2) {
                // At 50 or more the brightness counts as reached. With a gain of 1, a lightness of
                // 60 against a reference of 40 gives 20.
                const float m = (lab[0] - referenceLab[0]) * fLuminanceGain;
                if (fHardwareAdjust && plugin && hardware) {
                    if (!fMonitorPlugin->hasFeature(monitorFeature::brightness) || m >= 50.0f) return finish(0);
                    // Bounds the number of monitor steps. Running out of them returns 0 as well,
                    // so that code alone does not show that the brightness was reached.
                    if (brightnessSteps >= limits.maxAdjustIterations) return finish(0);
                    ++brightnessSteps;
                    // The step shrinks as m nears 50 but is never below 3: m = 20 gives 6, while m
                    // = 40 would give 2 and is raised to 3.
                    mSetBrightness(std::max(3.0f, (50.0f - m) / 5.0f));
                }
                if (fCallbacks.adjustReport) fCallbacks.adjustReport(0, 0, 0, 0, 0, 0, 0, 0, m * 0.01f);
            } else if (type == 3) {
                if (fCallbacks.luminance)
                    fCallbacks.luminance(fUserValue, truncatedInt16((lab[0] - referenceLab[0]) * fLuminanceGain));
                // With hardware adjustment on, one reported reading is enough. The hardware
                // argument plays no part in types 3 and 4.
                if (fHardwareAdjust) return finish(0);
            } else if (type == 4) {
                // No lightness, no ratio to report this pass.
                if (detail::usable(lab[0])) {
                    // Lightness difference as a percentage of the measured lightness. With a gain
                    // of 1, a measured 50 against a reference of 40 gives 20, and 50 against 60
                    // gives -20. The report is capped at 50 upwards but has no lower limit.
                    const float v = -((referenceLab[0] - lab[0]) / lab[0] * 100.0f) * fContrastGain;
                    if (fCallbacks.contrast) fCallbacks.contrast(fUserValue, truncatedInt16(std::min(50.0f, v)));
                    if (fHardwareAdjust && plugin) return finish(0);
                }
            } else if (type == 5) {
                float kelvin = 0;
                // The temperature is looked up from x alone; y is only passed on to the host.
                interpolateLocusByX(xyY[0], nullptr, &kelvin);
                if (fCallbacks.chromaticity) fCallbacks.chromaticity(fUserValue, xyY[0], xyY[1], truncatedInt16(kelvin));
            }
        }
        // The start comes after the reports and monitor changes, so the next reading sees the
        // adjusted display.
        if (const std::int16_t code = startNextMeasurement(); code != 0) return finish(code);
        for (;;) {
            int status = 0;
            const std::int16_t code = measureColorRecord(slot, &status);
            if (type == 5) scaleToSpectrum(slot.spectrum);
            // Stored before the code is examined, so point, fLastXYZ and fLastLab agree with each
            // other on every exit below.
            std::copy(slot.xyz, slot.xyz + 3, point);
            std::copy(slot.xyz, slot.xyz + 3, fLastXYZ);
            labOf(fLastXYZ, fLastLab);
            if (code != 0) return finish(code);
            if (status == kRecordStatusFailedTry) return finish(0);
            if (status == kRecordStatusMeasured) break;
        }
        if (cancelled()) return finish(engineCode::cancelled);
    }
}

// Needs no reference, since type 1 compares with fWhiteXYZ. The local point is dropped; the
// reading stays available in fLastXYZ and fLastLab.
std::int16_t MonCalib::mAdjustGainsLive(bool hardware)
{
    float point[3] = {};
    return mAdjustLoop(point, nullptr, 1, hardware);
}

std::int16_t MonCalib::mAdjustBrightnessLive(const float reference[3], bool hardware)
{
    float point[3] = {};
    return mAdjustLoop(point, reference, 2, hardware);
}

std::int16_t MonCalib::mAdjustGreysLive(const float reference[3], bool hardware)
{
    float point[3] = {};
    return mAdjustLoop(point, reference, 3, hardware);
}

// The reference must be usable for a ratio to mean anything: a null one counts as lightness 0,
// which gives 100 times the contrast gain, reported as at most 50.
std::int16_t MonCalib::mAdjustContrastLive(const float reference[3], bool hardware)
{
    float point[3] = {};
    return mAdjustLoop(point, reference, 4, hardware);
}

namespace {
// Accepts a null plug-in and answers false, so the steps below need no check of their own.
bool has(UUPluginMonitor* plugin, int feature) { return plugin && plugin->hasFeature(feature); }
} // namespace

// A monitor without the feature answers 0, the same as success, so a caller can run the step on
// any monitor. The contrast and gains steps follow the same rule.
std::int16_t MonCalib::mBrightnessStep()
{
    return has(fMonitorPlugin, monitorFeature::brightness) ? std::int16_t(fMonitorPlugin->setBrightnessStart()) : 0;
}

std::int16_t MonCalib::mContrastStep()
{
    return has(fMonitorPlugin, monitorFeature::contrast) ? std::int16_t(fMonitorPlugin->setContrastStart()) : 0;
}

std::int16_t MonCalib::mGainsStep()
{
    return has(fMonitorPlugin, monitorFeature::gains) ? std::int16_t(fMonitorPlugin->setRGBStart()) : 0;
}

// Depends on no feature, only on a plug-in being attached.
std::int16_t MonCalib::mCalibrationStart(std::int16_t flag)
{
    return fMonitorPlugin ? std::int16_t(fMonitorPlugin->mCalibrationStart(flag)) : 0;
}

std::int16_t MonCalib::mSetBrightness(float change)
{
    // Either feature is enough to let the change through.
    if (!has(fMonitorPlugin, monitorFeature::brightness) && !has(fMonitorPlugin, monitorFeature::canSetBrightness))
        return 0;
    return std::int16_t(fMonitorPlugin->incBrightness(change));
}

std::int16_t MonCalib::mSetBrightnessAndGains(const float gains[3], float luminanceRatio)
{
    if (!has(fMonitorPlugin, monitorFeature::gains)) return 0;
    return std::int16_t(fMonitorPlugin->incRGB(gains[0], gains[1], gains[2], luminanceRatio));
}

// Without the gains feature this returns 0 and leaves all three outputs as they were, so callers
// must have set them beforehand.
std::int16_t MonCalib::mGetHardwareLevels(float gains[3], float* brightness, float* level)
{
    if (!has(fMonitorPlugin, monitorFeature::gains)) return 0;
    return std::int16_t(fMonitorPlugin->endRGB(gains, brightness, level));
}

} // namespace orvane
