// The calibration task and the calibrator's process stack.
#include "calibration/run/CalibrationTask.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/RunEngine.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/instruments/VirtualSensorRecording.h"
#include "foundation/Cancellation.h"
#include "foundation/Mutex.h"
#include "foundation/NamedLogger.h"
#include "plugins/framework/EngineClock.h"
#include "ui/objects/UIScale.h"

namespace orvane {
namespace {

constexpr int kPatchPumpLimit = 10;
constexpr int kStepGap = 5;
constexpr int kTeardownWait = 500;
/// How long a teardown waits for the task's thread to leave run().
constexpr int kFinishWait = 10000;

// Never destroyed, as the next: a task or a patch left to the process's exit
// may still take them.
myMutex& patchClosingLock()
{
    static auto* lock = new myMutex;
    return *lock;
}
bool gPatchClosing = false;

myMutex& taskReleaseLock()
{
    static auto* lock = new myMutex;
    return *lock;
}

const myLogger& calSDK()
{
    static const myLogger log = detail::namedLogger("calSDK");
    return log;
}

/// The log line naming the finisher of a process kind.
std::string finisherLine(std::int32_t kind)
{
    switch (kind) {
    case 1:
    case 4: return "finishCalibration\n";
    case 2: return "finishValidation\n";
    case 5: return "finishMeasureNative\n";
    case 6: return "finishMeasurePrimaries\n";
    case 7: return "finishMeasureGamut\n";
    default: return {};
    }
}

} // namespace

bool patchClosing()
{
    myMutexLock hold(patchClosingLock());
    return gPatchClosing;
}

void setPatchClosing(bool closing)
{
    myMutexLock hold(patchClosingLock());
    gPatchClosing = closing;
}

// ---- ovCalibrateThread ---------------------------------------------------------

ovCalibrateThread::ovCalibrateThread() { setName("ovCalibrateThread"); }

ovCalibrateThread::~ovCalibrateThread()
{
    getLogger().print("destructor for task '%s'\n", getName().c_str());
    exitThread();
}

void ovCalibrateThread::sleep(int milliseconds)
{
    int left = std::max(milliseconds, 1);
    if (const std::shared_ptr<qvlColorPatch> patch = calibrator ? calibrator->colorPatch() : nullptr) {
        const int pumped = std::min(left, kPatchPumpLimit);
        patch->pump(pumped);
        left -= pumped;
    }
    // Without a window to pump the task still waits: no busy loop.
    if (left > 0) engineClock().sleepMilliseconds(left);
}

bool ovCalibrateThread::keepRunning()
{
    // A run whose cancel came without an exit (one that landed as the task
    // was made) ends as well: it would wait for a continue with its devices gone.
    if (cancelRequested()) exit();
    if (ovThreadedTask::keepRunning()) return true;
    measurementStatus().setStatus("cancelled");
    return false;
}

bool ovCalibrateThread::startOwned(std::shared_ptr<ovCalibrateThread> self)
{
    {
        std::lock_guard hold(myStateLock);
        myKeepAlive = std::move(self);
    }
    return start();
}

bool ovCalibrateThread::waitUntilFinished(int milliseconds)
{
    std::unique_lock hold(myStateLock);
    return myFinishedSignal.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return myFinished; });
}

bool ovCalibrateThread::finished()
{
    std::lock_guard hold(myStateLock);
    return myFinished;
}

bool ovCalibrateThread::onOwnThread()
{
    std::lock_guard hold(myStateLock);
    return myHasThread && pthread_equal(myOwnThread, pthread_self());
}

int ovCalibrateThread::run()
{
    {
        std::lock_guard hold(myStateLock);
        myOwnThread = pthread_self();
        myHasThread = true;
    }
    getLogger().print("MAIN Calibration task started\n");
    if (!calibrator) {
        getLogger().print("no Cal Object set\n");
    } else {
        // Every device call of the run's steps sees the run's cancel.
        const CancelScope cancel(calibrator->runCancel());
        calibrator->myRunActive = false;
        (void)buildProcessStack();
        getLogger().print("MAIN Calibration task...leaving\n");
    }
    // The last step: the task frees itself here when the calibrator let go of it.
    std::shared_ptr<ovCalibrateThread> self;
    {
        std::lock_guard hold(myStateLock);
        myFinished = true;
        self = std::move(myKeepAlive);
    }
    myFinishedSignal.notify_all();
    return 0;
}

void ovCalibrateThread::exitThread()
{
    {
        std::lock_guard hold(myStateLock);
        if (myReleased) return;
        myReleased = true;
    }
    getLogger().print("ovCalibrateThread::destroy\n");
    myMutexLock hold(taskReleaseLock());
    if (calibrator) {
        calibrator->setSensor(nullptr, nullptr);
        measurementStatus().reportMeasurementStatus();
        getLogger().print("leaving doMeasurementTask and destroying patch\n");
        calSDK().print("freeColorPatch\n");
        calibrator->closeColorPatch();
    }
    getLogger().print("releasePatch\n");
    getLogger().print("done...\n");
}

int ovCalibrateThread::buildProcessStack()
{
    getLogger().print("PROCESSES STACK start\n");
    std::vector<std::int32_t> kinds;
    std::string description;
    const qvlMeasurementProcess& process = calibrator->runProcessRecord();
    const std::int32_t kind = process.kind();
    if (kind == 1 || kind == 4 || kind == 5) {
        if (calibrator->isNativeMeasurementFirst()) {
            kinds.push_back(5);
            description += "Natives.";
            getLogger().print("adding measureNative\n");
        }
        kinds.push_back(kind == 4 ? 4 : 1);
        description += "Calibrate.";
        getLogger().print("adding calibration\n");
        if (process.measurePrimaries()) {
            kinds.push_back(6);
            description += "Primaries.";
            getLogger().print("adding measurePrimaries\n");
        }
        if (process.validateAfter()) {
            kinds.push_back(2);
            description += "Validate.";
            getLogger().print("adding validateProfile\n");
        }
    } else if (kind == 2) {
        kinds.push_back(2);
        description += "Validate.";
        getLogger().print("adding validateProfile\n");
    }
    getLogger().print("PROCESSES STACK end\n");
    return calibrator->runMeasurementProcesses(kinds, description);
}

// ---- the task's calibrator side --------------------------------------------------

bool QVLCalibratorPrivate::hasTask()
{
    std::lock_guard hold(myTaskLock);
    // A task being torn down is still there until its teardown ends.
    return myTask != nullptr || myTaskTeardown != std::thread::id();
}

bool QVLCalibratorPrivate::taskRunning()
{
    std::shared_ptr<ovCalibrateThread> task;
    {
        std::lock_guard hold(myTaskLock);
        task = myTask;
    }
    return task && !task->finished();
}

namespace {

// The task is taken out under the lock and torn down outside it; this marks
// the teardown for the other threads, which wait for its end.
class TaskTeardown {
public:
    TaskTeardown(std::mutex& lock, std::thread::id& teardown, std::condition_variable& tornDown)
        : myLock(lock), myTeardown(teardown), myTornDown(tornDown)
    {
    }
    ~TaskTeardown()
    {
        if (!myTask) return;
        myTask.reset();
        // Told under the lock: a waiter that sees the end may be the
        // calibrator's destructor, which frees the condition with it.
        std::lock_guard hold(myLock);
        myTeardown = std::thread::id();
        myTornDown.notify_all();
    }
    TaskTeardown(const TaskTeardown&) = delete;
    TaskTeardown& operator=(const TaskTeardown&) = delete;

    /// Waits for a teardown on another thread to end, then takes the task
    /// when `wanted` says so. Null when there is none to take, and within a
    /// teardown on this thread (a callback of its own), which goes on.
    template <class Wanted>
    std::shared_ptr<ovCalibrateThread> take(std::shared_ptr<ovCalibrateThread>& task, Wanted wanted)
    {
        std::unique_lock hold(myLock);
        const std::thread::id self = std::this_thread::get_id();
        if (myTeardown == self) return nullptr;
        myTornDown.wait(hold, [&] { return myTeardown == std::thread::id(); });
        if (!task || !wanted(*task)) return nullptr;
        myTask = std::move(task);
        myTeardown = self;
        return myTask;
    }

private:
    std::mutex& myLock;
    std::thread::id& myTeardown;
    std::condition_variable& myTornDown;
    std::shared_ptr<ovCalibrateThread> myTask;
};

} // namespace

void QVLCalibratorPrivate::createMeasurementTask(qvlTaskCompletion completion, void* argument)
{
    {
        // A task whose run() has returned is over, even when nobody released it.
        TaskTeardown teardown(myTaskLock, myTaskTeardown, myTaskTornDown);
        if (const auto ended = teardown.take(myTask, [](ovCalibrateThread& task) { return task.finished(); }))
            ended->exitThread();
    }
    std::shared_ptr<ovCalibrateThread> task;
    bool made = false;
    {
        std::lock_guard hold(myTaskLock);
        if (myStopping) {
            // The calibrator is going: a task now would outlive it.
            myTaskFailed = true;
            return;
        }
        if (!myTask) {
            myTask = std::make_shared<ovCalibrateThread>();
            myTask->calibrator = this;
            myTask->completion = completion;
            myTask->completionArgument = argument;
            made = true;
        }
        task = myTask;
    }
    if (!made && task->isStarted()) {
        myLog.print("Calibration task already running\n");
        return;
    }
    // The run's copy of the settings, before its thread reads any.
    if (made) takeRunSettings();
    myTaskFailed = false;
    setPatchClosing(false);
    calSDK().print("in createMeasurementTask() function, lets create the patch\n");
    if (!colorPatch() && !createColorPatchOnDisplay(mySensorUIOnPatch)) {
        // A task that waits for a continue no window can give would wait forever.
        myLog.printRed("no patch window could be made\n");
        myTaskFailed = true;
        destroyMeasurementTask();
        return;
    }
    (void)task->startOwned(task);
    myLog.print("right after start()\n");
    engineClock().sleepMilliseconds(1000);
}

void QVLCalibratorPrivate::destroyMeasurementTask()
{
    myLog.print("destroyMeasurementTask() waiting for lock\n");
    std::shared_ptr<ovCalibrateThread> running;
    {
        std::lock_guard hold(myTaskLock);
        // The task tears itself down on its own thread once it sees the
        // request; releasing it from here would pull the patch and the
        // sensor from under a step in progress.
        if (myTask && myTask->isStarted() && !myTask->finished() && !myTask->onOwnThread()) running = myTask;
    }
    if (running) running->exit();
    // The task sees the request at its next step and ends as cancelled; only
    // a task stuck in a device call has the run cancelled under it, which
    // ends the call within a second.
    if (running && !running->waitUntilFinished(2 * kTeardownWait)) {
        setPatchClosing(true);
        cancelRun();
        if (!running->waitUntilFinished(kFinishWait)) myLog.printRed("the calibration task did not end\n");
    }

    // Torn down with no lock held: the hooks, the patch's close and the
    // measuring path take locks of their own, which a reading holds while it
    // asks hasTask.
    TaskTeardown teardown(myTaskLock, myTaskTeardown, myTaskTornDown);
    const std::shared_ptr<ovCalibrateThread> task =
        teardown.take(myTask, [](ovCalibrateThread&) { return true; });
    myLog.print("destroyMeasurementTask\n");
    if (task) {
        if (myMonitorCallbacks.cancel) myMonitorCallbacks.cancel();
        myLog.print("calibrationThread()->exit()\n");
        task->exit();
        task->sleep(kTeardownWait);
        myLog.print("waiting for qvlColorPatchGL lock\n");
        setPatchClosing(true);
        engineClock().sleepMilliseconds(kTeardownWait);
        task->sleep(kTeardownWait);
        myLog.print("destroy mCalibrationThread\n");
        task->exitThread();
        myLog.print("delete mCalibrationThread done\n");
    }
    myLog.print("destroyMeasurementTask done\n");
}

void QVLCalibratorPrivate::continueMeasurement()
{
    std::shared_ptr<ovCalibrateThread> task;
    {
        std::lock_guard hold(myTaskLock);
        task = myTask;
    }
    if (task && task->isPaused()) task->resume();
}

void QVLCalibratorPrivate::pauseMeasurement()
{
    std::shared_ptr<ovCalibrateThread> task;
    {
        std::lock_guard hold(myTaskLock);
        task = myTask;
    }
    if (task && !task->isPaused()) task->pause();
}

bool QVLCalibratorPrivate::waitingForContinue()
{
    std::lock_guard hold(myTaskLock);
    return myTask && myTask->isStarted() && myTask->isPaused();
}

void QVLCalibratorPrivate::cancelMeasurementFromPatch()
{
    // First: a reading or a device wait under way returns at once.
    cancelRun();
    orvane::measurementStatus().setStatus("cancelled");
    std::shared_ptr<ovCalibrateThread> task;
    {
        std::lock_guard hold(myTaskLock);
        task = myTask;
    }
    if (!task) return;
    if (myMonitorCallbacks.cancel) myMonitorCallbacks.cancel();
    // A task waiting for continue sees the request too: its wait ends as cancelled.
    task->exit();
}

std::stop_token QVLCalibratorPrivate::runCancel() const
{
    std::lock_guard hold(myRunCancelLock);
    return myRunCancel.get_token();
}

bool QVLCalibratorPrivate::runCancelled() const { return cancelRequested(runCancel()); }

std::uint64_t QVLCalibratorPrivate::runCancels() const
{
    std::lock_guard hold(myRunCancelLock);
    return myRunCancels;
}

void QVLCalibratorPrivate::cancelRun()
{
    std::stop_source run(std::nostopstate);
    {
        std::lock_guard hold(myRunCancelLock);
        ++myRunCancels;
        run = myRunCancel;
    }
    // The request runs the waits' wake-ups on this thread: not under the lock.
    run.request_stop();
}

void QVLCalibratorPrivate::requestCancel()
{
    cancelRun();
    if (hasTask()) cancelMeasurementFromPatch();
}

void QVLCalibratorPrivate::cancelSetup()
{
    requestCancel();
    if (hasTask()) return;
    clearSetupStep(false);
    orvane::measurementStatus().setStatus("cancelled");
}

bool QVLCalibratorPrivate::displayUsbConnected() { return true; }

void QVLCalibratorPrivate::setPatchReports(const qvlPatchReports& reports)
{
    std::lock_guard hold(myPatchReportsLock);
    myPatchReports = reports;
}

qvlPatchReports QVLCalibratorPrivate::patchReports() const
{
    std::lock_guard hold(myPatchReportsLock);
    return myPatchReports;
}

int QVLCalibratorPrivate::runMeasurementProcesses(const std::vector<std::int32_t>& kinds, const std::string& description)
{
    if (kinds.empty()) return 0;
    qvlMeasurementStatus& status = orvane::measurementStatus();
    myLog.print("we're starting a new measurement process (%s)\n", description.c_str());
    myRunFinished = false;
    // A recorded run replays from its first reading in every run, and a run
    // with an instrument records its readings for the virtual sensor.
    startVirtualSensorRun(measurementSensor::instance().replaysReadings());
    struct RunEnd {
        ~RunEnd() { endVirtualSensorRun(); }
    } runEnd;
    myRun.process.processKind = kinds.front();
    const auto finishStack = [&] {
        myLog.print("dismiss patch object\n");
        showColorPatch(false, false);
        clearSetupStep(false);
        myLog.print("completed!\n");
        status.setStatus("completed");
        myRunFinished = true;
        myLog.printRed("calling destroyMeasurementTask() at the end of MultiProcess\n");
    };
    std::int16_t code = readyPatch(true, true);
    if (code == 3) {
        myLog.printRed("calling destroyMeasurementTask() after ReadyPatch err=%d\n", int(code));
        status.setStatus("cancelled");
        myRunFinished = true;
        destroyMeasurementTask();
        return 0;
    }
    // A failed or cancelled process still reaches its finisher, which puts the
    // display back; a user cancel stays a cancel.
    const auto abandon = [&](std::int16_t failed, const char* line) {
        // A step that the run's cancel cut short ends as the cancel.
        if (failed != 3 && runCancelled()) {
            failed = 3;
            status.setStatus("cancelled");
        }
        if (failed != 3) {
            myLog.print("errored, lets abort!\n");
            status.setRunError();
        }
        (void)finishMeasurements(failed);
        myRunFinished = true;
        myLog.printRed("%s err=%d\n", line, int(failed));
        destroyMeasurementTask();
        return 0;
    };
    // A finisher that could not make its results (a profile, a result file)
    // ends the run as an error with its reason, not as completed.
    const auto finishedBadly = [&] {
        qvlDisplaySession* session = currentDisplaySession();
        if (!session || session->finishError.empty()) return false;
        myLog.print("errored while finishing, lets abort!\n");
        status.setError(session->finishError);
        myRunFinished = true;
        destroyMeasurementTask();
        return true;
    };
    code = measureLoop(code);
    if (code != 1) return abandon(code, "calling destroyMeasurementTask() after MeasureLoop");
    myLog.print("done measuring\n");
    (void)finishMeasurements(1);
    if (finishedBadly()) return 0;
    for (std::size_t i = 1; i < kinds.size(); ++i) {
        myRun.process.processKind = kinds[i];
        if (readyPatch(false, false) != 0) continue;
        code = measureLoop(0);
        if (code != 0 && code != 1) return abandon(code, "end loop on");
        myLog.print("done measuring\n");
        myLog.print("finishMeasurements\n");
        (void)finishMeasurements(code);
        if (finishedBadly()) return 0;
    }
    finishStack();
    destroyMeasurementTask();
    return 0;
}

std::int16_t QVLCalibratorPrivate::readyPatch(bool first, bool wait)
{
    std::shared_ptr<ovCalibrateThread> task;
    {
        std::lock_guard hold(myTaskLock);
        task = myTask;
    }
    if (const auto patch = colorPatch()) patch->setContinueState(false);
    if (!initMeasurements(myAutoContinue ? true : !first)) return 2;
    if (wait) {
        myLog.print("wait until we are told to continue\n");
        if (!task) return 3;
        task->pause();
        if (!task->keepRunning()) return 3;
        myLog.print("after sync\n");
        if (const auto patch = colorPatch()) patch->setContinueState(true);
        myLog.print("returning continue\n");
        myLog.printYellow("fade the sensor image out\n");
        readyColorPatch(true);
        myLog.printYellow("doMeasurementTask color patch ready\n");
        if (myRun.process.kind() == 1) (void)checkPatchDisplayBrightness();
        const std::int16_t code = setupCalibration();
        if (code != 0) return code;
    } else {
        myLog.printYellow("fade the sensor image out\n");
        readyColorPatch(false);
        myLog.printYellow("doMeasurementTask color patch ready\n");
    }
    (void)startMeasurements(true);
    return 0;
}

std::int16_t QVLCalibratorPrivate::measureLoop(std::int16_t code)
{
    myRunActive = true;
    if (code != 0) return code;
    std::shared_ptr<ovCalibrateThread> task;
    {
        std::lock_guard hold(myTaskLock);
        task = myTask;
    }
    qvlMeasurementStatus& status = orvane::measurementStatus();
    while (task && task->keepRunning()) {
        const std::int16_t result = doMeasurementStep();
        // A step whose reading the cancel cut short failed for that reason.
        if (result == 2 && runCancelled()) break;
        if (result == 2) {
            myLog.print("errored, lets abort!\n");
            status.setRunError();
            return 2;
        }
        if (const auto patch = colorPatch()) patch->redraw();
        task->sleep(kStepGap);
        if (result != 0) return result;
    }
    status.setStatus("cancelled");
    return 3;
}

std::int16_t QVLCalibratorPrivate::doMeasurementStep()
{
    if (patchClosing()) return 2;
    qvlDisplaySession* session = currentDisplaySession();
    if (!session) return 2;
    std::int16_t result = 0;
    switch (myRun.process.kind()) {
    case 1:
    case 4: result = session->doCalibrationStep(); break;
    case 2: result = session->doValidationStep(); break;
    case 5: result = session->doMeasureNativeStep(); break;
    case 6: result = session->doMeasurePrimariesStep(); break;
    case 7: result = session->doMeasureGamutStep(); break;
    default: break;
    }
    if (result != 0) return result;
    refreshPatch(true);
    if (const auto patch = colorPatch()) patch->redraw();
    return 0;
}

bool QVLCalibratorPrivate::finishMeasurements(std::int16_t code)
{
    calSDK().print("finishMeasurements\n");
    const std::int32_t kind = myRun.process.kind();
    calSDK().print("%s", finisherLine(kind).c_str());
    qvlDisplaySession* session = currentDisplaySession();
    std::int16_t result = code;
    if (session) {
        session->finishError.clear();
        switch (kind) {
        case 1:
        case 4:
            result = session->finishCalibration(code);
            if (result == 0) {
                myStatusSnapshot = orvane::measurementStatus();
                if (!myRun.process.measurePrimaries()) (void)session->finishCalibrationExtended();
            }
            myCalibrationSetUp = false;
            break;
        case 2: result = session->finishValidation(code); break;
        case 5:
            if (!isNativeMeasurementFirst()) result = session->finishMeasureNative(code);
            break;
        case 6:
            result = session->finishMeasurePrimaries(code);
            if (result == 0) (void)session->finishCalibrationExtended();
            break;
        case 7: result = session->finishMeasureGamut(code); break;
        default: break;
        }
    }
    myRunActive = false;
    myLog.print("finished measurements done\n");
    return result != 0;
}

std::int16_t QVLCalibratorPrivate::setupCalibration()
{
    myLog.print("before INIT_callback\n");
    myCalibrationSetUp = true;
    const std::shared_ptr<qvlColorPatch> patch = colorPatch();
    if (!patch) return 0;
    const std::int32_t patchIndex = patch->displayIndex();
    myLog.print("Display Index for the Patch is: %d, current index is:%d\n", int(patchIndex), int(currentDisplayIndex()));
    if (patchIndex != currentDisplayIndex()) (void)setCurrentDisplayByIndex(patchIndex, myRun.process.kind() == 1);
    qvlDisplaySession* session = currentDisplaySession();
    if (!session) return 22;
    if (myRun.process.kind() != 2) {
        // Before the plug-in's start and the engine's set-up change it.
        session->keepVideoTable();
        session->installMonitorCallbacks();
        myLog.print("Transfering Display ID:%d\n", int(session->displayId));
        if (myMonitorCallbacks.init)
            myMonitorCallbacks.init(session->displayId, session->displayIndex,
                                    int(myRun.calibration.luminance()), float(myRun.calibration.contrast()));
    }
    myLog.print("SETUP CALIBRATION\n");
    return applyTargetsToEngine(*session) ? 0 : 22;
}

bool QVLCalibratorPrivate::initMeasurements(bool keep)
{
    {
        std::lock_guard hold(mySetupStatusLock);
        mySetupStatus = qvlSetupStatus{};
    }
    myLog.print("initMeasurements StartingMeasurementProcess=%d\n", int(!keep));
    logToFile("QA.log", "initMeasurements StartingMeasurementProcess=%d\n", int(!keep));
    mySensorPlacesPatch = sensorPositionsPatch();
    if (const std::shared_ptr<qvlColorPatch> patch = colorPatch(); !patch) {
        myLog.printGreen("createColorPatch in QVLCalibratorPrivate::initMeasurements()\n");
        if (!createColorPatchOnDisplay(keep)) return false;
    } else if (keep) {
        patch->keep();
    } else {
        patch->setSensorUI(mySensorUIOnPatch);
        orvane::measurementStatus().reset();
        patch->setContinueState(false);
    }
    if (const std::shared_ptr<qvlColorPatch> patch = colorPatch(); patch && !patch->isVisible()) {
        myLog.printBlue("patch not visible, let's show it\n");
        showColorPatch(true, keep);
    }
    myLog.print("initMeasurements exit\n");
    return true;
}

float patchScaleForDensity(float dpi)
{
    const float r = dpi / 96.0f;
    if (r < 0.5f) return 0.5f;
    if (r < 0.75f) return 0.75f;
    return std::max(1.0f, r);
}

bool QVLCalibratorPrivate::createColorPatchOnDisplay(bool sensorUI)
{
    qvlDisplaySession* session = currentDisplaySession();
    myLog.print("Create Patch on current display=%d\n", session ? int(session->displayIndex) : -1);
    const float dpi = session ? (session->displayId >= 0 ? getScreenDPI(session->displayId) : session->pixelDensity) : 96.0f;
    const float s = patchScaleForDensity(dpi);
    const float h = float(myPatchHeight.load()) * s, w = float(myPatchWidth.load()) * s;
    DisplayRect clip, position;
    bool atTop = false;
    std::shared_ptr<qvlColorPatch> patch = colorPatch();
    const auto centred = [&](const DisplayRect& in) {
        DisplayRect p;
        p.top = in.top + (in.bottom - in.top) * 0.5 - h * 0.5;
        p.left = in.left + (in.right - in.left) * 0.5 - w * 0.5;
        p.bottom = p.top + h;
        p.right = p.left + w;
        return p;
    };
    const auto bySensor = [&] {
        const PatchPlacement placed = session->placePatch(w, h);
        clip = placed.display;
        position = placed.patch;
        atTop = placed.atTop;
    };
    if (!patch) {
        if (session && mySensorPlacesPatch) {
            bySensor();
        } else if (session) {
            clip = DisplayRect{session->rect[0], session->rect[1], session->rect[2], session->rect[3]};
            position = centred(clip);
        }
    } else if (sensorUI) {
        if (session && mySensorPlacesPatch) {
            bySensor();
        } else {
            clip = patch->clipRect();
            position = centred(clip);
            if (patch->hasWindow()) {
                const DisplayRect now = patch->positionRect();
                position = DisplayRect{now.top, now.left, now.top + h, now.left + w};
            }
        }
    }
    if (myRememberPatch && myRememberedClip.right - myRememberedClip.left != 0) {
        clip = myRememberedClip;
        position = myRememberedPosition;
        myLog.printBlue("ColorPatch Remembered : %d %d %d %d   size=%d\n", int(position.top), int(position.left),
                        int(position.bottom), int(position.right), int(myPatchHeight.load()));
    }
    sensorUI = sensorUI && mySensorImageOnPatch;
    orvane::measurementStatus().setPatchColor(255, 255, 255);
    std::string imagePath;
    std::array<float, 2> hotSpot{};
    if (sensorUI) (void)sensorImageFile(imagePath, hotSpot);
    if (!patch) {
        myLog.printBlue("creating qvlColorPatchGL\n");
        patch = makeColorPatch(ColorPatchRequest{sensorUI, session ? int(session->displayIndex) : 0, this});
        if (!patch) return false;
        std::lock_guard hold(myPatchLock);
        myPatch = patch;
    } else {
        myLog.printBlue("reusing qvlColorPatchGL\n");
        patch->setSensorUI(sensorUI);
    }
    patch->setSensorImage(imagePath, hotSpot, dpi);
    patch->setUIScale(ui::uiUnscaleFloat(s));
    patch->setColour(255, 255, 255);
    myLog.print("rcClip: top %f height %f\n", clip.top, clip.bottom - clip.top);
    myLog.print("rcPos: top %f height %f\n", position.top, position.bottom - position.top);
    patch->place(clip, position, atTop);
    myRememberedClip = clip;
    myRememberedPosition = position;
    patch->show(false);
    return true;
}

std::shared_ptr<qvlColorPatch> QVLCalibratorPrivate::colorPatch() const
{
    std::lock_guard hold(myPatchLock);
    return myPatch;
}

void QVLCalibratorPrivate::closeColorPatch()
{
    std::shared_ptr<qvlColorPatch> patch;
    {
        std::lock_guard hold(myPatchLock);
        patch = std::move(myPatch);
    }
    // A thread that pumps it still has its copy: the patch goes with the
    // last one, closed.
    if (!patch) return;
    patch->show(false);
    patch->close();
}

void QVLCalibratorPrivate::destroyColorPatch()
{
    calSDK().print("destroyColorPatch\n");
    closeColorPatch();
}

} // namespace orvane
