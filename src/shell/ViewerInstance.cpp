#include "shell/ViewerInstance.h"
#include "shell/ViewerAbort.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "colour/ProfileManager.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/HeldLocks.h"
#include "foundation/Logger.h"
#include "foundation/LoopWake.h"
#include "foundation/MainThreadCalls.h"
#include "session/WebServiceCall.h"
#include "shell/PageChannel.h"

namespace orvane {

namespace {

std::atomic<int> theInstanceCounter{1};
std::vector<ViewerInstancePtr> theInstances;
std::mutex thePointerMutex;
ViewerInstancePtr theCurrentInstance;
ViewerInstancePtr theWebServiceInstance;

ViewerInstancePtr readPointer(const ViewerInstancePtr& slot)
{
    std::lock_guard lock(thePointerMutex);
    return slot;
}

// The old instance goes after the lock is released: its destructor may log.
void writePointer(ViewerInstancePtr& slot, ViewerInstancePtr instance)
{
    ViewerInstancePtr old;
    {
        std::lock_guard lock(thePointerMutex);
        old = std::exchange(slot, std::move(instance));
    }
}

const char* const kDisabledAtFirstStart[] = {"Tarnello.log", "BenQ.log", "QA.log", "calibrator2.log",
                                             "IE.log", "server.log", "viewer2.log", "errors.log"};
const char* const kDeletedAtFirstStart[] = {"OVProof.log", "DBLOG.log", "MEAS_TIME.log", "MEAS.log",
                                            "Gamma.log", "viewer.log", "loadProfileTest.log", "debug.log",
                                            "eizo.log", "font.log", "calibrator.log", "ALL.log"};

// Whether the system colour folder takes new profiles; when not, the
// calibration writes them to a local folder.
bool colourFolderIsWritable()
{
    std::string folder = getSystemColorDirectory();
    if (folder.size() > 255) folder.resize(255);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // The per-user colour folder may not exist yet on a fresh desktop.
    createFolderTree(folder.c_str(), false);
    const std::string probe = folder + "check.txt";
    if (!writeTextFile(probe, "check")) return false;
    std::remove(probe.c_str());
    return true;
}

void reportColourFolder(bool writable)
{
    myLoggerSettings settings;
    settings.name = "GetColorDirectory";
    const myLogger channel(settings);
    if (writable)
        channel.printRed("We are able to write into the color system folder\n");
    else
        channel.printRed("We cannot write into the color system folder, we will use a local folder instead\n");
}

} // namespace

qvlViewerInstance::qvlViewerInstance(std::string name)
    : myName(std::move(name)), myInstanceNumber(theInstanceCounter.fetch_add(1))
{
    checkLogSwitchFile();
}

qvlViewerInstance::~qvlViewerInstance()
{
    dbLog("~qvlViewerInstance destructor this=%p\n", static_cast<void*>(this));
    // On the viewer thread itself (its last hold went there), the process's
    // list of task threads joins it once it has returned.
    if (myViewerThread) myViewerThread->waitForEnd();
    dbLog("DONE() ~qvlViewerInstance destructor this=%p\n", static_cast<void*>(this));
}

ShellViewerRef qvlViewerInstance::createViewer()
{
    viewerModeSwitches().viewerModeFlag = true;
    const ViewerServices services = viewerServices();
    ShellViewerRef viewer = services.makeSharedViewer ? services.makeSharedViewer(shared_from_this()) : nullptr;
    std::lock_guard lock(myViewerMutex);
    myViewer = viewer;
    return viewer;
}

ShellViewerRef qvlViewerInstance::getViewer() const
{
    std::lock_guard lock(myViewerMutex);
    return myViewer;
}

void qvlViewerInstance::releaseViewer()
{
    ShellViewerRef old;
    {
        std::lock_guard lock(myViewerMutex);
        old.swap(myViewer);
    }
    // `old` goes here, outside the lock: its destructor may call back in.
}

ShellLayerMasterRef qvlViewerInstance::addImageView(const ShellViewRef& view, const std::string& name, int option)
{
    removeImageView(view);
    const ViewerServices services = viewerServices();
    if (!services.makeSharedLayerMaster) return nullptr;
    ShellLayerMasterRef master = services.makeSharedLayerMaster(shared_from_this(), view);
    if (!master) return nullptr;
    master->name = name;
    master->option = option;
    master->viewWindow = view ? view->window : 0;
    std::lock_guard lock(myLayerMastersMutex);
    myLayerMasters.push_back(master);
    return master;
}

void qvlViewerInstance::removeImageView(const ShellViewRef& view)
{
    dbLog("setSpecialRenderFlags4Termination\n");
    std::vector<ShellLayerMasterRef> removed;
    {
        std::lock_guard lock(myLayerMastersMutex);
        std::vector<ShellLayerMasterRef> kept;
        for (ShellLayerMasterRef& master : myLayerMasters) {
            const bool match = view ? master->view.lock() == view : master->view.expired();
            (match ? removed : kept).push_back(std::move(master));
        }
        myLayerMasters = std::move(kept);
    }
    for (const ShellLayerMasterRef& master : removed) master->removeAllLayers();
}

std::vector<ShellLayerMasterRef> qvlViewerInstance::layerMasters() const
{
    std::lock_guard lock(myLayerMastersMutex);
    return myLayerMasters;
}

ShellLayerMasterRef qvlViewerInstance::getLayerMaster(const ShellViewRef& view) const
{
    for (const ShellLayerMasterRef& master : layerMasters()) {
        if (master->closed) continue;
        if (!view || master->view.lock() == view) return master;
    }
    return nullptr;
}

void qvlViewerInstance::sendToWidget(const std::string& action, const std::string& targetName)
{
    // What goes to the viewer is its UI thread's to look at: the main loop
    // hands it over and reads nothing of the viewer's layout itself.
    if (targetName.empty() && getViewer()) {
        onViewerUIThread([weak = weak_from_this(), action](ShellViewer& viewer) {
            if (viewer.layoutLayerMaster()) {
                viewer.addLayoutDelayedAction(action);
                return;
            }
            if (const ViewerInstancePtr self = weak.lock())
                if (const std::vector<ShellLayerMasterRef> masters = self->layerMasters(); !masters.empty())
                    masters.front()->addDelayedAction(action);
        });
        return;
    }
    for (const ShellLayerMasterRef& master : layerMasters()) {
        if (targetName.empty() || master->name == targetName) {
            master->addDelayedAction(action);
            return;
        }
    }
}

void qvlViewerInstance::onViewerUIThread(std::function<void(ShellViewer&)> task)
{
    const ShellViewerRef viewer = getViewer();
    if (!viewer || !task) return;
    const ShellLayerMasterRef master = viewer->layoutLayerMaster();
    if (!master) {
        task(*viewer);
        return;
    }
    master->runOnUIThread([weak = std::weak_ptr<ShellViewer>(viewer), task = std::move(task)] {
        if (const ShellViewerRef live = weak.lock()) task(*live);
    });
}

ViewerParameters* qvlViewerInstance::viewerParameters(orvane::CallPlace where)
{
    myRecordOwner->check(where);
    const ShellViewerRef viewer = getViewer();
    return viewer ? viewer->proofParameters(where) : nullptr;
}

void qvlViewerInstance::addNoteItem(qvlProofNote& note, int id)
{
    if (const ShellViewerRef viewer = getViewer()) viewer->addNoteItem(note, id);
}
void qvlViewerInstance::addSignoffItem(qvlProofSignoff& /*signoff*/, int /*id*/) {}

void qvlViewerInstance::releaseOnDrawingThread(std::shared_ptr<void> holder)
{
    if (!holder) return;
    std::lock_guard lock(myPendingGLMutex);
    myPendingGL.push_back(std::move(holder));
}

void qvlViewerInstance::releasePendingGL()
{
    std::vector<std::shared_ptr<void>> pending;
    {
        std::lock_guard lock(myPendingGLMutex);
        pending.swap(myPendingGL);
    }
    // The holders go here, outside the lock.
}

void qvlViewerInstance::setBusy(bool value)
{
    {
        std::lock_guard lock(myThreadMutex);
        myBusy = value;
    }
    // The viewer thread's pump ends on it, asleep between its passes maybe.
    if (value) wakeLoops();
}

bool qvlViewerInstance::isBusy()
{
    std::lock_guard lock(myThreadMutex);
    return myBusy;
}

void qvlViewerInstance::waitForRenderIdle() { (void)endViewerThreadWithin(std::nullopt); }

bool qvlViewerInstance::waitForRenderIdle(std::chrono::milliseconds bound) { return endViewerThreadWithin(bound); }

bool qvlViewerInstance::endViewerThreadWithin(std::optional<std::chrono::milliseconds> bound)
{
    setBusy(true);
    // An instrument call the viewer thread is in would hold it in its pass
    // for as long as the instrument keeps silent. Taken after the flag: a
    // thread that enters later sees the flag and runs no loop. The request
    // wakes the waits on this thread: not under the lock.
    std::stop_source cancel(std::nostopstate);
    {
        std::lock_guard lock(myThreadMutex);
        cancel = myViewerCancel;
    }
    cancel.request_stop();
    // The viewer thread itself (an action it runs): its loop sees the flag
    // after this pass; waiting for its own end would never end.
    if (myRenderThread.load() == std::this_thread::get_id()) return true;
    // The viewer thread's frames take the turn and the masters' locks.
    checkNoLoopLockHeld("the viewer thread's end");
    // A question the viewer thread waits on would keep it in its loop.
    dropMainThreadCalls(this);
    std::shared_ptr<ovThreadedTask> ended;
    {
        std::unique_lock lock(myThreadMutex);
        const auto left = [this] { return myThreadState == ViewerThreadState::none; };
        if (!bound)
            myThreadEnded.wait(lock, left);
        else if (!myThreadEnded.wait_for(lock, *bound, left))
            return false; // still busy: its loop ends at its next look
        ended = std::move(myViewerThread);
    }
    // Past its loop the thread still lets go of what it held (its proof's
    // record among them): the teardown goes on once it has.
    if (ended) ended->waitForEnd();
    setBusy(false);
    return true;
}

void qvlViewerInstance::adoptViewerThread(std::shared_ptr<ovThreadedTask> thread)
{
    std::shared_ptr<ovThreadedTask> earlier;
    {
        std::lock_guard lock(myThreadMutex);
        earlier = std::exchange(myViewerThread, std::move(thread));
    }
    // The one before ended its loop (this start claimed the instance): what
    // is left of it is its return.
    if (earlier) earlier->waitForEnd();
}

bool qvlViewerInstance::claimOrHandStart(ViewerStart start)
{
    {
        std::lock_guard lock(myThreadMutex);
        if (myThreadState == ViewerThreadState::none) {
            myThreadState = ViewerThreadState::starting;
            // A terminate that was for a thread that has ended since is done.
            myBusy = false;
            return true;
        }
        myHandedStart = std::move(start);
    }
    // The viewer thread may sleep between its passes.
    wakeLoops();
    return false;
}

void qvlViewerInstance::viewerThreadNotStarted()
{
    {
        std::lock_guard lock(myThreadMutex);
        if (myThreadState == ViewerThreadState::starting) myThreadState = ViewerThreadState::none;
    }
    myThreadEnded.notify_all();
}

bool qvlViewerInstance::enterViewerThread()
{
    std::lock_guard lock(myThreadMutex);
    if (myThreadState == ViewerThreadState::running) return false;
    myThreadState = ViewerThreadState::running;
    myRenderThread.store(std::this_thread::get_id());
    // An earlier thread's cancel, requested at its end, is not this one's.
    myViewerCancel = std::stop_source();
    // The viewer thread's questions to the main loop are this viewer's while
    // it runs its loop: the teardown drops them (waitForRenderIdle).
    setMainThreadAsker(this);
    return true;
}

std::stop_token qvlViewerInstance::viewerThreadCancel() const
{
    std::lock_guard lock(myThreadMutex);
    return myViewerCancel.get_token();
}

std::optional<qvlViewerInstance::ViewerStart> qvlViewerInstance::takeHandedStart()
{
    std::lock_guard lock(myThreadMutex);
    if (myBusy || myThreadState != ViewerThreadState::running) return std::nullopt;
    return std::exchange(myHandedStart, std::nullopt);
}

std::optional<qvlViewerInstance::ViewerStart> qvlViewerInstance::endViewerThread()
{
    std::optional<ViewerStart> left;
    setMainThreadAsker(nullptr);
    // Its loop has ended, by a close or by its window going: what it left
    // queued runs on the main loop under this cancel (tickImageViews) and
    // waits there for no instrument. Requested before the state says the
    // thread has ended; outside the lock, as waitForRenderIdle requests it.
    std::stop_source cancel(std::nostopstate);
    {
        std::lock_guard lock(myThreadMutex);
        cancel = myViewerCancel;
    }
    cancel.request_stop();
    {
        std::lock_guard lock(myThreadMutex);
        myThreadState = ViewerThreadState::none;
        myRenderThread.store(std::thread::id());
        left = std::exchange(myHandedStart, std::nullopt);
    }
    myThreadEnded.notify_all();
    return left;
}

bool qvlViewerInstance::viewerThreadRunning() const
{
    std::lock_guard lock(myThreadMutex);
    return myThreadState != ViewerThreadState::none;
}

ServerPrefs* qvlViewerInstance::getServerPrefs(orvane::CallPlace where)
{
    myRecordOwner->check(where);
    const ShellViewerRef viewer = getViewer();
    return viewer ? viewer->getServerPrefs(where) : nullptr;
}

bool qvlViewerInstance::makeViewerContextCurrent()
{
    const ShellViewerRef viewer = getViewer();
    return viewer ? viewer->makeCurrentContextGL() : true;
}

bool qvlViewerInstance::closePendingTextInput()
{
    if (const ShellViewerRef viewer = getViewer()) return viewer->closeTextInput();
    const ToolkitServices toolkit = toolkitServices();
    return toolkit.closeAllInputIfPending ? toolkit.closeAllInputIfPending() : false;
}

void qvlViewerInstance::setViewerCalibrationOption(bool value)
{
    if (const ShellViewerRef viewer = getViewer()) viewer->setCalibrationOption(value);
}

void qvlViewerInstance::suspendViewerInteraction() { toolkitSwitches().suspendInteraction(); }

void qvlViewerInstance::resumeViewerInteraction() { toolkitSwitches().resumeInteraction(); }

ViewerInstancePtr makeSharedViewerInstance(const std::string& name)
{
    return std::make_shared<qvlViewerInstance>(name);
}

int viewerInstanceCounter() { return theInstanceCounter.load(); }

ViewerInstancePtr createViewerInstance(const std::string& name)
{
    removeViewerInstanceByName(name);
    ViewerInstancePtr instance = makeSharedViewerInstance(name);
    theInstances.push_back(instance);
    return instance;
}

void removeViewerInstanceByName(const std::string& name)
{
    for (const ViewerInstancePtr& instance : theInstances)
        if (instance->name() == name) {
            removeViewerInstance(ViewerInstancePtr(instance));
            return;
        }
}

ViewerInstancePtr closeViewerInstanceByName(const std::string& name)
{
    for (const ViewerInstancePtr& instance : theInstances)
        if (instance->name() == name) return instance;
    return nullptr;
}

void destroyViewerInstance(const ViewerInstancePtr& instance) { removeViewerInstance(instance); }

void removeViewerInstance(const ViewerInstancePtr& instance)
{
    for (auto it = theInstances.begin(); it != theInstances.end(); ++it)
        if (*it == instance) {
            theInstances.erase(it);
            return;
        }
}

std::vector<ViewerInstancePtr> snapshotViewerInstances() { return theInstances; }

ViewerInstancePtr getCurrentViewerInstance() { return readPointer(theCurrentInstance); }
void setCurrentViewerInstance(ViewerInstancePtr instance) { writePointer(theCurrentInstance, std::move(instance)); }
ViewerInstancePtr getWebServiceViewerInstance() { return readPointer(theWebServiceInstance); }
void setWebServiceViewerInstance(ViewerInstancePtr instance) { writePointer(theWebServiceInstance, std::move(instance)); }

ViewerModeSwitches& viewerModeSwitches()
{
    static ViewerModeSwitches switches;
    return switches;
}

ViewerPauses& viewerPauses()
{
    static ViewerPauses pauses;
    return pauses;
}

namespace {

std::atomic<bool> theAbortFlag{false};

// Whoever changes the pauses or the abort flag takes it, so a stop, an enable
// and a widget's look at the abort flag each happen whole.
std::mutex& pausesLock()
{
    static std::mutex lock;
    return lock;
}

void setPause(std::atomic<bool> ViewerPauses::*pause, bool on)
{
    const std::lock_guard hold(pausesLock());
    (viewerPauses().*pause) = on;
}

// The callers hold pausesLock.
void setPausesLocked(bool stopped)
{
    ViewerPauses& p = viewerPauses();
    p.renderingPaused = stopped;
    p.downloadingPaused = stopped;
    p.measuringCancelled = stopped;
    p.editingCancelled = stopped;
}
void setEverythingLocked(bool stopped)
{
    setPausesLocked(stopped);
    theAbortFlag = stopped;
}

} // namespace

void pauseRendering() { setPause(&ViewerPauses::renderingPaused, true); }
void resumeRendering() { setPause(&ViewerPauses::renderingPaused, false); }
void pauseDownloading() { setPause(&ViewerPauses::downloadingPaused, true); }
void resumeDownloading() { setPause(&ViewerPauses::downloadingPaused, false); }
void cancelEditing() { setPause(&ViewerPauses::editingCancelled, true); }
void enableEditing() { setPause(&ViewerPauses::editingCancelled, false); }
void enableMeasuring() { setPause(&ViewerPauses::measuringCancelled, false); }
bool getViewerAbortFlag() { return theAbortFlag.load(); }
void setViewerAbortFlag(bool on)
{
    const std::lock_guard hold(pausesLock());
    theAbortFlag = on;
}
void stopEverything()
{
    const std::lock_guard hold(pausesLock());
    setEverythingLocked(true);
}
void enableEverything()
{
    const std::lock_guard hold(pausesLock());
    setEverythingLocked(false);
}
void enableEverythingForNewWidget()
{
    const std::lock_guard hold(pausesLock());
    if (!theAbortFlag) setEverythingLocked(false);
}

bool isRenderToTextureEnabled() { return toolkitSwitches().renderToTexture; }
void setSpecialRenderFlags4Termination() { dbLog("setSpecialRenderFlags4Termination\n"); }

bool callJavaScriptV6(const char* script)
{
    if (!script) return true;
    const std::function<bool(const std::string&)> callOut = hostCallbacksSnapshot().javaScript;
    if (!callOut) return false;
    dbLog("callJavaScriptV6 = %s\n", redactTickets(script).c_str());
    return callOut(script);
}

bool sendCalibratorCommand(const std::string& command)
{
    const std::function<void(const std::string&)> handler = hostCallbacksSnapshot().calibratorCommand;
    if (handler) handler(command);
    return true;
}

bool prepareViewerInstance(void (*initCallback)())
{
    if (viewerInstanceCounter() == 1) {
        if (initCallback) initCallback();
        viewerModeSwitches().viewerModeFlag = true;
        for (const char* name : kDisabledAtFirstStart) disableLogFile(name);
        for (const char* name : kDeletedAtFirstStart) deleteOldLogFile(name, 0);
    }

    ViewerInstancePtr instance = closeViewerInstanceByName("Viewer");
    if (!instance) instance = createViewerInstance("Viewer");

    setWebServiceViewerInstance(instance);
    const SessionModelServices session = sessionModelServices();
    if (session.forgetDefaultServerPrefs) session.forgetDefaultServerPrefs();

    const std::string resources = resourcesFolder();
    setViewerResourcesFolder(resources);
    setCurrentViewerInstance(instance);

    const CalibratorServices calibrator = calibratorServices();
    if (!(calibrator.exists && calibrator.exists())) (void)startClientCalibrator(resources);
    return true;
}

bool startClientCalibrator(const std::string& resources)
{
    const CalibratorServices calibrator = calibratorServices();
    if (!(calibrator.exists && calibrator.exists())) {
        const ViewerInstancePtr calibratorInstance = createViewerInstance("Calibrator");
        setAppResourcesFolder(resources);
        if (calibrator.create) calibrator.create(calibratorInstance, resources, "");
    }
    if (!(calibrator.exists && calibrator.exists())) return false;
    const bool writable = colourFolderIsWritable();
    reportColourFolder(writable);
    profileManager().useLocalProfileFolder = !writable;
    viewerModeSwitches().updateProfileRecord = true;
    if (calibrator.setSwitches) calibrator.setSwitches(true, false);
    viewerModeSwitches().calibratorStartedByClient = true;
    return true;
}

void resetViewerInstancesForTest()
{
    setCurrentViewerInstance(nullptr);
    setWebServiceViewerInstance(nullptr);
    std::vector<ViewerInstancePtr> old;
    old.swap(theInstances);
    old.clear();
    theInstanceCounter = 1;
    viewerModeSwitches() = {};
    {
        const std::lock_guard hold(pausesLock());
        setPausesLocked(false);
    }
    toolkitSwitches().reset();
}

} // namespace orvane
