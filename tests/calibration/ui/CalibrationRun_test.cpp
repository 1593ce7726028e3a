// The viewer's calibration run against a scripted calibrator, on the test's
// own thread: its settings, the connection check, the set-up steps with the
// sensor prompt, the watch and the run's endings.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CalibrationUIFixture.h"
#include "calibration/ui/CalibrationRun.h"
#include "calibration/ui/DialogFrame.h"
#include "foundation/MainThreadCalls.h"
#include "markup/MarkupWriter.h"
#include "shell/ViewerAbort.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"
#include "support/HandedTasks.h"
#include "viewer/ActionRouter.h"

namespace orvane {
namespace {

using test::CalibrationUIFixture;
using test::NamedDisplays;
using Step = CalibrationCalibrator::SetupStep;

// Fixture for a run on display 0 alone, with neither report nor viewbooth, so that a calibration
// that succeeds ends in the completion alert. A test switches on what else it needs in its own
// body.
struct CalibrationRun : testing::Test, CalibrationUIFixture {
    CalibrationRun()
    {
        viewer->config.displays = {0};
        viewer->config.showReport = false;
        viewer->proofParameters()->permissions.CanConnectViewbooth = false;
        enableEverything();
    }
    // Clears an abort that a test raised with stopEverything(); left set, it would reach into the
    // waits of a later test in the same process.
    ~CalibrationRun() override { enableEverything(); }

    /// The run as CONTINUE starts it, run to its end on this thread.
    std::shared_ptr<ovViewerCalibrationThread> runTo(bool validation)
    {
        ui().openCalibrateDialog(validation);
        auto run = std::make_shared<ovViewerCalibrationThread>(viewer, ports.ui);
        // EXPECT rather than ASSERT, because a googletest ASSERT returns void and doesn't compile
        // in a function that returns a value.
        EXPECT_TRUE(run->setupParameters(validation));
        // The direct call keeps the waits on this thread, so the calibrator's onPump hook can play
        // the user's part during them.
        run->run();
        return run;
    }
    bool posted(const std::string& action) const
    {
        // Looks only at what is queued: the action has to match in full, display index included,
        // and is not carried out here.
        const std::vector<std::string> queued = master->delayedActions();
        return std::find(queued.begin(), queued.end(), action) != queued.end();
    }
    /// The last alert as the layout recorded it: "Orvane|message|WxH|x,y|label|action".
    std::string alertText() const
    {
        // Walks backwards so that the latest alert wins, and cuts off the six characters of "alert
        // ". Without an alert the result is empty, which is how the silent endings are checked.
        for (auto at = log.rbegin(); at != log.rend(); ++at)
            if (at->rfind("alert ", 0) == 0) return at->substr(6);
        return {};
    }
};

TEST_F(CalibrationRun, theSettingsFollowTheModeAndTheTarget)
{
    struct Case {
        bool validation;
        bool maximum;
        int luminance;
        int kind;
        bool validateAfter;
        float gamma;
    };
    // Maximum luminance and a target of 250 both give a gamma of 2.2, while a target of 120 gives
    // -1. With no recalibrate box the mode picks the kind, 1 to calibrate and 2 to validate, and
    // only a calibration asks for a validation afterwards.
    for (const Case& c : std::vector<Case>{{false, true, 0, 1, true, 2.2f},
                                           {false, false, 250, 1, true, 2.2f},
                                           {false, false, 120, 1, true, -1.0f},
                                           {true, false, 120, 2, false, -1.0f}}) {
        // The calibrator keeps adding to its records, so without this the size check below would
        // count the earlier cases too.
        calibrator->settings.clear();
        // No plug-in chosen in the dialog either.
        calibrator->monitorPlugins.clear();
        viewer->config.lastDisplayPlugin.clear();
        viewer->proofParameters()->useMaxLum = c.maximum;
        viewer->proofParameters()->lumValue = c.luminance;
        // Both scripts are set afresh for each case, so no run depends on what the one before left
        // of them.
        calibrator->connection = {"connected"};
        calibrator->measurement = {"completed"};
        (void)runTo(c.validation);
        // Has to stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_EQ(calibrator->settings.size(), 1u);
        const CalibrationCalibrator::RunSettings& s = calibrator->settings.front();
        EXPECT_EQ(s.processKind, c.kind);
        EXPECT_EQ(s.validateAfter, c.validateAfter);
        EXPECT_FLOAT_EQ(s.gamma, c.gamma) << c.luminance;
        EXPECT_EQ(s.setDisplay, !c.validation);
        EXPECT_EQ(s.displayPlugin, "Other") << "an empty choice";
    }
}

// A selected box wins over the mode: kind 4 with a validation afterwards, whether the dialog was
// opened to calibrate or to validate. Unselected, the kinds are 1 and 2 again. setDisplay follows
// the mode alone.
TEST_F(CalibrationRun, aSelectedRecalibrateBoxAsksForARecalibrationInEitherMode)
{
    // The calibrate dialog has no such box of its own: a group holding one.
    const auto groupWith = [](bool selected) {
        uiCheckboxParams box;
        box.id = "reCalibrate";
        box.labelText = "Recalibrate";
        std::string markup = uiBuilder().writeCheckbox(box);
        // 17 is the length of " selected='false'" with its leading space. The builder has to write
        // exactly that text: were it not found, replace() would throw std::out_of_range.
        if (selected) markup.replace(markup.find(" selected='false'"), 17, " selected='true'");
        return dialogGroupDocument("calibrate", "calibrate", dialogBackdropDocument(),
                                   {DialogPiece{"reCalibrate", markup, "checkbox"}});
    };
    struct Case {
        bool validation, selected;
        int kind;
        bool validateAfter;
    };
    for (const Case& c : std::vector<Case>{{false, true, 4, true}, {true, true, 4, true}, {false, false, 1, true},
                                           {true, false, 2, false}}) {
        ui().openCalibrateDialog(c.validation);
        // The group made next has the same id, so the real dialog goes first and the settings are
        // read from the one with the box.
        viewer->removeGroup("calibrate");
        ASSERT_TRUE(viewer->createGroupFromMarkup(groupWith(c.selected), true));
        calibrator->settings.clear();
        // Applies the settings without a run, so no connection or measurement answers need to be
        // scripted.
        ui().applyCalibrationSettings();
        ASSERT_EQ(calibrator->settings.size(), 1u);
        const CalibrationCalibrator::RunSettings& s = calibrator->settings.front();
        EXPECT_EQ(s.processKind, c.kind) << c.validation << c.selected;
        EXPECT_EQ(s.validateAfter, c.validateAfter) << c.validation << c.selected;
        EXPECT_EQ(s.setDisplay, !c.validation) << "a validation keeps the calibrator's display";
    }
}

TEST_F(CalibrationRun, aPendingSensorStepOpensTheSensorDialogAndContinueLetsTheSetUpGoOn)
{
    NamedDisplays displays({"Legacy Display"});
    calibrator->connection = {"connecting", "connected"};
    // A 0 in first place keeps the set-up pending and a 1 finishes it; the failure test below uses
    // -1. Here the run has to ask three times, twice for a pending step and once for the success.
    calibrator->steps = {Step{0, 0, "put the sensor down"}, Step{0, 1, "place it on the patch"}, Step{1, -1, ""}};
    // An empty answer means that the measurement is still going on, so the run keeps watching
    // until "completed" arrives.
    calibrator->measurement = {"", "", "completed"};
    bool sawSensorDialog = false;
    // Called while the run waits, on the same thread. It answers the sensor dialog whenever that
    // is open, as the user would with CONTINUE; without an answer the prompt would go on waiting.
    calibrator->onPump = [&] {
        if (group("calibrateSensor")) {
            sawSensorDialog = true;
            viewer->panels().perform("sensorCalibratedLabel", {});
        }
    };
    const auto run = runTo(false);
    EXPECT_TRUE(sawSensorDialog);
    EXPECT_EQ(std::count(calibrator->calls.begin(), calibrator->calls.end(), "setup"), 3);
    EXPECT_FALSE(group("calibrate")) << "removed once the set-up succeeded";
    EXPECT_FALSE(group("calibrateSensor"));
    EXPECT_FALSE(run->failed);
    EXPECT_TRUE(posted("~stopEverything()~resetColorSpace(0)"));
    // The empty field at the end means that the OK button carries no action.
    EXPECT_EQ(alertText(), "Orvane|calibration complete|280x120|-1,-1|OK|");
}

TEST_F(CalibrationRun, aCompletedCalibrationTurnsTheBoothOnShowsTheReportAndResetsTheColourSpace)
{
    NamedDisplays displays({"Legacy Display", "Second Display"});
    viewer->proofParameters()->permissions.CanConnectViewbooth = true;
    viewer->config.showReport = true;
    viewer->currentDisplayIndex = 1;
    // The file name holds a single quote, a comma and a double quote. Each becomes an underscore
    // in the exportReport command, and the folder is dropped, which leaves Disp_l_ay_.icc.
    ui().statusTable().update(1, [](calibrationStatusEntry& e) { e.desiredProfilePath = "/p/Disp'l,ay\".icc"; });
    calibrator->connection = {"connected"};
    calibrator->measurement = {"completed"};
    (void)runTo(false);
    // The whole vector is compared, so the order counts too: the booth goes off, then on, and the
    // report is exported last.
    EXPECT_EQ(commands, (std::vector<std::string>{"turnViewBoothOff()", "turnViewBoothOn()",
                                                  "exportReport(false, true, 'Disp_l_ay_.icc');"}));
    EXPECT_TRUE(group("showValidationReport"));
    // The 1 is currentDisplayIndex. config.displays still holds only 0, so the reset follows the
    // current display and not the configured list.
    EXPECT_TRUE(posted("~stopEverything()~resetColorSpace(1)"));
    // The mask comes before every other recorded call to the calibrator, again for display 1.
    EXPECT_EQ(calibrator->calls.front(), "setMaskOver 1");
}

TEST_F(CalibrationRun, aValidationSkipsTheConnectionCheckAndEndsSilentlyWithoutAReport)
{
    // Only the measurement gets an answer, since a validation never asks for the connection.
    calibrator->measurement = {"completed"};
    (void)runTo(true);
    EXPECT_EQ(std::count(calibrator->calls.begin(), calibrator->calls.end(), "connectionCheck"), 0);
    EXPECT_EQ(alertText(), "");
    EXPECT_FALSE(posted("~stopEverything()~resetColorSpace(0)"));
    EXPECT_TRUE(commands.empty());
}

TEST_F(CalibrationRun, theRunsFailuresEachShowTheirAlertAndEndTheRun)
{
    struct Case {
        std::vector<std::string> connection;
        std::vector<Step> steps;
        std::vector<std::string> measurement;
        std::string alert;
    };
    // One case for each stage that can fail: connection, set-up and measurement. The third has no
    // set-up steps and still gets as far as the measurement, so an empty step script counts as a
    // finished set-up.
    for (const Case& c : std::vector<Case>{
             {{"error"}, {}, {}, "Monitor connection error.\nSelect the Monitor type compatible with this "
                                 "display.\nCheck the connection(s).|300x120"},
             {{"connected"}, {Step{-1, -1, "No sensor found"}}, {}, "|No sensor found|340x120"},
             {{"connected"}, {}, {"", "cancelled"}, "|cancelled|280x120"}}) {
        // alertText() searches the whole log, so an alert of the previous case could otherwise be
        // taken for this one's.
        log.clear();
        calibrator->connection = {c.connection.begin(), c.connection.end()};
        calibrator->steps = {c.steps.begin(), c.steps.end()};
        calibrator->measurement = {c.measurement.begin(), c.measurement.end()};
        const auto run = runTo(false);
        EXPECT_NE(alertText().find(c.alert), std::string::npos) << c.alert << " / " << alertText();
        EXPECT_FALSE(group("calibrate"));
        EXPECT_FALSE(posted("~stopEverything()~resetColorSpace(0)"));
        EXPECT_FALSE(toolkitSwitches().textTextureDeferral) << "interaction resumed";
    }
}

TEST_F(CalibrationRun, anAbortEndsTheWaitsWithTheDialogsRemoved)
{
    // A set-up that stays pending: the run would wait for ever.
    calibrator->connection = {"connected"};
    calibrator->steps = {Step{0, 0, "put the sensor down"}};
    // Holds the abort back until the sensor dialog is open, so that it ends the prompt and not an
    // earlier wait.
    calibrator->onPump = [&] {
        if (group("calibrateSensor")) stopEverything();
    };
    const auto run = runTo(false);
    EXPECT_FALSE(group("calibrateSensor"));
    EXPECT_FALSE(group("calibrate"));
    EXPECT_FALSE(toolkitSwitches().textTextureDeferral);

    // An abort during the connection check, which never answers.
    enableEverything();
    calibrator->connection = {};
    // Aborts at the first pump. The abort of the first half has been cleared by then, so it is
    // this one that ends the wait.
    calibrator->onPump = [] { stopEverything(); };
    (void)runTo(false);
    EXPECT_FALSE(group("calibrate"));
}

TEST_F(CalibrationRun, cancelInTheSensorDialogEndsTheRunAndNoSecondRunStartsBeforeThat)
{
    calibrator->connection = {"connected"};
    // A set-up that asks for the sensor: the prompt would wait for ever.
    calibrator->steps = {Step{0, 0, "put the sensor down"}};
    calibrator->measurement = {"completed"};
    // Tells this run's pumps from those of a second run on a thread of its own. The hook returns
    // early there, so the plain counters below are touched by this thread alone.
    const std::thread::id runThread = std::this_thread::get_id();
    // Stays -1 until the cancel is sent, and from then on counts the pumps since.
    int pumpsAfterCancel = -1;
    std::size_t settingsWhilePrompting = 0;
    calibrator->onPump = [&] {
        if (std::this_thread::get_id() != runThread) return;
        if (pumpsAfterCancel >= 0) {
            // The prompt should have ended by now: let the abort end it.
            if (++pumpsAfterCancel == 100) stopEverything();
            return;
        }
        if (!group("calibrateSensor")) return;
        // CONTINUE of a calibrate dialog opened again while the prompt waits.
        viewer->panels().startCalibrationThread(false);
        // Taken before the cancel, while the first run still waits: its own set-up accounts for
        // the one record expected below.
        settingsWhilePrompting = calibrator->settings.size();
        viewerActionRouter(viewer, "cancelCalibrateSensor()", 0, 0);
        pumpsAfterCancel = 0;
    };
    const auto run = runTo(false);
    EXPECT_FALSE(getViewerAbortFlag()) << "the cancel ended the run";
    // A count of 100 would mean that the fallback abort, not the cancel, ended the prompt.
    EXPECT_LT(pumpsAfterCancel, 100);
    EXPECT_EQ(settingsWhilePrompting, 1u) << "no second run set the calibrator up";
    EXPECT_EQ(std::count(calibrator->calls.begin(), calibrator->calls.end(), "setup"), 1) << "nor asked for a step";
    EXPECT_FALSE(group("calibrateSensor"));
    EXPECT_FALSE(group("calibrate"));
    EXPECT_EQ(alertText(), "") << "nothing claims the run completed";
    EXPECT_FALSE(posted("~stopEverything()~resetColorSpace(0)"));
    EXPECT_FALSE(toolkitSwitches().textTextureDeferral) << "interaction resumed";
}

// A run left behind lets go of the viewer and the dialogs it holds on the
// main loop as it ends; once the main loop takes no task any more (the
// browser's shutdown removed its poster), it keeps them to the process's
// end. They used to go on the run's thread then, and the viewer's windows
// with them.
TEST_F(CalibrationRun, aRunLeftBehindLetsGoOfItsDialogsOnTheMainLoopOrKeepsThem)
{
    // The connection check never answers: the run waits until it is ended.
    calibrator->connection = {};
    for (const bool mainLoopTakesTasks : {true, false}) {
        SCOPED_TRACE(mainLoopTakesTasks ? "the main loop takes tasks" : "the poster is gone");
        enableEverything();
        // Keeps the handed tasks until its run() is called below, which makes this thread the main
        // loop.
        test::HandedTasks mainLoop;
        setMainThreadRunner([&](std::function<void()> task) {
            // Returning false tells the caller that the task was not taken.
            if (!mainLoopTakesTasks) return false;
            mainLoop.hand(std::move(task));
            return true;
        });
        // The run's hold of the dialogs is their last one here, and says where it went.
        const auto letGoOn = std::make_shared<std::atomic<std::thread::id>>();
        // The deleter destroys nothing, as ports.ui still owns the object. It only notes the
        // thread on which the last reference went; a default thread id means that none has let go
        // yet.
        std::shared_ptr<CalibrationUI> dialogs(ports.ui.get(),
                                               [letGoOn](CalibrationUI*) { *letGoOn = std::this_thread::get_id(); });
        ui().openCalibrateDialog(false);
        // The pointer is moved in, so no copy stays behind here to delay the release being
        // watched.
        auto run = std::make_shared<ovViewerCalibrationThread>(viewer, std::move(dialogs));
        ASSERT_TRUE(run->setupParameters(false));
        ASSERT_TRUE(ovViewerCalibrationThread::launch(run));
        // The returned list is a temporary, so the reference it holds to the run is gone at the
        // end of this statement.
        EXPECT_EQ(ovViewerCalibrationThread::leaveRuns(viewer.get()).size(), 1u);
        // The order matters: ask the run to end, wait until it has, then drop the reference held
        // here. Kept any longer, that reference could itself keep the dialogs alive and the checks
        // below would prove nothing.
        run->exit();
        run->waitForEnd();
        run.reset();
        EXPECT_EQ(letGoOn->load(), std::thread::id()) << "let go on the run's thread";
        mainLoop.run();
        // On the main loop, or kept to the process's end.
        EXPECT_EQ(letGoOn->load(), mainLoopTakesTasks ? std::this_thread::get_id() : std::thread::id());
        // The runner refers to locals that end with this pass of the loop, so it has to be taken
        // out before they do.
        setMainThreadRunner({});
    }
}

TEST(ReportCommandName, quotesAndCommasBecomeUnderscores)
{
    // Both kinds of quote and the comma are replaced one for one, while the dot of the extension
    // stays.
    EXPECT_EQ(reportCommandName("a'b\"c,d.icc"), "a_b_c_d.icc");
    EXPECT_EQ(reportCommandName("plain.icc"), "plain.icc");
}

} // namespace
} // namespace orvane
