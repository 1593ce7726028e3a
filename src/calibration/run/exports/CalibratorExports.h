#pragma once

// The exported calibrator and display functions of the client's native
// library: thin adapters between plain arguments and the process's one
// calibrator. Texts are zero-terminated UTF-8, copied on entry; a null text
// reads as "". Without a calibrator each function returns its empty value
// (false, 0, "", an empty list, a null text) and changes nothing.
//
// A `const char*` result lives in a buffer of its function for the calling
// thread, valid until that thread calls the same function again: the main,
// viewer and calibration threads never see each other's text.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Export.h"

namespace orvane {

class NativeExports;
class QVLCalibrator;

/// The facade's calibrator family, which the exports area's start-up
/// installs (installCalibrationExportsArea).
NativeExports& calibratorFamilyExports();

/// The calibrator the exports work on, null when there is none. Held for
/// one call: the calibrator's destruction waits until the hold goes.
std::shared_ptr<QVLCalibrator> exportsCalibrator();

/// Zero-terminated text into a text, "" for null.
inline std::string exportText(const char* text) { return text ? std::string(text) : std::string(); }

/// A null-ended array of texts into a list (null: an empty list).
std::vector<std::string> exportList(const char* const* texts);

/// Keeps `text` in the calling thread's buffer of one function and returns it.
const char* keepInBuffer(std::string& buffer, std::string text);

/// The calibration page's progress callback: its context and the status list.
using MeasurementProgressCallback = void (*)(int context, std::vector<std::string> status);
/// What the calibrator hands its progress function: context, then three texts.
using MeasurementProgressFunction = void (*)(void* context, const char*, const char*, const char*);

} // namespace orvane

ORVANE_EXPORTS_BEGIN
// -- identity and plug-ins
ORVANE_EXPORT std::string calVersion();
ORVANE_EXPORT std::vector<std::string> displays();
ORVANE_EXPORT std::vector<std::string> displayPlugins();
ORVANE_EXPORT std::vector<std::string> sensorPlugins();

// -- parameters as key:value lists
ORVANE_EXPORT std::vector<std::string> calibrationParameters();
/// The flags take an integer's low byte.
ORVANE_EXPORT bool setCalibrationParameters(const char* whiteTarget, double luminance, double gamma,
                                            int absoluteBlackPoint, int option, int optionFlag, const char* primaries,
                                            double contrastLuminance);
ORVANE_EXPORT std::vector<std::string> displayParameters();
ORVANE_EXPORT bool setDisplayParameters(const char* text, bool flag);
ORVANE_EXPORT std::vector<std::string> sensorParameters();
ORVANE_EXPORT bool setSensorParameters(const char* text, bool flag);

// -- the current display, its profiles and lookup tables
ORVANE_EXPORT void setCurrentDisplay(const char* name);
ORVANE_EXPORT bool setCurrentDisplayByIndex(int index);
/// "x,y,width,height" of the display; "0,0,0,0" when none is listed.
ORVANE_EXPORT const char* getDisplayRect(int index);
/// True when two outputs show the same head (the clone topology).
ORVANE_EXPORT bool isDisplayMirrored();
ORVANE_EXPORT std::string getCurrentDisplaySystemProfileName();
ORVANE_EXPORT std::string getDefaultProfileName();
ORVANE_EXPORT bool isValidSystemProfile(const char* name);
ORVANE_EXPORT void setCustomProfileName(const char* name);
ORVANE_EXPORT void setCustomValidationProfileName(const char* name);
/// Needs no calibrator; returns n.
ORVANE_EXPORT int setProfileGridResolution(int n);
ORVANE_EXPORT void linearizeVideoLUT();
ORVANE_EXPORT bool resetDisplayLUTs();
ORVANE_EXPORT bool reloadDisplayProfile(bool flag);
ORVANE_EXPORT bool reloadAllDisplayProfiles(bool flag);

// -- the sensor
ORVANE_EXPORT bool calibrateSensor(bool flag);
ORVANE_EXPORT bool isSensorConnectionValid();
ORVANE_EXPORT bool isSensorCalibrationModeSelected();
ORVANE_EXPORT bool isSensorMeasurementModeSelected();
ORVANE_EXPORT void setSDKAlertsUIEnabled(bool on);
ORVANE_EXPORT void setSDKColorPatchUIEnabled();
ORVANE_EXPORT bool enableUIOnPatch();

// -- measurement processes
ORVANE_EXPORT bool setMeasurementProcess(const char* name, bool validateAfter, int option);
ORVANE_EXPORT bool setMeasurementProcessGeneric(const char* name, bool validateAfter);
ORVANE_EXPORT std::vector<std::string> setupMeasurementProcess();
/// "message:<n>", "error:<text>" or "success"; null without calibrator.
ORVANE_EXPORT const char* setupMeasurementProcessEasy();
ORVANE_EXPORT void cancelMeasurements(bool flag);
ORVANE_EXPORT bool isDisplayConnectionValidAsync();
ORVANE_EXPORT void resetCalibrationConnections();
ORVANE_EXPORT void setJSMeasurementProgressCallback(int context, orvane::MeasurementProgressCallback callback);
ORVANE_EXPORT void measurementProgressCallback(void* context, const char* info, const char* details,
                                               const char* error);
ORVANE_EXPORT void setMeasureNativeCompletedCallback(void (*callback)());
ORVANE_EXPORT void calibrationProcessStatusCallback();
ORVANE_EXPORT void enableDirectMeasurements();
ORVANE_EXPORT void pauseMeasurements();

// -- status texts
ORVANE_EXPORT std::vector<std::string> measurementStatus();
ORVANE_EXPORT const char* getMeasurementStatusText();
ORVANE_EXPORT const char* getSetupMeasurementStatusText();
ORVANE_EXPORT const char* getLoadedProfileStatusText();
ORVANE_EXPORT std::string lastErrorOrWarning();

// -- hand-back to the desktop viewer (no calibrator needed)
ORVANE_EXPORT void setDisplayPlugins(const char* const* names);
ORVANE_EXPORT void setSensorPlugins(const char* const* names);
ORVANE_EXPORT void calibrationPluginVersionCallback(const char* text);

// -- primaries and patches
ORVANE_EXPORT std::string getMeasuredPrimaries();
ORVANE_EXPORT std::vector<std::string> getPatchColorsList();
ORVANE_EXPORTS_END
