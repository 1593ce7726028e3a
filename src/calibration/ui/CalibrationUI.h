#pragma once

// The viewer's calibration user interface, one per viewer: the calibrate and
// validate dialog with its plug-in lists, the Monitor Status dialog, every
// display's calibration status and the toolbar's calibrate light. The
// feature parts it registers route the viewer's calls and actions here.
//
// Ownership: made for one viewer and kept by the viewer's feature part, so
// it never outlives the viewer it holds by reference.
// Threads: its view's UI thread's (LayerMaster.h); the calibration run hands
// its changes to that thread (CalibrationRun.h). findCalibrationStatus and
// statusTable any thread (the table has its own lock).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "calibration/ui/CalibrationStatus.h"

namespace orvane {

class qvlUIGroup;
class qvlViewer;
class TimerRecord;

class CalibrationUI {
public:
    explicit CalibrationUI(qvlViewer& viewer);
    ~CalibrationUI();
    CalibrationUI(const CalibrationUI&) = delete;
    CalibrationUI& operator=(const CalibrationUI&) = delete;

    qvlViewer& viewer() { return myViewer; }

    // -- the calibrate and validate dialog ("calibrate")
    void openCalibrateDialog(bool validate);
    void onDisplayPluginChanged();
    /// CLOSE: keeps the chosen plug-in and closes.
    void closeCalibrateDialog();
    /// CANCEL of a calibration.
    void removeCalibrateDialog();
    /// CANCEL of a validation: the group goes.
    void cancelValidateDialog();
    void hideCalibrateGroup();
    void setDisplayPlugins(const std::vector<std::string>& names);
    void setSensorPlugins(const std::vector<std::string>& names);
    void queryDisplayPlugins();
    void querySensorPlugins();
    /// The first plug-in whose name begins the selected display's name
    /// becomes the current one, unless the current one is Native.
    void selectDisplayPluginForDisplay();
    bool isNativeDisplayPlugin() const;
    void setNativeCalibrationMode(bool native);
    void showDisplayPluginChoice(bool visible);
    void setCalibrationSetupText(const std::string& text);
    /// SHOW DETAILS: the "OV Report" folder in the desktop's file manager.
    void openReportFolder();
    bool validateMode = false;

    // -- the calibration status of each display
    void fillupCalibrationStatus(std::int32_t index);
    std::optional<calibrationStatusEntry> findCalibrationStatus(std::int32_t index) const;
    void refreshCalibrateStatus(std::int32_t index);
    /// After a change of the view's window: a shown status dialog is built
    /// again, and the desktop-configuration buttons are put back.
    void showCalibrateStatus();
    void removeCalibrateStatusDialog();
    void fillSelfCalibrationLabels();
    void getEizoSelfCalibrationState(std::int32_t index, bool& isEizoSelf, bool& selfEnabled, bool& ignoreOption);
    CalibrationStatusTable& statusTable() { return myStatus; }

    // -- the Monitor Status dialog ("calibrateStatus") and the light
    void openMonitorStatusDialog();
    void openValidateDialog();
    void updateSelfCalibrationControls();
    void fillCalibrateStatusFields(const calibrationStatusEntry& entry);
    void setIgnoreSelfCalibration();
    void updateCalibrateButtonLight();
    bool isCalibrationSatisfied();

    // -- the sensor calibration dialog ("calibrateSensor")
    void openCalibrateSensorDialog();
    void removeCalibrateSensorDialog();
    /// CONTINUE: the dialog goes and the run's prompt learns the sensor is ready.
    void continueCalibration();
    /// CANCEL: the dialog goes and the run's prompt ends the run as cancelled.
    void cancelCalibrateSensor();

    // -- the validation report dialog ("showValidationReport")
    void showValidationReport(bool selfCalibrated);
    /// CLOSE: hidden at once, removed by the next pass of the deferred actions.
    void hideValidationReport();
    void closeValidationReport();

    // -- the displays' profiles
    /// The full path of the profile the proof's target wants on the display.
    std::string desiredProfileForDisplay(std::int32_t displayIndex);
    // -- the calibration run
    /// The calibrator's settings for the run from the dialog and the proof.
    void applyCalibrationSettings();

    /// Self-calibrating EIZO displays of the first two of the viewer's
    /// displays get their calibration settings written; true for any.
    bool prepareSelfCalibratedProfiles();

    // -- the toolbar's indicators
    /// The OMI indicator for the display's settings entry (the name without
    /// its maker word); applyWhitePoint also loads the entry's white gains
    /// into the display's video lookup table.
    void updateOMIIndicatorForDisplay(std::int32_t index, bool applyWhitePoint);
    /// The calibrate button enabled for a managed display (unless profiles
    /// are loading), then the OMI indicator.
    void updateCalibrateButtonForDisplay(std::int32_t index, bool applyWhitePoint);

    // -- the managed displays' profiles (the "profiles" log channel)
    /// Every managed display gets the profile the proof calls for as its
    /// system profile; force also reinstalls a slow-table display's profile
    /// that is already in place. Afterwards every image's white-point flag
    /// is applied again.
    void loadManagedDisplayProfiles(bool force);
    /// The system profile each display number had when first touched.
    std::map<std::int32_t, std::string> storedSystemProfiles;

    // -- the Desktop Configuration dialog (in "topLevel")
    /// Builds the dialog over the attached displays; keeps a copy of the
    /// unmanaged list for CANCEL.
    void openDesktopConfigDialog();
    /// The toggle of display n decides whether its name is unmanaged.
    void desktopConfigDisplayState(std::int32_t n);
    /// Stores the selected displays, saves, closes and restarts the viewer
    /// on them; with none selected nothing is applied.
    void applyDesktopConfig();

    // -- the viewing booth (the "desktopConfig" log channel)
    void checkViewBoothSelection();
    void onViewboothSelected(bool ready);

private:
    /// The viewer's displays setting has at most one display.
    std::string centre() const;
    /// The name of the display list's entry of that index, "" without one.
    std::string displayNameOf(std::int32_t index) const;
    /// The calibrator's session name of a display index ("unknown" when the
    /// calibrator lists none; entry 0 for an index past the list).
    std::string calibratorNameOf(std::int32_t index) const;
    std::shared_ptr<qvlUIGroup> group(const std::string& id) const;
    /// The group of that id hidden, kept with its controls.
    void hideGroup(const std::string& id);
    void registerTypes(const std::vector<std::string>& names);
    void startPulse();
    void stopPulse();
    /// Hours until the display's calibration is due, from its last validation.
    std::int32_t hoursLeftFor(std::int32_t displayIndex, std::int32_t intervalDays) const;

    qvlViewer& myViewer;
    CalibrationStatusTable myStatus;
    std::unique_ptr<TimerRecord> myPulseTimer;
    /// The thread whose timers hold the pulse: the UI thread it started on.
    std::thread::id myPulseThread;
};

} // namespace orvane
