/*
 * Provides the common base of instrument plugins: a parameter block with state flags and the last
 * reading, feature flags, names for errors and messages, and default device calls that answer
 * without touching hardware. Device classes override those calls, and runSingleMeasurement drives
 * them by starting, polling measure until ready is set, and then fetching the result. Each polling
 * pass sends the host a message, which is where a user's cancel comes in. The typed pointer
 * instrumentParams is an alias of params, so it has to be set again whenever params is replaced.
 */
#include "devices/instruments/UUPluginInstrument.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

// The numbers double as positions in instrumentParams->features, which is why the list may have
// gaps. Names are looked up by number, not by position in this table.
constexpr NamedNumber kFeatureNames[] = {
    {0, "connectUSB"},         {1, "connectSerial"},          {2, "connectADB"},
    {33, "apertureCRT"},       {34, "apertureLCD"},           {49, "measTypeReflective"},
    {50, "measTypeEmissive"},  {51, "measTypeTransmissive"},  {53, "measTypeOther"},
    {65, "measureSingle"},     {66, "measureMultiple"},       {67, "measureStrips"},
    {68, "measureXYScan"},     {69, "measureXYCoordinateInput"}, {70, "measureCanPause"},
    {71, "measureCanChangePos"}, {72, "measureStripsOnly"},   {73, "measurePagesOnly"},
    {74, "measureAnyPatch"},   {97, "calibrateWhite"},        {98, "calibrateBlack"},
    {99, "calibrateReferenceTile"}, {100, "calibrateEmissiveWhite"}, {101, "calibrateDarkTable"},
    {129, "menuConnection"},   {130, "menuApertures"},        {131, "menuFilters"},
    {132, "menuOther"},        {145, "XYZ"},                  {146, "LAB"},
    {147, "Spectral"},         {148, "spectralIncluded"},     {149, "spectralExcluded"},
    {150, "hasApertures"},     {151, "hasFilters"},
};

// 8000 and 8014 are named by their numbers.
constexpr const char* kInstrumentErrorNames[] = {
    nullptr,           "notSupported",  "deviceError",         "notConnected",
    "invalidAperture", "invalidMeasType", "invalidCalibMode",  "notMeasuring",
    "alreadyMeasuring", "measurementNotReady", "notCalibrated", "notOnWhiteTile",
    "wrongSensorPosition", "invalidData", nullptr,
};

// Indexed by message code minus kFirstMessage: code 105 gives entry 4, "Connect". The 17 entries
// cover 101 to 117, so a new name also needs a new kLastMessage, and an entry inserted in the
// middle would shift the names after it.
constexpr const char* kMessageNames[] = {
    "InstrumentTest1", "InstrumentTest2", "InstrumentTest3",  "GetInfo",        "Connect",         "Disconnect",
    "IsConnected",     "SetAperture",     "SetMeasurementType", "Calibrate",    "StartMeasurement",
    "CheckMeasurement", "GetMeasurement", "Measure",          "ButtonWasPressed", "SetIntegrationTime",
    "SetPosition",
};
constexpr int kFirstMessage = 101;
constexpr int kLastMessage = 117;

} // namespace

// A virtual call in a constructor does not reach a subclass, so this runs the init of this class
// alone; subclasses set their own names in their constructors.
UUPluginInstrument::UUPluginInstrument() { init(1); }

UUPluginInstrument::~UUPluginInstrument() = default;

int UUPluginInstrument::init(std::int16_t keepBase)
{
    // A nonzero keepBase leaves the base part as it is. The constructor passes 1 because the
    // UUPlugin constructor has already run by then.
    const int r = keepBase == 0 ? UUPlugin::init(0) : 0;
    setClassName("UUPluginInstrument");
    typeCode = kTypeCodeInstrument;
    allocateParams(kInstrumentParamsSize, sizeof(UUInstrumentParams), 1.0);
    // Must follow allocateParams, which provides the block that params points to.
    instrumentParams = static_cast<UUInstrumentParams*>(params);
    return r;
}

int UUPluginInstrument::reset(std::int16_t keep)
{
    // Cleared before the base resets, so no method can reach the old block through this alias. It
    // stays null until init, adoptParams or instrumentPluginMainProc sets it again, and the
    // methods here test for that.
    instrumentParams = nullptr;
    return UUPlugin::reset(keep);
}

int UUPluginInstrument::reportError(int code)
{
    return passClassErrors(code, instrumentError::first, instrumentError::aborted);
}

int UUPluginInstrument::errorName(int code, std::string& text)
{
    // Tries the instrument names first and falls back to the base for other codes. A hit returns
    // 1, whereas messageName returns 0 for a hit.
    if (classErrorName(code, instrumentError::first, kInstrumentErrorNames, int(std::size(kInstrumentErrorNames)),
                       text))
        return 1;
    return UUPlugin::errorName(code, text);
}

// Sound requests reach the common operations (which do nothing) only while
// sounds are on.
int UUPluginInstrument::playNamedSound(const char* name, void* out, double value, double duration)
{
    // Without a parameter block the request is passed on; it is dropped when a block exists and
    // says that sounds are off. The next two methods follow the same rule.
    if (instrumentParams && !instrumentParams->soundEnabled) return 0;
    return UUPlugin::playNamedSound(name, out, value, duration);
}

int UUPluginInstrument::soundControl(int first, int second)
{
    if (instrumentParams && !instrumentParams->soundEnabled) return 0;
    return UUPlugin::soundControl(first, second);
}

int UUPluginInstrument::sendSoundValues(std::int64_t first, std::int64_t second)
{
    if (instrumentParams && !instrumentParams->soundEnabled) return 0;
    return UUPlugin::sendSoundValues(first, second);
}

int UUPluginInstrument::mInitFeatures() { return 0; }

int UUPluginInstrument::adoptParams()
{
    // For a params block that was replaced from outside init. The cast is unchecked, so the block
    // must really be a UUInstrumentParams.
    instrumentParams = static_cast<UUInstrumentParams*>(params);
    return 0;
}

UUPlugin_Common* UUPluginInstrument::create() { return new UUPluginInstrument; }

int UUPluginInstrument::messageName(int code, std::string& text)
{
    // Both bounds are tested because the table is indexed directly; codes outside 101 to 117 go to
    // the base.
    if (code >= kFirstMessage && code <= kLastMessage) {
        text = kMessageNames[code - kFirstMessage];
        return 0;
    }
    return UUPlugin::messageName(code, text);
}

std::int16_t UUPluginInstrument::errorMessage(int code) { return std::int16_t(showErrorAlert(code)); }

void UUPluginInstrument::setFeature(int n)
{
    if (!instrumentParams) {
        reportError(kUUERR_nilPtr);
        return;
    }
    // A number outside 0 to 255 is ignored without an error, whereas a missing parameter block is
    // reported.
    if (n >= 0 && n <= 255) instrumentParams->features[n] = 1;
}

void UUPluginInstrument::clearFeature(int n)
{
    // Unlike setFeature, this stays silent when there is no parameter block.
    if (instrumentParams && n >= 0 && n <= 255) instrumentParams->features[n] = 0;
}

bool UUPluginInstrument::hasFeature(int n)
{
    if (!instrumentParams) {
        reportError(kUUERR_nilPtr);
        return false;
    }
    // An out-of-range number simply counts as a feature the instrument lacks.
    return n >= 0 && n <= 255 && instrumentParams->features[n] != 0;
}

void UUPluginInstrument::dumpFeatures(int mode) { dumpPluginFeatures(*this, mode); }

void UUPluginInstrument::dumpMeasured(const float* xyz, const SpectrumRecord* record, int count)
{
    traceCallLine("================== %s Measured: ==================", data ? data->name : "");
    if (xyz) traceCallLine("XYZ: \t%4.2f,\t%4.2f,\t%4.2f", double(xyz[0]), double(xyz[1]), double(xyz[2]));
    if (!record) return;
    traceLine("SPECTRUM:");
    // The count is capped at the record's capacity, and zero or less prints no values. The
    // wavelength is start plus index times interval: with start 380 and interval 10, index 3 is
    // printed as 410nm.
    for (int i = 0; i < std::min(count, kSpectrumCapacity); ++i)
        traceCallLine("%ldnm: \t%4.2f", long(record->start) + long(i) * record->interval, record->values[i]);
}

std::int16_t UUPluginInstrument::setTileCalibrationNeeded(bool flag)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    instrumentParams->tileCalibration = flag;
    return 0;
}

std::int16_t UUPluginInstrument::setCalibrationNeeded(bool flag)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    instrumentParams->calibrationRequired = flag;
    return 0;
}

// A missing parameter block reads as "not needed" and is not reported, unlike in the setters
// above.
bool UUPluginInstrument::tileCalibrationNeeded() { return instrumentParams && instrumentParams->tileCalibration; }

bool UUPluginInstrument::calibrationNeeded() { return instrumentParams && instrumentParams->calibrationRequired; }

int UUPluginInstrument::featureName(int n, std::string& text) { return tableFeatureName(kFeatureNames, n, text); }

int UUPluginInstrument::checkDeviceType() { return 0; }
std::int16_t UUPluginInstrument::deviceHook1() { return 0; }
std::int16_t UUPluginInstrument::deviceHook2() { return 0; }
std::int16_t UUPluginInstrument::deviceInfo() { return 0; }
std::int16_t UUPluginInstrument::mConnect() { return 0; }
std::int16_t UUPluginInstrument::disconnect() { return 0; }
bool UUPluginInstrument::isConnected() { return true; }
std::int16_t UUPluginInstrument::setCalibration(int) { return 0; }
std::int16_t UUPluginInstrument::setCalibrationCorrection(const char*) { return 0; }
std::int16_t UUPluginInstrument::setMeasurementMode(int) { return 0; }
std::int16_t UUPluginInstrument::calibrate(int, int) { return 0; }
std::int16_t UUPluginInstrument::startMeasurement() { return 0; }
// Does not set ready. A class used with runSingleMeasurement has to override this so that it sets
// ready or returns an error; with a plain 0 the polling goes on until a cancel.
std::int16_t UUPluginInstrument::measure() { return 0; }
std::int16_t UUPluginInstrument::getMeasurement(float*, SpectrumRecord*) { return 0; }
std::int16_t UUPluginInstrument::singleMeasurement(float*, SpectrumRecord*, int) { return 0; }
bool UUPluginInstrument::buttonStatus() { return true; }
std::int16_t UUPluginInstrument::deviceHook3() { return 0; }

void UUPluginInstrument::setSoundEnabled(std::int16_t flag)
{
    // Any nonzero value turns sounds on.
    if (instrumentParams) instrumentParams->soundEnabled = flag != 0;
}

void UUPluginInstrument::setAborted(std::uint8_t flag)
{
    if (instrumentParams) instrumentParams->aborted = flag;
}

void UUPluginInstrument::setMonitorIndex(int index)
{
    if (instrumentParams) instrumentParams->monitorIndex = index;
}

bool UUPluginInstrument::calibrationModeSelected() { return true; }
bool UUPluginInstrument::measurementModeSelected() { return true; }

std::int16_t UUPluginInstrument::measureAmbient(double* lux)
{
    if (lux) *lux = 0.0;
    return 0;
}

bool UUPluginInstrument::calibrateAmbient() { return true; }
float UUPluginInstrument::measuringSeconds() { return 8.0f; }
std::string UUPluginInstrument::lastErrorText() { return {}; }

std::int16_t UUPluginInstrument::copyReading(float* xyz, SpectrumRecord* record, bool withSpectrum)
{
    // Outputs are cleared before the checks, so a caller that ignores the status sees zeros and
    // not leftovers. Either pointer may be null.
    if (xyz) std::fill(xyz, xyz + 3, 0.0f);
    if (record) *record = SpectrumRecord{};
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // Polled again by the measuring path.
    if (!instrumentParams->ready) return instrumentError::measurementNotReady;
    // The ready flag is left set, so the same reading can be fetched again until a new start
    // clears it.
    if (xyz) std::copy(instrumentParams->xyz, instrumentParams->xyz + 3, xyz);
    if (record && withSpectrum) *record = instrumentParams->spectrum;
    return 0;
}

std::int16_t UUPluginInstrument::runSingleMeasurement(float* xyz, SpectrumRecord* record, int value)
{
    // Tested before the outputs are cleared, so a run that is already cancelled leaves the
    // caller's buffers untouched.
    if (aborted()) return instrumentError::aborted;
    if (xyz) std::fill(xyz, xyz + 3, 0.0f);
    if (record) *record = SpectrumRecord{};
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    instrumentParams->singleArgument = value;
    instrumentParams->pollingPasses = 0;
    instrumentParams->lastMeasureStatus = 0;
    const std::int16_t started = startMeasurement();
    // The start's own status is returned, not what reportError made of it.
    if (reportError(started) != 0) return started;
    // For the Spyder classes one call of measure usually ends the loop, because it does its own
    // repeating and sets ready itself; pollingPasses is then 1.
    while (!instrumentParams->ready) {
        const std::int16_t status = measure();
        instrumentParams->lastMeasureStatus = status;
        // Tested after measure, which may run for seconds while a cancel arrives.
        if (aborted()) return instrumentError::aborted;
        // Cleared before the message is sent, so that an answer to an earlier message is not taken
        // for a cancel of this run.
        if (data) data->hostAnswer = 0;
        sendHostMessage(hostMessage::instrumentProgress);
        // A cancel is the user's, not a reading of zeros.
        if (data && data->hostAnswer == kHostAnswerCancel) return std::int16_t(reportError(kUUERR_userCanceled));
        ++instrumentParams->pollingPasses;
        // Anything but "not ready yet" would come back on every pass.
        if (status != 0 && status != instrumentError::measurementNotReady) return status;
    }
    const std::int16_t status = getMeasurement(xyz, record);
    // The host is told "done" only when the reading was really fetched; the error exits above
    // leave without this message.
    if (reportError(status) == 0) sendHostMessage(hostMessage::instrumentDone);
    return status;
}

int instrumentPluginMainProc(UUPluginData* data, int)
{
    if (!data) return 0;
    // Points the alias at the current params before the object is used. Objects of another plugin
    // type, or none at all, fail the cast and are left alone, and the result is 0 in every case.
    if (auto* instrument = dynamic_cast<UUPluginInstrument*>(data->implementationObject))
        instrument->instrumentParams = static_cast<UUInstrumentParams*>(instrument->params);
    return 0;
}

} // namespace orvane
