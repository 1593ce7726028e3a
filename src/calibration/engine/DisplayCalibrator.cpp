// The per-display engine: its life cycle, the calibration set-up, the patch
// lists and their stepping, and the small slots around the mathematics.

#include "calibration/engine/DisplayCalibrator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/engine/detail/EngineDebug.h"
#include "colour/Colorimetry.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "foundation/Path.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {

namespace {

constexpr const char* kDefaultCopyright = "Copyright (c) Orvane Client. All rights reserved.";

// Cuts a float to 16 bits without rounding: 300.9 becomes 300. Both bounds are tested before the
// cast because converting an out-of-range float to an integer is undefined; the negated comparison
// also sends NaN to 0.
std::uint16_t truncatedU16(float v)
{
    if (!(v > 0)) return 0;
    if (v >= 65535.0f) return 65535;
    return std::uint16_t(v);
}

// Writes a length byte followed by at most 63 characters and no terminator: "Default" becomes 7
// and its seven letters. Bytes behind the text keep their old content, so openWithDisplay zeroes
// the field first.
void setPascal(std::uint8_t (&field)[64], const char* text)
{
    const std::size_t n = std::min<std::size_t>(std::strlen(text), 63);
    field[0] = std::uint8_t(n);
    std::memcpy(field + 1, text, n);
}

} // namespace

// --- calEngine --------------------------------------------------------------

calEngine::calEngine(const char* name, void* userValue, const char* displayControlPath)
    : MonCalib(name, userValue, displayControlPath), myLog(myLoggerSettings{"calEngine", {}, true, {}, 0})
{
}

calEngine::~calEngine() = default;

// Like the other calEngine methods here, logs and then runs the MonCalib step of the same name.
// This one also keeps the ratio in myContrastRatio before passing it on.
void calEngine::mBlackSetup(bool relative, float luminance, std::int32_t ratio)
{
    myLog.print("mBlackSetup relBlack=%d, blackLum=%f, contrastRatio=%d\n", int(relative), double(luminance), ratio);
    myContrastRatio = ratio;
    MonCalib::mBlackSetup(relative, luminance, ratio);
}

std::int16_t calEngine::mSetGammaAdjust(void* context, float gamma)
{
    myLog.print("mSetGammaAdjust gamma=%f\n", double(gamma));
    return MonCalib::mSetGammaAdjust(context, gamma);
}

void calEngine::mComputeGammaAdjust()
{
    myLog.print("mComputeGammaAdjust()\n");
    MonCalib::mComputeGammaAdjust();
}

void calEngine::mComputeLightnessAdjust()
{
    myLog.print("mComputeLightnessAdjust()\n");
    MonCalib::mComputeLightnessAdjust();
}

std::int16_t calEngine::computeBlack(const float white[3], float measured[3], int ignored, float factors[3])
{
    // The base step receives measured as a writable array, so its values are logged both before
    // and after the call.
    myLog.print("computeBlack in= xyz=%f, %f, %f\n", double(measured[0]), double(measured[1]), double(measured[2]));
    const std::int16_t code = MonCalib::computeBlack(white, measured, ignored, factors);
    myLog.print("computeBlack out= xyz=%f, %f, %f\n", double(measured[0]), double(measured[1]), double(measured[2]));
    return code;
}

std::int16_t calEngine::mSetGray(void* context, const float white[3], int greyIndex)
{
    engineDebug("start=%d, end=%d\n", kGrayIterateStart, kGrayIterateEnd);
    // The point number serves the log alone and counts down: greyIndex 0 gives kGrayIterateEnd -
    // kGrayIterateStart, and each higher index one less. The base step gets greyIndex unchanged.
    const int point = kGrayIterateEnd - (greyIndex + kGrayIterateStart);
    myLog.print("mSetGray() point=%d begin\n", point);
    const std::int16_t code = MonCalib::mSetGray(context, white, greyIndex);
    myLog.print("mSetGray() point=%d end: fLastXYZ=%f, %f, %f\n", point, double(fLastXYZ[0]), double(fLastXYZ[1]),
                double(fLastXYZ[2]));
    return code;
}

// --- Display_Calibrator -----------------------------------------------------

Display_Calibrator::Display_Calibrator() : myLog(myLoggerSettings{"Display_Calibrator", {}, true, {}, 0})
{
    std::memset(&mySettings.record, 0, sizeof mySettings.record);
}

Display_Calibrator::~Display_Calibrator()
{
    if (myOpenProfile) cmCloseProfile(myOpenProfile);
}

// Takes ownership of the handle, which the destructor closes. Passing the handle already held must
// not close it, or a dead handle would stay stored; passing null closes the current one and leaves
// none.
void Display_Calibrator::adoptOpenProfile(cmsHPROFILE profile)
{
    if (myOpenProfile && myOpenProfile != profile) cmCloseProfile(myOpenProfile);
    myOpenProfile = profile;
}

// Creates and wires the engine on the first call; later calls keep that engine, set up the patches
// again and put the settings back to their defaults. It has to succeed before DoCalInitialize,
// which returns -1 without an engine. If the patch set-up fails, its code is returned with the
// settings and videoLutReadable untouched.
std::int16_t Display_Calibrator::openWithDisplay(std::int32_t, std::int32_t, const char* copyright,
                                                 const char* displayControlPath, void*, std::uint8_t* videoLutReadable)
{
    creatorSignature = 0x4F562020;
    copyrightText = kDefaultCopyright;
    profileCreationFlags = 0x0292;
    if (copyright) copyrightText = copyright;

    if (!myEngine) {
        myEngine = std::make_unique<calEngine>(calibrationName.c_str(), nullptr,
                                               displayControlPath && *displayControlPath ? displayControlPath : nullptr);
        myEngine->setLogChannel("calEngine");
        copyrightText.reserve(256);
        char details[256] = {};
        std::uint32_t creatorIgnored = creatorSignature; // the creator stays "OV  " whatever the file names
        if (myEngine->mReadProfileDetails(details, &creatorIgnored) == 0 && details[0]) copyrightText = details;

        void* context = hostContext();
        // The callbacks capture nothing, so they hold no pointer to this object; what they need
        // arrives in their arguments or through the host context.
        myEngine->setMeasurementCallback(
            [](void* user, const float xyz[3], const float xyY[3], const float lab[3]) {
                QVL_WhiteValuesCallback(user, xyz, xyY, lab);
            },
            context);
        myEngine->setLuminanceCallback([](void*, std::int16_t value) { return sendHostProgress(value); }, context);
        myEngine->setAdjustReportCallback([](std::int16_t r, std::int16_t g, std::int16_t b, float v0, float v1,
                                             float v2, float v3, float v4, float v5) {
            const std::int16_t rgb[3] = {r, g, b};
            const float values[6] = {v0, v1, v2, v3, v4, v5};
            sendHostReading(rgb, values);
        });
        myEngine->setProgressCallback([](const ProgressRecord* reading) {
            if (!reading) return;
            // The progress record supplies XYZ, Lab and RGB, so the chromaticity the host expects
            // is worked out here.
            float xyY[3];
            XYZ2xyY(reading->xyz[0], reading->xyz[1], reading->xyz[2], &xyY[0], &xyY[1], &xyY[2]);
            sendProgressValues(reading->xyz, xyY, reading->lab, reading->rgb);
        });
        myEngine->setCancelCallback([] { return QVL_CancelCallback(); });
        myEngine->setPauseCallback([] { return QVL_PauseCallback() ? 1 : 0; });
        myEngine->setTargetCallbacks(
            [](int kind) { return float(QVL_GetTargetToleranceCallback(kind)); },
            [](int kind, float target, float reached) { return QVL_FailedToAchieveTargetCallback(kind, target, reached); });
        myEngine->setLightnessMode(true);
    }

    const std::int16_t code = myEngine->mSetupPatches(hostContext(), &patchCount, myPatches, false, false);
    if (code != 0) return code;

    std::fill(std::begin(profileOptions), std::end(profileOptions), false);
    std::memset(mySettings.settingsName, 0, sizeof mySettings.settingsName);
    mySettings.monitor = DisplayControlRecord{};
    std::memset(&mySettings.record, 0, sizeof mySettings.record);
    mySettings.noLuminanceTarget = 0;
    mySettings.luminanceTarget = 0;
    ownProfile = false;
    setPascal(mySettings.settingsName, "Default");
    mySettings.loadedProfileId = 0;

    // Room for three channels of 256 entries. The values are dropped, since the read only tests
    // whether the ramp is readable; a failure is reported through videoLutReadable and does not
    // change the return code.
    std::uint16_t ramp[768];
    const bool readable = getDisplayGammaRamp(getDisplayIDFromIndex(displayIndex), ramp) == 0;
    if (videoLutReadable) *videoLutReadable = readable ? 1 : 0;
    return code;
}

std::int16_t Display_Calibrator::slot3() { return 0; }
void Display_Calibrator::slot5() {}
std::int16_t Display_Calibrator::slot17() { return 0; }
// finishCalibrationEngine(false) calls this while calibrating is set and ignores the result.
std::int16_t Display_Calibrator::slot55() { return 0; }

// Prepares one run in a fixed order: fill the record, find the chromaticity correction, set up
// patches and black, store the luminance target, reset the curves, choose the patch range, then
// set the white and the start mark. An error from the patch set-up or a curve step ends it early
// with that code, leaving the record already filled.
std::int16_t Display_Calibrator::DoCalInitialize(CalibrationSetup s)
{
    if (!myEngine) return -1;
    myLog.print("CONTRAST RATIO=%d\n", s.contrastRatio);
    (void)lookupDisplayParams(displayName, getDisplayRectFromIndexTopDown(displayIndex));

    calibrationRecord& r = mySettings.record;
    r.version = 1;
    r.dateTime = 0;
    r.whiteGammaCode = s.toneMethod;
    r.whiteGammaValue = s.gamma;
    r.whiteColTempCode = s.whiteCode;
    r.whiteDoMaxLuminance = s.luminance < 0;
    r.chromaticityCorrectionX = r.chromaticityCorrectionY = 0;
    r.whiteTargetx = float(s.whiteX);
    r.whiteTargety = float(s.whiteY);
    r.whiteTargetY = s.luminance;
    r.whiteAdjustR = r.whiteAdjustG = r.whiteAdjustB = 0;
    // getMeasuredWhite hands out the before values as they stand, so it returns -1 for X, Y and Z
    // until something replaces them.
    r.whiteBeforeCalibX = r.whiteBeforeCalibY = r.whiteBeforeCalibZ = -1;
    r.whiteAfterCalibX = r.whiteAfterCalibY = r.whiteAfterCalibZ = -1;
    r.blackDoRelative = s.relativeBlack;
    r.blackUseContrast = s.contrastRatio >= 1;
    r.blackContrastRatio = float(s.contrastRatio);
    // A positive black luminance rules out the minimum-luminance mode: 0.3 gives false whatever
    // relativeBlack says, while 0 takes over the value of relativeBlack.
    r.blackDoMinLuminance = s.blackLuminance <= 0 ? s.relativeBlack : false;
    r.blackTargetx = float(s.whiteX);
    r.blackTargety = float(s.whiteY);
    r.blackTargetY = s.blackLuminance;
    r.blackBeforeCalibX = r.blackBeforeCalibY = r.blackBeforeCalibZ = -1;
    r.blackAfterCalibX = r.blackAfterCalibY = r.blackAfterCalibZ = -1;

    // Must follow the assignments above, which zero the two chromaticity correction fields that
    // this call fills.
    locateDisplayRect(s.whiteCode);

    calibrationName = calibrationNameCopy = s.calibrationName;
    newProfileDescription = s.profileDescription;
    displaySerial = s.displaySerial;

    void* context = hostContext();
    if (const std::int16_t code = myEngine->mSetupPatches(context, &patchCount, myPatches, false, false); code != 0)
        return code;

    myEngine->mBlackSetup(s.relativeBlack, s.blackLuminance, s.contrastRatio);
    r.whiteGammaCode = s.toneMethod;
    r.whiteTargetx = float(s.whiteX);
    r.whiteTargety = float(s.whiteY);
    r.whiteGammaValue = s.gamma;
    myEngine->setLightnessMode(s.lightness);

    // Exactly -1 stands for no luminance target: the flag becomes 1 and the stored target 0. A
    // value such as 120 clears the flag and is stored as it is.
    if (s.luminance == -1.0f) {
        mySettings.noLuminanceTarget = 1;
        mySettings.luminanceTarget = 0;
    } else {
        mySettings.noLuminanceTarget = 0;
        mySettings.luminanceTarget = s.luminance;
    }
    luminanceTargetFloat = float(mySettings.luminanceTarget);

    // A run that only measures must not adjust the display, so measureOnly overrides a request for
    // hardware calibration. The monitor plug-in is told in both cases, which also switches off a
    // setting left from an earlier run.
    hardwareCalibration = s.hardwareCalibration && !s.measureOnly;
    if (myEngine->fMonitorPlugin) myEngine->fMonitorPlugin->useDDC(hardwareCalibration ? 1 : 0);
    measureOnly = s.measureOnly;

    if (!s.measureOnly && !s.noCurveReset) {
        // The copy comes before the reset; in the reverse order it would be taken from the curve
        // after its reset. Hardware calibration starts between the two, and the channel curves are
        // reset last.
        if (const std::int16_t code = myEngine->mCopyGreyCurve(greyCurveSlot); code != 0) return code;
        if (hardwareCalibration) myEngine->mCalibrationStart(mySettings.noLuminanceTarget);
        if (const std::int16_t code = myEngine->mResetGreyCurve(); code != 0) return code;
        if (const std::int16_t code = myEngine->mResetChannelCurves(context); code != 0) return code;
    }

    // Replaces the patchCount from mSetupPatches with the limit for this kind of run. startIndex
    // must be known before setStartColor at the end, and nextColor stops when the mark reaches
    // patchCount.
    myEngine->mGetPatchRange(s.measureOnly ? 1 : 2, &startIndex, &patchCount);
    for (int i = 0; i < 4; ++i) profileOptions[i] = s.options[i];

    myLog.print("setting wp with mSetWhitePoint in DoCalInitialize: %f %f\n", s.whiteX, s.whiteY);
    // Has to run before the copy below, so that targetWhiteXYZ takes the engine's white as it
    // stands after the new white point was set.
    setWhiteTarget(float(s.whiteX), float(s.whiteY), s.whiteCode);
    std::copy(myEngine->fWhiteXYZ, myEngine->fWhiteXYZ + 3, targetWhiteXYZ);
    return setStartColor();
}

// Takes no reading: it returns the white stored in the record as measured before calibration, and
// derives xyY from it.
std::int16_t Display_Calibrator::getMeasuredWhite(float xyz[3], float xyY[3])
{
    if (!myEngine) return -1;
    const calibrationRecord& r = mySettings.record;
    xyz[0] = r.whiteBeforeCalibX;
    xyz[1] = r.whiteBeforeCalibY;
    xyz[2] = r.whiteBeforeCalibZ;
    XYZ2xyY(xyz[0], xyz[1], xyz[2], &xyY[0], &xyY[1], &xyY[2]);
    return 0;
}

std::int16_t Display_Calibrator::getPatchColor(float rgb[3], std::int32_t* index)
{
    // Reads previousMark, the patch that the last step moved away from, whereas
    // getCalibrationPatch reads currentMark.
    const std::int32_t at = previousMark;
    if (at < 0 || std::size_t(at) >= myPatches.size()) return -1;
    const PatchRGB16& p = myPatches[std::size_t(at)];
    // Dividing by 257 maps 16 bits onto the 0 to 255 scale exactly at both ends: 65535 / 257 =
    // 255, and 32896 / 257 = 128.
    rgb[0] = p.r / 257.0f;
    rgb[1] = p.g / 257.0f;
    rgb[2] = p.b / 257.0f;
    if (index) *index = at;
    return 0;
}

std::int16_t Display_Calibrator::getCalibrationPatch(float rgb[3], float xyz[3], float lab[3], std::int32_t* mark,
                                                     std::int32_t* count, bool* measuredPoint)
{
    if (!myEngine) return -1;
    const std::int32_t at = currentMark;
    // A mark outside the list leaves rgb as the caller passed it, but the last XYZ and Lab are
    // still copied and the call returns 0. Callers that step past the end should therefore compare
    // mark with count.
    if (at >= 0 && std::size_t(at) < myPatches.size()) {
        const PatchRGB16& p = myPatches[std::size_t(at)];
        rgb[0] = p.r / 257.0f;
        rgb[1] = p.g / 257.0f;
        rgb[2] = p.b / 257.0f;
    }
    std::copy(myEngine->fLastXYZ, myEngine->fLastXYZ + 3, xyz);
    std::copy(myEngine->fLastLab, myEngine->fLastLab + 3, lab);
    if (mark) *mark = at;
    if (count) *count = patchCount;
    if (measuredPoint)
        *measuredPoint = at == 0 || at == 33 || at == 34 || (at >= kGrayIterateStart && at <= kGrayIterateEnd);
    return 0;
}

// The list counterpart of getPatchColor, shared by the native and primaries lists; name serves the
// log. Entries are floats on the 16-bit scale, so each is cut to a whole code first: 300.9 becomes
// 300 and then about 1.167.
std::int16_t Display_Calibrator::listPatchColor(const std::vector<PatchRGBf>& list, const char* name, float rgb[3])
{
    myLog.print("%s patchescount=%d colorindex=%d\n", name, int(list.size()), int(previousMark));
    if (previousMark < 0 || std::size_t(previousMark) >= list.size()) return -1;
    const PatchRGBf& p = list[std::size_t(previousMark)];
    rgb[0] = truncatedU16(p.r) / 257.0f;
    rgb[1] = truncatedU16(p.g) / 257.0f;
    rgb[2] = truncatedU16(p.b) / 257.0f;
    return 0;
}

// Returns 0 for a mark inside the list, 0xFFFF for a mark outside it or an empty list, and -1
// without an engine. As a 32-bit value 0xFFFF is 65535 and so differs from -1, but narrowed to a
// signed 16-bit value the two look the same. An empty list leaves rgb unwritten.
std::int32_t Display_Calibrator::listPatch(const std::vector<PatchRGBf>& list, float rgb[3], float xyz[3],
                                           float lab[3], std::int32_t* mark, std::int32_t* count, bool* measuredPoint)
{
    if (!myEngine) return -1;
    std::int32_t result = 0;
    std::int32_t at = currentMark;
    if (!list.empty()) {
        if (at < 0 || std::size_t(at) >= list.size()) {
            // Past the end the last entry stands in, and the low word says so.
            at = std::int32_t(list.size()) - 1;
            result = 0xFFFF;
        }
        const PatchRGBf& p = list[std::size_t(at)];
        rgb[0] = truncatedU16(p.r) / 257.0f;
        rgb[1] = truncatedU16(p.g) / 257.0f;
        rgb[2] = truncatedU16(p.b) / 257.0f;
    } else {
        result = 0xFFFF;
    }
    std::copy(myEngine->fLastXYZ, myEngine->fLastXYZ + 3, xyz);
    std::copy(myEngine->fLastLab, myEngine->fLastLab + 3, lab);
    // Reports the real mark, not the entry that stood in for it: with five entries and currentMark
    // 5, rgb comes from entry 4 while mark and count are both 5.
    if (mark) *mark = currentMark;
    if (count) *count = std::int32_t(list.size());
    if (measuredPoint) *measuredPoint = false;
    return result;
}

std::int16_t Display_Calibrator::DoGetMeasuredColorNative(float rgb[3])
{
    return listPatchColor(nativePatches, "DoGetMeasuredColorNative", rgb);
}

std::int32_t Display_Calibrator::getNativePatch(float rgb[3], float xyz[3], float lab[3], std::int32_t* mark,
                                                std::int32_t* count, bool* measuredPoint)
{
    return listPatch(nativePatches, rgb, xyz, lab, mark, count, measuredPoint);
}

std::int16_t Display_Calibrator::getPrimariesPatchColor(float rgb[3])
{
    return listPatchColor(primariesPatches, "getPrimariesPatchColor", rgb);
}

std::int32_t Display_Calibrator::getPrimariesPatch(float rgb[3], float xyz[3], float lab[3], std::int32_t* mark,
                                                   std::int32_t* count, bool* measuredPoint)
{
    return listPatch(primariesPatches, rgb, xyz, lab, mark, count, measuredPoint);
}

std::int16_t Display_Calibrator::setWhiteTarget(float x, float y, std::int32_t whiteCode)
{
    if (!myEngine) return -1;
    // DoCalInitialize has already stored this code in the record; writing it here keeps the record
    // in step when the white is changed on its own.
    mySettings.record.whiteColTempCode = whiteCode;
    whiteTargetXY[0] = x;
    whiteTargetXY[1] = y;
    return myEngine->mSetWhitePoint(x, y);
}

// With begin set, marks the run as calibrating, then steps the gains, copies the grey curve and
// resets the grey and channel curves, in that order. Without it, calls slot55 if a run was begun.
// The calibrating flag stays set here; cancelMeasuring clears it.
std::int16_t Display_Calibrator::finishCalibrationEngine(bool begin)
{
    if (!myEngine) return -1;
    if (begin) {
        calibrating = true;
        myEngine->mGainsStep();
        myEngine->mCopyGreyCurve(greyCurveSlot);
        myEngine->mResetGreyCurve();
        myEngine->mResetChannelCurves(hostContext());
    } else if (calibrating) {
        slot55();
    }
    return 0;
}

// The native, primaries and gamut starts differ only in the name they log; all three then go
// through startNextMeasurement.
std::int16_t Display_Calibrator::startMeasurementLogged(const char* name)
{
    myLog.print("%s fCurColor=%d fStartColor=%d\n", name, int(currentMark), int(startIndex));
    return startNextMeasurement();
}

std::int16_t Display_Calibrator::DoStartMeasurementNative() { return startMeasurementLogged("DoStartMeasurementNative"); }
std::int16_t Display_Calibrator::DoStartMeasurementPrimaries()
{
    return startMeasurementLogged("DoStartMeasurementPrimaries");
}
std::int16_t Display_Calibrator::DoStartMeasurementGamut() { return startMeasurementLogged("DoStartMeasurementGamut"); }

std::int16_t Display_Calibrator::setStartColor()
{
    // Setting both marks lets getPatchColor return the start patch before any step has been made.
    currentMark = previousMark = std::int16_t(startIndex);
    myLog.print("START COLOR is: %d\n", startIndex);
    return 0;
}

void Display_Calibrator::showPatch(std::int32_t index)
{
    // Hands the patch to the engine as its current RGB. An index outside myPatches is ignored, so
    // the engine keeps the colour it had.
    if (!myEngine || index < 0 || std::size_t(index) >= myPatches.size()) return;
    const PatchRGB16& p = myPatches[std::size_t(index)];
    myEngine->fCurrentRGB[0] = p.r / 257.0f;
    myEngine->fCurrentRGB[1] = p.g / 257.0f;
    myEngine->fCurrentRGB[2] = p.b / 257.0f;
}

// Advances first and then shows the new patch, leaving previousMark on the one just finished. With
// patchCount 3 and the mark at 0, two calls show patches 1 and 2, and the third moves the mark to
// 3 and sets done. done is not cleared here, so the caller must start it at false.
std::int16_t Display_Calibrator::nextColor(bool* done)
{
    previousMark = currentMark;
    currentMark = std::int16_t(currentMark + 1);
    if (currentMark < patchCount) {
        showPatch(currentMark);
    } else if (done) {
        *done = true;
    }
    return 0;
}

// Shows the entry at the current mark and then advances, the reverse of nextColor. With two
// entries and the mark at 0, two calls show entries 0 and 1; the third sets done, and the marks
// still move on, to 2 and 3.
std::int16_t Display_Calibrator::nextListColor(const std::vector<PatchRGBf>& list, bool* done)
{
    if (currentMark >= 0 && std::size_t(currentMark) < list.size()) {
        const PatchRGBf& p = list[std::size_t(currentMark)];
        const PatchRGB16 patch{truncatedU16(p.r), truncatedU16(p.g), truncatedU16(p.b)};
        // showPatch reads from myPatches, so the list entry is copied there first and the vector
        // grows when the list is longer. This overwrites the calibration patch at the same index.
        if (std::size_t(currentMark) >= myPatches.size()) myPatches.resize(std::size_t(currentMark) + 1);
        myPatches[std::size_t(currentMark)] = patch;
        showPatch(currentMark);
    } else if (done) {
        *done = true;
    }
    previousMark = currentMark;
    currentMark = std::int16_t(currentMark + 1);
    return 0;
}

std::int16_t Display_Calibrator::nextNativeColor(bool* done) { return nextListColor(nativePatches, done); }
std::int16_t Display_Calibrator::nextPrimariesColor(bool* done) { return nextListColor(primariesPatches, done); }
std::int16_t Display_Calibrator::nextGamutColor(bool* done) { return nextListColor(gamutPatches, done); }

// Returns the patches on the 16-bit scale, not divided by 257. That is the scale setPatchColors
// takes, and a float holds every 16-bit integer exactly, so a round trip changes nothing.
std::int16_t Display_Calibrator::getPatchColors(std::vector<PatchRGBf>& out)
{
    out.clear();
    for (const PatchRGB16& p : myPatches) out.push_back({float(p.r), float(p.g), float(p.b)});
    return 0;
}

std::int16_t Display_Calibrator::setPatchColors(const std::vector<PatchRGBf>& colours)
{
    // An empty list means keep the present patches. A list that is accepted replaces the patches
    // and patchCount, but startIndex and both marks stay where they were.
    if (colours.empty()) return 0;
    myPatches.clear();
    for (const PatchRGBf& p : colours) myPatches.push_back({truncatedU16(p.r), truncatedU16(p.g), truncatedU16(p.b)});
    patchCount = std::int32_t(myPatches.size());
    return 0;
}

// Installs a list and shows its first entry. The step function must be the one that walks this
// same list. An empty list is accepted: the step then shows nothing, and its done flag is dropped.
std::int16_t Display_Calibrator::replaceList(std::vector<PatchRGBf>& list, const std::vector<PatchRGBf>& colours,
                                             std::int16_t (Display_Calibrator::*step)(bool*))
{
    list = colours;
    startIndex = 0;
    currentMark = 0;
    patchCount = std::int32_t(list.size());
    bool done = false;
    const std::int16_t code = (this->*step)(&done);
    // The step above moved currentMark to 1; rewinding both marks to 0 makes the first measurement
    // belong to entry 0, and the next step shows entry 0 again before advancing.
    currentMark = previousMark = std::int16_t(startIndex);
    return code;
}

std::int16_t Display_Calibrator::setNativePatches(const std::vector<PatchRGBf>& colours)
{
    return replaceList(nativePatches, colours, &Display_Calibrator::nextNativeColor);
}

std::int16_t Display_Calibrator::setPrimariesPatches(const std::vector<PatchRGBf>& colours)
{
    return replaceList(primariesPatches, colours, &Display_Calibrator::nextPrimariesColor);
}

std::int16_t Display_Calibrator::setGamutPatches(const std::vector<PatchRGBf>& colours)
{
    return replaceList(gamutPatches, colours, &Display_Calibrator::nextGamutColor);
}

// Each of these three setters raises its own flag and lowers the other two, so the modes exclude
// one another.
void Display_Calibrator::setNativeMode() { modeFlags[0] = true, modeFlags[1] = modeFlags[2] = false; }
void Display_Calibrator::setPrimariesMode() { modeFlags[1] = true, modeFlags[0] = modeFlags[2] = false; }
void Display_Calibrator::setGamutMode() { modeFlags[2] = true, modeFlags[0] = modeFlags[1] = false; }

std::int16_t Display_Calibrator::cancelMeasuring()
{
    myLog.print("CANCEL MEASURING, reload PROFILe\n");
    whiteTaken = false;
    // calibrating is still set while the display settings are loaded and is cleared afterwards
    // whatever the code, so a failed load also ends the run.
    const std::int16_t code = LoadDisplaySettings();
    calibrating = false;
    return code;
}

void Display_Calibrator::blackPatchHook(const float*) {}

std::int16_t Display_Calibrator::applyChannelOffsets()
{
    // Dropping all three curves first means a failure leaves no old ones behind: if the second
    // init fails, curve 0 is new, curves 1 and 2 are null, and offsetsApplied is unchanged.
    for (auto& curve : channelCurves) curve.reset();
    for (auto& curve : channelCurves) {
        std::int16_t status = 0;
        auto fresh = std::make_unique<ToneCurve>();
        fresh->init(0, 1.0f, 256, 255, &status);
        if (status != 0) return status;
        curve = std::move(fresh);
    }
    // Without an engine the new curves are kept and 0 is returned, but offsetsApplied is not set.
    if (!myEngine) return 0;
    // The engine gets plain pointers; channelCurves still owns the curves, so the next call to
    // this method destroys them.
    ToneCurve* const curves[3] = {channelCurves[0].get(), channelCurves[1].get(), channelCurves[2].get()};
    myEngine->mSetChannelOffsets(curves, channelOffsets[0], channelOffsets[1], channelOffsets[2]);
    offsetsApplied = true;
    return 0;
}

// Asks the engine for its present channel maxima. The outputs are not written when there is no
// engine.
std::int16_t Display_Calibrator::GetCurveEndpoints(float* r, float* g, float* b)
{
    if (!myEngine) return -1;
    float maxima[3];
    myEngine->mGetChannelMaxima(maxima);
    *r = maxima[0];
    *g = maxima[1];
    *b = maxima[2];
    return 0;
}

// Returns stored values without asking the engine: the end points that refreshCurveEndpoints
// fills, and the channel offsets that applyChannelOffsets passes on.
std::int16_t Display_Calibrator::GetWPAdjustInfo(float* r, float* g, float* b, float* dr, float* dg, float* db)
{
    *r = curveEndPoints[0];
    *g = curveEndPoints[1];
    *b = curveEndPoints[2];
    *dr = channelOffsets[0];
    *dg = channelOffsets[1];
    *db = channelOffsets[2];
    return 0;
}

std::int16_t Display_Calibrator::setChannelMaxima(float r, float g, float b)
{
    if (!myEngine) return -1;
    myEngine->mSetChannelMaxima(hostContext(), r, g, b);
    return 0;
}

std::int16_t Display_Calibrator::setDataFilePaths(const char* displayControl, const char* ddc, const char* third,
                                                  const char* profDetails)
{
    if (!myEngine) return -1;
    myEngine->mSetDataPaths(displayControl, ddc, third, profDetails);
    return 0;
}

std::int16_t Display_Calibrator::refreshCurveEndpoints()
{
    // The settings are loaded before the maxima are read, so the end points describe the curves
    // after the load. Without an engine, GetCurveEndpoints writes nothing and the record receives
    // the earlier end points.
    LoadDisplaySettings();
    GetCurveEndpoints(&curveEndPoints[0], &curveEndPoints[1], &curveEndPoints[2]);
    calibrationRecord& r = mySettings.record;
    r.whiteOriginR = curveEndPoints[0];
    r.whiteOriginG = curveEndPoints[1];
    r.whiteOriginB = curveEndPoints[2];
    r.whiteAdjustR = channelOffsets[0];
    r.whiteAdjustG = channelOffsets[1];
    r.whiteAdjustB = channelOffsets[2];
    return 0;
}

// Adds up a chromaticity correction from two optional sources, the display database and a
// correction file, then stores it in the record and applies it. If neither source contributes, the
// correction is 0, 0 and is still applied, replacing an earlier one.
std::int16_t Display_Calibrator::locateDisplayRect(std::int32_t whiteCode)
{
    const myLogger log(myLoggerSettings{"Display_Calibrator", {}, true, {}, 0});
    log.print("locating display rect of index=%d\n", displayIndex);
    const DisplayRect rect = getDisplayRectFromIndexTopDown(displayIndex);
    const std::optional<displayParamsEntry> entry = lookupDisplayParams(displayName, rect);
    float dx = 0, dy = 0;
    // The lamp correction applies to white code 1 alone and needs a database entry with a positive
    // lampX. Lamp values are in ten-thousandths: lampX 3400 and lampY 3500 give dx = 0.3457 - 0.34
    // = 0.0057 and dy = 0.3585 - 0.35 = 0.0085.
    if (whiteCode == 1 && entry && entry->lampX > 0) {
        dx = 0.3457f - entry->lampX / 10000.0f;
        dy = 0.3585f - entry->lampY / 10000.0f;
    }
    if (!correctionFile.empty()) {
        // A file that cannot be opened is passed over without an error. Its numbers add to the
        // lamp correction and do not replace it: 0.001 on top of 0.0057 gives 0.0067.
        if (std::FILE* file = fileOpenUtf8(correctionFile.c_str(), "r")) {
            float fx = 0, fy = 0;
            // Two numbers, or nothing: a half-read file adds nothing.
            if (std::fscanf(file, "%f %f", &fx, &fy) == 2 && std::isfinite(fx) && std::isfinite(fy)) {
                dx += fx;
                dy += fy;
            }
            std::fclose(file);
        }
    }
    mySettings.record.chromaticityCorrectionX = dx;
    mySettings.record.chromaticityCorrectionY = dy;
    setChromaticityOffset(dx, dy);
    return 0;
}

} // namespace orvane
