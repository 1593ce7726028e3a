// The client quit with a proof open and a calibration run measuring: by its
// last window's close and by SIGTERM. Each quit runs in a child of the test
// program (the whole client in it, a real viewer drawing the demo server's
// chart, CALIBRATE measuring with the virtual sensor), through the program's
// own main loop and its own end. The child exits 0 only when the end saved
// viewer.cfg and the proof's layout, as closing the proof saves them, and
// left no thread of ours running; a report of a sanitizer or an owner check
// ends it otherwise.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ProgramClient.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/ui/CalibrationRun.h"
#include "shell/ClientHandler.h"
#include "shell/ClientMain.h"
#include "shell/ViewerInstance.h"
#include "shell/program/Startup.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace test;
namespace fs = std::filesystem;

// The child's verdict: 0, or the first check that failed, said on standard error.
int failed(int code, const char* what)
{
    std::fprintf(stderr, "quit check failed: %s\n", what);
    return code;
}

enum class Quit { lastWindow, sigterm };

// The child: the client, the run measuring, the quit, the program's end.
// The client goes before the child ends: its demo server holds the pipe the
// test reads the child's end from.
int quitUnderARun(Quit how)
{
    auto client = std::make_unique<Client>();
    if (!client->started() || !client->draws()) return failed(10, "the viewer did not start");
    (void)startClientCalibrator(resourcesFolder());
    const auto files = client->onViewer([viewer = client->chart->viewer] {
        viewer->config.lastDisplayPlugin = "Other";
        viewer->config.lastSensorPlugin = "Virtual Sensor";
        return std::pair{viewerConfig::settingsFilePath(), viewer->config.layoutFilePath()};
    });
    const ShellLayerMasterRef layout =
        client->onViewer([viewer = client->chart->viewer] { return viewer->layoutLayerMaster(); })
            .value_or(nullptr);
    if (!files || !layout) return failed(10, "the viewer did not start");
    layout->addDelayedAction("launchCalibration()");
    if (!client->turnUntil([] { return ovViewerCalibrationThread::anyRunning(); }, 30s))
        return failed(11, "CALIBRATE started no run");
    const auto calibrator = [] { return std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator()); };
    if (!client->turnUntil(
            [&] {
                const std::shared_ptr<QVLCalibratorPrivate> c = calibrator();
                if (c && c->waitingForContinue()) c->continueMeasurement();
                return c && c->taskRunning() && c->runActive();
            },
            90s))
        return failed(12, "the run did not come to its measuring");
    // Only what the quit saves counts.
    std::error_code ignored;
    fs::remove(files->first, ignored);
    fs::remove(files->second, ignored);

    const std::weak_ptr<qvlViewer> gone = client->chart->viewer;
    client->chart->viewer.reset();
    setQuitRequested(false);
    installStopSignals();
    SimpleHandler handler;
    if (how == Quit::lastWindow) {
        // The page's window, the only one, closed by its user.
        handler.OnAfterCreated(client->browser);
        (void)handler.DoClose(client->browser);
        handler.OnBeforeClose(client->browser);
    } else {
        std::thread([] { ::kill(::getpid(), SIGTERM); }).join();
    }
    runMainLoop([&client] { client->turn(); });
    (void)endClient([] {});
    releaseClientAreas();

    if (!fs::exists(files->first)) return failed(13, "viewer.cfg was not saved");
    if (!fs::exists(files->second)) return failed(14, "the proof's layout was not saved");
    if (!noThreadLeftAtTheEnd()) return failed(15, "a thread of ours still runs");
    if (!gone.expired()) return failed(16, "the viewer outlives the quit");
    return 0;
}

struct Case {
    const char* why;
    Quit how;
};
const Case kCases[] = {
    {"the last window closed", Quit::lastWindow},
    {"SIGTERM", Quit::sigterm},
};

TEST(ClientQuit, endsTheViewerAndTheRunFirstAndLeavesNoThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EXIT(
            {
                const int verdict = quitUnderARun(c.how);
                std::fflush(nullptr);
                std::_Exit(verdict);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace orvane
