/*
 * Declares the contract through which callers run a display calibrator, and the small records that
 * carry its results back. Callers enumerate displays and plug-ins, fill in the display, sensor and
 * calibration settings, set up a process and run it, then read status, report and validation rows.
 * The interface holds no data, and slots such as 17, 18, 19 and 54 return pointers rather than
 * copies, so what is read through them can change with later calls. Some work advances by repeated
 * calls: slot 50 tries one plug-in per call and answers "done" once the last display is behind it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/CalibratorRecords.h"
#include "calibration/run/MeasurementStatus.h"
#include "colour/DisplayList.h"

namespace orvane {

// A declaration is enough here, since slots 2 and 130 pass the type only inside std::shared_ptr,
// which may be copied and destroyed while the type is incomplete. Code that creates an instance or
// uses its members needs the full definition. Ownership is shared: the instance lives until the
// last holder lets go of its pointer.
class qvlViewerInstance;
// Named only by const reference in slot 131, so this header needs no definition. The caller of
// that slot must include the definition to build the record.
struct qvlMonitorCallbacks;

/// One row of the calibrator's LUT tables: index, r, g, b (0 to 255).
using qvlLutRow = std::array<std::int32_t, 4>;
/// L*, a*, b*.
using qvlLabTriple = std::array<float, 3>;

/// One measured patch of the last validation with its target.
struct qvlGamutRow {
    // Whole numbers, unlike the run engine's patch colours, which are floats compared exactly with
    // 255. A default row is a black patch with zero colours and a zero difference, which reads
    // like a perfect match, so a row means something only once all its fields are filled from the
    // same patch.
    std::int32_t r = 0, g = 0, b = 0; ///< the patch, 0 to 255
    // Index 0 is the lightness; the signs of the other two matter, +a* lying towards red, -a*
    // towards green, +b* towards yellow and -b* towards blue. The braces zero all three, because
    // without them a default-made row would hold indeterminate floats.
    qvlLabTriple targetLab{};
    // Has to refer to the same reference white as the target, as a CIEDE2000 difference presumes.
    // A triple worked out for another white would add a difference that the display did not cause.
    qvlLabTriple measuredLab{};
    // The chromaticities are shares of the sum X + Y + Z. For example, X 95.05, Y 100, Z 108.9 sum
    // to 303.95 and give x 0.3127 and y 0.3290, with Y kept as it is. A reading whose sum is zero
    // has no chromaticity of its own.
    std::array<float, 3> xyY{}; ///< of the measured XYZ
    // Weighted by lightness, chroma and hue, so it cannot be checked by the plain distance between
    // the two triples: for 50, 0, 0 against 50, 3, 4 that distance is 5, while CIEDE2000 gives
    // another figure. It is never negative, and 0 means that the triples agree.
    float deltaE = 0;           ///< CIEDE2000, target to measurement
};
/// A host callback as the page or the host hands it over; each setter's
/// caller knows its real type.
using qvlHostFunction = void (*)();
/// The monitor plug-in's end of an extended calibration: whether the
/// primaries were skipped, and the target gamma (0 for the L* response).
using qvlExtendedCalibrationCallback = void (*)(std::int32_t skipPrimaries, float targetGamma);
/// What a measurement task's creator hands it for its end.
using qvlTaskCompletion = void (*)(void* argument);

/// The report block of the last calibration.
struct qvlCalibrationReport {
    // Slot 18 returns the record by const pointer, so a caller that needs the text for longer
    // should copy it.
    std::string text;
    // An unfilled report is all zeros with an empty text, so a zero in these numbers does not by
    // itself prove that a calibration stored it.
    std::int32_t first = 0, second = 0;
    float whiteY = 0;
    std::int32_t third = 0, fourth = 0;
    float achievedX = 0, achievedY = 0;
};

/// The state of a measurement set-up: code 2 idle, 0 pending, 1 done, -1 failed.
struct qvlSetupStatus {
    // A new record starts idle, and for 2 all three questions below answer false. A caller that
    // polls must therefore not take "not pending" for finished: it may also mean that nothing was
    // started, or that the set-up failed. Codes are compared exactly, so a new value would also
    // answer false everywhere until a question is added for it.
    std::int32_t code = 2;
    // Starts at -1 and not at 0, so that a stored 0 can be told from the untouched default.
    std::int32_t prompt = -1;
    // The -1 that means failure in the code is merely the starting value here. Whether the set-up
    // failed has to be read from the code, and this field looked at only afterwards.
    std::int32_t failedStage = -1;
    // Empty by default and not tied to the code, so an empty message does not show that the set-up
    // went well.
    std::string message;

    // Only -1 counts as failed; another negative code would not.
    bool isFailed() const { return code == -1; }
    // Zero means still pending here, not success, so the code must not be tested like a return
    // value where 0 is good, nor like a boolean.
    bool isPending() const { return code == 0; }
    // Only 1 counts as done, so a test for "not zero" would wrongly take in idle (2) and failed
    // (-1) as well.
    bool isDone() const { return code == 1; }
    // Returns a copy, which stays unchanged when the record's message is replaced later. The
    // record has no lock of its own, so taking this copy while another thread writes the message
    // needs protection from outside.
    std::string text() const { return message; }
};

/// The calibrator's interface: its 148 operations in slot order, as the
/// bridge, the dialogs and the host call them. The entry points create it
/// and call slot 60 and initialize.
class QVLCalibrator : public QVLCalibratorEntry {
public:
    // The base class's destructor is virtual, so deleting a calibrator through a pointer to either
    // interface runs the implementation's destructor too. With the common C++ ABIs the table of
    // virtual functions follows the order of declaration: a new operation put in the middle moves
    // the later ones, and callers built against the former order would reach the wrong function.
    // Slot 60 overrides a function that the base class already declares, and being pure here it
    // leaves the body to the implementation.
    ~QVLCalibrator() override = default;

    /*   0 */ virtual std::string buildNumber() = 0;
    /*   1 */ virtual std::string versionString() = 0;
    /*   2 */ virtual void setViewerInstance(std::shared_ptr<qvlViewerInstance> instance) = 0;
    /*   3 */ virtual void setPatchUIFlag(bool on) = 0;
    /*   4 */ virtual std::vector<std::string> displays(bool useDisplayNames) = 0;
    /*   5 */ virtual std::vector<std::string> benqDisplayNames(bool useDisplayNames, std::vector<std::int32_t>* indices) = 0;
    /*   6 */ virtual std::int32_t benqDisplayIndex(std::int32_t n) = 0;
    /*   7 */ virtual std::vector<std::string> displayPlugins() = 0;
    /*   8 */ virtual std::vector<std::string> viewBoothNames() = 0;
    /*   9 */ virtual std::vector<std::string> viewBoothLamps(const std::string& boothName) = 0;
    /*  10 */ virtual std::vector<std::string> sensorPlugins() = 0;
    /*  11 */ virtual std::vector<std::string> illuminants() = 0;
    /*  12 */ virtual qvlDisplayEntry* displayParameters() = 0;
    /*  13 */ virtual qvlSensorParams* sensorParameters() = 0;
    /*  14 */ virtual qvlCalibrationParams* calibrationParameters() = 0;
    /*  15 */ virtual qvlMeasurementProcess* measurementProcess() = 0;
    /*  16 */ virtual std::string lastErrorOrWarning() = 0;
    /*  17 */ virtual qvlMeasurementStatus* measurementStatus() = 0;
    /*  18 */ virtual const qvlCalibrationReport* calibrationReportData() = 0;
    /*  19 */ virtual qvlSetupStatus* setupStatus() = 0;
    /*  20 */ virtual std::string loadedProfileStatus() = 0;
    /*  21 */ virtual bool setDisplayParameters(const std::string& pluginName, bool ddcEnabled) = 0;
    /*  22 */ virtual bool setCurrentDisplayByIndex(std::int32_t index, bool flag) = 0;
    /*  23 */ virtual bool setCurrentDisplay(const std::string& name) = 0;
    /*  24 */ virtual std::string currentDisplayName() = 0;
    /*  25 */ virtual std::int32_t currentDisplayIndex() = 0;
    /*  26 */ virtual std::string customProfileName() = 0;
    /*  27 */ virtual bool setSensorParameters(const std::string& pluginName, bool sound) = 0;
    /*  28 */ virtual bool setCalibrationParameters(qvlWhiteTarget& white, double luminance, double gamma, bool absoluteBlackPoint,
                                                    std::int32_t profileType, bool iccVersion4,
                                                    const std::string& rgbPrimaries, double blackLuminance) = 0;
    /*  29 */ virtual bool setMeasurementProcess(std::int32_t kind, bool validateAfter, std::int32_t flag) = 0;
    /*  30 */ virtual void setProcessOption(bool skipPrimaries) = 0;
    /*  31 */ virtual bool isDisplayConnectionValidAsync(bool start) = 0;
    /*  32 */ virtual bool isSensorConnectionValid() = 0;
    /*  33 */ virtual bool isSensorCalibrationModeSelected() = 0;
    /*  34 */ virtual bool isSensorMeasurementModeSelected() = 0;
    /*  35 */ virtual qvlSetupStatus* setupMeasurementProcess(qvlTaskCompletion done, void* context) = 0;
    /*  36 */ virtual bool returnTrue36() = 0;
    /*  37 */ virtual bool returnTrue37() = 0;
    /*  38 */ virtual void setSDKAlertsUIEnabled(bool on) = 0;
    /*  39 */ virtual void setSDKColorPatchUIEnabled(bool alerts, bool controls, bool sensorImage) = 0;
    /*  40 */ virtual bool resetDisplayLUTs() = 0;
    /*  41 */ virtual bool reloadDisplayProfileNow(bool useMatching) = 0;
    /*  42 */ virtual bool reloadDisplayProfile(bool useMatching) = 0;
    /*  43 */ virtual bool reloadAllDisplayProfilesNow(bool useMatching) = 0;
    /*  44 */ virtual bool reloadAllDisplayProfiles(bool useMatching) = 0;
    /*  45 */ virtual void resetCalibrationConnections() = 0;
    /*  46 */ virtual bool matchingProfileExists() = 0;
    /*  47 */ virtual bool enableUIOnPatch() = 0;
    /*  48 */ virtual bool calibrateSensor(bool ambient, bool check) = 0;
    /*  49 */ virtual bool connectSensor() = 0;
    /*  50 */ virtual std::string autoDetectMonitor() = 0;
    /*  51 */ virtual bool onDisplaysChanged() = 0;
    /*  52 */ virtual std::vector<qvlLutRow> calibrationLutTable() = 0;
    /*  53 */ virtual std::vector<qvlLutRow> monitorLutTable() = 0;
    /// The rows of the last validation, re-read from its file when `reload`;
    /// null without a current display or when the file cannot be read.
    /// Valid until the next call.
    /*  54 */ virtual const std::vector<qvlGamutRow>* gamutResultRows(bool reload) = 0;
    /*  55 */ virtual std::string calibrationReport() = 0;
    /*  56 */ virtual bool isMultiBenQDisplays() = 0;
    /*  57 */ virtual bool hasSharedDisplayBaseName() = 0;
    /*  58 */ virtual std::vector<std::string> displayTitles() = 0;
    /*  59 */ virtual std::vector<DisplayRect> getDisplayRect() = 0;
    /*  60 */ void setDefaultMonitorPluginName(const std::string& name) override = 0;
    /*  61 */ virtual bool loadPluginsAndDisplays() = 0;
    /*  62 */ virtual std::int32_t enumerateDisplays() = 0;
    /*  63 */ virtual std::int32_t enumerateMonitorPlugins() = 0;
    /*  64 */ virtual std::int32_t enumerateInstrumentPlugins() = 0;
    /*  65 */ virtual bool doSingleMeasurement(std::array<float, 3>& xyz) = 0;
    /*  66 */ virtual bool isNativeMeasurementFirst() = 0;
    /*  67 */ virtual bool reselectSensorPlugin() = 0;
    /*  68 */ virtual std::string measureAmbient() = 0;
    /*  69 */ virtual void sensorCalibrateAmbient() = 0;
    /*  70 */ virtual bool onCheckCurrentMonitorConnection(bool refresh) = 0;
    /*  71 */ virtual bool onCheckSensorConnection() = 0;
    /*  72 */ virtual void setAutoContinue(bool on) = 0;
    /*  73 */ virtual void setRememberPatchRect(bool on) = 0;
    /*  74 */ virtual void setSilentSetup(bool on) = 0;
    /*  75 */ virtual bool setCustomProfileName(const std::string& name) = 0;
    /*  76 */ virtual bool setCustomValidationProfileName(const std::string& name) = 0;
    /*  77 */ virtual bool updateDisplayParams(const std::string& definition, bool remove) = 0;
    /*  78 */ virtual bool reloadDDCParams() = 0;
    /*  79 */ virtual bool resetDisplayParamsEntry(const std::string& definition) = 0;
    /*  80 */ virtual std::array<float, 3> nextVirtualReading() = 0;
    /*  81 */ virtual std::int32_t patchHeight() = 0;
    /*  82 */ virtual std::int32_t measurementRetries() = 0;
    /*  83 */ virtual void setMeasurementRetries(std::int32_t count) = 0;
    /*  84 */ virtual void setRestoreProfileOnError(bool on) = 0;
    /*  85 */ virtual bool isPatchAlertsUIEnabled() = 0;
    /*  86 */ virtual std::string defaultProfileName(const qvlDisplayEntry& entry) = 0;
    /*  87 */ virtual qvlDisplayEntry* currentDisplayEntry() = 0;
    /*  88 */ virtual bool markCurrentDisplay(std::int32_t index) = 0;
    /*  89 */ virtual std::string currentDisplaySystemProfileName(std::int32_t index) = 0;
    /*  90 */ virtual bool profileHasCalibrationRecord(const std::string& profilePath) = 0;
    /*  91 */ virtual bool isValidSystemProfile(std::int32_t index) = 0;
    /*  92 */ virtual std::string sensorParametersText() = 0;
    /*  93 */ virtual std::int32_t runProcess() = 0;
    /*  94 */ virtual void clearSetupStep(bool keep) = 0;
    /*  95 */ virtual std::int32_t runCalibration() = 0;
    /*  96 */ virtual std::int32_t runValidation() = 0;
    /*  97 */ virtual std::int32_t runPrimaries() = 0;
    /*  98 */ virtual std::int32_t callExtendedCalibrationCallback(std::int32_t first, std::int32_t second) = 0;
    /*  99 */ virtual std::int32_t callProgressCallback(float value) = 0;
    /* 100 */ virtual std::uint16_t checkPatchDisplayBrightness() = 0;
    /* 101 */ virtual void setAlertCallback(qvlHostFunction function, void* context) = 0;
    /* 102 */ virtual void setJSMeasurementProgressCallback(qvlHostFunction function, void* context) = 0;
    /* 103 */ virtual void setMeasureNativeCompletedCallback(qvlHostFunction function) = 0;
    /* 104 */ virtual void setMeasurePrimariesCompletedCallback(qvlHostFunction function) = 0;
    /* 105 */ virtual void setMeasureGamutCompletedCallback(qvlHostFunction function) = 0;
    /* 106 */ virtual void setBlockDelayCallback(qvlHostFunction function) = 0;
    /* 107 */ virtual void setLegacyDisplayNameCallback(qvlHostFunction function) = 0;
    /* 108 */ virtual void setCalibrationStartCallback(qvlHostFunction function) = 0;
    /* 109 */ virtual void setCalibrationLutCallback(qvlHostFunction function) = 0;
    /* 110 */ virtual void setExtendedCalibrationCallback(qvlExtendedCalibrationCallback function) = 0;
    /* 111 */ virtual void setCheckMonitorBeforeRun(bool on) = 0;
    /* 112 */ virtual std::vector<qvlReading> getMeasuredPrimaries() = 0;
    /* 113 */ virtual void setEngineCallback(qvlHostFunction function) = 0;
    /* 114 */ virtual bool isBackgroundEnabled() = 0;
    /* 115 */ virtual bool returnTrue115() = 0;
    /* 116 */ virtual void setTranslationSet(const std::vector<std::string>& entries) = 0;
    /* 117 */ virtual std::string translate(const std::string& text) = 0;
    /* 118 */ virtual void setUseProfileNameText(bool on) = 0;
    /* 119 */ virtual void setHostOptionByte1(std::uint8_t value) = 0;
    /* 120 */ virtual std::uint8_t hostOptionByte1() = 0;
    /* 121 */ virtual void setRgbLedCorrection(bool on) = 0;
    /* 122 */ virtual void setSpyderDisplayType(std::int32_t type) = 0;
    /* 123 */ virtual bool rgbLedCorrection() = 0;
    /* 124 */ virtual std::int32_t spyderDisplayType() = 0;
    /* 125 */ virtual void markRunFlag() = 0;
    /* 126 */ virtual void setBoldFontAsNormal(bool on) = 0;
    /* 127 */ virtual void setUseTargetPrimaries(bool on) = 0;
    /* 128 */ virtual void setHostOptionByte3(std::uint8_t value) = 0;
    /* 129 */ virtual void setGamutTargetType4Validation(const std::vector<qvlLabTriple>& targets) = 0;
    /* 130 */ virtual std::shared_ptr<qvlViewerInstance> viewerInstance() = 0;
    /* 131 */ virtual void setMonitorCallbacks(const qvlMonitorCallbacks& record) = 0;
    /* 132 */ virtual void showColorPatch(bool show, bool keep) = 0;
    /* 133 */ virtual void setViewerCalibrationFlag(bool on) = 0;
    /* 134 */ virtual void setPatchOption(std::int32_t option) = 0;
    /* 135 */ virtual void refreshPatch(bool redraw) = 0;
    /* 136 */ virtual std::string spareText() = 0;
    /* 137 */ virtual std::string translateText(const std::string& text) = 0;
    /* 138 */ virtual void noOpTwoArgs138(std::int32_t first, std::int32_t second) = 0;
    /* 139 */ virtual void noOpTwoArgs139(std::int32_t first, std::int32_t second) = 0;
    /* 140 */ virtual void noOpTwoArgs140(std::int32_t first, std::int32_t second) = 0;
    /* 141 */ virtual std::string textFromChars(void* context, const char* text) = 0;
    /* 142 */ virtual const char* returnZeroStub142() = 0;
    /* 143 */ virtual std::int32_t returnZeroStub143() = 0;
    /* 144 */ virtual void calibrationProcessStatusCallback(std::int32_t status) = 0;
    /* 145 */ virtual std::int32_t dialogHook(std::int32_t kind, std::int32_t level, const std::vector<std::string>& texts) = 0;
    /* 146 */ virtual std::string defaultOrNamedProfile() = 0;
    /* 147 */ virtual void clearProfileNameText() = 0;
};

} // namespace orvane
