// The process starts and measuring steps of a display session, and the
// opening of its display.
#include <cstdio>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/DisplaySession.h"
#include "calibration/run/MeasurementStatus.h"
#include "calibration/run/RunEngine.h"
#include "colour/DisplayDevices.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "devices/booths/ViewBooth.h"
#include "foundation/NamedLogger.h"
#include "foundation/Path.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {
namespace {

constexpr int kUnknownDisplay = 7005;
/// The second white of the calibration list: where a resumed calibration goes on.
constexpr std::int16_t kResumeMark = 33;
/// The validation range of the engine's patch list.
constexpr int kValidationRange = 4;

/// Holds the calibrator's sensor lock for one call.
class SensorCall {
public:
    explicit SensorCall(myMutex* lock) : myLock(lock)
    {
        if (myLock) myLock->lock();
    }
    ~SensorCall()
    {
        if (myLock) myLock->unlock();
    }
    SensorCall(const SensorCall&) = delete;
    SensorCall& operator=(const SensorCall&) = delete;

private:
    myMutex* myLock;
};

/// The calibration list: no native, primaries or gamut mode.
void clearModes(Display_Calibrator& engine)
{
    engine.setNativeMode();
    engine.modeFlags[0] = false;
}

} // namespace

// What tells one measuring step from another; measureStep does the rest. A null start means the
// engine's general DoMeasurement, and retry allows one more attempt after a failed measurement.
struct qvlDisplaySession::StepKind {
    const char* prefix;
    std::int16_t (Display_Calibrator::*start)();
    std::int16_t (Display_Calibrator::*measure)(SpectrumRecord*, float*, float*, bool*, bool*);
    bool retry;
};

int qvlDisplaySession::monitorCaps(std::int32_t index)
{
    const auto found = getDisplayList().find(index, false, "monitorCaps");
    if (!found) return kUnknownDisplay;
    displayIndex = found->index;
    displayId = found->id;
    rect[0] = found->rect.top;
    rect[1] = found->rect.left;
    rect[2] = found->rect.bottom;
    rect[3] = found->rect.right;
    pixelDensity = getScreenDPI(found->id);
    displayName = found->numberedName;
    char description[128] = {};
    std::int32_t serial = 0, ddcci = 0;
    // A serial of 0 counts as none. The text is then cleared, so the serial of the display before
    // it does not stay behind.
    if (getDisplayDeviceNames(found->index, description, &serial, &ddcci) && serial != 0) {
        char text[16];
        // Eight digits at least, padded with zeros: 1234 becomes 00001234. Read as unsigned, the
        // longest value has ten digits, so the 16 bytes suffice.
        std::snprintf(text, sizeof text, "%08u", std::uint32_t(serial));
        serialText = text;
    } else {
        serialText.clear();
    }
    return 0;
}

// Puts an earlier calibration back into the engine from its profile: settings and record are read,
// the curves restored from both and then applied to the monitor. The resume mark and flag come
// last, so a false return has not set them.
bool qvlDisplaySession::resumeFromProfile()
{
    const std::string path = host && host->destinationProfilePath ? host->destinationProfilePath() : std::string();
    cmsHPROFILE profile = path.empty() ? nullptr : profileManager().openProfileFile(path.c_str());
    if (!profile) cmOpenDisplayProfile(displayId, &profile);
    if (!profile) return false;
    engine->adoptOpenProfile(profile);
    MonCalib* maths = engine->engine();
    DisplaySettingsBlock& block = engine->settings();
    if (!maths || loadMonitorSettingsTag(profile, &block.monitor) != 0) return false;
    if (readProfileCalibrationRecord(profile, engine->record()) != 0) return false;
    // mRestoreCurves needs both the settings block and the record filled above, so the two reads
    // cannot move below it.
    if (maths->mRestoreCurves(engine->hostContext(), block.monitor.curves, &engine->record()) != 0) return false;
    if (maths->applyCurvesToMonitor(engine->hostContext(), 0) != 0) return false;
    engine->currentMark = kResumeMark;
    engine->resume = true;
    return true;
}

// A missing engine still gives true here, unlike in the other starts; the first doCalibrationStep
// then reports it with 2.
bool qvlDisplaySession::startCalibration(const std::string& profileName, bool update)
{
    myLog.print("START CALIBRATION\n");
    greyPassComplete = false;
    if (!engine) return true;
    engine->greyPassComplete = false;
    engine->proofValidationMode = false;
    // startNative saved this list before it put its own patches in the engine. Clearing the saved
    // copy keeps a later start from reinstating an old list.
    if (!savedCalibrationPatches.empty()) {
        engine->setPatchColors(savedCalibrationPatches);
        savedCalibrationPatches.clear();
    }
    qvlMeasurementStatus& status = measurementStatus();
    status.calibrationGreys.clear();
    if (host && host->process && host->process->measurePrimaries()) status.profileGreys.clear();
    clearModes(*engine);
    engine->calibrationName = profileName;
    engine->setStartColor();
    notifyWhiteAdjust(0);
    for (float& offset : engine->channelOffsets) offset = 0;
    MonCalib* maths = engine->engine();
    if (maths && host && host->installEngineCallback) host->installEngineCallback(*engine);
    if (maths && maths->fMonitorPlugin && !engine->hardwareCalibration) {
        myLog.print("Reading current Monitor LUTs to store away in profile (we are not using it)...\n");
        maths->fMonitorPlugin->mGetLUT(&maths->fMonitorLUT);
    }
    // An update treats the grey pass as done, reversing the two flags cleared at the top. The
    // resume runs after setStartColor and the offset reset, so neither can overwrite its mark. Its
    // result is not passed on: the start returns true either way.
    if (update) {
        greyPassComplete = true;
        engine->greyPassComplete = true;
        resumeFromProfile();
    }
    // An empty hold skips the booth. The light goes to 0 without touching the booth's luminance
    // target, so that level can be restored later.
    if (const ViewBoothHold booth = holdViewBooth()) {
        logToFile("debug.log", "setViewboothToUncalibrated\n");
        booth->setHardcopyMode(false);
        booth->setLightLum(0, false);
    }
    return true;
}

bool qvlDisplaySession::startNative()
{
    myLog.print("START NATIVE\n");
    if (!engine || !engine->engine()) return false;
    // Must come before setNativePatches, which replaces the list; startCalibration puts the saved
    // one back.
    engine->getPatchColors(savedCalibrationPatches);
    measurementStatus().nativeGreys.clear();
    engine->setNativeMode();
    engine->setNativePatches(nativeColorSequence());
    // Copies as many values as fWhiteXYZ has, so targetWhiteXYZ must be at least as long.
    std::copy(std::begin(engine->engine()->fWhiteXYZ), std::end(engine->engine()->fWhiteXYZ), engine->targetWhiteXYZ);
    engine->setStartColor();
    engine->proofValidationMode = true;
    return true;
}

// Follows startNative's order of mode, patches, target white and start colour, but saves no patch
// list and clears no greys.
bool qvlDisplaySession::startPrimaries()
{
    if (!engine || !engine->engine()) return false;
    engine->setPrimariesMode();
    engine->setPrimariesPatches(createPrimariesMeasurementColorSequence());
    std::copy(std::begin(engine->engine()->fWhiteXYZ), std::end(engine->engine()->fWhiteXYZ), engine->targetWhiteXYZ);
    engine->setStartColor();
    engine->proofValidationMode = true;
    return true;
}

bool qvlDisplaySession::startGamut()
{
    if (!engine || !engine->engine()) return false;
    engine->setGamutMode();
    engine->setGamutPatches(gamutColorSequence());
    std::copy(std::begin(engine->engine()->fWhiteXYZ), std::end(engine->engine()->fWhiteXYZ), engine->targetWhiteXYZ);
    engine->setStartColor();
    engine->proofValidationMode = true;
    return true;
}

bool qvlDisplaySession::startValidation(const std::string& profilePath)
{
    if (!engine || !engine->engine()) return false;
    MonCalib* maths = engine->engine();
    clearModes(*engine);
    engine->calibrationName.clear();
    if (!profilePath.empty()) {
        // A missing profile file does not stop the validation: it is logged, calibrationName stays
        // empty and the start goes on, just as with an empty path.
        if (!myPath(profilePath).isFile()) {
            myLog.print("## cannot Validate against %s. The profile does not exist\n", profilePath.c_str());
        } else {
            myLog.print("## Validating against %s\n", profilePath.c_str());
            engine->calibrationName = profilePath;
        }
    }
    // Both stay 0 unless mGetPatchRange fills them. The range goes in before setStartColor, as the
    // patch lists do in the other starts.
    std::int32_t first = 0, end = 0;
    maths->mGetPatchRange(kValidationRange, &first, &end);
    engine->startIndex = first;
    engine->patchCount = end;
    myLog.print("### startValidation fWhiteXYZ=%f,%f,%f\n", maths->fWhiteXYZ[0], maths->fWhiteXYZ[1], maths->fWhiteXYZ[2]);
    engine->setStartColor();
    engine->proofValidationMode = true;
    const calibrationRecord& record = engine->record();
    logToFile("Tarnello.log",
              "Starting Validation: start color=%d number of colors=%d\nStarting Validation target white:%f,%f\n\n",
              int(first), int(end), double(record.whiteTargetx), double(record.whiteTargety));
    return true;
}

// Runs one start and one measurement, then answers 0 while the engine is not done, 1 once it
// reports the end and 2 on an error, whose translated text is left in the measurement status. A
// caller repeats the step for as long as it gets 0.
std::int16_t qvlDisplaySession::measureStep(const StepKind& kind)
{
    qvlMeasurementStatus& status = measurementStatus();
    status.setStatus("");
    const auto tr = [this](const std::string& text) { return host && host->translate ? host->translate(text) : text; };
    const auto fail = [&](const char* message) {
        status.setStatus(tr(message));
        myLog.print("%s error:%s\n", kind.prefix, status.error().c_str());
        return std::int16_t(2);
    };
    if (!engine) return fail("Error starting measurement. Check sensor connection.");
    myMutex* lock = host ? host->sensorLock : nullptr;
    std::int16_t started = 0;
    {
        // The lock covers the start alone. It is free again before the measurement, so another
        // user of the sensor can come between the two.
        SensorCall call(lock);
        if (kind.start) {
            started = (engine->*kind.start)();
        } else {
            // Kinds 1 and 4 pass false, others true: 2 gives true, while a missing process counts
            // as 1 and gives false.
            const std::int32_t requested = host && host->process ? host->process->kind() : 1;
            started = engine->DoMeasurement(requested != 1 && requested != 4);
        }
    }
    if (started != 0) return fail("Error starting measurement. Check sensor connection.");

    SpectrumRecord spectrum;
    float xyz[3] = {}, second[3] = {};
    bool measured = false, done = false;
    std::int16_t code = 0;
    {
        SensorCall call(lock);
        code = (engine->*kind.measure)(&spectrum, xyz, second, &measured, &done);
    }
    // One retry, under a single lock for restart and measurement. The guard above has already
    // released it, so this thread does not lock it twice. If the restart fails, its code stands
    // and the measurement is skipped.
    if (code != 0 && kind.retry) {
        std::fprintf(stderr, "measurement error, lets try to start measurement again\n");
        SensorCall call(lock);
        code = startNextMeasurement();
        if (code == 0) code = (engine->*kind.measure)(&spectrum, xyz, second, &measured, &done);
    }
    if (code != 0) {
        myLog.print("Error while measuring. Check sensor connection.\n");
        status.setStatus(tr("Error while measuring. Check sensor connection."));
        return 2;
    }
    // Sent before the end is tested, so the last patch's values are reported too.
    sendProgressValues(xyz, nullptr, second, nullptr);
    if (!done) return 0;
    myLog.print("%s finished\n", kind.prefix);
    return 1;
}

std::int16_t qvlDisplaySession::doCalibrationStep()
{
    // The null start leads to DoMeasurement, and this is the one kind that retries.
    static const StepKind kind{"doCalibrationStep", nullptr, &Display_Calibrator::measureListPatch, true};
    return measureStep(kind);
}

std::int16_t qvlDisplaySession::doMeasureNativeStep()
{
    // No retry here: the first failed native reading ends the step with 2.
    static const StepKind kind{"doMeasureNativeStep", &Display_Calibrator::DoStartMeasurementNative,
                               &Display_Calibrator::measureNativePatch, false};
    return measureStep(kind);
}

std::int16_t qvlDisplaySession::doMeasurePrimariesStep()
{
    static const StepKind kind{"doMeasurePrimariesStep", &Display_Calibrator::DoStartMeasurementPrimaries,
                               &Display_Calibrator::measurePrimariesPatch, false};
    return measureStep(kind);
}

std::int16_t qvlDisplaySession::doMeasureGamutStep()
{
    static const StepKind kind{"doMeasureGamutStep", &Display_Calibrator::DoStartMeasurementGamut,
                               &Display_Calibrator::measureGamutPatch, false};
    return measureStep(kind);
}

} // namespace orvane
