#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/CalibratorRecords.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/CalibrationFiles.h"
#include "calibration/run/LocalValidation.h"
#include "calibration/run/QVLCalibrator.h"
#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "foundation/Mutex.h"

namespace orvane {

class ovCalibrator;
class UUPluginMgr;
struct qvlMonitorCallbacks;
struct qvlMeasurementProcess;

/// What a session needs of its calibrator: the monitor plug-in manager, the
/// error record, the callback record and the block-delay callback.
struct qvlSessionHost {
    UUPluginMgr* monitorManager = nullptr; ///< not owned; none before the plug-ins load
    /// Records an error code with its message appended to lastErrorText.
    std::function<void(int code, const std::string& extra)> errorText;
    std::string lastErrorText;
    std::int32_t lastErrorCode = 0;
    /// Keeps the plug-in's callback record.
    std::function<void(const qvlMonitorCallbacks& record)> setMonitorCallbacks;
    std::function<void(std::int32_t delay)> blockDelay;
    std::int32_t requestedProcessKind = 0;

    // What the process steps need of the calibrator.
    myMutex* sensorLock = nullptr;                 ///< every sensor call takes it; none: no lock
    const qvlMeasurementProcess* process = nullptr; ///< the requested process
    /// The run's targets, which name the validation file; none: "validation.txt".
    const qvlCalibrationParams* calibrationParams = nullptr;
    std::function<std::string(const std::string&)> translate;
    std::function<std::string()> destinationProfilePath;
    /// The engine callback the calibrator keeps (slot 113); none clears.
    std::function<void(ovCalibrator& engine)> installEngineCallback;

    // What the finishers need of the calibrator.
    const qvlMonitorCallbacks* monitorCallbacks = nullptr; ///< the record the plug-in filled
    /// A host callback by its setter's slot (103 to 110), as it was handed over.
    std::function<qvlHostFunction(int slot)> hostCallback;
    std::function<bool()> restoreProfileOnError;
    std::function<bool(const std::string& name)> setCustomValidationProfileName;

    /// The error record: the hook when set, else the code and its message.
    void recordError(int code, const std::string& extra = {});
};

/// The message of a binding error code (16 to 19).
std::string monitorErrorMessage(int code);

/// Where the measurement patch goes on a display.
struct PatchPlacement {
    DisplayRect display;
    DisplayRect patch;
    bool atTop = false;
};

/// The 'pQVL' calibration record of an open profile; 0 when read, -1 without
/// the tag, else the failing call's code.
std::int16_t readProfileCalibrationRecord(void* profile, calibrationRecord& record);
/// The system colour folder with '/' separators and a trailing '/'.
std::string colorDirectoryPath();
std::string colorFolderFilePath(const std::string& name);

/// Places a patch of `width` x `height` on `display` by a sensor position
/// text ("up", "down_left", "x,y", ...); unknown texts centre it.
PatchPlacement placePatchOn(const DisplayRect& display, const std::string& position, float width, float height);

/// One display's calibration session: the display's identity, its database
/// facts and where its sensor sits. Runs on the calling thread; no lock.
class qvlDisplaySession : public qvlDisplay {
public:
    explicit qvlDisplaySession(std::int32_t number);
    ~qvlDisplaySession() override;

    /// Model, brand and sensor positions from the display-parameter database;
    /// without a match the model is the display name.
    void readDisplayParams();
    /// The patch on this session's display (by its display-list index).
    PatchPlacement placePatch(float width, float height) const;
    /// Binds the monitor plug-in of that UI name (else "Other"); false when
    /// none can be bound.
    bool switchMonitorPlugin(std::string uiName);
    /// Connects the plug-in to the display (binding it first when needed).
    bool connectMonitor(bool useExisting, bool force);
    void installMonitorCallbacks();
    bool isMonitorPluginConnected(const std::string& uiName);
    void releaseMonitorPlugin();
    bool monitorFactoryReset(int value);
    /// The engine's tables back to their start, then the plug-in's factory reset.
    bool resetDisplayLUTs();

    /// The display's system profile into the engine, switching to the plug-in
    /// its calibration record names; true when the engine reloaded.
    bool loadCurrentSystemProfile();
    /// Installs the profile as the display's system profile; with
    /// `checkPlugin`, first binds the plug-in its record names. A profile
    /// that cannot be opened then installs nothing and answers false.
    bool setSystemProfile(const std::string& path, bool checkPlugin);
    void refreshSystemProfilePath();
    /// Installs the profile a finished process left for this display.
    bool setSystemProfileAtEnd(const std::string& processName);
    /// Keeps the display's video table as a run finds it, before the run
    /// changes it: a calibration that ends without its profile puts it back.
    void keepVideoTable();

    /// Opens the display of that list index: its index, id, rectangle,
    /// density, numbered name and serial. 7005 when there is no such display.
    int monitorCaps(std::int32_t index);

    // Process starts and steps; the steps answer 0 go on, 1 done, 2 error.
    bool startCalibration(const std::string& profileName, bool update);
    bool startNative();
    bool startPrimaries();
    bool startGamut();
    bool startValidation(const std::string& profilePath);
    std::int16_t doCalibrationStep();
    std::int16_t doValidationStep() { return doCalibrationStep(); }
    std::int16_t doMeasureNativeStep();
    std::int16_t doMeasurePrimariesStep();
    std::int16_t doMeasureGamutStep();

    // Finishing a process with its pass's code (1 completed, 0 nothing more,
    // 2 error, 3 cancelled). A calibration builds and installs its profile
    // and writes its history entry, a validation its statistics; 2 when that
    // failed (finishError says why). A calibration that does not end with a
    // profile gets back the video table the run found (else its system
    // profile's).
    virtual std::int16_t finishCalibration(std::int16_t code);
    virtual std::int16_t finishCalibrationExtended();
    virtual std::int16_t finishValidation(std::int16_t code);
    virtual std::int16_t finishMeasureNative(std::int16_t code);
    virtual std::int16_t finishMeasurePrimaries(std::int16_t code);
    virtual std::int16_t finishMeasureGamut(std::int16_t code);
    /// Why the last finisher answered 2; empty when it did not.
    std::string finishError;

    /// Keeps at most 511 characters.
    int setHistoryFolder(const std::string& folder);
    const std::string& historyFolder() const { return myHistoryFolder; }

    // The history and validation result files (slots 56 to 59).
    /// Saves the entry as `folder`/`fileName`; an empty folder is the history
    /// folder, an empty name the monitor's history file name. The save's
    /// code (0 when written) and a calibrator.log line.
    virtual std::int16_t writeHistoryEntry(historyRecord& record, const std::string& fileName,
                                           const std::string& folder);
    /// 0, or the load's code with the record reset.
    virtual std::int16_t readHistory(const std::string& path, historyRecord& record);
    /// Writes the validation file of the run's targets; false when not written.
    virtual bool writeValidationResults(const validationResultSet& results);
    /// Reads it back into `results` (its monitor names the file); false, and
    /// logged, when there is none.
    virtual bool readValidationResults(validationResultSet& results);
    /// The validation file of the run's targets for that monitor.
    std::string validationResultsPath(const std::string& monitor) const;

    /// The validation statistics computed in the session (the engine's
    /// comparison with the custom validation targets); the code of the
    /// profile statistics collection, -1 without an engine.
    virtual std::int16_t computeLocalValidation(qvlResultRecord& statistics);

    qvlSessionHost* host = nullptr; ///< not owned
    std::int32_t displayIndex = 0;  ///< in the display list
    std::int32_t displayId = 0;
    std::string serialText;
    std::string modelName;
    std::string brand;
    ovCalibrator* engine = nullptr;  ///< not owned
    bool ddcEnabled = true;
    std::string systemProfilePath;
    std::string monitorPluginUIName;
    std::string controlFolder;
    // The folders and profiles the calibrator gives every session.
    std::string dataFolder;
    std::string labProfilePath;
    std::string defaultProfilePath;
    std::string profilesFolder;
    std::string profileFolder; ///< where the session's profiles go, ending in "/"
    std::string sensorPositionLandscape;
    std::string sensorPositionPortrait;
    bool connected = false;
    bool localStatistics = false;
    /// Red, green, blue (and white) validation targets from the set-up.
    std::vector<LabTarget> customValidationTargets;
    historyRecord history;                  ///< the last calibration's entry
    validationResultSet validationResults;  ///< the last validation's results
    bool greyPassComplete = false;
    std::vector<PatchRGBf> savedCalibrationPatches;
    std::int32_t whiteTargetKind = 6;
    bool noLuminanceTarget = true;
    double luminanceTarget = 0;

private:
    // The listed plug-in of that UI name (else "Other" when asked); false,
    // with its error recorded, when there is no list or no such plug-in.
    bool findListedMonitorPlugin(const std::string& uiName, bool orOther, UUPluginMonitor*& plugin);
    // True (and logged) when `plugin` is the one already bound.
    bool isBoundMonitorPlugin(UUPluginMonitor* plugin);
    struct StepKind;
    std::int16_t measureStep(const StepKind& kind);
    /// The calibration list resumed from the display's profile; false, and
    /// nothing resumed, at the first read that fails.
    bool resumeFromProfile();

    void exchangeCallbacks();
    /// Logs and drops the appended message of an error the host sees by code only.
    void swallowLastError();
    /// Binds the plug-in a profile's record names, unless it is bound.
    void followRecordPlugin(const std::string& recordPlugin, bool connect);
    /// The record as the 'pQVL' tag of the destination profile, else of the
    /// display's system profile; none when neither opens.
    std::optional<std::int16_t> rewriteCalibrationTag(calibrationRecord& record);
    /// The video table the run found back on the display; without one, the
    /// system profile's.
    void restoreVideoTable();
    /// The host callback of that slot as the hook type its setter was given.
    template <typename Hook> Hook hostHook(int slot) const
    {
        return host && host->hostCallback ? reinterpret_cast<Hook>(host->hostCallback(slot)) : nullptr;
    }

    myLogger myLog;
    std::string myHistoryFolder;
    /// 3 x 256 values, red, green, blue; empty when no run keeps one.
    std::vector<std::uint16_t> myTableBeforeRun;
};

} // namespace orvane
