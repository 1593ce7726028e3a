/*
 * Runs the i1Pro and the i1Pro 3 with one driver class, which reaches either library through a
 * table of functions and settings picked by the constructor. Results of library calls go through
 * call(), which keeps the last outcome and its error text for failWithLastResult() to record.
 * After connect() has opened the first device, setMeasurementMode() writes the options that fix
 * the form of the readings. triggerMeasurement() and takeReading() then turn an xyY sample into
 * stored XYZ.
 */
#include "devices/drivers/I1ProDrivers.h"

#include <cstdlib>
#include <vector>

#include "colour/Colorimetry.h"

namespace orvane {

namespace {

// Pairs a library error code with the text that setError() records for it.
struct ErrorRow {
    int code;
    const char* text;
};

// Searched from the top by setError(). Code 1 is dealt with before the search, and codes without a
// row go on to setBaseError().
const ErrorRow kLibraryErrors[] = {
    {2, "size of the buffer is not large enough for the data"},
    {9, "I1_DeviceHandle is no longer valid, no device associated to this handle (device unplugged)"},
    {10, "a passed method argument is invalid (e.g. NULL)"},
    {11, "the device is not open. Open device first"},
    {12, "the device is not attached to the computer"},
    {13, "the device has not been calibrated or the calibration has expired"},
    {14, "measurement not triggered, index out of range (in scan mode)"},
    {15, "no measure mode has been set"},
    {17, "no reference chart line for correlation set"},
    {18, "no substrate white reference set"},
    {20, "the device has been opened already"},
    {51, "the device is already in use by another application"},
    {52, "a USB communication error occurred, try to disconnect and reconnect the device"},
    {53, "a USB power problem was detected. If you run the instrument on a self-powered USB hub, check the hub's "
         "power supply. If you run the instrument on a bus-powered USB hub, reduce the number of devices on the hub "
         "or switch to a self-powered USB hub"},
    {54, "calibration failed because the device might not be on its white tile or the protective white tile slider "
         "is closed"},
    {60, "recognition is enabled and failed. Scan again"},
    {61, "could not map scanned data to the reference chart. Scan again"},
    {62, "distance of movement too short on the i1Pro2 ruler during scan. The device didn't move. Scan again"},
    {63, "distance of movement exceeds licensed i1Pro2 ruler length. Print shorter patch lines"},
    {64, "missed patches at the beginning of a scan. The user must wait at least 500 milliseconds between pressing "
         "the button and starting to move the device"},
    {65, "the user action took too long, try again quicker"},
    {66, "the user did not scan over all patches"},
    {67, "the user did not move during scan measurement (no Zebra Ruler data received). May be the user lifted the "
         "device"},
    {71, "an internal diagnostic detected a problem with the instruments data. Please check using i1Diagnostics to "
         "obtain more information"},
    {72, "an internal diagnostic of wavelength shift detected a problem with spectral sensor. Please check with "
         "i1Diagnostics to obtain more information"},
};

// Ambient readings are illuminance: the library's Y over pi (the drivers' 3.14).
constexpr float kAmbientDivisor = 3.14f;

// The values are matched by position, so their order must follow the members of i1ProLibraryCalls.
// The first three are the i1Pro 3 flag, the name of the reflective mode and the size of the error
// text buffer.
const i1ProLibraryCalls kI1{false,
                            "SingleReflectance",
                            256,
                            I1_GetGlobalOptionD,
                            I1_GetGlobalOption,
                            I1_SetGlobalOption,
                            I1_GetDevices,
                            I1_OpenDevice,
                            I1_CloseDevice,
                            I1_SetOption,
                            I1_Calibrate,
                            I1_TriggerMeasurement,
                            I1_GetNumberOfAvailableSamples,
                            I1_GetTriStimulus};
// The true flag turns on the steps that only this device gets: the resets in release(), the
// precision option in connect() and the trigger before calibration. It also turns off the fallback
// from ambient to emissive mode.
const i1ProLibraryCalls kI1Pro3{true,
                                "ReflectanceSpot",
                                512,
                                I1PRO3_GetGlobalOptionD,
                                I1PRO3_GetGlobalOption,
                                I1PRO3_SetGlobalOption,
                                I1PRO3_GetDevices,
                                I1PRO3_OpenDevice,
                                I1PRO3_CloseDevice,
                                I1PRO3_SetOption,
                                I1PRO3_Calibrate,
                                I1PRO3_TriggerMeasurement,
                                I1PRO3_GetNumberOfAvailableSamples,
                                I1PRO3_GetTriStimulus};

const myLogger& i1ProLog()
{
    // Created on first use and never deleted, so it can still be used while other static objects
    // are being destroyed at exit.
    static const myLogger* log = new myLogger(myLoggerSettings{"i1Pro", {}, true, {}, 0});
    return *log;
}

bool isMeasuringMode(int mode)
{
    return mode == kMeasureReflective || mode == kMeasureEmissive || mode == kMeasureAmbient;
}

} // namespace

i1Pro::i1Pro() : i1ProDriver(kI1) {}
i1Pro3::i1Pro3() : i1ProDriver(kI1Pro3) {}

// Takes the code a library call has just returned; zero is success. On failure it asks the library
// for the last error straight away, before another library call can replace it. Successful calls
// overwrite myLastResult too.
bool i1ProDriver::call(int result)
{
    myLastResult = i1Result{};
    myLastResult.code = result;
    myLastResult.failed = result != 0;
    if (!myLastResult.failed) return true;

    std::vector<char> buffer(std::size_t(myCalls.textBufferSize));
    auto option = [&](const char* key) {
        // The size is passed by address, so each query starts again from the full buffer size. The
        // buffer is cleared as well, so the error number can't carry leftovers of the error text.
        std::int32_t size = myCalls.textBufferSize;
        buffer.assign(buffer.size(), '\0');
        myCalls.getGlobalOption(key, buffer.data(), &size);
        // Forces an end inside the buffer, so building the string can't read past it even if the
        // text fills all the space.
        buffer.back() = '\0';
        return std::string(buffer.data());
    };
    myLastResult.errorText = option("LastErrorText");
    myLastResult.errorNumber = option("LastErrorNumber");
    if (myCalls.pro3) {
        debugOutput(myLastResult.errorText + " ErrorNumber: " + myLastResult.errorNumber + "\n");
    } else {
        // Replaces the library's own text for code 53. setError() later keeps this sentence as the
        // detail and takes the main text from the table.
        if (result == 53) {
            myLastResult.errorText = "Exception: Insufficient USB Voltage";
            i1ProLog().printRed("%s\n", myLastResult.errorText.c_str());
        }
        // The number is read as hexadecimal: "0x1F" gives 31 and is logged, while "0", an empty
        // string or text that isn't hexadecimal gives 0 and isn't.
        if (std::strtoul(myLastResult.errorNumber.c_str(), nullptr, 16) != 0)
            i1ProLog().printRed("%s\n", (myLastResult.errorText + "\nErrorNumber: " + myLastResult.errorNumber).c_str());
    }
    return false;
}

// Must come before any further call(), which would overwrite the result it records.
bool i1ProDriver::failWithLastResult()
{
    setError(myLastResult.code, myLastResult.errorText);
    return false;
}

void i1ProDriver::setDefinition(instrumentDefinition definition)
{
    instrument::setDefinition(std::move(definition));
    myCalibrationRequired = myCalibrating = myInMeasure = false;
    myDevice = nullptr;
    myMode = 0;
    mySettleLimit = 8;
}

// The i1Pro 3 is closed and reset here whether or not myConnected is set. Its handle is then null,
// so disconnect() doesn't close it again. The i1Pro leaves everything to disconnect().
void i1ProDriver::release()
{
    if (myCalls.pro3) {
        if (myDevice) {
            call(myCalls.closeDevice(myDevice));
            call(myCalls.setGlobalOption("Reset", "All"));
            myDevice = nullptr;
        }
        call(myCalls.setGlobalOption("Reset", "All"));
    }
    disconnect();
}

bool i1ProDriver::connect()
{
    if (stopWhenCancelled()) return false;
    myConnected = false;
    myCalibrationRequired = true;
    myLog.print("i1 Pro SDK version = %s\n", myCalls.getGlobalOptionD("SDKVersion").c_str());
    // A handle kept from an attempt that failed at the open is used again without listing the
    // devices.
    if (!myDevice) {
        XriteDeviceTag** devices = nullptr;
        std::int32_t count = 0;
        call(myCalls.getDevices(&devices, &count));
        // The count and the pointer decide, not the call's result. Both start out empty, so a
        // listing that fills in nothing ends here as not connected.
        if (count < 1 || !devices) {
            setError(instrumentError::notConnected, {});
            return false;
        }
        myDevice = devices[0];
    }
    // The device may still be open from an earlier connection.
    call(myCalls.closeDevice(myDevice));
    // A failed open keeps the handle for the next attempt, but myConnected stays false.
    if (!call(myCalls.openDevice(myDevice))) return failWithLastResult();
    // The result isn't checked, so a device that refuses this option still connects.
    if (myCalls.pro3) call(myCalls.setOption(myDevice, "PrecisionCalibration", "1"));
    // Has to come before setMeasurementMode(), which refuses while unconnected.
    myConnected = true;
    setMeasurementMode(kMeasureEmissive);
    return true;
}

void i1ProDriver::disconnect()
{
    if (myConnected) {
        call(myCalls.setGlobalOption("Reset", "All"));
        if (myDevice) call(myCalls.closeDevice(myDevice));
        myDevice = nullptr;
    }
    instrument::disconnect();
}

bool i1ProDriver::checkConnection()
{
    if (myConnected) return true;
    if (stopWhenCancelled()) return false;
    return connect();
}

// Writes the options in order and stops at the first refusal, which leaves that call's error in
// myLastResult for the caller. Reflective mode needs only its own option here. The other modes
// also set the xyY colour space, on which takeReading() and measureAmbient() rely when they read
// the third value as Y.
bool i1ProDriver::writeModeOptions(int mode, bool ambientFallback)
{
    using namespace xriteOption;
    if (mode == kMeasureReflective) return call(myCalls.setOption(myDevice, measurementMode, myCalls.reflectiveMode));
    if (mode == kMeasureAmbient) {
        if (!call(myCalls.setOption(myDevice, measurementMode, ambientLightSpot))) {
            if (!ambientFallback) return false;
            // An i1Pro without an ambient head still reads emitted light.
            if (!call(myCalls.setOption(myDevice, measurementMode, emissionSpot))) return false;
        }
    } else if (!call(myCalls.setOption(myDevice, measurementMode, emissionSpot))) {
        return false;
    }
    return call(myCalls.setOption(myDevice, illumination, "Emission")) &&
           call(myCalls.setOption(myDevice, colorSpace, cieXyY));
}

bool i1ProDriver::setMeasurementMode(int mode)
{
    if (stopWhenCancelled()) return false;
    if (!myConnected) return false;
    if (!isMeasuringMode(mode)) {
        setError(instrumentError::invalidMeasType, {});
        return false;
    }
    // Only the i1Pro may fall back to emissive readings; on the i1Pro 3 a refused ambient mode is
    // an error.
    if (!writeModeOptions(mode, !myCalls.pro3)) return failWithLastResult();
    // Changing the mode asks for a new sensor calibration, while setting the same mode again
    // leaves both flags alone.
    if (mode != myMode) {
        myCalibrationRequired = true;
        myAmbientCalibrationRequired = false;
    }
    // Reached only once the options were accepted, so a failed switch keeps the earlier mode.
    myMode = mode;
    return true;
}

// Runs at most one calibration per call, the ambient one first if both are required. With neither
// flag set it succeeds without a calibration command, and once it has succeeded later calls return
// early while myCalibrated stays set.
bool i1ProDriver::calibrate()
{
    if (stopWhenCancelled()) return false;
    if (!myConnected) return false;
    if (myCalibrated) return true;
    myCalibrating = true;
    bool done = true;
    if (myAmbientCalibrationRequired) {
        done = call(myCalls.calibrate(myDevice));
        if (done) myAmbientCalibrationRequired = false;
    } else if (myCalibrationRequired) {
        // The i1Pro 3 calibrates on a triggered white reading; only the
        // calibration's result counts.
        if (myCalls.pro3) call(myCalls.triggerMeasurement(myDevice));
        done = call(myCalls.calibrate(myDevice));
        if (done) myCalibrationRequired = false;
    }
    // Cleared before the result is looked at, so a failed calibration doesn't leave the driver
    // marked as busy.
    myCalibrating = false;
    if (!done) return failWithLastResult();
    myCalibrated = true;
    return true;
}

bool i1ProDriver::calibrateAmbient()
{
    if (cancelled() || !myConnected) return false;
    // Calibrates with the emissive options and without the fallback; the return value depends on
    // the calibration alone.
    writeModeOptions(kMeasureEmissive, false);
    if (!call(myCalls.calibrate(myDevice))) return failWithLastResult();
    myAmbientCalibrationRequired = false;
    return true;
}

bool i1ProDriver::triggerMeasurement()
{
    if (stopWhenCancelled()) return false;
    if (!myConnected) return false;
    if (myTriggered) return true;
    // The mode is checked only while myInMeasure is false; during a measuring run the trigger goes
    // straight to the device.
    if (!myInMeasure && !isMeasuringMode(myMode)) {
        setError(instrumentError::invalidMeasType, {});
        return false;
    }
    if (!call(myCalls.triggerMeasurement(myDevice))) return failWithLastResult();
    // The base class's trigger runs only after the device has accepted its own.
    return instrument::triggerMeasurement();
}

bool i1ProDriver::measure(float* xyz, SpectrumRecord* record) { return runMeasuringLoop(xyz, record, myInMeasure); }

// Triggers and reads sample 0 at once, without asking how many samples are available. The && skips
// the read when the trigger fails.
bool i1ProDriver::triggeredTriStimulus(float xyY[3])
{
    return call(myCalls.triggerMeasurement(myDevice)) && call(myCalls.triStimulus(myDevice, xyY, 0));
}

// Needs a connection and an earlier trigger. With no sample available it records
// measurementNotReady; reflective mode returns false without recording an error.
bool i1ProDriver::takeReading()
{
    if (stopWhenCancelled()) return false;
    if (!myConnected || !myTriggered) return false;
    if (myCalls.availableSamples(myDevice) < 1) {
        setError(instrumentError::measurementNotReady, {});
        return false;
    }
    if (myMode == kMeasureReflective) return false;
    if (myMode != kMeasureEmissive && myMode != kMeasureAmbient) {
        setError(instrumentError::invalidMeasType, {});
        return false;
    }
    float sum[3];
    if (!call(myCalls.triStimulus(myDevice, sum, 0))) return failWithLastResult();

    // Dark patches are averaged over up to three readings.
    int n = 1;
    // Adds one more triggered reading to the sum. The count goes up only on success, so n always
    // matches what the sum holds.
    auto addReading = [&] {
        float more[3];
        if (!triggeredTriStimulus(more)) return false;
        for (int i = 0; i < 3; ++i) sum[i] += more[i];
        ++n;
        return true;
    };
    // The first test sees one reading's Y, the second the running sum. Steady readings of 2.0 give
    // sums of 2.0, 4.0 and 6.0, so three are averaged. A first reading of 3.0 passes the first
    // test and gets one more, and 6.0 stands alone.
    if (sum[2] <= 2.5f && !addReading()) return failWithLastResult();
    if (sum[2] <= 5.0f && !addReading()) return failWithLastResult();
    if (n > 1)
        for (float& v : sum) v /= float(n);

    float xyz[3];
    // The averaging is done on x, y and Y, so the conversion sees a single mean colour.
    xyY2XYZ(sum[0], sum[1], sum[2], &xyz[0], &xyz[1], &xyz[2]);
    // All three values are divided alike, which changes the level but not the chromaticity: a Y of
    // 314 becomes 100.
    if (myMode == kMeasureAmbient)
        for (float& v : xyz) v /= kAmbientDivisor;
    storeReading(xyz);
    return true;
}

// Does its own trigger and read, apart from triggerMeasurement() and takeReading(), and leaves the
// driver in ambient mode afterwards.
bool i1ProDriver::measureAmbient(double* lux)
{
    if (cancelled() || !myConnected) return false;
    myMode = kMeasureAmbient;
    using namespace xriteOption;
    call(myCalls.setOption(myDevice, measurementMode, ambientLightSpot));
    call(myCalls.setOption(myDevice, illumination, "Emission"));
    // This option must be accepted, because the value returned below is the Y of an xyY sample.
    if (!call(myCalls.setOption(myDevice, colorSpace, cieXyY))) return failWithLastResult();
    if (!call(myCalls.triggerMeasurement(myDevice))) return failWithLastResult();
    // Gives the device time to finish before the sample count is asked for; there is one check and
    // no retry.
    wait(1000);
    if (myCalls.availableSamples(myDevice) < 1) {
        setError(instrumentError::measurementNotReady, {});
        return false;
    }
    float xyY[3];
    if (!call(myCalls.triStimulus(myDevice, xyY, 0))) return failWithLastResult();
    // This Y isn't divided by 3.14, unlike the ambient values takeReading() stores. The pointer
    // may be null, and a zero reading is written but returned as false.
    if (lux) *lux = xyY[2];
    return xyY[2] != 0.0f;
}

// Chooses the text in three steps: code 1 uses the detail itself, or a fixed phrase if that is
// empty; a code in the table uses its row and keeps the detail apart; the rest go to the base
// class. Code 13 with detail "x" gives the calibration text and the detail "x".
void i1ProDriver::setError(int code, const std::string& detail)
{
    if (code == 1) {
        myErrorCode = code;
        myErrorText = detail.empty() ? "internal exception" : detail;
        myErrorDetail = detail;
        return;
    }
    for (const ErrorRow& row : kLibraryErrors) {
        if (row.code != code) continue;
        myErrorCode = code;
        myErrorText = row.text;
        myErrorDetail = detail;
        return;
    }
    setBaseError(code, detail);
}

} // namespace orvane
