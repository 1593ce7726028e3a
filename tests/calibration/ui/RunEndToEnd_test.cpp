// The viewer's calibration run end to end on this test's own X server: the
// process's calibrator made by its entry point over the simulated display
// and i1Display Pro of devices.json (the instrument reads the real patch
// window off the screen); the Monitor Status dialog's CALIBRATE, the
// calibrate dialog's CONTINUE and the sensor dialog's CONTINUE pressed where
// the viewer draws them (its view's pointer events); the patch's CONTINUE
// pressed through XTest while this thread plays the main thread and the
// view's UI thread, to which the run hands its changes. With the
// manual sensor picked in the calibrate dialog, each reading is read off the
// simulated display and typed into the entry window beside the patch.
#include "RunEndToEndFixture.h"

// fontconfig (under FLTK) keeps its font cache to the end of the process on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace orvane {
namespace {

TEST_F(RunEndToEnd, calibrateFromTheMonitorStatusDialogThroughTheSensorAndPatchContinues)
{
    viewer->buildToolbar();
    ASSERT_TRUE(openCalibrateDialogFromMonitorStatus()) << story();
    saveFrame(test::screenshotPath("end-to-end-calibrate.png"));
    ASSERT_TRUE(press("calibrate", "calibrateContinueButton1"));

    // The i1Display Pro asks for its own calibration: the sensor dialog.
    ASSERT_TRUE(turnUntil([&] { return drawn("calibrateSensor"); }, 120)) << story();
    for (int i = 0; i < 4; ++i) turn();
    saveFrame(test::screenshotPath("end-to-end-sensor.png"));
    ASSERT_TRUE(press("calibrateSensor", "calibrateContinueButton2"));

    // The patch: CONTINUE through XTest whenever the task waits for it.
    int presses = 0;
    auto lastPress = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const bool ended = turnUntil(
        [&] {
            int x = 0, y = 0;
            const auto now = std::chrono::steady_clock::now();
            if (calibrator->waitingForContinue() && now - lastPress > std::chrono::milliseconds(500) &&
                test::patchButtonCentre("continueButton", x, y)) {
                test::clickAt(x, y);
                ++presses;
                lastPress = now;
            }
            return drawn("showValidationReport");
        },
        600);
    ASSERT_TRUE(ended) << story() << "presses: " << presses;
    EXPECT_GE(presses, 1);
    EXPECT_STREQ(getMeasurementStatusText(), "completed") << calibrator->lastErrorOrWarning();
    for (int i = 0; i < 4; ++i) turn();
    saveFrame(test::screenshotPath("end-to-end-report.png"));

    // The report's files, asked for with the display's desired profile.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().rfind("exportReport(false, true, '", 0), 0u) << commands.back();
    const fs::path reports = getProgramDataPath("OV Report", false);
    EXPECT_TRUE(fs::is_regular_file(reports / "OV_Quick_Report.txt")) << reports;

    // The display is calibrated for the proof's target; the light is green.
    ui().fillupCalibrationStatus(0);
    const std::optional<calibrationStatusEntry> entry = ui().findCalibrationStatus(0);
    ASSERT_TRUE(entry);
    // The simulated display has no monitor plug-in of its own: "Calibrated (Native)".
    EXPECT_TRUE(entry->isCalibrated()) << entry->statusText << " " << entry->desiredProfilePath;
    // The run wrote its profile where the status and the profile loading look.
    EXPECT_TRUE(fs::is_regular_file(entry->desiredProfilePath)) << entry->desiredProfilePath;
    EXPECT_EQ(calibrator->destinationProfilePath(), entry->desiredProfilePath);
    ui().updateCalibrateButtonLight();
    const auto light = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar()->getObject("calibrate"));
    ASSERT_TRUE(light && !light->mImages.empty());
    EXPECT_EQ(fs::path(light->mImages.front()->source()).filename(), "but_calib_green.png");
}

TEST_F(RunEndToEnd, cancelInTheSensorDialogEndsTheRunAndTheNextRunStartsAfresh)
{
    const fs::path panel = test::writeDisplayProfile(test::freshDir("system") / "Panel.icc", std::nullopt);
    ASSERT_EQ(SetSystemProfile(0, panel.string().c_str(), false), 0);
    const std::string installed = getDisplayProfilePath(calibrator->currentDisplaySession()->displayId);
    const auto heads = platform::displayBackend().listHeads();
    ASSERT_TRUE(heads && !heads->empty());
    const auto before = platform::displayBackend().getGammaRamp(heads->front().id);
    ASSERT_TRUE(before);
    // A plug-in of the list: the dialog keeps it, and CONTINUE, for the next run.
    viewer->config.lastDisplayPlugin = "Other";
    viewer->buildToolbar();
    const auto alerts = [&] {
        return std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("alert ", 0) == 0; });
    };
    const auto sensorDialog = [&] {
        EXPECT_TRUE(openCalibrateDialogFromMonitorStatus()) << story();
        EXPECT_TRUE(press("calibrate", "calibrateContinueButton1"));
        return turnUntil([&] { return drawn("calibrateSensor"); }, 120);
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the first run" : "the run after it");
        ASSERT_TRUE(sensorDialog()) << story();
        EXPECT_TRUE(toolkitSwitches().textTextureDeferral) << "the viewer is busy with the run";
        for (int i = 0; i < 4; ++i) turn();
        ASSERT_TRUE(press("calibrateSensor", "calibrateCancelButton2"));
        // The run ends: the viewer takes input again, no alert says anything.
        const bool ended =
            turnUntil([&] { return !toolkitSwitches().textTextureDeferral && !drawn("calibrateSensor"); }, 30);
        ASSERT_TRUE(ended) << story();
        EXPECT_FALSE(drawn("calibrate"));
        EXPECT_EQ(alerts(), 0) << story();
        EXPECT_STREQ(getMeasurementStatusText(), "cancelled");
        EXPECT_FALSE(calibrator->hasTask());
        EXPECT_EQ(calibrator->setupStep(), 0) << "the next set-up starts from its first step";
        EXPECT_EQ(getDisplayProfilePath(calibrator->currentDisplaySession()->displayId), installed);
        const auto after = platform::displayBackend().getGammaRamp(heads->front().id);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->red, before->red);
        EXPECT_EQ(after->green, before->green);
        EXPECT_EQ(after->blue, before->blue);
    }
}

TEST_F(RunEndToEnd, theManualSensorPickedInTheCalibrateDialogCalibratesWithTheReadingsTypedBesideThePatch)
{
    // The program's start-up puts the entry window beside the patch; it
    // opens and closes through the main thread's queue.
    installCalibrationRunArea();
    test::MainThreadQueue mainThread;
    viewer->config.lastSensorPlugin = "Manual Sensor";
    viewer->buildToolbar();
    ASSERT_TRUE(openCalibrateDialogFromMonitorStatus()) << story();
    const std::vector<std::string> sensors = rows("calibrate", "sensorPluginsCombo");
    EXPECT_EQ(std::count(sensors.begin(), sensors.end(), "Manual Sensor"), 1);
    EXPECT_EQ(std::count(sensors.begin(), sensors.end(), "Virtual Sensor"), 1);
    const auto picked = combo("calibrate", "sensorPluginsCombo");
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->getText(false), "Manual Sensor");
    ASSERT_TRUE(press("calibrate", "calibrateContinueButton1"));

    // Nothing to calibrate on this sensor: the patch, its CONTINUE, then a
    // reading typed whenever the run waits for one.
    test::ManualSensorUser user(*calibrator);
    const bool ended = turnUntil(
        [&] {
            mainThread.run();
            waitForInputEvents();
            user.turn();
            return user.failed || drawn("showValidationReport");
        },
        600);
    ASSERT_TRUE(ended && !user.failed) << story() << "presses: " << user.presses << ", readings: " << user.readings;
    EXPECT_GE(user.presses, 1);
    EXPECT_GT(user.readings, 50);
    EXPECT_STREQ(getMeasurementStatusText(), "completed") << calibrator->lastErrorOrWarning();

    // The display is calibrated with the profile the typed readings made.
    ui().fillupCalibrationStatus(0);
    const std::optional<calibrationStatusEntry> entry = ui().findCalibrationStatus(0);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isCalibrated()) << entry->statusText << " " << entry->desiredProfilePath;
    EXPECT_TRUE(fs::is_regular_file(entry->desiredProfilePath)) << entry->desiredProfilePath;
    mainThread.run();
}

} // namespace
} // namespace orvane
