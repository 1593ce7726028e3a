/*
 * Runs the colorimeter from library start-up to settled readings. connect() initialises the
 * library, opens the first device and loads either the LED-family correction or the normal
 * measurement mode. readOnce() then takes single readings, ambient or emissive as myMode says, and
 * takeReading() repeats it until the values settle and stores them. The device handle is tracked
 * apart from myConnected, because a connection attempt can fail after the handle was obtained.
 */
#include "devices/drivers/I1DisplayProDriver.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "colour/Colorimetry.h"
#include "devices/drivers/DriverSwitches.h"

namespace orvane {

namespace {

// Ambient readings are illuminance: lux over pi (the drivers' 3.14).
constexpr float kAmbientDivisor = 3.14f;
// Readings measured again, at most, until two agree.
constexpr int kSettlePasses = 10;
constexpr double kIntegrationSeconds = 0.2;
// Recorded when the calibration buffers can't be allocated; it isn't a result of an i1d3 call.
constexpr int kMemoryError = -108;

// Cuts the path at its last slash: "a/b/sensor.tif" gives "a/b". A bare file name gives an empty
// string, and connect() then uses the correction file's name without a folder.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

void i1DisplayPro::setDefinition(instrumentDefinition definition)
{
    instrument::setDefinition(std::move(definition));
    myDevice = nullptr;
    myCalibrationRequired = myAmbientCalibrationRequired = myCalibrating = myCalibrated = myInMeasure = false;
    myMode = 0;
    mySettleLimit = 8;
}

// The line is a printf format, so it must hold exactly one integer conversion for the code.
// Returning false lets callers log, record and leave in one statement.
bool i1DisplayPro::fail(const char* line, int code, const char* detail)
{
    myLog.print(line, code);
    setError(code, detail);
    return false;
}

// Callers check that myDevice is set before coming here. The device is closed before the library
// that owns it is destroyed, and the handle is cleared so that it can't be closed twice.
void i1DisplayPro::closeLibrary()
{
    i1d3DeviceClose(myDevice);
    i1d3Destroy();
    myDevice = nullptr;
}

// Closes on the handle rather than on myConnected, which also covers a connect() that failed after
// it got the handle. The handle is null by the time disconnect() runs, so that call doesn't close
// the device again.
void i1DisplayPro::release()
{
    if (myDevice) closeLibrary();
    disconnect();
}

// Sets myConnected only near the end, once the required device calls have succeeded. Most failures
// after the open keep the handle, so the next attempt skips initialisation and goes straight to
// opening the device.
bool i1DisplayPro::connect()
{
    if (stopWhenCancelled()) return false;
    myConnected = false;
    myCalibrationRequired = true;

    if (myDevice) {
        myLog.print("Already connected\n");
    } else {
        // Clears away any earlier library state before initialising. One failed initialisation is
        // followed by another destroy and a second try; only the second failure is reported as an
        // error.
        i1d3Destroy();
        int result = i1d3Initialize();
        if (result != 0) {
            myLog.print("i1d3Initialize error %d, trying again...\n", result);
            i1d3Destroy();
            result = i1d3Initialize();
            if (result != 0) return fail("i1d3Initialize error %d\n", result, "i1d3Initialization error");
        }
        const int devices = i1d3GetNumberOfDevices();
        if (devices == 0) {
            myLog.print("i1d3: no instrument found\n");
            return false;
        }
        myLog.print("i1d3: %d instrument(s) found\n", devices);
        // Index 0: with several instruments attached, the first one is used.
        result = i1d3GetDeviceHandle(0, &myDevice);
        if (result != 0) {
            myDevice = nullptr;
            return fail("i1d3GetDeviceHandle error %d\n", result, "i1d3GetDeviceHandle error");
        }
    }

    int result = i1d3DeviceOpen(myDevice);
    if (result != 0) {
        myLog.print("i1d3DeviceOpen error %d\n", result);
        // The open also gets a second try. If that fails, the library is closed and the handle
        // dropped, so the next connect() begins again with initialisation.
        result = i1d3DeviceOpen(myDevice);
        if (result != 0) {
            myLog.print("i1d3DeviceOpen error %d\n", result);
            if (myDevice) closeLibrary();
            myDevice = nullptr;
            setError(result, "i1d3DeviceOpen error");
            return false;
        }
    }
    i1d3SetTargetLCDTime(myDevice, kIntegrationSeconds);
    myLog.print("i1d3: setting integration time to: %f seconds\n", kIntegrationSeconds);
    if ((result = i1d3SetLEDControl(myDevice, 1, 0.3, 0.6, 10)) != 0)
        return fail("i1d3SetLEDControl error %d\n", result, "i1d3SetLEDControl error");
    i1d3DeviceInfo info{};
    if ((result = i1d3GetDeviceInfo(myDevice, &info)) != 0)
        return fail("i1d3GetDeviceInfo error %d\n", result, "i1d3GetDeviceInfo error");
    // Ends the name inside its fixed array, so printing it with %s can't run past the end. The
    // calibration names below get the same treatment.
    info.name[sizeof info.name - 1] = '\0';
    myLog.print("Device name=%s, type=%d\n", info.name, int(info.type));
    char serial[64] = {};
    if ((result = i1d3GetSerialNumber(myDevice, serial)) != 0)
        return fail("i1d3GetSerialNumber error %d\n", result, "i1d3GetSerialNumber error");

    // The nothrow form gives null instead of an exception, so running out of memory becomes an
    // ordinary recorded error and a false return.
    std::unique_ptr<i1d3CalibrationEntry[]> list(new (std::nothrow) i1d3CalibrationEntry[kI1d3CalibrationListEntries]);
    std::unique_ptr<i1d3CalibrationEntry> active(new (std::nothrow) i1d3CalibrationEntry);
    if (!list || !active) {
        setError(kMemoryError, "Memory alloc error");
        return false;
    }
    int count = 0;
    if ((result = i1d3GetCalibrationList(myDevice, &count, list.get())) != 0)
        return fail("i1d3GetCalibrationList error %d\n", result, "i1d3GetCalibrationList error");
    *active = i1d3CalibrationEntry{};
    // The entry was cleared just before, so if the call writes nothing, the log shows an empty
    // name.
    i1d3GetCalibration(myDevice, active.get());
    active->name[sizeof active->name - 1] = '\0';
    myLog.print("i1d3: active calibration: %s\n", active->name);
    // The count is the device's word: never past the room we gave.
    count = std::clamp(count, 0, kI1d3CalibrationListEntries);
    for (int i = 0; i < count; ++i) {
        list[std::size_t(i)].name[sizeof list[0].name - 1] = '\0';
        myLog.print("i1d3: calibration name: %s at index %d\n", list[std::size_t(i)].name, i);
    }

    // The two branches exclude each other: with the switch on, the correction file is loaded and
    // mode 1 isn't set here. For an image path of "a/b/sensor.tif" the file is looked for in
    // "a/b".
    if (driverLEDFamilySwitch()) {
        const std::string folder = folderOf(mySensorImagePath);
        myCorrectionFilePath = folder.empty() ? kLedFamilyFile : folder + "/" + kLedFamilyFile;
        if ((result = i1d3SetCalibrationFromFile(myDevice, myCorrectionFilePath.c_str())) != 0)
            return fail("i1d3SetCalibrationFromFile error %d\n", result, "i1d3SetCalibrationFromFile error");
    } else if ((result = i1d3SetMeasurementMode(myDevice, 1)) != 0) {
        return fail("i1d3SetMeasurementMode error %d\n", result, "i1d3SetMeasurementMode error");
    }
    myConnected = true;
    setMeasurementMode(kMeasureEmissive);
    return true;
}

void i1DisplayPro::disconnect()
{
    if (myConnected) {
        if (myDevice) {
            // The handle is narrowed to unsigned for %x, so on a 64-bit system the log shows only
            // its low half.
            myLog.print("Closing device=%x\n", unsigned(reinterpret_cast<std::uintptr_t>(myDevice)));
            i1d3DeviceClose(myDevice);
            myLog.print("ci1d3Destroy...\n");
            i1d3Destroy();
        }
        myDevice = nullptr;
    }
    instrument::disconnect();
}

bool i1DisplayPro::checkConnection()
{
    if (myConnected) return true;
    if (stopWhenCancelled()) return false;
    return connect();
}

// Sends no calibration command; it only checks the diffuser. Once passed, it returns true at once
// until setDefinition() resets myCalibrated.
bool i1DisplayPro::calibrate()
{
    if (stopWhenCancelled()) return false;
    if (!myConnected) return false;
    if (myCalibrated) return true;
    myCalibrating = true;
    if (myDevice) {
        myLog.print("Detecting cover open or not\n");
        unsigned char position = 0;
        i1d3ReadDiffuserPosition(myDevice, &position);
        // Position 1 is taken as the diffuser covering the lens. The busy flag is cleared on this
        // path too, so a refused calibration doesn't look as if it were still running.
        if (position == 1) {
            myLog.print("NO\n");
            setError(instrumentError::notConnected, "Need to open the instrument cover");
            myCalibrating = false;
            return false;
        }
        myLog.print("YES\n");
    }
    myCalibrationRequired = false;
    myCalibrated = true;
    myCalibrating = false;
    return true;
}

bool i1DisplayPro::selectDefaultMode()
{
    if (!myDevice) return false;
    i1d3SetMeasurementMode(myDevice, 1);
    return true;
}

// The mode is only remembered here, not sent to the device; readOnce() looks at it to choose the
// library call.
bool i1DisplayPro::setMeasurementMode(int mode)
{
    myMode = mode;
    return true;
}

bool i1DisplayPro::triggerMeasurement()
{
    if (stopWhenCancelled()) return false;
    if (!myConnected) return false;
    if (myTriggered) return true;
    return instrument::triggerMeasurement();
}

bool i1DisplayPro::measure(float* xyz, SpectrumRecord* record) { return runMeasuringLoop(xyz, record, myInMeasure); }

// The again flag is false for the first reading of a series and true for the settling ones. Only a
// first reading that times out is tried once more; a timeout while settling is a failure.
bool i1DisplayPro::readOnce(float xyz[3], bool again)
{
    if (myMode == kMeasureAmbient) {
        double ambient[3] = {};
        const int result = i1d3MeasureAmbient(myDevice, ambient);
        if (result != 0) return fail("i1d3MeasureAmbient error %d\n", result, "i1d3MeasureAmbient error");
        // The library's order is Y, x, y, while the conversion takes x, y, Y. After the division
        // below, a Y of 314 becomes 100.
        xyY2XYZ(float(ambient[1]), float(ambient[2]), float(ambient[0]), &xyz[0], &xyz[1], &xyz[2]);
        // Every ambient reading in one unit, the first of a reading too, so
        // the settling compares like with like.
        for (int i = 0; i < 3; ++i) xyz[i] /= kAmbientDivisor;
        return true;
    }
    double values[3] = {};
    int result = i1d3MeasureXYZ(myDevice, values);
    if (!again && result == i1d3Result::timeout) {
        myLog.print("i1d3MeasureXYZ timed out. Retrying...\n");
        result = i1d3MeasureXYZ(myDevice, values);
        if (result != 0) return fail("i1d3MeasureXYZ error %d\n", result, "i1d3MeasureXYZ error");
    } else if (result != 0 && result != i1d3Result::readingWithWarning) {
        return fail(again ? "i1d3MeasureXYZ error(2) %d\n" : "i1d3MeasureXYZ error %d\n", result, "i1d3MeasureXYZ error");
    }
    for (int i = 0; i < 3; ++i) xyz[i] = float(values[i]);
    return true;
}

// Takes at least 2 and at most 11 readings, comparing each with the one before it. If no two
// agree, the last one is stored; if one fails, nothing is stored.
bool i1DisplayPro::takeReading()
{
    float xyz[3];
    if (!readOnce(xyz, false)) return false;
    for (int pass = 0; pass < kSettlePasses; ++pass) {
        const float before[3] = {xyz[0], xyz[1], xyz[2]};
        if (!readOnce(xyz, true)) return false;
        if (readingsAgree(before, xyz)) break;
    }
    storeReading(xyz);
    return true;
}

bool i1DisplayPro::getMeasurement(float* xyz, SpectrumRecord*)
{
    // No spectrum: the record is left as it is.
    return giveReading(xyz, nullptr);
}

bool i1DisplayPro::measureAmbient(double* lux)
{
    if (cancelled() || !myConnected) return false;
    // The mode stays ambient after this call, so readOnce() keeps taking ambient readings until
    // another mode is set.
    myMode = kMeasureAmbient;
    double ambient[3] = {};
    const int result = i1d3MeasureAmbient(myDevice, ambient);
    if (result != 0) return fail("i1d3MeasureAmbient error %d\n", result, "i1d3MeasureAmbient error");
    // This is the library's value, not divided by 3.14 as in readOnce(). The pointer may be null.
    // A reading of zero is still written, but the call returns false.
    if (lux) *lux = ambient[0];
    return ambient[0] != 0.0;
}

// No device work: being connected and not cancelled is enough to clear the flag.
bool i1DisplayPro::calibrateAmbient()
{
    if (cancelled() || !myConnected) return false;
    myAmbientCalibrationRequired = false;
    return true;
}

} // namespace orvane
