// Setting a measurement process up, starting it, and the calibrator's side
// of the running task: targets into the engine, the patch, the manual wait.
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>

#include "calibration/engine/CalibratorRecords.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/CalibrationTask.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/ManualEntry.h"
#include "calibration/run/RunEngine.h"
#include "devices/booths/BoothSelfCalibration.h"
#include "devices/drivers/Instrument.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/instruments/SpecialSensors.h"
#include "devices/instruments/UUPluginInstrument.h"
#include "devices/sim/DevicesConfig.h"
#include "foundation/Cancellation.h"
#include "foundation/Path.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {
namespace {

// A step above this starts the set-up over: step 7 leaves mySetupStep at 8, so the next call
// begins again at step 1.
constexpr int kLastSetupStep = 7;
// Each turn of the manual wait passes this to the patch's pump and then sleeps for as many
// milliseconds.
constexpr int kManualPoll = 5;
// Up only while step 1 checks the monitor connection; atomic, so another thread may ask through
// monitorConnecting() without a lock.
std::atomic<bool> gMonitorConnecting{false};

// The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
void qaLog(const char* text) { logToFile("QA.log", "%s", text); }

/// The default completion: the patch goes once the task is done.
void closePatchWhenDone(void* argument)
{
    std::fprintf(stderr, "destroying color patch async\n");
    // The argument must be the calibrator itself, which is why runSetupStep replaces the context
    // together with a missing completion.
    static_cast<QVLCalibratorPrivate*>(argument)->destroyColorPatch();
}

} // namespace

bool monitorConnecting() { return gMonitorConnecting; }
void setMonitorConnecting(bool on) { gMonitorConnecting = on; }

// Code -1 tells the caller to stop. The step goes back to 0 as well, so the next call starts a new
// set-up instead of resuming the failed one.
void QVLCalibratorPrivate::failSetup(std::int32_t stage, const std::string& text)
{
    mySetupStatus.code = -1;
    mySetupStatus.failedStage = stage;
    mySetupStatus.message = text;
    clearSetupStep(false);
}

// Takes the text from the host's last error, so it must run before anything else overwrites that.
// The stage given is kept unless the error begins with "Exception".
void QVLCalibratorPrivate::failSensorSetup(std::int32_t stage)
{
    const std::string error = myHost.lastErrorText;
    std::string text = translate(error);
    // rfind from position 0 tests the beginning only. "Exception 12:port busy" gives stage 3 and
    // the translation of "port busy"; without a colon the whole text stays.
    if (error.rfind("Exception", 0) == 0) {
        stage = 3;
        const auto colon = error.find(':');
        if (colon != std::string::npos) text = translate(error.substr(colon + 1));
    }
    failSetup(stage, text);
}

// Advances the set-up by one call, up to the next point where the user has something to do. Call
// it again while the code is 0; 1 means ready and -1 failed or cancelled. The pointer returned is
// the calling thread's own copy, which that thread's next call overwrites.
qvlSetupStatus* QVLCalibratorPrivate::setupMeasurementProcess(qvlTaskCompletion done, void* context)
{
    // A cancel from here on is this set-up's, also one that comes while the
    // call waits for the lock, before its first step makes the run's cancel.
    const std::uint64_t cancels = runCancels();
    // The caller reads what is handed back after the lock: a copy of its own.
    thread_local qvlSetupStatus reply;
    // Held for the whole step, device calls included, so a second caller waits until the step has
    // ended.
    std::lock_guard hold(mySetupStatusLock);
    mySetupCallCancels = cancels;
    runSetupStep(done, context);
    reply = mySetupStatus;
    return &reply;
}

// Runs from mySetupStep to the next return. A full set-up takes three calls: steps 1 to 3 end with
// code 0, steps 4 and 5 with code 0 again, and step 7 with code 1. The caller must hold
// mySetupStatusLock.
void QVLCalibratorPrivate::runSetupStep(qvlTaskCompletion done, void* context)
{
    qaLog("Setting up Measurement Process\n");
    clearSetupStep(true);
    if (!done) {
        done = closePatchWhenDone;
        context = this;
    }
    if (mySetupStep == 0 || mySetupStep > kLastSetupStep) {
        mySetupStep = 1;
        // A cancel belongs to the set-up or run it came in; the next one
        // starts free. A task still under way keeps its run's, which its
        // thread has installed.
        if (!hasTask()) {
            std::lock_guard hold(myRunCancelLock);
            myRunCancel = std::stop_source();
            // The new stop source knows nothing of a cancel that came while the call waited for
            // the lock. If the count was 3 on entry and is 4 now, that cancel is carried over
            // here.
            if (myRunCancels != mySetupCallCancels) myRunCancel.request_stop();
        }
        myHost.lastErrorText.clear();
        myHost.lastErrorCode = 0;
        orvane::measurementStatus().setStatus("");
    }
    // The step's device calls see the run's cancel, on whichever thread the step runs.
    const CancelScope cancel(runCancel());
    if (const auto patch = colorPatch()) patch->pump(10);
    qvlSetupStatus& status = mySetupStatus;
    // A device call the cancel cut short is the cancel, not the device's failure.
    const auto endCancelled = [&] {
        status.code = -1;
        status.message.clear();
        clearSetupStep(false);
    };
    const std::int32_t kind = settings().process.kind();
    switch (mySetupStep) {
    case 1:
        // The simulated devices' set-up names the display and the instrument:
        // one that does not read simulates none, and the run is not to
        // measure whatever stands in for them.
        if (const std::string problem = devicesSetUpProblem(); !problem.empty()) {
            failSetup(1, problem);
            return;
        }
        // The one instrument is on the booth until the booth's own calibration ends.
        if (boothSelfCalibrationRunning()) {
            failSetup(1, translateText("The viewing booth is calibrating itself with the instrument."));
            return;
        }
        qaLog("Monitor Connect\n");
        mySetupStep = 2;
        // Kinds 2 and 3 go without the connection check, as does a run for which an asynchronous
        // check was requested or the check is switched off.
        if (!myAsyncCheckRequested && kind != 2 && kind != 3 && myCheckMonitorBeforeRun) {
            gMonitorConnecting = true;
            myConnectionCheckRunning = true;
            const bool connected = onCheckCurrentMonitorConnection(true);
            gMonitorConnecting = false;
            myConnectionCheckRunning = false;
            if (!connected) {
                // Asked before failSetup, so that a check cut short by the cancel does not report
                // the host's last error.
                if (runCancelled()) return endCancelled();
                failSetup(0, myHost.lastErrorText);
                return;
            }
        }
        // Steps 1 to 3 run in one call, because nothing is asked of the user before step 3.
        [[fallthrough]];
    case 2:
        qaLog("Sensor Connect\n");
        mySetupStep = 3;
        if (!connectSensor()) {
            if (runCancelled()) return endCancelled();
            failSensorSetup(1);
            qaLog("Sensor Connect failed\n");
            return;
        }
        [[fallthrough]];
    case 3:
        qaLog("Sensor Calibration Required test\n");
        // Set before the return below, so the user's answer to the prompt leads on to step 4.
        mySetupStep = 4;
        if (sensorNeedsCalibration()) {
            qaLog("After sensor calibration test\n");
            status.code = 0;
            // Prompt 0 asks for the instrument to be placed for its calibration, prompt 2 says
            // none is needed, and prompt 1 in step 5 asks for it on the patch. All three come with
            // code 0, so the caller goes on in each case.
            status.prompt = 0;
            status.message = translateText(sensorCalibrationUsesTile()
                                               ? "Please put the instrument on its calibration tile and click 'OK'."
                                               : "Please put the instrument on a black surface and click 'OK'.");
        } else {
            qaLog("No sensor calibration required\n");
            status.code = 0;
            status.prompt = 2;
            status.message = translateText("no sensor calibration needed");
        }
        return;
    case 4:
        qaLog("Sensor calibration step\n");
        mySetupStep = 5;
        // Asked afresh instead of remembered from step 3; a sensor that needs no calibration goes
        // straight on to the task.
        if (sensorNeedsCalibration()) {
            qaLog("Sensor calibration step needed\n");
            if (!calibrateSensor(false, true)) {
                qaLog("Sensor calibration failed\n");
                if (runCancelled()) return endCancelled();
                failSensorSetup(2);
                return;
            }
        }
        [[fallthrough]];
    case 5:
        qaLog("Place Sensor step\n");
        qaLog("Creating measurement task\n");
        // A task made for a cancelled set-up would wait for a continue for ever.
        if (runCancelled()) return endCancelled();
        myLog.print("before createMeasurementTask\n");
        // The task gets the completion and context of this very call. Those passed to the earlier
        // calls of the same set-up are not kept, so a caller with its own completion must pass it
        // on each call.
        createMeasurementTask(done, context);
        myLog.print("after createMeasurementTask\n");
        if (runCancelled()) {
            // A cancel meanwhile has ended the task already.
            myLog.print("return after createMeasurementTask\n");
            return endCancelled();
        }
        if (myTaskFailed) {
            myLog.print("return after createMeasurementTask\n");
            status.code = -1;
            clearSetupStep(false);
            return;
        }
        myLog.print("continuing after createMeasurementTask\n");
        // The step is 5 here whether the call began at step 4 or 5, so this makes it 7 and the
        // next call goes to the final step.
        mySetupStep += 2;
        status.code = 0;
        status.prompt = 1;
        status.message = translateText("When the measurement patch appears please Place the sensor on it and press "
                                       "the [Continue] button to start measuring");
        return;
    case 6:
        qaLog("measure viewboot (if applies) step\n");
        return;
    case 7:
        qaLog("Setup Go step\n");
        // One past kLastSetupStep, so a call after the finished set-up starts a fresh one.
        mySetupStep = 8;
        status.code = 1;
        status.message.clear();
        return;
    default: return;
    }
}

// Drives the whole set-up from one blocking call and returns 1 once it is ready, 0 when it failed
// or was cancelled.
std::int32_t QVLCalibratorPrivate::runProcess()
{
    for (;;) {
        // Copied by value, because the next turn's call overwrites the status behind the pointer.
        const qvlSetupStatus status = *setupMeasurementProcess(nullptr, nullptr);
        if (status.code == 0) {
            // With automatic continue or a silent set-up the prompt is skipped and the loop takes
            // the next step at once.
            if (!myAutoContinue && !mySilentSetup) {
                logToFile("QA.log", "message:%s\n", status.message.c_str());
                (void)dialogHook(0, 0, {translateText("OK"), "Cancel", status.message});
            }
            continue;
        }
        if (status.code == -1) {
            logToFile("QA.log", "error:%s\n", status.message.c_str());
            (void)dialogHook(2, 0, {translateText("OK"), "Cancel", status.message});
            return false;
        }
        if (status.code == 1) {
            qaLog("success\n");
            qaLog("returning\n");
            return true;
        }
    }
}

// With keep true nothing changes; with false the next set-up begins at step 1. The status and a
// running task are left alone either way.
void QVLCalibratorPrivate::clearSetupStep(bool keep)
{
    if (keep) return;
    mySetupStep = 0;
    myConnectionCheckRunning = false;
}

// The inner block ends before runProcess, so neither the settings change nor the lock is held
// through dialogs and device steps. The change is opened before the lock is taken, and
// runValidation and runPrimaries keep the same order.
std::int32_t QVLCalibratorPrivate::runCalibration()
{
    {
        const auto change = changeSettings();
        std::lock_guard lock(mySettingsLock);
        myProcess.processKind = 1;
    }
    return runProcess();
}

std::int32_t QVLCalibratorPrivate::runValidation()
{
    {
        const auto change = changeSettings();
        std::lock_guard lock(mySettingsLock);
        myProcess.processKind = 2;
    }
    return runProcess();
}

std::int32_t QVLCalibratorPrivate::runPrimaries()
{
    {
        const auto change = changeSettings();
        std::lock_guard lock(mySettingsLock);
        myProcess.processKind = 6;
    }
    return runProcess();
}

// Hands the sensor over and starts the session's run for the kind in myRun.process, not the one in
// myProcess that the run methods set. False means nothing was started or the session refused;
// processStarted is only logged.
bool QVLCalibratorPrivate::startMeasurements(bool processStarted)
{
    myLog.print("startMeasurements processStarted=%d\n", int(processStarted));
    // A plain pointer; myDriver keeps the ownership. The sensor is set before a session starts, so
    // that its first reading finds it.
    measurementSensor::instance().setDriver(myDriver.get());
    measurementSensor::instance().setSensor(myPlugin);
    qvlDisplaySession* session = currentDisplaySession();
    qvlMeasurementProcess& process = myRun.process;
    orvane::measurementStatus().begin(session, process.kind(), process.measurePrimaries());
    if (!session) return false;
    switch (process.kind()) {
    // Kinds 1 and 4 both calibrate into the destination profile; they differ in processFlag and in
    // the flag passed to startCalibration.
    case 1: process.processFlag = false; return session->startCalibration(profileDestinationPath(), false);
    case 4: process.processFlag = true; return session->startCalibration(profileDestinationPath(), true);
    case 2: return session->startValidation(myRun.validationProfilePath);
    case 5: return session->startNative();
    case 6: return session->startPrimaries();
    case 7: return session->startGamut();
    // A kind without a start of its own, 3 among them, records error 1 and starts nothing.
    default: myHost.recordError(1); return false;
    }
}

// Turns the run's settings into the engine's values, where -1 stands for a target that was not
// set. Returns false, with engine and session untouched, when there is no engine or the display
// rectangle has no width.
bool QVLCalibratorPrivate::applyTargetsToEngine(qvlDisplaySession& session)
{
    ovCalibrator* engine = session.engine;
    if (!engine || session.rect[2] - session.rect[0] <= 0) return false;
    const qvlCalibrationParams& p = myRun.calibration;
    if (myUseTargetPrimaries && !p.rgbPrimaries.empty() && p.rgbPrimaries != "Panel Native") {
        myLog.printYellow("IS NOT  Native primaries\n");
        session.localStatistics = true;
        session.customValidationTargets = myGamutTargets;
    } else {
        myLog.printYellow("IS Native primaries\n");
        session.localStatistics = false;
        // Cleared, so that gamut targets of an earlier run on this session do not carry over into
        // a native one.
        session.customValidationTargets.clear();
    }
    const qvlWhiteTarget& white = p.whiteTarget;
    double x = -1, y = -1;
    // Code 6 with x and y at -1 stays for a white kind not listed below. Kinds 4, 6 and 8 use
    // fixed coordinates, while 11 and 12 bring their own under code 0.
    std::int32_t whiteCode = 6;
    switch (white.kind) {
    case 4: whiteCode = 1, x = kD50x, y = kD50y; break;
    case 6: whiteCode = 3, x = kD65x, y = kD65y; break;
    case 8: whiteCode = 4, x = kP3x, y = kP3y; break;
    case 11:
    case 12: whiteCode = 0, x = white.x, y = white.y; break;
    default: break;
    }
    float contrast = float(p.contrast());
    myLog.print("CDONTRAST RATIO=%f\n", double(contrast));
    // Done before the factor is applied, so an unset contrast stays exactly -1 and is not scaled.
    if (contrast == 0) contrast = -1;
    if (contrast > 0 && p.rgbPrimaries.empty() && myMonitorCallbacks.contrastFactor) {
        const float factor = myMonitorCallbacks.contrastFactor();
        // A factor of 0 is ignored, which avoids a division by zero. A contrast of 1000 with a
        // factor of 3 gives 333.33, which the later cast to an integer cuts to 333.
        if (factor != 0) contrast /= factor;
    }
    // Gamma 0 is no exponent but a choice of curve: it gives method 5 and sets lightness below.
    // Any other value gives method 3, with -2 standing for 2.222.
    const std::int32_t curve = p.gamma() == 0 ? 5 : 3;
    const float luminance = p.luminance() == 0 ? -1.0f : float(p.luminance());
    const float gamma = p.gamma() == -2 ? 2.222f : float(p.gamma());
    switch (myRun.process.kind()) {
    case 1:
    case 4:
    case 5: {
        CalibrationSetup setup;
        const myPath destination(profileDestinationPath());
        setup.calibrationName = destination.fileName();
        setup.profileDescription = destination.baseName();
        setup.displaySerial = session.serialText;
        setup.whiteX = x;
        setup.whiteY = y;
        setup.whiteCode = whiteCode;
        setup.toneMethod = curve;
        setup.gamma = gamma;
        setup.lightness = p.gamma() == 0;
        setup.luminance = luminance;
        setup.relativeBlack = !p.absoluteBlackPoint();
        setup.blackLuminance = -1.0f;
        setup.contrastRatio = std::int32_t(contrast);
        // Profile type 1 sets the first of these options and type 0 the second; another type
        // leaves both off.
        setup.options[1] = p.profileType == 1;
        setup.options[2] = p.profileType == 0;
        setup.options[3] = p.iccVersion4();
        setup.hardwareCalibration = session.ddcEnabled;
        (void)engine->DoCalInitialize(setup);
        // Kind 5 is set up just like a calibration and then turned into a validation, so the
        // request has to follow DoCalInitialize.
        if (myRun.process.kind() == 5) (void)engine->requestValidation();
        break;
    }
    case 2:
    case 3:
        // A validation takes no CalibrationSetup: its targets are written straight into the
        // engine, ahead of SetProof_Validate.
        engine->whiteTargetXY[0] = float(x);
        engine->whiteTargetXY[1] = float(y);
        engine->luminanceTargetFloat = luminance;
        if (MonCalib* maths = engine->engine()) maths->mBlackSetup(!p.absoluteBlackPoint(), -1.0f, std::int32_t(contrast));
        (void)engine->SetProof_Validate();
        break;
    // Kinds 6 and 7 give the engine no white, luminance or contrast target; the session still
    // records them below.
    case 6: (void)engine->requestPrimariesValidation(); break;
    case 7: (void)engine->requestGamutValidation(); break;
    default: break;
    }
    // The session keeps the targets as the settings have them: a luminance of 0 stays 0 here, with
    // its own flag, though the engine was given -1.
    session.whiteTargetKind = white.kind;
    session.noLuminanceTarget = p.luminance() == 0;
    session.luminanceTarget = p.luminance();
    return true;
}

// Brings up the patch with the run's first colour. Without a patch or a current session it does
// nothing.
void QVLCalibratorPrivate::readyColorPatch(bool hideSensorImage)
{
    const std::shared_ptr<qvlColorPatch> patch = colorPatch();
    if (!patch || !currentDisplaySession()) return;
    const std::array<float, 3> first = firstColor();
    // refreshPatch takes its colour from the status, so the first colour has to be there before it
    // is called.
    orvane::measurementStatus().setPatchColor(first[0], first[1], first[2]);
    myLog.print("readyColorPatch\n");
    if (hideSensorImage && patch->hasWindow()) patch->hideSensorImage();
    patch->show(true);
    myLog.print("ready2ColorPatch\n");
    // The first reading follows at once: it must see this colour, not the
    // sensor picture or the last frame before it.
    refreshPatch(true);
}

void QVLCalibratorPrivate::showColorPatch(bool show, bool second)
{
    const std::shared_ptr<qvlColorPatch> patch = colorPatch();
    if (!patch || !returnTrue115()) return;
    myLog.print("showColorPatch s=%d\n", int(show));
    patch->resetLayout();
    // State 1 shows the second form, 2 the first, and 3 hides the patch, whatever second says.
    patch->setDisplayState(show ? (second ? 1 : 2) : 3);
    patch->show(show);
    // Hiding the patch also drops a set-up under way: its next call starts at step 1.
    if (!show) clearSetupStep(false);
    refreshPatch(false);
}

// Puts one colour everywhere it is needed: the current patch colour, the virtual sensor's request
// and the patch itself. With wait it returns only after the patch's synchronizeUpdate.
void QVLCalibratorPrivate::refreshPatch(bool wait)
{
    const std::shared_ptr<qvlColorPatch> patch = colorPatch();
    if (!patch || !currentDisplaySession()) return;
    qvlMeasurementStatus& status = orvane::measurementStatus();
    // The patch shows what the engine measures next: the status's patch
    // colour is the one just measured.
    const std::array<float, 3> colour = status.hasNextPatch() ? status.nextPatchColor() : status.patchColor();
    setCurrentPatchColour(colour[0], colour[1], colour[2]);
    // The virtual sensor answers for the colour the run measures next.
    setVirtualSensorRequest(colour[0], colour[1], colour[2]);
    std::shared_ptr<ovCalibrateThread> task;
    {
        std::lock_guard hold(myTaskLock);
        // The copy keeps the task alive to the end of this call, without holding the lock while
        // texts and reports go out.
        task = myTask;
    }
    if (task) {
        // A paused task shows "[PAUSED]" in place of the details; a task whose run is not active
        // shows no text at all.
        if (myRunActive) patch->setTexts(status.info(), task->isPaused() ? "\n[PAUSED]" : status.details());
        else patch->setTexts("", "");
    }
    const qvlPatchReports reports = patchReports();
    // The report is optional and also goes out without a task, which its second argument tells the
    // receiver.
    if (reports.status)
        reports.status(reports.context, task != nullptr, status.info(), status.details(), status.currentCount(),
                       status.totalCount());
    patch->setColour(colour[0], colour[1], colour[2]);
    if (wait) patch->synchronizeUpdate();
}

// Blocks until a reading has been entered or the run ends. Returns 0 after a reading, or at once
// without a session, and 3 after a cancel or an exit asked of the task.
int QVLCalibratorPrivate::waitForManualMeasurement()
{
    if (!currentDisplaySession()) return 0;
    // Raised before the entry window opens; raised later, it could wipe out an answer given while
    // opening, and the loop would go on waiting.
    myWaitingForManualReading = true;
    std::shared_ptr<ovCalibrateThread> task;
    {
        std::lock_guard hold(myTaskLock);
        task = myTask;
    }
    // The entry window's answers count while this wait lasts: an OK or
    // CANCEL handled after it must not end the next wait or cancel a later run.
    struct Answers {
        std::mutex lock;
        bool waiting = true;
    };
    // Shared with both callbacks, so the lock and the flag outlive this call for as long as the
    // entry window keeps the request.
    const auto answers = std::make_shared<Answers>();
    ManualReadingRequest request;
    request.progress = orvane::measurementStatus().info();
    request.colour = currentPatchColour();
    request.patchRect = myRememberedPosition;
    request.displayRect = myRememberedClip;
    // The answer is checked and delivered under one lock, so the wait cannot end between the two.
    request.enter = [answers](float X, float Y, float Z) {
        std::lock_guard hold(answers->lock);
        if (answers->waiting) setManualReading(X, Y, Z);
    };
    request.cancel = [answers, this] {
        std::lock_guard hold(answers->lock);
        if (answers->waiting) cancelMeasurementFromPatch();
    };
    const ManualEntry entry = manualEntry();
    if (entry.open) entry.open(request);
    int result = 0;
    // The loop ends when the flag is lowered from outside, leaving the result at 0, or by the
    // cancel check, which sets it to 3.
    while (myWaitingForManualReading) {
        // The page's cancel and the patch's CANCEL cancel the run; an exit asked of the task ends it too.
        if (runCancelled() || (task && task->isExitRequested())) {
            orvane::measurementStatus().setStatus("cancelled");
            myWaitingForManualReading = false;
            result = 3;
            break;
        }
        // The patch is fetched anew each turn, since it may be gone before the wait ends.
        if (const auto patch = colorPatch()) patch->pump(kManualPoll);
        engineClock().sleepMilliseconds(kManualPoll);
    }
    {
        std::lock_guard hold(answers->lock);
        // Closed before the entry window is, so an answer that the closing itself sets off no
        // longer counts.
        answers->waiting = false;
    }
    if (entry.close) entry.close();
    return result;
}

// Gives the ambient light as text, or an empty string when there is no sensor or the reading
// failed. The driver comes first; the plug-in is asked only when there is no driver.
std::string QVLCalibratorPrivate::measureAmbient()
{
    double lux = 0;
    bool measured = false;
    if (myDriver) {
        myLog.print("calling measureAmbient\n");
        measured = myDriver->measureAmbient(&lux);
    } else if (myPlugin) {
        myLog.print("calling measureAmbient\n");
        // The plug-in reports success as 0, the driver as true, hence the comparison here only.
        measured = myPlugin->measureAmbient(&lux) == 0;
    } else {
        return {};
    }
    if (!measured) {
        myLog.print("failed measureAmbient\n");
        return {};
    }
    myLog.print("returning lux=%f\n", lux);
    std::ostringstream text;
    // The stream's default format keeps six significant digits: 1234.567 becomes "1234.57".
    text << lux;
    return text.str();
}

// Shares ownership of the driver but keeps the plug-in as a plain pointer, so the plug-in must
// outlive its use here. Either may be null.
void QVLCalibratorPrivate::setSensor(std::shared_ptr<instrument> driver, UUPluginInstrument* plugin)
{
    myDriver = std::move(driver);
    myPlugin = plugin;
    // With both gone, the shared measurementSensor must not keep pointing at the old ones. A new
    // sensor is handed to it in startMeasurements.
    if (!myDriver && !myPlugin) {
        measurementSensor::instance().setDriver(nullptr);
        measurementSensor::instance().setSensor(nullptr);
    }
}





} // namespace orvane
