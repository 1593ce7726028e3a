#include "shell/MainThreadTick.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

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
        if (flags.disconnectRequested) {
            term.printYellow("disconnectOVViewer\n");
            std::fprintf(stderr, "OVDisconnectViewer_MainThread...\n");
            // A run under way ends first, as a Cancel ends it, and is waited
            // for: it pumps the patch and reaches the viewer and the
            // calibrator, which go in this teardown. No lock is held here.
            if (const CalibratorServices calibrator = calibratorServices(); calibrator.endRuns)
                calibrator.endRuns(viewer.get());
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
            term.printYellow("destroyOVViewer!\n");
            std::fprintf(stderr, "OVDestroyViewer_MainThread...\n");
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

} // namespace

void endViewersForQuit()
{
    const std::vector<ViewerInstancePtr> instances = snapshotViewerInstances();
    for (const ViewerInstancePtr& instance : instances)
        instance->waitForRenderIdle();
    // A viewer whose thread had ended by itself, or never ran, is taken down
    // all the same: its proof is closed as the page closes it.
    const bool viewerLeft =
        std::any_of(instances.begin(), instances.end(),
                    [](const ViewerInstancePtr& instance) { return bool(instance->getViewer()); });
    if (viewerLeft && !teardownUnderWay()) clearPendingStartBlocks();
    // The teardown's steps in the order the main loop's passes take them.
    for (int pass = 0; pass < 8 && teardownUnderWay(); ++pass) {
        tickImageViews();
        disconnectViewersOnMainThread();
    }
    // Runs and a calibrator without a viewer (the page's): ended the same way.
    const CalibratorServices calibrator = calibratorServices();
    if (calibrator.endRuns) calibrator.endRuns(nullptr);
    if (calibrator.exists && calibrator.exists() && calibrator.destroy) calibrator.destroy();
}

void resetPendingStart()
{
    myMutexLock lock(pendingStartLock());
    PendingViewerStart& r = record();
    r.lastProofUpdate.clear();
    r.destroyRequested = false;
    r.disconnectedReady = false;
    r.disconnectRequested = false;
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
        const ShellViewerRef viewer = instance->viewerThreadRunning() ? instance->getViewer() : nullptr;
        const ShellLayerMasterRef layout = viewer ? viewer->layoutLayerMaster() : nullptr;
        for (const ShellLayerMasterRef& master : instance->layerMasters())
            if (master != layout) master->runDelayedActions();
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
