#include "calibration/run/patch/ColorPatchGL.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/CalibrationTask.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/patch/PatchWindow.h"
#include "colour/DisplayList.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/Mutex.h"
#include "foundation/ThreadCensus.h"
#include "plugins/framework/EngineClock.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

myLogger namedLog(const char* name) { return myLogger(myLoggerSettings{name, {}, true, {}, 0}); }

// Never destroyed: a patch task may still look while the program exits.
std::mutex& theCurrentLock = *new std::mutex;
std::weak_ptr<qvlColorPatchGL>& theCurrent()
{
    static auto* current = new std::weak_ptr<qvlColorPatchGL>;
    return *current;
}

myMutex& thePatchLock()
{
    static auto* lock = new myMutex("qvlColorPatch");
    return *lock;
}

// What synchronizeUpdate waits for: the next painted frame after a request.
struct UpdateSync {
    std::mutex lock;
    bool pending = false;
    bool done = false;
    double requested = 0; ///< engine seconds
    double delay = 0;     ///< seconds from the request to the frame
};
UpdateSync& theSync()
{
    static auto* sync = new UpdateSync;
    return *sync;
}

std::atomic<int> theTasksStarted{0};
std::atomic<int> theTasksRunning{0};
thread_local bool tInMainThreadAction = false;

double nowMilliseconds() { return engineClock().steadySeconds() * 1000.0; }

struct PatchTask {
    int code = 0;
    int value = 0;
    float fraction = 0;
    std::string text;
};

// A wait of a task on the engine's clock, in steps short enough that a
// closing patch does not wait for the rest of it.
void sleepUnlessStopped(const PatchOverlay& overlay, int milliseconds)
{
    constexpr int kStep = 10;
    for (int left = milliseconds; left > 0 && !overlay.tasksStopped(); left -= kStep)
        engineClock().sleepMilliseconds(std::min(left, kStep));
}

void runPatchTask(const PatchTask& task, const std::weak_ptr<qvlColorPatchGL>& weakPatch)
{
    const std::shared_ptr<qvlColorPatchGL> patch = weakPatch.lock();
    if (!patch) {
        namedLog("doAsyncColorPatchTask").print("patch is NULL!\n");
        return;
    }
    const std::shared_ptr<qvlOSWindowGL> window = patch->window();
    if (!window) return;
    PatchOverlay& overlay = window->overlay();
    switch (task.code) {
    case 7:
    case 9: overlay.blinkMeasuringLED(task.value); break;
    case 8: overlay.setLED(2, task.value); break;
    case 10:
        sleepUnlessStopped(overlay, task.value + 500);
        overlay.setLED(0, 0);
        break;
    case 11: overlay.setLutProgress(int(task.fraction * 100.0f), 100); break;
    case 12: overlay.setMeasureProgress(int(task.fraction * 100.0f), 100); break;
    default: return;
    }
    patch->repaint();
}

// The patch tasks' threads, by patch, owned here. A task's thread signs
// off as its last step and touches nothing after; a closing patch waits
// until each of its tasks has, before its window goes, and joins them. A
// start and every close join the threads that have signed off meanwhile,
// and the program's end (endPatchTasks) those still listed: none is
// detached. Never destroyed: a task may still end while the program exits.
struct RunningTask {
    const qvlColorPatchGL* patch = nullptr; ///< identity only: the task holds it weakly
    std::thread thread;
    bool ended = false;
};
struct PatchTasks {
    std::mutex lock;
    std::condition_variable ended;
    std::vector<RunningTask> running;
    // Open patches whose last hold a task let go, for the main loop to close.
    std::vector<qvlColorPatchGL*> handed;
};
PatchTasks& thePatchTasks()
{
    static auto* tasks = new PatchTasks;
    return *tasks;
}

thread_local bool tOnPatchTask = false;

// The threads that have signed off, out of the list (the caller holds the
// lock and joins them after it): they only return now.
std::vector<std::thread> takeEndedTasks(PatchTasks& tasks)
{
    std::vector<std::thread> ended;
    std::erase_if(tasks.running, [&](RunningTask& task) {
        if (!task.ended) return false;
        ended.push_back(std::move(task.thread));
        return true;
    });
    return ended;
}

void joinAll(std::vector<std::thread>& threads)
{
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
}

// The calling thread is never waited for: a task does not close its patch
// (its last hold is handed over), and one that did would wait for itself.
void waitForTasksOf(const qvlColorPatchGL* patch)
{
    PatchTasks& tasks = thePatchTasks();
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::thread> ended;
    {
        std::unique_lock hold(tasks.lock);
        tasks.ended.wait(hold, [&] {
            return std::none_of(tasks.running.begin(), tasks.running.end(), [&](const RunningTask& task) {
                return task.patch == patch && !task.ended && task.thread.get_id() != self;
            });
        });
        ended = takeEndedTasks(tasks);
    }
    joinAll(ended);
}

// The handed patches, closed on the calling thread, which is never a task's.
void closeHandedPatches()
{
    if (tOnPatchTask) return; // no main loop took the call: it ran on the task
    std::vector<qvlColorPatchGL*> handed;
    {
        PatchTasks& tasks = thePatchTasks();
        std::lock_guard hold(tasks.lock);
        handed.swap(tasks.handed);
    }
    for (qvlColorPatchGL* patch : handed)
        delete patch;
}

// The patch's deleter. A task whose hold of an open patch goes last must not
// close it: the close takes the X windows and the master's UI, which are not
// the task's, and waits for the patch's tasks. It hands the patch to the
// main loop instead, or, where no main loop takes the call, to the program's
// end. A patch its owner closed already is only memory: freed here.
struct CloseOnTheOwner {
    void operator()(qvlColorPatchGL* patch) const
    {
        if (!tOnPatchTask || !patch->window()) {
            delete patch;
            return;
        }
        {
            PatchTasks& tasks = thePatchTasks();
            std::lock_guard hold(tasks.lock);
            tasks.handed.push_back(patch);
        }
        runOnMainThread(closeHandedPatches);
    }
};

// ---- the calibrator's callbacks; context: the calibrator ------------------------

void lutProgressHandler(void* context, bool active, int done, int total)
{
    const myLogger log = namedLog("LUTProgressCallback");
    if (!active) {
        log.print("calling destroyMeasurementTask()\n");
        if (auto* calibrator = static_cast<QVLCalibratorPrivate*>(context)) calibrator->destroyMeasurementTask();
        return;
    }
    (void)startPatchTask(11, 0, total > 0 ? float(done) / float(total) : 0.0f, {});
}

void statusHandler(void*, bool, const std::string&, const std::string&, int done, int total)
{
    (void)startPatchTask(12, 0, total > 0 ? float(done) / float(total) : 0.0f, {});
}

// The measuring path's report of a reading: 0 started, 1 made, 2 white, 3
// late or repeated.
void measurementMadeHandler(void* context, const char*, int kind)
{
    auto* calibrator = static_cast<QVLCalibratorPrivate*>(context);
    if (calibrator && !calibrator->hasTask()) {
        namedLog("setCalSDKMeasurementMadeCallback").print("calling destroyMeasurementTask()\n");
        calibrator->destroyMeasurementTask();
        return;
    }
    static constexpr int kTasks[] = {10, 7, 8, 9};
    if (kind >= 0 && kind <= 3) (void)startPatchTask(kTasks[kind], 0, 0.0f, {});
}

void waitHandler(void*, int milliseconds, int noSleep, int blink)
{
    if (blink) (void)startPatchTask(8, 500, 0.0f, {});
    if (!noSleep) {
        processCurrentPatchMessages();
        engineClock().sleepMilliseconds(milliseconds);
    }
    processCurrentPatchMessages();
}

// The overlay's buttons reach the run through the calibrator.
class CalibratorOverlayRun final : public PatchOverlayRun {
public:
    explicit CalibratorOverlayRun(QVLCalibratorPrivate* calibrator) : myCalibrator(calibrator) {}
    bool busy() override { return myCalibrator && myCalibrator->connectionCheckActive(); }
    void cancel() override
    {
        if (myCalibrator) myCalibrator->cancelMeasurementFromPatch();
    }
    void pause() override
    {
        if (myCalibrator) myCalibrator->pauseMeasurement();
    }
    void resume() override
    {
        if (myCalibrator) myCalibrator->continueMeasurement();
    }
    bool sensorInMeasurementMode() override
    {
        return !myCalibrator || myCalibrator->isSensorMeasurementModeSelected();
    }
    bool displayUsbConnected() override { return !myCalibrator || myCalibrator->displayUsbConnected(); }

private:
    QVLCalibratorPrivate* myCalibrator;
};

std::mutex& theWindowTestLock = *new std::mutex;
std::shared_ptr<qvlColorPatchGL>& theWindowTest()
{
    static auto* patch = new std::shared_ptr<qvlColorPatchGL>;
    return *patch;
}

} // namespace

bool runningPatchMainThreadAction() { return tInMainThreadAction; }

void notePatchFramePainted()
{
    UpdateSync& sync = theSync();
    std::lock_guard hold(sync.lock);
    if (!sync.pending) return;
    sync.pending = false;
    sync.done = true;
    sync.delay = engineClock().steadySeconds() - sync.requested;
}

// ---- qvlColorPatchGL -------------------------------------------------------------

qvlColorPatchGL::qvlColorPatchGL(std::shared_ptr<qvlViewerInstance> owner, bool uiEnabled, int displayIndex,
                                 QVLCalibratorPrivate* calibrator)
    : myOwner(std::move(owner)), myCalibrator(calibrator), myLog(namedLog("qvlColorPatchGL"))
{
    myLog.setColor("red", 1);
    myUIEnabled = uiEnabled;
    myDisplayIndex = displayIndex;
    myWindow = std::make_shared<qvlOSWindowGL>(myOwner, displayIndex);
}

std::shared_ptr<qvlColorPatchGL> qvlColorPatchGL::create(std::shared_ptr<qvlViewerInstance> owner, bool uiEnabled,
                                                         int displayIndex, QVLCalibratorPrivate* calibrator)
{
    std::shared_ptr<qvlColorPatchGL> patch(
        new qvlColorPatchGL(std::move(owner), uiEnabled, displayIndex, calibrator), CloseOnTheOwner{});
    patch->myWindow->setPatch(patch);
    if (calibrator) patch->myWindow->overlay().setRun(std::make_shared<CalibratorOverlayRun>(calibrator));
    setPatchClosing(false);
    {
        std::lock_guard hold(theCurrentLock);
        theCurrent() = patch;
    }
    return patch;
}

qvlColorPatchGL::~qvlColorPatchGL()
{
    {
        std::lock_guard hold(theCurrentLock);
        if (theCurrent().expired()) theCurrent().reset();
    }
    close();
}

bool qvlColorPatchGL::hasWindow() const
{
    const auto w = window();
    return w && w->isCreated();
}

std::shared_ptr<qvlOSWindowGL> qvlColorPatchGL::window() const
{
    std::lock_guard hold(myWindowLock);
    return myWindow;
}

void qvlColorPatchGL::keep()
{
    // The sensor stays where it was put: a dismissed picture stays away.
    clearMeasureRequest();
    myContinued = false;
}

void qvlColorPatchGL::setSensorImage(const std::string& path, std::array<float, 2> hotSpot, float density)
{
    setSensorPicture(path, hotSpot[0], hotSpot[1], density);
}

void qvlColorPatchGL::setUIScale(float scale)
{
    if (const auto w = window()) w->setUIScale(scale);
}

void qvlColorPatchGL::setTexts(const std::string& info, const std::string&)
{
    if (const auto w = window()) w->overlay().setProgressText(info, true);
}

void qvlColorPatchGL::place(const DisplayRect& clip, const DisplayRect& position, bool atTop)
{
    (void)showPatch(position, clip, atTop ? 1 : 0);
}

DisplayRect qvlColorPatchGL::clipRect() const
{
    std::lock_guard hold(myWindowLock);
    return myRect;
}

DisplayRect qvlColorPatchGL::positionRect() const
{
    const auto w = window();
    return w ? w->getRect() : DisplayRect{};
}

void qvlColorPatchGL::hookRun()
{
    const std::shared_ptr<qvlOSWindowGL> w = window();
    if (const auto master = w ? w->layerMaster() : nullptr)
        master->setMainThreadEventCallback(shared_from_this(), [](const std::shared_ptr<void>& owner) {
            if (owner) static_cast<qvlColorPatchGL*>(owner.get())->onMainThread();
        });
    if (!myCalibrator) return;
    qvlPatchReports reports;
    reports.context = myCalibrator;
    reports.lutProgress = &lutProgressHandler;
    reports.status = &statusHandler;
    myCalibrator->setPatchReports(reports);
    measurementSensor& path = measurementSensor::instance();
    if (path.isReady(false)) {
        path.setProgressCallback(&measurementMadeHandler, myCalibrator);
        path.setWaitCallback(&waitHandler, myCalibrator);
        path.unlock();
    }
}

void qvlColorPatchGL::unhookRun()
{
    if (const auto w = window()) w->disableOverdraw();
}

bool qvlColorPatchGL::showPatch(const DisplayRect& rect, const DisplayRect& second, int bottomProgressType)
{
    std::shared_ptr<qvlOSWindowGL> w = window();
    if (!w) return false;
    myLog.print("setting bottomProgress to %d\n", bottomProgressType);
    w->setBottomProgressType(bottomProgressType);
    myContinued = false;
    mySensorPictureDismissed = false;
    {
        std::lock_guard hold(myWindowLock);
        myRect = second;
    }
    if (w->isCreated()) {
        myLog.print("reusing patch window\n");
        w->setSize(int(rect.width()), int(rect.height()), false);
        w->attachPatch(*this);
        hookRun();
        w->setPosition(int(rect.left), int(rect.top), true);
        return true;
    }
    myLog.print("creating patch window\n");
    myLog.print("creating patch on 0 display: %f, %f\n", rect.left, rect.top);
    if (!w->create(int(rect.left), int(rect.top), int(rect.width()), int(rect.height()),
                   usesFullScreenPatch(myCalibrator)))
        return false;
    w->attachPatch(*this);
    hookRun();
    myLog.print("patch setPos left=%f, top=%f\n", rect.left, rect.top);
    w->setPosition(int(rect.left), int(rect.top), true);
    return true;
}

void qvlColorPatchGL::processMessages(int milliseconds)
{
    const std::shared_ptr<qvlOSWindowGL> w = window();
    const double start = nowMilliseconds();
    for (;;) {
        if (w) w->pumpMessages(5);
        const double elapsed = nowMilliseconds() - start;
        if (elapsed >= milliseconds || elapsed < 0) return;
        engineClock().sleepMilliseconds(std::min(10, std::max(1, int(std::ceil(milliseconds - elapsed)))));
    }
}

void qvlColorPatchGL::pumpPending(int milliseconds)
{
    if (const std::shared_ptr<qvlOSWindowGL> w = window()) w->pumpMessages(unsigned(std::max(0, milliseconds)));
}

void qvlColorPatchGL::setVisible(bool visible)
{
    if (const auto w = window()) {
        w->showWindow(visible);
        // Shown again to be measured, the patch keeps the picture it dismissed:
        // the instrument would read the picture instead of the colour.
        w->overlay().showSensorPicture(visible && !mySensorPictureDismissed);
    }
    myVisible = visible;
}

void qvlColorPatchGL::hideSensorImage()
{
    mySensorPictureDismissed = true;
    showSensorPicture(false);
}

void qvlColorPatchGL::applyPosition()
{
    if (myContinued) return;
    if (const auto w = window()) w->moveTo(w->getX(), w->getY());
}

void qvlColorPatchGL::setColor(float red, float green, float blue)
{
    if (const auto w = window()) w->setColor(red, green, blue);
}

void qvlColorPatchGL::fade(bool immediate, bool fadeSensorPicture, bool hideAfter)
{
    if (immediate) {
        setAlpha(255, fadeSensorPicture);
        setVisible(true);
        return;
    }
    if (!fadeSensorPicture && !hideAfter) return;
    const int from = getAlpha();
    const double start = nowMilliseconds();
    for (;;) {
        // A teardown ends the fade at once.
        if (patchClosing()) return;
        const double now = nowMilliseconds();
        const double value = (start + 1000.0 - now - (255 - from) * 1000.0 / 255.0) * 255.0 / 1000.0;
        const int alpha = std::max(0, int(value));
        setAlpha(alpha, true);
        if (alpha <= 0 || now - start >= 1000.0) break;
        processMessages(50);
    }
    setAlpha(0, true);
    if (hideAfter) showSensorPicture(false);
}

void qvlColorPatchGL::setAlpha(int alpha, bool apply)
{
    alpha = std::clamp(alpha, 0, 255);
    if (!apply) return;
    if (const auto w = window()) w->setAlpha(alpha);
}

int qvlColorPatchGL::getAlpha() const
{
    const auto w = window();
    return w ? w->alpha() : 255;
}

void qvlColorPatchGL::setSensorPicture(const std::string& path, float offsetX, float offsetY, float dpi)
{
    mySensorPicture = path;
    mySensorOffsetX = offsetX;
    mySensorOffsetY = offsetY;
    mySensorDpi = dpi;
    if (const auto w = window()) w->setSensorPicture(path, offsetX, offsetY, dpi);
}

void qvlColorPatchGL::showSensorPicture(bool show)
{
    if (const auto w = window()) w->overlay().showSensorPicture(show);
}

void qvlColorPatchGL::repaint()
{
    const auto w = window();
    if (!w) return;
    if (const auto master = w->layerMaster())
        master->setNeedsDisplay();
    else
        w->requestRedraw();
}

void qvlColorPatchGL::repaintNow()
{
    myLog.print("reapinting patch now...\n");
    if (const auto w = window()) w->redrawNow();
}

void qvlColorPatchGL::clearMeasureRequest()
{
    myMeasureRequest = false;
}

void qvlColorPatchGL::onContinue()
{
    myDimmed = false;
    if (const auto w = window()) w->overlay().onAction("continue");
    myContinued = true;
}

void qvlColorPatchGL::undim()
{
    myDimmed = false;
    toggleDim();
}

void qvlColorPatchGL::toggleDim()
{
    const bool wasDimmed = myDimmed;
    myDimmed = !wasDimmed;
    const bool controls = myCalibrator && myCalibrator->isPatchAlertsUIEnabled();
    setAlpha(wasDimmed || controls ? 255 : 90, true);
}

void qvlColorPatchGL::moveTo(int x, int y)
{
    if (const auto w = window()) w->setPosition(x, y, false);
    applyPosition();
}

void qvlColorPatchGL::setSize(int width, int height)
{
    if (const auto w = window()) w->setSize(width, height, false);
    applyPosition();
}

void qvlColorPatchGL::beginDrag(int x, int y)
{
    if (myContinued) return;
    const auto w = window();
    if (!w) return;
    myDragStartX = x;
    myDragStartY = y;
    myDragWindowX = w->getX();
    myDragWindowY = w->getY();
    myDragging = true;
}

void qvlColorPatchGL::dragTo(int x, int y)
{
    moveTo(myDragWindowX + x - myDragStartX, myDragWindowY + y - myDragStartY);
}

int qvlColorPatchGL::getDisplayIndex() const
{
    const auto w = window();
    if (!w) return 0;
    const DisplayRect r = w->getRect();
    const int index = getDisplayIndexAtPoint(int(r.left + r.width() / 2), int(r.top + r.height() / 2));
    return index < 0 ? 0 : index;
}

void qvlColorPatchGL::postMainThreadAction(PatchAction action)
{
    myPendingAction = int(action);
    repaint();
}

void qvlColorPatchGL::onMainThread()
{
    // Whoever deletes the patch here must not outlive this call's use of it.
    const std::shared_ptr<qvlColorPatchGL> self = shared_from_this();
    tInMainThreadAction = true;
    const auto action = PatchAction(myPendingAction.exchange(0));
    switch (action) {
    case PatchAction::show: setVisible(true); break;
    case PatchAction::showWithSensorPicture:
        setVisible(true);
        showSensorPicture(true);
        break;
    case PatchAction::hide: setVisible(false); break;
    case PatchAction::hideSensorPicture: showSensorPicture(false); break;
    case PatchAction::hideAndDelete:
    case PatchAction::hideAndClose:
        setVisible(false);
        close();
        break;
    case PatchAction::none:
        if (const auto w = window())
            if (const auto lite = w->lite()) lite->invalidateWindow();
        break;
    }
    tInMainThreadAction = false;
}

void qvlColorPatchGL::close()
{
    std::shared_ptr<qvlOSWindowGL> w;
    {
        std::lock_guard hold(myWindowLock);
        w = std::move(myWindow);
    }
    {
        std::lock_guard hold(theCurrentLock);
        if (theCurrent().lock().get() == this) theCurrent().reset();
    }
    myVisible = false;
    if (!w) return;
    // Its tasks end before the window goes: a LED blink stops waiting, and
    // none is left inside the overlay or the window.
    w->overlay().stopTasks();
    waitForTasksOf(this);
    w->disableOverdraw();
    w->close();
}

// ---- program-wide operations ---------------------------------------------------------

std::shared_ptr<qvlColorPatchGL> currentColorPatch()
{
    std::lock_guard hold(theCurrentLock);
    return theCurrent().lock();
}

bool createColorPatch(QVLCalibratorPrivate& calibrator)
{
    const myLogger log = namedLog("qvlColorPatchGL::createColorPatch");
    if (calibrator.colorPatch()) {
        log.print("patch already exists...lets destroy it first\n");
        calibrator.destroyColorPatch();
    }
    log.print("createColorPatch in createColorPatchMainThread()\n");
    return calibrator.createColorPatchOnDisplay(calibrator.sensorUIOnPatch());
}

void destroyColorPatchAsync()
{
    namedLog("qvlColorPatchGL").print("destroying color patch async\n");
    (void)startPatchTask(1, 0, 0.0f, {});
}

void lockPatch() { thePatchLock().lock(); }
void unlockPatch() { thePatchLock().unlock(); }

void processCurrentPatchMessages()
{
    if (const auto patch = currentColorPatch()) patch->processMessages(10);
}

void repaintCurrentPatch()
{
    if (const auto patch = currentColorPatch()) patch->repaint();
}

bool usesFullScreenPatch(QVLCalibratorPrivate* calibrator)
{
    return !calibrator || calibrator->isBackgroundEnabled() || calibrator->maskOver();
}

void qvlColorPatchGL::synchronizeUpdate()
{
    const myLogger log = namedLog("synchronizeUpdate");
    UpdateSync& sync = theSync();
    {
        std::lock_guard hold(sync.lock);
        sync.pending = true;
        sync.done = false;
        sync.requested = engineClock().steadySeconds();
    }
    repaint();
    for (;;) {
        processMessages(10);
        repaint();
        std::lock_guard hold(sync.lock);
        const double elapsed = (engineClock().steadySeconds() - sync.requested) * 1000.0;
        if (sync.pending && (elapsed > 300.0 || elapsed < 0.0)) {
            log.print("request timed out after: %d milliseconds\n", int(elapsed));
            log.print("aborting request\n");
            sync.pending = false;
            return;
        }
        if (sync.done) return;
    }
}

bool startPatchTask(int code, int value, float fraction, const std::string& text)
{
    if (patchClosing()) {
        namedLog("qvlColorPatchGL").print("bailing out on performAsyncTask...\n");
        return false;
    }
    const std::shared_ptr<qvlColorPatchGL> patch = currentColorPatch();
    if (!patch) {
        namedLog("doAsyncColorPatchTask").print("patch is NULL!\n");
        return true;
    }
    PatchTasks& tasks = thePatchTasks();
    std::vector<std::thread> ended;
    bool started = false;
    {
        // Started under the lock: a close of the patch meanwhile waits for
        // it, and the task cannot sign off before it is listed.
        std::lock_guard hold(tasks.lock);
        ended = takeEndedTasks(tasks);
        try {
            tasks.running.reserve(tasks.running.size() + 1);
            std::thread thread(
                [task = PatchTask{code, value, fraction, text}, weakPatch = std::weak_ptr(patch)]() mutable {
                    const ThreadCensusMember counted("patch task");
                    tOnPatchTask = true;
                    runPatchTask(task, weakPatch);
                    weakPatch.reset();
                    PatchTasks& all = thePatchTasks();
                    {
                        std::lock_guard signOff(all.lock);
                        const std::thread::id self = std::this_thread::get_id();
                        for (RunningTask& listed : all.running)
                            if (listed.thread.get_id() == self) listed.ended = true;
                        --theTasksRunning;
                    }
                    all.ended.notify_all();
                });
            tasks.running.push_back({patch.get(), std::move(thread)});
            ++theTasksRunning;
            ++theTasksStarted;
            started = true;
        } catch (const std::exception&) {
            // No thread to be had: the task does not run, and the caller hears so.
        }
    }
    joinAll(ended);
    return started;
}

void endPatchTasks(EndDeadline deadline)
{
    closeHandedPatches();
    PatchTasks& tasks = thePatchTasks();
    std::vector<std::thread> ended;
    {
        std::unique_lock hold(tasks.lock);
        tasks.ended.wait_until(hold, deadline, [&] {
            return std::all_of(tasks.running.begin(), tasks.running.end(),
                               [](const RunningTask& task) { return task.ended; });
        });
        ended = takeEndedTasks(tasks);
    }
    joinAll(ended);
    // Handed over by the tasks that ended meanwhile.
    closeHandedPatches();
}

int patchTasksStarted() { return theTasksStarted.load(); }
int patchTasksRunning() { return theTasksRunning.load(); }

void installColorPatchGL()
{
    setColorPatchFactory([](const ColorPatchRequest& request) -> std::shared_ptr<qvlColorPatch> {
        std::shared_ptr<qvlViewerInstance> owner = request.calibrator ? request.calibrator->viewerInstance() : nullptr;
        return qvlColorPatchGL::create(std::move(owner), request.sensorUI, request.displayIndex, request.calibrator);
    });
}

void createWindowTest(QVLCalibratorPrivate& calibrator)
{
    std::shared_ptr<qvlColorPatchGL> patch =
        qvlColorPatchGL::create(calibrator.viewerInstance(), false, 0, nullptr);
    patch->setColor(255, 255, 255);
    patch->showPatch(DisplayRect{200, 200, 600, 600}, DisplayRect{190, 190, 610, 610}, 0);
    patch->setVisible(true);
    patch->processMessages(100);
    std::shared_ptr<qvlColorPatchGL> old;
    {
        std::lock_guard hold(theWindowTestLock);
        old = std::exchange(theWindowTest(), std::move(patch));
    }
    // Closed here, by its owner: a LED blink still running must not be left
    // the last hold of an open patch.
    if (old) old->close();
}

void releaseWindowTest()
{
    std::shared_ptr<qvlColorPatchGL> old;
    {
        std::lock_guard hold(theWindowTestLock);
        old = std::move(theWindowTest());
    }
    if (old) old->close();
}

} // namespace orvane
