#pragma once

// The viewer's calibration run end to end on the test's own X server: the
// process's calibrator made by its entry point over the simulated display
// and i1Display Pro of devices.json (the instrument reads the real patch
// window off the screen), the viewer with its dialogs drawn for real, and
// the test's thread playing the main thread and the view's UI thread, to
// which the run hands its changes.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "CalibrationUIFixture.h"
#include "DisplayProfileFile.h"
#include "OwnDisplayDrawing.h"
#include "RunBench.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/CalibratorWiring.h"
#include "calibration/run/RunStartup.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ReportExports.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/vendor/I1d3Library.h"
#include "foundation/Folders.h"
#include "foundation/TimerService.h"
#include "platform/Displays.h"
#include "shell/CalibratorCommands.h"
#include "shell/Facade.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerAbort.h"
#include "shell/ViewerExports.h"
#include "ui/renders/UIImage.h"
#include "viewer/ActionRouter.h"

// Last: Xlib's macros would break the headers above.
#include "ManualEntryTyping.h"

namespace orvane {

namespace fs = std::filesystem;

inline const char* const kEndToEndSetUp = R"({
  "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 }, "noise": { "sigma": 0.0005, "seed": 3 },
                  "tap": "screen" } ],
  "instruments": { "i1d3": { "backend": "sim" } } })";

struct RunEndToEnd : test::OwnDisplayDrawing<test::CalibrationUIFixture> {
    RunEndToEnd()
    {
        setEngineClock(nullptr); // frames and readings in real time
        installColorPatchGL();
        test::writeFile(devicesConfigPath(), kEndToEndSetUp);
        setI1d3Backend(nullptr);
        installCalibratorCreator();
        // The run talks to the process's calibrator, its commands reach it.
        CalibrationUIServices services = calibrationUIServices();
        services.calibrator = makeRunCalibrator();
        setCalibrationUIServices(services);
        CalibratorServices names = calibratorServices();
        names.displays = [] { return ::displays(); };
        setCalibratorServices(names);
        installViewerExports();
        setCalibratorFamilyExports(&calibratorFamilyExports());
        hostCallbacks().calibratorCommand = [this](const std::string& command) {
            commands.push_back(command);
            (void)calibratorCommandHandler(command.c_str());
        };
        viewer->config.displays = {0};
        viewer->config.showReport = true;
        viewer->config.lastDisplayPlugin = "Generic LCD Monitor";
        viewer->config.lastSensorPlugin = "i1Display Pro";
        viewer->proofParameters()->permissions.CanConnectViewbooth = false;
        viewer->proofParameters()->requireCalibration = true;
        // A run before this one ended with the colour space reset, which stops everything.
        enableEverything();
        master->takeUIThread();
    }
    ~RunEndToEnd() override
    {
        master->giveUIThreadBack();
        QVLDestroyCalibrator();
        removeViewerInstanceByName("Viewer");
        setCalibratorFamilyExports(nullptr);
        setNativeExports(nullptr);
        std::error_code ignored;
        fs::remove(devicesConfigPath(), ignored);
    }
    void SetUp() override
    {
        OwnDisplayDrawing::SetUp();
        if (HasFatalFailure()) return;
        // Registered, so that the main thread's ticks reach the patch window's
        // master: the patch's buttons act on those turns.
        patchInstance = createViewerInstance("Viewer");
        makeCalibrator();
    }
    /// The process's calibrator, made by its entry point.
    void makeCalibrator()
    {
        ASSERT_TRUE(QVLCreateCalibrator(patchInstance, bench.resources.string(), ""));
        calibrator = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator()).get();
        ASSERT_NE(calibrator, nullptr);
    }

    /// One turn of the main thread: a frame of the view, its deferred
    /// actions, the actions they posted routed to the viewer, the ticks,
    /// the main loop's timers (a calibrator left behind is looked at there).
    void turn()
    {
        drawView();
        master->runDelayedActions();
        std::vector<std::string> actions;
        actions.swap(posted);
        for (const std::string& action : actions) {
            routed.push_back(action);
            viewerActionRouter(viewer, action, 0, 0);
        }
        tickImageViews();
        tickLayerMasters();
        (void)platform::pollTimers();
    }
    /// Turns until `done` holds; false after `seconds`.
    template <class Done>
    bool turnUntil(Done done, int seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            turn();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    /// Presses the dialog's button where it is drawn; false without it.
    bool press(const std::string& groupId, const std::string& id)
    {
        const auto button = std::dynamic_pointer_cast<qvlUIObjectRect>(object(groupId, id));
        if (!button || !button->isVisible()) return false;
        const qvlRect r = button->getBounds();
        const int x = int(r.left + r.width() / 2), y = int(r.top + r.height() / 2);
        master->handleMouseEvent(0, x, y);
        master->handleMouseEvent(1, x, y);
        return true;
    }
    /// CALIBRATE of the Monitor Status dialog pressed; true once the
    /// calibrate dialog is drawn.
    bool openCalibrateDialogFromMonitorStatus()
    {
        ui().openMonitorStatusDialog();
        for (int i = 0; i < 4; ++i) turn();
        if (!press("calibrateStatus", "calibrateStatusCalibrateButton")) return false;
        if (!turnUntil([&] { return drawn("calibrate"); }, 30)) return false;
        for (int i = 0; i < 4; ++i) turn();
        return true;
    }
    /// What the run did so far, for a failure's message.
    std::string story()
    {
        std::string out = "routed:";
        for (const std::string& a : routed) out += " " + a;
        out += "\ncommands:";
        for (const std::string& c : commands) out += " " + c;
        if (!calibrator) out += "\nno calibrator\n";
        else out += "\nlast: " + calibrator->lastErrorOrWarning() + "\n";
        int x = 0, y = 0;
        const bool button = test::patchButtonCentre("continueButton", x, y);
        out += std::string("waiting for continue: ") +
               (calibrator && calibrator->waitingForContinue() ? "yes" : "no") + ", patch: " + (currentColorPatch() ? "yes" : "no") + ", its CONTINUE: " +
               (button ? std::to_string(x) + "," + std::to_string(y) : std::string("none")) + "\n";
        for (const std::string& line : log)
            if (line.rfind("alert ", 0) == 0) out += line + "\n";
        if (const auto text = field("calibrate", "calibrateLabelsBox", "calibrationSetupText"))
            out += "set-up text: " + text->getText() + "\n";
        return out;
    }
    bool drawn(const std::string& groupId) { return bool(group(groupId)); }

    test::RunBench bench{{}};
    ViewerInstancePtr patchInstance;
    /// Null once the test destroyed it.
    QVLCalibratorPrivate* calibrator = nullptr;
    std::vector<std::string> routed;
};

} // namespace orvane
