/*
 * Builds the patch sequences of the native, gamut and primaries passes, and hooks into the base
 * calibrator's steps to copy readings into the measurement status. In each colour step the hook
 * first collects the patch just measured, then lets the base class advance, and last publishes the
 * patch that is now current, with its counts and the progress text. The process kind in the status
 * selects which patch is read, so it must be set before the steps run. The first colour of the
 * sequence built last is shared by the whole file under one lock.
 */
#include "calibration/run/RunEngine.h"

#include <algorithm>
#include <mutex>

#include "colour/Colorimetry.h"
#include "foundation/NamedLogger.h"

namespace orvane {
namespace {

constexpr float kFull = 65535.0f;
// Counts intervals, not patches: 60 steps give 61 greys, and the repeated white makes 62 entries.
constexpr int kNativeSteps = 60;
// More greys than this make the white the end of the grey pass.
constexpr std::size_t kGreysBeforeWhite = 10;

std::mutex theFirstColorLock;
std::array<float, 3> theFirstColor{255, 255, 255};

void keepFirst(const std::vector<PatchRGBf>& sequence)
{
    // The sequence must not be empty, as front() needs an element. The lock makes the three
    // components change together for readers on other threads.
    std::lock_guard hold(theFirstColorLock);
    // Dividing by 256 brings the 16-bit scale down to about 8 bits: 65535 becomes 255.996, not
    // exactly 255.
    theFirstColor = {sequence.front().r / 256.0f, sequence.front().g / 256.0f, sequence.front().b / 256.0f};
}

bool isGrey(const std::array<float, 3>& rgb) { return rgb[0] == rgb[1] && rgb[1] == rgb[2]; }

bool is(const std::array<float, 3>& rgb, float r, float g, float b) { return rgb[0] == r && rgb[1] == g && rgb[2] == b; }

void beforeStep(qvlMeasurementStatus& status, const qvlPatchValues& patch, bool withCounts)
{
    status.setPatchColor(patch.rgb[0], patch.rgb[1], patch.rgb[2]);
    status.setMeasuredValues(patch.xyz[0], patch.xyz[1], patch.xyz[2]);
    if (withCounts) {
        status.setCurrentCount(patch.current);
        status.setTotalCount(patch.total);
    }
}

} // namespace

std::array<float, 3> firstColor()
{
    std::lock_guard hold(theFirstColorLock);
    return theFirstColor;
}

std::vector<PatchRGBf> nativeColorSequence()
{
    std::vector<PatchRGBf> sequence;
    for (int i = 0; i <= kNativeSteps; ++i) {
        const float t = float(i) / float(kNativeSteps);
        // Squaring packs the steps more closely near black: step 30 gives t = 0.5 and a level of
        // 16383.75, a quarter of full. The minimum keeps rounding from passing full scale.
        const float level = std::min(kFull, t * t * kFull);
        sequence.push_back({level, level, level});
    }
    sequence.push_back(sequence.back());
    keepFirst(sequence);
    return sequence;
}

std::vector<PatchRGBf> gamutColorSequence()
{
    const std::vector<PatchRGBf> sequence{{kFull, 0, 0}, {kFull, 0, 0}, {0, kFull, 0}, {0, 0, kFull}, {0, 0, kFull}};
    keepFirst(sequence);
    return sequence;
}

std::vector<PatchRGBf> createPrimariesMeasurementColorSequence()
{
    const myLogger log = detail::namedLogger("createPrimariesMeasurementColorSequence");
    const std::vector<PatchRGBf> sequence{{kFull, 0, 0}, {kFull, 0, 0}, {0, kFull, 0},
                                          {0, 0, kFull}, {0, 0, 0},     {kFull, kFull, kFull}};
    keepFirst(sequence);
    // Takes the lock again, which works only because keepFirst has released it; std::mutex must
    // not be locked twice by one thread.
    const auto first = firstColor();
    log.printBlue("gFirstColor stored=%f,%f,%f\n", double(first[0]), double(first[1]), double(first[2]));
    return sequence;
}

std::array<float, 3> getFirstMeasurementColor(std::int32_t processKind)
{
    const myLogger log = detail::namedLogger("getFirstMeasurementColor");
    std::lock_guard hold(theFirstColorLock);
    log.printBlue("r=%f,g=%f,b=%f\n", double(theFirstColor[0]), double(theFirstColor[1]), double(theFirstColor[2]));
    // Kinds other than 5 and 6 get plain white, whatever the sequence builders stored.
    if (processKind == 5) return theFirstColor;
    if (processKind == 6) {
        theFirstColor[0] = 256.0f;
        return theFirstColor;
    }
    return {255, 255, 255};
}

void collectCalibrationPatch(qvlMeasurementStatus& status, const qvlPatchValues& patch, bool& greyPassComplete)
{
    beforeStep(status, patch, false);
    const std::int32_t kind = status.processKind();
    // For other kinds the patch and its values still reach the status, but nothing is collected or
    // logged.
    if (kind != 1 && kind != 4) return;
    const auto xyz = status.measuredValues();
    const auto rgb = status.patchColor();
    bool ignored = true;
    // Runs for each white, even after the grey pass is complete, so the last white measured
    // decides the stored chromaticity.
    if (is(rgb, 255, 255, 255)) {
        float x = 0, y = 0, luminance = 0;
        XYZ2xyY(xyz[0], xyz[1], xyz[2], &x, &y, &luminance);
        status.measuredWhiteX = x;
        status.measuredWhiteY = y;
    }
    if (!greyPassComplete && isGrey(rgb)) {
        // White may also come early in the pass, and is then stored as level 255. With 10 levels
        // stored it is still collected; with 11 it closes the pass and is logged as ignored. A
        // repeated level replaces its entry and does not raise the count.
        if (rgb[0] == 255 && status.calibrationGreys.size() > kGreysBeforeWhite) {
            greyPassComplete = true;
        } else {
            const auto level = std::int32_t(rgb[0]);
            status.calibrationGreys[level] = {rgb[0], xyz[0], xyz[1], xyz[2]};
            ignored = false;
        }
    }
    status.logMeasurement(ignored);
}

void collectNativePatch(qvlMeasurementStatus& status, const qvlPatchValues& patch)
{
    beforeStep(status, patch, true);
    const auto xyz = status.measuredValues();
    const auto rgb = status.patchColor();
    bool ignored = true;
    if (isGrey(rgb)) {
        // The key drops the fraction while the reading keeps the full level: greys 12.2 and 12.9
        // share key 12, and the later one replaces the earlier.
        status.nativeGreys[std::int32_t(rgb[0])] = {rgb[0], xyz[0], xyz[1], xyz[2]};
        ignored = false;
    }
    status.logMeasurement(ignored);
}

void collectPrimariesPatch(qvlMeasurementStatus& status, const qvlPatchValues& patch)
{
    beforeStep(status, patch, true);
    const auto xyz = status.measuredValues();
    const auto rgb = status.patchColor();
    // The slots are red, green, blue, white. A black patch matches none of them and leaves all
    // four as they were.
    const qvlReading reading{255, xyz[0], xyz[1], xyz[2]};
    if (is(rgb, 255, 0, 0)) status.measuredPrimaries[0] = reading;
    else if (is(rgb, 0, 255, 0)) status.measuredPrimaries[1] = reading;
    else if (is(rgb, 0, 0, 255)) status.measuredPrimaries[2] = reading;
    else if (is(rgb, 255, 255, 255)) status.measuredPrimaries[3] = reading;
    status.logMeasurement(false);
}

void afterPatchStep(qvlMeasurementStatus& status, const qvlPatchValues& patch)
{
    status.setNextPatchColor(patch.rgb[0], patch.rgb[1], patch.rgb[2]);
    status.setNextMeasuredValues(patch.xyz[0], patch.xyz[1], patch.xyz[2]);
    status.setCurrentCount(patch.current);
    status.setTotalCount(patch.total);
    // Comes after the counts, from which the text is made; earlier it would report the previous
    // patch's numbers.
    status.updateProgressText();
}

ovCalibrator::ovCalibrator(qvlMeasurementStatus& status) : myStatus(status), myLog(detail::namedLogger("ovCalibrator")) {}

ovCalibrator::~ovCalibrator() = default;

std::int16_t ovCalibrator::DoMeasurement(bool validate)
{
    myLog.printBlue("***DoStartMeasurement begins\n");
    const std::int16_t result = Display_Calibrator::DoMeasurement(validate);
    myLog.printBlue("**DoStartMeasurement ends\n");
    return result;
}

std::int16_t ovCalibrator::doMeasureValidate()
{
    myLog.printBlue("doMeasureValidate\n");
    return Display_Calibrator::doMeasureValidate();
}

std::int16_t ovCalibrator::doFirstWhite()
{
    myLog.printBlue("doFirstWhite begins\n");
    const std::int16_t result = Display_Calibrator::doFirstWhite();
    myLog.printBlue("doFirstWhite ends\n");
    return result;
}

std::int16_t ovCalibrator::doSecondWhite()
{
    myLog.printBlue("doSecondWhite begins\n");
    const std::int16_t result = Display_Calibrator::doSecondWhite();
    myLog.printBlue("doSecondWhite ends\n");
    return result;
}

std::int16_t ovCalibrator::doGrays()
{
    myLog.printBlue("doGrays begins\n");
    const std::int16_t result = Display_Calibrator::doGrays();
    myLog.printBlue("doGrays ends\n");
    // Marks that the pass has returned, not that it succeeded; the result tells that.
    greysDone = true;
    return result;
}

std::int16_t ovCalibrator::setStartColor()
{
    Display_Calibrator::setStartColor();
    // Read after the base class has set the start, or the status would get the former index.
    myStatus.setStartIndex(startIndex);
    return 0;
}

qvlPatchValues ovCalibrator::currentPatchValues()
{
    qvlPatchValues values;
    // Zeroed, so that values a getter leaves unset read as 0. The lab values and the measured flag
    // are fetched but not passed on.
    float rgb[3] = {}, xyz[3] = {}, lab[3] = {};
    std::int32_t mark = 0, count = 0;
    bool measured = false;
    switch (myStatus.processKind()) {
    case 5: getNativePatch(rgb, xyz, lab, &mark, &count, &measured); break;
    case 6: getPrimariesPatch(rgb, xyz, lab, &mark, &count, &measured); break;
    default: getCalibrationPatch(rgb, xyz, lab, &mark, &count, &measured); break;
    }
    values.rgb = {rgb[0], rgb[1], rgb[2]};
    values.xyz = {xyz[0], xyz[1], xyz[2]};
    values.current = mark;
    values.total = count;
    return values;
}

std::int16_t ovCalibrator::nextColor(bool* done)
{
    // The values are read twice on purpose: the base call in between moves to another patch, so
    // collecting after it would store the wrong one.
    collectCalibrationPatch(myStatus, currentPatchValues(), greyPassComplete);
    Display_Calibrator::nextColor(done);
    afterPatchStep(myStatus, currentPatchValues());
    return 0;
}

std::int16_t ovCalibrator::nextNativeColor(bool* done)
{
    collectNativePatch(myStatus, currentPatchValues());
    Display_Calibrator::nextNativeColor(done);
    afterPatchStep(myStatus, currentPatchValues());
    return 0;
}

std::int16_t ovCalibrator::nextPrimariesColor(bool* done)
{
    collectPrimariesPatch(myStatus, currentPatchValues());
    Display_Calibrator::nextPrimariesColor(done);
    afterPatchStep(myStatus, currentPatchValues());
    return 0;
}

void ovCalibrator::blackPatchHook(const float xyz[3])
{
    myLog.printBlue("Checking Blackpoint X=%f,Y=%f,Z=%f\n", double(xyz[0]), double(xyz[1]), double(xyz[2]));
    // Each call replaces the black point, so the last one checked stays.
    blackPoint = {xyz[0], xyz[1], xyz[2]};
}

} // namespace orvane
