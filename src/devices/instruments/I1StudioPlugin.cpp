/*
 * Runs an i1Studio through the option strings and trigger calls of its library and delivers
 * emissive XYZ. mConnect records in instrumentParams whether the library sees a device; calibrate
 * needs the dial on the white tile, leads the user through two prompts and sets the colorimetric
 * options. startMeasurement selects the emission mode, measure triggers readings until two
 * neighbours agree or the passes run out and stores the last, and getMeasurement hands it out.
 * calibratedSinceConnect and the base class's calibration-needed state decide whether a
 * calibration is still due.
 */
#include "devices/instruments/I1StudioPlugin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "devices/instruments/Settling.h"
#include "devices/vendor/I1StudioLibrary.h"
#include "foundation/Logger.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {

namespace {

const myLogger& log()
{
    static const myLogger channel(myLoggerSettings{"i1Studio", "", false, "", 0});
    return channel;
}

constexpr std::uint8_t kFeatures[] = {0, 98, 50, 65, 145, 150, 34};
constexpr int kButtonPressed = 1002;

// Indexed by the error code, so the order is fixed and codes without a text keep their place as
// nullptr: 7 finds the wrong sensor position, 14 finds no text.
const char* const kErrorMessages[] = {
    nullptr,
    "i1Studio Error, device not ready\n",
    "i1Studio Error, device not connected\n",
    "i1Studio Error, USB communication error occurred\n",
    "i1Studio Error, data inside device are corrupt\n",
    "i1Studio Error, no measure mode has been set\n",
    "i1Studio Error, device not calibrated\n",
    "i1Studio Error, wrong sensor position\n",
    "i1Studio Error, no substrate white reference set\n",
    "i1Studio Error, if the measurement mode is set to scanning, recognition is enabled and failed\n",
    "i1Studio Error, could not map scanned date to reference chart\n",
    "i1Studio Error, no reference chart line for correlation set\n",
    "i1Studio Error, measurement not triggered, index out of range (scanning)\n",
    "i1Studio Error, if a passed method argument is invalid (i.e. NULL)\n",
    nullptr,
    nullptr, // 15: the "LastError" text
    "i1Studio Error, unknown error occurred\n",
};

void errorHandler(void*, int number, const char* first, const char* second)
{
    char line[1024];
    // Null texts are replaced because %s needs a valid string, and snprintf cuts a long message to
    // the 1023 characters that fit.
    std::snprintf(line, sizeof line, "i1Studio error handler: %d, '%s', '%s'\n", number, first ? first : "",
                  second ? second : "");
    debugOutput(line);
}

void pause(int milliseconds) { engineClock().sleepMilliseconds(milliseconds); }

} // namespace

UUPluginInstrument_i1Studio::UUPluginInstrument_i1Studio()
{
    setClassName("UUPluginInstrument_i1Studio");
    I1STUDIO_RegisterErrorHandler(errorHandler, this);
}

UUPluginInstrument_i1Studio::~UUPluginInstrument_i1Studio()
{
    log().print("I1STUDIO_RESET\n");
    (void)I1STUDIO_GetOption("SDKVersion");
}

int UUPluginInstrument_i1Studio::init(std::int16_t keepBase)
{
    // A nonzero keepBase leaves the base state untouched and counts as success; the name, the
    // calibration flag and the error handler are set again in either case.
    const int r = keepBase == 0 ? UUPluginInstrument::init(0) : 0;
    setClassName("UUPluginInstrument_i1Studio");
    calibratedSinceConnect = false;
    I1STUDIO_RegisterErrorHandler(errorHandler, this);
    return r;
}

int UUPluginInstrument_i1Studio::reset(std::int16_t keep)
{
    log().print("I1STUDIO_RESET\n");
    (void)I1STUDIO_GetOption("SDKVersion");
    return keep == 0 ? UUPluginInstrument::reset(keep) : 0;
}

UUPlugin_Common* UUPluginInstrument_i1Studio::create() { return new UUPluginInstrument_i1Studio; }

int UUPluginInstrument_i1Studio::mInitFeatures()
{
    if (aborted()) return instrumentError::aborted;
    for (std::uint8_t n : kFeatures) setFeature(n);
    log().print("mInitFeatures\n");
    setCalibrationNeeded(true);
    if (tracing()) dumpFeatures(0);
    return 0;
}

std::int16_t UUPluginInstrument_i1Studio::deviceInfo()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    std::memset(instrumentParams->deviceInfo, 0, sizeof instrumentParams->deviceInfo);
    copyText(instrumentParams->deviceInfo[1], "May 27, 2018");
    copyText(instrumentParams->deviceInfo[2], "May 28, 2018");
    return 0;
}

void UUPluginInstrument_i1Studio::writeSdkError()
{
    // The wording names triggerError whichever call failed. Text and number are the library's last
    // error, so this belongs right after the failing call, before another one can replace them.
    const std::string text = "ERROR while calling \"triggerError\".\nErrortext: '" + I1STUDIO_GetOption("LastErrorText") +
                             "' (" + I1STUDIO_GetOption("LastErrorNumber") + ")";
    debugOutput("i1Studio Error:" + text + "\n");
}

std::int16_t UUPluginInstrument_i1Studio::mConnect()
{
    if (aborted()) return instrumentError::aborted;
    log().print("Connect\n");
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (instrumentParams->connected) {
        log().print("Already connected\n");
        return 0;
    }
    instrumentParams->connected = 0;
    log().print("i1Studio SDK=%s\n", I1STUDIO_GetOption("SDKVersion").c_str());
    log().print("i1Studio serial number=%s\n", I1STUDIO_GetOption("SerialNumber").c_str());
    // The library answers 0 for a connected device. mConnect returns 0 whether or not one is
    // there, so the flag carries the outcome.
    instrumentParams->connected = I1STUDIO_IsConnected() == 0;
    return 0;
}

std::int16_t UUPluginInstrument_i1Studio::disconnect()
{
    if (instrumentParams && instrumentParams->connected) {
        log().print("Disconnect\n");
        instrumentParams->connected = instrumentParams->measuring = instrumentParams->ready = 0;
        // Both calibration states are put back, so the next connection has to calibrate again; the
        // library itself is not called here.
        calibratedSinceConnect = false;
        setCalibrationNeeded(true);
    }
    return 0;
}

bool UUPluginInstrument_i1Studio::isConnected()
{
    if (aborted()) return true;
    const bool connected = I1STUDIO_IsConnected() == 0;
    if (instrumentParams) instrumentParams->connected = connected;
    return connected;
}

std::int16_t UUPluginInstrument_i1Studio::setCalibration(int)
{
    // There is no display type to choose on this instrument; the method just confirms the
    // connection, and setCalibrationCorrection does the same through it.
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams || !instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    return 0;
}

std::int16_t UUPluginInstrument_i1Studio::setCalibrationCorrection(const char*) { return setCalibration(0); }

std::int16_t UUPluginInstrument_i1Studio::setMeasurementMode(int)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    log().print("Set Measurement type to Emission\n");
    // The emission mode is set whatever type is passed. A refusal is written out with the
    // library's text and returned as 1.
    if (I1STUDIO_SetOption("MeasurementMode", "SingleEmission") == 0) return 0;
    writeSdkError();
    return 1;
}

std::int16_t UUPluginInstrument_i1Studio::calibrate(int, int)
{
    // Comes before the dial and connection tests, so after one completed calibration further calls
    // succeed with the dial in any position, until init or disconnect clears the flag.
    if (calibratedSinceConnect) {
        log().print("Already calibrated\n");
        return 0;
    }
    log().print("Calibrate\n");
    log().print("****************i1Studio detecting if sensor position is calibrate\n");
    if (I1STUDIO_GetOption("SensorPosition") != "WhiteTile") {
        log().print("****************NO\n");
        return std::int16_t(reportError(instrumentError::notConnected));
    }
    log().print("****************YES\n");
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // From here the method runs to its end without an early return, so calibrating is cleared on
    // every path, a cancelled one included.
    instrumentParams->calibrating = 1;
    playNamedSound("calibMessageSound", nullptr, 0, 0);
    std::int16_t result = 0;
    bool setOptions = true;
    if (!calibrationNeeded()) {
        log().print("i1Studio black calibration NOT required\n");
    } else {
        log().print("i1Studio black calibration required\n");
        playNamedSound("calibMessageSound", nullptr, 0, 0);
        if (alertHost(3, "Black Calibration", "", "Calibrate", "Cancel") != kHostAnswerOk) {
            result = std::int16_t(reportError(kUUERR_userCanceled));
            setOptions = false;
        } else {
            playNamedSound("measureStartSound", nullptr, 50.0, 0.2);
            log().print("Calibrating i1Studio...\n");
            // A failure is written out and tried once more. After a second one neither calibration
            // state changes, so the next call asks again, and the options are not sent.
            bool calibrated = I1STUDIO_Calibrate() == 0;
            if (!calibrated) {
                writeSdkError();
                log().print("Calibrating i1Studio again...\n");
                calibrated = I1STUDIO_Calibrate() == 0;
                if (!calibrated) writeSdkError();
            }
            if (!calibrated) {
                setOptions = false;
            } else if (alertHost(3, "Black Calibration", "", "OK", "Cancel") != kHostAnswerOk) {
                result = std::int16_t(reportError(kUUERR_userCanceled));
                setOptions = false;
            } else {
                // Reached when both prompts were confirmed: cancelling the second leaves the
                // calibration marked as still due, although the device has already done it.
                calibratedSinceConnect = true;
                setCalibrationNeeded(false);
            }
        }
    }
    if (setOptions) {
        log().print("Setting options\n");
        // These make the tristimulus values that measure() fetches absolute emissive XYZ for the
        // two-degree observer, so index 1 is Y.
        I1STUDIO_SetOption("Colorimetric.WhiteBase", "Absolute");
        I1STUDIO_SetOption("ColorSpaceDescription.Type", "CIEXYZ");
        I1STUDIO_SetOption("Colorimetric.Illumination", "Emission");
        I1STUDIO_SetOption("Colorimetric.Observer", "TwoDegree");
        I1STUDIO_SetOption("Colorimetric.DensityStandard", "ANSIE");
        pause(100);
    }
    instrumentParams->calibrating = 0;
    return result;
}

std::int16_t UUPluginInstrument_i1Studio::startMeasurement()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    instrumentParams->ready = 0;
    playNamedSound("measureStartSound", nullptr, 50.0, 0.2);
    setMeasurementMode(kMeasureEmissive);
    instrumentParams->measuring = 1;
    return 0;
}

// Gives measure() one exit for library failures: the code goes to errorMessage, and the caller
// gets 1 whatever it was. The stored xyz and the ready and measuring flags are left alone.
std::int16_t UUPluginInstrument_i1Studio::readingFailed(int result, bool writeText)
{
    if (writeText) writeSdkError();
    errorMessage(result);
    return 1;
}

std::int16_t UUPluginInstrument_i1Studio::measure()
{
    log().print("Check Measurement\n");
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    log().print("I1STUDIO_TriggerMeasurement\n");
    if (const int r = I1STUDIO_TriggerMeasurement(); r != 0) return readingFailed(r, true);
    // Gives the device 100 ms between trigger and fetch; with eleven readings at most, these
    // pauses add up to 1.1 s.
    pause(100);
    log().print("I1STUDIO_GetTriStimulus\n");
    float previous[3] = {0, 0, 0};
    if (const int r = I1STUDIO_GetTriStimulus(previous, 0); r != 0) return readingFailed(r, true);
    playNamedSound("measureEndSound", nullptr, previous[1], 0.2);
    for (int pass = 1;; ++pass) {
        log().print("loop until dE from last measurement is less than 0.2\nI1STUDIO_TriggerMeasurement\n");
        if (const int r = I1STUDIO_TriggerMeasurement(); r != 0) return readingFailed(r, false);
        pause(100);
        log().print("I1STUDIO_GetTriStimulus\n");
        float next[3] = {0, 0, 0};
        if (const int r = I1STUDIO_GetTriStimulus(next, 0); r != 0) return readingFailed(r, true);
        const float difference = readingDifference(previous, next);
        // pass starts at 1, so the tenth reading of the loop, the eleventh in all, is stored
        // whether it agrees or not. This is what bounds the loop, whose header has no condition.
        // xyz is written before ready is set.
        if (readingsSettled(difference) || pass >= kLoopReadings) {
            std::copy(next, next + 3, instrumentParams->xyz);
            instrumentParams->measuring = 0;
            instrumentParams->ready = 1;
            return 0;
        }
        log().print("i1Studio dE to last measurement %f\n", double(difference));
        playNamedSound("measureEndSound", nullptr, next[1], 0.2);
        // Each reading is compared with the one before it, not with the first, so a slowly
        // drifting value can still settle.
        std::copy(next, next + 3, previous);
    }
}

std::int16_t UUPluginInstrument_i1Studio::getMeasurement(float* xyz, SpectrumRecord* record)
{
    return copyReading(xyz, record, false);
}

bool UUPluginInstrument_i1Studio::buttonStatus() { return I1STUDIO_GetButtonStatus() == kButtonPressed; }

bool UUPluginInstrument_i1Studio::calibrationModeSelected()
{
    // Any text other than WhiteTile gives false, and measurementModeSelected looks for Substrate,
    // so both can be false at once.
    const bool selected = I1STUDIO_GetOption("SensorPosition") == "WhiteTile";
    log().print(selected ? "i1Studio in Calibration mode position\n" : "i1Studio not in white tile calibration mode\n");
    return selected;
}

bool UUPluginInstrument_i1Studio::measurementModeSelected()
{
    const bool selected = I1STUDIO_GetOption("SensorPosition") == "Substrate";
    log().print(selected ? "i1Studio in measurement mode position\n" : "i1Studio not measurement mode\n");
    return selected;
}

float UUPluginInstrument_i1Studio::measuringSeconds() { return 8.5f; }

// Prints a text where there is one and reports every nonzero code as deviceError. Codes 14, 40 and
// -3 print nothing: the first is a null entry, the other two fail the bounds test, which has to
// come before the table is indexed.
int UUPluginInstrument_i1Studio::mapDeviceError(int code)
{
    if (code == 0) return 0;
    if (code == 15) {
        std::fprintf(stderr, "i1Studio Error, internal exception: %s\n", I1STUDIO_GetOption("LastError").c_str());
    } else if (code > 0 && code < int(std::size(kErrorMessages)) && kErrorMessages[code]) {
        std::fputs(kErrorMessages[code], stderr);
    }
    return reportError(instrumentError::deviceError);
}

int createI1Studio(UUPluginData* data) { return createPluginImplementation<UUPluginInstrument_i1Studio>(data); }

} // namespace orvane
