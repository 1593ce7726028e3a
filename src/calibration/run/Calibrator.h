#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include "calibration/run/ColorPatch.h"
#include "calibration/run/DisplaySession.h"
#include "calibration/run/MeasurementStatus.h"
#include "calibration/run/QVLCalibrator.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Logger.h"
#include "foundation/Mutex.h"
#include "plugins/monitors/MonitorCallbacks.h"
#include "viewer/SimulationFactor.h"

namespace orvane {

class ovCalibrateThread;
class UUPluginInstrument;
class UUPluginMgr;
class instrument;

/// A LUT as the engine and the monitor plug-ins hand it over: `channels`
/// tables of `entries` values each, `stride` bytes apart, up to `maximum`;
/// no data means the identity.
struct qvlLutRecord {
    std::int32_t channels = 3;
    std::int32_t entries = 256;
    std::int32_t stride = 2;
    std::int32_t maximum = 255;
    const std::uint16_t* data = nullptr;
};

/// The LUT as 256 rows; values are scaled to 0-255 and clamped there.
std::vector<qvlLutRow> lutToTable(const qvlLutRecord& lut);

/// The rows of `count` validation results. With three targets or more, the
/// pure red, green and blue patches are compared with targets 0, 1 and 2.
std::vector<qvlGamutRow> gamutRowsOf(const qvlResultEntry* entries, std::size_t count,
                                     const std::vector<qvlLabTriple>& targets);

/// The calibrator's settings as one record: the targets, the process, the
/// sensor, the current display and its monitor plug-in, the profiles' paths.
/// The page, the displays widget and the calibrate dialog set them; a run
/// takes a copy as it starts.
struct CalibratorSettings {
    qvlCalibrationParams calibration;
    qvlMeasurementProcess process;
    std::string sensorPlugin;
    bool sensorSound = true;
    std::string sensorStatus;
    std::int32_t currentDisplay = -1;
    std::string currentDisplayName;
    std::string displayPlugin; ///< the current display's monitor plug-in
    std::string destinationProfilePath;
    bool customDestination = false;
    std::string validationProfilePath;
};

/// The calibrator object: its folders, patch geometry, run options, records
/// and the status snapshot. One per program. Operations whose work comes
/// with later parts of the run answer their empty value.
///
/// Threads: the bridge calls it on the main thread, the viewer's UI thread
/// sets a run up (the calibrate dialog, the displays widget), the calibration
/// task runs on its own; the asynchronous monitor check runs on a worker.
/// Every call into a sensor holds the sensor lock (lockSensor), which the
/// task also takes around each measuring step.
/// The settings (CalibratorSettings) have two locks of their own. A setter
/// holds the writers' lock (recursive) for its whole change, the follow-up
/// work on the display's plug-in, folder and sensor included, so two
/// threads' changes never mix; changeSettings() holds it across several
/// setters. The connection check's worker and the profile reloads' hold it
/// too for their work on the sessions (switching, releasing and connecting
/// a monitor plug-in, loading a profile): a setter waits for a connect
/// under way, never the other way round. The fields themselves change under a short lock that nothing is
/// called under: settings() copies them without waiting for a writer's
/// follow-up, and the run's start (takeRunSettings, at createMeasurementTask)
/// copies them, after a writer's whole change, into the run's record, which
/// the task and the sessions read (runSettings, the host's records) and
/// nothing else writes until the next run. The writers' lock is never taken
/// under the sensor lock nor while waiting for the task, nor inside the GL
/// frame turn: a measuring step pumps its patch, which takes the turn, with
/// the sensor lock held. The pointer
/// accessors (calibrationParameters, sensorParameters, measurementProcess,
/// processRecord) reach the settings' own fields: for the thread that sets
/// the calibrator up, between runs. The error record and the translations
/// are unlocked: they are used between runs.
///
/// Lifetime: the calibrator owns its threads (the measurement task, the
/// check's and the reloads' workers), which reach it by a plain pointer;
/// stopRuns and the destructor end them and wait for them. Every other
/// thread reaches it through the entry points' slot, holding it for the
/// length of a call (currentCalibratorEntry), and it is destroyed once
/// those holds have gone and stopRuns has answered true (CalibratorApi.h).
/// Two may live at once: one left behind to end while the next proof's
/// runs. What the construction installs process-wide (the services, the
/// translations, the manual sensor's host, the run accessor) and what a
/// shutdown switches off (the booth's light, a booth's self-calibration)
/// are the latest calibrator's: an earlier one's end leaves them (both a
/// construction and an end run on the main loop, so the test and the clear
/// see no construction between them). Its end takes out of the measuring
/// path, the engine table and the keep-awake only what it put there itself.
class QVLCalibratorPrivate : public QVLCalibrator, public CalibratorTranslations {
public:
    explicit QVLCalibratorPrivate(const std::string& resourcesPath,
                                  std::shared_ptr<qvlViewerInstance> viewer = nullptr);
    /// Takes back what the construction installed for the plug-ins.
    ~QVLCalibratorPrivate() override;
    QVLCalibratorPrivate(const QVLCalibratorPrivate&) = delete;
    QVLCalibratorPrivate& operator=(const QVLCalibratorPrivate&) = delete;

    std::string buildNumber() override;
    std::string versionString() override;
    void setViewerInstance(std::shared_ptr<qvlViewerInstance> instance) override;
    void setPatchUIFlag(bool on) override;
    std::vector<std::string> displays(bool useDisplayNames) override;
    std::vector<std::string> benqDisplayNames(bool useDisplayNames, std::vector<std::int32_t>* indices) override;
    std::int32_t benqDisplayIndex(std::int32_t n) override;
    std::vector<std::string> displayPlugins() override;
    std::vector<std::string> viewBoothNames() override;
    std::vector<std::string> viewBoothLamps(const std::string& boothName) override;
    std::vector<std::string> sensorPlugins() override;
    std::vector<std::string> illuminants() override;
    qvlDisplayEntry* displayParameters() override;
    qvlSensorParams* sensorParameters() override;
    qvlCalibrationParams* calibrationParameters() override;
    qvlMeasurementProcess* measurementProcess() override;
    std::string lastErrorOrWarning() override;
    qvlMeasurementStatus* measurementStatus() override;
    const qvlCalibrationReport* calibrationReportData() override;
    qvlSetupStatus* setupStatus() override;
    std::string loadedProfileStatus() override;
    bool setDisplayParameters(const std::string& pluginName, bool ddcEnabled) override;
    bool setCurrentDisplayByIndex(std::int32_t index, bool flag) override;
    bool setCurrentDisplay(const std::string& name) override;
    std::string currentDisplayName() override;
    std::int32_t currentDisplayIndex() override;
    std::string customProfileName() override;
    bool setSensorParameters(const std::string& pluginName, bool sound) override;
    bool setCalibrationParameters(qvlWhiteTarget& white, double luminance, double gamma, bool absoluteBlackPoint,
                                  std::int32_t profileType, bool iccVersion4, const std::string& rgbPrimaries,
                                  double blackLuminance) override;
    bool setMeasurementProcess(std::int32_t kind, bool validateAfter, std::int32_t flag) override;
    void setProcessOption(bool skipPrimaries) override;
    bool isDisplayConnectionValidAsync(bool start) override;
    bool isSensorConnectionValid() override;
    bool isSensorCalibrationModeSelected() override;
    bool isSensorMeasurementModeSelected() override;
    qvlSetupStatus* setupMeasurementProcess(qvlTaskCompletion done, void* context) override;
    /// The set-up's next step, on mySetupStatus; the caller holds mySetupStatusLock.
    void runSetupStep(qvlTaskCompletion done, void* context);
    bool returnTrue36() override;
    bool returnTrue37() override;
    void setSDKAlertsUIEnabled(bool on) override;
    void setSDKColorPatchUIEnabled(bool alerts, bool controls, bool sensorImage) override;
    bool resetDisplayLUTs() override;
    bool reloadDisplayProfileNow(bool useMatching) override;
    bool reloadDisplayProfile(bool useMatching) override;
    bool reloadAllDisplayProfilesNow(bool useMatching) override;
    bool reloadAllDisplayProfiles(bool useMatching) override;
    void resetCalibrationConnections() override;
    bool matchingProfileExists() override;
    bool enableUIOnPatch() override;
    bool calibrateSensor(bool ambient, bool check) override;
    bool connectSensor() override;
    std::string autoDetectMonitor() override;
    bool onDisplaysChanged() override;
    std::vector<qvlLutRow> calibrationLutTable() override;
    std::vector<qvlLutRow> monitorLutTable() override;
    const std::vector<qvlGamutRow>* gamutResultRows(bool reload) override;
    std::string calibrationReport() override;
    bool isMultiBenQDisplays() override;
    bool hasSharedDisplayBaseName() override;
    std::vector<std::string> displayTitles() override;
    std::vector<DisplayRect> getDisplayRect() override;
    void setDefaultMonitorPluginName(const std::string& name) override;
    bool loadPluginsAndDisplays() override;
    std::int32_t enumerateDisplays() override;
    std::int32_t enumerateMonitorPlugins() override;
    std::int32_t enumerateInstrumentPlugins() override;
    bool doSingleMeasurement(std::array<float, 3>& xyz) override;
    bool isNativeMeasurementFirst() override;
    bool reselectSensorPlugin() override;
    std::string measureAmbient() override;
    void sensorCalibrateAmbient() override;
    bool onCheckCurrentMonitorConnection(bool refresh) override;
    bool onCheckSensorConnection() override;
    void setAutoContinue(bool on) override;
    void setRememberPatchRect(bool on) override;
    void setSilentSetup(bool on) override;
    bool setCustomProfileName(const std::string& name) override;
    bool setCustomValidationProfileName(const std::string& name) override;
    bool updateDisplayParams(const std::string& definition, bool remove) override;
    bool reloadDDCParams() override;
    bool resetDisplayParamsEntry(const std::string& definition) override;
    std::array<float, 3> nextVirtualReading() override;
    std::int32_t patchHeight() override;
    std::int32_t measurementRetries() override;
    void setMeasurementRetries(std::int32_t count) override;
    void setRestoreProfileOnError(bool on) override;
    bool isPatchAlertsUIEnabled() override;
    std::string defaultProfileName(const qvlDisplayEntry& entry) override;
    qvlDisplayEntry* currentDisplayEntry() override;
    bool markCurrentDisplay(std::int32_t index) override;
    std::string currentDisplaySystemProfileName(std::int32_t index) override;
    bool profileHasCalibrationRecord(const std::string& profilePath) override;
    bool isValidSystemProfile(std::int32_t index) override;
    std::string sensorParametersText() override;
    std::int32_t runProcess() override;
    void clearSetupStep(bool keep) override;
    std::int32_t runCalibration() override;
    std::int32_t runValidation() override;
    std::int32_t runPrimaries() override;
    std::int32_t callExtendedCalibrationCallback(std::int32_t first, std::int32_t second) override;
    std::int32_t callProgressCallback(float value) override;
    std::uint16_t checkPatchDisplayBrightness() override;
    void setAlertCallback(qvlHostFunction function, void* context) override;
    void setJSMeasurementProgressCallback(qvlHostFunction function, void* context) override;
    void setMeasureNativeCompletedCallback(qvlHostFunction function) override;
    void setMeasurePrimariesCompletedCallback(qvlHostFunction function) override;
    void setMeasureGamutCompletedCallback(qvlHostFunction function) override;
    void setBlockDelayCallback(qvlHostFunction function) override;
    void setLegacyDisplayNameCallback(qvlHostFunction function) override;
    void setCalibrationStartCallback(qvlHostFunction function) override;
    void setCalibrationLutCallback(qvlHostFunction function) override;
    void setExtendedCalibrationCallback(qvlExtendedCalibrationCallback function) override;
    void setCheckMonitorBeforeRun(bool on) override;
    std::vector<qvlReading> getMeasuredPrimaries() override;
    void setEngineCallback(qvlHostFunction function) override;
    bool isBackgroundEnabled() override;
    bool returnTrue115() override;
    void setTranslationSet(const std::vector<std::string>& entries) override;
    std::string translate(const std::string& text) override;
    void setUseProfileNameText(bool on) override;
    void setHostOptionByte1(std::uint8_t value) override;
    std::uint8_t hostOptionByte1() override;
    void setRgbLedCorrection(bool on) override;
    void setSpyderDisplayType(std::int32_t type) override;
    bool rgbLedCorrection() override;
    std::int32_t spyderDisplayType() override;
    void markRunFlag() override;
    void setBoldFontAsNormal(bool on) override;
    void setUseTargetPrimaries(bool on) override;
    void setHostOptionByte3(std::uint8_t value) override;
    void setGamutTargetType4Validation(const std::vector<qvlLabTriple>& targets) override;
    std::shared_ptr<qvlViewerInstance> viewerInstance() override;
    void setMonitorCallbacks(const qvlMonitorCallbacks& record) override;
    void showColorPatch(bool show, bool keep) override;
    void setViewerCalibrationFlag(bool on) override;
    void setPatchOption(std::int32_t option) override;
    void refreshPatch(bool redraw) override;
    std::string spareText() override;
    std::string translateText(const std::string& text) override;
    void noOpTwoArgs138(std::int32_t first, std::int32_t second) override;
    void noOpTwoArgs139(std::int32_t first, std::int32_t second) override;
    void noOpTwoArgs140(std::int32_t first, std::int32_t second) override;
    std::string textFromChars(void* context, const char* text) override;
    const char* returnZeroStub142() override;
    std::int32_t returnZeroStub143() override;
    void calibrationProcessStatusCallback(std::int32_t status) override;
    std::int32_t dialogHook(std::int32_t kind, std::int32_t level, const std::vector<std::string>& texts) override;
    std::string defaultOrNamedProfile() override;
    void clearProfileNameText() override;

    // Start-up and shutdown.
    bool initialize() override;
    /// Before the destruction (QVLDestroyCalibrator): the first call stops
    /// a booth's self-calibration and cancels (no new task or worker
    /// starts, a set-up under way stops at its next step, the task ends as
    /// at a cancel); each call waits up to `bound` in all for the task and
    /// the connection check's and profile reloads' workers. A task still in
    /// a reading a second after the cancel has the reading cancelled under
    /// it, while this is the latest calibrator. True once all have ended
    /// (the task torn down, the workers joined); false, logging one line
    /// that names what still runs unless `bound` is zero, otherwise. Not on
    /// the task's own thread.
    bool stopRuns(std::chrono::milliseconds bound = kStopRunsBound) override;
    /// Whether no calibrator was made after this one: the process-wide
    /// slots and switches are this one's. Any thread.
    bool latest() const;
    /// One engine per display, opened and bound to the display's session.
    bool initializeCalibrators();
    /// Switches every display's session to its entry's monitor plug-in.
    void setDefaultMonitorPlugin();
    /// The first step of the destructor.
    void shutdown();

    // Displays.
    void clearDisplayEntries();
    qvlDisplaySession* currentDisplaySession();
    /// The set name, else "Generic LCD Monitor".
    std::string defaultMonitorPluginName() const;
    bool equalDisplayNames() const { return myEqualNames; }
    void setLegacyDisplayName(const std::string& name) { myLegacyDisplayName = name; }
    const std::string& legacyDisplayName() const { return myLegacyDisplayName; }
    UUPluginMgr* monitorManager() const { return myMonitorManager.get(); }
    UUPluginMgr* instrumentManager() const { return myInstrumentManager.get(); }
    const std::string& instrumentFolder() const { return myInstrumentFolder; }
    const std::string& monitorFolder() const { return myMonitorFolder; }

    // The measurement task and its patch. The task lock is held only to read
    // or swap the task and ask it its state (under the task's own lock, which
    // takes no other): nothing else runs under it, so any lock may be held
    // while it is taken (a reading holds the measuring path's as it asks
    // hasTask).
    void createMeasurementTask(qvlTaskCompletion completion, void* argument);
    /// Asks a running task to end and waits for it, then tears the task down
    /// with no lock of the calibrator held; a teardown under way on another
    /// thread is waited for, one on this thread (a callback of its own) is not.
    void destroyMeasurementTask();
    int runMeasurementProcesses(const std::vector<std::int32_t>& kinds, const std::string& description);
    std::int16_t readyPatch(bool first, bool wait);
    std::int16_t measureLoop(std::int16_t code);
    std::int16_t doMeasurementStep();
    bool finishMeasurements(std::int16_t code);
    std::int16_t setupCalibration();
    bool initMeasurements(bool keep);
    bool createColorPatchOnDisplay(bool sensorUI);
    void destroyColorPatch();
    /// The patch, as a hold of its own: the task takes it away at a run's
    /// end or a cancel while the viewer's run pumps it. Any thread.
    std::shared_ptr<qvlColorPatch> colorPatch() const;
    /// The patch's continue button: resumes a task that waits for it.
    void continueMeasurement();
    /// The patch's pause button: the task waits for continue at its next step.
    void pauseMeasurement();
    /// Whether a task waits for the patch's continue.
    bool waitingForContinue();
    /// The patch's cancel button: the status becomes "cancelled", the
    /// plug-in's cancel hook runs and the task is asked to exit.
    void cancelMeasurementFromPatch();
    /// The host's display-USB check; true when the host gave none.
    bool displayUsbConnected();
    void setPatchReports(const qvlPatchReports& reports);
    qvlPatchReports patchReports() const;
    bool hasTask();
    /// Whether a measuring task is under way: made, and its run() has not
    /// returned (a finished task not yet released does not count). Any thread.
    bool taskRunning();
    bool runActive() const { return myRunActive; }
    bool runFinished() const { return myRunFinished; }
    std::int32_t setupStep() const { return mySetupStep.load(); }

    // Set-up and run control.
    bool startMeasurements(bool processStarted);
    bool applyTargetsToEngine(qvlDisplaySession& session);
    void readyColorPatch(bool hideSensorImage);
    /// 0 when the manual reading arrived, 3 when the run was cancelled.
    int waitForManualMeasurement();
    /// The manual instrument's reading came in.
    void setManualReadingArrived() { myWaitingForManualReading = false; }
    bool waitingForManualReading() const { return myWaitingForManualReading; }
    /// The host's cancel (the page's cancelMeasurements): the run's cancel
    /// (runCancel) is requested, so a device call under way returns within a
    /// second; a set-up then stops at its step, a run that measures ends as
    /// with the patch's cancel button.
    void requestCancel();
    /// The host's cancel of its set-up (the sensor prompt's CANCEL): as
    /// requestCancel, and without a task the next set-up starts again from
    /// its first step; the status says "cancelled".
    void cancelSetup();
    /// The cancel of this calibrator's run: its set-up steps and its
    /// measurement task install it as their threads' cancel
    /// (foundation/Cancellation.h), which every device wait under them reads.
    /// A set-up's first step makes a new one, so a cancel belongs to the run
    /// it came in and never to another calibrator's. Any thread.
    std::stop_token runCancel() const;
    /// Whether the run's cancel was requested, or a stop (which its waits
    /// read as the cancel): a step cut short ends as the cancel ends it.
    bool runCancelled() const;
    /// The destination and validation profiles of the run.
    std::string destinationProfilePath() const;
    std::string validationProfilePath() const;
    /// A path given here is the run's custom destination; an empty one ends it.
    void setDestinationProfilePath(const std::string& path);
    void setValidationProfilePath(const std::string& path);

    // The settings (the top of this class).
    /// A consistent copy. Any thread; it never waits for a writer's follow-up.
    CalibratorSettings settings() const;
    /// The settings' short lock, while the caller copies what a pointer
    /// accessor reaches (and calls nothing else).
    [[nodiscard]] std::unique_lock<std::mutex> readingSettings() const
    {
        return std::unique_lock<std::mutex>(mySettingsLock);
    }
    /// Holds the settings for one writer's change of several setters: the
    /// other threads' setters and the run's start wait until it goes.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> changeSettings();
    /// The run's start: the settings into the run's record, after a writer's
    /// change under way. createMeasurementTask calls it before the task's
    /// thread starts; tests that step a run by hand call it first.
    void takeRunSettings();
    /// The run's record: the run's thread (and the one that started it,
    /// before the task's thread runs).
    const CalibratorSettings& runSettings() const { return myRun; }
    qvlMeasurementProcess& runProcessRecord() { return myRun.process; }
    /// Where this run's profile goes (kept as the destination path); empty
    /// without a current display.
    std::string profileDestinationPath();
    /// Loads the display's system profile, or the run's destination profile
    /// when `useMatching` and it exists; false when nothing could be set.
    virtual bool onReloadProfile(bool useMatching);
    /// Whether a reload worker of that operation (0 one display, 1 all) runs.
    bool reloadWorkerRunning(int operation);
    /// The viewer driver and instrument plug-in the run measures with.
    void setSensor(std::shared_ptr<instrument> driver, UUPluginInstrument* plugin);
    myMutex& sensorLock() { return mySensorLock; }
    qvlSessionHost& sessionHost() { return myHost; }
    std::int32_t lastErrorCode() const { return myHost.lastErrorCode; }
    const std::string& lastErrorText() const { return myHost.lastErrorText; }

    // Messages.
    /// Records an error code with its message (the sensor's own text for 4,
    /// 5 and 9 when it has one); each message appears once in the last error.
    void calibratorErrorText(std::int16_t code);
    void setLoadedProfileStatus(const std::string& text);

    // Parameters.
    /// Clamps the number in `text` into min..max; true (with code 2 and the
    /// message in the last error) when it had to.
    bool valueRangeCheck(std::string& text, double min, double max, const std::string& label);
    bool alertsUIEnabled() const { return myAlertsUI.load(); }
    bool useTargetPrimaries() const { return myUseTargetPrimaries; }
    bool viewerCalibrationFlag() const { return myViewerCalibrationFlag; }
    std::int32_t patchOption() const { return myPatchOption; }
    std::uint8_t hostOptionByte3() const { return myHostOptionByte3; }
    bool useProfileNameText() const { return myUseProfileNameText; }
    /// The host callbacks the setters keep, by slot. Slot 110 holds a
    /// qvlExtendedCalibrationCallback and 113 a TargetGamutHook.
    qvlHostFunction hostCallback(int slot) const;
    /// Hands the engine's mathematics the engine callback (slot 113) as its
    /// primaries callback; none clears it. Called as a calibration starts.
    void installEngineCallback(ovCalibrator& engine);
    void* alertContext() const { return myAlertContext; }
    void* progressContext() const { return myProgressContext; }

    // Sensors.
    /// The sensor setting's plug-in name (a copy).
    std::string sensorPluginName() const;
    void setSensorStatus(const std::string& text);
    bool selectSensorPlugin(const std::string& name);
    bool setMeasurementType();
    bool checkSensorConnection(bool reconnect);
    virtual bool sensorNeedsCalibration();
    virtual bool sensorCalibrationUsesTile();
    /// Whether the sensor places the patch itself.
    virtual bool sensorPositionsPatch();
    /// The sensor's picture (".tif") and where its aperture is in it; always true.
    virtual bool sensorImageFile(std::string& path, std::array<float, 2>& hotSpot);
    bool disconnectSensor(bool forget);
    void lockSensor() { mySensorLock.lock(); }
    void unlockSensor() { mySensorLock.unlock(); }
    const std::shared_ptr<instrument>& sensorDriver() const { return myDriver; }
    UUPluginInstrument* sensorPlugin() const { return myPlugin; }
    std::int32_t measurementTypeCode() const { return myMeasurementTypeCode; }
    /// How a driver is found by name; the drivers' list unless replaced.
    using DriverFinder = std::function<std::shared_ptr<instrument>(const std::string& name)>;
    void setDriverFinder(DriverFinder finder);

    // The monitor connection.
    bool onChangedParameters(bool switchMonitors, bool selectSensor, bool profileFolder);
    /// The connection status text of the asynchronous check.
    std::string connectionStatus() const;
    /// Whether an asynchronous check is under way.
    bool connectionCheckActive() const;
    bool connectionCheckRunning() const { return myConnectionCheckRunning.load(); }
    bool asyncCheckRequested() const { return myAsyncCheckRequested.load(); }

    // What initialization fills, for tests that build the lists by hand.
    /// The plug-in managers the calibrator owns (either may be none).
    void setPluginManagers(std::unique_ptr<UUPluginMgr> instruments, std::unique_ptr<UUPluginMgr> monitors);
    std::vector<std::string>& sensorNames() { return mySensorNames; }
    std::vector<std::string>& monitorPluginNames() { return myMonitorPluginNames; }
    /// Appends a display entry with the session it owns; the session's host
    /// becomes this calibrator.
    qvlDisplayEntry& addDisplay(qvlDisplayEntry entry, std::unique_ptr<qvlDisplaySession> session);
    std::vector<qvlDisplayEntry>& displayEntries() { return myDisplays; }
    void setSetupStep(std::int32_t step) { mySetupStep = step; }

    const std::string& resourcesFolder() const { return myResourcesFolder; }
    const std::string& dataFolder() const { return myDataFolder; }
    const std::string& historyFolder() const { return myHistoryFolder; }
    const std::string& profilesFolder() const { return myProfilesFolder; }
    bool noBackgroundMarker() const { return myNoBackground; }
    /// The viewer's run asks for the mask over the display (the patch window reads it).
    void setMaskOver(bool on) { myMaskOver = on; }
    bool maskOver() const { return myMaskOver.load(); }
    bool sensorUIOnPatch() const { return mySensorUIOnPatch.load(); }
    std::int32_t patchWidth() const { return myPatchWidth; }
    void setPatchHeight(std::int32_t height) { myPatchHeight = height; }
    const qvlMonitorCallbacks& monitorCallbacks() const { return myMonitorCallbacks; }

    const std::vector<qvlLutRow>& lutTable() const { return myLutTable; }
    /// The validation gamut targets of slot 129, red, green, blue first.
    const std::vector<qvlLabTriple>& gamutTargets() const { return myGamutTargets; }
    /// The black point (XYZ) of the validation the last gamut rows came from.
    std::array<float, 3> validationBlackPoint() const { return myValidationBlack; }

    // The BenQ checks before a calibration's measurements.
    /// Makes the patch's display the current one and connects its monitor:
    /// 0, or 1 after error 19.
    std::uint16_t connectPatchDisplay();
    /// Asks the BenQ plug-in to switch to the first other BenQ display: 0,
    /// or 65535 when there is none.
    std::uint16_t swapBenQDisplay();
    /// Keeps the table of a LUT (the calibration or hardware LUT of a display).
    const std::vector<qvlLutRow>& takeLut(const qvlLutRecord& lut);

    qvlMeasurementStatus& statusSnapshot() { return myStatusSnapshot; }
    /// The process record the page sets up (interface operation 29 fills it).
    qvlMeasurementProcess& processRecord() { return myProcess; }


private:
    static constexpr std::int32_t kPatchUIExtra = 200;

    bool busy() const;
    /// The asynchronous check's body, on its worker.
    void runConnectionCheck();
    bool isMeasurementModeQuery(bool calibration, bool again);
    /// A text setting of the host; the calibrator has none and answers the default.
    virtual std::string settingText(const std::string& key, const std::string& fallback);
    /// One reload operation's worker: its busy test, start and argument under one lock.
    struct ReloadWorker {
        std::mutex lock;
        bool running = false;
        bool joinable = false;
        pthread_t thread{};
        bool useMatching = false;
        QVLCalibratorPrivate* calibrator = nullptr;
        bool all = false;
    };
    bool startReloadWorker(ReloadWorker& worker, bool useMatching);
    static void* reloadWorkerThread(void* worker);
    void joinReloadWorkers();

    bool enumerateDisplayList(std::vector<std::unique_ptr<qvlDisplaySession>>& sessions, bool fill);
    void appendNextProcess(std::vector<std::int32_t>& kinds, std::string& description);
    void failSetup(std::int32_t stage, const std::string& text);
    void failSensorSetup(std::int32_t stage);
    friend class ovCalibrateThread;

    myLogger myLog;
    std::shared_ptr<qvlViewerInstance> myViewer;
    std::string myResourcesFolder;
    std::string myDataFolder;
    std::string myHistoryFolder;
    std::string myProfilesFolder;
    std::string myDefaultMonitorPluginName;
    std::string myProfileNameText;
    std::string mySpareText;
    // The settings: changed under both locks, read under either (the top of
    // this class).
    mutable std::recursive_mutex mySettingsWriters;
    mutable std::mutex mySettingsLock;
    qvlCalibrationParams myCalibrationParams;
    qvlMeasurementProcess myProcess;
    // The run's copy, taken as it starts.
    CalibratorSettings myRun;
    qvlMonitorCallbacks myMonitorCallbacks = presetMonitorCallbacks();
    bool myNoBackground = false;
    std::atomic<bool> myMaskOver{false};
    bool myBackgroundOption = true;
    bool myCalibrationBackgroundDefault = true;
    bool myViewerCreated = false;
    std::atomic<bool> mySensorUIOnPatch{true};
    std::atomic<bool> myPatchAlertsUI{true};
    bool myRestoreProfileOnError = false;
    bool myCheckMonitorBeforeRun = true;
    bool myUseProfileNameText = false;
    bool myRgbLedCorrection = true;
    bool myRunFlag = false;
    std::uint8_t myHostOptionByte1 = 0;
    std::int32_t mySpyderDisplayType = 0;
    // The patch's settings, set before a run and read as it starts.
    std::atomic<std::int32_t> myPatchHeight{400};
    std::atomic<std::int32_t> myPatchWidth{600};
    std::int32_t myMeasurementRetries = 3;
    std::vector<qvlLutRow> myLutTable;
    std::vector<qvlLabTriple> myGamutTargets;
    std::vector<qvlGamutRow> myGamutRows;
    std::array<float, 3> myValidationBlack{};
    qvlMeasurementStatus myStatusSnapshot;

    qvlSensorParams mySensorParams; // a setting
    qvlSetupStatus mySetupStatus;
    // The run's thread clears the status as it starts measuring, while the
    // set-up that started it may still be filling it in or handing it back.
    std::recursive_mutex mySetupStatusLock;
    qvlSessionHost myHost;
    myMutex mySensorLock;
    std::vector<std::string> myIlluminants;
    std::vector<std::string> myMonitorPluginNames;
    std::vector<std::string> mySensorNames;
    std::vector<std::string> myViewBoothNames;
    std::string myInstrumentFolder;
    std::string myMonitorFolder;
    std::string myLegacyDisplayName;
    std::unique_ptr<UUPluginMgr> myMonitorManager;
    std::unique_ptr<UUPluginMgr> myInstrumentManager;
    std::vector<qvlDisplayEntry> myDisplays;
    std::vector<std::unique_ptr<qvlDisplaySession>> mySessions;
    std::string myCurrentDisplayName; // a setting, with the entries' current flags
    bool myEqualNames = false;
    bool mySharedBaseName = false;
    bool myDisplaysChanging = false;
    bool myShutDown = false;

    std::mutex myTaskLock;
    std::shared_ptr<ovCalibrateThread> myTask;
    // The thread tearing a task down, and its end; under the task lock.
    std::thread::id myTaskTeardown;
    std::condition_variable myTaskTornDown;
    bool myTaskFailed = false;
    // The patch: swapped and copied under its lock, used through a copy.
    mutable std::mutex myPatchLock;
    std::shared_ptr<qvlColorPatch> myPatch;
    /// Takes the patch out (null: none left) and closes it outside the lock.
    void closeColorPatch();
    // Set by stopRuns, under the task lock: no task starts after it.
    std::atomic<bool> myStopping{false};
    // stopRuns' first ask, and whether a stuck reading was cancelled under
    // the task since; the caller's thread only.
    std::chrono::steady_clock::time_point myStopAsked;
    bool myReadingCancelled = false;
    /// Tears an ended task down, or destroyMeasurementTask: an earlier
    /// calibrator's end leaves the measuring path and the process's cancel
    /// flags, which the latest one's run uses, as they are.
    void tearDownTask();
    // This calibrator's place in the order they were made (latest()).
    std::uint64_t myGeneration = 0;
    // Whether initialize asked the system to stay awake (the end takes it back).
    bool myKeepsAwake = false;
    // The engines of the displays, which the engine table shares; and the
    // viewer drivers this calibrator listed, released at its end.
    std::vector<std::shared_ptr<Display_Calibrator>> myEngines;
    std::vector<std::shared_ptr<instrument>> myDriversListed;
    /// Takes this calibrator's engines out of the table and lets them go.
    void releaseEngines();
    mutable std::mutex myPatchReportsLock;
    qvlPatchReports myPatchReports;
    std::atomic<bool> myRunActive{false};
    std::atomic<bool> myRunFinished{false};
    bool myCalibrationSetUp = false;
    bool myAutoContinue = false;
    bool mySilentSetup = false;
    bool myRememberPatch = false;
    std::atomic<bool> mySensorImageOnPatch{true};
    bool mySensorPlacesPatch = false;
    bool myUseTargetPrimaries = false;
    DisplayRect myRememberedClip, myRememberedPosition;
    std::atomic<std::int32_t> mySetupStep{0};
    std::atomic<bool> myConnectionCheckRunning{false};
    // The run's cancel: requested from any thread, replaced by a new run's
    // first set-up step, both under its lock, which also counts the requests.
    mutable std::mutex myRunCancelLock;
    std::stop_source myRunCancel;
    std::uint64_t myRunCancels = 0;
    // The count as the set-up call under way came in (under the set-up's lock):
    // a cancel after it is that set-up's, even before its first step.
    std::uint64_t mySetupCallCancels = 0;
    void cancelRun();
    std::uint64_t runCancels() const;
    std::atomic<bool> myWaitingForManualReading{false};
    std::shared_ptr<instrument> myDriver;
    UUPluginInstrument* myPlugin = nullptr;
    // Settings; the destination is also where the run's profile goes.
    std::string myDestinationProfilePath;
    std::string myValidationProfilePath;
    bool myCustomDestination = false;
    std::string myCustomProfileName;
    ReloadWorker myReloadOne;
    ReloadWorker myReloadAll;

    // messages
    std::map<std::string, std::string> myTranslations;
    myMutex myLoadedProfileLock;
    std::string myLoadedProfileStatus;
    qvlCalibrationReport myCalibrationReport;

    // parameters
    std::atomic<bool> myAlertsUI{false};
    bool myViewerCalibrationFlag = true;
    std::uint8_t myHostOptionByte3 = 0;
    std::int32_t myPatchOption = 0;
    std::map<int, qvlHostFunction> myHostCallbacks;
    void* myAlertContext = nullptr;
    void* myProgressContext = nullptr;

    // sensors
    std::int32_t myMeasurementTypeCode = 0;
    DriverFinder myDriverFinder;

    // the monitor connection
    std::atomic<bool> myAsyncCheckRequested{false};
    mutable std::mutex myCheckLock; ///< guards the check's worker and its status text
    // The check's worker, which the calibrator owns. It clears the flag under
    // the lock as its last step, and takes the lock no more: whoever sees
    // the flag clear may join it there (the next start, the state's readers,
    // so a program that ends with its calibrator leaves no thread of it),
    // and stopRuns and the destructor join it outside the lock.
    mutable std::thread myCheckThread;
    bool myCheckThreadRunning = false;
    std::string myConnectionStatus;
    /// Joins the worker once it has ended; the caller holds myCheckLock.
    void joinEndedCheck() const;
    /// Waits for the worker's end, with no lock held.
    void joinCheckWorker();
    std::int32_t myAutoDetectDisplay = 0;
    std::int32_t myAutoDetectTries = 0;
};

/// The text without a trailing blank or "_" and one character ("LCD 1" is "LCD").
std::string stripDisplayNumber(const std::string& text);

/// The patch's scale on a display of that pixel density: 0.5, 0.75, or
/// the density over 96 but at least 1.
float patchScaleForDensity(float dpi);

/// The calibration run's maker of the calibrator, for the entry points.
void installCalibratorCreator();
/// The program-wide byte the patch window reads while a monitor connects.
bool monitorConnecting();
void setMonitorConnecting(bool on);

/// `name` as one folder name: no separator, not "." or "..".
std::string safeFolderName(const std::string& name);


/// Deletes the log file when it was last written `days` or more days ago by
/// the engine's clock.
void deleteLogOlderThan(const std::string& fileName, int days);

} // namespace orvane
