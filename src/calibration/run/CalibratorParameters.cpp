// What the page and the viewer set on the calibrator: targets with their
// range checks, the display and sensor choice, the process, the options, the
// host callbacks and the monitor plug-in's callback record.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <type_traits>

#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/DisplayProfileWriter.h"
#include "calibration/engine/MonCalib.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/CalibratorMessages.h"
#include "calibration/run/RunEngine.h"
#include "devices/drivers/DriverSwitches.h"
#include "devices/instruments/RunSwitches.h"
#include "plugins/framework/EngineTypes.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "ui/text/Fonts.h"

namespace orvane {
namespace {

// Slot 110 keeps the plug-in's own end-of-calibration hook.
static_assert(std::is_same_v<qvlExtendedCalibrationCallback, ApplyGammaHook>);

// Setters here compare a request with the stored settings, put out-of-range numbers on the nearest
// bound and write the result back. A setter first takes the writers' lock through changeSettings()
// for its whole change, then the shorter settings lock around the fields themselves. Changes of
// targets, display or sensor end in onChangedParameters(), and takeRunSettings() copies the
// finished record into myRun. Host functions go into numbered slots of myHostCallbacks, which
// hostCallback() reads; setMonitorCallbacks() spreads a plug-in's record over them and hands the
// calibrator's own functions back through the record's cells. installEngineCallback() turns slot
// 113 into a function the engine can call.
std::string streamText(double value)
{
    // A default stream writes six significant digits, so 0.3127 stays "0.3127" while 1234.5678
    // becomes "1234.57".
    std::ostringstream out;
    out << value;
    return out.str();
}

// In double: a clamped bound is stored as written ("1.1", not 1.1f).
double readNumber(const std::string& text)
{
    // Text that does not start with a number yields -1, which lies below the lower bounds used
    // here and so ends up clamped to the minimum.
    double v = -1;
    if (std::sscanf(text.c_str(), "%lf", &v) != 1) return -1;
    return v;
}

// The calibrator's first two exchange values: its progress function and context.
int calibratorProgress(void* context, int current, int total)
{
    auto* calibrator = static_cast<QVLCalibratorPrivate*>(context);
    // A total of zero or less would break the division below, so such a report is answered with 0
    // and goes nowhere.
    if (!calibrator || total <= 0) return 0;
    // The patch shows the LUT being written.
    const qvlPatchReports reports = calibrator->patchReports();
    // The patch's report is optional and comes before the percentage, which is worked out in
    // float: 64 of 256 gives 25.
    if (reports.lutProgress) reports.lutProgress(reports.context, calibrator->hasTask(), current, total);
    return calibrator->callProgressCallback(100.0f * float(current) / float(total));
}

// The third and fourth: its alert hook and context, for plug-ins that warn
// through the calibrator.
int calibratorAlert(void* context, int kind, const char* text)
{
    auto* calibrator = static_cast<QVLCalibratorPrivate*>(context);
    if (!calibrator) return 0;
    // Null text is shown as an empty message. The plug-in gets the dialog's own answer back as the
    // result.
    return calibrator->dialogHook(kind, 0, {calibrator->translateText("OK"), text ? text : "", "Cancel"});
}

} // namespace


// Returns true when the value was out of range and `text` has been replaced, false when it was
// fine and `text` is untouched. Both bounds belong to the range. With 1.1 to 3.0, "0.9" becomes
// "1.1" and "3.5" becomes "3".
bool QVLCalibratorPrivate::valueRangeCheck(std::string& text, double min, double max, const std::string& label)
{
    double v = readNumber(text);
    if (min <= v && v <= max) return false;
    // Whatever is not below the minimum goes to the maximum here, and that includes a NaN, which
    // fails both comparisons above.
    v = v < min ? min : max;
    text = streamText(v);
    const std::string message = label + " must be between " + streamText(min) + " and " + streamText(max) +
                                "\nClosest value inserted.";
    // The error is recorded whether or not a dialog follows, so a host with alerts switched off
    // can still read what was clamped.
    myHost.lastErrorCode = 2;
    appendErrorMessage(myHost.lastErrorText, message);
    if (myAlertsUI) dialogHook(2, 0, {translateText("OK"), message, "AppIcon.png"});
    return true;
}

// Each argument is compared with the stored value and taken over only if it differs. The result is
// false when a value was clamped or when onChangedParameters() fails. A clamped request differs
// from what was stored: asking for a luminance of 20 stores 40, and asking for 20 again is checked
// and reported again.
bool QVLCalibratorPrivate::setCalibrationParameters(qvlWhiteTarget& white, double luminance, double gamma,
                                                    bool absoluteBlackPoint, std::int32_t profileType,
                                                    bool iccVersion4, const std::string& rgbPrimaries,
                                                    double blackLuminance)
{
    // The whole change, its folder included, is this writer's; the range
    // checks (which may ask the user) work on a copy, which goes in at once.
    const auto change = changeSettings();
    // The two flags are independent: `ok` drops when a value had to be clamped, `changed` rises on
    // any difference, so a clamped value normally leaves ok false and changed true.
    bool ok = true;
    bool changed = false;
    qvlCalibrationParams p;
    std::string sensorPlugin;
    {
        // The sensor's plug-in name is read in the same hold as the targets, because the limits
        // near the end depend on both.
        std::lock_guard lock(mySettingsLock);
        p = myCalibrationParams;
        sensorPlugin = mySensorParams.pluginName;
    }
    qvlWhiteTarget& target = p.whiteTarget;

    if (!white.equals(target)) {
        changed = true;
        target = white;
        // Kinds 4, 6 and 8 have fixed coordinates that overwrite whatever x and y the caller sent.
        // Kind 11 derives them from the temperature, and the remaining kinds use the given x and y
        // after a check.
        switch (target.kind) {
        case 4: target.x = kD50x, target.y = kD50y; break;
        case 6: target.x = kD65x, target.y = kD65y; break;
        case 8: target.x = kP3x, target.y = kP3y; break;
        case 11: {
            std::string text = streamText(target.temperature);
            if (valueRangeCheck(text, 3000, 12000, "Color temperature")) {
                // valueRangeCheck() has put the bound into `text`, so a request for 2500 is read
                // back as 3000.
                target.temperature = std::int32_t(readNumber(text));
                ok = false;
            }
            // This has to follow the clamp, so that the coordinates belong to the temperature that
            // is stored.
            QVL_K2xy(target.temperature, &target.x, &target.y);
            break;
        }
        default:
            // The coordinates are checked one at a time: x 0.5 with y 0.33 becomes x 0.44 and
            // leaves y alone. If both are out of range the check runs twice, but the same message
            // is added to the error text once.
            for (double* value : {&target.x, &target.y}) {
                std::string text = streamText(*value);
                if (valueRangeCheck(text, 0.27, 0.44, "Chromaticity values")) {
                    *value = readNumber(text);
                    ok = false;
                }
            }
        }
    }

    if (luminance != p.luminanceTarget) {
        changed = true;
        // Zero or a negative luminance is stored as 0 and skips the range check; a positive one
        // must lie between 40 and 2000.
        p.luminanceTarget = luminance <= 0 ? 0 : luminance;
        std::string text = streamText(luminance);
        if (luminance > 0 && valueRangeCheck(text, 40, 2000, "Target Luminance")) {
            // The bounds are whole numbers, so the cast loses nothing from a clamped value.
            p.luminanceTarget = std::int32_t(readNumber(text));
            ok = false;
        }
    }

    if (rgbPrimaries != p.rgbPrimaries) {
        changed = true;
        p.rgbPrimaries = rgbPrimaries;
        myLog.printYellow("rgbPrimaries=%s\n", rgbPrimaries.c_str());
    }

    if (gamma != p.gammaTarget) {
        changed = true;
        p.gammaTarget = gamma;
        // Two values have their own meaning and bypass the range: -1 is stored as 0, and -2 is
        // stored as it is. A 0 passed in directly gets no such treatment; unless 0 is already
        // stored, it is clamped to 1.1.
        if (gamma == -1) {
            p.gammaTarget = 0;
        } else if (gamma != -2) {
            std::string text = streamText(gamma);
            if (valueRangeCheck(text, 1.1, 3.0, "Gamma value")) {
                p.gammaTarget = readNumber(text);
                ok = false;
            }
        }
        // Copied after the clamp, so the copy and the target agree.
        p.gammaSettingCopy = p.gammaTarget;
    }

    if (absoluteBlackPoint != p.absoluteBlack) {
        changed = true;
        p.absoluteBlack = absoluteBlackPoint;
    }

    // The caller's record receives the resolved target, with coordinates filled in and any clamped
    // values, even when nothing changed.
    white = target;

    if (blackLuminance != p.blackLuminance) {
        changed = true;
        p.blackLuminance = blackLuminance;
        // With 120 and a black of 0.3 the ratio is 400. If either luminance is zero or negative
        // there is no ratio, and the -1 standing for that is stored as a contrast target of 0
        // further down.
        const float ratio = luminance > 0 && blackLuminance > 0 ? float(luminance / blackLuminance) : -1.0f;
        myLog.print("CONTRAST IN (nits): %f, CONTRAST RATIO: %d\n", blackLuminance, int(ratio));
        p.contrastTarget = ratio;
        if (ratio > 0) {
            std::string text = streamText(ratio);
            // A luminance of 120 over a black of 0.05 gives 2400, which is clamped to 2000; the
            // black luminance itself stays as given.
            if (valueRangeCheck(text, 40, 2000, "Target contrast")) {
                p.contrastTarget = std::int32_t(readNumber(text));
                ok = false;
            }
        } else {
            p.contrastTarget = 0;
        }
    }

    if (iccVersion4 != p.version4) {
        changed = true;
        p.version4 = iccVersion4;
    }
    if (profileType != p.profileType) {
        changed = true;
        p.profileType = profileType;
    }

    // The limits are built afresh on each call, whether or not a target changed, from the
    // luminance target just settled and the sensor's plug-in name.
    CalibrationLimits limits;
    limits.maxAdjustIterations = 50;
    limits.maxGreyIterations = 30;
    // A target of 80 gives 10 here and one of 120 gives 30. A target of 0, where no luminance is
    // set, also gives 30.
    limits.reserved[0] = p.luminanceTarget > 0 && p.luminanceTarget < 100 ? 10 : 30;
    limits.reserved[1] = 30;
    // The match is case-sensitive and finds the word anywhere in the name. It replaces all four
    // counts set above, while the two tolerances below are common to all sensors.
    if (sensorPlugin.find("Eizo") != std::string::npos) {
        // The EIZO sensor reads slowly: fewer readings per adjustment.
        limits.maxAdjustIterations = 10;
        limits.maxGreyIterations = 8;
        limits.reserved[0] = 8;
        limits.reserved[1] = 8;
    }
    limits.luminanceTolerance = 1.0f;
    limits.chromaTolerance = 0.2f;
    setCalibrationLimits(limits);
    {
        // The finished copy goes in with one assignment under the short lock, so settings() sees
        // either the old targets or the new ones, never a mixture.
        std::lock_guard lock(mySettingsLock);
        myCalibrationParams = p;
    }

    // The folder is made even when a value was clamped: the targets did change.
    if (changed) ok = onChangedParameters(false, false, true) && ok;
    return ok;
}

bool QVLCalibratorPrivate::setDisplayParameters(const std::string& pluginName, bool ddcEnabled)
{
    myLog.print("setDisplayParameters=%s\n", pluginName.c_str());
    const auto change = changeSettings();
    qvlDisplayEntry* entry = currentDisplayEntry();
    if (!entry) return false;
    // An entry without such a session counts as having DDC off, and for it just the plug-in name
    // is stored.
    auto* session = dynamic_cast<qvlDisplaySession*>(entry->session());
    {
        std::lock_guard lock(mySettingsLock);
        const bool ddc = session ? session->ddcEnabled : false;
        // Repeating the present choice is a success that skips onChangedParameters().
        if (pluginName == entry->monitorPluginName && ddcEnabled == ddc) return true;
        entry->monitorPluginName = pluginName;
        if (session) session->ddcEnabled = ddcEnabled;
    }
    // The first flag goes with a change of display, the second with the sensor and the third with
    // the targets. The call is made with the short lock released and the writers' lock still held.
    return onChangedParameters(true, false, false);
}

bool QVLCalibratorPrivate::setSensorParameters(const std::string& pluginName, bool sound)
{
    const auto change = changeSettings();
    {
        std::lock_guard lock(mySettingsLock);
        // As with the display, an unchanged choice returns before anything is written or
        // announced.
        if (pluginName == mySensorParams.pluginName && sound == mySensorParams.sound) return true;
        mySensorParams.pluginName = pluginName;
        mySensorParams.sound = sound;
    }
    return onChangedParameters(false, true, false);
}

bool QVLCalibratorPrivate::setMeasurementProcess(std::int32_t kind, bool validateAfter, std::int32_t flag)
{
    const auto change = changeSettings();
    std::lock_guard lock(mySettingsLock);
    myProcess.setProcess(kind, validateAfter, flag != 0);
    return true;
}

void QVLCalibratorPrivate::setProcessOption(bool skipPrimaries)
{
    const auto change = changeSettings();
    std::lock_guard lock(mySettingsLock);
    myProcess.setSkipPrimaries(skipPrimaries);
}

void QVLCalibratorPrivate::setMeasurementRetries(std::int32_t count)
{
    // Held between 1 and 50: 0 becomes 1 and 80 becomes 50.
    myMeasurementRetries = std::max(1, std::min(count, 50));
}

bool QVLCalibratorPrivate::setCurrentDisplayByIndex(std::int32_t index, bool force)
{
    const auto change = changeSettings();
    const auto count = std::int32_t(myDisplays.size());
    // Selecting the current index again changes nothing: the plug-ins are told once more and the
    // answer is true. `force` skips this shortcut and runs the full change.
    if (index == currentDisplayIndex() && !force) {
        // This branch comes before the general range check, so it needs its own bounds test before
        // it indexes the list.
        if (index >= 0 && index < count && myMonitorCallbacks.displaySelection)
            myMonitorCallbacks.displaySelection(myDisplays[std::size_t(index)].displayName.c_str(), index);
        return true;
    }
    if (index < 0 || index >= count) return false;
    myLog.print("setCurrentDisplay index=%d\n", index);
    {
        std::lock_guard lock(mySettingsLock);
        // All marks are cleared before one is set, which leaves exactly one display current.
        for (qvlDisplayEntry& entry : myDisplays) entry.current = false;
        qvlDisplayEntry& entry = myDisplays[std::size_t(index)];
        entry.current = true;
        myCurrentDisplayName = entry.displayName;
    }
    return onChangedParameters(true, false, false);
}

// The first display with this name becomes current and the marks of the others are cleared,
// including later ones of the same name. If no name matches, no display stays current, the stored
// name is kept and the result is false.
bool QVLCalibratorPrivate::setCurrentDisplay(const std::string& name)
{
    const auto change = changeSettings();
    qvlDisplayEntry* match = nullptr;
    std::int32_t matched = -1;
    bool newlyCurrent = false;
    {
        std::lock_guard lock(mySettingsLock);
        for (std::size_t i = 0; i < myDisplays.size(); ++i) {
            qvlDisplayEntry& entry = myDisplays[i];
            myLog.print("comparing '%s' and '%s'\n", name.c_str(), entry.displayName.c_str());
            if (!match && entry.displayName == name) {
                match = &entry;
                matched = std::int32_t(i);
                myLog.print("selected display=%d\n", int(i));
                // Read before the mark is set, since afterwards it could no longer tell a new
                // choice from a repeated one.
                newlyCurrent = !entry.current;
                entry.current = true;
                myCurrentDisplayName = name;
                continue;
            }
            entry.current = false;
        }
    }
    // The plug-ins hear of it with no lock of the settings' short one held.
    if (match && myMonitorCallbacks.displaySelection) myMonitorCallbacks.displaySelection(name.c_str(), int(matched));
    // A repeated choice of the current display has been announced above but does not run
    // onChangedParameters() again.
    if (match && newlyCurrent) return onChangedParameters(true, false, false);
    return match != nullptr;
}

// Moves the mark without announcing it or running onChangedParameters(), which lets
// reloadAllDisplayProfilesNow() step through the displays. An index outside the list clears every
// mark and returns false.
bool QVLCalibratorPrivate::markCurrentDisplay(std::int32_t index)
{
    const auto change = changeSettings();
    std::lock_guard lock(mySettingsLock);
    bool marked = false;
    for (std::size_t i = 0; i < myDisplays.size(); ++i) {
        myDisplays[i].current = std::int32_t(i) == index;
        marked = marked || myDisplays[i].current;
        if (myDisplays[i].current)
            if (const qvlDisplay* session = myDisplays[i].session()) myCurrentDisplayName = session->displayName;
    }
    return marked;
}

// ---- the settings' record -------------------------------------------------------

std::unique_lock<std::recursive_mutex> QVLCalibratorPrivate::changeSettings()
{
    // The mutex is recursive because writers nest: a reload holds it while
    // profileDestinationPath() takes it again. The caller must keep the returned lock in a
    // variable; dropping it would release the lock at once.
    return std::unique_lock<std::recursive_mutex>(mySettingsWriters);
}

CalibratorSettings QVLCalibratorPrivate::settings() const
{
    CalibratorSettings out;
    // The short lock alone makes this one consistent copy of the fields, but it may fall between
    // two steps of a writer. A run therefore takes its copy through takeRunSettings().
    std::lock_guard lock(mySettingsLock);
    out.calibration = myCalibrationParams;
    out.process = myProcess;
    out.sensorPlugin = mySensorParams.pluginName;
    out.sensorSound = mySensorParams.sound;
    out.sensorStatus = mySensorParams.status;
    // The first marked display is taken. With none marked, the index and the plug-in name keep the
    // defaults of CalibratorSettings.
    for (std::size_t i = 0; i < myDisplays.size(); ++i)
        if (myDisplays[i].current) {
            out.currentDisplay = std::int32_t(i);
            out.displayPlugin = myDisplays[i].monitorPluginName;
            break;
        }
    out.currentDisplayName = myCurrentDisplayName;
    out.destinationProfilePath = myDestinationProfilePath;
    out.customDestination = myCustomDestination;
    out.validationProfilePath = myValidationProfilePath;
    return out;
}

void QVLCalibratorPrivate::takeRunSettings()
{
    // After a writer's whole change, not in the middle of one.
    const auto change = changeSettings();
    // settings() takes the short lock inside the writers' lock. The setters use the same order,
    // and code that reversed it could deadlock with them.
    myRun = settings();
}

std::string QVLCalibratorPrivate::destinationProfilePath() const
{
    std::lock_guard lock(mySettingsLock);
    return myDestinationProfilePath;
}

std::string QVLCalibratorPrivate::validationProfilePath() const
{
    std::lock_guard lock(mySettingsLock);
    return myValidationProfilePath;
}

void QVLCalibratorPrivate::setDestinationProfilePath(const std::string& path)
{
    const auto change = changeSettings();
    std::lock_guard lock(mySettingsLock);
    myDestinationProfilePath = path;
    // An empty path withdraws the custom choice, after which profileDestinationPath() works out
    // the destination again.
    myCustomDestination = !path.empty();
}

void QVLCalibratorPrivate::setValidationProfilePath(const std::string& path)
{
    const auto change = changeSettings();
    std::lock_guard lock(mySettingsLock);
    myValidationProfilePath = path;
}

void QVLCalibratorPrivate::setMonitorCallbacks(const qvlMonitorCallbacks& record)
{
    setUseTargetPrimaries(true);
    // Field by field: the record holds this build's pointers, not the 32-bit layout.
    myMonitorCallbacks = record;
    // The stored copy is read from here on, but its cell pointers still lead to the plug-in's own
    // memory, which is written below.
    qvlMonitorCallbacks& r = myMonitorCallbacks;
    setHostOptionByte1(r.flags[1]);
    setCheckMonitorBeforeRun(r.flags[2] != 0);
    setHostOptionByte3(r.flags[3]);
    // The slots share one function pointer type. A function must be cast back to its real type
    // before it is called, as installEngineCallback() does for slot 113.
    auto host = [](auto hook) { return reinterpret_cast<qvlHostFunction>(hook); };
    setMeasureNativeCompletedCallback(host(r.nativeCompleted));
    setMeasurePrimariesCompletedCallback(host(r.primaries));
    setMeasureGamutCompletedCallback(host(r.gamutCompleted));
    setBlockDelayCallback(host(r.callbackDelay));
    setLegacyDisplayNameCallback(host(r.displayName));
    setCalibrationStartCallback(host(r.init));
    setCalibrationLutCallback(host(r.calibrationCompleted));
    setExtendedCalibrationCallback(r.applyGamma);
    // Each calibration's engine gets it as it starts.
    setEngineCallback(host(r.targetGamut));
    // The plug-in passes addresses to be filled in, and a null cell is skipped. The calibrator's
    // address is stored as a plain pointer, so the calibrator has to outlive any call the plug-in
    // makes through it.
    if (r.progressFunctionCell) *r.progressFunctionCell = calibratorProgress;
    if (r.progressContextCell) *r.progressContextCell = this;
    // These two cells take the function and the context as integers of pointer size.
    if (r.furtherCell1) *static_cast<std::uintptr_t*>(r.furtherCell1) = reinterpret_cast<std::uintptr_t>(&calibratorAlert);
    if (r.furtherCell2) *static_cast<std::uintptr_t*>(r.furtherCell2) = reinterpret_cast<std::uintptr_t>(this);
    setWhitePointSimulationFactor(r.value124);
}

std::int32_t QVLCalibratorPrivate::callProgressCallback(float value)
{
    // The fraction is cut off, not rounded: 1 of 3 arrives as 33.33 and returns 33.
    return std::int32_t(value);
}

qvlHostFunction QVLCalibratorPrivate::hostCallback(int slot) const
{
    // A lookup with find() adds no entry for an unknown slot. A slot never set and one set to null
    // both come back as null.
    const auto found = myHostCallbacks.find(slot);
    return found == myHostCallbacks.end() ? nullptr : found->second;
}

// ---- simple stores --------------------------------------------------------------

void QVLCalibratorPrivate::setViewerInstance(std::shared_ptr<qvlViewerInstance> instance)
{
    myViewer = std::move(instance);
}






void QVLCalibratorPrivate::setSDKAlertsUIEnabled(bool on)
{
    myAlertsUI = on;
}





void QVLCalibratorPrivate::setAlertCallback(qvlHostFunction function, void* context)
{
    myHostCallbacks[101] = function;
    myAlertContext = context;
}

void QVLCalibratorPrivate::setJSMeasurementProgressCallback(qvlHostFunction function, void* context)
{
    myHostCallbacks[102] = function;
    myProgressContext = context;
    // The page's function takes its context and the info, details and status texts.
    using PageProgress = void (*)(void*, const char*, const char*, const char*);
    // The new list replaces the earlier one, so a null function leaves no progress target at all.
    std::vector<qvlProgressTarget> targets;
    if (function)
        targets.push_back({[page = reinterpret_cast<PageProgress>(function)](
                               void* user, const std::string& info, const std::string& details,
                               const std::string& status, std::int32_t, std::int32_t) {
                               // The two integers of a report are dropped, as the page's function
                               // has no place for them. The text pointers belong to the strings of
                               // this report, so the page must copy what it wants to keep.
                               page(user, info.c_str(), details.c_str(), status.c_str());
                           },
                           context});
    orvane::measurementStatus().setProgressTargets(std::move(targets));
}

// setMonitorCallbacks() also writes slots 103 to 110 and 113 through these setters, so whichever
// call comes last decides what a slot holds.
void QVLCalibratorPrivate::setMeasureNativeCompletedCallback(qvlHostFunction function)
{
    myHostCallbacks[103] = function;
}

void QVLCalibratorPrivate::setMeasurePrimariesCompletedCallback(qvlHostFunction function)
{
    myHostCallbacks[104] = function;
}

void QVLCalibratorPrivate::setMeasureGamutCompletedCallback(qvlHostFunction function)
{
    myHostCallbacks[105] = function;
}

void QVLCalibratorPrivate::setBlockDelayCallback(qvlHostFunction function)
{
    myHostCallbacks[106] = function;
}

void QVLCalibratorPrivate::setLegacyDisplayNameCallback(qvlHostFunction function)
{
    myHostCallbacks[107] = function;
}

void QVLCalibratorPrivate::setCalibrationStartCallback(qvlHostFunction function)
{
    myHostCallbacks[108] = function;
}

void QVLCalibratorPrivate::setCalibrationLutCallback(qvlHostFunction function)
{
    myHostCallbacks[109] = function;
}

void QVLCalibratorPrivate::setExtendedCalibrationCallback(qvlExtendedCalibrationCallback function)
{
    myHostCallbacks[110] = reinterpret_cast<qvlHostFunction>(function);
}

void QVLCalibratorPrivate::setEngineCallback(qvlHostFunction function)
{
    // An engine that is already set up keeps its earlier hook, because installEngineCallback()
    // captures the pointer by value.
    myHostCallbacks[113] = function;
}

void QVLCalibratorPrivate::installEngineCallback(ovCalibrator& engine)
{
    MonCalib* maths = engine.engine();
    if (!maths) return;
    const auto hook = reinterpret_cast<TargetGamutHook>(hostCallback(113));
    if (!hook) {
        // Clears whatever function the engine had, so that no earlier hook stays in force.
        maths->fPrimariesCallback = nullptr;
        return;
    }
    // The engine asks with a record before it builds the profile, and again
    // with its writer and no record as the file is written. The hook's first
    // argument is a target record, which the writer is not, and it has no use
    // for a call without a gamut: only the first call reaches it.
    maths->fPrimariesCallback = [hook](displayProfileWriter*, PrimariesRecord* record) {
        if (!record) return false;
        // The hook works on a copy, so its changes reach the engine's record only if it returns
        // true. std::copy runs for the length of its source, so the arrays of the two records must
        // be equally long.
        qvlGamutRecord gamut;
        std::copy(std::begin(record->red), std::end(record->red), gamut.red);
        std::copy(std::begin(record->green), std::end(record->green), gamut.green);
        std::copy(std::begin(record->blue), std::end(record->blue), gamut.blue);
        gamut.whiteX = record->whitex;
        gamut.whiteY = record->whitey;
        if (!hook(nullptr, &gamut)) return false;
        std::copy(std::begin(gamut.red), std::end(gamut.red), record->red);
        std::copy(std::begin(gamut.green), std::end(gamut.green), record->green);
        std::copy(std::begin(gamut.blue), std::end(gamut.blue), record->blue);
        record->whitex = gamut.whiteX;
        record->whitey = gamut.whiteY;
        return true;
    };
}

void QVLCalibratorPrivate::setHostOptionByte1(std::uint8_t value)
{
    myHostOptionByte1 = value;
}

void QVLCalibratorPrivate::setRgbLedCorrection(bool on)
{
    // The choice is kept here and also passed to two separate switches, one for the instruments
    // and one for the drivers; all three must change together.
    myRgbLedCorrection = on;
    setLEDFamilySwitch(on);
    setDriverLEDFamilySwitch(on);
}

void QVLCalibratorPrivate::setSpyderDisplayType(std::int32_t type)
{
    mySpyderDisplayType = type;
    orvane::setSpyderDisplayType(type);
    // The viewer-driver mode is always on, so the SpyderX driver follows too.
    setSpyderXDriverDisplayType(type);
}

void QVLCalibratorPrivate::setBoldFontAsNormal(bool on)
{
    useBoldFontAsNormal(on);
}


void QVLCalibratorPrivate::setHostOptionByte3(std::uint8_t value)
{
    myHostOptionByte3 = value;
}

void QVLCalibratorPrivate::setViewerCalibrationFlag(bool on)
{
    myViewerCalibrationFlag = on;
}

void QVLCalibratorPrivate::setPatchOption(std::int32_t option)
{
    if (option != myPatchOption) myPatchOption = option;
}

} // namespace orvane
