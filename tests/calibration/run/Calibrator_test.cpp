/*
 * Checks how a LUT becomes the 256 rows of a table, what constructing a calibrator leaves behind,
 * and what its interface answers while no display is known. Construction has effects outside the
 * object: it writes to calibrator.log, creates the history folder, deletes an old measurement log
 * and takes the display database from the resources folder. The tests therefore often build an
 * object just to look at files or shared state afterwards. The fixture's TearDown undoes the clock
 * and the display parameters, which would otherwise reach the next test.
 */
#include "calibration/run/Calibrator.h"
#include "RunBench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/run/DisplayParams.h"
#include "colour/CalibrationStatus.h"
#include "foundation/Logger.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "plugins/monitors/DDCParams.h"
#include "plugins/monitors/MonitorCallbacks.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(LutToTable, positionsScalingAndClamping)
{
    // All three channels hold the same ramp, one after the other; the remainder restarts it at
    // each channel.
    std::vector<std::uint16_t> wide(3 * 1024);
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = std::uint16_t((i % 1024) * 64); // 10 bits in 16
    const auto table = lutToTable({3, 1024, 2, 65535, wide.data()});
    ASSERT_EQ(table.size(), 256u);
    // Four entries share a row and the last of them wins.
    EXPECT_EQ(table[0], (qvlLutRow{0, 1, 1, 1}));    // entry 3: 192 * 256 / 65536 = 0.75
    EXPECT_EQ(table[1], (qvlLutRow{1, 2, 2, 2}));    // entry 7
    EXPECT_EQ(table[255][1], 255);                   // 65472: 255.75 rounds to 256, held at 255

    // Full scale comes to 65535 * 256 / 65536 = 255.996, which rounds to 256 and is limited to
    // 255.
    std::vector<std::uint16_t> full(3 * 256, 65535);
    EXPECT_EQ(lutToTable({3, 256, 2, 65535, full.data()})[10], (qvlLutRow{10, 255, 255, 255}));

    // No data is the identity ramp; a maximum below 1 likewise.
    for (const qvlLutRecord& lut : {qvlLutRecord{3, 256, 2, 255, nullptr}, qvlLutRecord{3, 256, 2, 0, full.data()}}) {
        // The second record does have data, all 65535, so its ramp follows from the maximum of 0
        // alone.
        const auto ramp = lutToTable(lut);
        for (int i : {0, 1, 128, 255}) EXPECT_EQ(ramp[std::size_t(i)], (qvlLutRow{i, i, i, i})) << i;
    }
    // Fewer entries than rows leave the rest at zero.
    const auto small = lutToTable({3, 16, 2, 15, nullptr});
    EXPECT_EQ(small[15], (qvlLutRow{15, 240, 240, 240})); // 15 * 256 / 16
    // The index column goes on past the last entry; just the three channels stay at zero.
    EXPECT_EQ(small[16], (qvlLutRow{16, 0, 0, 0}));
}

class CalibratorTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Takes out the clock a test may have installed, so that the next test does not run at a
        // fixed time.
        setEngineClock(nullptr);
        test::unplugDisplayParams();
    }
};

TEST_F(CalibratorTest, anEmptyResourcesPathIsLogged)
{
    QVLCalibratorPrivate calibrator("");
    EXPECT_TRUE(calibrator.resourcesFolder().empty());
    // An empty folder gives a relative path without a leading slash, unlike the joined path of a
    // folder that is set.
    EXPECT_EQ(calibrator.profilesFolder(), "Support/Profiles");
    const std::string log = test::readFile(fs::path(getLogFolder()) / "calibrator.log");
    EXPECT_NE(log.find("***Undefined Calibrator resources folder path!\n"), std::string::npos);
    EXPECT_NE(log.find("calibrator version:1.3.7 (1D221)"), std::string::npos);
    EXPECT_NE(log.find("History folder: " + calibrator.historyFolder()), std::string::npos);
    EXPECT_TRUE(fs::is_directory(calibrator.historyFolder()));
    EXPECT_NE(calibrator.historyFolder().find("QVL Color Software/Velquist/History"), std::string::npos);
    EXPECT_EQ(calibrator.measurementRetries(), 3);
}

TEST_F(CalibratorTest, theResourcesFolderGivesTheDatabaseAndProfiles)
{
    const fs::path folder = test::freshDir("resources");
    test::writeFile(folder / "Support" / "DisplayParams.xml",
                    "<displays><brand name=\"B\"><model filter=\"KNOWN\"><product/></model></brand></displays>");
    // A database once loaded ignores a new path, so it is dropped before the calibrator brings in
    // this folder.
    resetDisplayParams();
    QVLCalibratorPrivate calibrator(folder.string());
    EXPECT_EQ(calibrator.profilesFolder(), folder.string() + "/Support/Profiles");
    EXPECT_TRUE(findQuickDDCParamsMatch("KNOWN", 0, 0));
    EXPECT_EQ(lookupDisplayParams("KNOWN", DisplayRect{})->filter, "KNOWN");
}

// Stands still at the given time and does not wait when told to sleep, so an age computed from it
// depends only on the file's date.
struct FixedClock final : EngineClock {
    std::time_t at;
    explicit FixedClock(std::time_t t) : at(t) {}
    void sleepMilliseconds(int) override {}
    double steadySeconds() override { return 0; }
    std::time_t now() override { return at; }
};

TEST_F(CalibratorTest, measurementLogsOfAWeekAreDeleted)
{
    const fs::path log = fs::path(getLogFolder()) / "MEAS.log";
    const auto now = std::chrono::system_clock::now();
    setEngineClock(std::make_shared<FixedClock>(std::chrono::system_clock::to_time_t(now)));
    for (const auto& [days, kept] : {std::pair{6, true}, std::pair{7, false}}) {
        test::writeFile(log, "old\n");
        // The extra minute puts the file just past the whole day: 6 days and 1 minute is kept, 7
        // days and 1 minute is deleted.
        fs::last_write_time(log, fs::file_time_type::clock::now() - std::chrono::hours(24 * days) -
                                     std::chrono::minutes(1));
        QVLCalibratorPrivate calibrator("");
        // Looks only at how the file begins, so anything logged after the old text does not
        // disturb the check.
        EXPECT_EQ(test::readFile(log).find("old\n") == 0, kept) << days;
    }
}

TEST_F(CalibratorTest, thePatchMakesRoomForTheSensorInterface)
{
    QVLCalibratorPrivate calibrator("");
    EXPECT_TRUE(calibrator.enableUIOnPatch());
    EXPECT_EQ(calibrator.patchHeight(), 400);
    EXPECT_EQ(calibrator.patchWidth(), 600);
    calibrator.setPatchHeight(500);
    calibrator.enableUIOnPatch();
    // The width is the height plus 200 in both cases: 400 gives 600 and 500 gives 700. It is
    // worked out by the call, so a changed height needs another call.
    EXPECT_EQ(calibrator.patchWidth(), 700);
    EXPECT_TRUE(calibrator.sensorUIOnPatch());
}

// The inner block ends the calibrator's life, so that the view can be checked both during a run's
// settings and after the object is gone.
TEST_F(CalibratorTest, thePlugInsSeeTheRunsTargetAndProcess)
{
    {
        QVLCalibratorPrivate calibrator("");
        calibrator.calibrationParameters()->rgbPrimaries = "Panel Native";
        calibrator.processRecord().setProcess(6, false, false);
        // Must follow the two settings above, which the view is then expected to show.
        calibrator.takeRunSettings(); // as a run starts
        const CalibrationRunView view = currentCalibrationRun();
        EXPECT_EQ(view.targetName, "Panel Native");
        EXPECT_EQ(view.processKind, 6);
    }
    EXPECT_EQ(currentCalibrationRun().processKind, 0) << "gone with the calibrator";
    EXPECT_EQ(currentCalibrationRun().targetName, "");
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST_F(CalibratorTest, theInterfaceAnswersBuiltSlotsAndEmptyValuesElsewhere)
{
    QVLCalibratorPrivate object("");
    // The calls go through the interface, as a plug-in would make them. `object` is used where the
    // test looks at what a call has stored.
    QVLCalibrator& calibrator = object;
    EXPECT_EQ(calibrator.buildNumber(), "221");
    EXPECT_EQ(calibrator.versionString(), "1.3.7 (1D221)");
    EXPECT_TRUE(calibrator.returnTrue36());
    EXPECT_TRUE(calibrator.returnTrue115());
    EXPECT_EQ(calibrator.patchHeight(), 400);
    EXPECT_EQ(calibrator.measurementRetries(), 3);
    EXPECT_TRUE(calibrator.isPatchAlertsUIEnabled());
    EXPECT_TRUE(calibrator.rgbLedCorrection());
    // Two calls must give the same pointer: callers change the parameters in place, and a fresh
    // record each time would lose their edits.
    EXPECT_EQ(calibrator.calibrationParameters(), calibrator.calibrationParameters());
    EXPECT_NE(calibrator.calibrationParameters(), nullptr);
    EXPECT_EQ(calibrator.textFromChars(nullptr, "abc"), "abc");
    EXPECT_EQ(calibrator.textFromChars(nullptr, nullptr), "");
    EXPECT_EQ(calibrator.dialogHook(1, 2, {"a"}), 0);
    EXPECT_EQ(calibrator.spareText(), "");
    EXPECT_TRUE(calibrator.isBackgroundEnabled());

    calibrator.setDefaultMonitorPluginName("Other");
    EXPECT_EQ(object.defaultMonitorPluginName(), "Other");
    EXPECT_EQ(calibrator.callExtendedCalibrationCallback(1, 2), 0) << "no callback set";

    // Starts from the preset and changes one field, so the value 77 can only come from the record
    // handed over.
    qvlMonitorCallbacks record = presetMonitorCallbacks();
    record.value120 = 77;
    calibrator.setMonitorCallbacks(record);
    EXPECT_EQ(object.monitorCallbacks().value120, 77);
    EXPECT_EQ(QVLCalibratorPrivate("").monitorCallbacks().value124, 0.5f) << "the preset until a plug-in gives one";

    // The primaries are read from the shared measurement status and not from the calibrator, so
    // writing there is enough for row 2 to show its last element, 3.
    measurementStatus().measuredPrimaries[2] = {255, 1, 2, 3};
    const auto primaries = calibrator.getMeasuredPrimaries();
    ASSERT_EQ(primaries.size(), 4u);
    EXPECT_EQ(primaries[2][3], 3.0f);

    // Slots whose work comes later answer their empty values.
    EXPECT_TRUE(calibrator.displays(true).empty());
    EXPECT_EQ(calibrator.currentDisplayIndex(), -1);
    EXPECT_EQ(calibrator.currentDisplayEntry(), nullptr);
    EXPECT_FALSE(calibrator.runCalibration()) << "no monitor plug-in connects";
    // Both arguments are null, and the answer is still a record that can be read, with no failed
    // stage.
    EXPECT_EQ(calibrator.setupMeasurementProcess(nullptr, nullptr)->failedStage, 0);
    EXPECT_EQ(calibrator.calibrationReport(), "");
    EXPECT_EQ(calibrator.returnZeroStub142(), nullptr);
}

} // namespace
} // namespace orvane
