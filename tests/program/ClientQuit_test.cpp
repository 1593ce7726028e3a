// The client quit with a proof open: by its last window's close and by
// SIGTERM, under a calibration run measuring, under CALIBRATE's set-up held
// in an instrument that stops answering, under the measurement panel's
// MEASURE held on the viewer thread in such an instrument, with a box up on
// the main loop, with the main loop held past the teardown's bound after
// the signal, with the viewer thread held in a managed display's profile
// load, which sees no cancel (the first start's too), under the page's set-up step held on the main
// loop in such an instrument, and with a MEASURE the viewer thread leaves
// queued for the main loop as it ends.
// Each quit runs in a child of the test program (the whole client in it, a
// real viewer drawing the demo server's chart), through the program's own
// main loop and its own end. The child exits 0 only when the end saved
// viewer.cfg and the proof's layout, as closing the proof saves them, and
// left no thread of ours running (but the viewer thread in the profile load,
// which the quit leaves with its viewer to the process's end); a report of
// a sanitizer or an owner check ends it otherwise. A quit by signal ends
// the process within 10 s of it, whatever the instrument does: the child
// notes when it sent the signal, and the test measures to the child's end.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSpotread.h"
#include "ProgramClient.h"
#include "SlowProfileLoads.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/ui/CalibrationRun.h"
#include "devices/vendor/I1d3Library.h"
#include "devices/vendor/spotread/SpotreadBackends.h"
#include "foundation/Dialogs.h"
#include "shell/Bridge.h"
#include "shell/ClientHandler.h"
#include "shell/ClientMain.h"
#include "shell/ViewerInstance.h"
#include "shell/program/Startup.h"
#include "support/ChildProcess.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "support/X11Windows.h"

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

enum class Quit {
    lastWindow,
    sigterm,
    sigtermInADeviceCall,
    sigtermInTheViewersDeviceCall,
    sigtermWithABoxUp,
    sigtermWithTheLoopHeld,
    sigtermInAProfileLoad,
    sigtermInTheFirstStartsProfileLoad,
    sigtermInThePagesSetUpStep,
    sigtermWithAPanelStepLeftQueued
};

// Longer than the quit's passes may take from its signal (TeardownBounds):
// a quit that counted them from the signal alone would take none.
constexpr auto kLoopHeld = 7s;

// Where the child notes the moment of its signal (CLOCK_MONOTONIC, the same
// clock in both processes).
constexpr const char* kSignalNote = "ORVANE_QUIT_SIGNAL_NOTE";

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void sendSigterm()
{
    if (const char* note = std::getenv(kSignalNote))
        writeFile(note, std::to_string(monotonicNanoseconds()));
    // Code that does not act on the signal fails the case instead of hanging it.
    ::alarm(60);
    ::kill(::getpid(), SIGTERM);
}

// The page's calls that are answered at once, each as the browser's host
// answers one (on the main loop, while the page waits): the last one's answer.
JsValue pageCalls(const std::vector<BridgeCall>& calls)
{
    JsValue last;
    for (const BridgeCall& call : calls) last = MyV8Handler().Execute(call, nullptr).result.value_or(JsValue());
    return last;
}

// The child: the client, what is under way at the quit, the quit, the
// program's end. The client goes before the child ends, with its demo server.
int quitUnderARun(Quit how)
{
    keepDescriptorsFromPrograms();
    const bool firstLoad = how == Quit::sigtermInTheFirstStartsProfileLoad;
    std::unique_ptr<SlowProfileLoads> slowLoads;
    std::thread signaller;
    auto client = std::make_unique<Client>([&] {
        if (!firstLoad) return;
        // As the page's start has it: the calibrator up before the viewer,
        // whose first start then loads the managed display's profile.
        setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
        (void)startClientCalibrator(ORVANE_VIEWER_RESOURCES);
        slowLoads = std::make_unique<SlowProfileLoads>(120s);
        // 1 s into the load, wherever the main loop is then.
        installStopSignals();
        signaller = std::thread([&slowLoads] {
            const auto until = Clock::now() + 60s;
            while (!slowLoads->loading() && Clock::now() < until) std::this_thread::sleep_for(10ms);
            std::this_thread::sleep_for(1s);
            sendSigterm();
        });
    });
    if (firstLoad) {
        if (!client->started()) return failed(10, "the viewer did not start");
        if (!client->turnUntil([&] { return slowLoads->loading(); }, 60s))
            return failed(12, "the first start loaded no managed display's profile");
    } else if (!client->started() || !client->draws()) {
        return failed(10, "the viewer did not start");
    }
    std::unique_ptr<FakeSpotread> spotread;
    const bool setUpHangs = how == Quit::sigtermInADeviceCall || how == Quit::sigtermInThePagesSetUpStep;
    if (setUpHangs || how == Quit::sigtermInTheViewersDeviceCall || how == Quit::sigtermWithAPanelStepLeftQueued) {
        spotread = std::make_unique<FakeSpotread>(setUpHangs ? std::string(kHangingSpotread) : spotreadSilentAtMeasure());
        spotread::SpotreadSettings settings = spotread->settings();
        // Longer than any bound of the quit's: only a cancel ends the wait.
        settings.listSeconds = settings.startSeconds = settings.readSeconds = settings.calibrateSeconds = 120;
        setI1d3Backend(makeSpotreadI1d3(settings));
    }
    (void)startClientCalibrator(resourcesFolder());
    const std::string sensor = how == Quit::sigtermInADeviceCall ? "i1Display Pro" : "Virtual Sensor";
    // The viewer thread is held in its load there: what the main loop made
    // of the start is read here, after the load's flag.
    const auto files =
        firstLoad ? std::optional{std::pair{viewerConfig::settingsFilePath(), client->chart->viewer->config.layoutFilePath()}}
                  : client->onViewer([viewer = client->chart->viewer, sensor] {
                        viewer->config.lastDisplayPlugin = "Other";
                        viewer->config.lastSensorPlugin = sensor;
                        return std::pair{viewerConfig::settingsFilePath(), viewer->config.layoutFilePath()};
                    });
    const ShellLayerMasterRef layout =
        firstLoad ? nullptr
                  : client->onViewer([viewer = client->chart->viewer] { return viewer->layoutLayerMaster(); })
                        .value_or(nullptr);
    if (!files || (!layout && !firstLoad)) return failed(10, "the viewer did not start");
    const auto calibrator = [] { return std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator()); };
    std::thread asker;
    std::atomic<bool> answered{false};
    if (firstLoad) {
        // The signal comes from the thread the start set going.
    } else if (how == Quit::sigtermInAProfileLoad) {
        // Far past every bound of the quit's: the load ends when the test lets it.
        slowLoads = std::make_unique<SlowProfileLoads>(120s);
        layout->addDelayedAction("loadMatchingProfiles");
        if (!client->turnUntil([&] { return slowLoads->loading(); }, 60s))
            return failed(12, "no managed display's profile load began");
    } else if (how == Quit::sigtermWithABoxUp) {
        // As the measurement panel's "Calibrate Sensor" prompt is asked: from
        // another thread, shown on the main loop, which waits in FLTK's loop.
        asker = std::thread([&answered] {
            answered = messageBox("Calibrate Sensor", "Place sensor on Calibration tile", nullptr) !=
                       DialogShown::notShown;
        });
    } else if (how == Quit::sigtermInTheViewersDeviceCall) {
        if (!client->measureWithThePanel(*spotread)) return failed(12, "MEASURE did not ask the instrument");
    } else if (how == Quit::sigtermWithAPanelStepLeftQueued) {
        if (!client->measureWithThePanel(*spotread)) return failed(12, "MEASURE did not ask the instrument");
        // The next session, the queued MEASURE's, is silent at its reading too.
        writeFile(spotread->folder() / "script",
                  spotreadUsage("X-Rite i1 DisplayPro, ColorMunki Display") + kReadingPrompt + "key\nhang\n");
        // Pressed again while the first waits: the viewer thread's pass cannot take it.
        layout->addDelayedAction("measureColorMeasPanel(false)");
    } else if (how == Quit::sigtermInThePagesSetUpStep) {
        // The page's CALIBRATE (tools/proof-server/web/spa.html) up to its set-up step.
        (void)pageCalls({{"calibrator_setCurrentDisplayByIndex", {JsValue::fromInt(0)}},
                         {"calibrator_setSensorParameters", {JsValue::fromString("i1Display Pro"), JsValue::fromBool(true)}},
                         {"calibrator_setMeasurementProcessGeneric",
                          {JsValue::fromString("calibrate"), JsValue::fromBool(true)}}});
    } else {
        layout->addDelayedAction("launchCalibration()");
        if (!client->turnUntil([] { return ovViewerCalibrationThread::anyRunning(); }, 30s))
            return failed(11, "CALIBRATE started no run");
    }
    if (how == Quit::sigtermInADeviceCall) {
        // The set-up waits for the instrument's answer.
        if (!client->turnUntil([&] { return !spotread->runs().empty(); }, 90s))
            return failed(12, "the set-up did not ask the instrument");
    } else if (how == Quit::sigterm || how == Quit::lastWindow || how == Quit::sigtermWithTheLoopHeld) {
        if (!client->turnUntil(
                [&] {
                    const std::shared_ptr<QVLCalibratorPrivate> c = calibrator();
                    if (c && c->waitingForContinue()) c->continueMeasurement();
                    return c && c->taskRunning() && c->runActive();
                },
                90s))
            return failed(12, "the run did not come to its measuring");
    }
    // Only what the quit saves counts.
    std::error_code ignored;
    fs::remove(files->first, ignored);
    fs::remove(files->second, ignored);

    const std::weak_ptr<qvlViewer> gone = client->chart->viewer;
    client->chart->viewer.reset();
    setQuitRequested(false);
    installStopSignals();
    SimpleHandler handler;
    if (firstLoad) {
        signaller.join();
    } else if (how == Quit::lastWindow) {
        // The page's window, the only one, closed by its user.
        handler.OnAfterCreated(client->browser);
        (void)handler.DoClose(client->browser);
        handler.OnBeforeClose(client->browser);
    } else if (how == Quit::sigtermWithABoxUp) {
        signaller = std::thread([] {
            const auto until = Clock::now() + 60s;
            while (!serverShowsWindow("Calibrate Sensor") && Clock::now() < until) std::this_thread::sleep_for(50ms);
            sendSigterm();
        });
    } else if (how == Quit::sigtermInThePagesSetUpStep) {
        // 1 s into the step, which the page's call runs here, on the main
        // loop, waiting for the instrument.
        const std::size_t asked = spotread->runs().size();
        signaller = std::thread([&spotread, asked] {
            const auto until = Clock::now() + 60s;
            while (spotread->runs().size() == asked && Clock::now() < until) std::this_thread::sleep_for(10ms);
            std::this_thread::sleep_for(1s);
            sendSigterm();
        });
        const JsValue reply = pageCalls({{"calibrator_setupMeasurementProcessEasy", {}}});
        if (spotread->runs().size() == asked) return failed(12, "the set-up step did not ask the instrument");
        // What the page reads of a set-up its Cancel ended: no failure's text.
        if (reply.stringValue() != "error:") return failed(18, "the set-up step did not end as cancelled");
    } else {
        std::thread(sendSigterm).join();
        // A step of the loop's that the signal does not cut short.
        if (how == Quit::sigtermWithTheLoopHeld) std::this_thread::sleep_for(kLoopHeld);
    }
    runMainLoop([&client] { client->turn(); });
    (void)endClient([] {});
    releaseClientAreas();
    if (signaller.joinable()) signaller.join();
    if (asker.joinable()) asker.join();

    if (!fs::exists(files->first)) return failed(13, "viewer.cfg was not saved");
    if (!fs::exists(files->second)) return failed(14, "the proof's layout was not saved");
    if (slowLoads) {
        // The viewer thread and its viewer were left to the process's end;
        // the load ends now, and the thread with it.
        slowLoads->letGo();
        client->chart->instance->waitForRenderIdle();
        (void)noThreadLeftAtTheEnd();
        return 0;
    }
    if (!noThreadLeftAtTheEnd()) return failed(15, "a thread of ours still runs");
    if (!gone.expired()) return failed(16, "the viewer outlives the quit");
    if (answered) return failed(17, "the box the quit closed was taken as answered");
    return 0;
}

struct Case {
    const char* why;
    Quit how;
    // From the signal to the child's end.
    std::chrono::seconds within = 15s;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.why; }
const Case kCases[] = {
    {"theLastWindowClosed", Quit::lastWindow},
    {"sigterm", Quit::sigterm},
    {"sigtermWhileCalibratesSetUpWaitsForAnInstrumentThatStoppedAnswering", Quit::sigtermInADeviceCall},
    {"sigtermWhileTheMeasurementPanelWaitsForAnInstrumentThatStoppedAnswering",
     Quit::sigtermInTheViewersDeviceCall},
    {"sigtermWhileABoxWaitsForItsUser", Quit::sigtermWithABoxUp},
    {"sigtermWhileTheMainLoopIsHeldPastTheTeardownsBound", Quit::sigtermWithTheLoopHeld},
    {"sigtermWhileTheViewerThreadLoadsAManagedDisplaysProfile", Quit::sigtermInAProfileLoad},
    // The first start's load: the main loop is free for the quit, which ends in its own 10 s.
    {"sigtermWhileTheFirstStartLoadsAManagedDisplaysProfile", Quit::sigtermInTheFirstStartsProfileLoad, 10s},
    // Only the stop reaches the step (the page's Cancel would be a call on the
    // same loop): the end within the quit's own 10 s.
    {"sigtermWhileThePagesSetUpStepWaitsForAnInstrumentThatStoppedAnswering", Quit::sigtermInThePagesSetUpStep, 10s},
    {"sigtermWithAMeasurementPanelStepLeftQueuedForAnInstrumentThatStoppedAnswering",
     Quit::sigtermWithAPanelStepLeftQueued},
};

// One child each. The child runs the test's body again up to its statement:
// the note's place comes from the parent, through the environment.
class ClientQuit : public ::testing::TestWithParam<Case> {
protected:
    static fs::path signalNote()
    {
        if (const char* inherited = std::getenv(kSignalNote)) return inherited;
        const fs::path note = tempRoot() / "quit-signal";
        ::setenv(kSignalNote, note.c_str(), 1);
        return note;
    }
};

TEST_P(ClientQuit, endsTheViewerAndTheRunFirstAndLeavesNoThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case c = GetParam();
    const fs::path note = signalNote();
    std::error_code ignored;
    fs::remove(note, ignored);
    (void)::prctl(PR_SET_CHILD_SUBREAPER, 1);
    EXPECT_EXIT(
        {
            const int verdict = quitUnderARun(c.how);
            std::fflush(nullptr);
            std::_Exit(verdict);
        },
        ::testing::ExitedWithCode(0), "");
    // The test is the subreaper of what the child leaves running: it ends those.
    endChildrenLeft();
    if (c.how == Quit::lastWindow) return;
    const std::string sent = readFile(note);
    ASSERT_FALSE(sent.empty()) << "the child sent no signal";
    // The quit's bound is 10 s from the signal; 15 s leaves room for the
    // child's exit on a loaded machine, where a case keeps no bound of its own.
    const std::chrono::nanoseconds took(monotonicNanoseconds() - std::stoll(sent));
    EXPECT_LT(took, c.within) << "from the signal to the child's end";
}

INSTANTIATE_TEST_SUITE_P(Quits, ClientQuit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.why); });

} // namespace
} // namespace orvane
