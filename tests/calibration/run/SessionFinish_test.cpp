// How a display session finishes its passes: the calibration's profile is
// built, installed and recorded only when it was made; a validation records
// its statistics, profile date and result file; the plug-in's hooks get the
// readings of their passes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CalibratorFixture.h"
#include "DisplayProfileFile.h"
#include "calibration/run/RunEngine.h"
#include "colour/CalibrationStatus.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "foundation/Logger.h"
#include "foundation/TimeText.h"
#include "platform/FakeDisplays.h"
#include "support/TempRoot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

/// An engine whose profile building, profile statistics and validation the
/// test decides; a build that succeeds writes a small display profile.
class FinishEngine : public ovCalibrator {
public:
    // The engine works on the process-wide measurement status, the same object that the tests fill
    // with greys, primaries and the measured white.
    FinishEngine() : ovCalibrator(measurementStatus()) {}
    // Any code but 0 counts as a failed build, even a positive one: the message is set and no file
    // is written. The session is expected to pass that message on as its finishError.
    std::int16_t BuildProfile(bool, const char* folder, bool) override
    {
        builds.push_back(folder ? folder : "");
        if (buildCode != 0) {
            lastErrorText = "no room for the profile";
            return buildCode;
        }
        // calibrationName holds a full path here, so filename() cuts it to "Model X.icc" before it
        // is joined to the folder.
        writeDisplayProfile(fs::path(folder) / fs::path(calibrationName).filename(), "Other", true);
        return 0;
    }
    // Hands out the test's own record as if it had been read from the new profile, so a value put
    // into collected can be followed into the history.
    std::int16_t DoCollectProfStats(ProfileStats* out) override
    {
        *out = ProfileStats{};
        out->record = collected;
        out->recordLoaded = true;
        return 0;
    }
    // Statistics with known values that can be found again in the result file and the profile's
    // record. The counter shows whether the engine was asked at all.
    std::int16_t computeValidation(qvlResultRecord* result) override
    {
        ++validations;
        result->count = validationCount;
        // At most three entries are filled, with 0.25, 0.5 and 0.75, even when the count is set
        // higher to test the session's limit.
        for (int i = 0; i < std::min(validationCount, 3); ++i) result->entries[i].deltaE = 0.25 * (i + 1);
        result->averageDeltaE = 0.5;
        result->maximumDeltaE = 1.25;
        result->blackXYZ[0] = 0.1f, result->blackXYZ[1] = 0.2f, result->blackXYZ[2] = 0.3f;
        return validationCode;
    }

    std::vector<std::string> builds;
    std::int16_t buildCode = 0;
    calibrationRecord collected{};
    int validations = 0;
    std::int32_t validationCount = 3;
    std::int16_t validationCode = 0;
};

/// A session whose history and result files the test reads instead of disk.
class RecordingSession : public qvlDisplaySession {
public:
    using qvlDisplaySession::qvlDisplaySession;
    // The 0 returned here is also what finishCalibration() answers after a good run.
    std::int16_t writeHistoryEntry(historyRecord& record, const std::string&, const std::string&) override
    {
        histories.push_back(record);
        return 0;
    }
    // The set is kept before the answer is given, so a write that is made to fail still appears in
    // written.
    bool writeValidationResults(const validationResultSet& results) override
    {
        written.push_back(results);
        return writeAnswer;
    }
    // The count of 16 differs from the engine's default of 3, so a written result shows which of
    // the two computed it.
    std::int16_t computeLocalValidation(qvlResultRecord& statistics) override
    {
        ++localValidations;
        statistics.count = 16;
        return 0;
    }

    std::vector<historyRecord> histories;
    std::vector<validationResultSet> written;
    bool writeAnswer = true;
    int localValidations = 0;
};

// What the plug-in's hooks were given (plain function pointers: no context).
struct HookCalls {
    std::vector<std::string> calls;
    std::vector<MonitorReading> greys;
    // No test expects -1 from a hook, so it marks a value that was not handed over, while 0
    // remains a real result.
    float gamma = -1;
    int useVideoTable = -1;
    std::string gamutPath;
    MonitorReading red;
};
// One object serves all tests, because the hooks cannot carry a pointer to the fixture. SetUp()
// has to empty it, or the calls of an earlier test would count.
HookCalls gHooks;

// Starts from the preset record, so the callbacks not replaced here keep their preset behaviour.
qvlMonitorCallbacks recordingHooks()
{
    qvlMonitorCallbacks record = presetMonitorCallbacks();
    record.nativeCompleted = [](const std::vector<MonitorReading>& greys, float gamma) {
        gHooks.calls.push_back("native");
        gHooks.greys = greys;
        gHooks.gamma = gamma;
    };
    record.primaries = [](const MonitorReading& red, const MonitorReading&, const MonitorReading&,
                          const MonitorReading&, int) {
        gHooks.calls.push_back("primaries");
        gHooks.red = red;
    };
    record.gamutCompleted = [](const MonitorReading& red, const MonitorReading&, const MonitorReading&,
                               const MonitorReading&, const char* path) {
        gHooks.calls.push_back("gamut");
        gHooks.red = red;
        // The path may be null, and a std::string must not be built from a null pointer.
        gHooks.gamutPath = path ? path : "(none)";
    };
    record.applyGamma = [](int useVideoTable, float gamma) {
        gHooks.calls.push_back("applyGamma");
        gHooks.useVideoTable = useVideoTable;
        gHooks.gamma = gamma;
    };
    // This hook answers through its pointers. The three values differ, so a mix-up of channels
    // would show in the profile's record.
    record.channelEnds = [](float* red, float* green, float* blue, bool*) {
        gHooks.calls.push_back("channelEnds");
        *red = 0.97f, *green = 0.98f, *blue = 0.99f;
    };
    return record;
}

// Returns the whole log, which grows across passes. Tests therefore note its size first and search
// from there, so that older lines cannot satisfy a check.
std::string logText(const std::string& file) { return readFile(fs::path(getLogFolder()) / file); }

// Reads one number from the calibration record inside a profile; -1 means that the profile did not
// load or has no such key.
float recordValue(const fs::path& profile, const std::string& key)
{
    pQVLTag tag(profile.string());
    float value = -1;
    if (!tag.load() || !tag.getFloat(key, value, 0)) return -1;
    return value;
}

class SessionFinish : public CalibratorFixture {
protected:
    void SetUp() override
    {
        CalibratorFixture::SetUp();
        // The fake display must be in place before the list is refreshed, and the list before the
        // session asks for its monitor's capabilities below.
        platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(
            std::vector<platform::DisplayHead>{platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true)}));
        getDisplayList().refresh(true);
        // Starts with an empty colour folder, since tests check that a profile was not written
        // there.
        fs::remove_all(colorDirectory());
        fs::create_directories(colorDirectory());
        auto owned = std::make_unique<RecordingSession>(0);
        // The calibrator takes ownership below. The raw pointer kept here stays valid until
        // TearDown() resets the calibrator.
        session = owned.get();
        qvlDisplayEntry entry;
        entry.displayName = entry.uiName = "Model X";
        entry.current = true;
        calibrator->addDisplay(std::move(entry), std::move(owned));
        ASSERT_EQ(session->monitorCaps(0), 0);
        session->modelName = "Model X";
        // The session only borrows the engine, which is a member of the fixture.
        session->engine = &engine;
        // Engine and calibrator get the same path, so the profile that is built is also the one
        // that is installed and checked.
        engine.calibrationName = destination.string();
        calibrator->setDestinationProfilePath(destination.string());
        calibrator->setMonitorCallbacks(recordingHooks());
        gHooks = {};
        qvlMeasurementStatus& status = measurementStatus();
        // The measurement status outlives each test, so old greys and readings are cleared before
        // the white point is set.
        status.reset();
        status.calibrationGreys.clear();
        status.profileGreys.clear();
        status.measuredWhiteX = 0.3127f;
        status.measuredWhiteY = 0.329f;
    }
    void TearDown() override
    {
        // Detached first, so that the session, destroyed with the calibrator on the next line, no
        // longer points to the fixture's engine.
        session->engine = nullptr;
        calibrator.reset();
        // The profile manager is shared by the whole process; a path left here would look like an
        // installed profile to the next test.
        for (auto& path : profileManager().displayProfilePaths) path.clear();
        // Gives the fake display up and refreshes the list, so that later tests do not find it.
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
        CalibratorFixture::TearDown();
    }
    std::string systemProfile() { return getDisplayProfilePath(session->displayId); }

    FinishEngine engine;
    RecordingSession* session = nullptr;
    const fs::path destination = fs::path(colorDirectory()) / "Model X.icc";
};

TEST_F(SessionFinish, aCompletedCalibrationBuildsInstallsAndRecordsItsProfile)
{
    engine.collected.whiteAfterCalibY = 119.5f;
    const std::size_t logged = logText("BenQ.log").size();

    EXPECT_EQ(session->finishCalibration(1), 0) << "the history write's answer";

    EXPECT_NE(logText("BenQ.log").find("\nFinishing Calibration:\nerror=0\n", logged), std::string::npos)
        << "1 counts as 0";
    // The builder is given the folder, not the file path; the file name comes from
    // calibrationName.
    EXPECT_EQ(engine.builds, std::vector<std::string>{colorDirectory()});
    EXPECT_EQ(systemProfile(), destination.string()) << "installed as the display's profile";
    EXPECT_EQ(profileManager().displayProfilePaths[0], destination.string());
    EXPECT_EQ(fs::path(calibrator->validationProfilePath()).filename(), "Model X.icc");

    ASSERT_EQ(session->histories.size(), 1u);
    const historyRecord& history = session->histories[0];
    EXPECT_EQ(history.date, 0);
    EXPECT_EQ(history.monitor, "Model X");
    // The history joins two sources: 119.5 comes from the record collected from the profile, the
    // white's x and y from the measurement status.
    EXPECT_FLOAT_EQ(history.record.whiteAfterCalibY, 119.5f) << "the record read from the new profile";
    EXPECT_FLOAT_EQ(history.record.lastMeasuredWhiteX, 0.3127f);
    EXPECT_FLOAT_EQ(history.record.lastMeasuredWhiteY, 0.329f);

    // The profile's record carries the measured white and the plug-in's channel ends.
    EXPECT_FLOAT_EQ(recordValue(destination, "lastMeasuredWhiteX"), 0.3127f);
    EXPECT_FLOAT_EQ(recordValue(destination, "lutEndPointG"), 0.98f);
    EXPECT_TRUE(profileIdIsValid(destination)) << "the rewrite stamps the version 4 ID anew";
    EXPECT_EQ(gHooks.calls, std::vector<std::string>{"channelEnds"}) << "no primaries: no native hook";
}

TEST_F(SessionFinish, aProfileThatCannotBeBuiltInstallsAndRecordsNothing)
{
    // An earlier profile is installed first, so that "nothing installed" can be seen as the old
    // path staying in place.
    const fs::path previous = writeDisplayProfile(fs::path(colorDirectory()) / "Previous.icc", "Other");
    ASSERT_EQ(SetSystemProfile(0, previous.string().c_str(), false), 0);
    // Negative and positive codes alike end as 2: the session does not pass the builder's number
    // on, only its message.
    for (const std::int16_t code : {std::int16_t(-32759), std::int16_t(-108), std::int16_t(1)}) {
        SCOPED_TRACE(code);
        engine.buildCode = code;
        EXPECT_EQ(session->finishCalibration(1), 2);
        EXPECT_EQ(session->finishError, "no room for the profile") << "the engine's message";
        EXPECT_TRUE(session->histories.empty());
        EXPECT_EQ(systemProfile(), previous.string());
        EXPECT_EQ(profileManager().displayProfilePaths[0], "");
        EXPECT_FALSE(fs::exists(destination));
    }
}

TEST_F(SessionFinish, aFailedOrCancelledCalibrationBuildsNothing)
{
    // Codes 2 and 3 come back unchanged and stop the pass before any build. The restore option
    // changes just whether the system profile is loaded again.
    for (const bool restore : {false, true})
        for (const std::int16_t code : {std::int16_t(2), std::int16_t(3)}) {
            SCOPED_TRACE(std::to_string(code) + (restore ? " restoring" : ""));
            calibrator->setRestoreProfileOnError(restore);
            // Taken anew in each round, because the log still holds the reload lines of the rounds
            // before.
            const std::size_t logged = logText("loadProfileTest.log").size();
            EXPECT_EQ(session->finishCalibration(code), code);
            EXPECT_TRUE(engine.builds.empty());
            EXPECT_TRUE(session->histories.empty());
            const bool reloaded = logText("loadProfileTest.log").find("in loadCurrentSystemProfile", logged) != std::string::npos;
            EXPECT_EQ(reloaded, restore) << "only the restore option reloads the system profile";
        }
}

TEST_F(SessionFinish, measuredPrimariesHandTheCalibrationGreysOn)
{
    qvlMeasurementStatus& status = measurementStatus();
    status.profileGreys = {{50, 1, 2, 3}};
    // The readings are kept by grey level. Level 200 goes in before 10 to show that the list
    // handed on is sorted by level and not by time.
    status.calibrationGreys[200] = {200, 80, 84, 90};
    status.calibrationGreys[10] = {10, 0.5f, 0.6f, 0.7f};
    calibrator->calibrationParameters()->gammaTarget = 2.2;
    calibrator->takeRunSettings(); // the sessions read the run's copy

    ASSERT_EQ(session->finishCalibration(0), 0);
    EXPECT_EQ(status.profileGreys, (std::vector<qvlReading>{{50, 1, 2, 3}})) << "no primaries: the greys stay";
    EXPECT_TRUE(gHooks.greys.empty());

    // From here the pass counts as having measured primaries, so the calibration's greys replace
    // the profile's and the native hook is called. The settings are taken again because the
    // sessions do not see the change otherwise.
    calibrator->processRecord().setSkipPrimaries(false);
    calibrator->takeRunSettings();
    ASSERT_EQ(session->finishCalibration(0), 0);
    EXPECT_EQ(status.profileGreys, (std::vector<qvlReading>{{10, 0.5f, 0.6f, 0.7f}, {200, 80, 84, 90}}))
        << "in ascending level order";
    ASSERT_EQ(gHooks.greys.size(), 2u);
    EXPECT_EQ(gHooks.greys[1].value, 200);
    EXPECT_FLOAT_EQ(gHooks.greys[1].Y, 84);
    EXPECT_FLOAT_EQ(gHooks.gamma, 2.2f);
    EXPECT_NE(logText("BENQ.log").find("Native Measurements: Grey Ramp, measured XYZ \n  (10),0.5,0.6,0.7\n  (200),80,84,90\n"),
              std::string::npos);
}

TEST_F(SessionFinish, theExtendedCallbackGetsTheTargetGamma)
{
    // 0 is passed on as 0 and a positive setting as it is, while the negative setting -2 stands
    // for a choice whose gamma is 2.222.
    const std::pair<double, float> rows[] = {{0, 0.0f}, {-2, 2.222f}, {2.4, 2.4f}};
    for (const auto& [setting, gamma] : rows) {
        SCOPED_TRACE(setting);
        calibrator->calibrationParameters()->gammaSettingCopy = setting;
        calibrator->takeRunSettings();
        EXPECT_EQ(session->finishCalibrationExtended(), 0);
        EXPECT_FLOAT_EQ(gHooks.gamma, gamma);
        EXPECT_EQ(gHooks.useVideoTable, 1) << "primaries skipped";
    }
}

TEST_F(SessionFinish, aValidationRecordsItsStatisticsAndTheProfileDate)
{
    // The first round has no profile installed, so the code 1 comes back as given; the results are
    // written all the same.
    ASSERT_EQ(session->finishValidation(1), 1) << "no profile to update: the code stays";
    ASSERT_EQ(session->written.size(), 1u);
    const validationResultSet& first = session->written[0];
    EXPECT_EQ(first.count, 3u);
    // The third entry is 0.25 * 3 = 0.75.
    EXPECT_DOUBLE_EQ(first.entries[2].deltaE, 0.75);
    EXPECT_DOUBLE_EQ(first.averageDeltaE, 0.5);
    EXPECT_DOUBLE_EQ(first.maximumDeltaE, 1.25);
    EXPECT_FLOAT_EQ(first.blackPoint[2], 0.3f);
    EXPECT_EQ(first.monitor, "Model X");
    // Dates are kept as one number, year first: 19700101000000 is the first second of 1970, so any
    // real run date is at least that.
    EXPECT_GE(first.runDate, 19700101000000.0);
    EXPECT_EQ(first.profileDate, 0) << "no system profile";
    EXPECT_FLOAT_EQ(engine.record().averageDeltaE, 0.5f);
    EXPECT_NE(engine.record().lastValidationDateTimeUTC[0], '\0');

    // With the display's profile its record takes the results, and the date
    // is the profile's creation date as the validation leaves it: writing
    // the record stamps the profile anew. It was made in 2001 here, so the
    // stamp shows; a date read before the validation matched only while
    // both writes fell in one second.
    writeDisplayProfile(destination, "Other", true);
    {
        std::string bytes = readFile(destination);
        // The ICC header is 128 bytes long, and the date written below lies inside it.
        ASSERT_GE(bytes.size(), 128u);
        const int made[6] = {2001, 2, 3, 4, 5, 6};
        for (int i = 0; i < 6; ++i) {
            // The creation date starts at byte 24 as six 16-bit numbers, high byte first. The year
            // 2001 is 0x07D1, so bytes 24 and 25 become 07 and D1.
            bytes[std::size_t(24 + 2 * i)] = char(made[i] >> 8);
            bytes[std::size_t(25 + 2 * i)] = char(made[i] & 0xFF);
        }
        writeFile(destination, bytes);
    }
    ASSERT_EQ(SetSystemProfile(0, destination.string().c_str(), false), 0);
    // More than a result set holds, to show the cut to 200.
    engine.validationCount = 250;
    EXPECT_EQ(session->finishValidation(1), 0) << "the profile update's code";
    cmsHPROFILE profile = cmsOpenProfileFromFile(systemProfile().c_str(), "r");
    ASSERT_NE(profile, nullptr);
    std::tm created{};
    ASSERT_TRUE(cmsGetHeaderCreationDateTime(profile, &created));
    cmsCloseProfile(profile);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions here and in the date below.
    EXPECT_NE(created.tm_year + 1900, 2001) << "the record's rewrite stamped the profile";
    const validationResultSet& second = session->written.back();
    EXPECT_EQ(second.count, 200u) << "at most 200 entries";
    EXPECT_EQ(second.profileDate, dateTimeNumber(created.tm_year + 1900, created.tm_mon + 1, created.tm_mday,
                                                 created.tm_hour, created.tm_min, created.tm_sec));
    EXPECT_FLOAT_EQ(recordValue(destination, "maximumDeltaE"), 1.25f);
    EXPECT_TRUE(profileIdIsValid(destination));
}

TEST_F(SessionFinish, aValidationFailsWithoutStatisticsOrResultFile)
{
    engine.validationCode = 5;
    // Failed statistics end the pass with 2 before a result file is written.
    EXPECT_EQ(session->finishValidation(1), 2) << "the engine's statistics failed";
    EXPECT_TRUE(session->written.empty());

    engine.validationCode = 0;
    session->localStatistics = true;
    EXPECT_EQ(session->finishValidation(1), 1);
    EXPECT_EQ(session->localValidations, 1) << "the session computes them";
    // Still 1 from the failed pass above: with local statistics the engine is not asked.
    EXPECT_EQ(engine.validations, 1);
    EXPECT_EQ(session->written.back().count, 16u);

    // The statistics are computed before the write, so this pass counts as the second local one
    // although it fails with 2 and error 23.
    session->writeAnswer = false;
    EXPECT_EQ(session->finishValidation(1), 2);
    EXPECT_EQ(calibrator->lastErrorCode(), 23);

    for (const std::int16_t code : {std::int16_t(2), std::int16_t(3)}) EXPECT_EQ(session->finishValidation(code), code);
    EXPECT_EQ(session->localValidations, 2) << "a failed pass computes nothing";
}

TEST_F(SessionFinish, primariesAndGamutPassesHandTheirRecordsOn)
{
    qvlMeasurementStatus& status = measurementStatus();
    // The two reds differ in X, 41 and 40, so each hook shows which record it was given.
    status.measuredPrimaries[0] = {255, 41, 21, 2};
    status.gamutReadings[0] = {255, 40, 20, 1};
    for (const std::int16_t code : {std::int16_t(2), std::int16_t(3)}) {
        // Unlike a calibration or validation, these passes turn both failure codes into 1.
        EXPECT_EQ(session->finishMeasurePrimaries(code), 1);
        EXPECT_EQ(session->finishMeasureGamut(code), 1);
    }
    EXPECT_TRUE(gHooks.calls.empty()) << "a failed pass calls nothing";

    // A finished pass clears its own mode flag, entry 1 for primaries and entry 2 for gamut. Both
    // 1 and 0 are accepted as success, as the two calls show.
    engine.setPrimariesMode();
    EXPECT_EQ(session->finishMeasurePrimaries(1), 0);
    EXPECT_FLOAT_EQ(gHooks.red.X, 41);
    EXPECT_FALSE(engine.modeFlags[1]);
    engine.setGamutMode();
    EXPECT_EQ(session->finishMeasureGamut(0), 0);
    EXPECT_FLOAT_EQ(gHooks.red.X, 40);
    // The gamut hook also gets the path of the calibration's profile.
    EXPECT_EQ(gHooks.gamutPath, destination.string());
    EXPECT_FALSE(engine.modeFlags[2]);
    EXPECT_EQ(gHooks.calls, (std::vector<std::string>{"primaries", "gamut"}));
    EXPECT_NE(logText("BENQ.log").find("Gamut Measurements: Red XYZ\n  (255),40,20,1\n\n\n"), std::string::npos);
}

} // namespace
} // namespace orvane::test
