#include "shell/MainThreadTick.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Cancellation.h"
#include "foundation/EndSaves.h"
#include "foundation/Logger.h"
#include "foundation/LoopWake.h"
#include "foundation/Mutex.h"
#include "foundation/TimerService.h"
#include "session/WebServiceCall.h"
#include "shell/ClientMain.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"

namespace orvane {

namespace {

// Never destroyed: a viewer thread may still end while the program exits.
myMutex& pendingStartLock()
{
    static myMutex* lock = new myMutex;
    return *lock;
}

PendingViewerStart& record()
{
    static PendingViewerStart* start = new PendingViewerStart;
    return *start;
}

std::mutex theWindowPumpMutex;
std::function<void()>& windowPump()
{
    static auto* pump = new std::function<void()>;
    return *pump;
}

} // namespace

void setMainThreadWindowPump(std::function<void()> pump)
{
    std::lock_guard lock(theWindowPumpMutex);
    windowPump() = std::move(pump);
}

PendingViewerStart pendingViewerStart()
{
    myMutexLock lock(pendingStartLock());
    return record();
}

void queueDesktopViewerStart(const char* serverUrl, int proofImageID, const char* viewerXml,
                             const char* permissionsXml, const char* versionsXml)
{
    auto text = [](const char* t) { return t ? std::string(t) : std::string(); };
    storePendingStart(text(serverUrl), proofImageID, text(viewerXml), text(permissionsXml), text(versionsXml));
    dbLog("PROOFIMAGEID=%d\n", proofImageID);
}

void storePendingStart(const std::string& serverUrl, int proofImageID, const std::string& viewerXml,
                       const std::string& permissionsXml, const std::string& versionsXml)
{
    {
        myMutexLock lock(pendingStartLock());
        PendingViewerStart& r = record();
        r.serverUrl = serverUrl;
        r.proofImageID = proofImageID;
        r.viewerXml = viewerXml;
        r.permissionsXml = permissionsXml;
        r.versionsXml = versionsXml;
        r.pendingStart = true;
    }
    setMainLoopCallback(mainThreadCallback);
    wakeLoops();
}

void startPendingViewer()
{
    PendingViewerStart start;
    {
        myMutexLock lock(pendingStartLock());
        PendingViewerStart& r = record();
        if (r.destroyRequested || r.disconnectedReady || r.disconnectRequested) return;
        if (!r.pendingStart) return;
        r.pendingStart = false;
        start = r;
    }
    // Taken once: a start that fails is not queued again.
    const ViewerServices services = viewerServices();
    if (services.startViewerThread)
        services.startViewerThread(getCurrentViewerInstance(), start.serverUrl, start.proofImageID, start.viewerXml,
                                   start.permissionsXml, start.versionsXml, nullptr, false);
}

void clearPendingStartBlocks()
{
    {
        myMutexLock lock(pendingStartLock());
        PendingViewerStart& r = record();
        r.disconnectRequested = true;
        r.disconnectedReady = false;
        r.destroyRequested = false;
    }
    wakeLoops();
}

namespace {

std::mutex theBoundsMutex;
TeardownBounds theBounds;

// The main loop's record of the runs a teardown step waits for.
struct RunsWait {
    const ShellViewer* viewer = nullptr; // none: no step waits
    LoopClock::time_point until{};
};
RunsWait theRunsWait;
// During a quit: no step waits for runs past this.
std::optional<LoopClock::time_point> theQuitRunsUntil;

// How often a step that waits for a run looks again.
constexpr std::chrono::milliseconds kRunsLookAgain{20};

std::string joinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// True once the runs of `viewer` have ended or been left behind; the first
// call of a step cancels them. False: the step is taken again on a later pass.
bool viewerRunsEnded(const ShellViewer& viewer)
{
    const CalibratorServices calibrator = calibratorServices();
    const LoopClock::time_point now = LoopClock::now();
    if (theRunsWait.viewer != &viewer) {
        if (calibrator.cancelRuns) calibrator.cancelRuns(&viewer);
        theRunsWait = {&viewer, now + teardownBounds().runs};
    }
    const std::vector<std::string> left = calibrator.runsUnderWay ? calibrator.runsUnderWay(&viewer)
                                                                  : std::vector<std::string>{};
    if (left.empty()) {
        theRunsWait = {};
        return true;
    }
    const LoopClock::time_point until =
        theQuitRunsUntil ? std::min(theRunsWait.until, *theQuitRunsUntil) : theRunsWait.until;
    if (now < until) {
        nextPassBy(now + kRunsLookAgain);
        return false;
    }
    const std::vector<std::string> names = calibrator.leaveRuns ? calibrator.leaveRuns(&viewer) : left;
    std::fprintf(stderr, "orvane-client: the viewer goes with a calibration run that did not end after its cancel: "
                         "%s, left to end by itself\n",
                 joinNames(names).c_str());
    theRunsWait = {};
    return true;
}

} // namespace

TeardownBounds teardownBounds()
{
    std::lock_guard lock(theBoundsMutex);
    return theBounds;
}

void setTeardownBounds(TeardownBounds bounds)
{
    std::lock_guard lock(theBoundsMutex);
    theBounds = bounds;
}

bool viewerTeardownBegun(const ShellViewer* viewer)
{
    if (!viewer) return false;
    myMutexLock lock(pendingStartLock());
    return record().tearingDown == viewer;
}

void disconnectViewersOnMainThread()
{
    myLoggerSettings settings;
    settings.name = "TERM";
    const myLogger term(settings);
    for (const ViewerInstancePtr& instance : snapshotViewerInstances()) {
        const ShellViewerRef viewer = instance->getViewer();
        if (!viewer) continue;
        PendingViewerStart flags;
        {
            myMutexLock lock(pendingStartLock());
            flags = record();
        }
        // A step that waits for runs says itself once, as it begins; from
        // the first such step no run starts for the viewer.
        const auto begin = [&](const char* step, const char* said) {
            if (theRunsWait.viewer == viewer.get()) return;
            term.printYellow(step);
            std::fprintf(stderr, "%s", said);
            myMutexLock lock(pendingStartLock());
            record().tearingDown = viewer.get();
        };
        if (flags.disconnectRequested) {
            begin("disconnectOVViewer\n", "OVDisconnectViewer_MainThread...\n");
            // A run under way ends first, as a Cancel ends it: it pumps the
            // patch and reaches the viewer and the calibrator, which go in
            // this teardown. Its end is looked for on later passes.
            if (!viewerRunsEnded(*viewer)) continue;
            viewer->closeProof();
            myMutexLock lock(pendingStartLock());
            record().disconnectedReady = true;
            record().disconnectRequested = false;
            record().destroyRequested = false;
            passAgain(); // the teardown's next step is the next pass's
        } else if (flags.disconnectedReady) {
            term.printYellow("disconnectedReady2Destroy\n");
            myMutexLock lock(pendingStartLock());
            record().disconnectedReady = false;
            record().disconnectRequested = false;
            record().destroyRequested = true;
            passAgain();
        } else if (flags.destroyRequested) {
            begin("destroyOVViewer!\n", "OVDestroyViewer_MainThread...\n");
            // A run that started since the disconnect (one queued before it)
            // ends the same way.
            if (!viewerRunsEnded(*viewer)) continue;
            dbLog("Destroy viewer\n");
            dbLog("terminateSession\n");
            viewer->releaseUI();
            dbLog("destroyDesktopView\n");
            viewer->destroyView();
            dbLog("delete viewer\n");
            instance->releaseViewer();
            dbLog("OVDestroyViewer out\n");
            instance->setBusy(false);
            const CalibratorServices calibrator = calibratorServices();
            if (calibrator.destroy) calibrator.destroy();
            resetPendingStart();
        }
    }
}

namespace {

bool teardownUnderWay()
{
    myMutexLock lock(pendingStartLock());
    const PendingViewerStart& r = record();
    return r.disconnectRequested || r.disconnectedReady || r.destroyRequested;
}

bool aViewerLeft(const std::vector<ViewerInstancePtr>& instances)
{
    return std::any_of(instances.begin(), instances.end(),
                       [](const ViewerInstancePtr& instance) { return bool(instance->getViewer()); });
}

// The quit's end of the runs without a viewer (the page's, a widget's whose
// viewer went): cancelled, waited for until `until`, then left.
void endRemainingRuns(LoopClock::time_point until)
{
    const CalibratorServices calibrator = calibratorServices();
    if (calibrator.cancelRuns) calibrator.cancelRuns(nullptr);
    if (!calibrator.runsUnderWay) return;
    std::vector<std::string> left = calibrator.runsUnderWay(nullptr);
    while (!left.empty() && LoopClock::now() < until) {
        (void)waitForLoopWork({}, kRunsLookAgain);
        left = calibrator.runsUnderWay(nullptr);
    }
    if (left.empty()) return;
    if (calibrator.leaveRuns) left = calibrator.leaveRuns(nullptr);
    std::fprintf(stderr, "orvane-client: the quit goes on with a calibration run that did not end after its "
                         "cancel: %s\n",
                 joinNames(left).c_str());
}

} // namespace

void saveForTheEnd()
{
    (void)runEndSaves();
    const CalibratorServices calibrator = calibratorServices();
    if (calibrator.restoreVideoTables) calibrator.restoreVideoTables();
}

void endViewersForQuit(LoopClock::time_point start)
{
    // Before any wait, whatever the loop or the viewer thread was held in
    // and however late this comes: no bound below can skip it.
    saveForTheEnd();
    const TeardownBounds bounds = teardownBounds();
    // Counted from the quit's start; a quit whose loop was held past them
    // still takes passes of its own, within the watch's bound, and its runs
    // the same share of them.
    const LoopClock::duration late = LoopClock::now() - start;
    const auto least = std::min(bounds.leastQuitPasses, bounds.quitPasses / 2);
    const LoopClock::time_point passesUntil = start + std::max<LoopClock::duration>(bounds.quitPasses, late + least);
    const auto leastRuns = least * bounds.quitRuns.count() / std::max<long long>(bounds.quitPasses.count(), 1);
    theQuitRunsUntil = start + std::max<LoopClock::duration>(bounds.quitRuns, late + leastRuns);
    const std::vector<ViewerInstancePtr> instances = snapshotViewerInstances();
    bool threadLeft = false;
    for (const ViewerInstancePtr& instance : instances) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(passesUntil - LoopClock::now());
        if (instance->waitForRenderIdle(std::max(left, std::chrono::milliseconds(0)))) continue;
        // Its viewer is the thread's as long as it runs: no pass may take it.
        threadLeft = true;
        std::fprintf(stderr, "orvane-client: the quit goes on without the viewer thread, still in a step that sees "
                             "no cancel: it and its viewer are left to the process's end\n");
    }
    // A viewer whose thread had ended by itself, or never ran, is taken down
    // all the same: its proof is closed as the page closes it.
    if (!threadLeft && aViewerLeft(instances) && !teardownUnderWay()) clearPendingStartBlocks();
    // The teardown's steps in the order the main loop's passes take them,
    // for as long as there is a viewer to take down.
    while (!threadLeft && teardownUnderWay() && aViewerLeft(instances)) {
        if (LoopClock::now() >= passesUntil) {
            std::fprintf(stderr, "orvane-client: the quit's teardown of the viewer took its %lld ms: the end goes on "
                                 "without it\n",
                         static_cast<long long>(
                             std::chrono::duration_cast<std::chrono::milliseconds>(passesUntil - start).count()));
            break;
        }
        tickImageViews();
        disconnectViewersOnMainThread();
        // A step that waits for a run asked for its next pass.
        (void)waitForLoopWork({}, kRunsLookAgain);
    }
    theRunsWait = {};
    // Runs and a calibrator without a viewer (the page's): ended the same way.
    endRemainingRuns(*theQuitRunsUntil);
    theQuitRunsUntil.reset();
    // What the viewer thread published as it left its loop, where no close
    // of the proof saved it since, and the tables of the runs just left,
    // which may have changed them again before their cancel reached them.
    saveForTheEnd();
    // A calibrator still in use (a call that ignores its cancel) is waited
    // for within the quit's bound, then left to the process's exit.
    const CalibratorServices calibrator = calibratorServices();
    if (calibrator.destroyForQuit) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + bounds.quitCalibrator -
                                                                                LoopClock::now());
        (void)calibrator.destroyForQuit(std::max(left, std::chrono::milliseconds(0)));
    } else if (calibrator.exists && calibrator.exists() && calibrator.destroy) {
        calibrator.destroy();
    }
}

void resetPendingStart()
{
    myMutexLock lock(pendingStartLock());
    PendingViewerStart& r = record();
    r.lastProofUpdate.clear();
    r.destroyRequested = false;
    r.disconnectedReady = false;
    r.disconnectRequested = false;
    r.tearingDown = nullptr;
}

void setLastProofUpdate(const std::string& text)
{
    myMutexLock lock(pendingStartLock());
    record().lastProofUpdate = text;
}

std::string lastProofUpdate()
{
    myMutexLock lock(pendingStartLock());
    return record().lastProofUpdate;
}

void tickImageViews()
{
    for (const ViewerInstancePtr& instance : snapshotViewerInstances()) {
        // From the viewer thread's start, its layout's master and the record
        // with it are that thread's, even before its loop takes them: an
        // action the main loop ran in between (a proof update) would change
        // the record beside it.
        const bool threadRuns = instance->viewerThreadRunning();
        const ShellViewerRef viewer = instance->getViewer();
        const ShellLayerMasterRef layout = viewer ? viewer->layoutLayerMaster() : nullptr;
        for (const ShellLayerMasterRef& master : instance->layerMasters()) {
            if (master != layout) {
                master->runDelayedActions();
            } else if (!threadRuns) {
                // What the viewer thread left queued as it ended (a
                // measurement panel's next step) carries that thread's
                // cancel, requested at its end: a device call in it returns
                // at once, and no turn of the loop waits for an instrument.
                const CancelScope cancel(instance->viewerThreadCancel());
                master->runDelayedActions();
            }
        }
    }
}

void tickLayerMasters()
{
    for (const ViewerInstancePtr& instance : snapshotViewerInstances())
        for (const ShellLayerMasterRef& master : instance->layerMasters()) master->flushDisplayRequest();
}

int mainThreadCallback()
{
    tickImageViews();
    const ToolkitServices toolkit = toolkitServices();
    if (toolkit.inputManagerStep) toolkit.inputManagerStep();
    if (toolkit.toolkitEventsStep) toolkit.toolkitEventsStep();
    tickLayerMasters();
    disconnectViewersOnMainThread();
    startPendingViewer();
    std::function<void()> pump;
    {
        std::lock_guard lock(theWindowPumpMutex);
        pump = windowPump();
    }
    if (pump) pump();
    return 0;
}

void requestShowProofList(bool flag, const std::string& text)
{
    // The text may be the login ticket: escaped into the literal, and logged
    // only with the ticket masked (the call-out does both).
    const std::string script =
        std::string("showProofList(") + (flag ? "1" : "0") + ", '" + escapeJavaScriptString(text) + "');";
    callJavaScriptV6(script.c_str());
}

bool notifyDownloadToHost(ShellDownloadObject& download)
{
    const std::function<void(const std::string&, const std::string&)> slot = hostCallbacksSnapshot().downloadRequest;
    if (!slot) return false;
    slot(download.key(), download.url());
    download.stamp(platform::tickMilliseconds());
    return true;
}

void resetPendingViewerStartForTest()
{
    myMutexLock lock(pendingStartLock());
    record() = {};
}

} // namespace orvane
