#pragma once

// The sensor built into an EIZO display as an instrument plug-in (bundle
// Name "EizoSwingSensor"): the swing sensor, the built-in calibration sensor
// or the integrated front sensor, tried in that order, through the EM_
// layer. It needs no sensor calibration. The display is the one whose
// monitor index the run put into the parameter block (setMonitorIndex).
//
// The monitor and sensor handles and the sensor kind are process-wide: a
// second plug-in object shares them.

#include "devices/instruments/UUPluginInstrument.h"

namespace orvane {

class UUPluginInstrument_EizoSwingSensor_Common : public UUPluginInstrument {
public:
    UUPluginInstrument_EizoSwingSensor_Common();
    /// Parks the sensor before the object goes.
    ~UUPluginInstrument_EizoSwingSensor_Common() override;
    int init(std::int16_t keepBase) override;
    /// With 0: disconnect, then the common close; otherwise nothing.
    int reset(std::int16_t keep) override;
    int mInitFeatures() override;
    std::int16_t deviceInfo() override;
    std::int16_t mConnect() override;
    std::int16_t disconnect() override;
    bool isConnected() override;
    std::int16_t setCalibration(int displayType) override;
    std::int16_t setCalibrationCorrection(const char* correction) override;
    std::int16_t setMeasurementMode(int type) override;
    std::int16_t calibrate(int kind, int flag) override;
    std::int16_t startMeasurement() override;
    std::int16_t measure() override;
    std::int16_t getMeasurement(float* xyz, SpectrumRecord* record) override;
    bool buttonStatus() override;
    float measuringSeconds() override;
    /// Any non-zero library result: 8002 (traced).
    int mapDeviceError(std::uint32_t result);

private:
    std::int16_t connectedOrError();
};

class UUPluginInstrument_EizoSwingSensor : public UUPluginInstrument_EizoSwingSensor_Common {
public:
    UUPluginInstrument_EizoSwingSensor();
    int init(std::int16_t keepBase) override;
    UUPlugin_Common* create() override;
};

int createEizoSwingSensor(UUPluginData* data);

/// The process-wide sensor state, for the run and tests: 0 swing,
/// 1 integrated front, 2 built-in calibration.
int eizoSensorKind();

} // namespace orvane
