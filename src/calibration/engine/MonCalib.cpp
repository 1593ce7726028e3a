/*
 * Holds a grey curve and three channel curves, corrects them from measurements and hands them to
 * the monitor plugin. mSetGammaAdjust shapes the grey curve from the measured ramp and the black
 * target; mSetGray then balances one point of the channel curves per call, from bright to dark,
 * measuring after each correction. Both work from the white and black stored in the object, which
 * must be measured first. Curves reach the display through applyCurvesToMonitor, which also
 * records them in the settings; methods that merely rescale curves leave that call to their
 * caller.
 */
#include "calibration/engine/MonCalib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/engine/detail/EngineDebug.h"
#include "calibration/engine/detail/EngineMath.h"
#include "colour/Colorimetry.h"
#include "foundation/Logger.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

using detail::allUsable;
using detail::roundedInt;

namespace {

// Larger than the errors the grey loop computes, so the first reading that misses the target
// becomes the best one so far.
constexpr float kBestStart = 1000000.0f;

// The first exponent of 0.50, 0.51, ... below `limit` for which `accept` holds.
template <class Accept> float exponentSearch(float limit, float none, Accept accept)
{
    // The exponent is computed from i each time, so rounding does not pile up. With a limit of 5
    // the last one tried is about 4.99, after which the fallback value is returned.
    for (int i = 0;; ++i) {
        const float e = 0.5f + 0.01f * float(i);
        if (!(e < limit)) return none;
        if (accept(e)) return e;
    }
}

float srgbDecodeLevel(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

// The normalised reading and channel ratios of the white-gains and grey
// rules: r = M / W, s = 100 / max(r). False when W or M has no usable divisor.
bool ratiosOf(const float white[3], const float measured[3], float r[3], float* s)
{
    // For a white of 96.4, 100, 82.5 and a reading of 48.2, 50, 33 the ratios are 0.5, 0.5, 0.4
    // and s is 200. The normalised reading is then 100, 100, 80: the strongest channel becomes 100
    // and the others show what they lack.
    if (!allUsable(white)) return false;
    for (int c = 0; c < 3; ++c) r[c] = measured[c] / white[c];
    if (!allUsable(r)) return false;
    *s = 100.0f / std::max({r[0], r[1], r[2]});
    return std::isfinite(*s);
}

} // namespace

int fProfileGridRes = 3;

// A constructor cannot return a code, so the result of mInit is kept in myInitStatus for the
// creator to test. The gamma is set before mInit because the channel curves are made with it.
MonCalib::MonCalib(const char* name, void* userValue, const char* displayControlPath, void*)
{
    fMonitorSettings.curves.greyCount = 0;
    fMonitorSettings.curves.channelCount = 0;
    fGamma = 1.0f;
    myInitStatus = mInit(name, userValue, displayControlPath);
    fPrimariesCallback = nullptr;
}

// The two tables are raw pointers that mCalcSetLUTs fills through their addresses, and they are
// released here. The plugin is not owned and stays untouched.
MonCalib::~MonCalib()
{
    freeLUTRecord(fVideoLUT);
    freeLUTRecord(fMonitorLUT);
}

// The curve comes back even if its initialisation failed, so the status has to be tested before it
// is used.
std::unique_ptr<ToneCurve> MonCalib::makeCurve(float gamma, std::int16_t* status) const
{
    auto curve = std::make_unique<ToneCurve>();
    curve->init(0, gamma, 256, 255, status);
    return curve;
}

std::int16_t MonCalib::makeCurves()
{
    std::int16_t status = 0;
    // The grey curve starts with gamma 1, and the tone is put into it later from measurements.
    fGreyCurve = makeCurve(1.0f, &status);
    if (status != 0) return status;
    for (auto& curve : fMonCurves) {
        curve = makeCurve(fGamma, &status);
        if (status != 0) return status;
    }
    return 0;
}

// Brings the object to its defaults. It clears the callbacks and the plugin, so these have to be
// set afterwards, and if a curve cannot be made it returns before the defaults further down are
// written.
std::int16_t MonCalib::mInit(const char* name, void* userValue, const char* path)
{
    fCallbacks = EngineCallbacks{};
    fUserValue = nullptr;
    fPatchList.reset();
    fProfileGrid.reset();
    fName = name ? name : "";
    if (userValue) fUserValue = userValue;
    if (const std::int16_t status = makeCurves(); status != 0) return status;

    fProfileEnabled = false;
    // The chromaticity of D50, matching the Lab white set below.
    fWhiteTarget[0] = fConversionWhite[0] = 0.3457f;
    fWhiteTarget[1] = fConversionWhite[1] = 0.3585f;
    std::copy(kD50White, kD50White + 3, fLabWhite);
    fRelativeBlack = true;
    fBlackLuminance = 0;
    fContrastRatio = 0;
    std::fill(fBlackXYZ, fBlackXYZ + 3, 0.0f);
    std::fill(fBlackTarget, fBlackTarget + 3, 0.0f);
    std::fill(fBlackLab, fBlackLab + 3, 0.0f);
    // Negative values mark readings and gains that do not exist yet.
    std::fill(fWhiteBefore, fWhiteBefore + 3, -1.0f);
    std::fill(fDDCGains, fDDCGains + 3, -1.0f);
    fDDCBrightness = fDDCLevel = -1;
    const float primaries[3][2] = {{0.625f, 0.34f}, {0.28f, 0.595f}, {0.155f, 0.07f}};
    std::memcpy(fPrimaries, primaries, sizeof fPrimaries);
    fLuminanceGain = 3.5f;
    fContrastGain = 20.0f;
    fSpectralScale = 1.0f;
    fLightnessMode = true;
    fHardwareAdjust = true;
    fNoHardwareLUT = false;
    fLastLab[0] = -1;
    // The old tables are released before their pointers are cleared; the other way round they
    // would be lost.
    freeLUTRecord(fVideoLUT);
    freeLUTRecord(fMonitorLUT);
    fVideoLUT = fMonitorLUT = nullptr;
    fMonitorPlugin = nullptr;

    fDisplayControlPath = "DisplayControl.CIE";
    fDDCPath = "DisplayControl.DDC";
    fProfDetailsPath = "ProfDetails.txt";
    if (path && *path) {
        fDisplayControlPath = path;
        const std::string p = path;
        // Swaps the last three characters: "x/DisplayControl.CIE" gives "x/DisplayControl.DDC". A
        // path shorter than that becomes plain "DDC".
        fDDCPath = (p.size() >= 3 ? p.substr(0, p.size() - 3) : std::string()) + "DDC";
        // "/" and "\" both separate. ProfDetails.txt sits one folder above
        // DisplayControl.CIE; a path with a single folder (or none) has it beside.
        const std::size_t last = p.find_last_of("/\\");
        // For "a/b/DisplayControl.CIE" the cut falls after "a/", for "b/DisplayControl.CIE" after
        // "b/". A separator at position 0 has nothing before it, and searching from last - 1 would
        // wrap round to the end of the string.
        const std::size_t second = last == std::string::npos || last == 0 ? std::string::npos
                                                                          : p.find_last_of("/\\", last - 1);
        const std::size_t cut = second != std::string::npos ? second : last;
        fProfDetailsPath = (cut == std::string::npos ? std::string() : p.substr(0, cut + 1)) + "ProfDetails.txt";
    }
    return 0;
}

// --- helpers ---------------------------------------------------------------

void MonCalib::labOf(const float xyz[3], float lab[3]) const
{
    // Lab is relative to fLabWhite, so a value computed before that white changes cannot be
    // compared with one computed after it.
    float in[3] = {xyz[0], xyz[1], xyz[2]};
    XYZ2Lab(in, lab, fLabWhite);
}

// Gives the black of luminance Y in the white's own colour: for a white of 96, 100, 80 and a Y of
// 0.5 that is 0.48, 0.5, 0.4. Setting a and b to zero in Lab removes what rounding leaves. Without
// a white, or with a Y that is not finite, the result is zero.
void MonCalib::neutralBlack(float Y, float out[3]) const
{
    std::fill(out, out + 3, 0.0f);
    if (!(fLabWhite[1] > 0) || !std::isfinite(Y)) return;
    const float scale = Y / fLabWhite[1];
    const float xyz[3] = {fLabWhite[0] * scale, Y, fLabWhite[2] * scale};
    float lab[3];
    labOf(xyz, lab);
    const float neutral[3] = {lab[0], 0.0f, 0.0f};
    Lab2XYZ(neutral, out, fLabWhite);
}

float MonCalib::neutralBlackLuminance() const
{
    // Each channel of the black can only rise: the one furthest above the
    // white's proportion sets how far the others go.
    float r[3], s;
    if (!ratiosOf(fLabWhite, fBlackXYZ, r, &s)) return fBlackXYZ[1];
    // With a white of 95, 100, 109 and a black of 0.19, 0.2, 0.436 the ratios are 0.002, 0.002,
    // 0.004. The blue excess decides, so a neutral black needs a luminance of 0.4 although 0.2 was
    // measured.
    const float raised = fLabWhite[1] * std::max({r[0], r[1], r[2]});
    return std::isfinite(raised) && raised > fBlackXYZ[1] ? raised : fBlackXYZ[1];
}

float MonCalib::relativeBlackTarget()
{
    neutralBlack(neutralBlackLuminance(), fBlackTarget);
    // A requested luminance, 0 included, replaces the value from the measured black; a negative
    // one asks for the darkest neutral black the display can give.
    if (fBlackLuminance >= 0) neutralBlack(fBlackLuminance, fBlackTarget);
    return fBlackTarget[1];
}

// Without a callback nothing can cancel, and the loops run to their own end.
bool MonCalib::cancelled() { return fCallbacks.cancel && fCallbacks.cancel(); }

// Polls as long as the pause callback says so, which leaves the pace to that callback. Cancelling
// is noticed here during a pause; outside one the callers ask cancelled() themselves.
bool MonCalib::pausedThenCancelled()
{
    while (fCallbacks.pause && fCallbacks.pause())
        if (cancelled()) return true;
    return false;
}

void MonCalib::reportReading(const float xyz[3])
{
    float xyY[3], lab[3];
    XYZ2xyY(xyz[0], xyz[1], xyz[2], &xyY[0], &xyY[1], &xyY[2]);
    labOf(xyz, lab);
    if (fCallbacks.measurement) fCallbacks.measurement(fUserValue, xyz, xyY, lab);
}

// Reads until the record is complete. There is no limit on the attempts, so only a measurement or
// an error code ends it. The last reading and its Lab value change on success alone, which lets
// mSetGray use fLastLab directly afterwards.
std::int16_t MonCalib::measureSlot(MeasurementSlot& slot)
{
    int status = 0;
    do {
        if (const std::int16_t code = measureColorRecord(slot, &status); code != 0) return code;
    } while (status != kRecordStatusMeasured);
    std::copy(slot.xyz, slot.xyz + 3, fLastXYZ);
    labOf(fLastXYZ, fLastLab);
    fLastReading = slot.spectrum;
    return 0;
}

void MonCalib::scaleToSpectrum(const SpectrumRecord& spectrum)
{
    if (spectrum.end <= 0) return;
    const int n = spectrumCount(spectrum);
    double peak = 0;
    for (int i = 0; i < n; ++i) peak = std::max(peak, spectrum.values[i]);
    if (!(peak > 0) || !std::isfinite(peak)) return;
    // Scales the highest value to 150, so a peak of 0.3 gives a factor of 500. An empty or
    // unusable spectrum keeps the former factor, and the callback gets a pointer through which it
    // can change the new one.
    fSpectralScale = float(150.0 / peak);
    if (fCallbacks.spectralScale) fCallbacks.spectralScale(&fSpectralScale);
}

// --- black and the tone target ---------------------------------------------

void MonCalib::mBlackSetup(bool relative, float luminance, std::int32_t ratio)
{
    // The ratio is only stored here. mComputeGammaAdjust turns it into a luminance once the white
    // is known, and a ratio above 0 then overrides the luminance given.
    fRelativeBlack = relative;
    fBlackLuminance = luminance;
    fContrastRatio = ratio;
    if (!relative) engineDebug("Black Absolute\n");
    else if (luminance < 0) engineDebug("Black Relative, Min Luminance\n");
    else if (luminance > 0) engineDebug("Black Relative, Luminance = %f\n", luminance);
    else if (ratio > 0) engineDebug("Black Relative, Contrast Ratio = 1:%d\n", ratio);
}

// Finds the darkest of the measured greys and makes it the black luminance. The search starts from
// 100, so a ramp without a lower entry changes nothing.
void MonCalib::darkestEntryScan()
{
    float minimum = 100.0f;
    int at = -1;
    for (int i = 0; i < fGreys.count && i < 99; ++i) {
        if (fGreys.Y[i] < minimum) {
            minimum = fGreys.Y[i];
            at = i;
            // Only Y is replaced; X and Z of the black stay as they were measured before.
            fLastGreyXYZ[1] = fBlackXYZ[1] = minimum;
            labOf(fBlackXYZ, fBlackLab);
        }
    }
    // A flat toe keeps the ramp usable for inversion.
    for (int j = 0; j < at; ++j) fGreys.Y[j] = minimum;
}

// Finds the ramp level that shows a luminance, by straight interpolation between neighbours: with
// 4 at level 20 and 10 at level 30, a target of 7 gives 25. An empty ramp gives 0, and a target
// below the first entry gives the first level.
float MonCalib::invertLevel(float target) const
{
    const int n = std::min<int>(fGreys.count, 99);
    if (n < 1) return 0;
    int j = 0;
    while (j < n && !(fGreys.Y[j] >= target)) ++j;
    // A target brighter than the whole ramp continues the last piece: with 80 at level 90 and 100
    // at level 100, a target of 110 gives 105.
    if (j == n) j = n - 1;
    if (j > 0 && fGreys.level[j] != fGreys.level[j - 1]) {
        const float span = fGreys.Y[j] - fGreys.Y[j - 1];
        // A flat piece has no slope to follow.
        if (span == 0.0f || !std::isfinite(span)) return fGreys.level[j];
        const float level = fGreys.level[j - 1] + (fGreys.level[j] - fGreys.level[j - 1]) * (target - fGreys.Y[j - 1]) / span;
        return std::isfinite(level) ? level : fGreys.level[j];
    }
    return fGreys.level[j];
}

void MonCalib::channelMaximaThroughGrey()
{
    // Replaces each channel maximum by the highest grey input whose table output does not exceed
    // it. If a maximum of 80 stands for 204 and the grey table reaches 204 only at entry 230, the
    // maximum becomes about 90.2. If no entry is low enough it stays.
    for (auto& curve : fMonCurves) {
        const float m = curve->yHigh;
        for (int k = fGreyCurve->tableSize - 1; k >= 0; --k)
            if (m * 2.55f >= float(fGreyCurve->wordTable[k])) {
                curve->yHigh = float(k) / 2.55f;
                break;
            }
        curve->build();
    }
}

void MonCalib::fillGreyCurve(const std::function<float(float)>& target)
{
    const int n = std::min<int>(fGreys.count, kToneCurveMaxPoints);
    // The ramp was shown through the white's channel maxima; the grey curve's
    // levels go to the table as they are. Up to the highest maximum, a level
    // is that maximum times the ramp level showing the target's luminance, so
    // that the table shows the target whatever its shape and black; above it
    // the curve runs straight on, the room a later white step may use.
    float top = 0;
    for (const auto& curve : fMonCurves) top = std::max(top, curve->yHigh);
    // The lower bound keeps the division by top valid, the upper one keeps it inside the percent
    // scale.
    top = std::clamp(top, 1.0f, 100.0f);
    // The grey balance makes the black end neutral on the channel curves; a
    // grey curve that lifted it to that black too would lift it twice. It
    // keeps the ramp's own black unless a black luminance is asked for.
    const bool blackAsked = fRelativeBlack && fBlackLuminance >= 0;
    for (int i = 0; i < n; ++i) {
        const float x = fGreys.level[i];
        fGreyCurve->pointX[i] = x;
        if (x > top) {
            fGreyCurve->pointY[i] = x;
            continue;
        }
        // The first ramp entry is the darkest luminance here, because darkestEntryScan has
        // flattened the toe before this method is called.
        const float aim = x > 0 || blackAsked ? target(x / top) : fGreys.Y[0];
        // With a top of 80, level 40 asks for the target at 0.5; if the ramp shows that at level
        // 60, the curve gets 48.
        fGreyCurve->pointY[i] = top / 100.0f * invertLevel(aim);
    }
    fGreyCurve->pointCount = std::int16_t(n);
    fGreyCurve->build();
    // Needs the grey table that build has just made, so the order of the two calls matters.
    channelMaximaThroughGrey();
}

void MonCalib::mComputeGammaAdjust()
{
    std::fill(fBlackTarget, fBlackTarget + 3, 0.0f);
    // A white of 200 with a ratio of 1000 asks for a black of 0.2. This is redone on each call, so
    // a new white moves the black along with it.
    if (fContrastRatio > 0) fBlackLuminance = fLabWhite[1] / float(fContrastRatio);
    if (fLightnessMode) {
        mComputeLightnessAdjust();
        return;
    }
    if (fRelativeBlack) relativeBlackTarget();
    darkestEntryScan();
    const float black = fBlackTarget[1];
    fillGreyCurve([this, black](float v) {
        // Spreads the tone between black and white: with a white of 200, a black of 0.2 and gamma
        // 2.2, the level 0.5 aims at about 43.7. For an absolute black the target is still the
        // zero written above.
        const float f = isSrgbGamma(fGamma) ? srgbDecodeLevel(v) : std::pow(v, fGamma);
        return black + (fWhiteXYZ[1] - black) * f;
    });
}

void MonCalib::mComputeLightnessAdjust()
{
    // Runs before the black target is computed, because that target depends on the black luminance
    // the scan stores.
    darkestEntryScan();
    if (fRelativeBlack) relativeBlackTarget();
    fillGreyCurve([this](float v) {
        float L = 0;
        // mSetGray takes its target lightness from the same function with the same white and
        // black. The two have to agree, or the grey balance would pull against the curve made
        // here.
        scaleLightness(100.0f * v, &L, fLabWhite[1], fBlackTarget[1]);
        const float lab[3] = {L, 0, 0};
        float xyz[3];
        Lab2XYZ(lab, xyz, fLabWhite);
        return xyz[1];
    });
}

// Builds the grey curve for a gamma, checks that the requested black is within reach, and loads
// the curves. If it is not, the callback decides: 1 accepts the achievable value, 2 cancels, and
// any other answer keeps the request.
std::int16_t MonCalib::mSetGammaAdjust(void* context, float gamma)
{
    fGamma = gamma;
    mComputeGammaAdjust();
    if (fBlackLuminance >= 0) {
        const float tolerance = fCallbacks.targetTolerance ? fCallbacks.targetTolerance(1) : 10.0f;
        // The black the display can show neutral, which is where the black end goes.
        const float blackY = neutralBlackLuminance();
        // With a neutral black of 0.3 and a tolerance of 10 percent, a request of 0.25 is below
        // 0.33 and raises the question, while one of 0.35 passes.
        if ((1.0f + tolerance / 100.0f) * blackY > fBlackLuminance && fCallbacks.failedTarget) {
            if (fContrastRatio > 0) {
                // A white of 250.7 and a black of 0.3 offer a ratio of 833. A black of 0 does not
                // get here, because the test above fails for it, so there is nothing to divide by
                // zero.
                const float achievable = std::trunc(std::trunc(fLabWhite[1]) / blackY);
                const int answer = fCallbacks.failedTarget(2, float(fContrastRatio), achievable);
                if (answer == 1) {
                    fContrastRatio = detail::saturatedInt32(achievable);
                    acceptedContrastRatio = float(fContrastRatio);
                    // The curve was made for the old request and has to be built again; the new
                    // ratio is turned into a luminance on the way.
                    mComputeGammaAdjust();
                } else if (answer == 2) {
                    return engineCode::cancelled;
                }
            } else {
                const int answer = fCallbacks.failedTarget(1, fBlackLuminance, blackY);
                if (answer == 1) {
                    fBlackLuminance = blackY;
                    acceptedBlackLuminance = blackY;
                    mComputeGammaAdjust();
                } else if (answer == 2) {
                    return engineCode::cancelled;
                }
            }
        }
    }
    return applyCurvesToMonitor(context, 0);
}

// --- correction factors ----------------------------------------------------

std::int16_t MonCalib::computeBlack(const float white[3], float measured[3], int, float factors[3])
{
    // Replaces the reading by its normalised form and returns the factor each channel needs to
    // catch up with the strongest one: 100, 100, 80 gives 1, 1, 1.25. The cap of 1.5 limits a
    // single step. On failure the factors stay at 1 and the reading is unchanged.
    std::fill(factors, factors + 3, 1.0f);
    float r[3], s;
    if (!ratiosOf(white, measured, r, &s)) return 1;
    for (int c = 0; c < 3; ++c) {
        measured[c] = r[c] * s;
        factors[c] = std::min(100.0f / (r[c] * s), 1.5f);
    }
    return 0;
}

std::int16_t MonCalib::mGreyFactorsGamma(const float white[3], float measured[3], float measuredGamma,
                                         float factors[3])
{
    std::fill(factors, factors + 3, 1.0f);
    float r[3], s;
    if (!ratiosOf(white, measured, r, &s) || !(fGamma > 0)) return 1;
    float n[3], c[3];
    for (int i = 0; i < 3; ++i) {
        measured[i] = n[i] = r[i] * s;
        c[i] = 100.0f / n[i];
    }
    // Relative to the factor of Y: a correction of the grey's colour leaves
    // its luminance. Relative to their mean, each correction of a dark grey
    // of a bluish black lifted it, more than the luminance factor takes back.
    const float ofY = c[1];
    // A normalised reading of 100, 80, 80 gives 1, 1.25, 1.25 and, divided by the middle one, 0.8,
    // 1, 1: red comes down and Y is left alone.
    for (float& v : c) v /= ofY;
    const float q = measuredGamma / fGamma;
    // A gamma measured too high means the grey is too dark, and k rises above 1. For 2.3 against
    // 2.2 at a normalised Y of 100 it is about 1.009; the clamp holds a step to one percent.
    float k = 1.0f + 20.0f * (q - 1.0f) / n[1];
    k = k == 0.0f ? 1.0f : std::clamp(k, 0.99f, 1.01f);
    for (int i = 0; i < 3; ++i) factors[i] = std::min(k * c[i], 1.5f);
    return allUsable(factors) ? std::int16_t(0) : std::int16_t(1);
}

std::int16_t MonCalib::mGreyFactorsLightness(float measured[3], float targetL, float factors[3])
{
    std::fill(factors, factors + 3, 1.0f);
    float lab[3];
    // Lab has to be computed first, since the loop below overwrites the reading with its
    // normalised form.
    XYZ2Lab(measured, lab, fWhiteXYZ);
    float r[3], s;
    if (!(lab[0] > 0) || !ratiosOf(fWhiteXYZ, measured, r, &s)) return 1;
    float c[3];
    for (int i = 0; i < 3; ++i) {
        measured[i] = r[i] * s;
        c[i] = 100.0f / measured[i];
    }
    // Relative to the factor of Y: a correction of the grey's colour leaves
    // its luminance. Relative to their mean, each correction of a dark grey
    // of a bluish black lifted it, more than the luminance factor takes back.
    const float ofY = c[1];
    for (float& v : c) v /= ofY;
    // A target of 50 against a measured 48 gives about 1.04; against 40 it would be 1.25 and is
    // held to 1.1.
    float k = targetL / lab[0];
    k = k == 0.0f ? 1.0f : std::clamp(k, 0.9f, 1.1f);
    for (int i = 0; i < 3; ++i) factors[i] = std::min(k * c[i], 1.5f);
    return allUsable(factors) ? std::int16_t(0) : std::int16_t(1);
}

// Puts the points below k on the straight line from zero through point k: if level 30 gives 36,
// then 10 and 20 give 12 and 24. This discards whatever those points held, which is why the greys
// are balanced from bright to dark. For the black, k is 0 and nothing happens.
void scaleLowerCurvePoints(ToneCurve* const curves[], int count, int k)
{
    for (int c = 0; c < count; ++c) {
        ToneCurve& curve = *curves[c];
        if (k < 1 || k >= kToneCurveMaxPoints || curve.pointX[k] == 0.0f) continue;
        const float ratio = curve.pointY[k] / curve.pointX[k];
        for (int j = 0; j < k; ++j) curve.pointY[j] = curve.pointX[j] * ratio;
    }
}

// --- the grey balance --------------------------------------------------------

std::int16_t MonCalib::mSetGray(void* context, const float white[3], int greyIndex)
{
    ToneCurve* const channels[3] = {fMonCurves[0].get(), fMonCurves[1].get(), fMonCurves[2].get()};
    // Turns the rising index into a falling point number. A point outside the curve is refused
    // before anything is measured.
    const int k = (kGrayIterateEnd - kGrayIterateStart) - greyIndex;
    if (k < 0 || k >= fMonCurves[0]->pointCount || k >= 21) return engineCode::refused;
    const CalibrationLimits& limits = calibrationLimits();

    engineDebug(fLightnessMode ? "\nSET GRAY\nx\ty\tX\tY\tZ\tL\ta\tb\tR\tG\tB\tdAB\tL\tdL\n"
                               : "\nSET GRAY\nx\ty\tX\tY\tZ\tL\ta\tb\tR\tG\tB\tdAB\tgamma\tdG\n");
    engineDebug("start=%d, end=%d\n", kGrayIterateStart, kGrayIterateEnd);

    // The level is read from the first channel and used for all three, so the channel curves must
    // share their input levels.
    const float level = fMonCurves[0]->pointX[k];
    float blackY = fBlackXYZ[1];
    if (fRelativeBlack) blackY = relativeBlackTarget();
    float targetL = level;
    scaleLightness(level, &targetL, fLabWhite[1], fBlackTarget[1]);
    if (fLightnessMode) {
        engineDebug("\tTarget L:\t%5.2f\n", targetL);
        engineDebug("\tBlack Y: \t%5.2f\n", fBlackTarget[1]);
    }
    // Kind 1 does not judge colour: its black is accepted at the first reading, and its other
    // points are corrected by one common factor.
    const int kind = fPatchKinds[k];
    float targetLab[3];
    labOf(white, targetLab);

    // The target gamma of the sRGB setting: the power nearest its curve at this level.
    const float v = level / 100.0f;
    // For the level 0.5 the sRGB curve gives about 0.214, and the nearest power on this grid is
    // 2.22.
    const float targetGamma = isSrgbGamma(fGamma) ? [&] {
        float best = 0.5f, bestGap = 1e30f;
        for (int i = 0; i < 350; ++i) {
            const float e = 0.5f + 0.01f * float(i);
            const float gap = std::fabs(std::pow(v, e) - srgbDecodeLevel(v));
            if (gap < bestGap) best = e, bestGap = gap;
        }
        return best;
    }() : fGamma;

    MeasurementSlot slot;
    float bestError = kBestStart;
    // Starts with the present outputs, so there is something valid to put back even if no reading
    // yields a comparable error.
    float bestOutputs[3] = {channels[0]->pointY[k], channels[1]->pointY[k], channels[2]->pointY[k]};
    int corrections = 0;
    for (int pass = 0;; ++pass) {
        logToFile("Gamma.log", "*******SET GREY loop\n");
        if (pausedThenCancelled()) return engineCode::cancelled;
        if (const std::int16_t code = startNextMeasurement(); code != 0) return code;
        // The slot still holds the reading of the pass before, which is reported now; in the first
        // pass there is none.
        if (pass > 0) {
            reportReading(slot.xyz);
            std::copy(fCurrentRGB, fCurrentRGB + 3, slot.progress.rgb);
            slot.progress.marker = -1;
            std::copy(slot.xyz, slot.xyz + 3, slot.progress.xyz);
            labOf(slot.xyz, slot.progress.lab);
            if (fCallbacks.progress) fCallbacks.progress(&slot.progress);
            if (cancelled()) return engineCode::cancelled;
        }
        if (const std::int16_t code = measureSlot(slot); code != 0) return code;
        const float* lab = fLastLab;
        // A copy, because the factor methods normalise it in place while fLastXYZ has to keep the
        // reading.
        float measured[3] = {fLastXYZ[0], fLastXYZ[1], fLastXYZ[2]};

        bool done = false;
        float dAB = 0, dL = 0, measuredGamma = 0, dG = 0;
        // Distance in a and b alone; lightness or gamma is judged separately below.
        const float abDistance =
            std::sqrt((targetLab[2] - lab[2]) * (targetLab[2] - lab[2]) + (targetLab[1] - lab[1]) * (targetLab[1] - lab[1]));
        if (k == 0) {
            engineDebug("Black Point: X=%f,Y=%f,Z=%f\n", measured[0], measured[1], measured[2]);
            if (kind == 1) done = true;
            else {
                dAB = abDistance;
                done = dAB < 0.5f;
            }
        } else {
            dAB = kind == 1 ? 0.0f : abDistance;
            if (fLightnessMode) {
                dL = std::fabs(lab[0] - targetL);
                done = dAB < 0.4f && dL < 0.4f;
            } else {
                const float B = fRelativeBlack ? blackY : 0.0f;
                // At full level every exponent gives the white: there is no
                // gamma to measure, and the white step has set its luminance.
                // Judged by its colour alone, the top point keeps that white.
                measuredGamma = v >= 1.0f ? targetGamma : exponentSearch(5.0f, 5.0f, [&](float e) {
                    // The power falls as the exponent grows, so the first one accepted is the
                    // measured gamma, rounded up to a hundredth. With a white of 200, no black and
                    // a reading of 40 at level 0.5 that is 2.33.
                    return measured[1] - B >= std::pow(v, e) * (fWhiteXYZ[1] - B);
                });
                dG = std::fabs(measuredGamma - targetGamma);
                logToFile("Gamma.log", "METHOD1 GREY GAMMA for grey=%f initial=%f, calc=%f, deltaAB=%f deltaGamma=%f\n",
                          double(v), double(fGamma), double(targetGamma), double(dAB), double(dG));
                done = dAB < 0.4f && dG < 0.1f;
                if (done) logToFile("Gamma.log", "--------------------SUCCESS, less than %f\n", 0.1);
            }
        }
        float xyY[3];
        XYZ2xyY(measured[0], measured[1], measured[2], &xyY[0], &xyY[1], &xyY[2]);
        engineDebug(fLightnessMode ? "%6.4f\t%6.4f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%3d\t%3d\t%3d\t%4.1f\t%4.1f\t%4.1f\n"
                                   : "%6.4f\t%6.4f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%3d\t%3d\t%3d\t%4.1f\t%4.2f\t%4.1f\n",
                    xyY[0], xyY[1], measured[0], measured[1], measured[2], lab[0], lab[1], lab[2],
                    roundedInt(channels[0]->pointY[k] * 2.55f), roundedInt(channels[1]->pointY[k] * 2.55f),
                    roundedInt(channels[2]->pointY[k] * 2.55f), dAB, fLightnessMode ? lab[0] : measuredGamma,
                    fLightnessMode ? dL : dG);

        // The best reading keeps the outputs it was measured with, not the
        // correction made from it, which no reading has seen.
        if (!done) {
            // The square root weighs small tone errors up and large ones down against colour: 0.04
            // counts as 0.2 and 4 counts as 2.
            const float error =
                k == 0 ? dAB : (kind == 1 ? (fLightnessMode ? dL : dG) : std::sqrt(fLightnessMode ? dL : dG) + dAB);
            if (error < bestError) {
                bestError = error;
                for (int c = 0; c < 3; ++c) bestOutputs[c] = channels[c]->pointY[k];
            }
        }
        // Unusable readings use up corrections as well, so the loop ends even if none can be used.
        // The limit allows one reading more than corrections, which means the last correction is
        // measured too.
        if (!done && corrections < limits.maxGreyIterations) {
            ++corrections;
            float factors[3];
            // A reading that is no usable divisor gives no correction this pass.
            bool usable;
            if (k > 0) {
                usable = (fLightnessMode ? mGreyFactorsLightness(measured, targetL, factors)
                                         : mGreyFactorsGamma(white, measured, measuredGamma, factors)) == 0;
                // One common factor changes the luminance and leaves the balance of the channels
                // alone.
                if (usable && kind == 1) std::fill(factors, factors + 3, (factors[0] + factors[1] + factors[2]) / 3.0f);
                if (usable)
                    for (int c = 0; c < 3; ++c) {
                        // Goes half of the way to avoid overshooting: a factor of 1.1 turns 50
                        // into 52.5.
                        float y = channels[c]->pointY[k] * (1.0f + factors[c]) / 2.0f;
                        y = std::min(y, std::min(4.0f * level, channels[0]->yMax));
                        // For level 20 the output stays between about 3.3 and 80, so a few bad
                        // readings cannot drive a channel to zero or far off the curve.
                        y = std::max(y, level / 6.0f);
                        channels[c]->pointY[k] = y;
                    }
            } else {
                usable = computeBlack(white, measured, 0, factors) == 0;
                if (usable) {
                    if (channels[0]->pointY[0] > 0 && channels[1]->pointY[0] > 0 && channels[2]->pointY[0] > 0) {
                        // When all three channels have room below, dividing by the mean lets some
                        // fall while others rise: 1, 1, 1.3 become about 0.91, 0.91, 1.18. If one
                        // is already at 0 the factors stay at 1 or more, and the outputs can only
                        // go up.
                        const float mean = (factors[0] + factors[1] + factors[2]) / 3.0f;
                        for (float& f : factors) f /= mean;
                    }
                    // Added rather than multiplied, because an output of 0 could not be moved by a
                    // factor.
                    for (int c = 0; c < 3; ++c) channels[c]->pointY[0] += factors[c] - 1.0f;
                }
            }
            if (usable) {
                // The lower points follow before the curves are loaded, so the display does not
                // get a step at point k.
                scaleLowerCurvePoints(channels, 3, k);
                if (const std::int16_t code = applyCurvesToMonitor(context, 0); code != 0) return code;
            }
            if (cancelled()) return engineCode::cancelled;
            continue;
        }
        if (cancelled()) return engineCode::cancelled;
        // The display already shows the outputs that passed, so nothing is loaded again.
        if (done) return 0;
        // Out of corrections: the best one measured is put back.
        for (int c = 0; c < 3; ++c) channels[c]->pointY[k] = bestOutputs[c];
        scaleLowerCurvePoints(channels, 3, k);
        return applyCurvesToMonitor(context, 0);
    }
}

// --- curves to the monitor -------------------------------------------------

std::int16_t MonCalib::applyCurvesToMonitor(void* context, std::int16_t mode)
{
    (void)context;
    // The plugin's current values are fetched first, since fetching them later could overwrite the
    // curves stored below.
    if (fMonitorPlugin)
        if (const int code = fMonitorPlugin->getCurrentValues(&fMonitorSettings); code != 0) return std::int16_t(code);
    CurveSet& set = fMonitorSettings.curves;
    // The counts are held to the capacity of the settings block, so a longer curve is cut off
    // there.
    const int grey = std::clamp<int>(fGreyCurve->pointCount, 0, kCurveSetGreyPoints);
    const int channel = std::clamp<int>(fMonCurves[0]->pointCount, 0, kCurveSetChannelPoints);
    set.greyCount = std::int16_t(grey);
    set.channelCount = std::int16_t(channel);
    for (int c = 0; c < 3; ++c) set.channelGamma[c] = fMonCurves[c]->gamma;
    for (int i = 0; i < grey; ++i) {
        set.greyIn[i] = fGreyCurve->pointX[i];
        set.greyOut[i] = fGreyCurve->pointY[i];
    }
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < channel; ++i) {
            set.channelIn[c][i] = fMonCurves[c]->pointX[i];
            // The channel maximum is folded into the stored output: 50 with a maximum of 80 is
            // stored as 40. mRestoreCurves relies on this when it sets the maximum to 100.
            set.channelOut[c][i] = fMonCurves[c]->pointY[i] * fMonCurves[c]->yHigh / 100.0f;
        }
    if (!fMonitorPlugin) {
        engineDebug("NO MONITOR CALIBRATION PLUGIN-------------\n");
        return 0;
    }
    // The settings are filled by now, so without three video tables the call still succeeds and
    // leaves a record of the curves.
    if (!fMonitorPlugin->hasFeature(monitorFeature::threeVideoLuts)) return 0;
    // The grey balance edits points without rebuilding, so the tables have to be made from them
    // before the plugin reads the curves.
    fGreyCurve->build();
    ToneCurve* const channels[3] = {fMonCurves[0].get(), fMonCurves[1].get(), fMonCurves[2].get()};
    for (ToneCurve* curve : channels) curve->build();
    return std::int16_t(fMonitorPlugin->mCalcSetLUTs(channels, fGreyCurve.get(), &fVideoLUT, &fMonitorLUT, mode));
}

void MonCalib::checkMonitorLUTFeature()
{
    // Without a plugin the flag keeps its value.
    if (fMonitorPlugin) fNoHardwareLUT = !fMonitorPlugin->hasFeature(monitorFeature::threeVideoLuts);
}

void MonCalib::mGetChannelMaxima(float out[3])
{
    for (int c = 0; c < 3; ++c) {
        const ToneCurve& curve = *fMonCurves[c];
        // A maximum lives in one of two places: in yHigh when that is below 100, otherwise in the
        // last point of the curve.
        out[c] = curve.yHigh < 100.0f ? curve.yHigh : curve.pointY[std::max(0, curve.pointCount - 1)];
    }
}

std::int16_t MonCalib::mSetChannelMaxima(void* context, float r, float g, float b)
{
    const float value[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        ToneCurve& curve = *fMonCurves[c];
        // Writes to the place mGetChannelMaxima reads from. With yHigh at 100 and a last point of
        // 100, a value of 90 multiplies the points by 0.9, and reading it back gives 90. A last
        // point of 0 cannot be scaled and is left.
        if (curve.yHigh < 100.0f) {
            curve.yHigh = value[c];
        } else {
            const float last = curve.pointY[std::max(0, curve.pointCount - 1)];
            if (last != 0.0f)
                for (int i = 0; i < curve.pointCount; ++i) curve.pointY[i] *= value[c] / last;
        }
        curve.build();
    }
    return applyCurvesToMonitor(context, 0);
}

void MonCalib::mSetChannelOffsets(ToneCurve* const curves[3], float dR, float dG, float dB)
{
    const float offset[3] = {dR, dG, dB};
    for (int c = 0; c < 3; ++c) {
        ToneCurve& curve = *fMonCurves[c];
        if (curves && curves[c]) curves[c]->copyTo(curve);
        const float d = curve.pointY[std::max(0, curve.pointCount - 1)];
        // Moves the end of the curve into yHigh and stretches the points to end at 100: a last
        // point of 92 with an offset of -2 gives a maximum of 90 and points multiplied by 100 /
        // 92. The curves are rebuilt but not loaded.
        curve.yHigh = d + offset[c];
        if (d != 0.0f)
            for (int i = 0; i < curve.pointCount; ++i) curve.pointY[i] = curve.pointY[i] * 100.0f / d;
        curve.build();
    }
}

void MonCalib::mNormalizeChannelMaxima(ToneCurve* const out[3])
{
    for (int c = 0; c < 3; ++c) {
        ToneCurve& curve = *fMonCurves[c];
        // The reverse of the split into points and maximum: 50 under a maximum of 80 becomes 40
        // under 100, so the output stays the same. The curves are not loaded here.
        for (int i = 0; i < curve.pointCount; ++i) curve.pointY[i] = curve.pointY[i] * curve.yHigh / 100.0f;
        curve.yHigh = 100.0f;
        curve.build();
        if (out && out[c]) curve.copyTo(*out[c]);
    }
}

std::int16_t MonCalib::mCopyGreyCurve(std::unique_ptr<ToneCurve>& slot)
{
    // An empty slot gets its own curve, and the slot's owner keeps a copy that later changes here
    // do not reach.
    if (!slot) {
        std::int16_t status = 0;
        slot = makeCurve(1.0f, &status);
        if (status != 0) return status;
    }
    fGreyCurve->copyTo(*slot);
    return 0;
}

std::int16_t MonCalib::mResetGreyCurve()
{
    std::int16_t status = 0;
    // The new curve is made first, so a failure leaves the present one in place.
    auto curve = makeCurve(1.0f, &status);
    if (status != 0) return status;
    fGreyCurve = std::move(curve);
    return 0;
}

std::int16_t MonCalib::mResetChannelCurves(void* context)
{
    for (auto& curve : fMonCurves) {
        std::int16_t status = 0;
        auto fresh = makeCurve(fGamma, &status);
        if (status != 0) return status;
        // Channels are replaced one at a time, so a failure at a later one leaves the earlier ones
        // already reset and nothing loaded.
        curve = std::move(fresh);
    }
    ToneCurve* const channels[3] = {fMonCurves[0].get(), fMonCurves[1].get(), fMonCurves[2].get()};
    std::int32_t count = 0;
    readDisplayControlPatches(channels, fDisplayControlPath.c_str(), nullptr, &count, nullptr);
    return applyCurvesToMonitor(context, 0);
}

std::int16_t MonCalib::mRestoreCurves(void* context, const CurveSet& set, const calibrationRecord* record)
{
    // A block without grey points holds no curves; that is no error, and the present curves stay.
    if (set.greyCount == 0) return 0;
    // The block comes from a profile file: counts beyond its arrays, or
    // numbers that are not finite, would go into the curves and the display.
    if (set.greyCount < 0 || set.greyCount > kCurveSetGreyPoints || set.channelCount < 0 ||
        set.channelCount > kCurveSetChannelPoints)
        return engineCode::refused;
    for (int i = 0; i < set.greyCount; ++i)
        if (!std::isfinite(set.greyIn[i]) || !std::isfinite(set.greyOut[i])) return engineCode::refused;
    for (int c = 0; c < 3; ++c) {
        if (!std::isfinite(set.channelGamma[c])) return engineCode::refused;
        for (int i = 0; i < set.channelCount; ++i)
            if (!std::isfinite(set.channelIn[c][i]) || !std::isfinite(set.channelOut[c][i])) return engineCode::refused;
    }

    for (auto& curve : fMonCurves)
        if (!curve) {
            std::int16_t status = 0;
            curve = makeCurve(fGamma, &status);
            if (status != 0) return status;
        }
    ToneCurve* const channels[3] = {fMonCurves[0].get(), fMonCurves[1].get(), fMonCurves[2].get()};
    std::int32_t count = 0;
    // Comes before the stored points are copied in, which then have the last word over what the
    // file gave.
    readDisplayControlPatches(channels, fDisplayControlPath.c_str(), nullptr, &count, nullptr);
    if (!fGreyCurve)
        if (const std::int16_t status = mResetGreyCurve(); status != 0) return status;

    fGreyCurve->pointCount = set.greyCount;
    fGreyCurve->gamma = -1.0f;
    for (int i = 0; i < set.greyCount; ++i) {
        fGreyCurve->pointX[i] = set.greyIn[i];
        fGreyCurve->pointY[i] = set.greyOut[i];
    }
    fGreyCurve->build();
    for (int c = 0; c < 3; ++c) {
        ToneCurve& curve = *fMonCurves[c];
        curve.pointCount = set.channelCount;
        curve.gamma = set.channelGamma[c];
        for (int i = 0; i < set.channelCount; ++i) {
            curve.pointX[i] = set.channelIn[c][i];
            curve.pointY[i] = set.channelOut[c][i];
        }
        // The stored outputs already contain the maximum, and applying it again would darken the
        // channel twice.
        curve.yHigh = 100.0f;
        curve.build();
    }
    const std::int16_t code = applyCurvesToMonitor(context, 0);
    // White and gamma are taken over only once the curves are loaded, so after a failure they
    // still describe the former state.
    if (code == 0 && record) {
        fWhiteXYZ[0] = record->whiteAfterCalibX;
        fWhiteXYZ[1] = record->whiteAfterCalibY;
        fWhiteXYZ[2] = record->whiteAfterCalibZ;
        fGamma = record->whiteGammaValue;
    }
    return code;
}

} // namespace orvane
