/*
 * Carries out a calibration or validation on its own thread, from the dialog's settings to the
 * final alert or report. setupParameters first stores the choices on the launching thread; launch
 * then counts, lists and starts the run, whose body checks the display, goes through the sensor
 * set-up and polls the measurement until it ends. The steps exchange state through the viewer's
 * calibrationRun record, under its lock, and changes to the dialogs are posted to the UI thread.
 * On teardown, cancelRuns asks runs to stop and leaveRuns gives up on those still going, which
 * then hand back their viewer.
 */
#include "calibration/ui/CalibrationRun.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/CalibrationStatus.h"
#include "calibration/ui/CalibrationUI.h"
#include "foundation/ApplicationServices.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/NamedLogger.h"
#include "foundation/Path.h"
#include "markup/UIGroup.h"
#include "session/ViewerParameters.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerAbort.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/Buttons.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// The channel is made at the first call, and the language guarantees that this happens once even
// if two threads log at the same time.
const myLogger& calibratorLog()
{
    static const myLogger channel = detail::namedLogger("calSDK");
    return channel;
}

// The chosen row's text; none without a choice (the label then shows the
// combo's prompt, which names no plug-in).
std::optional<std::string> comboText(const std::shared_ptr<qvlUIGroup>& group, const std::string& id)
{
    const auto combo = group ? std::dynamic_pointer_cast<qvlUIObjectComboBox>(group->getObject(id)) : nullptr;
    const auto item = combo ? combo->getSelectedItem() : nullptr;
    if (!item) return std::nullopt;
    return item->getText();
}

// An empty result means that the dialog has no such button, which differs from "not selected": the
// caller then keeps the setting it already has.
std::optional<bool> buttonSelected(const std::shared_ptr<qvlUIGroup>& group, const std::string& id)
{
    const auto button = group ? std::dynamic_pointer_cast<qvlUIObjectButton>(group->getObject(id)) : nullptr;
    if (!button) return std::nullopt;
    return button->isSelected();
}

// Launched runs and runs under way; one calibrator serves them all.
std::atomic<int> theRunsUnderWay{0};

// Every run launched, held weakly: a teardown ends those still there.
// Never destroyed: a run may end while the process exits.
std::mutex& theRunsLock = *new std::mutex;
std::vector<std::weak_ptr<ovViewerCalibrationThread>>& theRuns =
    *new std::vector<std::weak_ptr<ovViewerCalibrationThread>>;

// The UI thread's steps of the run, on the viewer they are handed.

void showRunAlert(qvlViewer& viewer, const std::string& message, int width, int height,
                  const std::string& action)
{
    viewer.layout().showAlertDialog(message, "Orvane", width, height, -1, -1, translateString("OK"), action);
}

// The end of a completed run: the alert or the report, the booth, the
// colour space reset. Its choices follow the viewer's state as it is now.
void endCompletedRun(qvlViewer& viewer, CalibrationUI& ui, bool validation)
{
    const std::int32_t selected = viewer.currentDisplayIndex;
    const RolePermissions* role = viewer.getRolePermissions();
    const bool booths = role && role->CanConnectViewbooth;
    // This case ends early: no report is shown, the booth is not turned on and the colour space is
    // not reset. The flag is cleared so that the next completed run takes the normal way.
    if (viewer.menuState[0]) {
        calibratorLog().print("createOKAlert=calibration complete\n");
        viewer.menuState[0] = false;
        showRunAlert(viewer, "calibration completed.\n Switching back to proof profile.", 280, 130,
                     "toggleSwitchProofWhitePoint()");
        return;
    }
    const auto exportReport = [&](bool selfCalibrated) {
        // Without a status entry there is no profile to name.
        const std::optional<calibrationStatusEntry> entry =
            ui.findCalibrationStatus(selected < 0 ? 0 : selected);
        // The report counts as self-calibrated only if the caller allows it and the display's
        // entry says so; without an entry it is shown as not self-calibrated and nothing is
        // exported.
        ui.showValidationReport(selfCalibrated && entry && entry->selfCalibrated);
        if (!entry) return;
        const std::string name = entry->selfCalibrated && selfCalibrated
                                     ? translateString("Self Calibrated / Internal Profile")
                                     : myPath(entry->desiredProfilePath).fileName();
        // The name stands between single quotes in the command, so a quote or comma in it would
        // break the argument list; reportCommandName replaces these first.
        sendCalibratorCommand("exportReport(false, true, '" + reportCommandName(name) + "');");
    };
    // A validation stops here: it changes neither the booth nor the colour space, and it shows
    // nothing at all when the report is switched off.
    if (validation) {
        if (viewer.config.showReport) exportReport(true);
        return;
    }
    // The counterpart of turnViewBoothOff in setupParameters, under the same permission.
    if (booths) sendCalibratorCommand("turnViewBoothOn()");
    if (viewer.config.showReport) {
        exportReport(false);
    } else {
        calibratorLog().print("createOKAlert=calibration complete\n");
        showRunAlert(viewer, "calibration complete", 280, 120, {});
    }
    if (const ViewerInstancePtr instance = viewer.getViewerInstance())
        instance->sendToWidget("~stopEverything()~resetColorSpace(" + std::to_string(selected) + ")", "");
}

} // namespace

// Replaces one byte by one byte, so the length stays: "Lab's A,B" becomes "Lab_s A_B". The three
// characters are ASCII, so multi-byte UTF-8 characters are not cut.
std::string reportCommandName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe)
        if (c == '\'' || c == '"' || c == ',') c = '_';
    return safe;
}

// myViewerKey keeps the viewer's bare address for comparisons, because endBody may move myViewer
// away while other threads still ask whose run this is.
ovViewerCalibrationThread::ovViewerCalibrationThread(std::shared_ptr<qvlViewer> viewer,
                                                     std::shared_ptr<CalibrationUI> ui)
    : myViewer(std::move(viewer)), myUI(std::move(ui)), myViewerKey(myViewer.get())
{
    setName("ovViewerCalibrationThread");
    // The serial ties the run to the calibrator present now; calibratorGone compares it later. A
    // value of 0 means none was known, and run() then reads it again.
    myCalibratorSerial = uiCalibrator()->serial();
    // Made on the viewer's UI thread (or before the viewer has a view).
    if (const std::shared_ptr<qvlLayerMaster> master =
            myViewer ? myViewer->layout().layerMaster() : nullptr) {
        // Kept apart from the viewer so that onUIThread can post without asking the layout on the
        // run's thread.
        myLayoutMaster = master;
        myViewless = false;
    }
}

ovViewerCalibrationThread::~ovViewerCalibrationThread() = default;

bool ovViewerCalibrationThread::launch(const std::shared_ptr<ovViewerCalibrationThread>& run)
{
    if (!run) return false;
    // The teardown cancelled the viewer's runs already: one started now
    // would reach the viewer and the calibrator as they go.
    if (run->myViewerKey && viewerTeardownBegun(run->myViewerKey)) {
        calibratorLog().print("no %s starts: its viewer is being taken down\n", run->getName().c_str());
        return false;
    }
    // Counted before the thread starts, so anyRunning is true at once and a second start is turned
    // away. The exchange makes sure that one run adds one, although run() has the same step.
    if (!run->myCounted.exchange(true)) ++theRunsUnderWay;
    // The run owns itself until run() takes this reference over, so the caller may drop its own
    // pointer right after the launch.
    run->mySelf = run;
    {
        std::lock_guard hold(theRunsLock);
        std::erase_if(theRuns, [](const std::weak_ptr<ovViewerCalibrationThread>& r) { return r.expired(); });
        theRuns.push_back(run);
    }
    if (run->start()) return true;
    // With no thread to take the reference over, the run would own itself for good; the reference
    // and the count are both taken back.
    run->mySelf.reset();
    if (run->myCounted.exchange(false)) --theRunsUnderWay;
    return false;
}

bool ovViewerCalibrationThread::anyRunning()
{
    return theRunsUnderWay.load() > 0;
}

namespace {

// The live runs that `pick` takes, under the list's lock.
std::vector<std::shared_ptr<ovViewerCalibrationThread>> runsWhere(
    const std::function<bool(ovViewerCalibrationThread&)>& pick)
{
    // The strong pointers keep the chosen runs alive after the lock is released. `pick` is called
    // with the list's lock held and may take a run's end lock, so code holding an end lock must
    // not ask for the list's lock.
    std::vector<std::shared_ptr<ovViewerCalibrationThread>> runs;
    std::lock_guard hold(theRunsLock);
    for (const std::weak_ptr<ovViewerCalibrationThread>& each : theRuns)
        if (std::shared_ptr<ovViewerCalibrationThread> run = each.lock())
            if (pick(*run)) runs.push_back(std::move(run));
    return runs;
}

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<ovViewerCalibrationThread>>& runs)
{
    std::vector<std::string> names;
    for (const std::shared_ptr<ovViewerCalibrationThread>& run : runs) names.push_back(run->getName());
    return names;
}

} // namespace

// False as soon as the body has ended or the run was left behind, whichever comes first, even if
// the thread itself is still finishing.
bool ovViewerCalibrationThread::underWay()
{
    std::lock_guard hold(myEndLock);
    return !myBodyEnded && !myLeftBehind;
}

// Only asks the runs to end and does not wait for them; null takes the runs of every viewer. Call
// runsUnderWay afterwards to see which are still going.
void ovViewerCalibrationThread::cancelRuns(const qvlViewer* viewer)
{
    const auto runs = runsWhere([viewer](ovViewerCalibrationThread& run) {
        return (!viewer || run.myViewerKey == viewer) && run.underWay();
    });
    if (runs.empty()) return;
    calibratorLog().print("ending %zu calibration run(s) as the viewer goes\n", runs.size());
    // The Cancel of the patch or of the sensor dialog: the calibrator ends
    // its set-up or measurement as cancelled, by its own way out.
    uiCalibrator()->cancelSetup();
    for (const std::shared_ptr<ovViewerCalibrationThread>& run : runs) {
        // Sets the request that mayGoOn and the loops test. The pending main-thread calls are
        // found by the run's address, the same key that run() gives to setMainThreadAsker.
        run->exit();
        // A question the run waits on would keep it: the main loop is here.
        dropMainThreadCalls(run.get());
    }
}

std::vector<std::string> ovViewerCalibrationThread::runsUnderWay(const qvlViewer* viewer)
{
    return namesOf(runsWhere([viewer](ovViewerCalibrationThread& run) {
        return (!viewer || run.myViewerKey == viewer) && run.underWay();
    }));
}

// Marks the matching runs as left behind and returns their names. A second call does not return
// the same run again.
std::vector<std::string> ovViewerCalibrationThread::leaveRuns(const qvlViewer* viewer)
{
    return namesOf(runsWhere([viewer](ovViewerCalibrationThread& run) {
        if (viewer && run.myViewerKey != viewer) return false;
        // Test and mark happen under one hold of the lock. So either the run has ended already and
        // is not listed, or its endBody is sure to see the mark and hand the viewer over.
        std::lock_guard hold(run.myEndLock);
        if (run.myBodyEnded || run.myLeftBehind) return false;
        run.myLeftBehind = true;
        return true;
    }));
}

void ovViewerCalibrationThread::endBody()
{
    std::shared_ptr<qvlViewer> viewer;
    std::shared_ptr<CalibrationUI> ui;
    {
        // In the usual case only the flag is set and the members stay. For a run left behind they
        // are moved out under the lock but released after it, so no destructor runs while the lock
        // is held.
        std::lock_guard hold(myEndLock);
        myBodyEnded = true;
        if (!myLeftBehind) return;
        viewer = std::move(myViewer);
        ui = std::move(myUI);
    }
    // Nobody waits for this run any more: the viewer and its dialogs, which
    // the teardown let go of, would otherwise go with it, here; past the
    // browser's shutdown they stay to the process's end.
    letGoOnMainThread([viewer = std::move(viewer), ui = std::move(ui)] {});
}

// ---- the status record ------------------------------------------------------------

std::string ovViewerCalibrationThread::statusText()
{
    myMutexLock hold(myViewer->calibrationRun.lock);
    return myViewer->calibrationRun.text;
}

// Changes the text alone and leaves both flags as they are, unlike setStatus.
void ovViewerCalibrationThread::setStatusText(const std::string& text)
{
    myMutexLock hold(myViewer->calibrationRun.lock);
    myViewer->calibrationRun.text = text;
}

// Stores an answer. `first` says that a question is open and `second` that an answer waits to be
// read, so an answer closes the one and raises the other.
void ovViewerCalibrationThread::setStatus(const std::string& text)
{
    myMutexLock hold(myViewer->calibrationRun.lock);
    myViewer->calibrationRun.text = text;
    myViewer->calibrationRun.first = false;
    myViewer->calibrationRun.second = true;
}

// Asked at the top of each polling pass. It logs the reason for stopping but cleans nothing up;
// removing the dialogs is left to the caller.
bool ovViewerCalibrationThread::mayGoOn()
{
    const bool aborted = getViewerAbortFlag();
    if (aborted || !keepRunning()) {
        getLogger().print("the run ends: %s\n", aborted ? "the viewer stopped everything" : "exit asked");
        return false;
    }
    if (calibratorGone()) {
        getLogger().print("the run ends: its calibrator has gone\n");
        return false;
    }
    return true;
}

bool ovViewerCalibrationThread::calibratorGone()
{
    // If the run began under serial 3 and the current calibrator reports 4, its own is gone. With
    // 0 remembered there is nothing to compare, and the answer is false.
    return myCalibratorSerial != 0 && uiCalibrator()->serial() != myCalibratorSerial;
}

// ---- the UI steps ------------------------------------------------------------------

void ovViewerCalibrationThread::onUIThread(std::function<void(qvlViewer&, CalibrationUI&)> change)
{
    // Weakly: a change left for a closed viewer keeps neither it nor its dialogs.
    std::function<void()> task = [viewer = std::weak_ptr<qvlViewer>(myViewer),
                                  ui = std::weak_ptr<CalibrationUI>(myUI), change = std::move(change)] {
        // Both are locked for the length of the change, so neither can be destroyed in the middle
        // of it; if one has gone already, the change is skipped.
        const std::shared_ptr<qvlViewer> v = viewer.lock();
        const std::shared_ptr<CalibrationUI> u = ui.lock();
        if (v && u) change(*v, *u);
    };
    if (myViewless) {
        // A viewer without a view is the main loop's, its record too
        // (qvlViewerInstance::recordOwner): the change is made there, never
        // on this thread beside the main loop, which may open a proof in the
        // viewer meanwhile. A view made since has the change on its UI thread.
        runOnMainThread([viewer = std::weak_ptr<qvlViewer>(myViewer), task = std::move(task)]() mutable {
            const std::shared_ptr<qvlViewer> v = viewer.lock();
            if (const std::shared_ptr<qvlLayerMaster> master = v ? v->layout().layerMaster() : nullptr)
                master->runOnUIThread(std::move(task));
            else
                task();
        });
        return;
    }
    // If the layer master has gone, the change is dropped without a sign, so callers must not
    // count on it having run.
    if (const std::shared_ptr<qvlLayerMaster> master = myLayoutMaster.lock())
        master->runOnUIThread(std::move(task));
}

// Blocks the run until its earlier UI changes are done or discarded. An exit request ends the wait
// too, as a closing UI thread may not take the queue any further.
void ovViewerCalibrationThread::waitForUIThread()
{
    // Set as the last hold of the marker goes: once the UI thread ran it,
    // or once its master let its queue go.
    class Marker {
    public:
        explicit Marker(std::shared_ptr<std::atomic<bool>> taken) : myTaken(std::move(taken)) {}
        ~Marker() { *myTaken = true; }
        Marker(const Marker&) = delete;
        Marker& operator=(const Marker&) = delete;

    private:
        std::shared_ptr<std::atomic<bool>> myTaken;
    };
    // The flag is shared because the marker may outlive this function when the wait is left early.
    // The marker itself sits in a shared pointer, since std::function needs copyable captures and
    // only the last copy may set the flag.
    const auto taken = std::make_shared<std::atomic<bool>>(false);
    // Handed after everything else, so it is taken after everything else.
    onUIThread([marker = std::make_shared<Marker>(taken)](qvlViewer&, CalibrationUI&) {});
    while (!*taken && keepRunning())
        ovThreadedTask::sleep(10);
}

void ovViewerCalibrationThread::setSetupText(const std::string& text)
{
    // The text is captured by value, because the change runs later, when the caller's string may
    // be gone.
    onUIThread([text](qvlViewer&, CalibrationUI& ui) { ui.setCalibrationSetupText(text); });
}

void ovViewerCalibrationThread::alert(const std::string& message, int width, int height, const std::string& action)
{
    onUIThread([message, width, height, action](qvlViewer& viewer, CalibrationUI&) {
        showRunAlert(viewer, message, width, height, action);
    });
}

void ovViewerCalibrationThread::removeCalibrateDialog()
{
    onUIThread([](qvlViewer&, CalibrationUI& ui) { ui.removeCalibrateDialog(); });
}

// ---- set-up on the launching thread --------------------------------------------

bool ovViewerCalibrationThread::setupParameters(bool validation)
{
    if (!myViewer) return false;
    myValidation = validation;
    myUI->setCalibrationSetupText(translateString("Setting up Parameters..."));
    viewerConfig& config = myViewer->config;
    // Only controls that exist and have a choice overwrite the configuration; otherwise the last
    // stored value stays. A validation does not touch the display plug-in.
    if (const std::shared_ptr<qvlUIGroup> dialog = myViewer->findUIGroup("calibrate")) {
        if (!validation)
            if (const auto text = comboText(dialog, "displayPluginsCombo")) config.lastDisplayPlugin = *text;
        if (const auto text = comboText(dialog, "sensorPluginsCombo")) config.lastSensorPlugin = *text;
        if (const auto on = buttonSelected(dialog, "showReport")) config.showReport = *on;
        if (const auto on = buttonSelected(dialog, "maskOver")) config.maskOver = *on;
    }
    config.save(false, false);
    // Has to follow the reading of the dialog, because it builds the run's settings from the
    // configuration just filled.
    myUI->applyCalibrationSettings();
    uiCalibrator()->setMaskOver(config.maskOver);
    const RolePermissions* role = myViewer->getRolePermissions();
    const bool booths = role && role->CanConnectViewbooth;
    if (booths) sendCalibratorCommand("turnViewBoothOff()");
    const ViewerParameters* proof = myViewer->proofParameters();
    // The booth buttons change only if the proof requires calibration, the role may connect
    // booths, and the proof names a booth: a non-empty code, or a connection that is neither empty
    // nor "None".
    if (proof && proof->requireCalibration && booths) {
        const std::string connection = proof->getBoothConnection();
        if (!proof->getViewBoothCode().empty() || (connection != "None" && !connection.empty()))
            myViewer->setBoothButtons(2);
    }
    return true;
}

// ---- the run ---------------------------------------------------------------------

int ovViewerCalibrationThread::run()
{
    // The run keeps itself until its last step.
    const std::shared_ptr<ovViewerCalibrationThread> keep = std::move(mySelf);
    // Its questions to the main loop are its own: a teardown drops them
    // before it waits for the run.
    setMainThreadAsker(this);
    // These guards are destroyed in reverse order on every way out: first endBody, then the
    // running count, then the asker, and `keep` last. The run object therefore exists until all of
    // them have finished.
    struct Asked {
        ~Asked() { setMainThreadAsker(nullptr); }
    } asked;
    // Does nothing after launch, which has counted the run already; it counts a run whose thread
    // was started in another way.
    if (!myCounted.exchange(true)) ++theRunsUnderWay;
    struct Ended {
        std::atomic<bool>& counted;
        ~Ended()
        {
            if (counted.exchange(false)) --theRunsUnderWay;
        }
    } ended{myCounted};
    // Before the run counts as ended: whoever sees it ended may let go of
    // the viewer and the calibrator.
    struct BodyEnd {
        ovViewerCalibrationThread& run;
        ~BodyEnd() { run.endBody(); }
    } bodyEnd{*this};
    if (!myViewer) return 0;
    if (myCalibratorSerial == 0) myCalibratorSerial = uiCalibrator()->serial();
    calibratorLog().print("the viewer's %s run starts\n", myValidation ? "validation" : "calibration");
    const ViewerInstancePtr instance = myViewer->getViewerInstance();
    if (instance) instance->suspendViewerInteraction();
    // The steps sit in a lambda so that each early return still reaches the wait and the resume
    // below; returning from run() itself would leave the viewer suspended.
    [&] {
        if (!checkDisplayConnection()) return;
        setSetupText(translateString("Checking Sensor Connection..."));
        if (onSetupResult() != 0) return;
        calibratorLog().print("removing dialog...\n");
        // The set-up is through, so the dialog goes before the measurement is watched. This is
        // posted, not done here, and the pause gives the UI thread time for it.
        onUIThread([](qvlViewer& viewer, CalibrationUI&) { viewer.removeGroup("calibrate"); });
        sleep(300);
        calibratorLog().print("removing dialog...after\n");

        calibratorLog().print("watchCalibrationProcess_threaded\n");
        sleep(10);
        calibratorLog().print("watchCalibrationProcess_threaded after yeild\n");
        watching = true;
        failed = false;
        // The handler clears `watching` when the measurement reports an end. The other three
        // conditions leave the loop with it still set, which is how the code below tells an
        // interrupted run from a finished one.
        while (watching && !getViewerAbortFlag() && !calibratorGone() && !isExitRequested()) {
            watchCalibrationProcessHandler();
            sleep(20);
        }
        calibratorLog().print("watchCalibrationProcess_threaded done\n");
        // A watch left early (the viewer or the calibrator goes) is no completed run.
        if (getViewerAbortFlag() || watching)
            removeCalibrateDialog();
        else if (!failed)
            closeCompletedRun();
    }();
    // Interaction comes back only after the dialogs' last changes were taken, so the user does not
    // get at a viewer that is still being changed.
    waitForUIThread();
    if (instance) instance->resumeViewerInteraction();
    return 0;
}

// True lets the run go on; on false the dialog has been asked to close. The record is cleared
// first, or an answer from the previous run could be read as this one's.
bool ovViewerCalibrationThread::checkDisplayConnection()
{
    {
        myMutexLock hold(myViewer->calibrationRun.lock);
        myViewer->calibrationRun.text.clear();
        myViewer->calibrationRun.first = myViewer->calibrationRun.second = false;
    }
    // A validation does not set the display up, so it goes straight to the sensor.
    if (myValidation) return true;
    setSetupText(translateString("Checking Display Connection..."));
    const std::shared_ptr<CalibrationCalibrator> calibrator = uiCalibrator();
    calibrator->startDisplayConnectionCheck();
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (!mayGoOn()) {
            removeCalibrateDialog();
            return false;
        }
        bool ask = false;
        {
            myMutexLock hold(myViewer->calibrationRun.lock);
            // A new question is put only when none is open and no answer waits. The calibrator is
            // called after the lock is released, because setStatus takes the same lock.
            if (!myViewer->calibrationRun.second && !myViewer->calibrationRun.first) {
                myViewer->calibrationRun.first = true;
                ask = true;
            }
        }
        if (ask) {
            if (const std::optional<std::string> text = calibrator->setupStatusText())
                setStatus(*text);
            else {
                // Nothing to read yet: ask again on the next pass.
                myMutexLock hold(myViewer->calibrationRun.lock);
                myViewer->calibrationRun.first = false;
            }
        }
        sleep(100);
        // After 300 seconds the dialog is closed and any waiting answer discarded, but the check
        // does not end: the clock restarts and the loop asks on, until an answer, an abort or an
        // exit comes.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(300)) {
            {
                myMutexLock hold(myViewer->calibrationRun.lock);
                myViewer->calibrationRun.second = false;
            }
            removeCalibrateDialog();
            getLogger().print("Monitor connection is timing out...lets give it more time\n");
            start = std::chrono::steady_clock::now();
        }
        std::string text;
        bool updated = false;
        {
            myMutexLock hold(myViewer->calibrationRun.lock);
            updated = myViewer->calibrationRun.second;
            text = myViewer->calibrationRun.text;
        }
        if (!updated) continue;
        // Taking the answer back while no question is open makes the next pass ask again, so
        // "connecting" is polled about every 100 ms.
        if (text == "connecting") {
            myMutexLock hold(myViewer->calibrationRun.lock);
            myViewer->calibrationRun.second = false;
        } else if (text == "error") {
            {
                myMutexLock hold(myViewer->calibrationRun.lock);
                myViewer->calibrationRun.second = false;
            }
            removeCalibrateDialog();
            alert("Monitor connection error.\nSelect the Monitor type compatible with this display.\nCheck the "
                  "connection(s).",
                  300, 120);
            return false;
        } else if (text == "connected") {
            break;
        }
    }
    myMutexLock hold(myViewer->calibrationRun.lock);
    myViewer->calibrationRun.second = false;
    return true;
}

// Returns 0 when the set-up is complete and 2 when the run has to end, with the dialog's removal
// already posted. Each round asks the calibrator for one step and acts on the text it leaves in
// the record.
int ovViewerCalibrationThread::onSetupResult()
{
    {
        myMutexLock hold(myViewer->calibrationRun.lock);
        myViewer->calibrationRun.text.clear();
        myViewer->calibrationRun.first = myViewer->calibrationRun.second = false;
    }
    const std::shared_ptr<CalibrationCalibrator> calibrator = uiCalibrator();
    for (;;) {
        // An abort or an exit ends the set-up.
        if (!mayGoOn()) {
            removeCalibrateDialog();
            return 2;
        }
        bool ask = false;
        {
            myMutexLock hold(myViewer->calibrationRun.lock);
            if (!myViewer->calibrationRun.second && !myViewer->calibrationRun.first) {
                myViewer->calibrationRun.text.clear();
                myViewer->calibrationRun.first = true;
                ask = true;
            }
        }
        if (ask) {
            calibratorLog().print("set-up step asked\n");
            // Called without the record's lock, so that other threads can read and write the
            // status for as long as the step takes.
            const CalibrationCalibrator::SetupStep step = calibrator->setupMeasurementProcess(*this);
            calibratorLog().print("set-up step: code %d, kind %d\n", step.code, step.prompt);
            // A step asked as the calibrator went has no answer to show.
            if (calibratorGone()) {
                getLogger().print("the run ends: its calibrator has gone\n");
                removeCalibrateDialog();
                return 2;
            }
            std::string result;
            // Code 0 with kind 0 asks the user to place the sensor; code 0 with another kind gives
            // an empty text, which means "ask for the next step". Code -1 passes on the
            // calibrator's message, and any other code is success.
            if (step.code == 0)
                result = step.prompt == 0 ? "position sensor" : std::string();
            else if (step.code == -1)
                result = step.text;
            else
                result = "success";
            setSetupText(result);
            setStatus(result);
        }
        sleep(20);
        // Read back from the record and not from `result`, since another thread may have changed
        // the text meanwhile.
        const std::string text = statusText();
        if (text == "position sensor") {
            {
                myMutexLock hold(myViewer->calibrationRun.lock);
                myViewer->calibrationRun.second = false;
            }
            const int r = promptSensorPosition();
            // On 0 the prompt has emptied the text and both flags are down, so the next pass asks
            // the calibrator for the following step.
            if (r != 0) return r;
            continue;
        }
        if (!text.empty()) {
            {
                myMutexLock hold(myViewer->calibrationRun.lock);
                myViewer->calibrationRun.second = false;
            }
            // Any text left over at this point, other than "success", is treated as an error
            // message and shown to the user as it stands.
            if (text == "success") return 0;
            debugPrint(stderr, "createOKAlert calibrationSync().mProcessStatus from setupMeasurementProcess=%s\n",
                       text.c_str());
            removeCalibrateDialog();
            alert(text, 340, 120);
            return 2;
        }
        myMutexLock hold(myViewer->calibrationRun.lock);
        myViewer->calibrationRun.second = false;
    }
}

// Returns 0 to continue and 2 to end. The dialog and this thread talk through the status text
// alone: the wait lasts as long as it reads "position sensor".
int ovViewerCalibrationThread::promptSensorPosition()
{
    onUIThread([](qvlViewer&, CalibrationUI& ui) { ui.openCalibrateSensorDialog(); });
    // A run that ends here leaves no set-up half done for the next run: the
    // display has not been touched yet.
    const auto endRun = [this] {
        uiCalibrator()->cancelSetup();
        removeCalibrateDialog();
        return 2;
    };
    while (statusText() == "position sensor") {
        if (!mayGoOn()) {
            onUIThread([](qvlViewer&, CalibrationUI& ui) { ui.removeCalibrateSensorDialog(); });
            return endRun();
        }
        sleep(50);
    }
    // The dialog's CANCEL.
    if (statusText() == "cancelled") {
        calibratorLog().print("the sensor prompt was cancelled: the run ends\n");
        return endRun();
    }
    // The emptied text tells onSetupResult that this prompt has been dealt with.
    setStatusText("");
    return 0;
}

// One pass of the watch. An empty text means that the measurement goes on; "completed" ends it
// well, and any other text is shown as the error that ended it.
void ovViewerCalibrationThread::watchCalibrationProcessHandler()
{
    if (!getViewerAbortFlag()) {
        std::string text = uiCalibrator()->measurementError().value_or(std::string());
        myMutexLock hold(myViewer->calibrationRun.lock);
        myViewer->calibrationRun.text = text;
        myViewer->calibrationRun.first = true;
    }
    const std::string text = statusText();
    {
        myMutexLock hold(myViewer->calibrationRun.lock);
        myViewer->calibrationRun.second = false;
    }
    if (text.empty()) return;
    // Cleared for success and failure alike; `failed` tells run() which it was, so that a failure
    // already reported here does not get the completion alert as well.
    watching = false;
    if (text == "completed") {
        onUIThread([](qvlViewer&, CalibrationUI& ui) { ui.updateCalibrateButtonLight(); });
        failed = false;
        return;
    }
    onUIThread([](qvlViewer& viewer, CalibrationUI&) {
        if (const std::shared_ptr<qvlUIGroup> dialog = viewer.findUIGroup("calibrate"))
            dialog->mVisibleState = false;
    });
    removeCalibrateDialog();
    calibratorLog().print("createOKAlert calibrationSync().mProcessStatus from watchCalibrationProcessHandler=%s\n",
                          text.c_str());
    alert(text, 280, 120);
    failed = true;
}

void ovViewerCalibrationThread::closeCompletedRun()
{
    // `validation` is copied into the change, because the run may be gone by the time the UI
    // thread takes it.
    onUIThread([validation = myValidation](qvlViewer& viewer, CalibrationUI& ui) {
        endCompletedRun(viewer, ui, validation);
    });
}

// Turns the configuration, the proof and the dialog's mode into one settings record for the
// calibrator. setupParameters calls it before the run is launched.
void CalibrationUI::applyCalibrationSettings()
{
    viewerConfig& config = myViewer.config;
    bool recalibrate = false;
    if (const std::shared_ptr<qvlUIGroup> dialog = group("calibrate"))
        recalibrate = buttonSelected(dialog, "reCalibrate").value_or(false);
    // Written into the configuration itself, so the fallback "Other" stays there after this run.
    if (config.lastDisplayPlugin.empty()) config.lastDisplayPlugin = "Other";
    CalibrationCalibrator::RunSettings s;
    s.setDisplay = !validateMode;
    s.displayIndex = myViewer.currentDisplayIndex;
    s.displayPlugin = config.lastDisplayPlugin;
    s.sensorPlugin = config.lastSensorPlugin;
    // The recalibrate button is tested first and wins over validation mode: with it selected the
    // kind is 4 and a validation follows. Otherwise validation gives 2 without a second
    // validation, and a plain calibration gives 1 with one.
    if (recalibrate) s.processKind = 4, s.validateAfter = true;
    else if (validateMode) s.processKind = 2, s.validateAfter = false;
    else s.processKind = 1, s.validateAfter = true;
    s.proof = myViewer.proofParameters();
    // Without a proof the luminance is -1, and the gamma is still derived from it, so this line
    // has to come before the next.
    s.luminance = s.proof ? float(s.proof->getLuminanceTarget()) : -1.0f;
    s.gamma = gammaForLuminanceTarget(s.luminance);
    if (!validateMode) s.profilePath = myViewer.desiredProfileForDisplay(myViewer.currentDisplayIndex);
    calibratorLog().print("run settings: display driver '%s', sensor '%s'\n", s.displayPlugin.c_str(),
                          s.sensorPlugin.c_str());
    uiCalibrator()->applyRunSettings(s);
}

// Used for the run's pauses so that the patch is served while it waits; the whole pause is thus at
// least the time asked for. The base class's sleep needs its full name here, or this would call
// itself.
void ovViewerCalibrationThread::sleep(int milliseconds)
{
    uiCalibrator()->pumpPatch(10);
    ovThreadedTask::sleep(milliseconds);
}

} // namespace orvane
