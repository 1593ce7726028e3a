#pragma once

// The displays widget (kind "displays", "Displays Calibration"): on one
// chosen display it identifies the display, switches an EIZO display's
// self-calibration on with its target and schedule, runs one when the widget
// closes, switches and resets the observer-metamerism correction (OMI) and
// edits a white-point correction that goes into the display's video lookup
// table, kept per user and display in viewer.cfg.
//
// The EIZO operations and the lookup-table operations touch no control, so
// other parts of the program make a short-lived eizoWidget (make_shared, a
// display index and name, never opened) to read a display's self-calibration
// status or apply its stored correction.
//
// Threads: the main thread, except runSelfCalibration on the close path,
// which runs on a worker while the main thread waits; the two share only the
// finished flag and the message the worker leaves for the main thread, both
// under callMutex. A stop signal ends that wait (the worker then lets go of
// the widget on the main loop). No VALIDATE DISPLAY starts on a viewer whose
// teardown has begun. VALIDATE DISPLAY changes the viewer's record (its proof
// and config) only on the viewer's UI thread, through onViewerUIThread, and
// the run's end comes back to the main thread as the widget's action.
// While a calibration or validation runs (displayRunUnderWay) the widget
// leaves the display's video table alone.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/vendor/eizo/EizoLibrary.h"
#include "foundation/Mutex.h"
#include "viewer/DisplaySelfCalibration.h"
#include "viewer/ViewerConfig.h"
#include "widgets/WhitePointWheel.h"
#include "widgets/FloatingWidget.h"

namespace orvane {

class uiBuilder;

/// What the widget takes from the calibrator's exports (installed by the
/// program's start-up; unset members answer empty lists).
struct DisplaysWidgetPorts {
    std::function<std::vector<std::string>()> displays;
    std::function<std::vector<std::string>()> illuminants;
    /// The last validation's report lines, "key:value", numbers with that many digits.
    std::function<std::vector<std::string>(int precision)> validationReport;
};
void setDisplaysWidgetPorts(DisplaysWidgetPorts ports);
DisplaysWidgetPorts displaysWidgetPorts();

/// The "OV Report" folder of the program's data, with its trailing "/"
/// (computed once per run, not created).
std::string validationReportFolder();
/// Who starts "Find Report"'s opener with its words; empty: foundation's
/// startProgram (tests record it).
using ProgramStarter = std::function<void(const std::vector<std::string>& words)>;
void setProgramStarter(ProgramStarter starter);

/// A displays-combo text split at its last blank: the name before it and the
/// 0-based index from the 1-based number after it. Without a blank, or with
/// a last word that is not a number, the index is 0.
struct DisplayChoice {
    std::string name;
    int index = 0;
};
DisplayChoice parseDisplayChoice(const std::string& text);

/// A schedule as the V2 record carries it.
struct SelfCalibrationSchedule {
    int type = kEizoScheduleDaily;
    bool weekly = false;
    int weekday = 0; ///< 0 Sunday
    int hour = 0;
    int minute = 0;
};
/// The day and time combos' texts as a schedule; a time that names no hour
/// gives hour 0.
SelfCalibrationSchedule scheduleFromTexts(const std::string& day, const std::string& time);
EizoScheduleRecordV2 scheduleRecordV2(const SelfCalibrationSchedule& schedule);

/// The status texts of the library's records.
std::string formatSelfCalibrationSchedule(const EizoScheduleRecord& record, int type);
std::string formatSelfCalibrationScheduleV2(const EizoScheduleRecordV2& record, int type);
std::string formatSelfCalibrationDate(const EizoDateRecord& record);

/// The validation report's figures: the average and largest Delta of the
/// patches other than black and the primaries, and the white's MeasuredY.
struct ValidationFigures {
    float average = 0, maximum = 0, whiteLuminance = 0;
};
ValidationFigures readValidationFigures(const std::vector<std::string>& lines);

/// The twenty-four texts of the time combo, "Midnight" to "11PM".
const std::vector<std::string>& scheduleTimeTexts();
const std::vector<std::string>& scheduleDayTexts();

class eizoWidget : public floatingWidget {
public:
    explicit eizoWidget(std::shared_ptr<qvlViewerInstance> viewerInstance);
    ~eizoWidget() override;

    // -- the base's operations
    /// Saves viewer.cfg, then closes.
    void close() override;
    /// The five self-calibration settings into viewer.cfg; with start-on-close
    /// set, hides the window and waits for one self-calibration on a worker.
    void saveSettings() override;
    /// The server preferences query when a request is pending, else reselects.
    void onAsyncData(const std::string& reply) override;
    void buildUI() override;
    bool handleAction(const std::string& name, const std::vector<std::string>& arguments) override;
    void setSize(int width, int height) override;
    void buildContextMenu(int x, int y) override;
    void closeContextMenu() override;
    /// The displays combo's selected text through selectDisplay.
    virtual void reselectDisplay();

    // -- model and markup
    void selectDisplay(const std::string& text);
    void addWhitePointWheel(uiBuilder& builder);
    void requestServerPrefs();
    void onServerPrefsData(const std::string& text);
    /// The wheel's colour as gains on the display's table, kept as the display's entry.
    void applyWhitePoint();

    // -- EIZO self-calibration
    bool openEizoMonitor(bool withColourMode);
    bool selectCalibrationColorMode();
    bool connectSensor();
    bool setSelfCalibrationTarget();
    bool writeSelfCalibrationSchedule();
    /// One self-calibration now; sets the finished flag whatever happens.
    void runSelfCalibration();
    /// Out values: the caller sets lastRunOk true and the other two false.
    bool readSelfCalibrationStatus(std::string& status, std::string& schedule, bool& lastRunOk, bool& timeUnknown,
                                   bool& running);
    void setSelfCalibrationFinished(bool value);
    bool isSelfCalibrationFinished();
    /// Shows the message a self-calibration left (main thread).
    void showPendingMessage();
    /// "CG2420" and "CG2730" take the first generation's calls.
    bool isOlderModel() const;

    // -- video lookup table, white point and OMI
    void reloadDisplayProfileLut(bool resetWhitePoint);
    bool applyWhitePointToVideoLut(float red, float green, float blue, bool apply);
    /// 768 values in host order (red, green, blue), each swapped first when asked.
    void writeGammaRamp(const std::uint16_t* values, bool swapBytes);
    /// The toggle, then the display's table (profile, then the kept white
    /// when on); while a run is under way only the toggle.
    void setOMIToggle(bool on);
    void toggleOMI();
    void showWhitePointEditor(bool show);
    void enableSelfCalibrationControls(bool controls, bool toggle);
    void layoutWhitePointWheel();
    /// The three figures and their "(Passed)" / "(Failed)" texts, shown or hidden.
    void showValidationResults(bool show);
    /// VALIDATE DISPLAY: hands the viewer's UI thread the set-up of the
    /// viewer's proof and config and of the calibrator for a validation of
    /// the display, and the run's start on a thread of its own (main thread;
    /// at once when the main loop is the viewer's UI thread).
    void startValidationRun();
    /// Whether a display calibration or validation is under way (the
    /// viewer's, a displays widget's or the page's): it owns the video
    /// table until it ends. Any thread.
    static bool displayRunUnderWay();
    /// True, with a message box that says why, when a run is under way:
    /// `what` (the button's caption) then does nothing.
    bool refusedDuringRun(const std::string& what);
    /// "validate" and "doneConfiguration" (missing ones skipped).
    void enableValidateButtons(bool enabled);
    /// The run's end, posted by its thread: the buttons, the figures and the
    /// proof's own fields back (main thread).
    void finishValidationRun();
    /// A start the viewer's UI thread did not make (another run took the
    /// calibrator, or the viewer went): the buttons back (main thread).
    void validationRunNotStarted();
    /// The proof fields the run changed, put back once: handed to the
    /// viewer's UI thread, which owns the record (main thread).
    void restoreProofAfterValidation();
    void openReport();

    // -- state (the widget's fields; tests and the temporary users set them)
    void setDisplay(int index, const std::string& name)
    {
        displayIndex = index;
        displayName = name;
    }
    viewerConfig& getConfig() { return config; }
    /// The wheel's frame as top and bottom percent of the window.
    std::array<double, 2> wheelFrame() const;

    std::string displayName;
    bool selfCalibrationEnabled = false;
    bool eizoDeviceCreated = false;
    EizoHandle monitorHandle = 0;
    EizoHandle sensorHandle = 0;
    bool builtInSensorReady = false;
    bool swingSensorReady = false;
    bool startCalibrationOnClose = false;
    std::int32_t luminanceTarget = 160;
    std::string illuminant = "D50";
    std::string scheduleDay = "Daily";
    std::string scheduleTime = "Midnight";
    bool usesSelfCalibrationV2 = false;
    bool isEizoDisplay = false;
    viewerConfig config;
    bool selfCalibrationFinished = false;
    myMutex callMutex{""};
    float whitePointLab[3] = {100.0f, 0.0f, 0.0f};
    wheelLabOwner wheelLabs; ///< after the record: the wheels stop writing before it goes
    bool omiEnabled = false;
    /// From VALIDATE DISPLAY until the run's end reaches the widget.
    bool validationRunning = false;

private:
    /// The text a worker leaves for the main thread's message box.
    std::string pendingMessage;
    std::shared_ptr<struct DisplayTaskState> taskState;
    /// What the validation run changed of the open proof, until it is put back.
    std::shared_ptr<struct ValidationProofFields> keptProof;
    myLogger selfLog;
};

/// The background task of the self-calibration on close: holds its widget
/// until the call returns, then lets it go and deletes itself.
class displayCallThread;

/// The self-calibration status of a display through a temporary widget.
DisplaySelfCalibrationStatus readDisplaySelfCalibrationStatus(const std::shared_ptr<qvlViewerInstance>& viewerInstance,
                                                       int displayIndex, const std::string& displayName);

} // namespace orvane
