// The measuring steps: what each patch of the calibration list means, the
// white with its spectral check, the hardware adjustments and the measuring
// slots of the patch lists.

#include <algorithm>
#include <cstring>

#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/engine/MeasuringPath.h"
#include "calibration/engine/detail/EngineDebug.h"
#include "colour/Colorimetry.h"
#include "foundation/Path.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/monitors/UUPluginMonitor.h"
#include "spectral/CIEData.h"
#include "spectral/CIEFile.h"
#include "spectral/Spectrum.h"

namespace orvane {

namespace {

// A reading that keeps failing without an error code must not hold the step
// for ever; the measuring path already retries inside each call.
constexpr int kMaxIncompleteReadings = 8;

// A null plugin counts as one without the feature, so the callers below can test a feature without
// a null check of their own.
bool has(UUPluginMonitor* plugin, int feature) { return plugin && plugin->hasFeature(feature); }

// The folder of a path: the text up to its last "/", empty without one.
std::string folderOf(const std::string& path)
{
    // The slash stays on the result, so a file name can be appended directly, and a caller that
    // wants the next folder up has to cut it off first.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The spectrum as a one-row table written as "WhiteSpectrum.CIE".
bool writeSpectrumFile(const std::string& path, const SpectrumRecord& spectrum)
{
    CIEData table;
    // A failed allocation and a failed write both come back as false, on which measureWhite skips
    // its comparison and carries on.
    if (table.allocate(1) != 0) return false;
    table.colourSpace = kSigXYZ;
    table.spectral = 1;
    table.patches[0].spectrum = spectrum;
    std::snprintf(table.patches[0].name, sizeof table.patches[0].name, "White");
    return table.writeReferenceFile(path, 0x0002 | 0x0004, -1, nullptr) == 0;
}

} // namespace

// Takes the sensor's text as it stands at the moment of the call and replaces the former one, so
// it belongs directly after the call that failed.
void Display_Calibrator::copyMeasuringError() { lastErrorText = measurementSensor::instance().lastErrorText(); }

// Hands the code back unchanged, so that a step can return its result through here in one
// expression. Cancellation alone stops the measuring and sets done; with any other code, 0
// included, done keeps the value the caller gave it.
std::int16_t Display_Calibrator::cancelOn(std::int16_t code, bool* done)
{
    if (code == engineCode::cancelled) {
        if (done) *done = true;
        cancelMeasuring();
    }
    return code;
}

// Runs whatever has to precede the patch at currentMark and then starts that patch's measurement;
// the reading is fetched separately, for instance by measurePatch. A step that returns a non-zero
// code ends the call before the start, so the patch is not begun on a display whose adjustment
// failed or was cancelled.
std::int16_t Display_Calibrator::DoMeasurement(bool validate)
{
    lastErrorText.clear();
    if (!myEngine) return -1;
    if (validate) return doMeasureValidate();
    // Tone method 4 leaves out the second white and the greys, while measureWhite runs its white
    // step for it even in a measure-only run.
    const std::int32_t toneMethod = mySettings.record.whiteGammaCode;
    if (currentMark == startIndex) {
        if (const std::int16_t code = doFirstWhite(); code != 0) return code;
    }
    if (currentMark == 33 && !measureOnly && toneMethod != 4) {
        if (const std::int16_t code = doSecondWhite(); code != 0) return code;
    }
    if (currentMark >= kGrayIterateStart && currentMark <= kGrayIterateEnd && !measureOnly && toneMethod != 4) {
        if (const std::int16_t code = doGrays(); code != 0) return code;
    }
    const std::int16_t code = startNextMeasurement();
    if (code != 0) copyMeasuringError();
    return code;
}

// Validation uses neither the hardware adjustments nor the second white nor the greys: the white
// is measured at the first mark, and other marks just get their start.
std::int16_t Display_Calibrator::doMeasureValidate()
{
    if (currentMark == startIndex) {
        float luminance = 0;
        bool done = false;
        if (const std::int16_t code = measureWhite(&luminance, &done); code != 0) return code;
    }
    const std::int16_t code = startNextMeasurement();
    if (code != 0) copyMeasuringError();
    return code;
}

// Settles the hardware before the white is measured, because the white taken at the end becomes
// the reference for what follows. The order is brightness, contrast, gains, each only if the
// plugin has the feature, and a failing step ends the sequence.
std::int16_t Display_Calibrator::doFirstWhite()
{
    if (!myEngine) return -1;
    UUPluginMonitor* plugin = myEngine->fMonitorPlugin;
    if (has(plugin, monitorFeature::canSetBrightness) && !has(plugin, monitorFeature::brightness))
        plugin->setBrightness(100);
    if (hardwareCalibration) {
        bool done = false;
        if (has(plugin, monitorFeature::brightness))
            if (const std::int16_t code = adjustBrightness(&done); code != 0) return code;
        if (has(plugin, monitorFeature::contrast))
            if (const std::int16_t code = adjustContrast(&done); code != 0) return code;
        // With white code 6 measureWhite adopts the measured white as the target, so there is no
        // other white for the gains to aim at.
        if (has(plugin, monitorFeature::gains) && mySettings.record.whiteColTempCode != 6) {
            const std::int16_t code = adjustGains(&done);
            // A target the gains cannot reach is tolerated: the run goes on with the white the
            // display does give. Other codes, cancellation among them, end the step.
            if (code != 0 && code != engineCode::targetNotReachable) return code;
        }
    }
    float luminance = 0;
    bool done = false;
    return measureWhite(&luminance, &done);
}

// Builds the tone curve from the measured greys first and sets the white afterwards, since
// mSetGammaAdjust reshapes the grey curve and the channel maxima that the white step then starts
// from. On a resumed run the tone curve is left as it is.
std::int16_t Display_Calibrator::doSecondWhite()
{
    if (!myEngine) return -1;
    // Here -1 stands for no accepted value, so an answer from an earlier run cannot be taken for
    // one given in this run.
    acceptedBlackLuminance = -1;
    acceptedContrastRatio = -1;
    void* context = hostContext();
    if (!resume)
        if (const std::int16_t code = myEngine->mSetGammaAdjust(context, mySettings.record.whiteGammaValue); code != 0)
            return code;
    startNextMeasurement();
    bool measured = false;
    measureColorOnce(myEngine->fLastXYZ, &measured);
    float chosen[3] = {};
    // A luminance of 0 tells the white step that there is no luminance target; measureWhite uses
    // the same convention.
    const float luminance = mySettings.noLuminanceTarget ? 0.0f : float(mySettings.luminanceTarget);
    const std::int16_t code = myEngine->mSetWhite(context, targetWhiteXYZ, chosen, luminance, resume);
    if (code == 0) {
        // From here on fLastXYZ holds the engine's Lab white and no longer the reading taken
        // above.
        std::copy(myEngine->fLabWhite, myEngine->fLabWhite + 3, myEngine->fLastXYZ);
        return code;
    }
    copyMeasuringError();
    return code;
}

// Balances one grey per call. The index counts up from kGrayIterateStart, and mSetGray turns it
// round: index 0 is the highest curve point it handles and the index at kGrayIterateEnd is point
// 0, the black. The marks must therefore run upwards, because each balanced point resets all
// points below it.
std::int16_t Display_Calibrator::doGrays()
{
    if (!myEngine) return -1;
    const std::int16_t code = myEngine->mSetGray(hostContext(), myEngine->fWhiteXYZ, currentMark - kGrayIterateStart);
    if (code != 0) {
        copyMeasuringError();
        return code;
    }
    // DDC_useSpecialFeatures sits at word 6 of the settings block's hardware values.
    if (currentMark == kGrayIterateEnd && mySettings.monitor.plugin[6] != 0 && myEngine->fMonitorPlugin) {
        float gains[3], brightness = 0, level = 0;
        myEngine->fMonitorPlugin->endRGB(gains, &brightness, &level);
    }
    return 0;
}

// Shows the white and reads it the given number of times, leaving the last reading in xyz; with
// two readings the first is overwritten. It uses myEngine without a test, so callers check it
// beforehand.
std::int16_t Display_Calibrator::takeWhite(float xyz[3], int readings)
{
    whiteTaken = true;
    showPatch(startIndex);
    for (int taken = 0; taken < readings; ++taken) {
        // A start for each reading: a Spyder, an i1Pro or an EIZO sensor
        // measures once per start (the second reading failed "not measuring").
        if (const std::int16_t code = startNextMeasurement(); code != 0) {
            copyMeasuringError();
            return code;
        }
        // Leaves 200 ms between the start and the first attempt to read.
        engineClock().sleepMilliseconds(200);
        bool measured = false;
        SpectrumRecord spectrum;
        // Repeats the read, not the start, while the sensor reports an incomplete measurement. An
        // error code leaves at once with the sensor's text; eight incomplete attempts end in
        // readFailed below.
        for (int attempt = 0; !measured && attempt < kMaxIncompleteReadings; ++attempt) {
            if (const std::int16_t code = measureColor(xyz, &measured, &spectrum); code != 0) {
                copyMeasuringError();
                return code;
            }
        }
        if (!measured) return measureCode::readFailed;
        const float* c = myEngine->fCurrentRGB;
        myLog.print("GOT MEASUREMENT: %f %f %f for color %f %f %f\n", double(xyz[0]), double(xyz[1]), double(xyz[2]),
                    double(c[0]), double(c[1]), double(c[2]));
    }
    return 0;
}

// Measures the white twice, derives the reference white from it, runs the white step where one is
// due, and then measures again, because that step may have changed the display. The second
// measurement is the one stored for the patch. Through done it reports failure, not completion: it
// is set to true on errors up to the storing and otherwise left alone.
std::int16_t Display_Calibrator::measureWhite(float* luminance, bool* done)
{
    if (!myEngine) return -1;
    if (currentMark != startIndex) {
        if (done) *done = true;
        return -1;
    }
    float white[3] = {};
    if (const std::int16_t code = takeWhite(white, 2); code != 0) {
        if (done) *done = true;
        return code;
    }
    calibrationRecord& r = mySettings.record;
    // These values are taken before mSetWhite below, so they describe the white this method found.
    r.whiteBeforeCalibX = white[0];
    r.whiteBeforeCalibY = white[1];
    r.whiteBeforeCalibZ = white[2];

    calEngine& e = *myEngine;
    if (proofValidationMode) {
        ProfileStats stats;
        DoCollectProfStats(&stats);
        float x = 0, y = 0, Y = 0;
        XYZ2xyY(stats.white[0], stats.white[1], stats.white[2], &x, &y, &Y);
        // A y of 0 gives no chromaticity, and the white point set earlier then stays in force.
        if (y > 0) e.mSetWhitePoint(x, y);
        xyY2XYZ(e.fWhiteTarget[0], e.fWhiteTarget[1], white[1], &e.fWhiteXYZ[0], &e.fWhiteXYZ[1], &e.fWhiteXYZ[2]);
    } else {
        // Code 6 keeps the display's own white: its chromaticity becomes the conversion white and
        // its XYZ the target.
        if (r.whiteColTempCode == 6) {
            float Y = 0;
            XYZ2xyY(white[0], white[1], white[2], &e.fConversionWhite[0], &e.fConversionWhite[1], &Y);
            std::copy(white, white + 3, targetWhiteXYZ);
        }
        // The reference takes its chromaticity from the setting and its luminance from the
        // reading. With x 0.3457, y 0.3585 and a measured Y of 120, it becomes about 115.7, 120,
        // 99.0.
        xyY2XYZ(e.fConversionWhite[0], e.fConversionWhite[1], white[1], &e.fWhiteXYZ[0], &e.fWhiteXYZ[1],
                &e.fWhiteXYZ[2]);
    }
    std::copy(e.fWhiteXYZ, e.fWhiteXYZ + 3, e.fLabWhite);
    // Starts the proof readings afresh, so that measurePatch fills the table from its first entry
    // again.
    if (evaluationMode || proofValidationMode) proofCount = 0;

    // A run that begins at a later mark skips the white step, and so does a measure-only run
    // unless its tone method is 4.
    if (currentMark == 0 && (!measureOnly || r.whiteGammaCode == 4)) {
        if (targetWhiteXYZ[1] > 0) {
            // Brings the target to the measured luminance without changing its colour: a target Y
            // of 100 and a measured Y of 180 multiply all three values by 1.8. A target without
            // luminance is left alone, as it would divide by zero.
            const float k = white[1] / targetWhiteXYZ[1];
            for (float& v : targetWhiteXYZ) v *= k;
        }
        // Must be reset before mSetWhite, since the test after it reads anything other than -1 as
        // a luminance accepted during this call.
        acceptedWhiteLuminance = -1;
        notifyWhiteAdjust(1);
        float chosen[3] = {};
        const float target = mySettings.noLuminanceTarget ? 0.0f : float(mySettings.luminanceTarget);
        const std::int16_t code = e.mSetWhite(hostContext(), targetWhiteXYZ, chosen, target, true);
        lastWhiteResult = code;
        if (code != 0) {
            copyMeasuringError();
            if (done) *done = true;
            return code;
        }
        if (acceptedWhiteLuminance != -1) {
            // Both copies of the target change together: doSecondWhite reads the one in the
            // settings, adjustGains the float.
            mySettings.luminanceTarget = acceptedWhiteLuminance;
            luminanceTargetFloat = acceptedWhiteLuminance;
        }
    }

    // The white step may have altered the display, so the white is started and read anew.
    if (const std::int16_t code = startNextMeasurement(); code != 0) {
        copyMeasuringError();
        if (done) *done = true;
        return code;
    }
    bool measured = false;
    SpectrumRecord spectrum;
    for (int attempt = 0; !measured && attempt < kMaxIncompleteReadings; ++attempt) {
        // The pause comes before every attempt, the first included, so a sensor that stays
        // incomplete is given at least 800 ms in total.
        engineClock().sleepMilliseconds(100);
        if (const std::int16_t code = measureColor(e.fLastXYZ, &measured, &spectrum); code != 0) {
            copyMeasuringError();
            if (done) *done = true;
            cancelMeasuring();
            return code;
        }
        // A start above 0 is taken as the sign that the instrument delivered a spectrum. What
        // follows writes a file and log lines; a failure in it does not change the result of the
        // measurement.
        if (measured && spectrum.start > 0) {
            const std::string folder = folderOf(profilePath);
            // Cutting the final slash makes folderOf climb one level: for "/a/b/p.icc" the folder
            // is "/a/b/" and the one above "/a/". For "b/p.icc" nothing is left above, and the
            // comparison is skipped.
            const std::string above = folder.empty() ? std::string() : folderOf(folder.substr(0, folder.size() - 1));
            if (!folder.empty() && writeSpectrumFile(folder + "WhiteSpectrum.CIE", spectrum)) {
                CIEData reference;
                if (!above.empty() && CollectTheData(above + "WhiteSpectrum.CIE", reference) == 0 &&
                    reference.patchCount > 0) {
                    float xyzRef[3], labRef[3], xyzNow[3], labNow[3];
                    spectrumToXYZ_D50(&reference.patches[0].spectrum, xyzRef, labRef);
                    spectrumToXYZ_D50(&spectrum, xyzNow, labNow);
                    myLog.print("\nDeltaE2000 between White Reference and Current White = %f\n",
                                double(deltaE2000(labRef[0], labRef[1], labRef[2], labNow[0], labNow[1], labNow[2])));
                    SpectrumRecord now = spectrum;
                    myLog.print("Spectral RMS error between White Reference and Current White = %f\n\n",
                                double(spectrumDistance(&reference.patches[0].spectrum, &now)));
                }
            }
            // Without a spectrum the engine keeps the last one it had.
            e.fLastReading = spectrum;
        }
    }
    if (!measured) {
        if (done) *done = true;
        return measureCode::readFailed;
    }
    // A mark outside the list is stored as full white. A negative mark becomes a huge size_t in
    // the cast and takes the same way.
    const PatchRGB16 patch = std::size_t(currentMark) < myPatches.size() ? myPatches[std::size_t(currentMark)]
                                                                           : PatchRGB16{65535, 65535, 65535};
    const std::uint16_t rgb[3] = {patch.r, patch.g, patch.b};
    float lab[3];
    const std::int16_t code = e.mStorePatchMeasurement(rgb, e.fLastXYZ, lab, &spectrum, currentMark);
    if (luminance) *luminance = e.fLastXYZ[1];
    lastWhiteLuminance = e.fLastXYZ[1];
    // A validation's white lies past the patches the engine keeps readings of.
    const bool kept = currentMark < e.fNumCalPatches + e.fNumGridPatches;
    return kept ? code : std::int16_t(0);
}

// Reads the white until its luminance stops rising and returns the last reading, not the highest:
// 180, 185, 184 ends at the third and gives 184. It takes at most one reading more than the
// iteration limit, and incomplete ones count towards that.
std::int16_t Display_Calibrator::measureWhiteBefore(float xyz[3])
{
    if (!myEngine) return -1;
    float previous = 0;
    float last[3] = {-1, -1, -1};
    bool any = false;
    const int limit = calibrationLimits().maxAdjustIterations;
    for (int count = 0; count <= limit; ++count) {
        if (const std::int16_t code = startNextMeasurement(); code != 0) {
            copyMeasuringError();
            return code;
        }
        bool measured = false;
        float reading[3] = {};
        SpectrumRecord spectrum;
        if (const std::int16_t code = measureColor(reading, &measured, &spectrum); code != 0) {
            copyMeasuringError();
            return code;
        }
        if (!measured) continue;
        std::copy(reading, reading + 3, last);
        any = true;
        // Written as a negation so that a luminance that is not a number ends the loop too.
        if (!(reading[1] > previous)) break;
        previous = reading[1];
    }
    // Without a complete reading the result is still 0 and xyz stays untouched, so callers have to
    // initialise it. The copy in fWhiteBefore is what setGainsLoop works from later.
    if (any) {
        std::copy(last, last + 3, xyz);
        std::copy(last, last + 3, myEngine->fWhiteBefore);
    }
    return 0;
}

// --- hardware adjustment steps ----------------------------------------------

void Display_Calibrator::hostPatch(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    // The patch is given in 16 bits, while fCurrentRGB holds the 0 to 255 scale: 65535 / 257 is
    // 255 and 62258 / 257 is 242.25. Showing a patch by another route would leave fCurrentRGB
    // describing the former one.
    const std::uint16_t rgb[3] = {r, g, b};
    bool done = false;
    orvane::showPatch(rgb, &done);
    if (myEngine) {
        myEngine->fCurrentRGB[0] = r / 257.0f;
        myEngine->fCurrentRGB[1] = g / 257.0f;
        myEngine->fCurrentRGB[2] = b / 257.0f;
    }
}

std::int16_t Display_Calibrator::adjustBrightness(bool* done)
{
    if (!myEngine) return -1;
    if (currentMark != startIndex) {
        if (done) *done = true;
        return -1;
    }
    calEngine& e = *myEngine;
    float white[3];
    if (const std::int16_t code = takeWhite(white, 1); code != 0) return code;
    std::copy(white, white + 3, e.fLabWhite);
    // The braced list is evaluated whole and in order, so all three steps have run before the
    // first code is tested; the first non-zero one is returned.
    for (std::int16_t code : {e.mBrightnessStep(), e.mContrastStep(), e.mGainsStep()})
        if (code != 0) return cancelOn(code, done);
    hostPatch(12, 12, 12);
    engineClock().sleepMilliseconds(20);
    bool measured = false;
    float dark[3];
    startNextMeasurement();
    measureColorOnce(dark, &measured);
    hostPatch(38, 38, 38);
    float point[3] = {white[0], white[1], white[2]};
    return cancelOn(e.mAdjustLoop(point, white, 2, hardwareCalibration), done);
}

// Works like adjustBrightness but with grey patches of 5 and 15 percent: 3276 and 9830 of 65535.
std::int16_t Display_Calibrator::adjustBrightnessGreys(bool* done)
{
    if (!myEngine) return -1;
    if (currentMark != startIndex) {
        if (done) *done = true;
        return -1;
    }
    calEngine& e = *myEngine;
    float white[3];
    if (const std::int16_t code = takeWhite(white, 1); code != 0) return code;
    // With a luminance target the Lab white set earlier stays the reference; without one the white
    // just measured takes its place.
    if (mySettings.noLuminanceTarget) std::copy(white, white + 3, e.fLabWhite);
    for (std::int16_t code : {e.mBrightnessStep(), e.mContrastStep(), e.mGainsStep()})
        if (code != 0) return cancelOn(code, done);
    hostPatch(3276, 3276, 3276);
    engineClock().sleepMilliseconds(200);
    bool measured = false;
    float dark[3];
    startNextMeasurement();
    measureColorOnce(dark, &measured);
    hostPatch(9830, 9830, 9830);
    float point[3] = {white[0], white[1], white[2]};
    return cancelOn(e.mAdjustLoop(point, white, 3, hardwareCalibration), done);
}

// The reading of a 95 percent patch, 62258 of 65535, becomes the reference, and the loop then runs
// on full white. The two patches must differ, as the step compares the display's top end with the
// level just below it.
std::int16_t Display_Calibrator::adjustContrast(bool* done)
{
    if (!myEngine) return -1;
    calEngine& e = *myEngine;
    hostPatch(62258, 62258, 62258);
    if (const std::int16_t code = startNextMeasurement(); code != 0) {
        copyMeasuringError();
        return code;
    }
    bool measured = false;
    float reading[3] = {};
    if (const std::int16_t code = measureColorOnce(reading, &measured); code != 0) {
        copyMeasuringError();
        return code;
    }
    hostPatch(65535, 65535, 65535);
    float point[3] = {reading[0], reading[1], reading[2]};
    return cancelOn(e.mAdjustLoop(point, reading, 4, hardwareCalibration), done);
}

// Measures the white as it stands and lets the engine move the gains towards the luminance target.
std::int16_t Display_Calibrator::adjustGains(bool* done)
{
    if (!myEngine) return -1;
    calEngine& e = *myEngine;
    if (const std::int16_t code = e.mGainsStep(); code != 0) return cancelOn(code, done);
    hostPatch(65535, 65535, 65535);
    // Zeroed because measureWhiteBefore can succeed without writing a reading.
    float before[3] = {};
    if (const std::int16_t code = measureWhiteBefore(before); code != 0) return code;
    notifyWhiteAdjust(1);
    return cancelOn(e.mSetGains(hostContext(), before, luminanceTargetFloat, hardwareCalibration), done);
}

// Hands back the first value of the loop's point whatever the code, so value is also written after
// a failure or a cancellation. In contrast to cancelOn, cancelling here leaves done alone and
// stops the measuring only while a calibration is running.
std::int16_t Display_Calibrator::adjustLive(float* value, bool* done)
{
    if (!myEngine) return -1;
    if (currentMark != startIndex) {
        if (done) *done = true;
        cancelMeasuring();
        return -1;
    }
    float point[3] = {};
    const float reference[3] = {targetWhiteXYZ[0], targetWhiteXYZ[1], targetWhiteXYZ[2]};
    const std::int16_t code = myEngine->mAdjustLoop(point, reference, 5, hardwareCalibration);
    if (value) *value = point[0];
    if (code == engineCode::cancelled && calibrating) cancelMeasuring();
    return code;
}

std::int16_t Display_Calibrator::measureContinuously(bool* done)
{
    if (!myEngine) return -1;
    return cancelOn(myEngine->mMeasureContinuously(), done);
}

std::int16_t Display_Calibrator::adjustType1(bool* done)
{
    if (!myEngine) return -1;
    return cancelOn(myEngine->mAdjustGainsLive(hardwareCalibration), done);
}

// Repeats the gain step from the white in fWhiteBefore without measuring it again, so
// measureWhiteBefore has to have run first. The value given takes the place of the luminance
// target that adjustGains passes.
std::int16_t Display_Calibrator::setGainsLoop(double value, bool* done)
{
    if (!myEngine) return -1;
    float white[3] = {myEngine->fWhiteBefore[0], myEngine->fWhiteBefore[1], myEngine->fWhiteBefore[2]};
    return cancelOn(myEngine->mSetGains(hostContext(), white, float(value), hardwareCalibration), done);
}

// --- measuring slots 48 to 51 ----------------------------------------------

std::int16_t Display_Calibrator::measurePatch(int slot, SpectrumRecord* record, float xyz[3], float second[3],
                                              bool* measured, bool* done)
{
    // Reads the patch at currentMark, stores it and moves the list of its slot on. The flags and
    // the record may be null, in which case locals serve; xyz and second are written through and
    // must be given.
    if (!myEngine) return -1;
    calEngine& e = *myEngine;
    bool localMeasured = false, localDone = false;
    bool& isMeasured = measured ? *measured : localMeasured;
    bool& isDone = done ? *done : localDone;
    isMeasured = false;
    isDone = false;
    engineClock().sleepMilliseconds(slot == 48 ? 501 : 500);
    SpectrumRecord localRecord;
    SpectrumRecord& spectrum = record ? *record : localRecord;
    if (const std::int16_t code = measureColor(xyz, &isMeasured, &spectrum); code != 0) return code;
    // An incomplete reading is no error: measured stays false, nothing is stored and the list does
    // not move, so the same patch can be read again.
    if (!isMeasured) return 0;

    const PatchRGB16 patch = currentMark >= 0 && std::size_t(currentMark) < myPatches.size()
                                 ? myPatches[std::size_t(currentMark)]
                                 : PatchRGB16{};
    const bool black = patch.r == 0 && patch.g == 0 && patch.b == 0;
    // Applies to the main list of a calibration run, and comes before the reading is stored.
    if (slot == 48 && !evaluationMode && !proofValidationMode && black) blackPatchHook(xyz);

    const std::uint16_t rgb[3] = {patch.r, patch.g, patch.b};
    e.mStorePatchMeasurement(rgb, xyz, second, &spectrum, currentMark);

    if (slot == 48) {
        if (evaluationMode && resultSet) {
            // Rows lag one behind the marks because the white comes first: mark 5 fills row 4,
            // while marks 0 and 1 both give row 0. Rows past the end of the set are dropped.
            const std::int32_t row = std::max<std::int32_t>(currentMark - 1, 0);
            if (row < resultSet->patchCount) {
                CIEPatch& target = resultSet->patches[row];
                std::copy(xyz, xyz + 3, target.XYZ);
                XYZ2Lab(xyz, target.Lab, e.fWhiteXYZ);
            }
        } else if (proofValidationMode) {
            // Replaces the values the store call was given second for, so the caller receives Lab
            // relative to the engine's Lab white.
            XYZ2Lab(xyz, second, e.fLabWhite);
            // The table takes 32 entries. Later readings are not kept in it, but the list still
            // moves on.
            if (proofCount < 32) {
                qvlResultEntry& entry = proofReadings[proofCount++];
                std::memset(&entry, 0, sizeof entry);
                entry.rgb[0] = std::int16_t(patch.r);
                entry.rgb[1] = std::int16_t(patch.g);
                entry.rgb[2] = std::int16_t(patch.b);
                std::copy(xyz, xyz + 3, entry.xyz);
                std::copy(second, second + 3, entry.lab);
                std::copy(e.fCurrentRGB, e.fCurrentRGB + 3, entry.displayed);
                entry.deltaE = 0;
            }
        }
    }
    // Moving on comes last, because everything above relies on currentMark still naming the patch
    // that was read.
    switch (slot) {
    case 48: return nextColor(&isDone);
    case 49: return nextNativeColor(&isDone);
    case 50: return nextPrimariesColor(&isDone);
    default: return nextGamutColor(&isDone);
    }
}

// Slot 48 is the one that also serves evaluation and proof validation.
std::int16_t Display_Calibrator::measureListPatch(SpectrumRecord* record, float xyz[3], float second[3],
                                                  bool* measured, bool* done)
{
    return measurePatch(48, record, xyz, second, measured, done);
}

// Slots 49 to 51 store the reading in the engine and differ from each other only in the list they
// move on.
std::int16_t Display_Calibrator::measureNativePatch(SpectrumRecord* record, float xyz[3], float second[3],
                                                    bool* measured, bool* done)
{
    return measurePatch(49, record, xyz, second, measured, done);
}

std::int16_t Display_Calibrator::measurePrimariesPatch(SpectrumRecord* record, float xyz[3], float second[3],
                                                       bool* measured, bool* done)
{
    return measurePatch(50, record, xyz, second, measured, done);
}

std::int16_t Display_Calibrator::measureGamutPatch(SpectrumRecord* record, float xyz[3], float second[3],
                                                   bool* measured, bool* done)
{
    return measurePatch(51, record, xyz, second, measured, done);
}

} // namespace orvane
