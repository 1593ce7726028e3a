#include <gtest/gtest.h>

#include "ViewerFakes.h"
#include "shell/ViewerExports.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/EndSaves.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "session/SessionState.h"

namespace orvane {
namespace {

using test::FakeViewerSide;

class Tick : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        prepareViewerInstance(nullptr);
    }
    FakeViewerSide side;
};

TEST_F(Tick, aQueuedStartRunsOnceOnTheNextTickAndTheLastQueuedValuesWin)
{
    startDesktopViewer("https://a", 1, "<a/>", "p1", "v1");
    startDesktopViewer("https://b", 2, "<b/>", "p2", "v2");
    EXPECT_EQ(side.viewerStarts, 0) << "the export only records the start";
    EXPECT_EQ(mainLoopCallback(), &mainThreadCallback) << "queuing makes the loop run the tick";

    tick();
    EXPECT_EQ(side.viewerStarts, 1);
    EXPECT_EQ(side.lastStart, "Viewer|https://b|2|<b/>|p2|v2");
    tick();
    tick();
    EXPECT_EQ(side.viewerStarts, 1);
}

TEST_F(Tick, withoutACurrentInstanceTheExportQueuesNothing)
{
    resetViewerInstancesForTest();
    startDesktopViewer("https://a", 1, "", "", "");
    EXPECT_FALSE(pendingViewerStart().pendingStart);
    EXPECT_EQ(mainLoopCallback(), nullptr);
}

TEST_F(Tick, theViewerEndsOnTheThirdTickAfterItsLoopHasEnded)
{
    startDesktopViewer("https://a", 1, "", "", "");
    tick();
    ASSERT_EQ(side.viewers.size(), 1u);
    const ViewerInstancePtr viewer = getCurrentViewerInstance();
    ASSERT_TRUE(viewer->getViewer());
    setLastProofUpdate("abc");
    side.log.clear();

    clearPendingStartBlocks();
    tick();
    EXPECT_EQ(side.log, (test::CallLog{"closeProof"}));
    tick();
    EXPECT_TRUE(viewer->getViewer()) << "the second tick only moves on";
    tick();
    EXPECT_FALSE(viewer->getViewer());
    EXPECT_EQ(side.log, (test::CallLog{"closeProof", "releaseUI", "destroyView", "destroyCalibrator"}));
    EXPECT_EQ(lastProofUpdate(), "");
    const PendingViewerStart idle = pendingViewerStart();
    EXPECT_FALSE(idle.disconnectRequested || idle.disconnectedReady || idle.destroyRequested);
}

TEST_F(Tick, aStartQueuedDuringTheTeardownRunsInTheTickThatDestroysTheOldViewer)
{
    startDesktopViewer("https://a", 1, "", "", "");
    tick();
    clearPendingStartBlocks();
    startDesktopViewer("https://next", 9, "", "", "");
    tick();
    tick();
    EXPECT_EQ(side.viewerStarts, 1);
    tick();
    EXPECT_EQ(side.viewerStarts, 2);
    EXPECT_EQ(side.lastStart.substr(0, 20), "Viewer|https://next|");
    // The new viewer starts after the old one and its calibrator have gone.
    const auto destroyed = std::find(side.log.begin(), side.log.end(), "destroyCalibrator");
    const auto started = std::find(destroyed, side.log.end(), "startViewerThread");
    EXPECT_NE(started, side.log.end());
}

TEST_F(Tick, anInstanceWithoutAViewerLeavesTheTeardownFlagsAlone)
{
    clearPendingStartBlocks();
    tick();
    tick();
    EXPECT_TRUE(pendingViewerStart().disconnectRequested);
}

// Calibration runs as the calibrator's services show them to the teardown:
// each one's name while it is in its body, until it ends or is left.
class FakeRuns {
public:
    explicit FakeRuns(test::CallLog& log) : myLog(log)
    {
        CalibratorServices services = calibratorServices();
        services.cancelRuns = [this](const ShellViewer* viewer) {
            if (!running.empty()) myLog.push_back(viewer ? "cancelRuns" : "cancelRuns(all)");
        };
        services.runsUnderWay = [this](const ShellViewer*) { return running; };
        services.leaveRuns = [this](const ShellViewer* viewer) {
            myLog.push_back(viewer ? "leaveRuns" : "leaveRuns(all)");
            return std::exchange(running, {});
        };
        setCalibratorServices(services);
    }
    ~FakeRuns() { setTeardownBounds({}); }
    FakeRuns(const FakeRuns&) = delete;
    FakeRuns& operator=(const FakeRuns&) = delete;

    std::vector<std::string> running;

private:
    test::CallLog& myLog;
};

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The proof's close cancels the viewer's runs and closes the proof only once
// they have ended; the passes in between return at once, so the page and the
// widgets go on. A run that starts between the pass that closes the proof
// and the one that lets the viewer go is ended first too: it would hold the
// viewer past its teardown, and no later pass would end it.
TEST_F(Tick, theTeardownGoesOnOnlyOnceTheViewersRunsHaveEnded)
{
    FakeRuns runs(side.log);
    startDesktopViewer("https://a", 1, "", "", "");
    tick();
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    const ShellViewerRef viewer = instance->getViewer();
    ASSERT_TRUE(viewer);
    side.log.clear();
    runs.running = {"ovViewerCalibrationThread"};

    clearPendingStartBlocks();
    EXPECT_FALSE(viewerTeardownBegun(viewer.get())) << "no pass has taken the teardown up yet";
    for (int pass = 0; pass < 5; ++pass) tick();
    EXPECT_EQ(side.log, (test::CallLog{"cancelRuns"})) << "cancelled once, and the proof left open meanwhile";
    EXPECT_TRUE(viewerTeardownBegun(viewer.get()));
    runs.running.clear();
    tick();
    EXPECT_EQ(side.log, (test::CallLog{"cancelRuns", "closeProof"}));

    // A run that the cancel could not have reached.
    runs.running = {"ovWidgetCalibrationThread"};
    tick();
    tick();
    tick();
    EXPECT_EQ(side.log, (test::CallLog{"cancelRuns", "closeProof", "cancelRuns"}));
    EXPECT_TRUE(instance->getViewer()) << "the viewer outlived a run of its own";
    runs.running.clear();
    tick();
    EXPECT_EQ(side.log,
              (test::CallLog{"cancelRuns", "closeProof", "cancelRuns", "releaseUI", "destroyView", "destroyCalibrator"}));
    EXPECT_FALSE(instance->getViewer());
    EXPECT_FALSE(viewerTeardownBegun(viewer.get()));
}

// A run that does not end after its cancel (an instrument that ignores it)
// is left behind past the bound, said once; the teardown goes on.
TEST_F(Tick, aRunThatDoesNotEndIsLeftBehindPastTheBound)
{
    FakeRuns runs(side.log);
    setTeardownBounds({.runs = 300ms});
    startDesktopViewer("https://a", 1, "", "", "");
    tick();
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    side.log.clear();
    runs.running = {"ovViewerCalibrationThread"};
    clearPendingStartBlocks();
    CaptureStderr();
    const auto until = Clock::now() + 10s;
    while (instance->getViewer() && Clock::now() < until) {
        tick();
        std::this_thread::sleep_for(10ms);
    }
    const std::string said = GetCapturedStderr();
    EXPECT_FALSE(instance->getViewer()) << "the teardown did not go on";
    EXPECT_EQ(side.log, (test::CallLog{"cancelRuns", "leaveRuns", "closeProof", "releaseUI", "destroyView",
                                       "destroyCalibrator"}));
    EXPECT_EQ(occurrences(said, "ovViewerCalibrationThread, left to end by itself"), 1) << said;
}

// The quit's passes end by their time, not by a count, and say so: a run
// that never ends holds neither them nor the quit's later steps. Stale
// teardown flags with no viewer to take down hold nothing.
TEST_F(Tick, theQuitsPassesAreBoundedInTimeAndSaySo)
{
    FakeRuns runs(side.log);
    setTeardownBounds({.runs = 10s, .quitRuns = 600ms, .quitPasses = 300ms});
    startDesktopViewer("https://a", 1, "", "", "");
    tick();
    side.calibratorExists = true;
    side.log.clear();
    runs.running = {"ovViewerCalibrationThread"};
    CaptureStderr();
    const auto start = Clock::now();
    endViewersForQuit(start);
    const auto took = Clock::now() - start;
    const std::string said = GetCapturedStderr();
    EXPECT_EQ(occurrences(said, "the quit's teardown of the viewer took its 300 ms: the end goes on"), 1) << said;
    EXPECT_EQ(occurrences(said, "the quit goes on with a calibration run that did not end after its cancel: "
                                "ovViewerCalibrationThread"),
              1)
        << said;
    EXPECT_EQ(side.log, (test::CallLog{"cancelRuns", "cancelRuns(all)", "leaveRuns(all)", "destroyCalibrator"}));
    // 600 ms of bounds; the rest is slack for a loaded machine.
    EXPECT_LT(took, 3s);

    getCurrentViewerInstance()->releaseViewer();
    resetPendingStart();
    clearPendingStartBlocks();
    side.log.clear();
    CaptureStderr();
    const auto again = Clock::now();
    endViewersForQuit(again);
    EXPECT_EQ(GetCapturedStderr(), "") << "nothing to take down, nothing to say";
    EXPECT_LT(Clock::now() - again, 1s);
}

// A quit whose loop was held past its passes' bound, counted from its
// signal, still closes the proof in passes of its own, within the least the
// bounds leave it, and writes the saves kept for the end before them.
TEST_F(Tick, aQuitThatComesPastItsBoundStillTakesItsPasses)
{
    FakeRuns runs(side.log);
    // The quit's own bounds: its passes take 6 s from its start, 1.5 s at least.
    setTeardownBounds({});
    startDesktopViewer("https://a", 1, "", "", "");
    tick();
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    side.log.clear();
    static const int owner = 0;
    publishEndSave(&owner, [&log = side.log] { log.push_back("endSave"); });
    const auto start = Clock::now();
    endViewersForQuit(start - 7s);
    EXPECT_EQ(side.log, (test::CallLog{"endSave", "closeProof", "releaseUI", "destroyView", "destroyCalibrator"}));
    EXPECT_FALSE(instance->getViewer());
    EXPECT_LT(Clock::now() - start, 3s) << "1.5 s of passes at most; the rest is slack for a loaded machine";
    withdrawEndSave(&owner);
}

// A viewer thread held in a step that sees no cancel (a managed display's
// profile load) holds neither the quit's saves, which run before it is
// waited for, nor its bound: its viewer, which it still uses, is left to the
// process's end, said once.
TEST_F(Tick, aQuitSavesBeforeItWaitsAndLeavesAViewerThreadThatDoesNotEnd)
{
    setTeardownBounds({.quitPasses = 300ms});
    startDesktopViewer("https://a", 1, "", "", "");
    tick();
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    ASSERT_TRUE(instance->getViewer());
    std::atomic<bool> held{false}, letGo{false};
    std::thread viewerThread([&] {
        if (!instance->enterViewerThread()) return;
        held = true;
        // A wait with no bound waits this out, and fails the case.
        for (const auto until = Clock::now() + 5s; !letGo && Clock::now() < until;) std::this_thread::sleep_for(5ms);
        held = false;
        (void)instance->endViewerThread();
    });
    while (!held) std::this_thread::sleep_for(1ms);
    side.log.clear();
    static const int owner = 0;
    bool savedWhileHeld = false;
    publishEndSave(&owner, [&] { savedWhileHeld = held.load(); });
    CaptureStderr();
    const auto start = Clock::now();
    endViewersForQuit(start);
    const auto took = Clock::now() - start;
    const std::string said = GetCapturedStderr();
    letGo = true;
    viewerThread.join();
    withdrawEndSave(&owner);
    setTeardownBounds({});
    EXPECT_TRUE(savedWhileHeld) << "the save waited for the viewer thread";
    EXPECT_LT(took, 3s) << "300 ms of bounds; the rest is slack for a loaded machine";
    EXPECT_EQ(occurrences(said, "the quit goes on without the viewer thread"), 1) << said;
    EXPECT_EQ(side.count("closeProof"), 0u) << "the teardown took the viewer its thread uses";
    EXPECT_TRUE(instance->getViewer());
}

TEST_F(Tick, everyLayerMasterRunsItsActionsThenItsRedrawsInListOrder)
{
    const ViewerInstancePtr viewer = getCurrentViewerInstance();
    const auto view = std::make_shared<ShellView>();
    viewer->addImageView(view, "a", 0);
    viewer->addImageView(std::make_shared<ShellView>(), "b", 0);
    std::vector<std::string> steps;
    ToolkitServices toolkit;
    toolkit.inputManagerStep = [&side = side] { side.log.push_back("input"); };
    toolkit.toolkitEventsStep = [&side = side] { side.log.push_back("events"); };
    setToolkitServices(toolkit);
    side.log.clear();
    tick();
    EXPECT_EQ(side.log, (test::CallLog{"run:a", "run:b", "input", "events", "flush:a", "flush:b"}));
}

// From the viewer thread's start its layout's queue (a proof update that
// rewrites the record) waits for that thread; the floating widgets' masters
// still run on the main loop, and a start that failed gives the queue back.
// What the thread left queued as it ended (a measurement panel's next step)
// runs under its cancel, requested: no device call of it waits on the main
// loop. The widgets' masters run under none.
TEST_F(Tick, theLayoutsQueueWaitsForTheViewerThreadFromItsStart)
{
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    const ShellLayerMasterRef layout = instance->addImageView(std::make_shared<ShellView>(), "layout", 0);
    (void)instance->addImageView(std::make_shared<ShellView>(), "widget", 0);
    instance->createViewer();
    ASSERT_FALSE(side.viewers.empty());
    side.viewers.back()->layoutMaster = layout;
    const auto runs = [&] {
        side.log.clear();
        tickImageViews();
        return side.log;
    };

    EXPECT_EQ(runs(), (test::CallLog{"run:layout", "run:widget"})) << "no viewer thread: the main loop's";
    ASSERT_TRUE(instance->claimOrHandStart({"https://a", 1, "<a/>", "", ""}));
    EXPECT_EQ(runs(), (test::CallLog{"run:widget"})) << "the viewer thread is starting";
    ASSERT_TRUE(instance->enterViewerThread());
    EXPECT_EQ(runs(), (test::CallLog{"run:widget"})) << "the viewer thread runs";
    (void)instance->endViewerThread();
    EXPECT_EQ(runs(), (test::CallLog{"run:layout (cancelled)", "run:widget"})) << "the thread has ended";
    ASSERT_TRUE(instance->claimOrHandStart({"https://b", 2, "<b/>", "", ""}));
    instance->viewerThreadNotStarted();
    EXPECT_EQ(runs(), (test::CallLog{"run:layout (cancelled)", "run:widget"})) << "a thread that never started";
}

TEST_F(Tick, theProofListRequestQuotesItsTextAndLogsItWithoutTheTicket)
{
    namespace fs = std::filesystem;
    const fs::path marker = fs::path(getProgramDataPath()) / "LOG.txt";
    test::writeFile(marker, "");
    checkLogSwitchFile();
    setCurrentSecurityTicket("T'9x-secret");
    std::vector<std::string> scripts;
    hostCallbacks().javaScript = [&scripts](const std::string& s) {
        scripts.push_back(s);
        return true;
    };
    requestShowProofList(true, "T'9x-secret");
    requestShowProofList(false, "a\\');alert(1)//\n");
    fs::remove(marker);
    checkLogSwitchFile();
    setCurrentSecurityTicket("");
    EXPECT_EQ(scripts, (std::vector<std::string>{"showProofList(1, 'T\\'9x-secret');",
                                                 "showProofList(0, 'a\\\\\\');alert(1)//\\n');"}));
    const std::string logged = test::readFile(fs::path(getLogFolder()) / "DBLOG.log");
    EXPECT_NE(logged.find("showProofList(1, '****');"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("9x-secret"), std::string::npos) << logged;
}

TEST_F(Tick, theProofListRequestAndTheDownloadHandOverUseTheHostSlots)
{
    requestShowProofList(true, "mine");   // no slot: nothing, and no crash
    std::vector<std::string> scripts;
    std::vector<std::string> downloads;
    hostCallbacks().javaScript = [&scripts](const std::string& s) {
        scripts.push_back(s);
        return true;
    };
    requestShowProofList(true, "mine");
    requestShowProofList(false, "all");
    EXPECT_EQ(scripts, (std::vector<std::string>{"showProofList(1, 'mine');", "showProofList(0, 'all');"}));

    struct Object : ShellDownloadObject {
        unsigned stamped = 0;
        std::string key() const override { return "k1"; }
        std::string url() const override { return "https://s/x.tif"; }
        std::string requesterKind() const override { return "renderer"; }
        std::shared_ptr<DownloadReceiver> lockDocument() override { return nullptr; }
        std::shared_ptr<DownloadReceiver> lockWidget() override { return nullptr; }
        std::shared_ptr<DownloadReceiver> lockDownloader() override { return nullptr; }
        void stamp(unsigned ms) override { stamped = ms + 1; }
    } object;
    EXPECT_FALSE(notifyDownloadToHost(object));
    EXPECT_EQ(object.stamped, 0u);
    hostCallbacks().downloadRequest = [&downloads](const std::string& key, const std::string& url) {
        downloads.push_back(key + " " + url);
    };
    EXPECT_TRUE(notifyDownloadToHost(object));
    EXPECT_EQ(downloads, (std::vector<std::string>{"k1 https://s/x.tif"}));
    EXPECT_NE(object.stamped, 0u);
}

} // namespace
} // namespace orvane
