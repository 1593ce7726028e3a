/*
 * Drives two instrument families, i1Pro and i1Pro 3, through one table of library functions per
 * family and one shared base class. Each family has a single process-wide state with the device
 * handle and the last error, and check writes that error from the library results passed to it.
 * mConnect opens the first device found and selects emission mode; startMeasurement triggers a
 * reading; measure fetches it as x, y, Y, converts it to XYZ and sets ready for getMeasurement.
 * The concrete classes differ in how they connect, calibrate and explain errors, and the i1Pro
 * class also averages dark readings and corrects the white point.
 */
#include "devices/instruments/EyeOnePlugins.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour/Colorimetry.h"
#include "foundation/Logger.h"
#include "plugins/framework/EngineClock.h"
#include "spectral/CIEFile.h"

namespace orvane {

namespace {

// The functions are matched to the fields of XriteCalls by position. Two entries of the same
// signature could be swapped without a compile error, so both tables must keep the field order.
const XriteCalls kI1Pro3Calls{I1PRO3_GetGlobalOptionD, I1PRO3_GetGlobalOption,  I1PRO3_SetGlobalOption,
                              I1PRO3_GetDevices,       I1PRO3_OpenDevice,       I1PRO3_CloseDevice,
                              I1PRO3_SetOption,        I1PRO3_GetOption,        I1PRO3_Calibrate,
                              I1PRO3_TriggerMeasurement, I1PRO3_GetNumberOfAvailableSamples,
                              I1PRO3_GetTriStimulus,   I1PRO3_GetButtonStatusD};
const XriteCalls kI1ProCalls{I1_GetGlobalOptionD, I1_GetGlobalOption,  I1_SetGlobalOption, I1_GetDevices,
                             I1_OpenDevice,       I1_CloseDevice,      I1_SetOption,       I1_GetOption,
                             I1_Calibrate,        I1_TriggerMeasurement, I1_GetNumberOfAvailableSamples,
                             I1_GetTriStimulus,   I1_GetButtonStatusD};

// One state per family: two plug-in objects for the same model share the handle and the last
// error, while the two models never mix theirs.
XriteState& i1Pro3State()
{
    static XriteState s;
    return s;
}
XriteState& i1ProState()
{
    static XriteState s;
    return s;
}

const myLogger& eyeOneLog()
{
    static const myLogger channel(myLoggerSettings{"EyeOne", "", false, "", 0});
    return channel;
}

// What is added to the chromaticity x and y of a reading; zero in a field means no correction for
// that coordinate.
struct Correction {
    float x = 0, y = 0;
};
Correction& correction()
{
    static Correction c;
    return c;
}

// This list is also the gate for later calls: setMeasurementMode looks its type up with
// hasFeature, and the i1Pro's calibrate looks up its kind. A number missing here is refused there
// as not supported.
constexpr std::uint8_t kFeatures[] = {0, 49, 50, 52, 65, 97, 98, 145, 146, 147};
constexpr int kButtonPressed = 1000;
// An ambient reading's illuminance over pi: the luminance of a white surface it lights.
constexpr float kAmbientDivisor = 3.14f;
constexpr const char* kReset = "Reset";
constexpr const char* kAll = "All";

using namespace xriteOption;

// Meant for log lines. Where unsigned long has 32 bits, as on 64-bit Windows, the upper half of
// the pointer is lost, so the text cannot be turned back into a handle.
std::string handleText(XriteDeviceTag* handle)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(handle)));
    return text;
}

void pause(int milliseconds) { engineClock().sleepMilliseconds(milliseconds); }

} // namespace

// ---- the shared protocol -------------------------------------------------------------

UUPluginInstrument_XriteOptions::UUPluginInstrument_XriteOptions(const XriteCalls& calls, XriteState& state)
    : myCalls(calls), myState(state)
{
}

// The features are set before the abort check, so an aborted run still has its complete set.
int UUPluginInstrument_XriteOptions::mInitFeatures()
{
    for (std::uint8_t n : kFeatures) setFeature(n);
    if (tracing()) dumpFeatures(0);
    if (aborted()) return instrumentError::aborted;
    return 0;
}

// Asking can open the device: without a handle this calls mConnect and then judges by the handle.
// A handle left in the shared state by another object is enough to mark this block connected
// without a new open. An abort answers false unless the block already says connected.
bool UUPluginInstrument_XriteOptions::isConnected()
{
    if (!instrumentParams) return false;
    if (instrumentParams->connected) return true;
    if (aborted()) return false;
    instrumentParams->connected = 0;
    if (!myState.handle) mConnect();
    if (!myState.handle) return false;
    instrumentParams->connected = 1;
    return true;
}

std::int16_t UUPluginInstrument_XriteOptions::setCalibration(int displayType)
{
    // The type is just remembered in the block; no option is sent to the instrument.
    if (instrumentParams) instrumentParams->displayType = displayType;
    return 0;
}

std::int16_t UUPluginInstrument_XriteOptions::setCalibrationCorrection(const char*) { return 0; }

bool UUPluginInstrument_XriteOptions::setOptions(std::initializer_list<std::pair<const char*, const char*>> options)
{
    // Stops at the first option the library refuses. The ones before it stay set, and the last
    // error belongs to the refused one.
    for (const auto& [key, value] : options)
        if (!check(myCalls.setOption(myState.handle, key, value))) return false;
    return true;
}

// The colour space chosen here is the reason why measure and readAmbientLux take the three numbers
// of a reading as x, y and Y. Changing it would mean changing both.
bool UUPluginInstrument_XriteOptions::emissionOptions(const char* mode)
{
    return setOptions({{measurementMode, mode}, {illumination, "Emission"}, {colorSpace, cieXyY}});
}

// Needs a parameter block, which both callers check first. All failures are answered with a plain
// 1; the cause, if the library gave one, is in the shared last error. The block's measurement type
// stays on ambient after the call.
std::int16_t UUPluginInstrument_XriteOptions::readAmbientLux(const char* mode, double* lux)
{
    myState.lastError = 0;
    instrumentParams->measurementType = kMeasureAmbient;
    if (!emissionOptions(mode)) return 1;
    if (!check(myCalls.trigger(myState.handle))) return 1;
    // The sample is awaited once, for a fixed second, and not polled. If none is there by then,
    // the call fails.
    pause(1000);
    if (myCalls.samples(myState.handle) < 1) return 1;
    float xyY[3] = {0, 0, 0};
    if (!check(myCalls.triStimulus(myState.handle, xyY, 0))) return 1;
    // The Y of the reading is passed on undivided. measure divides ambient values by 3.14, so a Y
    // of 314 is 314 lux here but a luminance of 100 there.
    if (lux) *lux = xyY[2];
    return 0;
}

std::string UUPluginInstrument_XriteOptions::globalText(const char* key)
{
    // Zeroed so that a key the library leaves unanswered gives an empty string. The size goes in
    // as the room available, and the last byte is terminated whatever came back.
    char text[512] = {};
    std::int32_t size = sizeof text;
    myCalls.globalOption(key, text, &size);
    text[sizeof text - 1] = '\0';
    return text;
}

// Clears the old reading, checks the type and triggers the instrument; the values are fetched
// later by measure. The return value is the library's own code from the trigger, not one
// translated by mapDeviceError.
std::int16_t UUPluginInstrument_XriteOptions::startMeasurement()
{
    // Read ahead of the nil check, which is why the pointer is tested here as well.
    const std::int32_t remembered = instrumentParams ? instrumentParams->measurementType : 0;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    // If the hook says so, a second start during a running measurement succeeds at once, without a
    // new trigger and without clearing anything.
    if (startWhileMeasuringIsDone() && instrumentParams->measuring) return 0;
    // The old reading goes before the connection and the type are checked, so even a refused start
    // leaves no earlier values to be taken for new ones.
    instrumentParams->ready = 0;
    std::fill(std::begin(instrumentParams->xyz), std::end(instrumentParams->xyz), 0.0f);
    instrumentParams->spectrum = SpectrumRecord{};
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    playNamedSound("measureStartSound", nullptr, 50.0, 0.2);
    // singleMeasurement sets the switch, and the reading then counts as ambient whatever type the
    // block holds.
    std::int32_t type = myState.ambientSwitch ? kMeasureAmbient : instrumentParams->measurementType;
    // A reflective scan is refused before the trigger. A reflective spot passes here, but measure
    // answers it as not implemented.
    if (type == kMeasureReflective && instrumentParams->scan) return std::int16_t(reportError(kUUERR_notImplemented));
    if (type != kMeasureReflective && type != kMeasureEmissive && type != kMeasureAmbient)
        return std::int16_t(reportError(instrumentError::invalidMeasType));
    check(myCalls.trigger(myState.handle));
    if (myState.ambientSwitch) instrumentParams->measurementType = remembered;
    instrumentParams->measuring = 1;
    // check stores successes too, so this is 0 after a good trigger and never an error left from
    // an earlier call.
    return std::int16_t(myState.lastError);
}

std::int16_t UUPluginInstrument_XriteOptions::getMeasurement(float* xyz, SpectrumRecord* record)
{
    const std::int16_t r = copyReading(xyz, record, true);
    // Just a record with a start wavelength is printed. The output is one line of wavelengths and
    // one of values, separated by tabs, the second led by the first device-info entry.
    if (r == 0 && record && record->start != 0) {
        std::string text = "\nSpectrum";
        // Capped at the array's capacity, so a record that claims more values than it can hold is
        // not read past its end.
        const int count = std::min(spectrumCount(*record), kSpectrumCapacity);
        for (int i = 0; i < count; ++i) {
            text += '\t';
            // With a start of 380 and an interval of 10 the columns are 380, 390, 400 and so on.
            text += std::to_string(record->start + i * record->interval);
        }
        text += '\n';
        text += instrumentParams->deviceInfo[0];
        char value[32];
        for (int i = 0; i < count; ++i) {
            std::snprintf(value, sizeof value, "\t%5.2f", record->values[i]);
            text += value;
        }
        say(text + "\n");
    }
    return r;
}

std::int16_t UUPluginInstrument_XriteOptions::singleMeasurement(float* xyz, SpectrumRecord* record, int value)
{
    if (aborted()) return instrumentError::aborted;
    // The caller's buffers are emptied before the prompt, so a cancelled or failed reading gives
    // zeros and not old values. An abort returns earlier and leaves them alone.
    if (xyz) std::fill(xyz, xyz + 3, 0.0f);
    if (record) *record = SpectrumRecord{};
    const std::int32_t answer = alertHost(3, "Ambient Light Mode", "Please put the ambient light head on the instrument.",
                                          "OK", "Cancel");
    if (answer != kHostAnswerOk) return std::int16_t(reportError(kUUERR_userCanceled));
    // The switch lives in the state shared by all objects of the family. It has to be cleared
    // right after the run, or every later startMeasurement would count as ambient.
    myState.ambientSwitch = true;
    const std::int16_t r = runSingleMeasurement(xyz, record, value);
    myState.ambientSwitch = false;
    return r;
}

std::int16_t UUPluginInstrument_XriteOptions::deviceInfo()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    std::memset(instrumentParams->deviceInfo, 0, sizeof instrumentParams->deviceInfo);
    // Without a device the call still succeeds, with all the info entries empty.
    if (!myState.handle) return 0;
    char text[256] = {};
    std::int32_t size = sizeof text;
    check(myCalls.getOption(myState.handle, "TimeSinceLastCalibration", text, &size));
    // Reads one option into one info entry. The parameter type accepts arrays of exactly 256
    // characters, the size of the local buffer. A length that the library sets to 0 is shown as
    // not available.
    auto option = [&](const char* key, char (&field)[256]) {
        char value[256] = {};
        std::int32_t length = sizeof value;
        myCalls.getOption(myState.handle, key, value, &length);
        value[sizeof value - 1] = '\0';
        copyText(field, length == 0 ? "not available" : value);
    };
    option("SDKVersion", instrumentParams->deviceInfo[3]);
    option("SerialNumber", instrumentParams->deviceInfo[0]);
    return 0;
}

bool UUPluginInstrument_XriteOptions::buttonStatus()
{
    // The handle is tested first, so the library is not asked about a missing device. Any answer
    // other than the one pressed code counts as not pressed.
    return myState.handle && myCalls.button(myState.handle) == kButtonPressed;
}

std::string UUPluginInstrument_XriteOptions::lastErrorText() { return myState.lastErrorText; }

// ---- i1Pro 3 -------------------------------------------------------------------------

UUPluginInstrument_EyeOne3::UUPluginInstrument_EyeOne3() : UUPluginInstrument_XriteOptions(kI1Pro3Calls, i1Pro3State())
{
    setClassName("UUPluginInstrument_EyeOne3");
    mInitFeatures();
}

UUPluginInstrument_EyeOne3::~UUPluginInstrument_EyeOne3() { say("DISPOSING of sensor\n"); }

int UUPluginInstrument_EyeOne3::init(std::int16_t keepBase)
{
    const int r = UUPluginInstrument::init(keepBase);
    setClassName("UUPluginInstrument_EyeOne3");
    mInitFeatures();
    return r;
}

// The device is not closed here: its handle stays in the shared state, where a later object's
// isConnected finds it. The block pointer is dropped before the base class's reset runs.
int UUPluginInstrument_EyeOne3::reset(std::int16_t keep)
{
    say("DISPOSING of sensor\n");
    instrumentParams = nullptr;
    return UUPluginInstrument::reset(keep);
}

UUPlugin_Common* UUPluginInstrument_EyeOne3::create() { return new UUPluginInstrument_EyeOne3; }

void UUPluginInstrument_EyeOne3::say(const std::string& text) { std::fputs(text.c_str(), stderr); }

bool UUPluginInstrument_EyeOne3::check(int result)
{
    // The result is the last library error either way: a success after a
    // failure must not report the old failure.
    myState.lastError = result;
    if (result == 0) {
        myState.failed = false;
        myState.resultText.clear();
        myState.resultNumber.clear();
        myState.lastErrorText.clear();
        return true;
    }
    // The text and the number are fetched at once, while the failed call is still the library's
    // last one.
    const std::string text = globalText("LastErrorText");
    const std::string number = globalText("LastErrorNumber");
    myState.lastErrorText = myState.resultText = text;
    myState.resultNumber = number;
    myState.failed = true;
    say(text + "\nErrorNumber: " + number + "\n");
    return false;
}

// Translates a library code into an instrument error. Codes 12 and 13 keep a meaning of their own,
// as not connected and not calibrated; the other non-zero codes become a device error and differ
// in the trace line at most.
int UUPluginInstrument_EyeOne3::mapDeviceError(int code)
{
    switch (code) {
    case 0: return 0;
    case 1:
        traceCallLine("%s", globalText("LastErrorText").c_str());
        return reportError(instrumentError::deviceError);
    case 10: traceCallLine("invalid argument"); return reportError(instrumentError::deviceError);
    case 14: traceCallLine("no data available"); return reportError(instrumentError::deviceError);
    case 18: traceCallLine("no substrate white reference set"); return reportError(instrumentError::deviceError);
    case 60: traceCallLine("strip recognition failed"); return reportError(instrumentError::deviceError);
    case 12: traceCallLine("device not connected"); return reportError(instrumentError::notConnected);
    case 13: traceCallLine("device not calibrated"); return reportError(instrumentError::notCalibrated);
    default: return reportError(instrumentError::deviceError);
    }
}

std::int16_t UUPluginInstrument_EyeOne3::mConnect()
{
    say("mConnect()\n");
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    // Cleared first, so the returns for a missing device leave the block not connected.
    instrumentParams->connected = 0;
    setTileCalibrationNeeded(true);
    say("i1 Pro3 SDK version = " + myCalls.globalOptionD("SDKVersion") + "\n");
    say("mConnect previous device = " + handleText(myState.handle) + "\n");
    // A device from an earlier connection is closed and the library reset before the search, so a
    // reconnect works with a freshly listed handle and not the old one.
    if (myState.handle) {
        check(myCalls.closeDevice(myState.handle));
        check(myCalls.setGlobalOption(kReset, kAll));
        myState.handle = nullptr;
    }
    XriteDeviceTag** list = nullptr;
    std::int32_t count = 0;
    if (!check(myCalls.getDevices(&list, &count))) {
        say("I1PRO3_GetDevices exception\n");
        return xriteResult::noDevice;
    }
    if (count <= 0 || !list) return xriteResult::noDevice;
    // The first device in the list is used; with several instruments attached the others are
    // ignored.
    myState.handle = list[0];
    say("device found = " + handleText(myState.handle) + " or " + handleText(list[0]) + "\n");
    check(myCalls.openDevice(myState.handle));
    check(myCalls.setOption(myState.handle, precisionCalibration, "1"));
    // Has to be set before setMeasurementMode, which refuses a block that is not connected.
    instrumentParams->connected = 1;
    setMeasurementMode(kMeasureEmissive);
    return 0;
}

std::int16_t UUPluginInstrument_EyeOne3::disconnect()
{
    if (!instrumentParams) return 0;
    // An abort ends here, even if no device was connected, so the block can be used for another
    // run.
    instrumentParams->aborted = 0;
    if (!instrumentParams->connected) return 0;
    if (myState.handle) {
        check(myCalls.closeDevice(myState.handle));
        check(myCalls.setGlobalOption(kReset, kAll));
        myState.handle = nullptr;
    }
    // Reached without a handle as well, so a connected block always leaves the library reset.
    myCalls.setGlobalOption(kReset, kAll);
    instrumentParams->connected = instrumentParams->measuring = instrumentParams->ready = 0;
    return 0;
}

std::int16_t UUPluginInstrument_EyeOne3::setMeasurementMode(int type)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // Measuring types and features share one numbering, so the type itself is looked up as a
    // feature.
    if (!hasFeature(type)) return std::int16_t(reportError(instrumentError::notSupported));
    if (myState.handle) {
        if (type == kMeasureReflective)
            check(myCalls.setOption(myState.handle, measurementMode,
                                    instrumentParams->scan ? "ReflectanceScan" : "ReflectanceSpot"));
        else if (type == kMeasureEmissive)
            emissionOptions(emissionSpot);
        else if (type == kMeasureAmbient)
            emissionOptions(ambientLightSpot);
    }
    // A number can be a known feature without being a measuring type. It passes hasFeature,
    // matches none of the branches above and is refused here, before the block's type changes.
    if (type != kMeasureReflective && type != kMeasureEmissive && type != kMeasureAmbient)
        return std::int16_t(reportError(instrumentError::invalidMeasType));
    // A new type asks for a calibration and withdraws the request for the tile. Setting the same
    // type again leaves both requests as they are.
    if (type != instrumentParams->measurementType) {
        setTileCalibrationNeeded(false);
        setCalibrationNeeded(true);
    }
    instrumentParams->measurementType = type;
    return 0;
}

std::int16_t UUPluginInstrument_EyeOne3::calibrate(int kind, int)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // White calibration must be supported whatever kind was asked for; the kind itself is not
    // looked up.
    if (!hasFeature(instrumentFeature::calibrateWhite)) return std::int16_t(reportError(instrumentError::notSupported));
    instrumentParams->calibrating = 1;
    // White calibration is done in ambient mode with the full set of emission options. All other
    // kinds are done in emission spot mode, where the mode is the one option changed.
    if (kind == instrumentFeature::calibrateWhite)
        emissionOptions(ambientLightSpot);
    else
        check(myCalls.setOption(myState.handle, measurementMode, emissionSpot));
    check(myCalls.setOption(myState.handle, precisionCalibration, "1"));
    myState.lastError = 0;
    // Success withdraws the request for the tile; the general calibration request is not touched
    // here.
    if (check(myCalls.calibrate(myState.handle))) setTileCalibrationNeeded(false);
    // Kept in a local before errorMessage is called. It is the library's own code, 0 after a good
    // calibration.
    const std::int16_t result = std::int16_t(myState.lastError);
    instrumentParams->calibrating = 0;
    errorMessage(result);
    return result;
}

std::int16_t UUPluginInstrument_EyeOne3::measure()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    if (!instrumentParams->measuring) return std::int16_t(reportError(instrumentError::notMeasuring));
    // No sample has arrived yet. The measuring flag stays set, so the caller can simply call again
    // until one is there.
    if (!(myCalls.samples(myState.handle) > 0)) return std::int16_t(reportError(instrumentError::measurementNotReady));
    const std::int32_t type = instrumentParams->measurementType;
    if (type == kMeasureReflective) return std::int16_t(reportError(kUUERR_notImplemented));
    if (type != kMeasureEmissive && type != kMeasureAmbient)
        return std::int16_t(reportError(instrumentError::invalidMeasType));
    float xyY[3] = {0, 0, 0};
    if (!check(myCalls.triStimulus(myState.handle, xyY, 0))) {
        // The call answers 0 although the read failed. The caller sees the failure by ready still
        // being clear, and the translated code is in the shared last error.
        myState.lastError = mapDeviceError(myState.lastError);
        return 0;
    }
    float xyz[3];
    xyY2XYZ(xyY[0], xyY[1], xyY[2], &xyz[0], &xyz[1], &xyz[2]);
    // All three values are divided, so the colour stays the same and just the level changes: a Y
    // of 314 becomes 100.
    if (type == kMeasureAmbient)
        for (float& v : xyz) v /= kAmbientDivisor;
    playNamedSound("measureEndSound", nullptr, xyz[1], 0.1);
    std::copy(xyz, xyz + 3, instrumentParams->xyz);
    if (tracing()) dumpMeasured(xyz, nullptr, 0);
    // The flags change after XYZ is stored, since ready declares the values valid.
    instrumentParams->measuring = 0;
    instrumentParams->ready = 1;
    return 0;
}

std::int16_t UUPluginInstrument_EyeOne3::measureAmbient(double* lux)
{
    say("UUPluginInstrument_EyeOne3::measureAmbient\n");
    // Zeroed ahead of the exits, so a failed call never leaves an older value with the caller.
    if (lux) *lux = 0;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (!instrumentParams->connected) mConnect();
    return readAmbientLux(ambientLightSpot, lux);
}

bool UUPluginInstrument_EyeOne3::calibrateAmbient()
{
    say("UUPluginInstrument_EyeOne3::calibrateAmbient\n");
    if (!instrumentParams) return false;
    if (!instrumentParams->connected) {
        say("1\n");
        mConnect();
    }
    if (!instrumentParams->connected) return false;
    myState.lastError = 0;
    // The precision option is sent once the mode and the colour space have been accepted.
    if (emissionOptions(ambientLightSpot)) check(myCalls.setOption(myState.handle, precisionCalibration, "1"));
    if (!check(myCalls.calibrate(myState.handle))) say("calibrate ambient exception\n");
    // This is the calibration's own result, because each check replaces the one before. An option
    // refused above does not decide the answer by itself.
    if (myState.lastError != 0) return false;
    setTileCalibrationNeeded(false);
    return true;
}

float UUPluginInstrument_EyeOne3::measuringSeconds() { return 3.0f; }

// ---- i1Pro ----------------------------------------------------------------------------

UUPluginInstrument_EyeOne::UUPluginInstrument_EyeOne() : UUPluginInstrument_XriteOptions(kI1ProCalls, i1ProState()) {}

UUPluginInstrument_EyeOne::~UUPluginInstrument_EyeOne() { say("DISPOSING of sensor\n"); }

int UUPluginInstrument_EyeOne::init(std::int16_t) { return -1; }

int UUPluginInstrument_EyeOne::reset(std::int16_t keep)
{
    say("DISPOSING of sensor\n");
    instrumentParams = nullptr;
    return UUPluginInstrument::reset(keep);
}

UUPlugin_Common* UUPluginInstrument_EyeOne::create() { return new UUPluginInstrument_EyeOne; }

// The text goes in as an argument and not as the format, so a percent sign in a library message is
// printed as it stands.
void UUPluginInstrument_EyeOne::say(const std::string& text) { eyeOneLog().print("%s", text.c_str()); }

float UUPluginInstrument_EyeOne::correctionX() { return correction().x; }
float UUPluginInstrument_EyeOne::correctionY() { return correction().y; }

bool UUPluginInstrument_EyeOne::check(int result)
{
    myState.lastError = result;
    if (result == 0) {
        myState.failed = false;
        myState.resultText.clear();
        myState.resultNumber.clear();
        myState.lastErrorText.clear();
        return true;
    }
    std::string text = globalText("LastErrorText");
    // This one result gets a text of its own in place of the library's.
    if (result == xriteResult::insufficientUSBVoltage) text = "Exception: Insufficient USB Voltage";
    myState.lastErrorText = text;
    const std::string number = globalText("LastErrorNumber");
    // The number is parsed as hexadecimal: 1F gives 31 and is printed. An empty text, or one
    // without digits, gives 0 and nothing goes to stderr; the error itself is recorded in either
    // case.
    if (std::strtol(number.c_str(), nullptr, 16) != 0)
        std::fprintf(stderr, "%s\nErrorNumber: %s\n", text.c_str(), number.c_str());
    return false;
}

// Code 54, not on the white tile, has an error of its own here because the retry loop in calibrate
// depends on it. For code 1 the text comes from the open device; without a handle the trace line
// is empty.
int UUPluginInstrument_EyeOne::mapDeviceError(int code)
{
    switch (code) {
    case 0: return 0;
    case 1: {
        char text[512] = {};
        if (myState.handle) {
            std::int32_t size = sizeof text;
            myCalls.getOption(myState.handle, "LastError", text, &size);
            text[sizeof text - 1] = '\0';
        }
        traceCallLine("%s", text);
        return reportError(instrumentError::deviceError);
    }
    case 10: traceCallLine("invalid argument"); return reportError(instrumentError::deviceError);
    case 14: traceCallLine("no data available"); return reportError(instrumentError::deviceError);
    case 18: traceCallLine("no substrate white reference set"); return reportError(instrumentError::deviceError);
    case 60: traceCallLine("strip recognition failed"); return reportError(instrumentError::deviceError);
    case 12: traceCallLine("device not connected"); return reportError(instrumentError::notConnected);
    case 13: traceCallLine("device not calibrated"); return reportError(instrumentError::notCalibrated);
    case 54: traceCallLine("device not on white tile"); return reportError(instrumentError::notOnWhiteTile);
    default: return reportError(instrumentError::deviceError);
    }
}

// Derives the white-point correction from the first patch of a measured table in the plug-in's
// bundle. mConnect calls it, so a changed file counts from the next connection on.
void UUPluginInstrument_EyeOne::loadCorrection()
{
    // Zeroed first, so a missing, empty or unreadable table means no correction and not the
    // previous one.
    correction() = Correction{};
    CIEData table;
    // No separator is put in, so the bundle path has to end with one.
    const std::string path = std::string(data ? data->bundlePath : "") + "corrxyfile.txt";
    if (CollectTheData(path, table) != 0 || table.patchCount < 1) return;
    float xyz[3] = {0, 0, 0};
    if (table.getXYZ(0, xyz) != 0) return;
    float x = 0, y = 0, Y = 0;
    XYZ2xyY(xyz[0], xyz[1], xyz[2], &x, &y, &Y);
    // The offset moves the measured white onto the reference. A patch at x 0.3500 and y 0.3600
    // gives -0.0043 and -0.0015, and adding these in measure brings it back to 0.3457 and 0.3585.
    correction().x = 0.3457f - x;
    correction().y = 0.3585f - y;
    say("EyeOne Pro Correction ON\n");
}

std::int16_t UUPluginInstrument_EyeOne::mConnect()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    loadCorrection();
    instrumentParams->connected = 0;
    setCalibrationNeeded(true);
    say("i1 Pro SDK version = " + myCalls.globalOptionD("SDKVersion") + "\n");
    // A handle that is still kept is opened again without a search; only without one is the device
    // list read.
    if (!myState.handle) {
        XriteDeviceTag** list = nullptr;
        std::int32_t count = 0;
        check(myCalls.getDevices(&list, &count));
        // The list and the count start as null and 0, so a failed search that fills in neither
        // ends here too.
        if (count <= 0 || !list) return xriteResult::noDevice;
        myState.handle = list[0];
    }
    if (!check(myCalls.openDevice(myState.handle))) {
        myState.lastError = mapDeviceError(myState.lastError);
        // An instrument that did not open is not kept: isConnected must not
        // find its handle and call it connected.
        myState.handle = nullptr;
        return 0;
    }
    // Comes before the mode is set, because setMeasurementMode checks this flag.
    instrumentParams->connected = 1;
    setMeasurementMode(kMeasureEmissive);
    return 0;
}

std::int16_t UUPluginInstrument_EyeOne::disconnect()
{
    if (!instrumentParams) return 0;
    instrumentParams->aborted = 0;
    if (!instrumentParams->connected) return 0;
    // The library is reset before the device is closed. None of these results pass through check,
    // so the last error of the run is still there after disconnecting.
    myCalls.setGlobalOption(kReset, kAll);
    if (myState.handle) {
        myCalls.closeDevice(myState.handle);
        myState.handle = nullptr;
    }
    instrumentParams->connected = instrumentParams->measuring = instrumentParams->ready = 0;
    return 0;
}

// A UI name that ends in a period names the device type it is meant for: "Abc." is compared as
// "Abc" with the type key read from the instrument. 0 means a match or a name without that period,
// 1 a different type.
int UUPluginInstrument_EyeOne::checkDeviceType()
{
    const std::string uiName = data ? data->uiName : "";
    // The length limit keeps the name within what the 256-byte key buffer can hold.
    if (uiName.empty() || uiName.size() >= 256 || uiName.back() != '.') return 0;
    char key[256] = {};
    std::int32_t size = sizeof key;
    check(myCalls.getOption(myState.handle, "DeviceTypeKey", key, &size));
    key[sizeof key - 1] = '\0';
    return uiName.substr(0, uiName.size() - 1) == key ? 0 : 1;
}

std::int16_t UUPluginInstrument_EyeOne::setMeasurementMode(int type)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    if (!hasFeature(type)) return std::int16_t(reportError(instrumentError::notSupported));
    bool set = true;
    if (type == kMeasureReflective) {
        set = check(myCalls.setOption(myState.handle, measurementMode,
                                      instrumentParams->scan ? "ReflectanceScan" : "SingleReflectance"));
    } else if (type == kMeasureEmissive) {
        set = emissionOptions(emissionSpot);
    } else if (type == kMeasureAmbient) {
        // An instrument without an ambient head reads emission instead.
        if (!check(myCalls.setOption(myState.handle, measurementMode, ambientLightSpot)))
            set = check(myCalls.setOption(myState.handle, measurementMode, emissionSpot));
        if (set) set = setOptions({{illumination, "Emission"}, {colorSpace, cieXyY}});
    } else {
        return std::int16_t(reportError(instrumentError::invalidMeasType));
    }
    std::int16_t result = 0;
    if (!set) {
        myState.lastError = mapDeviceError(myState.lastError);
    } else {
        // The type and the calibration requests change only after the library has accepted the
        // mode. After a refusal the block keeps describing the mode set before.
        if (type != instrumentParams->measurementType) {
            setTileCalibrationNeeded(false);
            setCalibrationNeeded(true);
        }
        instrumentParams->measurementType = type;
    }
    return errorMessage(result);
}

// One read in x, y, Y. On failure the translated code is left in the shared last error and the
// caller gets false.
bool UUPluginInstrument_EyeOne::readTriStimulus(float xyY[3])
{
    if (check(myCalls.triStimulus(myState.handle, xyY, 0))) return true;
    myState.lastError = mapDeviceError(myState.lastError);
    return false;
}

std::int16_t UUPluginInstrument_EyeOne::measure()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    if (!instrumentParams->measuring) return std::int16_t(reportError(instrumentError::notMeasuring));
    if (myCalls.samples(myState.handle) < 1) return std::int16_t(reportError(instrumentError::measurementNotReady));
    const std::int32_t type = instrumentParams->measurementType;
    if (type == kMeasureReflective) return std::int16_t(reportError(kUUERR_notImplemented));
    if (type != kMeasureEmissive && type != kMeasureAmbient)
        return std::int16_t(reportError(instrumentError::invalidMeasType));
    float reading[3] = {0, 0, 0};
    // A failed read answers 0 with ready still clear; the cause is in the shared last error.
    if (!readTriStimulus(reading)) return 0;
    // The white-point correction moves the first reading only, before the average.
    if (correction().x != 0) reading[0] += correction().x;
    if (correction().y != 0) reading[1] += correction().y;
    // Collects the readings for the average. With a first Y of 1.0 a second reading of 1.2 is
    // added; the sum of 2.2 calls for a third, say 1.1, and the mean is 3.3 / 3 = 1.1. A first Y
    // of 3.0 skips the first block but not the second, so two readings are averaged. Above 5.0 the
    // first reading stands alone.
    float sum[3] = {reading[0], reading[1], reading[2]};
    int count = 1;
    int status = 0;
    // Dark patches: one or two more readings, averaged.
    if (reading[2] <= 2.5f) {
        playNamedSound("measureEndSound", nullptr, reading[2], 0.1);
        check(myCalls.trigger(myState.handle));
        status = myState.lastError;
        // If the trigger failed, the method ends before the old sample could be read a second
        // time.
        if (const int mapped = mapDeviceError(myState.lastError); mapped != 0) return std::int16_t(mapped);
        if (!readTriStimulus(reading)) return 0;
        for (int i = 0; i < 3; ++i) sum[i] += reading[i];
        count = 2;
    }
    // The test is on the sum and not on the mean: 2.4 and 2.8 add up to 5.2, so that patch stops
    // at two readings.
    if (sum[2] <= 5.0f) {
        playNamedSound("measureEndSound", nullptr, sum[2], 0.1);
        check(myCalls.trigger(myState.handle));
        status = myState.lastError;
        if (!readTriStimulus(reading)) return std::int16_t(status);
        for (int i = 0; i < 3; ++i) sum[i] += reading[i];
        ++count;
    }
    if (count > 1)
        for (float& v : sum) v /= float(count);
    float xyz[3];
    // The average is taken over x, y and Y and converted once, after the last reading.
    xyY2XYZ(sum[0], sum[1], sum[2], &xyz[0], &xyz[1], &xyz[2]);
    if (type == kMeasureAmbient)
        for (float& v : xyz) v /= kAmbientDivisor;
    playNamedSound("measureEndSound", nullptr, xyz[1], 0.1);
    std::copy(xyz, xyz + 3, instrumentParams->xyz);
    if (tracing()) dumpMeasured(xyz, nullptr, 0);
    instrumentParams->measuring = 0;
    instrumentParams->ready = 1;
    return std::int16_t(status);
}

// White calibration is a single library call without a prompt. Black calibration asks the user to
// place the instrument and retries while it seems to be off its tile; if the flag is set and no
// calibration is due, it triggers a reading instead.
std::int16_t UUPluginInstrument_EyeOne::calibrate(int kind, int flag)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    if (!hasFeature(kind)) return std::int16_t(reportError(instrumentError::notSupported));
    instrumentParams->calibrating = 1;
    std::int16_t result = 0;
    bool cancelledRetry = false;
    // A kind inside this range that is neither white nor black matches no branch below and ends
    // with 0, without calibrating anything.
    if (kind < instrumentFeature::calibrateWhite || kind > 101) {
        result = std::int16_t(reportError(instrumentError::invalidCalibMode));
    } else if (kind == instrumentFeature::calibrateWhite) {
        if (check(myCalls.calibrate(myState.handle)))
            setTileCalibrationNeeded(false);
        else
            myState.lastError = mapDeviceError(myState.lastError);
    } else if (kind == instrumentFeature::calibrateBlack && flag && !calibrationNeeded()) {
        // No calibration is due, so the instrument is just triggered and the library's own answer
        // is returned.
        check(myCalls.trigger(myState.handle));
        result = std::int16_t(myState.lastError);
        if (result != 0 && result != instrumentError::notCalibrated) errorMessage(result);
        // This branch returns by itself, so it has to clear the flag that the end of the method
        // clears for the others.
        instrumentParams->calibrating = 0;
        return result;
    } else if (kind == instrumentFeature::calibrateBlack) {
        playNamedSound("calibMessageSound", nullptr, 0, 0);
        const std::int32_t answer =
            alertHost(3, "Black Calibration", "Please put the instrument on the calibration tile and click 'Calibrate'.",
                      "Calibrate", "Cancel");
        if (answer != kHostAnswerOk) {
            result = std::int16_t(reportError(kUUERR_userCanceled));
        } else {
            // The host answers every alert with "try again": an instrument
            // kept off its tile fails for good after a few attempts.
            for (int attempt = 1;; ++attempt) {
                playNamedSound("measureStartSound", nullptr, 50.0, 0.2);
                check(myCalls.calibrate(myState.handle));
                // Translated before the tests below, which compare instrument errors: the
                // library's 13 and 54 arrive there as not calibrated and not on the white tile.
                result = std::int16_t(mapDeviceError(myState.lastError));
                if (result == 0) break;
                // Set again after each failure, so the calibration stays due if the loop ends
                // without a success.
                setCalibrationNeeded(true);
                const bool offTheTile = result == instrumentError::notCalibrated ||
                                        result == instrumentError::notOnWhiteTile ||
                                        result == instrumentError::invalidData;
                // Other errors have nothing to do with where the instrument lies, so asking the
                // user to move it would not help.
                if (!offTheTile) break;
                // The count includes the attempt just made, so the last permitted failure ends the
                // loop without another prompt. The result is then not on the white tile, whichever
                // of the three errors came last.
                if (attempt >= kBlackCalibrationAttempts) {
                    result = instrumentError::notOnWhiteTile;
                    break;
                }
                playNamedSound("calibFailedSound", nullptr, 0, 0);
                const std::int32_t again = alertHost(
                    1, "Black Calibration",
                    "The calibration failed.\nPlease put the instrument on the white calibration tile and try again.",
                    "Try Again", "Cancel");
                if (again != kHostAnswerOk) {
                    // The result keeps the error of the last attempt, but it is not shown again:
                    // the user has just seen the failure and turned down the retry.
                    cancelledRetry = true;
                    break;
                }
            }
            if (result == 0) {
                playNamedSound("measureStartSound", nullptr, 50.0, 0.2);
                setCalibrationNeeded(false);
            }
        }
    }
    instrumentParams->calibrating = 0;
    if (!cancelledRetry) errorMessage(result);
    return result;
}

std::int16_t UUPluginInstrument_EyeOne::measureAmbient(double* lux)
{
    say("UUPluginInstrument_EyeOne::measureAmbient\n");
    if (lux) *lux = 0;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (!instrumentParams->connected) mConnect();
    // The light is read in emission mode here, while the i1Pro 3 uses its ambient mode for the
    // same call.
    return readAmbientLux(emissionSpot, lux);
}

bool UUPluginInstrument_EyeOne::calibrateAmbient()
{
    say("UUPluginInstrument_EyeOne::calibrateAmbient\n");
    if (!instrumentParams) return false;
    if (!instrumentParams->connected) {
        say("1\n");
        mConnect();
    }
    if (!instrumentParams->connected) return false;
    emissionOptions(emissionSpot);
    check(myCalls.calibrate(myState.handle));
    // Holds the result of the calibration alone, since check has replaced whatever the options
    // left.
    if (myState.lastError != 0) return false;
    setTileCalibrationNeeded(false);
    return true;
}

float UUPluginInstrument_EyeOne::measuringSeconds() { return 3.5f; }

std::int16_t UUPluginInstrument_EyeOne::deviceHook2() { return kUUERR_notImplemented; }

int createEyeOne3(UUPluginData* data) { return createPluginImplementation<UUPluginInstrument_EyeOne3>(data); }
int createEyeOne(UUPluginData* data) { return createPluginImplementation<UUPluginInstrument_EyeOne>(data); }

} // namespace orvane
