#pragma once

// The driver of the sensors built into EIZO monitors, over the EM_ layer:
// the swing sensor, the built-in calibration sensor or the integrated front
// sensor, whichever the monitor of its display index has first in that
// order. The only built-in sensor among the drivers: the user is never asked
// to place it, and parking it moves it back to rest. The measurement panel
// makes it for "Eizo Sensor"; the enumeration never does. No ambient light.

#include "devices/drivers/Instrument.h"
#include "devices/vendor/eizo/EizoSensors.h"

namespace orvane {

class eizoSensor final : public instrument {
public:
    void setDefinition(instrumentDefinition definition) override;
    bool connect() override;
    void disconnect() override;
    bool checkConnection() override;
    bool calibrate() override;
    bool isCalibrated() override { return myCalibrated; }
    bool isCalibrating() override { return myCalibrating; }
    bool selectDefaultMode() override { return true; }
    bool setMeasurementMode(int mode) override;
    void parkSensor() override;
    bool triggerMeasurement() override;
    bool measure(float* xyz, SpectrumRecord* record) override
    {
        return runMeasuringLoop(xyz, record, myInMeasure);
    }
    bool takeReading() override;
    bool getMeasurement(float* xyz, SpectrumRecord*) override { return giveReading(xyz, nullptr); }
    bool measureAmbient(double*) override { return false; }
    bool calibrateAmbient() override { return false; }
    bool isBuiltInSensor() override { return true; }
    bool ambientCalibrationRequired() override { return myAmbientCalibrationRequired; }
    bool calibrationRequired() override { return myCalibrationRequired; }

    int mode() const { return myMode; }
    /// 0 swing, 1 integrated front, 2 built-in calibration.
    int kind() const { return myLink.kind; }

private:
    EizoSensorLink myLink;
    bool myCalibrationRequired = false;
    bool myAmbientCalibrationRequired = false;
    int myMode = 0;
    bool myCalibrating = false;
    bool myCalibrated = false;
    bool myInMeasure = false;
};

} // namespace orvane
