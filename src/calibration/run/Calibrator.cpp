#include "calibration/run/Calibrator.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "calibration/run/detail/RunLogger.h"
#include "calibration/engine/EngineClock.h"
#include "calibration/run/CalibrationTask.h"
#include "calibration/run/DisplayParams.h"
#include "foundation/Folders.h"
#include "devices/instruments/SpecialSensors.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/CalibrationRunState.h"

namespace orvane {
namespace {

constexpr std::size_t kTableRows = 256;

} // namespace

std::vector<qvlLutRow> lutToTable(const qvlLutRecord& lut)
{
    std::vector<qvlLutRow> table(kTableRows, qvlLutRow{});
    for (std::size_t i = 0; i < kTableRows; ++i) table[i][0] = std::int32_t(i);
    // A maximum below 1 cannot scale anything: such a record reads as the identity.
    const bool identity = lut.maximum < 1 || lut.entries <= 0;
    const double scale = identity ? 1.0 : 256.0 / (double(lut.maximum) + 1.0);
    const std::int32_t entries = identity ? std::int32_t(kTableRows) : lut.entries;
    const double step = entries > std::int32_t(kTableRows) ? 256.0 / entries : 1.0;
    const std::int32_t channels = std::min(lut.channels, 3);
    const std::size_t strideValues = lut.stride >= 2 ? std::size_t(lut.stride) / 2 : 1;
    for (std::int32_t c = 0; c < channels; ++c) {
        for (std::int32_t j = 0; j < entries; ++j) {
            double v = j;
            if (lut.data && !identity) v = lut.data[(std::size_t(c) * entries + j) * strideValues];
            const auto p = std::size_t(std::trunc(j * step));
            if (p >= kTableRows) continue;
            // The top value lands on 256 unclamped; rows hold bytes.
            table[p][c + 1] = std::min<std::int32_t>(std::int32_t(std::trunc(v * scale + 0.5)), 255);
        }
    }
    return table;
}

void deleteLogOlderThan(const std::string& fileName, int days)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path = fs::path(getLogFolder()) / fileName;
    const auto written = fs::last_write_time(path, error);
    if (error) return;
    // The file clock's epoch is its own: carry the stamp over through "now".
    const auto writtenSystem = std::chrono::system_clock::now() +
                               std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   written - fs::file_time_type::clock::now());
    const long long age =
        (long long)engineClock().now() - (long long)std::chrono::system_clock::to_time_t(writtenSystem);
    if (age >= (long long)days * 86400) fs::remove(path, error);
}

QVLCalibratorPrivate::QVLCalibratorPrivate(const std::string& resourcesPath, std::shared_ptr<qvlViewerInstance> viewer)
    : myLog(detail::runLogger("qvlSDKCal")), myViewer(std::move(viewer))
{
    std::fprintf(stderr, "RESOURCES PATH=%s\n", resourcesPath.c_str());
    for (const char* name : {"MEAS_TIME.log", "MEAS.log", "Gamma.log", "calibrator.log", "debug.log"})
        deleteLogOlderThan(name, 7);
    const char* banner = "\n\n-------------------------------------------------------------------\ncalibrator version:%s\n"
                         "-------------------------------------------------------------------\n\n";
    logToFile("calibrator.log", banner, versionString().c_str());
    logToFile("debug.log", banner, versionString().c_str());

    setCalibratorResourcesPath(resourcesPath);
    installDisplayParamsDatabase();
    if (resourcesPath.empty()) logToFile("calibrator.log", "***Undefined Calibrator resources folder path!\n");
    else myResourcesFolder = resourcesPath;
    if (!myResourcesFolder.empty())
        readDisplayParamsAt(myResourcesFolder + "/Support/DisplayParams.xml");

    myDataFolder = getAppDataPath("QVL Color Software", "Velquist");
    myHistoryFolder = getAppDataPath("QVL Color Software", "Velquist/History");
    myProfilesFolder = myResourcesFolder.empty() ? std::string("Support/Profiles") : myResourcesFolder + "/Support/Profiles";
    logToFile("calibrator.log", "History folder: %s\n", myHistoryFolder.c_str());
    std::error_code error;
    myNoBackground = std::filesystem::exists(getProgramDataPath() + "NOBACKGROUND.txt", error);
    myHost.sensorLock = &mySensorLock;
    myHost.process = &myProcess;
    myHost.translate = [this](const std::string& text) { return translateText(text); };
    myHost.destinationProfilePath = [this] { return myDestinationProfilePath; };
    myHost.setMonitorCallbacks = [this](const qvlMonitorCallbacks& record) { setMonitorCallbacks(record); };
    // The manual sensor waits here for the reading the user enters.
    setManualMeasurementHost({[this] { (void)waitForManualMeasurement(); }, [this] { setManualReadingArrived(); }});
    // The makers' plug-ins ask which target and process the run is in.
    setCalibrationRunAccessor([this] {
        return CalibrationRunView{myCalibrationParams.primariesText(), myProcess.kind()};
    });
}

QVLCalibratorPrivate::~QVLCalibratorPrivate()
{
    shutdown();
    setManualMeasurementHost({});
    setCalibrationRunAccessor({});
}

const std::vector<qvlLutRow>& QVLCalibratorPrivate::takeLut(const qvlLutRecord& lut)
{
    myLutTable = lutToTable(lut);
    return myLutTable;
}

// ---- the interface, in slot order ------------------------------------------

std::string QVLCalibratorPrivate::buildNumber()
{
    return "221";
}

std::string QVLCalibratorPrivate::versionString()
{
    return "1.3.7 (1D221)";
}

void QVLCalibratorPrivate::setViewerInstance(std::shared_ptr<qvlViewerInstance>)
{
}

void QVLCalibratorPrivate::setPatchUIFlag(bool on)
{
    mySensorUIOnPatch = on;
}

std::vector<std::string> QVLCalibratorPrivate::viewBoothLamps(const std::string&)
{
    return {};
}

qvlCalibrationParams* QVLCalibratorPrivate::calibrationParameters()
{
    return &myCalibrationParams;
}

qvlSensorParams* QVLCalibratorPrivate::sensorParameters()
{
    return &mySensorParams;
}

qvlMeasurementProcess* QVLCalibratorPrivate::measurementProcess()
{
    return &myProcess;
}

std::string QVLCalibratorPrivate::lastErrorOrWarning()
{
    return {};
}

qvlMeasurementStatus* QVLCalibratorPrivate::measurementStatus()
{
    return nullptr;
}

const qvlCalibrationReport* QVLCalibratorPrivate::calibrationReportData()
{
    return nullptr;
}

qvlSetupStatus* QVLCalibratorPrivate::setupStatus()
{
    return &mySetupStatus;
}

std::string QVLCalibratorPrivate::loadedProfileStatus()
{
    return {};
}

bool QVLCalibratorPrivate::setDisplayParameters(const std::string&)
{
    return false;
}

bool QVLCalibratorPrivate::setCurrentDisplay(const std::string&)
{
    return false;
}

std::string QVLCalibratorPrivate::customProfileName()
{
    return {};
}

bool QVLCalibratorPrivate::setSensorParameters(const std::string&)
{
    return false;
}

bool QVLCalibratorPrivate::setCalibrationParameters(const std::string&)
{
    return false;
}

bool QVLCalibratorPrivate::setMeasurementProcess(std::int32_t, bool, std::int32_t)
{
    return false;
}

void QVLCalibratorPrivate::setProcessOption(bool)
{
}

bool QVLCalibratorPrivate::isDisplayConnectionValidAsync()
{
    return false;
}

bool QVLCalibratorPrivate::isSensorConnectionValid()
{
    return false;
}

bool QVLCalibratorPrivate::isSensorCalibrationModeSelected()
{
    return false;
}

bool QVLCalibratorPrivate::isSensorMeasurementModeSelected()
{
    return false;
}

bool QVLCalibratorPrivate::returnTrue36()
{
    return true;
}

bool QVLCalibratorPrivate::returnTrue37()
{
    return true;
}

void QVLCalibratorPrivate::setSDKAlertsUIEnabled(bool)
{
}

void QVLCalibratorPrivate::setSDKColorPatchUIEnabled(bool alerts, bool, bool sensorImage)
{
    myPatchAlertsUI = alerts;
    mySensorImageOnPatch = sensorImage;
}

bool QVLCalibratorPrivate::resetDisplayLUTs()
{
    return false;
}

bool QVLCalibratorPrivate::reloadDisplayProfileNow(bool)
{
    return false;
}

bool QVLCalibratorPrivate::reloadDisplayProfile(bool)
{
    return false;
}

bool QVLCalibratorPrivate::reloadAllDisplayProfilesNow(bool)
{
    return false;
}

bool QVLCalibratorPrivate::reloadAllDisplayProfiles(bool)
{
    return false;
}

void QVLCalibratorPrivate::resetCalibrationConnections()
{
}

bool QVLCalibratorPrivate::matchingProfileExists()
{
    return false;
}

bool QVLCalibratorPrivate::enableUIOnPatch()
{
    mySensorUIOnPatch = true;
    myPatchWidth = myPatchHeight + kPatchUIExtra;
    return true;
}

std::int32_t QVLCalibratorPrivate::calibrateSensor(bool, bool)
{
    return 0;
}

std::int32_t QVLCalibratorPrivate::connectSensor()
{
    return 0;
}

bool QVLCalibratorPrivate::autoDetectMonitor(std::string&)
{
    return false;
}

std::vector<qvlLutRow> QVLCalibratorPrivate::calibrationLutTable()
{
    return {};
}

std::vector<qvlLutRow> QVLCalibratorPrivate::monitorLutTable()
{
    return {};
}

std::vector<std::string> QVLCalibratorPrivate::gamutResultRows()
{
    return {};
}

std::string QVLCalibratorPrivate::calibrationReport()
{
    return {};
}

void QVLCalibratorPrivate::setDefaultMonitorPluginName(const std::string& name)
{
    myDefaultMonitorPluginName = name;
}

std::int32_t QVLCalibratorPrivate::doSingleMeasurement(std::array<float, 3>&)
{
    return 0;
}

bool QVLCalibratorPrivate::isNativeMeasurementFirst()
{
    return false;
}

bool QVLCalibratorPrivate::reselectSensorPlugin()
{
    return false;
}

std::int32_t QVLCalibratorPrivate::sensorCalibrateAmbient()
{
    return 0;
}

bool QVLCalibratorPrivate::onCheckCurrentMonitorConnection(bool)
{
    return false;
}

bool QVLCalibratorPrivate::onCheckSensorConnection()
{
    return false;
}

void QVLCalibratorPrivate::setAutoContinue(bool on)
{
    myAutoContinue = on;
}

void QVLCalibratorPrivate::setRememberPatchRect(bool on)
{
    myRememberPatch = on;
}

void QVLCalibratorPrivate::setSilentSetup(bool on)
{
    mySilentSetup = on;
}

void QVLCalibratorPrivate::setCustomProfileName(const std::string&)
{
}

void QVLCalibratorPrivate::setCustomValidationProfileName(const std::string&)
{
}

bool QVLCalibratorPrivate::updateDisplayParams(const std::string&, bool)
{
    return false;
}

bool QVLCalibratorPrivate::reloadDDCParams()
{
    return false;
}

bool QVLCalibratorPrivate::resetDisplayParamsEntry(const std::string&)
{
    return false;
}

bool QVLCalibratorPrivate::nextVirtualReading(std::array<float, 3>&)
{
    return false;
}

std::int32_t QVLCalibratorPrivate::patchHeight()
{
    return myPatchHeight;
}

std::int32_t QVLCalibratorPrivate::measurementRetries()
{
    return myMeasurementRetries;
}

void QVLCalibratorPrivate::setMeasurementRetries(std::int32_t)
{
}

void QVLCalibratorPrivate::setRestoreProfileOnError(bool on)
{
    myRestoreProfileOnError = on;
}

bool QVLCalibratorPrivate::isPatchAlertsUIEnabled()
{
    return myPatchAlertsUI;
}

std::string QVLCalibratorPrivate::defaultProfileName()
{
    return {};
}

bool QVLCalibratorPrivate::profileHasCalibrationRecord(const std::string&)
{
    return false;
}

bool QVLCalibratorPrivate::isValidSystemProfile()
{
    return false;
}

std::string QVLCalibratorPrivate::sensorParametersText()
{
    return {};
}

std::int32_t QVLCalibratorPrivate::callExtendedCalibrationCallback(std::int32_t first, std::int32_t second)
{
    return myExtendedCalibrationCallback ? myExtendedCalibrationCallback(first, second) : 0;
}

std::int32_t QVLCalibratorPrivate::callProgressCallback(float)
{
    return 0;
}

bool QVLCalibratorPrivate::checkPatchDisplayBrightness()
{
    return false;
}

void QVLCalibratorPrivate::setAlertCallback(qvlHostFunction, void*)
{
}

void QVLCalibratorPrivate::setJSMeasurementProgressCallback(qvlHostFunction, void*)
{
}

void QVLCalibratorPrivate::setMeasureNativeCompletedCallback(qvlHostFunction)
{
}

void QVLCalibratorPrivate::setMeasurePrimariesCompletedCallback(qvlHostFunction)
{
}

void QVLCalibratorPrivate::setMeasureGamutCompletedCallback(qvlHostFunction)
{
}

void QVLCalibratorPrivate::setBlockDelayCallback(qvlHostFunction)
{
}

void QVLCalibratorPrivate::setLegacyDisplayNameCallback(qvlHostFunction)
{
}

void QVLCalibratorPrivate::setCalibrationStartCallback(qvlHostFunction)
{
}

void QVLCalibratorPrivate::setCalibrationLutCallback(qvlHostFunction)
{
}

void QVLCalibratorPrivate::setExtendedCalibrationCallback(qvlExtendedCalibrationCallback)
{
}

void QVLCalibratorPrivate::setCheckMonitorBeforeRun(bool on)
{
    myCheckMonitorBeforeRun = on;
}

std::vector<qvlReading> QVLCalibratorPrivate::getMeasuredPrimaries()
{
    const auto& primaries = orvane::measurementStatus().measuredPrimaries;
    return {primaries.begin(), primaries.end()};
}

void QVLCalibratorPrivate::setEngineCallback(qvlHostFunction)
{
}

bool QVLCalibratorPrivate::isBackgroundEnabled()
{
    return !myNoBackground && myBackgroundOption && (myCalibrationBackgroundDefault || !myViewerCreated);
}

bool QVLCalibratorPrivate::returnTrue115()
{
    return true;
}

void QVLCalibratorPrivate::setTranslationSet(const std::string&)
{
}

std::string QVLCalibratorPrivate::translate(const std::string& text)
{
    // No translation set yet: every text stands as it is.
    return text;
}

void QVLCalibratorPrivate::setUseProfileNameText(bool on)
{
    myUseProfileNameText = on;
}

void QVLCalibratorPrivate::setHostOptionByte1(std::uint8_t)
{
}

std::uint8_t QVLCalibratorPrivate::hostOptionByte1()
{
    return myHostOptionByte1;
}

void QVLCalibratorPrivate::setRgbLedCorrection(bool)
{
}

void QVLCalibratorPrivate::setSpyderDisplayType(std::int32_t)
{
}

bool QVLCalibratorPrivate::rgbLedCorrection()
{
    return myRgbLedCorrection;
}

std::int32_t QVLCalibratorPrivate::spyderDisplayType()
{
    return mySpyderDisplayType;
}

void QVLCalibratorPrivate::markRunFlag()
{
    myRunFlag = true;
}

void QVLCalibratorPrivate::setBoldFontAsNormal(bool)
{
}

void QVLCalibratorPrivate::setUseTargetPrimaries(bool on)
{
    myUseTargetPrimaries = on;
}

void QVLCalibratorPrivate::setHostOptionByte3(std::uint8_t)
{
}

void QVLCalibratorPrivate::setGamutTargetType4Validation(std::int32_t)
{
}

std::shared_ptr<qvlViewerInstance> QVLCalibratorPrivate::viewerInstance()
{
    return myViewer;
}

void QVLCalibratorPrivate::setMonitorCallbacks(const qvlMonitorCallbacks& record)
{
    myMonitorCallbacks = record;
}

void QVLCalibratorPrivate::setViewerCalibrationFlag(bool)
{
}

void QVLCalibratorPrivate::setPatchOption(std::int32_t)
{
}

std::string QVLCalibratorPrivate::spareText()
{
    return mySpareText;
}

std::string QVLCalibratorPrivate::translateText(const std::string& text)
{
    return translate(text);
}

void QVLCalibratorPrivate::noOpTwoArgs138(std::int32_t first, std::int32_t second)
{
    (void)first;
    (void)second;
}

void QVLCalibratorPrivate::noOpTwoArgs139(std::int32_t first, std::int32_t second)
{
    (void)first;
    (void)second;
}

void QVLCalibratorPrivate::noOpTwoArgs140(std::int32_t first, std::int32_t second)
{
    (void)first;
    (void)second;
}

std::string QVLCalibratorPrivate::textFromChars(void* context, const char* text)
{
    (void)context;
    return text ? text : "";
}

const char* QVLCalibratorPrivate::returnZeroStub142()
{
    return nullptr;
}

std::int32_t QVLCalibratorPrivate::returnZeroStub143()
{
    return 0;
}

void QVLCalibratorPrivate::calibrationProcessStatusCallback(std::int32_t status)
{
    (void)status;
}

std::int32_t QVLCalibratorPrivate::dialogHook(std::int32_t kind, std::int32_t level, const std::vector<std::string>& texts)
{
    (void)kind;
    (void)level;
    (void)texts;
    return 0;
}

std::string QVLCalibratorPrivate::defaultOrNamedProfile()
{
    return {};
}

void QVLCalibratorPrivate::clearProfileNameText()
{
    myProfileNameText.clear();
}

} // namespace orvane
