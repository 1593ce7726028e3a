/*
 * Keeps the state that drivers share: the connected, triggered and ready flags, one waiting
 * reading, and an error made of code, text and detail. A trigger empties the stored reading, a
 * driver's takeReading passes new values to storeReading, and giveReading copies them out.
 * runMeasuringLoop joins these steps through virtual calls, so a driver's overrides take part in
 * it. Failures come back as false, with the reason left in the error fields. setDefinition has to
 * run before a driver is used, because it also opens the log and sets the retry limit.
 */
#include "devices/drivers/Instrument.h"

#include <algorithm>

#include "devices/instruments/Settling.h"
#include "foundation/Cancellation.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {

namespace {

struct ErrorRow {
    int code;
    const char* text;
};

const ErrorRow kBaseErrors[] = {
    {8001, "instrument not supported"},
    {8002, "instrument device error"},
    {8003, "instrument not connected"},
    {8004, "instrument invalid aperture"},
    {8005, "instrument invalid measurement type"},
    {8006, "instrument_invalid calibration mode"},
    {8007, "instrument not measuring"},
    {8008, "instrument already measuring"},
    {8009, "instrument measurement not ready"},
    {8010, "instrument not calibrated"},
    {8011, "instrument not on white tile"},
    {8012, "instrument wrong sensor position"},
    {8013, "instrument invalid data"},
    {8014, "instrument abort now"},
    {8015, "instrument measure abort now"},
};

} // namespace

instrument::instrument() = default;
instrument::~instrument() = default;

// Returns string literals, so the pointer stays valid for the whole run. Code 8009 gives
// "instrument measurement not ready"; 0 or 8016 has no row and gives the unknown-error text.
const char* instrument::baseErrorText(int code)
{
    for (const ErrorRow& row : kBaseErrors)
        if (row.code == code) return row.text;
    return "instrument unknown error";
}

void instrument::setDefinition(instrumentDefinition definition)
{
    myName = std::move(definition.name);
    myUiName = std::move(definition.uiName);
    myHotspot = {definition.hotspotX, definition.hotspotY};
    mySensorImagePath = std::move(definition.sensorImagePath);
    // Uses myName because definition.name has already been moved from; building the log before
    // that assignment would give it the old channel name.
    myLog = myLogger(myLoggerSettings{myName, {}, true, {}, 0});
    myConnected = myTriggered = myReady = false;
    myMonitorIndex = 0;
    myLoopCounter = 0;
    myProgress = nullptr;
    // Overwrites any limit set earlier, so a driver that wants another number must set it after
    // calling this method.
    mySettleLimit = 5;
    clearError();
}

// disconnect is virtual, so a driver's own shutdown runs from here too.
void instrument::release() { disconnect(); }

void instrument::disconnect() { myConnected = myTriggered = myReady = false; }

bool instrument::checkConnection() { return myConnected; }

void instrument::parkSensor() {}

bool instrument::triggerMeasurement()
{
    // The old reading goes before the driver is armed, so a later failure cannot hand out the
    // previous measurement.
    std::fill(myXYZ, myXYZ + 3, 0.0f);
    myRecord = SpectrumRecord{};
    myTriggered = true;
    myReady = false;
    return true;
}

bool instrument::isMeasurementTriggered() { return myTriggered; }
bool instrument::isCalibrating() { return false; }

bool instrument::measureAmbient(double* lux)
{
    if (lux) *lux = 0.0;
    return false;
}

bool instrument::calibrateAmbient() { return true; }
void instrument::setMonitorIndex(int index) { myMonitorIndex = index; }
bool instrument::calibrationModeSelected() { return true; }
bool instrument::measurementModeSelected() { return true; }
bool instrument::calibrationUsesTile() { return false; }
bool instrument::positionsPatch() { return false; }
double instrument::expectedMeasurementTime() { return 8.0; }
bool instrument::isBuiltInSensor() { return false; }
bool instrument::hasSpectralData() { return false; }

void instrument::setError(int code, const std::string& detail) { setBaseError(code, detail); }

// Not virtual, so an overriding setError can fall back on it without calling itself. An unlisted
// code keeps its number and gets the unknown-error text.
void instrument::setBaseError(int code, const std::string& detail)
{
    myErrorCode = code;
    myErrorText = baseErrorText(code);
    myErrorDetail = detail;
}

std::string instrument::errorText() const { return myErrorText; }
int instrument::errorCode() const { return myErrorCode; }

void instrument::clearError()
{
    myErrorText.clear();
    myErrorCode = 0;
    myErrorDetail.clear();
}

bool instrument::ambientCalibrationRequired() { return false; }
bool instrument::calibrationRequired() { return false; }
bool instrument::isMeasurementReady() { return myReady; }
void instrument::setProgressCallback(ProgressCallback callback) { myProgress = std::move(callback); }

bool instrument::reportProgress(int stage)
{
    // No callback means carry on.
    if (!myProgress) return true;
    if (myProgress(*this, stage)) return true;
    setError(instrumentError::measureAborted, {});
    myLog.printRed("callback returned false, interrupting\n");
    return false;
}

std::string instrument::uiName() const { return myUiName; }
instrumentHotspot instrument::hotspot() const { return myHotspot; }
std::string instrument::sensorImagePath() const { return mySensorImagePath; }

bool instrument::cancelled() { return cancelRequested(); }

bool instrument::stopWhenCancelled()
{
    if (!cancelled()) return false;
    setError(instrumentError::aborted, {});
    return true;
}

void instrument::wait(int milliseconds) { engineClock().sleepMilliseconds(milliseconds); }

bool instrument::readingsAgree(const float first[3], const float second[3])
{
    return readingsSettled(readingDifference(first, second));
}

// Expects a driver that setDefinition has set up. A cancel seen at the start returns before the
// outputs are touched; after that they are zeroed, so a failed run leaves no stale numbers in
// them.
bool instrument::runMeasuringLoop(float* xyz, SpectrumRecord* record, bool& inMeasure)
{
    if (stopWhenCancelled()) return false;
    if (xyz) std::fill(xyz, xyz + 3, 0.0f);
    if (record) *record = SpectrumRecord{};
    clearError();

    inMeasure = true;
    const bool triggered = triggerMeasurement();
    // Cleared before the result is checked, so a failed trigger does not leave the caller's flag
    // set.
    inMeasure = false;
    if (!triggered) return false;

    myLoopCounter = 0;
    while (!isMeasurementReady()) {
        ++myLoopCounter;
        if (!takeReading()) {
            // Looked at before the limit, so a cancelled reading ends at once with 8014 instead of
            // being retried.
            if (stopWhenCancelled()) return false;
            // With a limit of 5, four failed readings are retried and a failure on the fifth pass
            // ends the loop. The 8007 then replaces whatever error takeReading recorded.
            if (myLoopCounter >= mySettleLimit) {
                setError(instrumentError::notMeasuring, {});
                return false;
            }
        }
        if (!reportProgress(0)) return false;
    }
    // The outputs are filled before stage 1 is reported, so a callback that refuses there makes
    // the result false although the reading has been copied.
    if (!getMeasurement(xyz, record)) return false;
    return reportProgress(1);
}

void instrument::storeReading(const float xyz[3])
{
    std::copy(xyz, xyz + 3, myXYZ);
    myTriggered = false;
    myReady = true;
}

bool instrument::giveReading(float* xyz, SpectrumRecord* record)
{
    if (stopWhenCancelled()) return false;
    // Tested before myReady because disconnect clears both flags; the other order would report
    // 8009 for a lost connection.
    if (!myConnected) {
        setError(instrumentError::notConnected, {});
        return false;
    }
    if (!myReady) {
        setError(instrumentError::measurementNotReady, {});
        return false;
    }
    // myReady stays set, so the same reading can be fetched again until the next trigger or
    // disconnect.
    if (xyz) std::copy(myXYZ, myXYZ + 3, xyz);
    if (record) *record = myRecord;
    return true;
}

} // namespace orvane
