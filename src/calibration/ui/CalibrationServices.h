#pragma once

// What the calibration dialogs ask of the parts around them: the process's
// calibrator (its plug-in lists, display entries, report and run steps) and
// the displays widget's EIZO self-calibration read-out. The program's start
// installs the real ones (installCalibrationUI); tests install fakes.
//
// Threads: the services are called from the view's UI thread and from the
// viewer's calibration run; the record is swapped under a lock and handed
// out as a shared pointer, so a caller keeps the one it took.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class ViewerParameters;
class ovThreadedTask;

/// One entry of the calibrator's display list, as the dialogs read it.
struct CalibratorDisplay {
    bool hasSession = false;
    std::string sessionName; ///< the session's display name (with its number)
    std::string brand;
    std::int32_t number = 0; ///< the session's display number
    std::string monitorType; ///< the monitor plug-in recorded with the entry
};

/// The calibrator's report of the current display.
struct CalibratorReportFigures {
    std::string dateTimeUTC;
    double targetLuminance = 0;
    double whiteX = 0, whiteY = 0, whiteLuminance = 0;
};

/// The process's calibrator as the dialogs use it. Without a calibrator
/// every list is empty and every step answers its failure value.
class CalibrationCalibrator {
public:
    virtual ~CalibrationCalibrator() = default;
    virtual bool exists() { return false; }
    /// A number of the process's calibrator's own, new with each one made;
    /// 0 without one. A run that sees it change has lost its calibrator.
    virtual std::uint64_t serial() { return 0; }
    virtual std::vector<std::string> displayPlugins() { return {}; }
    virtual std::vector<std::string> sensorPlugins() { return {}; }
    /// The names of the calibrator's displays (QVLCalibrator::displays).
    virtual std::vector<std::string> displayNames() { return {}; }
    virtual std::vector<CalibratorDisplay> displayEntries() { return {}; }
    /// The position of the current display in displayNames; -1 without one.
    virtual std::int32_t currentDisplayIndex() { return -1; }
    virtual std::optional<CalibratorReportFigures> currentReport() { return std::nullopt; }
    /// The name pattern of the display-parameter model entry of the display
    /// ("Eizo *" for EIZO's self-calibrating models), empty without one.
    virtual std::string displayModelPattern(const std::string& /*displayName*/) { return {}; }
    virtual bool reselectSensorPlugin() { return false; }
    /// The name of the current display type ("Generic LCD Monitor" when unset).
    virtual std::string defaultDisplayName() { return "Generic LCD Monitor"; }
    /// Installs the profile as the system profile of the display list's
    /// entry at that position through its session; false without one.
    virtual bool setSystemProfile(std::size_t /*position*/, const std::string& /*path*/, bool /*checkPlugin*/)
    {
        return false;
    }

    // -- the viewer's calibration run
    struct RunSettings {
        std::string displayPlugin, sensorPlugin;
        bool setDisplay = false;    ///< not for a validation
        std::int32_t displayIndex = 0;
        std::int32_t processKind = 1; ///< 4 recalibrate, 2 validate, 1 calibrate
        bool validateAfter = true;
        float luminance = 0, gamma = 0;
        const ViewerParameters* proof = nullptr; ///< fills the white target
        /// Where a calibration writes its profile; empty keeps the calibrator's own.
        std::string profilePath;
    };
    /// The patch and alerts settings, display, plug-ins, process and targets.
    virtual void applyRunSettings(const RunSettings& /*settings*/) {}
    /// The patch window draws its mask over the display while set.
    virtual void setMaskOver(bool /*on*/) {}
    virtual void startDisplayConnectionCheck() {}
    /// The display connection check's word ("connecting", "connected",
    /// "error"); none while the calibrator has none.
    virtual std::optional<std::string> setupStatusText() { return std::nullopt; }
    struct SetupStep {
        std::int32_t code = -1;   ///< 0 pending, 1 done, -1 failed
        std::int32_t prompt = -1; ///< a pending step's kind: 0 the sensor is to be calibrated
        std::string text;
    };
    /// One step of the measurement set-up; the task is asked to exit when
    /// the measurement task it makes ends.
    virtual SetupStep setupMeasurementProcess(ovThreadedTask& /*task*/) { return {-1, -1, "no calibrator"}; }
    /// The run gives its set-up up (the sensor prompt was cancelled).
    virtual void cancelSetup() {}
    /// The measurement's word ("completed", an error, "cancelled"), none without one.
    virtual std::optional<std::string> measurementError() { return std::nullopt; }
    /// The patch window paints and handles its pending messages, for up to
    /// that long; it returns once none is left.
    virtual void pumpPatch(int /*milliseconds*/) {}
};

/// The displays widget's reading of an EIZO display's self-calibration.
struct SelfCalibrationState {
    std::string lastCalibration, nextSchedule;
    bool ok = true, timeUnknown = false, running = false;
};
class SelfCalibrationReader {
public:
    virtual ~SelfCalibrationReader() = default;
    /// A temporary displays widget for the display reads its state; it is
    /// taken out of the widget manager again before the call returns.
    virtual SelfCalibrationState read(std::int32_t displayIndex, const std::string& displayName);
};

struct CalibrationUIServices {
    std::shared_ptr<CalibrationCalibrator> calibrator = std::make_shared<CalibrationCalibrator>();
    std::shared_ptr<SelfCalibrationReader> selfCalibration = std::make_shared<SelfCalibrationReader>();
    /// The desktop's shell commands (runShellCommand's language).
    std::function<int(const std::string& command)> shellCommand;
};
void setCalibrationUIServices(CalibrationUIServices services);
CalibrationUIServices calibrationUIServices();
/// The calibrator service alone (never null).
std::shared_ptr<CalibrationCalibrator> uiCalibrator();

/// The figures of the report page built last (the validation's colour
/// differences and the first measured luminance).
struct ReportFigures {
    float averageDeltaE = 0, maximumDeltaE = 0, achievedLuminance = 0;
};
ReportFigures reportFigures();

/// The calibrator of the process through the calibration run's interface.
std::shared_ptr<CalibrationCalibrator> makeRunCalibrator();

} // namespace orvane
