/*
 * Reads the sensor built into an EIZO display through one process-wide link that holds the
 * monitor, the sensor and the sensor's kind. mConnect starts the vendor layer, finds the monitor
 * by the index in the parameter block and has findEizoSensor fill the link. startMeasurement
 * prepares the sensor, and measure reads it and leaves XYZ in the block for getMeasurement.
 * disconnect parks the sensor and zeroes both handles; reset and the destructor go through it too.
 * The display type, the correction name and the measuring mode change nothing here beyond a check
 * that the sensor is connected.
 */
#include "devices/instruments/EizoSensorPlugin.h"

#include <cstring>

#include "devices/instruments/RunSwitches.h"
#include "devices/vendor/eizo/EizoSensors.h"
#include "foundation/Logger.h"

namespace orvane {

namespace {

// The plug-in's debug lines go to the debugger output.
const myLogger& log()
{
    // Built on the first call and kept, so all log lines go through one channel object.
    static const myLogger channel(myLoggerSettings{"EizoSwingSensor", "", true, "", 0});
    return channel;
}

// The monitor, its sensor and the sensor's kind, for every plug-in object.
EizoSensorLink& theLink()
{
    static EizoSensorLink link;
    return link;
}

constexpr std::uint8_t kFeatures[] = {0, 50, 65, 145};

} // namespace

// disconnect zeroes the monitor and the sensor but not the kind, so this answer outlasts the
// connection.
int eizoSensorKind() { return theLink().kind; }

UUPluginInstrument_EizoSwingSensor_Common::UUPluginInstrument_EizoSwingSensor_Common()
{
    setClassName("UUPluginInstrument_EizoSwingSensor_Common");
    implementationVersion = 1.1;
}

// Inside a destructor the call binds to this class's disconnect, even if a derived class overrides
// it. It does nothing more than log when the block is not marked connected.
UUPluginInstrument_EizoSwingSensor_Common::~UUPluginInstrument_EizoSwingSensor_Common() { disconnect(); }

int UUPluginInstrument_EizoSwingSensor_Common::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUPluginInstrument::init(0) : 0;
    setClassName("UUPluginInstrument_EizoSwingSensor_Common");
    implementationVersion = 1.1;
    return r;
}

int UUPluginInstrument_EizoSwingSensor_Common::reset(std::int16_t keep)
{
    if (keep != 0) return 0;
    // Comes before the base class's close because disconnect reads the parameter block to learn
    // whether there is a sensor to park.
    disconnect();
    return UUPluginInstrument::reset(keep);
}

int UUPluginInstrument_EizoSwingSensor_Common::mInitFeatures()
{
    if (aborted()) return instrumentError::aborted;
    for (std::uint8_t n : kFeatures) setFeature(n);
    if (tracing()) dumpFeatures(0);
    return 0;
}

std::int16_t UUPluginInstrument_EizoSwingSensor_Common::deviceInfo()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    // The whole array is cleared first, so entries without a text below are empty strings.
    std::memset(instrumentParams->deviceInfo, 0, sizeof instrumentParams->deviceInfo);
    copyText(instrumentParams->deviceInfo[1], "Feb 10, 2006");
    copyText(instrumentParams->deviceInfo[2], "Feb 11, 2006");
    return 0;
}

int UUPluginInstrument_EizoSwingSensor_Common::mapDeviceError(std::uint32_t result)
{
    // A failure may sit in any byte of the result (0x80000000 has a zero low byte).
    return result == 0 ? 0 : reportError(instrumentError::deviceError);
}

std::int16_t UUPluginInstrument_EizoSwingSensor_Common::mConnect()
{
    log().print("EizoSwingSensor: connect\n");
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    const double version = EM_GetSDKVersion();
    log().print("EIZO SDK version:%f\n", version);
    // The log file gets the whole part of the version: 2.5 is written there as 2, while the line
    // above keeps the fraction.
    logToFile("eizo.log", "EIZO SDK version:%d\n", int(version));
    // Cleared before the vendor layer starts, so the early return below leaves the block not
    // connected. That return is 0; the caller learns of the failure from the flag.
    instrumentParams->connected = 0;
    const bool started = initEizoDevices(log());
    log().print("EizoSwingSensor: created eizo device\n");
    if (!started) return 0;

    EizoSensorLink& link = theLink();
    // The index is read at connection time. A different monitor index takes effect at the next
    // mConnect, not on a link that is already open.
    const int index = instrumentParams->monitorIndex;
    link.monitor = EM_EnumMonitors(index);
    log().print("EizoSwingSensor: enumed monitors, index =%d\n", index);
    logToFile("eizo.log", "EizoSwingSensor: looking for monitors index=%d\n", index);
    const EizoResult found = findEizoSensor(log(), link);
    // The sensor handle decides, not the result code, which is returned separately. isConnected
    // applies the same test.
    instrumentParams->connected = link.sensor != 0;
    logToFile("eizo.log", "EizoSwingSensor: valid=%s\n", link.sensor ? "yes" : "no");
    // Mapped while still 32 bits wide: 0x80000000 cut straight to 16 bits would be 0 and look like
    // success.
    return std::int16_t(mapDeviceError(found));
}

std::int16_t UUPluginInstrument_EizoSwingSensor_Common::disconnect()
{
    log().print("EizoSwingSensor: disconnect\n");
    if (instrumentParams && instrumentParams->connected) {
        EizoSensorLink& link = theLink();
        // Parking takes the link, so it has to happen before the handles are zeroed below.
        if (link.sensor) parkEizoSensor(link);
        log().print("EizoSwingSensor: released devices\n");
        // The link is shared, so zeroing it disconnects the other plug-in objects as well; their
        // blocks follow when isConnected is next called.
        link.sensor = 0;
        link.monitor = 0;
        instrumentParams->connected = instrumentParams->measuring = instrumentParams->ready = 0;
    }
    return 0;
}

// An aborted run answers true without looking at the link. Otherwise the block's flag is brought
// in line with the shared sensor handle, whichever object opened it.
bool UUPluginInstrument_EizoSwingSensor_Common::isConnected()
{
    if (aborted()) return true;
    const bool connected = theLink().sensor != 0;
    if (instrumentParams) instrumentParams->connected = connected;
    return connected;
}

// A missing parameter block counts as not connected here, while the measuring methods report it as
// a nil pointer. The error also goes to errorMessage, which an abort skips.
std::int16_t UUPluginInstrument_EizoSwingSensor_Common::connectedOrError()
{
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams || !instrumentParams->connected) {
        const std::int16_t code = std::int16_t(reportError(instrumentError::notConnected));
        errorMessage(code);
        return code;
    }
    return 0;
}

// The display type chooses nothing: the sensor is made for its own screen.
std::int16_t UUPluginInstrument_EizoSwingSensor_Common::setCalibration(int) { return connectedOrError(); }
std::int16_t UUPluginInstrument_EizoSwingSensor_Common::setCalibrationCorrection(const char*)
{
    return connectedOrError();
}

std::int16_t UUPluginInstrument_EizoSwingSensor_Common::setMeasurementMode(int)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (instrumentParams->connected) return 0;
    return std::int16_t(reportError(instrumentError::notConnected));
}

// There is nothing to calibrate, so a connected sensor answers 0 without a prompt. The calibrating
// flag is cleared on every path that has a block, an abort included.
std::int16_t UUPluginInstrument_EizoSwingSensor_Common::calibrate(int, int)
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    std::int16_t result = 0;
    if (aborted()) result = instrumentError::aborted;
    else if (!instrumentParams->connected) result = std::int16_t(reportError(instrumentError::notConnected));
    instrumentParams->calibrating = 0;
    return result;
}

std::int16_t UUPluginInstrument_EizoSwingSensor_Common::startMeasurement()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    // Cleared before the sensor is prepared, so the XYZ of the last reading is not taken for the
    // coming one.
    instrumentParams->ready = 0;
    playNamedSound("measureStartSound", nullptr, 0, 0);
    const EizoResult prepared = prepareEizoSensor(log(), theLink());
    instrumentParams->measuring = 1;
    return std::int16_t(mapDeviceError(prepared));
}

std::int16_t UUPluginInstrument_EizoSwingSensor_Common::measure()
{
    if (!instrumentParams) return std::int16_t(reportError(kUUERR_nilPtr));
    if (aborted()) return instrumentError::aborted;
    if (!instrumentParams->connected) return std::int16_t(reportError(instrumentError::notConnected));
    // The library layer reads into this local array first; the block keeps its old XYZ unless the
    // whole reading succeeds.
    double xyz[3] = {};
    const EizoResult result = measureEizoSensor(log(), theLink(), currentPatchColour(), xyz);
    // A failed reading is no reading: ready stays clear, so the measuring
    // path reads again instead of taking the last XYZ.
    if (result != 0) return std::int16_t(mapDeviceError(result));
    playNamedSound("measureEndSound", nullptr, xyz[1], 0);
    // The sensor delivers doubles and the block holds floats, so the values are narrowed here.
    for (int k = 0; k < 3; ++k) instrumentParams->xyz[k] = float(xyz[k]);
    instrumentParams->measuring = 0;
    // Set after the three values are in place, since it declares them valid. A failed reading
    // never gets here and leaves measuring set as well.
    instrumentParams->ready = 1;
    return 0;
}

std::int16_t UUPluginInstrument_EizoSwingSensor_Common::getMeasurement(float* xyz, SpectrumRecord* record)
{
    return copyReading(xyz, record, false);
}

bool UUPluginInstrument_EizoSwingSensor_Common::buttonStatus() { return false; }
float UUPluginInstrument_EizoSwingSensor_Common::measuringSeconds() { return 3.0f; }

UUPluginInstrument_EizoSwingSensor::UUPluginInstrument_EizoSwingSensor()
{
    // The common constructor has already set its own name and the version; the name alone is
    // replaced.
    setClassName("UUPluginInstrument_EizoSwingSensor");
}

int UUPluginInstrument_EizoSwingSensor::init(std::int16_t keepBase)
{
    const int r = UUPluginInstrument_EizoSwingSensor_Common::init(keepBase);
    setClassName("UUPluginInstrument_EizoSwingSensor");
    return r;
}

UUPlugin_Common* UUPluginInstrument_EizoSwingSensor::create() { return new UUPluginInstrument_EizoSwingSensor; }

int createEizoSwingSensor(UUPluginData* data)
{
    return createPluginImplementation<UUPluginInstrument_EizoSwingSensor>(data);
}

} // namespace orvane
