// What the client's threads use outlives them, in the whole program: a real
// viewer draws the demo server's chart on its own thread while the page
// closes the proof under a calibration run (the displays widget's VALIDATE
// DISPLAY, CALIBRATE in its monitor check, CALIBRATE while it measures with
// the virtual sensor). Each time the run ends as a Cancel ends it and is
// waited for before the calibrator and the viewer go; the viewer goes on the
// main loop, and no thread of the run is left.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramClient.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/ui/CalibrationRun.h"
#include "foundation/ThreadCensus.h"
#include "shell/ViewerInstance.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace test;

// The threads a calibration run starts, by the names they count in under.
const char* const kRunThreads[] = {"ovViewerCalibrationThread", "ovWidgetCalibrationThread",
                                   "ovCalibrateThread"};

std::string runThreadsLeft()
{
    std::string left;
    for (const std::string& name : runningThreadsOfOurs())
        if (std::find(std::begin(kRunThreads), std::end(kRunThreads), name) != std::end(kRunThreads))
            left += (left.empty() ? "" : ", ") + name;
    return left;
}

class ThreadLifetimes : public ClientSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(client->shell.started()) << "the demo server did not start";
        // Each case closes the proof: the next opens it afresh.
        if (!client->chart || !client->chart->instance || !client->chart->instance->getViewer()) {
            client->chart.reset();
            client->chart =
                std::make_unique<ChartViewer>(client->shell, ORVANE_VIEWER_RESOURCES, kPressProfile);
        }
        ASSERT_TRUE(client->chart->started()) << "no window: is the test running on a display of its own?";
        ASSERT_TRUE(client->draws()) << "the viewer's start";
    }

    /// The layout's master, on which the viewer's controls post their actions.
    ShellLayerMasterRef layout()
    {
        const std::shared_ptr<qvlViewer> viewer = client->chart->viewer;
        return client->onViewer([viewer] { return viewer->layoutLayerMaster(); }).value_or(nullptr);
    }

    /// CALIBRATE of the calibrate dialog with the virtual sensor on the
    /// display driver "Other", as a user picks them; true once the run runs.
    bool launchCalibration()
    {
        (void)startClientCalibrator(resourcesFolder());
        const std::shared_ptr<qvlViewer> viewer = client->chart->viewer;
        if (!client->onViewer([viewer] {
                viewer->config.lastDisplayPlugin = "Other";
                viewer->config.lastSensorPlugin = "Virtual Sensor";
                return true;
            }))
            return false;
        const ShellLayerMasterRef master = layout();
        if (!master) return false;
        master->addDelayedAction("launchCalibration()");
        return client->turnUntil([] { return ovViewerCalibrationThread::anyRunning(); }, 30s);
    }

    /// The page closes the proof and ends the viewer while the run is under
    /// way: the run ends, the calibrator and the viewer go, none of the run's
    /// threads is left.
    void closeProofUnderTheRun()
    {
        ASSERT_TRUE(ovViewerCalibrationThread::anyRunning()) << "no run under way to close the proof under";
        // Only the viewer instance and whatever the run keeps hold the viewer now.
        std::weak_ptr<qvlViewer> viewer = client->chart->viewer;
        client->chart->viewer.reset();
        client->runPage({"ov('viewer_notifyCloseProof'); ov('viewer_terminateDesktopViewer');"});
        EXPECT_TRUE(client->turnUntil([&] { return !client->chart->instance->getViewer(); }, 60s))
            << "the main loop did not take the viewer down";
        EXPECT_FALSE(ovViewerCalibrationThread::anyRunning()) << "the run goes on after the teardown";
        EXPECT_TRUE(viewer.expired()) << "the viewer outlives its teardown";
        const CalibratorServices calibrator = calibratorServices();
        EXPECT_FALSE(calibrator.exists && calibrator.exists()) << "the calibrator outlives the teardown";
        EXPECT_EQ(runThreadsLeft(), "") << "a run's thread is left";
        EXPECT_TRUE(client->settle(20s));
    }
};

// The displays widget's VALIDATE DISPLAY, with no sensor to connect, sets its
// run up again and again: the proof closes under that set-up.
TEST_F(ThreadLifetimes, theProofClosedDuringValidateDisplay)
{
    client->runPage({"ov('viewer_openWidget', 'displays', 'demo-ticket');"});
    ASSERT_TRUE(client->settle());
    FloatingWidgetRef widget;
    ASSERT_TRUE(client->turnUntil(
        [&] {
            widget = widgetsManager::instance().findWidgetByKind("displays");
            return widget && widget->getRootGroup();
        },
        30s))
        << "the displays widget was not built" << client->pageTrouble();
    widget->getLayerMaster()->addDelayedAction("validate()");
    ASSERT_TRUE(client->turnUntil([] { return ovViewerCalibrationThread::anyRunning(); }, 30s))
        << "VALIDATE DISPLAY started no run";
    // Into its set-up.
    client->turnUntil([] { return false; }, 2s);
    closeProofUnderTheRun();
    widget->getLayerMaster()->addDelayedAction("closeWidget(displays)");
    EXPECT_TRUE(client->settle());
}

// At once after CONTINUE the run checks the display's connection.
TEST_F(ThreadLifetimes, theProofClosedDuringCalibratesMonitorCheck)
{
    ASSERT_TRUE(launchCalibration()) << "CALIBRATE started no run";
    closeProofUnderTheRun();
}

// The virtual sensor, with no recording, reads until the run is cancelled:
// the patch's CONTINUE given, the proof closes while the task measures.
TEST_F(ThreadLifetimes, theProofClosedWhileCalibrateMeasures)
{
    ASSERT_TRUE(launchCalibration()) << "CALIBRATE started no run";
    const auto calibrator = [] { return std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator()); };
    ASSERT_TRUE(client->turnUntil(
        [&] {
            const std::shared_ptr<QVLCalibratorPrivate> c = calibrator();
            if (c && c->waitingForContinue()) c->continueMeasurement();
            return c && c->taskRunning() && c->runActive();
        },
        90s))
        << "the run did not come to its measuring";
    client->turnUntil([] { return false; }, 2s);
    closeProofUnderTheRun();
}

} // namespace
} // namespace orvane
