// White setting: the engine brings the display's white to the target
// chromaticity (and luminance) by lowering its channel maxima, helped by the
// display's brightness where the plug-in can set it, or through the
// display's hardware gains.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "calibration/engine/DisplayProfileWriter.h"
#include "calibration/engine/MeasuringPath.h"
#include "calibration/engine/MonCalib.h"
#include "calibration/engine/detail/EngineDebug.h"
#include "calibration/engine/detail/EngineMath.h"
#include "colour/Colorimetry.h"
#include "foundation/Logger.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

using detail::allUsable;

namespace {

// Starting value for the smallest-error searches, far above an ordinary Lab distance, so the first
// pass with a valid error becomes the best one.
constexpr float kBestStart = 1000000.0f;

// Index 0, the lightness, is left out on purpose: a white with the right tint but the wrong
// luminance gives 0. Differences of 3 in a and 4 in b give 5.
float abDistance(const float a[3], const float b[3])
{
    return std::sqrt((a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The white gains rule's channel weights: u c = g c / max(g), g c = 100 / (r c s),
// with the reading normalised in place. False when it is no usable divisor.
bool whiteWeights(const float target[3], float measured[3], float u[3], float r[3])
{
    if (!allUsable(target)) return false;
    // Each ratio says how much of the target a component reaches. Ratios 1.0, 0.8 and 0.5 give s =
    // 100, g = 1, 1.25 and 2, and weights 0.5, 0.625 and 1: the weakest component keeps full
    // weight and the strongest is lowered most.
    for (int c = 0; c < 3; ++c) r[c] = measured[c] / target[c];
    if (!allUsable(r)) return false;
    const float s = 100.0f / std::max({r[0], r[1], r[2]});
    float g[3];
    for (int c = 0; c < 3; ++c) {
        // Overwrites the caller's reading, so a caller that still needs the raw values passes a
        // copy or saves them first.
        measured[c] = r[c] * s;
        g[c] = 100.0f / (r[c] * s);
    }
    const float top = std::max({g[0], g[1], g[2]});
    for (int c = 0; c < 3; ++c) u[c] = g[c] / top;
    return allUsable(u);
}

} // namespace

// luminanceRatio serves only as a switch: 0 asks for chromaticity alone, anything else takes the
// caller's luminanceFactor into account. Gains lie in 0 to 1 and are updated in place. A return of
// 1 leaves gains and measured untouched, because the weights are worked out on a copy.
std::int16_t whiteGainsFromRatio(const float target[3], float measured[3], float gains[3], float luminanceRatio,
                                 float* luminanceFactor)
{
    float u[3], r[3];
    float normalised[3] = {measured[0], measured[1], measured[2]};
    if (!whiteWeights(target, normalised, u, r)) return 1;
    float k = 1.0f;
    if (luminanceRatio == 0.0f) {
        *luminanceFactor = 1.0f;
        // Without a luminance target the gains drift up towards full output. Three gains of 0.8
        // with a top weight of 1 give top = 80 and k = 1.25, which lifts the strongest gain to
        // about 0.87.
        const float top = std::max({gains[0] * 100.0f * u[0], gains[1] * 100.0f * u[1], gains[2] * 100.0f * u[2]});
        if (!detail::usable(top)) return 1;
        k = 100.0f / top;
    }
    // The factor is limited to 10 percent either way, and the power below softens that to about 4
    // percent per call. The limited value is not written back, so the caller still sees its own
    // factor.
    const float p = std::clamp(*luminanceFactor, 0.9f, 1.1f) * k;
    float next[3];
    // The power damps the correction so that repeated passes approach the target gradually: a
    // weight of 0.5 multiplies the gain by about 0.76.
    for (int c = 0; c < 3; ++c) next[c] = gains[c] * std::pow(p * u[c], 0.4f);
    const float top = std::max({next[0], next[1], next[2]});
    if (!std::isfinite(top)) return 1;
    // Dividing all three by the largest keeps their proportions; clipping just the one above 1
    // would shift the chromaticity.
    if (top > 1.0f)
        for (float& g : next) g /= top;
    for (int c = 0; c < 3; ++c) gains[c] = std::min(next[c], 1.0f);
    std::copy(normalised, normalised + 3, measured);
    return 0;
}

// Sets the aim and the conversion white together, with the reference XYZ at luminance 100.
// mSetConversionWhite later rescales that reference to a real luminance but keeps the chromaticity
// stored here, while mSetWhite rewrites fWhiteTarget.
std::int16_t MonCalib::mSetWhitePoint(float x, float y)
{
    fWhiteTarget[0] = fConversionWhite[0] = x;
    fWhiteTarget[1] = fConversionWhite[1] = y;
    xyY2XYZ(x, y, 100.0f, &fLabWhite[0], &fLabWhite[1], &fLabWhite[2]);
    std::copy(fLabWhite, fLabWhite + 3, fWhiteXYZ);
    return 0;
}

// Takes only the luminance from the reading; the chromaticity stays that of fConversionWhite. A
// reading with Y = 120 therefore yields the wanted white at 120, whatever tint was measured.
std::int16_t MonCalib::mSetConversionWhite(const float measured[3])
{
    if (measured[1] <= 1.0f) {
        engineDebug("\nERROR! White for Conv. xyz: \t%4.1f\t%4.1f\t%4.1f\n", fLabWhite[0], fLabWhite[1], fLabWhite[2]);
        engineDebug("\nERROR! White . xyz: \t%4.1f\t%4.1f\t%4.1f\n", measured[0], measured[1], measured[2]);
    }
    float c[3];
    xyY2XYZ(fConversionWhite[0], fConversionWhite[1], measured[1], &c[0], &c[1], &c[2]);
    std::copy(c, c + 3, fLabWhite);
    std::copy(c, c + 3, fWhiteXYZ);
    engineDebug("\nWhite for Conv. xyz: \t%4.1f\t%4.1f\t%4.1f\n", c[0], c[1], c[2]);
    return 0;
}

// Hands out the computed conversion white, not a raw reading.
std::int16_t MonCalib::mGetWhiteXYZ(float out[3]) const
{
    std::copy(fWhiteXYZ, fWhiteXYZ + 3, out);
    return 0;
}

// Reads the white again while it keeps brightening (a display warming up):
// the first reading and at most maxAdjustIterations more.
std::int16_t MonCalib::settleWhite(float settled[3])
{
    // Starting at 0 makes a first reading with positive luminance count as a rise, which forces a
    // second one when the limit allows it.
    float previous = 0;
    for (int reading = 0; reading <= calibrationLimits().maxAdjustIterations; ++reading) {
        if (pausedThenCancelled()) return engineCode::cancelled;
        if (const std::int16_t code = startNextMeasurement(); code != 0) return code;
        bool measured = false;
        float xyz[3] = {};
        if (const std::int16_t code = measureColorOnce(xyz, &measured); code != 0) return code;
        reportReading(xyz);
        engineDebug("\nWhite before calibration (again): \t%4.1f\t%4.1f\t%4.1f\n", xyz[0], xyz[1], xyz[2]);
        // The last reading wins, including the one that ended the rise: luminances of 118, 120 and
        // 119.5 stop after three readings and return 119.5.
        std::copy(xyz, xyz + 3, settled);
        const bool rose = xyz[1] > previous;
        previous = xyz[1];
        if (!rose) break;
    }
    return 0;
}

// Each pass measures, compares with the target, computes new channel maxima and loads the rebuilt
// curves, so the next pass sees their effect. A targetLuminance of 0 means chromaticity only.
// chosen receives the reading that was accepted or came closest. The call with first set also lets
// the display settle and resets the hardware state that later calls continue with.
std::int16_t MonCalib::mSetWhite(void* context, const float target[3], float chosen[3], float targetLuminance,
                                 bool first)
{
    const CalibrationLimits& limits = calibrationLimits();
    myLogger log(myLoggerSettings{"SetWhite", {}, true, {}, 0});
    log.print("\nSET WHITE\nx\ty\tX\tY\tZ\tL\ta\tb\tR\tG\tB\tdAB\n");
    MeasurementSlot slot;
    mSetConversionWhite(target);
    float targetLab[3];
    labOf(target, targetLab);
    float bestDAB = kBestStart;
    // Negative means that no best maxima exist yet; the restore after the loop tests for this.
    float bestMaxima[3] = {-1, -1, -1};
    float shown[3] = {-1, -1, -1};
    bool haveChosen = false;

    float previous[3] = {};
    bool havePrevious = false;
    if (first) {
        // In percent, where 100 means there is no brightness left to add. Without a plug-in this
        // start value lets a white that is too dim but has the right tint finish at once, as the
        // test for done shows.
        whiteHWBrightness = 100;
        whiteHWAllowed = true;
        if (fMonitorPlugin) {
            float gains[3], ratio = 1, level = 0;
            if (fMonitorPlugin->getCurrentNormValues(gains, &ratio, &level) == 0) whiteHWBrightness = 100.0f * ratio;
        }
        float settled[3] = {};
        if (const std::int16_t code = settleWhite(settled); code != 0) return code;
        // Keeps the brightest settled white seen so far as the "before" value.
        if (settled[1] > fWhiteBefore[1]) std::copy(settled, settled + 3, fWhiteBefore);
        std::copy(settled, settled + 3, previous);
        havePrevious = true;
        whiteLuminanceCheck = false;
    } else {
        whiteLuminanceCheck = true;
    }

    std::vector<std::array<int, 3>> history;
    std::int16_t result = 0;
    bool repeated = false;
    int passes = 0;
    int hardwareStep = 0;
    // One more than the number of corrections, since the first pass measures the uncorrected
    // state.
    const int passLimit = limits.maxAdjustIterations + 1;
    while (true) {
        if (pausedThenCancelled()) {
            result = engineCode::cancelled;
            break;
        }
        if (const std::int16_t code = startNextMeasurement(); code != 0) {
            result = code;
            break;
        }
        // Reports the preceding reading while the next is pending. On the first pass that is the
        // settled white, or nothing when first is not set.
        if (havePrevious) {
            reportReading(previous);
            std::copy(fCurrentRGB, fCurrentRGB + 3, slot.progress.rgb);
            slot.progress.marker = -1;
            std::copy(previous, previous + 3, slot.progress.xyz);
            labOf(previous, slot.progress.lab);
            if (fCallbacks.progress) fCallbacks.progress(&slot.progress);
            if (cancelled()) {
                result = engineCode::cancelled;
                break;
            }
        }
        if (const std::int16_t code = measureSlot(slot); code != 0) {
            result = code;
            break;
        }
        ++passes;
        std::copy(fLastXYZ, fLastXYZ + 3, previous);
        havePrevious = true;
        float measured[3] = {fLastXYZ[0], fLastXYZ[1], fLastXYZ[2]};
        const float dAB = abDistance(targetLab, fLastLab);

        float xyY[3];
        XYZ2xyY(measured[0], measured[1], measured[2], &xyY[0], &xyY[1], &xyY[2]);
        const auto greyAt = [&](float maximum) { return fGreyCurve->evaluate(std::max(0.0f, 2.55f * maximum)); };
        engineDebug("%6.4f\t%6.4f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%5.2f\t%5.2f\t%5.2f\t%4.1f\n", xyY[0],
                    xyY[1], measured[0], measured[1], measured[2], fLastLab[0], fLastLab[1], fLastLab[2],
                    greyAt(shown[0]), greyAt(shown[1]), greyAt(shown[2]), dAB);

        float maxima[3];
        // Starts from the maxima now in the curves, so corrections build up from pass to pass.
        for (int c = 0; c < 3; ++c) maxima[c] = fMonCurves[c]->yHigh;
        bool done;
        if (targetLuminance == 0.0f) {
            done = dAB < limits.chromaTolerance;
            float u[3], r[3];
            float normalised[3] = {measured[0], measured[1], measured[2]};
            // A reading that is no usable divisor leaves the maxima this pass.
            if (!done && whiteWeights(target, normalised, u, r)) {
                float c[3];
                // The same damping as for the hardware gains, then scaled so that the largest
                // maximum is 100. Maxima of 100 with weights 0.5, 0.625 and 1 become about 75.8,
                // 82.9 and 100.
                for (int i = 0; i < 3; ++i) c[i] = std::pow(u[i], 0.4f) * maxima[i];
                const float top = std::max({c[0], c[1], c[2]});
                if (detail::usable(top))
                    for (int i = 0; i < 3; ++i) maxima[i] = std::min(100.0f, c[i] * 100.0f / top);
            }
        } else {
            // The tint must fit, and so must the luminance, unless the white is too dim and
            // whiteHWBrightness shows nothing left to add; otherwise an unreachable luminance
            // would use up all passes.
            done = dAB < limits.chromaTolerance &&
                   (std::fabs(measured[1] - targetLuminance) <= limits.luminanceTolerance ||
                    (targetLuminance > measured[1] && whiteHWBrightness >= 100.0f));
            // This call normalises measured in place, so the test for done has to come first and
            // the code below reads fLastXYZ instead.
            if (!done) mWhiteHardwareStep(target, measured, maxima, targetLuminance, hardwareStep++);
        }

        if (done) {
            // The accepted reading was taken with the curves already loaded, so the maxima are
            // left alone.
            std::copy(fLastXYZ, fLastXYZ + 3, chosen);
            haveChosen = true;
            mSetConversionWhite(chosen);
            fWhiteReading = slot.spectrum;
            float Y;
            XYZ2xyY(fWhiteXYZ[0], fWhiteXYZ[1], fWhiteXYZ[2], &fWhiteTarget[0], &fWhiteTarget[1], &Y);
            break;
        }
        for (int c = 0; c < 3; ++c) {
            fMonCurves[c]->yHigh = maxima[c];
            fMonCurves[c]->build();
        }
        std::copy(maxima, maxima + 3, shown);
        if (const std::int16_t code = applyCurvesToMonitor(context, 0); code != 0) {
            result = code;
            break;
        }
        if (dAB < bestDAB) {
            bestDAB = dAB;
            std::copy(maxima, maxima + 3, bestMaxima);
            std::copy(fLastXYZ, fLastXYZ + 3, chosen);
            haveChosen = true;
            engineDebug("before wfc measured=%f %f %f, rgb=%f %f %f\n", fLastXYZ[0], fLastXYZ[1], fLastXYZ[2],
                        maxima[0], maxima[1], maxima[2]);
            mSetConversionWhite(chosen);
            fWhiteReading = slot.spectrum;
            float Y;
            XYZ2xyY(fWhiteXYZ[0], fWhiteXYZ[1], fWhiteXYZ[2], &fWhiteTarget[0], &fWhiteTarget[1], &Y);
        }
        if (cancelled()) {
            result = engineCode::cancelled;
            break;
        }
        // The 16-bit white levels this pass produced; a state seen before means
        // the loop is going round in circles.
        std::array<int, 3> levels;
        for (int c = 0; c < 3; ++c) {
            const ToneCurve& curve = *fMonCurves[c];
            const float top = curve.floatTable[std::size_t(curve.tableSize - 1)];
            // Multiplying by 257 takes 255 to 65535. Comparing whole levels instead of floats lets
            // tiny differences in the maxima count as the same state.
            levels[std::size_t(c)] = detail::saturatedInt32(fGreyCurve->evaluate(std::max(0.0f, top)) * 257.0f);
        }
        // With three gamma tables a repeated state is ignored, and the loop runs until the white
        // is accepted or the pass limit is reached.
        const bool isNew = (fMonitorPlugin && fMonitorPlugin->hasFeature(monitorFeature::threeGammaTables)) ||
                           std::find(history.begin(), history.end(), levels) == history.end();
        history.push_back(levels);
        repeated = !isNew;
        // A repeated state ends the search only once the best distance is 0.5 or less: a best of
        // 0.8 carries on, 0.4 stops.
        if (!(passes < passLimit && (isNew || bestDAB > 0.5f))) break;
    }

    if (result != 0) {
        engineDebug("Error %d happened in mSetWhite!", result);
        return result;
    }
    if (!haveChosen) std::copy(fLastXYZ, fLastXYZ + 3, chosen);
    // Only a search that circled or ran out of passes goes back to the best maxima; an accepted
    // white keeps those it was measured with.
    if ((repeated || passes >= passLimit) && bestMaxima[0] >= 0 && bestMaxima[1] >= 0 && bestMaxima[2] >= 0) {
        for (int c = 0; c < 3; ++c) fMonCurves[c]->yHigh = bestMaxima[c];
        reportReading(fWhiteXYZ);
    }
    for (auto& curve : fMonCurves) curve->build();
    if (const std::int16_t code = applyCurvesToMonitor(context, first ? 1 : 2); code != 0) return code;

    // Asked only in calls without first set, and after the final curves are loaded, so a cancel
    // here does not undo them.
    if (targetLuminance > 0 && whiteLuminanceCheck) {
        const float tolerance = fCallbacks.targetTolerance ? fCallbacks.targetTolerance(0) : 10.0f;
        // The target is divided by the reading, so the band is not symmetric around the target: at
        // 10 percent, a target of 120 accepts about 109.1 to 133.3.
        const float q = targetLuminance / chosen[1];
        if ((q < 1.0f - tolerance / 100.0f || q > 1.0f + tolerance / 100.0f) && fCallbacks.failedTarget) {
            const int answer = fCallbacks.failedTarget(0, targetLuminance, chosen[1]);
            if (answer == 1) acceptedWhiteLuminance = chosen[1];
            else if (answer == 2) result = engineCode::cancelled;
        }
    }
    int h = 0, l = 0, s = 0;
    rgbToHls8(detail::roundedInt(bestMaxima[0] * 2.55f), detail::roundedInt(bestMaxima[1] * 2.55f),
              detail::roundedInt(bestMaxima[2] * 2.55f), &h, &l, &s);
    engineDebug("\nWhite RGBh: %3.2f %3.2f %3.2f %d\n\n", bestMaxima[0] / 100.0f, bestMaxima[1] / 100.0f,
                bestMaxima[2] / 100.0f, h * 360 / 255);
    return result;
}

// Corrects the tint first, then the luminance, through the display's brightness if the plug-in
// accepts it and otherwise through the software maxima. The result comes back in maxima; the
// caller loads it. The return value is 0 on each path.
std::int16_t MonCalib::mWhiteHardwareStep(const float target[3], float measured[3], float maxima[3],
                                          float targetLuminance, int step)
{
    for (int c = 0; c < 3; ++c) maxima[c] = fMonCurves[c]->yHigh;
    // Saved before whiteWeights replaces measured[1] with a normalised value.
    const float Y = measured[1];
    float u[3], r[3];
    // No usable reading: the maxima stay as they are.
    if (!whiteWeights(target, measured, u, r) || !detail::usable(Y)) return 0;
    float p[3];
    for (int c = 0; c < 3; ++c) p[c] = std::pow(u[c], 0.4f);

    // As no p exceeds 1, this asks whether one is at or below about 0.95. A weight of 0.8 gives
    // 0.915, so that pass changes the tint alone and the luminance waits.
    if (std::fabs(1.05f - p[0]) >= 0.1f || std::fabs(1.05f - p[1]) >= 0.1f || std::fabs(1.05f - p[2]) >= 0.1f) {
        for (int c = 0; c < 3; ++c) maxima[c] = std::min(100.0f, p[c] * maxima[c]);
        return 0;
    }

    const auto scaledToTop = [&] {
        float n[3];
        for (int c = 0; c < 3; ++c) n[c] = p[c] * maxima[c];
        const float top = std::max({n[0], n[1], n[2]});
        if (detail::usable(top))
            for (int c = 0; c < 3; ++c) maxima[c] = std::min(100.0f, n[c] * 100.0f / top);
    };
    if (fMonitorPlugin && whiteHWAllowed &&
        (fMonitorPlugin->hasFeature(monitorFeature::brightness) ||
         fMonitorPlugin->hasFeature(monitorFeature::canSetBrightness))) {
        const float t = float(step) / float(std::max(1, calibrationLimits().maxAdjustIterations));
        // A target of 144 against a reading of 100 gives k = 1.2 and D = 20. The change shrinks
        // with each step: halfway through the iterations the same 20 becomes about 1.1.
        const float k = std::sqrt(targetLuminance / Y);
        float D = 100.0f * k - 100.0f;
        const float damping = (1.0f - t) * (1.0f - t);
        // The sign is kept outside the power, because a negative base with a fractional exponent
        // gives NaN.
        if (D > 1.0f) D = std::pow(D, 1.0f - t) * damping;
        else if (D < -1.0f) D = -std::pow(-D, 1.0f - t) * damping;
        const bool hasGains = fMonitorPlugin->hasFeature(monitorFeature::gains);
        bool refused = false;
        // With gains and more light wanted the software maxima can still rise.
        if (!(hasGains && D > 0 && std::max({maxima[0], maxima[1], maxima[2]}) < 100.0f)) {
            const int code = fMonitorPlugin->incBrightness(D);
            float gains[3], brightness = 0, level = 0;
            fMonitorPlugin->endRGB(gains, &brightness, &level);
            whiteHWBrightness = 100.0f * brightness;
            // An accepted reduction ends the step with the maxima unchanged, so the next reading
            // shows the effect of the brightness alone.
            if (hasGains && D <= 0 && code == 0) return 0;
            refused = code != 0;
        }
        if (!refused) {
            scaledToTop();
            if (whiteHWBrightness > 0) return 0;
            // Brightness has reached the bottom, so the software maxima take over until a call
            // with first set allows the hardware again.
            whiteHWAllowed = false;
        }
    }
    // The luminance through the software maxima.
    const float top = std::max({maxima[0], maxima[1], maxima[2]});
    const float root = std::sqrt(targetLuminance / Y);
    // Raising is capped by the headroom: with a root of 1.2, a top of 80 allows the full 1.2,
    // while a top of 90 allows only 1.11.
    const float k = Y > targetLuminance ? root : std::min(root, detail::usable(top) ? 100.0f / top : root);
    float n[3];
    for (int c = 0; c < 3; ++c) n[c] = k * p[c] * maxima[c];
    // Now holds the strongest software maximum, so mSetWhite's test for done can tell when no
    // headroom is left.
    whiteHWBrightness = std::max({n[0], n[1], n[2]});
    for (int c = 0; c < 3; ++c) maxima[c] = std::min(100.0f, n[c]);
    return 0;
}

// The first pass only measures; each later one judges the previous reading, sends new gains and
// measures again. white always carries the latest reading. With adjust off nothing is sent, and
// readings continue to the pass limit.
std::int16_t MonCalib::mSetGains(void* context, float white[3], float targetLuminance, bool adjust)
{
    (void)context;
    const CalibrationLimits& limits = calibrationLimits();
    if (adjust) engineDebug("\nSET GAINS\nx\ty\tX\tY\tZ\tL\ta\tb\tdAB\n");
    MeasurementSlot slot;
    std::vector<std::array<std::uint32_t, 4>> history;
    float targetLab[3];
    labOf(fWhiteXYZ, targetLab);
    const bool hasGains = fMonitorPlugin && fMonitorPlugin->hasFeature(monitorFeature::gains);
    float gains[3] = {1, 1, 1};
    if (hasGains) fMonitorPlugin->currentRGB(gains);
    float bestError = kBestStart;
    float bestGains[3] = {gains[0], gains[1], gains[2]};
    float bestRatio = 0;

    std::int16_t result = 0;
    bool stopped = false, repeated = false;
    int passes = 0;
    const int passLimit = limits.maxAdjustIterations + 1;
    while (true) {
        if (pausedThenCancelled()) {
            result = engineCode::cancelled;
            break;
        }
        if (passes > 0) {
            float xyY[3], lab[3];
            XYZ2xyY(white[0], white[1], white[2], &xyY[0], &xyY[1], &xyY[2]);
            labOf(white, lab);
            if (fCallbacks.measurement) fCallbacks.measurement(fUserValue, white, xyY, lab);
            if (cancelled()) {
                result = engineCode::cancelled;
                break;
            }
            std::copy(fCurrentRGB, fCurrentRGB + 3, slot.progress.rgb);
            slot.progress.marker = -1;
            std::copy(white, white + 3, slot.progress.xyz);
            std::copy(lab, lab + 3, slot.progress.lab);
            if (fCallbacks.progress) fCallbacks.progress(&slot.progress);

            const float Y = white[1];
            // Aims 1 percent above the target, the middle of the 0.99 to 1.03 band accepted below.
            float factor = targetLuminance != 0.0f && detail::usable(Y) ? targetLuminance * 1.01f / Y : 1.0f;
            float normalised[3] = {white[0], white[1], white[2]};
            // A reading that is no usable divisor sends no gains this pass.
            const bool usable = whiteGainsFromRatio(fWhiteXYZ, normalised, gains, targetLuminance, &factor) == 0;
            if (usable && fCallbacks.adjustReport) {
                float r[3];
                for (int c = 0; c < 3; ++c) r[c] = white[c] / fWhiteXYZ[c];
                float sorted[3] = {r[0], r[1], r[2]};
                std::sort(sorted, sorted + 3);
                // Relative to the middle ratio, 50 means balanced: ratios of 1.2, 1.0 and 0.8 are
                // reported as 60, 50 and 40.
                const float middle = sorted[1];
                fCallbacks.adjustReport(detail::truncatedInt16(r[0] / middle * 50.0f),
                                        detail::truncatedInt16(r[1] / middle * 50.0f),
                                        detail::truncatedInt16(r[2] / middle * 50.0f), fWhiteTarget[0], fWhiteTarget[1],
                                        xyY[0], xyY[1], xyY[2], targetLuminance != 0.0f ? (factor - 1.0f) / 2.0f : 0.0f);
            }
            float error = 0;
            if (fHardwareAdjust && adjust && usable) {
                const float da = targetLab[1] - lab[1], db = targetLab[2] - lab[2];
                const float dAB = std::sqrt(da * da + db * db);
                // The luminance difference enters unsquared: 4 off in Y with 1 in a and 2 in b
                // gives an error of 3.
                error = targetLuminance == 0.0f ? dAB : std::sqrt(std::fabs(targetLuminance - Y) + da * da + db * db);
                if (dAB < 1.0f) {
                    if (hasGains) fMonitorPlugin->endRGB(fDDCGains, &fDDCBrightness, &fDDCLevel);
                    const float q = targetLuminance != 0.0f ? Y / targetLuminance : 1.0f;
                    if (targetLuminance != 0.0f && (q < 0.99f || q > 1.03f)) {
                        // Outside the band with full brightness and a gain at its top, the search
                        // ends as not reachable.
                        if (fDDCBrightness > 0.99f &&
                            (fDDCGains[0] > 0.99f || fDDCGains[1] > 0.99f || fDDCGains[2] > 0.99f)) {
                            result = engineCode::targetNotReachable;
                            stopped = true;
                            break;
                        }
                    } else {
                        stopped = true;
                        break;
                    }
                }
                const float ratio = targetLuminance == 0.0f ? 0.0f : targetLuminance / Y;
                if (error < bestError) {
                    bestError = error;
                    std::copy(gains, gains + 3, bestGains);
                    bestRatio = ratio;
                }
                if (hasGains) fMonitorPlugin->incRGB(gains[0], gains[1], gains[2], ratio);
            }
            if (adjust)
                engineDebug("%6.4f\t%6.4f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\n", xyY[0], xyY[1], white[0],
                            white[1], white[2], lab[0], lab[1], lab[2], error);
        }
        if (const std::int16_t code = startNextMeasurement(); code != 0) {
            result = code;
            break;
        }
        if (const std::int16_t code = measureSlot(slot); code != 0) {
            result = code;
            break;
        }
        scaleToSpectrum(slot.spectrum);
        std::copy(fLastXYZ, fLastXYZ + 3, white);
        if (passes == 0) {
            if (const std::int16_t code = settleWhite(white); code != 0) {
                result = code;
                break;
            }
            // A negative value marks "not recorded yet", so an earlier white is kept.
            if (fWhiteBefore[0] < 0) std::copy(white, white + 3, fWhiteBefore);
        }
        ++passes;
        if (cancelled()) {
            result = engineCode::cancelled;
            break;
        }
        // Compares what the display reports, not what was sent, so different requests that end on
        // the same hardware step count as a repeat.
        if (fMonitorPlugin) fMonitorPlugin->getCurrentValues(&fMonitorSettings);
        DisplayControlRecord& hw = fMonitorSettings;
        const std::array<std::uint32_t, 4> entry = {hw.brightness(), hw.gain(0), hw.gain(1), hw.gain(2)};
        const bool isNew = !adjust || std::find(history.begin(), history.end(), entry) == history.end();
        history.push_back(entry);
        repeated = !isNew;
        if (!(passes < passLimit && (isNew || bestError > 2.5f))) break;
    }

    if (fHardwareAdjust && adjust && result == 0 && !stopped) {
        if (repeated || passes >= passLimit) {
            // Puts the best gains back, yet still reports the target as not reachable.
            if (hasGains) fMonitorPlugin->incRGB(bestGains[0], bestGains[1], bestGains[2], bestRatio);
            result = engineCode::targetNotReachable;
        }
    }
    if (fHardwareAdjust && adjust && hasGains) {
        fMonitorPlugin->endRGB(fDDCGains, &fDDCBrightness, &fDDCLevel);
        engineDebug("DDC Gains, Brightness (percent): %5.2f\t%5.2f\t%5.2f\t%5.2f\n", fDDCGains[0], fDDCGains[1],
                    fDDCGains[2], fDDCBrightness);
    }
    // Runs on cancel and error too, since the loop leaves only by break.
    if (fCallbacks.spectrumDone) fCallbacks.spectrumDone(fUserValue, &slot.spectrum);
    return result;
}

} // namespace orvane
