/*
 * Builds and tears down the calibrator object, and answers the simple operations of its interface.
 * Construction ages out old logs, resolves the folders, fills the host record that the display
 * sessions work through, and puts this object's callbacks into process-wide slots. A process-wide
 * counter tells which calibrator is the latest, and the destructor clears those slots only for
 * that one. The remaining methods mostly store or return a setting, or give a fixed answer. Two
 * helpers turn a LUT record into a 256-row table and delete logs past a given age.
 */
#include "calibration/run/Calibrator.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "calibration/run/CalibrationTask.h"
#include "calibration/run/DisplayParams.h"
#include "devices/booths/BoothSelfCalibration.h"
#include "devices/instruments/SpecialSensors.h"
#include "foundation/Folders.h"
#include "foundation/NamedLogger.h"
#include "plugins/framework/EngineClock.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "shell/ViewerPorts.h"

namespace orvane {
namespace {

constexpr std::size_t kTableRows = 256;

// The number of the calibrator made last: each one's is its place in that
// order, and the process-wide slots are the latest one's.
std::atomic<std::uint64_t> theLatestCalibrator{0};

} // namespace

// Each row is the input index followed by one output per channel. A record with fewer than 256
// entries leaves the outputs of the remaining rows at 0.
std::vector<qvlLutRow> lutToTable(const qvlLutRecord& lut)
{
    std::vector<qvlLutRow> table(kTableRows, qvlLutRow{});
    for (std::size_t i = 0; i < kTableRows; ++i) table[i][0] = std::int32_t(i);
    // A maximum below 1 cannot scale anything: such a record reads as the identity.
    const bool identity = lut.maximum < 1 || lut.entries <= 0;
    // Dividing by maximum + 1 maps the full range onto 256 steps: a maximum of 255 gives a scale
    // of 1, and 65535 gives 1/256.
    const double scale = identity ? 1.0 : 256.0 / (double(lut.maximum) + 1.0);
    const std::int32_t entries = identity ? std::int32_t(kTableRows) : lut.entries;
    // Longer tables are thinned to 256 rows and the last entry that falls on a row wins: with 1024
    // entries the step is 0.25, so entries 0 to 3 all land on row 0 and entry 3 stays.
    const double step = entries > std::int32_t(kTableRows) ? 256.0 / entries : 1.0;
    // Column 0 is taken by the index, which leaves columns 1 to 3; further channels are ignored.
    const std::int32_t channels = std::min(lut.channels, 3);
    // The stride is in bytes while the data is read as 16-bit values, so 2 becomes 1 and 6 becomes
    // 3. Anything below 2 counts as tightly packed.
    const std::size_t strideValues = lut.stride >= 2 ? std::size_t(lut.stride) / 2 : 1;
    for (std::int32_t c = 0; c < channels; ++c) {
        for (std::int32_t j = 0; j < entries; ++j) {
            double v = j;
            // The channels' tables follow one another: with 256 entries and a stride of 2, the
            // second channel starts at value 256.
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
    // A missing file ends up here too, so a log that was never written is no failure.
    if (error) return;
    // The file clock's epoch is its own: carry the stamp over through "now".
    const auto writtenSystem = std::chrono::system_clock::now() +
                               std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   written - fs::file_time_type::clock::now());
    const long long age =
        (long long)engineClock().now() - (long long)std::chrono::system_clock::to_time_t(writtenSystem);
    // Seven days are 604800 seconds, and a log of exactly that age goes. A stamp in the future
    // gives a negative age and is kept. A failed removal is ignored.
    if (age >= (long long)days * 86400) fs::remove(path, error);
}

QVLCalibratorPrivate::QVLCalibratorPrivate(const std::string& resourcesPath, std::shared_ptr<qvlViewerInstance> viewer)
    : myLog(detail::namedLogger("qvlSDKCal")), myViewer(std::move(viewer))
{
    // From here on every earlier calibrator answers false to latest(), even before this one has
    // finished its construction.
    myGeneration = ++theLatestCalibrator;
    std::fprintf(stderr, "RESOURCES PATH=%s\n", resourcesPath.c_str());
    // This has to come before the banners below: writing them renews the files' time stamps, and
    // an old calibrator.log or debug.log would then never be deleted.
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
    // Without a resources folder the path is relative, so it depends on the program's working
    // directory.
    myProfilesFolder = myResourcesFolder.empty() ? std::string("Support/Profiles") : myResourcesFolder + "/Support/Profiles";
    logToFile("calibrator.log", "History folder: %s\n", myHistoryFolder.c_str());
    std::error_code error;
    // Only the marker's existence counts, not its content. The error argument keeps a failed test
    // from throwing; it then reads as no marker.
    myNoBackground = std::filesystem::exists(getProgramDataPath() + "NOBACKGROUND.txt", error);
    // The host record holds pointers to this object's members and lambdas that capture it, so the
    // sessions must not use it after the calibrator has gone.
    myHost.sensorLock = &mySensorLock;
    // The sessions read the run's copy of the settings.
    myHost.process = &myRun.process;
    myHost.calibrationParams = &myRun.calibration;
    myHost.translate = [this](const std::string& text) { return translateText(text); };
    myHost.destinationProfilePath = [this] { return destinationProfilePath(); };
    myHost.setMonitorCallbacks = [this](const qvlMonitorCallbacks& record) { setMonitorCallbacks(record); };
    myHost.monitorCallbacks = &myMonitorCallbacks;
    myHost.hostCallback = [this](int slot) { return hostCallback(slot); };
    myHost.installEngineCallback = [this](ovCalibrator& engine) { installEngineCallback(engine); };
    myHost.restoreProfileOnError = [this] { return myRestoreProfileOnError; };
    myHost.setCustomValidationProfileName = [this](const std::string& name) {
        return setCustomValidationProfileName(name);
    };
    // The sessions report through the calibrator's error record.
    myHost.errorText = [this](int code, const std::string&) { calibratorErrorText(std::int16_t(code)); };
    // The slot is looked up at each call, so a callback set or changed later takes effect; with
    // none set the delay request does nothing.
    myHost.blockDelay = [this](std::int32_t delay) {
        if (auto callback = reinterpret_cast<CallbackDelayHook>(hostCallback(106))) callback(delay);
    };
    // The manual sensor waits here for the reading the user enters.
    setManualMeasurementHost({[this] { (void)waitForManualMeasurement(); }, [this] { setManualReadingArrived(); }});
    // The makers' plug-ins ask which target and process the run is in.
    setCalibrationRunAccessor([this] {
        // Taken from the run's copy, so a setting changed during a run does not alter what the
        // plug-ins are told.
        return CalibrationRunView{myRun.calibration.primariesText(), myRun.process.kind()};
    });
    // The exported translation calls and the shell's settings reach this object while it lives.
    setCalibratorTranslations(this);
    // The current services are copied, three of them replaced and the whole put back, which keeps
    // the services others have installed.
    CalibratorServices services = calibratorServices();
    services.setSwitches = [this](bool ledCorrection, bool profileNameText) {
        setRgbLedCorrection(ledCorrection);
        setUseProfileNameText(profileNameText);
    };
    services.setAlertCallback = [this](std::intptr_t callback, std::intptr_t context) {
        setAlertCallback(reinterpret_cast<qvlHostFunction>(callback), reinterpret_cast<void*>(context));
    };
    services.setBoldFontAsNormal = [this](bool on) { setBoldFontAsNormal(on); };
    setCalibratorServices(std::move(services));
}

// The order matters: the workers end first, then the shared services and the plug-in's cells let
// go of this object, then shutdown runs. The manual sensor's host and the run accessor are cleared
// last, so they are still in place while shutdown works.
QVLCalibratorPrivate::~QVLCalibratorPrivate()
{
    // A calibrator made since has put its own in the process-wide slots,
    // and a booth calibrating itself now measures with its instrument.
    const bool latest = this->latest();
    // A booth calibrating itself measures with this calibrator's instrument.
    if (latest) stopBoothSelfCalibration();
    // The workers use the sessions that shutdown deletes.
    joinCheckWorker();
    joinReloadWorkers();
    if (latest) {
        CalibratorServices services = calibratorServices();
        services.setSwitches = nullptr;
        services.setAlertCallback = nullptr;
        services.setBoldFontAsNormal = nullptr;
        setCalibratorServices(std::move(services));
        setCalibratorTranslations(nullptr);
    }
    // The plug-in's cells would point at this object after it has gone.
    for (void* cell : {myMonitorCallbacks.furtherCell1, myMonitorCallbacks.furtherCell2})
        if (cell) *static_cast<std::uintptr_t*>(cell) = 0;
    shutdown();
    if (latest) {
        setManualMeasurementHost({});
        setCalibrationRunAccessor({});
    }
}

// The counter only rises. With calibrators 1 and 2 made, 1 answers false from then on, even after
// 2 has been destroyed.
bool QVLCalibratorPrivate::latest() const
{
    return theLatestCalibrator.load() == myGeneration;
}

void QVLCalibratorPrivate::setPluginManagers(std::unique_ptr<UUPluginMgr> instruments,
                                             std::unique_ptr<UUPluginMgr> monitors)
{
    // The connections are reset while the old managers still exist, because the assignments below
    // destroy them.
    resetCalibrationConnections();
    myInstrumentManager = std::move(instruments);
    myMonitorManager = std::move(monitors);
    // The host keeps a plain pointer, which must follow each change of manager or it would dangle.
    myHost.monitorManager = myMonitorManager.get();
}

// The calibrator owns the session and the entry only points to it. The returned reference holds
// until the display list next changes, since growing the vector may move its entries.
qvlDisplayEntry& QVLCalibratorPrivate::addDisplay(qvlDisplayEntry entry, std::unique_ptr<qvlDisplaySession> session)
{
    if (session) {
        session->host = &myHost;
        // The pointer is taken before the session is moved into the list, which would leave the
        // local one null.
        entry.displaySession = session.get();
        mySessions.push_back(std::move(session));
    }
    std::lock_guard lock(mySettingsLock);
    myDisplays.push_back(std::move(entry));
    return myDisplays.back();
}

// The reference is to the one kept table, so the next call overwrites what an earlier caller still
// refers to.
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
    // The bracketed part ends in the same 221 that buildNumber() answers; neither is derived from
    // the other.
    return "1.3.7 (1D221)";
}


// Changes the flag alone; enableUIOnPatch() also recomputes the patch width.
void QVLCalibratorPrivate::setPatchUIFlag(bool on)
{
    mySensorUIOnPatch = on;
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




qvlSetupStatus* QVLCalibratorPrivate::setupStatus()
{
    // Each thread gets its own copy, so the caller can read it without the lock while another
    // thread changes the status. The next call on the same thread overwrites it, and writing to it
    // does not reach the calibrator.
    thread_local qvlSetupStatus copy;
    std::lock_guard hold(mySetupStatusLock);
    copy = mySetupStatus;
    return &copy;
}













bool QVLCalibratorPrivate::returnTrue36()
{
    return true;
}

bool QVLCalibratorPrivate::returnTrue37()
{
    return true;
}


// The alerts and sensor image choices are kept, while `controls` is only passed to a patch that is
// open now.
void QVLCalibratorPrivate::setSDKColorPatchUIEnabled(bool alerts, bool controls, bool sensorImage)
{
    myPatchAlertsUI = alerts;
    mySensorImageOnPatch = sensorImage;
    // The patch takes the flags the other way round, as what to hide. The local hold keeps the
    // patch alive if another thread closes it during the call.
    if (const auto patch = colorPatch()) patch->setDisplayFlags(!controls, !sensorImage);
}





bool QVLCalibratorPrivate::enableUIOnPatch()
{
    mySensorUIOnPatch = true;
    // setPatchHeight() leaves the width alone, so it is recomputed here: a height of 400 gives
    // 600.
    myPatchWidth = myPatchHeight + kPatchUIExtra;
    return true;
}




void QVLCalibratorPrivate::setDefaultMonitorPluginName(const std::string& name)
{
    myDefaultMonitorPluginName = name;
}


bool QVLCalibratorPrivate::isNativeMeasurementFirst()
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



std::int32_t QVLCalibratorPrivate::patchHeight()
{
    return myPatchHeight;
}

std::int32_t QVLCalibratorPrivate::measurementRetries()
{
    return myMeasurementRetries;
}


void QVLCalibratorPrivate::setRestoreProfileOnError(bool on)
{
    // The sessions ask for this through the host record each time, so a change also reaches a run
    // under way.
    myRestoreProfileOnError = on;
}

bool QVLCalibratorPrivate::isPatchAlertsUIEnabled()
{
    return myPatchAlertsUI;
}


std::string QVLCalibratorPrivate::sensorParametersText()
{
    return {};
}

// The slot's function is cast back to its real signature before the call. The answer is 0 whether
// or not a callback is set.
std::int32_t QVLCalibratorPrivate::callExtendedCalibrationCallback(std::int32_t first, std::int32_t second)
{
    // The plug-in's callback takes its gamma as a float and answers nothing.
    if (const auto callback = reinterpret_cast<qvlExtendedCalibrationCallback>(hostCallback(110)))
        callback(first, float(second));
    return 0;
}












void QVLCalibratorPrivate::setCheckMonitorBeforeRun(bool on)
{
    myCheckMonitorBeforeRun = on;
}

std::vector<qvlReading> QVLCalibratorPrivate::getMeasuredPrimaries()
{
    // The qualified name picks the free function; unqualified, the member of the same name would
    // hide it.
    const auto& primaries = orvane::measurementStatus().measuredPrimaries;
    return {primaries.begin(), primaries.end()};
}


bool QVLCalibratorPrivate::isBackgroundEnabled()
{
    // The marker file overrules everything else. After it the option must be on, and a created
    // viewer turns the background off only when the default is off as well.
    return !myNoBackground && myBackgroundOption && (myCalibrationBackgroundDefault || !myViewerCreated);
}

bool QVLCalibratorPrivate::returnTrue115()
{
    return true;
}



void QVLCalibratorPrivate::setUseProfileNameText(bool on)
{
    std::lock_guard lock(mySettingsLock);
    myUseProfileNameText = on;
}


std::uint8_t QVLCalibratorPrivate::hostOptionByte1()
{
    return myHostOptionByte1;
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


void QVLCalibratorPrivate::setUseTargetPrimaries(bool on)
{
    myUseTargetPrimaries = on;
}


// The caller shares ownership, so the viewer lives at least as long as the returned hold. It is
// null when the calibrator was made without one.
std::shared_ptr<qvlViewerInstance> QVLCalibratorPrivate::viewerInstance()
{
    return myViewer;
}




std::string QVLCalibratorPrivate::spareText()
{
    return mySpareText;
}


// Accepts the call and does nothing, as do the two operations after it.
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
    // Building a string from a null pointer is undefined, so null becomes the empty text.
    return text ? text : "";
}

// The answer is a null pointer, not an empty text, so a caller must test it before reading.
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

// Shows nothing and answers 0 for every kind of dialog.
std::int32_t QVLCalibratorPrivate::dialogHook(std::int32_t kind, std::int32_t level, const std::vector<std::string>& texts)
{
    (void)kind;
    (void)level;
    (void)texts;
    return 0;
}


// Empties the text only; the switch set by setUseProfileNameText() stays as it was.
void QVLCalibratorPrivate::clearProfileNameText()
{
    std::lock_guard lock(mySettingsLock);
    myProfileNameText.clear();
}

} // namespace orvane
