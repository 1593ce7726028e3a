// The calibration run on a thread of its own while another thread draws the
// viewer's UI and runs its queued work, as the viewer thread does: what the
// run changes of the dialogs (the set-up text, the sensor dialog, the
// calibrate dialog's end), its alerts, the light, the report and the end's
// commands are all made on the drawing thread, in the run's order, and the
// run counts as under way until they are. The calibrate dialog's pulse,
// started and stopped there, stops there.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CalibrationUIFixture.h"
#include "calibration/ui/CalibrationRun.h"
#include "foundation/Timers.h"
#include "shell/ViewerAbort.h"
#include "shell/ViewerInstance.h"
#include "viewer/ActionRouter.h"

namespace orvane {
namespace {

using test::NamedDisplays;
using Step = CalibrationCalibrator::SetupStep;

/// The threads the viewer's UI calls came from, whatever thread makes them.
class ThreadNotes {
public:
    void note(const std::string& what)
    {
        std::lock_guard lock(myLock);
        myNotes.push_back({what, std::this_thread::get_id()});
    }
    /// The notes not made on `thread`.
    std::vector<std::string> madeOff(std::thread::id thread)
    {
        std::lock_guard lock(myLock);
        std::vector<std::string> off;
        for (const auto& [what, where] : myNotes)
            if (where != thread) off.push_back(what);
        return off;
    }
    std::vector<std::string> all()
    {
        std::lock_guard lock(myLock);
        std::vector<std::string> out;
        for (const auto& note : myNotes)
            out.push_back(note.first);
        return out;
    }
    void clear()
    {
        std::lock_guard lock(myLock);
        myNotes.clear();
    }

private:
    std::mutex myLock;
    std::vector<std::pair<std::string, std::thread::id>> myNotes;
};

/// The recording layout, noting the thread of each redraw request and alert.
class ThreadNotingLayout : public test::RecordingLayout {
public:
    ThreadNotingLayout(test::Log& log, std::shared_ptr<qvlLayerMaster> master, ThreadNotes& notes)
        : RecordingLayout(log, std::move(master)), myNotes(notes)
    {
    }
    void setNeedsDisplay() override { myNotes.note("redraw"); }
    void showAlertDialog(const std::string& message, const std::string& title, int width, int height, int x,
                         int y, const std::string& label, const std::string& action) override
    {
        myNotes.note("alert " + message);
        RecordingLayout::showAlertDialog(message, title, width, height, x, y, label, action);
    }

private:
    ThreadNotes& myNotes;
};

struct RunUIThread : testing::Test, test::CalibrationUIFixture {
    RunUIThread()
    {
        setView(800, 600);
        auto noting = std::make_shared<ThreadNotingLayout>(log, master, notes);
        layout = noting;
        viewer->setLayoutPort(noting);
        hostCallbacks().calibratorCommand = [this](const std::string& command) {
            notes.note("command " + command);
        };
        viewer->config.displays = {0};
        viewer->proofParameters()->permissions.CanConnectViewbooth = false;
        enableEverything();
    }
    ~RunUIThread() override
    {
        drawing.stop();
        enableEverything();
    }
    void SetUp() override
    {
        ASSERT_TRUE(drawing.start()) << "no GL context: is the test running on a display of its own?";
        drawing.runThere([this] { viewer->buildToolbar(); });
    }

    /// CONTINUE of the calibrate dialog, pressed on the drawing thread.
    void startRun()
    {
        drawing.runThere([this] {
            ui().openCalibrateDialog(false);
            viewer->panels().startCalibrationThread(false);
        });
    }
    /// True once the run has ended and let the viewer go, within `seconds`.
    bool runEnded(long viewerHolds, int seconds = 60)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (ovViewerCalibrationThread::anyRunning() || viewer.use_count() > viewerHolds) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    /// Whether the group is there, asked on the drawing thread.
    bool shownThere(const std::string& id)
    {
        bool shown = false;
        drawing.runThere([&] { shown = bool(group(id)); });
        return shown;
    }

    ThreadNotes notes;
    test::DrawingThread drawing{master, 800, 600};
};

TEST_F(RunUIThread, theRunsChangesAreMadeOnTheDrawingThreadInTheRunsOrder)
{
    NamedDisplays displays({"Legacy Display", "Second Display"});
    struct Case {
        const char* run = "";
        std::vector<std::string> connection{"connected"};
        std::vector<Step> steps{};
        std::vector<std::string> measurement{};
        bool showReport = false;
        /// CONTINUE pressed in the sensor dialog once it is drawn.
        bool sensorDialog = false;
        /// The last alert's text ("" for none), the report shown.
        std::string alert{};
        bool report = false;
        /// The calibrator commands, and the actions queued from the dialog's
        /// opening on, in their order.
        std::vector<std::string> commands{};
        std::vector<std::string> posted{"cancelCalibrateStatus()"};
    };
    const std::vector<Case> cases{
        {.run = "a calibration that completes, with the report",
         .measurement = {"completed"},
         .showReport = true,
         .report = true,
         .commands = {"command exportReport(false, true, 'Display.icc');"},
         .posted = {"cancelCalibrateStatus()", "stopEverything()", "resetColorSpace(1)"}},
        {.run = "a sensor step: the sensor dialog, CONTINUE in it, then the end's alert",
         .connection = {"connecting", "connected"},
         .steps = {Step{0, 0, "put the sensor down"}, Step{1, -1, ""}},
         .measurement = {"", "completed"},
         .sensorDialog = true,
         .alert = "calibration complete",
         .posted = {"cancelCalibrateStatus()", "cancelCalibrate()", "stopEverything()",
                    "resetColorSpace(1)"}},
        {.run = "a measurement that fails: the dialog goes, the alert says why",
         .measurement = {"", "cancelled"},
         .alert = "cancelled"},
        {.run = "a display connection that fails",
         .connection = {"error"},
         .alert =
             "Monitor connection error.\nSelect the Monitor type compatible with this display.\nCheck the "
             "connection(s)."},
    };
    const long viewerHolds = viewer.use_count();
    const std::thread::id drawn = drawing.id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        drawing.runThere([&] {
            log.clear();
            posted.clear();
            viewer->config.showReport = c.showReport;
            viewer->currentDisplayIndex = 1;
            ui().statusTable().update(
                1, [](calibrationStatusEntry& e) { e.desiredProfilePath = "/p/Display.icc"; });
            calibrator->connection = {c.connection.begin(), c.connection.end()};
            calibrator->steps = {c.steps.begin(), c.steps.end()};
            calibrator->measurement = {c.measurement.begin(), c.measurement.end()};
        });
        notes.clear();
        startRun();

        if (c.sensorDialog) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!shownThere("calibrateSensor") && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_TRUE(shownThere("calibrateSensor")) << "the sensor dialog is drawn";
            drawing.runThere([this] { viewerActionRouter(viewer, "continueCalibration()", 0, 0); });
        }
        ASSERT_TRUE(runEnded(viewerHolds)) << "the run ended";

        EXPECT_EQ(notes.madeOff(drawn), std::vector<std::string>{})
            << "made on another thread than the drawing one";
        std::vector<std::string> commands;
        for (const std::string& note : notes.all())
            if (note.rfind("command ", 0) == 0) commands.push_back(note);
        EXPECT_EQ(commands, c.commands);
        drawing.waitPasses(2); // the actions the end posted
        drawing.runThere([&] {
            EXPECT_FALSE(group("calibrate"));
            EXPECT_FALSE(group("calibrateSensor"));
            EXPECT_EQ(bool(group("showValidationReport")), c.report);
            std::string alert;
            for (const std::string& line : log)
                if (line.rfind("alert Orvane|", 0) == 0) alert = line.substr(13, line.find('|', 13) - 13);
            EXPECT_EQ(alert, c.alert);
            EXPECT_EQ(posted, c.posted);
            if (c.report) viewer->removeGroup("showValidationReport");
        });
    }
}

TEST_F(RunUIThread, theCalibrateDialogsPulseStopsOnTheThreadThatStartedIt)
{
    std::size_t before = 0, open = 0, after = 0;
    drawing.runThere([&] {
        before = timerRecords().size();
        ui().openCalibrateDialog(false);
        open = timerRecords().size();
    });
    EXPECT_EQ(open, before + 1) << "the pulse runs while the dialog shows";
    drawing.runThere([&] {
        ui().closeCalibrateDialog();
        after = timerRecords().size();
    });
    EXPECT_EQ(after, before) << "CLOSE stops the pulse on the thread whose timers hold it";
}

} // namespace
} // namespace orvane
