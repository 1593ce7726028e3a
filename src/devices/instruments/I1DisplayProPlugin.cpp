/*
 * Drives an i1Display Pro through the i1d3 library and turns its readings into XYZ. mConnect
 * starts the library, opens the first device and applies a calibration; the handle is shared
 * through theHandle(), while the connected, measuring and ready flags sit in the object's
 * instrumentParams. startMeasurement marks a reading as begun, measure repeats readOnce until two
 * successive readings agree or the passes run out, then stores xyz and sets ready, and
 * getMeasurement hands the values out. disconnect closes the device and clears the shared handle.
 */
#include "devices/instruments/I1DisplayProPlugin.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "colour/Colorimetry.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/instruments/Settling.h"
#include "devices/vendor/I1d3Library.h"
#include "foundation/Logger.h"

namespace orvane {

namespace {

const myLogger& log()
{
    static const myLogger channel(myLoggerSettings{"i1DisplayPro", "", true, "", 0});
    return channel;
}

// The library's device handle, for the whole process.
i1d3Handle& theHandle()
{
    // Returned by reference, so mConnect and disconnect can set or clear it for every plug-in
    // object at once.
    static i1d3Handle handle = nullptr;
    return handle;
}

constexpr std::uint8_t kFeatures[] = {0, 98, 50, 65, 145, 150, 33, 34};
// At most this many readings after the first one settle a reading.
constexpr int kFurtherReadings = 10;
// An ambient reading's illuminance over pi: the luminance of a white surface it lights.
constexpr float kAmbientDivisor = 3.14f;

// A reading with a warning still carries values, so a code other than ok is not by itself a
// failure.
bool isReading(int result) { return result == i1d3Result::ok || result == i1d3Result::readingWithWarning; }

} // namespace

UUPluginInstrument_i1DisplayPro_Common::UUPluginInstrument_i1DisplayPro_Common()
{
    setClassName("UUPluginInstrument_i1DisplayPro_Common");
    implementationVersion = 1.1;
}

int UUPluginInstrument_i1DisplayPro_Common::init(std::int16_t keepBase)
{
    const int r = UUPluginInstrument::init(keepBase);
    // Set again after the base init; the derived init sets its own name after this one returns, so
    // the most derived name stays.
    setClassName("UUPluginInstrument_i1DisplayPro_Common");
    implementationVersion = 1.1;
    return r;
}

int UUPluginInstrument_i1DisplayPro_Common::mInitFeatures()
{
    if (aborted()) return instrumentError::aborted;
    for (std::uint8_t n : kFeatures) setFeature(n);
    if (tracing()) dumpFeatures(0);
    return 0;
}

// Past the abort test the connected flag is 0 until the last step, so an error on the way leaves
// it at 0. Library codes are returned narrowed to 16 bits; -1 means that no device was found, -108
// that a buffer could not be allocated.
std::int16_t UUPluginInstrument_i1DisplayPro_Common::mConnect()
{
    log().print("Connect\n");
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    instrumentParams->measuring = instrumentParams->ready = 0;
    if (aborted()) return instrumentError::aborted;
    instrumentParams->connected = 0;
    i1d3Handle& handle = theHandle();
    // A handle left by an earlier connection skips the library start and the device search, but
    // the open and the settings below still run again.
    if (handle) {
        log().print("Already connected\n");
    } else {
        // Tears down whatever state the library holds, so that it starts afresh; a failed start
        // gets the same treatment and one more try.
        i1d3Destroy();
        int r = i1d3Initialize();
        if (r != 0) {
            log().print("i1d3Initialize error %d, trying again...\n", r);
            i1d3Destroy();
            r = i1d3Initialize();
            if (r != 0) {
                log().print("i1d3Initialize error %d\n", r);
                return std::int16_t(r);
            }
        }
        const std::uint16_t count = i1d3GetNumberOfDevices();
        if (count == 0) {
            log().print("i1d3: no instrument found\n");
            return -1;
        }
        log().print("i1d3: %d instrument(s) found\n", int(count));
        r = i1d3GetDeviceHandle(0, &handle);
        if (r != 0) {
            log().print("i1d3GetDeviceHandle error %d\n", r);
            // A non-null value left here would make the next mConnect skip the library start.
            handle = nullptr;
            return std::int16_t(r);
        }
    }
    int r = i1d3DeviceOpen(handle);
    if (r != 0) {
        log().print("i1d3DeviceOpen error %d\n", r);
        // Close, destroy and reset belong together: with the handle back at nullptr the next
        // attempt starts the library again instead of reopening this device.
        i1d3DeviceClose(handle);
        i1d3Destroy();
        handle = nullptr;
        return std::int16_t(r);
    }
    i1d3SetTargetLCDTime(handle, 0.2);
    log().print("i1d3: setting integration time to: %f seconds\n", 0.2);
    r = i1d3SetLEDControl(handle, 1, 0.3, 0.6, 10);
    if (r != 0) {
        log().print("i1d3SetLEDControl error %d\n", r);
        return std::int16_t(r);
    }
    i1d3DeviceInfo info{};
    r = i1d3GetDeviceInfo(handle, &info);
    if (r != 0) {
        log().print("i1d3GetDeviceInfo error %d\n", r);
        return std::int16_t(r);
    }
    // Forces a terminator, so the %s below stops inside the array even when the name fills it.
    info.name[sizeof info.name - 1] = '\0';
    log().print("Device name=%s, type=%d\n", info.name, int(info.type));
    char serial[64] = {};
    r = i1d3GetSerialNumber(handle, serial);
    if (r != 0) {
        log().print("i1d3GetSerialNumber error %d\n", r);
        return std::int16_t(r);
    }
    // 48640 bytes for the list, 760 for the active entry.
    std::unique_ptr<i1d3CalibrationEntry[]> list(new (std::nothrow) i1d3CalibrationEntry[kI1d3CalibrationListEntries]);
    std::unique_ptr<i1d3CalibrationEntry> active(new (std::nothrow) i1d3CalibrationEntry);
    if (!list || !active) return -108;
    int count = 0;
    r = i1d3GetCalibrationList(handle, &count, list.get());
    if (r != 0) {
        log().print("i1d3GetCalibrationList error %d\n", r);
        return std::int16_t(r);
    }
    *active = i1d3CalibrationEntry{};
    i1d3GetCalibration(handle, active.get());
    active->name[sizeof active->name - 1] = '\0';
    log().print("i1d3: active calibration: %s\n", active->name);
    // The count comes from the library while the array has a fixed size, so the smaller of the two
    // bounds the loop. By the sizes noted above there are 48640 / 760 = 64 entries, and a count of
    // 70 would list indexes 0 to 63.
    for (int i = 0; i < std::min(count, kI1d3CalibrationListEntries); ++i) {
        list[std::size_t(i)].name[sizeof list[0].name - 1] = '\0';
        log().print("i1d3: calibration name: %s at index %d\n", list[std::size_t(i)].name, i);
    }
    if (ledFamilySwitch()) {
        // Folder and file name are joined without a separator, so bundlePath has to end in one.
        correctionPath = std::string(data ? data->bundlePath : "") + kLedFamilyCorrection;
        r = i1d3SetCalibrationFromFile(handle, correctionPath.c_str());
        if (r != 0) {
            log().print("i1d3SetCalibrationFromFile error %d\n", r);
            return std::int16_t(r);
        }
    } else {
        // Without the switch the instrument starts in mode 1, the one applyDisplayType picks for
        // an LCD.
        r = i1d3SetMeasurementMode(handle, 1);
        if (r != 0) {
            log().print("i1d3SetMeasurementMode error %d\n", r);
            return std::int16_t(r);
        }
    }
    instrumentParams->connected = 1;
    log().print("Connected\n");
    setCalibrationNeeded(true);
    return 0;
}

std::int16_t UUPluginInstrument_i1DisplayPro_Common::disconnect()
{
    log().print("Disconnecting...\n");
    i1d3Handle& handle = theHandle();
    if (!instrumentParams || !instrumentParams->connected) {
        log().print("Not connected anyways\n");
        return 0;
    }
    // The device is closed before the library that issued its handle is destroyed. If another
    // object has closed it already, the handle is nullptr and just the flags below are cleared.
    if (handle) {
        log().print("Closing device=%lx\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(handle)));
        i1d3DeviceClose(handle);
        log().print("ci1d3Destroy...\n");
        i1d3Destroy();
    }
    handle = nullptr;
    log().print("Disconnected...\n");
    if (instrumentParams) instrumentParams->connected = instrumentParams->measuring = instrumentParams->ready = 0;
    return 0;
}

bool UUPluginInstrument_i1DisplayPro_Common::isConnected()
{
    if (aborted()) return true;
    // The shared handle decides, so an object that never called mConnect becomes connected once
    // another has opened the device.
    const bool connected = theHandle() != nullptr;
    if (instrumentParams) instrumentParams->connected = connected;
    return connected;
}

std::int16_t UUPluginInstrument_i1DisplayPro_Common::calibrate(int, int)
{
    i1d3Handle handle = theHandle();
    if (!handle) return 0;
    log().print("Detecting cover open or not\n");
    unsigned char position = 0;
    i1d3ReadDiffuserPosition(handle, &position);
    if (position != 1) {
        log().print("YES\n");
        return 0;
    }
    // The diffuser sits over the sensor: no display can be read through it.
    log().print("NO\n");
    reportError(instrumentError::notConnected);
    if (instrumentParams) instrumentParams->calibrating = 0;
    return instrumentError::notConnected;
}

// A correction file takes precedence over displayType, which is why setCalibrationCorrection can
// pass 0 for the type. A type that is neither LCD nor CRT sends nothing to the device and leaves
// the result at 0, as does an instrument without the hasApertures feature.
std::int16_t UUPluginInstrument_i1DisplayPro_Common::applyDisplayType(int displayType, const char* correction)
{
    if (aborted()) return instrumentError::aborted;
    std::int16_t result = 0;
    if (!instrumentParams || !instrumentParams->connected || !theHandle()) {
        result = std::int16_t(reportError(instrumentError::notConnected));
    } else if (hasFeature(instrumentFeature::hasApertures)) {
        if (correction) {
            correctionPath = correction;
            log().print("Setting Cal: %s\n", correction);
            result = std::int16_t(i1d3SetCalibrationFromFile(theHandle(), correction));
        } else if (displayType == instrumentFeature::apertureLCD) {
            result = std::int16_t(i1d3SetMeasurementMode(theHandle(), 1));
        } else if (displayType == instrumentFeature::apertureCRT) {
            result = std::int16_t(i1d3SetMeasurementMode(theHandle(), 0));
        }
    }
    return errorMessage(result);
}

std::int16_t UUPluginInstrument_i1DisplayPro_Common::setCalibration(int displayType)
{
    return applyDisplayType(displayType, nullptr);
}

std::int16_t UUPluginInstrument_i1DisplayPro_Common::setCalibrationCorrection(const char* correction)
{
    // An empty or null path is no error and leaves the active correction in place; the connection
    // is not tested for it.
    if (!correction || !*correction) return aborted() ? instrumentError::aborted : 0;
    return applyDisplayType(0, correction);
}

// The argument is not used: readOnce chooses between emissive and ambient by
// instrumentParams->measurementType, so this just confirms the connection.
std::int16_t UUPluginInstrument_i1DisplayPro_Common::setMeasurementMode(int)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (instrumentParams->connected) return 0;
    return std::int16_t(reportError(instrumentError::notConnected));
}

std::int16_t UUPluginInstrument_i1DisplayPro_Common::startMeasurement()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    // Clearing ready keeps the previous result from passing as the new one; the device is not read
    // until measure().
    instrumentParams->ready = 0;
    playNamedSound("measureStartSound", nullptr, 50.0, 0.2);
    instrumentParams->measuring = 1;
    return 0;
}

// The result alone cannot tell whether xyz was filled, because a reading with a warning returns
// its own code and still counts; took does. instrumentParams and the handle are used untested, so
// the caller checks them first.
int UUPluginInstrument_i1DisplayPro_Common::readOnce(float xyz[3], bool firstReading, bool& took)
{
    took = false;
    i1d3Handle handle = theHandle();
    if (instrumentParams->measurementType == kMeasureAmbient) {
        double ambient[3] = {0, 0, 0};
        const int r = i1d3MeasureAmbient(handle, ambient);
        if (r != 0) {
            log().print("i1d3MeasureAmbient error %d\n", r);
            return r;
        }
        // The library delivers the illuminance at index 0 and the chromaticity at 1 and 2, while
        // xyY2XYZ takes x, y, Y, hence the order 1, 2, 0. With 314 at index 0 the conversion gives
        // Y = 314, and the division below makes that 100.
        xyY2XYZ(float(ambient[1]), float(ambient[2]), float(ambient[0]), &xyz[0], &xyz[1], &xyz[2]);
        // Every reading alike, the first too, so the settling compares like with like.
        for (int i = 0; i < 3; ++i) xyz[i] /= kAmbientDivisor;
        took = true;
        return 0;
    }
    double reading[3] = {0, 0, 0};
    int r = i1d3MeasureXYZ(handle, reading);
    // A timeout is tried once more on the first reading alone; in a settling pass it ends the
    // measurement.
    if (firstReading && r == i1d3Result::timeout) {
        log().print("i1d3MeasureXYZ timed out. Retrying...\n");
        r = i1d3MeasureXYZ(handle, reading);
        if (r != 0) {
            log().print("i1d3MeasureXYZ error %d\n", r);
            return r;
        }
    } else if (!isReading(r)) {
        log().print(firstReading ? "i1d3MeasureXYZ error %d\n" : "i1d3MeasureXYZ error(2) %d\n", r);
        return r;
    }
    for (int i = 0; i < 3; ++i) xyz[i] = float(reading[i]);
    took = true;
    return r;
}

std::int16_t UUPluginInstrument_i1DisplayPro_Common::measure()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    // Both are tested, since another object can clear the shared handle while this one's flag
    // still says connected.
    if (!instrumentParams->connected || !theHandle()) return std::int16_t(reportError(instrumentError::notConnected));
    bool took = false;
    float last[3] = {0, 0, 0};
    int r = readOnce(last, true, took);
    // On a failed reading the stored xyz stays as it was, ready is not set and measuring stays 1.
    if (!took) return std::int16_t(r);
    for (int pass = 0; pass < kFurtherReadings; ++pass) {
        playNamedSound("measureEndSound", nullptr, last[1], 0.2);
        float next[3] = {0, 0, 0};
        r = readOnce(next, false, took);
        if (!took) return std::int16_t(r);
        const float difference = readingDifference(last, next);
        // The new reading replaces the old one before the test, so each pass compares neighbours
        // and the value kept is the later of the agreeing pair. If none of the ten passes settles,
        // the eleventh reading is kept all the same.
        std::copy(next, next + 3, last);
        if (readingsSettled(difference)) break;
    }
    std::copy(last, last + 3, instrumentParams->xyz);
    instrumentParams->measuring = 0;
    instrumentParams->ready = 1;
    return std::int16_t(r);
}

std::int16_t UUPluginInstrument_i1DisplayPro_Common::getMeasurement(float* xyz, SpectrumRecord* record)
{
    return copyReading(xyz, record, false);
}

std::int16_t UUPluginInstrument_i1DisplayPro_Common::deviceInfo()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    std::memset(instrumentParams->deviceInfo, 0, sizeof instrumentParams->deviceInfo);
    copyText(instrumentParams->deviceInfo[1], "Feb 10, 2006");
    copyText(instrumentParams->deviceInfo[2], "Feb 11, 2006");
    return 0;
}

std::int16_t UUPluginInstrument_i1DisplayPro_Common::measureAmbient(double* lux)
{
    // Set before the first test, so the caller finds 0 after an early return.
    if (lux) *lux = 0;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (!instrumentParams->connected) mConnect();
    // The type is this reading's only: later display readings are emissive again.
    const std::int32_t replaced = instrumentParams->measurementType;
    instrumentParams->measurementType = kMeasureAmbient;
    double ambient[3] = {0, 0, 0};
    const int r = i1d3MeasureAmbient(theHandle(), ambient);
    // Restored before the result is examined, so an error return cannot leave the object in
    // ambient mode.
    instrumentParams->measurementType = replaced;
    if (r != 0) {
        log().print("i1d3MeasureAmbient error %d\n", r);
        return std::int16_t(r);
    }
    // The illuminance goes out undivided, unlike in readOnce: a library value of 314 is 314 here
    // but gives Y = 100 there.
    if (lux) *lux = ambient[0];
    return 0;
}

bool UUPluginInstrument_i1DisplayPro_Common::buttonStatus() { return false; }
float UUPluginInstrument_i1DisplayPro_Common::measuringSeconds() { return 3.0f; }
int UUPluginInstrument_i1DisplayPro_Common::mapDeviceError(int) { return 0; }

UUPluginInstrument_i1DisplayPro::UUPluginInstrument_i1DisplayPro() { setClassName("UUPluginInstrument_i1DisplayPro"); }

int UUPluginInstrument_i1DisplayPro::init(std::int16_t keepBase)
{
    const int r = UUPluginInstrument_i1DisplayPro_Common::init(keepBase);
    setClassName("UUPluginInstrument_i1DisplayPro");
    return r;
}

UUPlugin_Common* UUPluginInstrument_i1DisplayPro::create() { return new UUPluginInstrument_i1DisplayPro; }

int createI1DisplayPro(UUPluginData* data) { return createPluginImplementation<UUPluginInstrument_i1DisplayPro>(data); }

} // namespace orvane
