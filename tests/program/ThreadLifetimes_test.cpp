// What the client's threads use outlives them, in the whole program: a real
// viewer draws the demo server's chart on its own thread while the page
// closes the proof under a calibration run (the displays widget's VALIDATE
// DISPLAY, CALIBRATE in its monitor check, CALIBRATE while it measures with
// the virtual sensor, CALIBRATE's set-up held in an instrument that stopped
// answering). Each time the run ends as a Cancel ends it (the patch closed,
// the video table as before the run, "cancelled" for the page to read) and
// its end is seen before the calibrator and the viewer go; the viewer goes
// on the main loop, no turn of which waits for the run, and no thread of the
// run is left. A VALIDATE DISPLAY pressed while the viewer is being taken
// down starts no run on it. The viewer thread's own reading (the
// measurement panel's MEASURE) in such an instrument ends at the close too,
// and so does one it leaves queued for the main loop as it ends; a managed
// display's profile load, which sees no cancel, holds no turn of the main
// loop.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSpotread.h"
#include "ProgramClient.h"
#include "SlowProfileLoads.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/MeasurementStatus.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "calibration/ui/CalibrationRun.h"
#include "devices/vendor/I1d3Library.h"
#include "devices/vendor/spotread/SpotreadBackends.h"
#include "foundation/ThreadCensus.h"
#include "platform/Displays.h"
#include "shell/MainThreadTick.h"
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

    /// CALIBRATE of the calibrate dialog with `sensor` on the display driver
    /// "Other", as a user picks them; true once the run runs.
    bool launchCalibration(const std::string& sensor = "Virtual Sensor")
    {
        (void)startClientCalibrator(resourcesFolder());
        const std::shared_ptr<qvlViewer> viewer = client->chart->viewer;
        if (!client->onViewer([viewer, sensor] {
                viewer->config.lastDisplayPlugin = "Other";
                viewer->config.lastSensorPlugin = sensor;
                return true;
            }))
            return false;
        const ShellLayerMasterRef master = layout();
        if (!master) return false;
        master->addDelayedAction("launchCalibration()");
        return client->turnUntil([] { return ovViewerCalibrationThread::anyRunning(); }, 30s);
    }

    /// The virtual sensor's run at its measuring, the patch's CONTINUE given.
    bool measuring()
    {
        const auto calibrator = [] { return std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator()); };
        return client->turnUntil(
            [&] {
                const std::shared_ptr<QVLCalibratorPrivate> c = calibrator();
                if (c && c->waitingForContinue()) c->continueMeasurement();
                return c && c->taskRunning() && c->runActive();
            },
            90s);
    }

    /// The page closes the proof and ends the viewer while the run is under
    /// way: the run ends, the calibrator and the viewer go, none of the run's
    /// threads is left, and no turn of the main loop waits for the run
    /// meanwhile.
    void closeProofUnderTheRun(std::chrono::seconds limit = 60s)
    {
        ASSERT_TRUE(ovViewerCalibrationThread::anyRunning()) << "no run under way to close the proof under";
        // Only the viewer instance and whatever the run keeps hold the viewer now.
        std::weak_ptr<qvlViewer> viewer = client->chart->viewer;
        client->chart->viewer.reset();
        client->runPage({"ov('viewer_notifyCloseProof'); ov('viewer_terminateDesktopViewer');"});
        // The page and the widgets go on while the run ends: a turn that
        // waited for it would freeze them as long as the instrument takes.
        Clock::duration longest{};
        const auto until = Clock::now() + limit;
        bool gone = false;
        while (!gone && Clock::now() < until) {
            const auto start = Clock::now();
            client->turn();
            longest = std::max(longest, Clock::now() - start);
            gone = !client->chart->instance->getViewer();
            if (!gone && client->runPage() == 0) std::this_thread::sleep_for(2ms);
        }
        EXPECT_TRUE(gone) << "the main loop did not take the viewer down within " << limit.count() << " s";
        // The close waits a second at most for the calibrator's own threads:
        // one slower is left behind and ends over the later turns.
        while (calibratorsLeftBehind() > 0 && Clock::now() < until) {
            const auto start = Clock::now();
            client->turn();
            longest = std::max(longest, Clock::now() - start);
            std::this_thread::sleep_for(2ms);
        }
        // A turn of a second or so is a loaded machine's; one that waited
        // for an instrument lasts as long as the instrument's silence.
        EXPECT_LT(longest, 5s) << "a turn of the main loop waited for the run";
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

// At once after CONTINUE the run checks the display's connection: the proof
// closes once the check has been asked for, not before it.
TEST_F(ThreadLifetimes, theProofClosedDuringCalibratesMonitorCheck)
{
    ASSERT_TRUE(launchCalibration()) << "CALIBRATE started no run";
    ASSERT_TRUE(client->turnUntil(
        [] {
            const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator());
            return c && c->asyncCheckRequested();
        },
        30s))
        << "the run did not come to its monitor check";
    closeProofUnderTheRun();
}

// The virtual sensor, with no recording, reads until the run is cancelled:
// the patch's CONTINUE given, the proof closes while the task measures. The
// teardown's cancel is the user's Cancel: the patch closes, the display's
// video table is as before the run, and the page reads "cancelled". The
// table before the run is one of the test's own, which no table the run
// sets matches by chance, as the X server's first one might.
TEST_F(ThreadLifetimes, theProofClosedWhileCalibrateMeasures)
{
    const auto heads = platform::displayBackend().listHeads();
    ASSERT_TRUE(heads && !heads->empty());
    const std::uint64_t head = heads->front().id;
    const auto original = platform::displayBackend().getGammaRamp(head);
    ASSERT_TRUE(original);
    struct PutBack {
        std::uint64_t head;
        platform::GammaRamp table;
        ~PutBack() { (void)platform::displayBackend().setGammaRamp(head, table); }
    } putBack{head, *original};
    // A display calibrated before: each channel's own curve.
    platform::GammaRamp calibrated;
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        calibrated.red.push_back(std::uint16_t(65535 * std::pow(x, 0.8)));
        calibrated.green.push_back(std::uint16_t(65535 * std::pow(x, 0.9)));
        calibrated.blue.push_back(std::uint16_t(60000 * std::pow(x, 1.1)));
    }
    ASSERT_TRUE(platform::displayBackend().setGammaRamp(head, calibrated));
    const auto before = platform::displayBackend().getGammaRamp(head);
    ASSERT_TRUE(before);
    ASSERT_NE(before->red, original->red) << "the X server kept its table";
    ASSERT_TRUE(launchCalibration()) << "CALIBRATE started no run";
    ASSERT_TRUE(measuring()) << "the run did not come to its measuring";
    client->turnUntil([] { return false; }, 2s);
    closeProofUnderTheRun();
    EXPECT_EQ(currentColorPatch(), nullptr) << "the patch is still open";
    const auto after = platform::displayBackend().getGammaRamp(head);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->red, before->red) << "the video table is not put back";
    EXPECT_EQ(after->green, before->green);
    EXPECT_EQ(after->blue, before->blue);
    // What the page's status call reads of the run.
    EXPECT_EQ(measurementStatus().error(), "cancelled");
}

// An i1Display Pro behind a spotread that stops answering as the set-up asks
// it for its instruments: CALIBRATE's set-up waits in that call. The page's
// close cancels the run; the main loop never waits for it, and the viewer is
// gone within 15 s. The next proof's CALIBRATE, with the virtual sensor,
// comes to its measuring.
TEST_F(ThreadLifetimes, theProofClosedWhileCalibratesSetUpWaitsForAnInstrumentThatStoppedAnswering)
{
    FakeSpotread spotread(kHangingSpotread);
    spotread::SpotreadSettings settings = spotread.settings();
    // Longer than the teardown's bounds: only the cancel ends the wait.
    settings.listSeconds = settings.startSeconds = settings.readSeconds = settings.calibrateSeconds = 120;
    setI1d3Backend(makeSpotreadI1d3(settings));
    struct Restore {
        ~Restore() { setI1d3Backend(nullptr); }
    } restore;
    ASSERT_TRUE(launchCalibration("i1Display Pro")) << "CALIBRATE started no run";
    ASSERT_TRUE(client->turnUntil([&] { return !spotread.runs().empty(); }, 90s))
        << "the set-up did not ask the instrument";
    closeProofUnderTheRun(15s);

    client->chart.reset();
    client->chart = std::make_unique<ChartViewer>(client->shell, ORVANE_VIEWER_RESOURCES, kPressProfile);
    ASSERT_TRUE(client->chart->started());
    ASSERT_TRUE(client->draws()) << "the second proof";
    ASSERT_TRUE(launchCalibration()) << "the second proof's CALIBRATE started no run";
    ASSERT_TRUE(measuring()) << "the second proof's run did not come to its measuring";
    closeProofUnderTheRun();
}

// An i1Display Pro behind a spotread that stops answering at MEASURE's
// reading: the measurement panel's MEASURE waits in it on the viewer thread,
// and the page's close waits for that thread. The close's cancel ends the
// reading there: the close, through the teardown's passes, takes seconds and
// not spotread's own deadlines, no spotread is left, and viewer.cfg and the
// proof's layout are saved as the close saves them.
TEST_F(ThreadLifetimes, theProofClosedWhileTheMeasurementPanelWaitsForAnInstrumentThatStoppedAnswering)
{
    FakeSpotread spotread(spotreadSilentAtMeasure());
    spotread::SpotreadSettings settings = spotread.settings();
    // Far past the bound below: only the cancel ends the reading in time.
    // A close that waits for the instrument waits for each of the driver's
    // retries and settling readings, some nine of them.
    settings.readSeconds = 20;
    setI1d3Backend(makeSpotreadI1d3(settings));
    struct Restore {
        ~Restore() { setI1d3Backend(nullptr); }
    } restore;
    const auto files = client->onViewer([viewer = client->chart->viewer] {
        return std::pair{viewerConfig::settingsFilePath(), viewer->config.layoutFilePath()};
    });
    ASSERT_TRUE(files);
    ASSERT_TRUE(client->measureWithThePanel(spotread))
        << "MEASURE did not ask the instrument for its reading";
    // Only what the close saves counts.
    std::error_code ignored;
    std::filesystem::remove(files->first, ignored);
    std::filesystem::remove(files->second, ignored);

    std::weak_ptr<qvlViewer> viewer = client->chart->viewer;
    client->chart->viewer.reset();
    const auto start = Clock::now();
    client->runPage({"ov('viewer_notifyCloseProof'); ov('viewer_terminateDesktopViewer');"});
    // A close that waited for spotread's deadlines ends too (the page's
    // terminate waits in runPage), and the bound says how long it took.
    const bool gone = client->turnUntil([&] { return !client->chart->instance->getViewer(); }, 90s);
    const auto took = Clock::now() - start;
    ASSERT_TRUE(gone) << "the main loop did not take the viewer down";
    // The cancel ends the reading within a second; the rest is the
    // teardown's passes, a few seconds on a loaded machine.
    EXPECT_LT(took, 5s) << "the close took "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(fakeSpotreadChildren().empty()) << "a spotread is left";
    EXPECT_TRUE(std::filesystem::exists(files->first)) << "viewer.cfg was not saved";
    EXPECT_TRUE(std::filesystem::exists(files->second)) << "the proof's layout was not saved";
    EXPECT_TRUE(viewer.expired()) << "the viewer outlives its teardown";
    EXPECT_TRUE(client->settle(20s));
    // The panel's instrument outlives its viewer: it goes before its backend.
    resetMeasurementStateForTest();
}

// The page closes the proof while the viewer thread loads a managed
// display's profile, which sees no cancel (a monitor's table must not be cut
// half written): the page's close waits for the thread within its bound,
// no turn of the main loop waits for the load, and the viewer goes once the
// load has ended, viewer.cfg and the layout saved as the close saves them.
TEST_F(ThreadLifetimes, theProofClosedWhileAManagedDisplaysProfileLoads)
{
    (void)startClientCalibrator(resourcesFolder());
    // Long enough that a close which waits for it shows; the test lets it go.
    SlowProfileLoads slow(30s);
    const ShellLayerMasterRef viewerLayout = layout();
    ASSERT_TRUE(viewerLayout);
    const auto files = client->onViewer([viewer = client->chart->viewer] {
        return std::pair{viewerConfig::settingsFilePath(), viewer->config.layoutFilePath()};
    });
    ASSERT_TRUE(files);
    viewerLayout->addDelayedAction("loadMatchingProfiles");
    ASSERT_TRUE(client->turnUntil([&] { return slow.loading(); }, 60s)) << "no managed display's profile load began";
    std::error_code ignored;
    std::filesystem::remove(files->first, ignored);
    std::filesystem::remove(files->second, ignored);

    std::weak_ptr<qvlViewer> viewer = client->chart->viewer;
    client->chart->viewer.reset();
    Clock::duration longest{};
    const auto timed = [&](auto step) {
        const auto start = Clock::now();
        step();
        longest = std::max(longest, Clock::now() - start);
    };
    timed([&] { client->runPage({"ov('viewer_notifyCloseProof'); ov('viewer_terminateDesktopViewer');"}); });
    for (const auto until = Clock::now() + 3s; Clock::now() < until;) {
        timed([&] { client->turn(); });
        if (client->runPage() == 0) std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(client->chart->instance->getViewer()) << "the viewer went while its thread still used it";
    slow.letGo();
    EXPECT_TRUE(client->turnUntil([&] { return !client->chart->instance->getViewer(); }, 60s))
        << "the main loop did not take the viewer down once the load had ended";
    // A turn of a second or so is a loaded machine's; one that waited for
    // the load lasts as long as the load.
    EXPECT_LT(longest, 5s) << "a turn of the main loop (the page's close among them) waited for the load";
    EXPECT_TRUE(std::filesystem::exists(files->first)) << "viewer.cfg was not saved";
    EXPECT_TRUE(std::filesystem::exists(files->second)) << "the proof's layout was not saved";
    EXPECT_TRUE(viewer.expired()) << "the viewer outlives its teardown";
    EXPECT_TRUE(client->settle(20s));
}

// The same instrument, and MEASURE pressed again while the first waits in
// it: the page's close ends the viewer thread's loop with that step still
// queued on the layout, and the main loop runs it. It runs under the viewer
// thread's cancel, so no turn of the loop waits for the instrument (a
// session started afresh for it is silent at its reading too), and the
// viewer is gone within 15 s.
TEST_F(ThreadLifetimes, theProofClosedWithAMeasurementPanelStepLeftQueuedForAnInstrumentThatStoppedAnswering)
{
    FakeSpotread spotread(spotreadSilentAtMeasure());
    spotread::SpotreadSettings settings = spotread.settings();
    // Far past the bounds below: only a cancel ends a reading in time.
    settings.readSeconds = settings.startSeconds = settings.calibrateSeconds = 20;
    setI1d3Backend(makeSpotreadI1d3(settings));
    struct Restore {
        ~Restore() { setI1d3Backend(nullptr); }
    } restore;
    // Asked before MEASURE holds the viewer thread.
    const ShellLayerMasterRef viewerLayout = layout();
    ASSERT_TRUE(viewerLayout);
    ASSERT_TRUE(client->measureWithThePanel(spotread)) << "MEASURE did not ask the instrument for its reading";
    writeFile(spotread.folder() / "script",
              spotreadUsage("X-Rite i1 DisplayPro, ColorMunki Display") + kReadingPrompt + "key\nhang\n");
    viewerLayout->addDelayedAction("measureColorMeasPanel(false)");

    std::weak_ptr<qvlViewer> viewer = client->chart->viewer;
    client->chart->viewer.reset();
    const auto start = Clock::now();
    client->runPage({"ov('viewer_notifyCloseProof'); ov('viewer_terminateDesktopViewer');"});
    Clock::duration longest = Clock::now() - start;
    bool gone = false;
    while (!gone && Clock::now() < start + 60s) {
        const auto turnStart = Clock::now();
        client->turn();
        longest = std::max(longest, Clock::now() - turnStart);
        gone = !client->chart->instance->getViewer();
        if (!gone && client->runPage() == 0) std::this_thread::sleep_for(2ms);
    }
    const auto took = Clock::now() - start;
    // A turn of a second or so is a loaded machine's; one that waited for
    // the instrument lasts as long as its silence.
    EXPECT_LT(longest, 5s) << "a turn of the main loop waited for the instrument";
    ASSERT_TRUE(gone) << "the main loop did not take the viewer down";
    EXPECT_LT(took, 15s) << "the close took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                         << " ms";
    EXPECT_TRUE(fakeSpotreadChildren().empty()) << "a spotread is left";
    EXPECT_TRUE(viewer.expired()) << "the viewer outlives its teardown";
    EXPECT_TRUE(client->settle(20s));
    resetMeasurementStateForTest();
}

// VALIDATE DISPLAY and CALIBRATE pressed between the teardown's pass that
// closes the proof and the one that destroys the viewer: each would take the
// viewer being taken down, and no later pass would end its run. Both are
// refused; the displays widget, which outlives the proof, tells the user.
TEST_F(ThreadLifetimes, aValidateDisplayPressedDuringTheTeardownStartsNoRun)
{
    const ShellLayerMasterRef viewerLayout = layout();
    ASSERT_TRUE(viewerLayout);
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
    client->boxes.clear();
    client->chart->viewer.reset();
    client->runPage({"ov('viewer_notifyCloseProof'); ov('viewer_terminateDesktopViewer');"});
    ASSERT_TRUE(client->turnUntil(
        [] {
            const PendingViewerStart teardown = pendingViewerStart();
            return teardown.disconnectedReady || teardown.destroyRequested;
        },
        30s))
        << "the teardown did not close the proof";
    widget->getLayerMaster()->addDelayedAction("validate()");
    viewerLayout->addDelayedAction("launchCalibration()");
    EXPECT_TRUE(client->turnUntil([&] { return !client->chart->instance->getViewer(); }, 60s))
        << "the main loop did not take the viewer down";
    // Time for a run to show that has started.
    client->turnUntil([] { return false; }, 2s);
    EXPECT_FALSE(ovViewerCalibrationThread::anyRunning()) << "a run started on the viewer being taken down";
    EXPECT_EQ(runThreadsLeft(), "");
    EXPECT_NE(std::find(client->boxes.begin(), client->boxes.end(),
                        "Displays Calibration: VALIDATE DISPLAY: the proof is closing. Try again once it has closed."),
              client->boxes.end())
        << "the user was not told";
    widget->getLayerMaster()->addDelayedAction("closeWidget(displays)");
    EXPECT_TRUE(client->settle());
}

} // namespace
} // namespace orvane
