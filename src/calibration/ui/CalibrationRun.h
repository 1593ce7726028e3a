#pragma once

// The viewer's calibration run: CONTINUE of the calibrate dialog calibrates
// or validates the selected display on a thread of its own. The run checks
// the display's connection, steps the calibrator's measurement set-up (the
// sensor dialog when the sensor must be calibrated), watches the
// measurement until it completes or fails, and closes: alerts, the
// validation report, the booth, the colour space reset.
//
// Ownership: the thread keeps the run, the viewer and the dialogs alive
// until it ends; the process's list of runs keeps each weakly, so that a
// viewer's teardown and a quit end every run by the run's own way out, as a
// Cancel does (cancelRuns), and see it end (runsUnderWay) before the
// calibrator, its patch and the viewer go. The main loop never waits for a
// run: its passes look again until the run has ended or, past their bound,
// leave it behind (leaveRuns); a run left behind hands the viewer and the
// dialogs to the main loop as it ends, so the viewer never goes on a run's
// thread. No run starts for a viewer whose teardown has begun (launch).
// Threads: setupParameters on the thread that dispatched the
// launch, the viewer's UI thread; the rest on the run's thread. The status
// record is read and written under its lock. What the run changes of the
// viewer's UI (the dialogs, the alerts, the report, the light) and what it
// reads of the viewer's state at its end is handed to the viewer's UI
// thread in the run's order (onUIThread); the run ends once that thread has
// taken all of it, so the next run starts after this one's end shows. Every
// wait polls the viewer's abort flag and keepRunning, and whether the
// calibrator it was made with is still there (its serial); every exit
// resumes the viewer's interaction.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ThreadedTask.h"

namespace orvane {

class CalibrationUI;
class qvlLayerMaster;
class qvlViewer;

class ovViewerCalibrationThread : public ovThreadedTask {
public:
    ovViewerCalibrationThread(std::shared_ptr<qvlViewer> viewer, std::shared_ptr<CalibrationUI> ui);
    ~ovViewerCalibrationThread() override;

    /// Reads the dialog's choices, stores and applies them; false without a viewer.
    bool setupParameters(bool validation);
    /// Starts the thread; the run keeps itself until it ends. False when no
    /// thread runs it: the system made none, or the teardown of the run's
    /// viewer has begun (said in the log; the caller tells the user).
    static bool launch(const std::shared_ptr<ovViewerCalibrationThread>& run);
    /// Whether a run was launched or runs and has not ended yet.
    static bool anyRunning();
    /// Asks every run of `viewer` (every run: null) to end as a Cancel does:
    /// the calibrator's set-up or measurement is cancelled (the patch closes,
    /// the display's video table goes back, the status says "cancelled"),
    /// the run is asked to exit and its questions to the main loop are
    /// dropped. Returns at once. The main loop.
    static void cancelRuns(const qvlViewer* viewer);
    /// The names of the runs of `viewer` (every run: null) still in their
    /// body, those left behind aside. Any thread.
    static std::vector<std::string> runsUnderWay(const qvlViewer* viewer);
    /// Leaves those runs to end by themselves: each hands the viewer and the
    /// dialogs it holds to the main loop as it ends. Their names. Any thread.
    static std::vector<std::string> leaveRuns(const qvlViewer* viewer);

    /// The whole run (watchCalibrationProcess_threaded).
    int run() override;
    /// Waits with a live patch window (sleepPainting).
    void sleep(int milliseconds) override;
    bool keepRunning() override { return ovThreadedTask::keepRunning(); }

    bool checkDisplayConnection();
    /// 0 set up, 2 stop.
    int onSetupResult();
    /// 0 go on, 2 cancelled or ended; a cancel ends the calibrator's set-up too.
    int promptSensorPosition();
    void watchCalibrationProcessHandler();
    /// text = `text`, requested cleared, updated set.
    void setStatus(const std::string& text);

    bool watching = false;
    bool failed = false;

protected:
    /// The run may go on: no abort, no exit asked, its calibrator still there.
    bool mayGoOn();
    /// The calibrator the run was made with has been destroyed (or replaced):
    /// the run ends as at a cancel. Never for a run made without one.
    bool calibratorGone();
    std::string statusText();
    void setStatusText(const std::string& text);
    /// Hands a change of the viewer's UI to the viewer's UI thread, after
    /// the ones handed before (at once on that thread); for a viewer that
    /// had no view when the run was made, to the main loop, which owns such
    /// a viewer (or to the view's UI thread, if it has one by then); dropped
    /// once the viewer, the dialogs or the view have gone.
    void onUIThread(std::function<void(qvlViewer&, CalibrationUI&)> change);
    void setSetupText(const std::string& text);
    void alert(const std::string& message, int width, int height, const std::string& action = {});
    void removeCalibrateDialog();
    void closeCompletedRun();

    std::shared_ptr<qvlViewer> myViewer;
    std::shared_ptr<CalibrationUI> myUI;
    bool myValidation = false;

private:
    /// Returns once the UI thread has taken every change handed so far (or
    /// dropped it with the view), or when an exit is asked.
    void waitForUIThread();
    /// The body's last step: a run left behind hands its holds to the main loop.
    void endBody();
    /// In its body, and not left behind.
    bool underWay();

    std::shared_ptr<ovViewerCalibrationThread> mySelf;
    /// The viewer as the run was made, to match it against a teardown's:
    /// myViewer is the run's thread's, and goes before the run does.
    const qvlViewer* const myViewerKey;
    /// Under myEndLock: the body has ended; the run was left behind.
    std::mutex myEndLock;
    bool myBodyEnded = false;
    bool myLeftBehind = false;
    /// The viewer's layout master as the run was made; none: a viewer
    /// without a view, whose changes are made at once.
    std::weak_ptr<qvlLayerMaster> myLayoutMaster;
    bool myViewless = true;
    /// Counted among the runs under way (by launch, else by run itself).
    std::atomic<bool> myCounted{false};
    /// The calibrator's serial as the run was made (or began); 0: none.
    std::uint64_t myCalibratorSerial = 0;
};

/// The command's profile name: ', " and , (the command syntax has no
/// escape) become "_".
std::string reportCommandName(const std::string& name);

} // namespace orvane
