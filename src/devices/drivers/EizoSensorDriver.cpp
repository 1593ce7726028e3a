/*
 * Drives a monitor's built-in sensor through a link that connect() fills and the later steps pass
 * on. A measurement runs from triggerMeasurement(), which prepares the sensor, to takeReading(),
 * which measures the current patch colour and stores the result. Both refuse to work before a
 * connection exists.
 */
#include "devices/drivers/EizoSensorDriver.h"

#include <cstdio>

#include "devices/instruments/RunSwitches.h"

namespace orvane {

namespace {

// The swing sensor settles slowly; the loop reads it more often than the
// colorimeters.
constexpr int kSettleLimit = 8;

} // namespace

void eizoSensor::setDefinition(instrumentDefinition definition)
{
    instrument::setDefinition(std::move(definition));
    myLink = EizoSensorLink{};
    myMode = 0;
    myCalibrationRequired = myAmbientCalibrationRequired = false;
    myCalibrating = myInMeasure = false;
    mySettleLimit = kSettleLimit;
}

bool eizoSensor::connect()
{
    if (stopWhenCancelled()) return false;
    myConnected = false;
    myCalibrationRequired = myAmbientCalibrationRequired = false;

    char version[64];
    std::snprintf(version, sizeof version, "EIZO SDK version:%f\n", EM_GetSDKVersion());
    debugOutput(version);
    myLog.print("%s", version);

    const bool started = initEizoDevices(myLog);
    myLog.print("EizoSwingSensor: created eizo device\n");
    if (!started) return false;

    // Starts from an empty link, so nothing found by an earlier connection takes part in the
    // search.
    myLink = EizoSensorLink{};
    myLink.monitor = EM_EnumMonitors(myMonitorIndex);
    myLog.print("EizoSwingSensor: enumed monitors, index =%d\n", myMonitorIndex);
    logToFile("eizo.log", "EizoSwingSensor: looking for monitors index=%d\n", myMonitorIndex);
    findEizoSensor(myLog, myLink);
    logToFile("eizo.log", "EizoSwingSensor: valid=%s\n", myLink.sensor ? "yes" : "no");
    if (!myLink.sensor) {
        // The monitor is dropped along with the missing sensor, so a failed search leaves an empty
        // link.
        myLink = EizoSensorLink{};
        return false;
    }
    myConnected = true;
    // setMeasurementMode() refuses while unconnected, so myConnected has to be set first.
    setMeasurementMode(kMeasureEmissive);
    return true;
}

void eizoSensor::disconnect()
{
    if (!myConnected) return;
    // parkSensor() needs both myConnected and the link, so it runs before either is cleared.
    parkSensor();
    myLog.print("EizoSwingSensor: released devices\n");
    myLink = EizoSensorLink{};
    myConnected = myTriggered = myReady = false;
}

bool eizoSensor::checkConnection()
{
    if (myConnected) return true;
    if (stopWhenCancelled()) return false;
    return connect();
}

bool eizoSensor::calibrate()
{
    if (stopWhenCancelled()) return false;
    if (!myConnected) return false;
    // Nothing is sent to the sensor: being connected is enough to count as calibrated.
    myCalibrated = true;
    return true;
}

bool eizoSensor::setMeasurementMode(int mode)
{
    if (stopWhenCancelled()) return false;
    if (!myConnected) return false;
    myMode = mode;
    return true;
}

void eizoSensor::parkSensor()
{
    if (myConnected) parkEizoSensor(myLink);
}

bool eizoSensor::triggerMeasurement()
{
    if (stopWhenCancelled()) return false;
    if (!myConnected) return false;
    // A trigger still pending counts as success, and the sensor isn't prepared a second time.
    if (myTriggered) return true;
    if (prepareEizoSensor(myLog, myLink) != 0) return false;
    return instrument::triggerMeasurement();
}

bool eizoSensor::takeReading()
{
    if (stopWhenCancelled()) return false;
    if (!myConnected || !myTriggered) return false;
    double read[3] = {};
    // Any non-zero result is a failure, whatever its low byte; the reading
    // stays pending so the loop reads again.
    if (measureEizoSensor(myLog, myLink, currentPatchColour(), read) != 0) return false;
    const float xyz[3] = {float(read[0]), float(read[1]), float(read[2])};
    storeReading(xyz);
    return true;
}

} // namespace orvane
