// How a display session finishes a pass: the calibration's profile, its
// installation and history entry; the validation's statistics, profile
// record and result file; the native, primaries and gamut readings handed to
// the host.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <utility>

#include "calibration/run/DisplaySession.h"
#include "calibration/run/KeptVideoTables.h"
#include "calibration/run/MeasurementStatus.h"
#include "calibration/run/RunEngine.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "devices/booths/ViewBooth.h"
#include "foundation/TimeText.h"
#include "plugins/monitors/MonitorCallbacks.h"

namespace orvane {
namespace {

// Turns the end code of a measuring pass into lasting results: profiles, tags, history, result
// files and calls to the host's numbered hooks. Codes 2 and 3 mean the pass ended badly, and each
// finish method that takes a code then leaves before producing results. Readings come from the
// shared measurementStatus, and the figures kept with a profile live in the engine's record, which
// rewriteCalibrationTag writes out. keepVideoTable has to run before the display's table is
// changed, so that restoreVideoTable can put it back after a failure. A calibration that also
// measures primaries passes its greys on through finishMeasureNative.
bool endedBadly(std::int16_t code) { return code == 2 || code == 3; }

/// One "  (level),X,Y,Z" line per reading, as the plug-ins' logs show them.
std::string readingsText(const std::vector<qvlReading>& readings)
{
    // Index 0 is the level and 1 to 3 are X, Y and Z, so {255, 95, 100, 108} becomes "
    // (255),95,100,108".
    std::ostringstream out;
    for (const qvlReading& r : readings) out << "  (" << r[0] << ")," << r[1] << "," << r[2] << "," << r[3] << "\n";
    return out.str();
}

MonitorReading monitorReading(const qvlReading& r) { return {r[0], r[1], r[2], r[3]}; }

// The native, primaries and gamut passes call this last, after the host's hook has run; a badly
// ended pass returns before reaching it.
void clearModeFlags(Display_Calibrator& engine) { std::fill(std::begin(engine.modeFlags), std::end(engine.modeFlags), false); }

/// The four records of a pass into BENQ.log under their headings, then to the hook.
template <typename Hook, typename... Extra>
void handOnFourRecords(const std::array<qvlReading, 4>& records, const char* kind, Hook hook, Extra... extra)
{
    // The names go by position, so the records must arrive in the order red, green, blue, white;
    // the hook below takes them in the same order.
    static const char* const kNames[4] = {"Red", "Green", "Blue", "White"};
    for (int i = 0; i < 4; ++i)
        logToFile("BENQ.log", "%s Measurements: %s XYZ\n%s\n\n", kind, kNames[i], readingsText({records[i]}).c_str());
    hook(monitorReading(records[0]), monitorReading(records[1]), monitorReading(records[2]),
         monitorReading(records[3]), extra...);
}

// "/a/b/c.icc" gives "/a/b/", with the slash that lets a file name be appended. A bare file name
// or an empty path gives an empty string.
std::string folderOf(const std::string& path)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

// Reads the display's table, 3 channels of 256 entries or 768 values, into myTableBeforeRun. An
// empty vector afterwards means that no table was kept.
void qvlDisplaySession::keepVideoTable()
{
    myTableBeforeRun.assign(3 * 256, 0);
    // On a failed read the zeros from the line above must not survive, or a restore would write an
    // all-black table. Any copy registered earlier for this session is dropped too.
    if (getDisplayGammaRamp(displayId, myTableBeforeRun.data()) != 0) {
        myTableBeforeRun.clear();
        forgetRunVideoTable(this);
        return;
    }
    // Where a quit puts it back without waiting for the run.
    keepRunVideoTable(this, displayId, myTableBeforeRun);
}

// Puts the kept table back and falls back on the system profile when none was kept or writing it
// fails.
void qvlDisplaySession::restoreVideoTable()
{
    forgetRunVideoTable(this);
    // The system profile need not hold the table the display had (it may
    // have none, or its folder may be gone): the kept one is the display's.
    if (!myTableBeforeRun.empty()) {
        // The exchange empties the member, so the kept table is used once; a second call goes
        // straight to the system profile.
        const std::vector<std::uint16_t> table = std::exchange(myTableBeforeRun, {});
        if (putVideoTable(displayId, table) == 0) return;
    }
    refreshSystemProfilePath();
    if (!systemProfilePath.empty()) (void)openProfileVcgt(displayIndex, systemProfilePath.c_str());
}

// Writes the record into the destination profile or, if that can't be opened, into the display's
// current one. An empty optional means that no profile could be opened, which callers can tell
// apart from an error code of the writer.
std::optional<std::int16_t> qvlDisplaySession::rewriteCalibrationTag(calibrationRecord& record)
{
    const std::string destination = host && host->destinationProfilePath ? host->destinationProfilePath() : std::string();
    cmsHPROFILE profile = destination.empty() ? nullptr : profileManager().openProfileFile(destination.c_str());
    if (!profile) cmOpenDisplayProfile(displayId, &profile);
    if (!profile) return std::nullopt;
    // A date of 0 makes the writer stamp the current time.
    record.dateTime = 0;
    const std::int16_t code = writeCalibrationTag(profile, record);
    cmCloseProfile(profile);
    return code;
}

// On success it builds the profile, installs it, saves a history entry and rewrites the tag, in
// that order. It returns 2 with finishError set when the engine is missing or the build fails, and
// otherwise the code of the history write.
std::int16_t qvlDisplaySession::finishCalibration(std::int16_t code)
{
    finishError.clear();
    std::string summary = "\nFinishing Calibration:\n";
    // Code 1 counts as a normal end here and is treated like 0 from this point on.
    if (code == 1) code = 0;
    summary += "error=" + std::to_string(code) + "\n";
    refreshSystemProfilePath();
    // Captures summary by reference, so each exit logs the lines gathered up to that point. Return
    // through it, or the run leaves no summary.
    const auto finish = [&](std::int16_t result) {
        logToFile("BenQ.log", "%s", summary.c_str());
        const myLogger temp(myLoggerSettings{"TEMP", {}, true, {}, 0});
        temp.print("%s", summary.c_str());
        return result;
    };
    if (endedBadly(code)) {
        // The optional profile reload comes before the table is restored, so the kept table is the
        // last one put on the display.
        if (host && host->restoreProfileOnError && host->restoreProfileOnError()) (void)loadCurrentSystemProfile();
        // No half-balanced curves stay in the video table.
        restoreVideoTable();
        summary += "There was an error, lets finish Calibration now\n";
        return finish(code);
    }
    MonCalib* maths = engine ? engine->engine() : nullptr;
    if (const auto completed = hostHook<CalibrationCompletedHook>(109); completed && maths)
        completed(maths->fVideoLUT, 0);

    qvlMeasurementStatus& status = measurementStatus();
    // Greys measured during the calibration serve for the profile too: they replace profileGreys,
    // and finishMeasureNative hands them to the host as if a native pass had just ended well.
    if (host && host->process && host->process->measurePrimaries()) {
        status.profileGreys.clear();
        summary += "Using Greys from Calibration measurements pass\n";
        // The map keeps the greys in ascending level order.
        for (const auto& grey : status.calibrationGreys) status.profileGreys.push_back(grey.second);
        (void)finishMeasureNative(0);
    }
    const std::string destination = host && host->destinationProfilePath ? host->destinationProfilePath() : std::string();
    if (host && host->setCustomValidationProfileName)
        (void)host->setCustomValidationProfileName(std::filesystem::path(destination).filename().string());
    // The engine is tested only here, because the greys above can be handed on without one; from
    // here on it is required.
    if (!engine) {
        finishError = "No calibration engine for this display";
        return finish(2);
    }
    calibrationRecord& record = engine->record();
    // Done before BuildProfile, so the engine's record already holds the channel end points when
    // the profile is built.
    if (host && host->monitorCallbacks && host->monitorCallbacks->channelEnds) {
        bool unused = false;
        host->monitorCallbacks->channelEnds(&record.lutEndPointR, &record.lutEndPointG, &record.lutEndPointB, &unused);
    }

    const std::string folder = folderOf(destination);
    // A fresh account has no colour folder yet: the first profile makes it.
    std::error_code noFolder;
    // The error_code form does not throw, and its result is not looked at: the code from
    // BuildProfile decides whether the run goes on.
    if (!folder.empty()) std::filesystem::create_directories(folder, noFolder);
    summary += "Building profile into color folder:" + folder + "\n";
    const std::int16_t built = engine->BuildProfile(false, folder.c_str(), false);
    summary += "error=" + std::to_string(built) + "\n";
    if (built != 0) {
        // Nothing half made is installed or recorded: the display keeps its
        // profile and its table.
        finishError = engine->lastErrorText.empty() ? "The display profile could not be built" : engine->lastErrorText;
        restoreVideoTable();
        return finish(2);
    }
    // The new profile's table is the display's from here on.
    myTableBeforeRun.clear();
    forgetRunVideoTable(this);
    ProfileManager& manager = profileManager();
    // The manager's path array has a fixed size; a display number outside it skips the entry
    // instead of writing past the end.
    if (displayNumber >= 0 && displayNumber < std::int32_t(std::size(manager.displayProfilePaths)))
        manager.displayProfilePaths[displayNumber].set(destination);
    (void)setSystemProfileAtEnd("Calibration");
    (void)engine->GetCurveEndpoints(&engine->curveEndPoints[0], &engine->curveEndPoints[1], &engine->curveEndPoints[2]);

    summary += "Getting some profile results\n";
    auto stats = std::make_unique<ProfileStats>();
    // A failure here is noted in the summary but does not stop the finish, since the profile is
    // already installed.
    const std::int16_t collected = engine->DoCollectProfStats(stats.get());
    history.record = stats->record;
    summary += "error=" + std::to_string(collected) + "\n";
    history.date = 0;
    history.monitor = modelName;
    // Must follow the assignment of stats->record to history.record, which would overwrite it. The
    // chained assignment also puts the measured white into the engine's record, for the tag
    // rewritten at the end.
    history.record.lastMeasuredWhiteX = record.lastMeasuredWhiteX = status.measuredWhiteX;
    history.record.lastMeasuredWhiteY = record.lastMeasuredWhiteY = status.measuredWhiteY;

    summary += "Saving calibration results\n";
    const std::int16_t written = writeHistoryEntry(history, {}, {});
    summary += "error=" + std::to_string(written) + "\n";

    myLog.print("$$$ rewrite pQVL lastMeasured = %f,%f\n", double(record.lastMeasuredWhiteX),
                double(record.lastMeasuredWhiteY));
    myLog.print("$$$ rewrite pQVL, doing it...\n");
    (void)rewriteCalibrationTag(record);
    // The history entry's code is the result; the outcome of the tag rewrite does not change it.
    return finish(written);
}

// Passes the gamma and the primaries choice to the host's hook 110 and returns 0 whether or not
// there is one.
std::int16_t qvlDisplaySession::finishCalibrationExtended()
{
    myLog.print("finishCalibrationExtended\n");
    const auto extended = hostHook<ApplyGammaHook>(110);
    if (!extended) return 0;
    // Without calibration parameters the setting is 0 and so asks for L*. A setting of -2 is
    // passed on as 2.222, and another value such as 1.8 goes through unchanged.
    const double setting = host->calibrationParams ? host->calibrationParams->gammaSetting() : 0;
    // 0 asks for the L* tone response, -2 for the sRGB curve.
    const float gamma = setting == 0 ? 0.0f : setting == -2 ? 2.222f : float(setting);
    // Without a process the primaries count as skipped, so the hook gets 1.
    const bool skipPrimaries = host->process ? host->process->skipPrimaries : true;
    extended(skipPrimaries ? 1 : 0, gamma);
    return 0;
}

// Sets the view booth, computes the statistics, then stores them in the profile tag and in the
// result file. Missing engine, failed statistics and an unwritten file each give 2 with a text in
// finishError; a bad end code is returned as it came.
std::int16_t qvlDisplaySession::finishValidation(std::int16_t code)
{
    finishError.clear();
    myLog.print("finishValidation\n");
    dbLog("setProfileLuminanceToViewbooth turnon=%d\n", 1);
    // Comes before the test of the end code, so the booth is set after a failed pass too. Without
    // an engine the hold is empty and the block is skipped, which also protects the access to the
    // record inside.
    if (const ViewBoothHold booth = engine ? holdViewBooth() : ViewBoothHold()) {
        const float luminance = engine->record().whiteAfterCalibY;
        dbLog("setProfileLuminanceToViewbooth lum=%f\n", double(luminance));
        booth->setLuminanceTarget(luminance);
        (void)booth->reapplyLuminanceForced();
    }
    if (endedBadly(code)) return code;
    if (!engine) {
        finishError = "No calibration engine for this display";
        return 2;
    }
    engine->proofValidationMode = false;
    auto statistics = std::make_unique<qvlResultRecord>();
    std::int16_t computed = 0;
    // Both ways fill the same record and answer 0 for success, so everything below is independent
    // of where the statistics came from.
    if (localStatistics) {
        myLog.print("LOCAL PROSTAT\n");
        computed = computeLocalValidation(*statistics);
    } else {
        myLog.print("NOT LOCAL PROSTAT\n");
        computed = engine->computeValidation(statistics.get());
    }
    if (computed != 0) {
        finishError = "The validation statistics could not be computed (error " + std::to_string(computed) + ")";
        return 2;
    }
    calibrationRecord& record = engine->record();
    // snprintf cuts the text to the size of the field and ends it with a zero. This stamp is in
    // UTC, whereas runDate further down is local time.
    std::snprintf(record.lastValidationDateTimeUTC, sizeof record.lastValidationDateTimeUTC, "%s",
                  utcTimeStamp().c_str());
    record.averageDeltaE = float(statistics->averageDeltaE);
    record.maximumDeltaE = float(statistics->maximumDeltaE);

    myLog.print("Updating profile with validation results (pQVL tag)");
    // With no profile to write to, the pass's own code is returned instead, so a pass that ended
    // with 0 still ends with 0.
    const std::int16_t result = rewriteCalibrationTag(record).value_or(code);

    validationResultSet& results = validationResults;
    // Clamped to the capacity of results.entries: a negative count becomes 0 and a larger one the
    // array size, so the copy below can't run past its end.
    results.count = std::uint32_t(std::clamp<std::int32_t>(statistics->count, 0, std::int32_t(results.entries.size())));
    std::copy_n(statistics->entries, results.count, results.entries.begin());
    results.averageDeltaE = statistics->averageDeltaE;
    results.maximumDeltaE = statistics->maximumDeltaE;
    std::copy_n(statistics->blackXYZ, 3, results.blackPoint.begin());
    results.runDate = localTimeNumber();
    results.monitor = modelName;
    // Stays 0 when the system profile can't be opened or its header can't be read.
    results.profileDate = 0;
    ProfileManager& manager = profileManager();
    const std::string systemPath = manager.getSystemProfilePath(displayIndex);
    // An empty path is not handed to the profile manager. The profile is closed inside this block,
    // whether or not the header could be read.
    if (cmsHPROFILE profile = systemPath.empty() ? nullptr : manager.openProfileFile(systemPath.c_str())) {
        ProfileHeader header{};
        if (manager.getProfileHeader(profile, &header) == 0) {
            const cmsDateTimeNumber& d = header.date;
            results.profileDate = dateTimeNumber(d.year, d.month, d.day, d.hours, d.minutes, d.seconds);
        }
        cmCloseProfile(profile);
    }
    // What the result file needs has been copied into results by now, so the statistics can be
    // freed before writing.
    statistics.reset();

    // The profile tag has been rewritten by this point, so a failure here affects the result file
    // and what follows, not the tag.
    if (!writeValidationResults(results)) {
        if (host) host->recordError(23);
        finishError = "The validation result file could not be written";
        return 2;
    }
    (void)setSystemProfileAtEnd("Validation");
    myLog.print("done with Validation\n");
    return result;
}

// Hands the grey ramp in profileGreys to the host's hook 103. A bad code is returned unchanged,
// whereas the primaries and gamut passes turn it into 1.
std::int16_t qvlDisplaySession::finishMeasureNative(std::int16_t code)
{
    if (endedBadly(code)) return code;
    if (engine) engine->proofValidationMode = false;
    if (const auto completed = hostHook<NativeCompletedHook>(103)) {
        const std::vector<qvlReading>& greys = measurementStatus().profileGreys;
        logToFile("BENQ.log", "Native Measurements: Grey Ramp, measured XYZ \n%s\n\n", readingsText(greys).c_str());
        std::vector<MonitorReading> ramp;
        for (const qvlReading& grey : greys) ramp.push_back(monitorReading(grey));
        // The gamma is 0 when the host has no calibration parameters. An empty ramp is still
        // handed over.
        completed(ramp, host->calibrationParams ? float(host->calibrationParams->gamma()) : 0.0f);
    }
    if (engine) clearModeFlags(*engine);
    return 0;
}

// Installs the system profile again before the four readings go to hook 104. End codes 2 and 3
// both come back as 1, and then neither step is done.
std::int16_t qvlDisplaySession::finishMeasurePrimaries(std::int16_t code)
{
    const myLogger log(myLoggerSettings{"qvlDisplay", {}, true, {}, 0});
    log.print("finishMeasurePrimaries err=%d\n", int(code));
    if (endedBadly(code)) return 1;
    (void)setSystemProfileAtEnd("Primaries");
    if (engine) engine->proofValidationMode = false;
    if (const auto measured = hostHook<PrimariesHook>(104))
        handOnFourRecords(measurementStatus().measuredPrimaries, "Primaries", measured, 0);
    if (engine) clearModeFlags(*engine);
    return 0;
}

std::int16_t qvlDisplaySession::finishMeasureGamut(std::int16_t code)
{
    if (endedBadly(code)) return 1;
    if (engine) engine->proofValidationMode = false;
    if (const auto measured = hostHook<GamutCompletedHook>(105)) {
        // The hook gets a plain character pointer into this string, which lives only until the end
        // of the block; the host has to copy the path if it wants to keep it.
        const std::string destination =
            host && host->destinationProfilePath ? host->destinationProfilePath() : std::string();
        handOnFourRecords(measurementStatus().gamutReadings, "Gamut", measured, destination.c_str());
    }
    if (engine) clearModeFlags(*engine);
    return 0;
}

} // namespace orvane
