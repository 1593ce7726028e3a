#pragma once

// The Discus colorimeter through the DISCUS library layer: named
// display-type calibrations held in the device (chosen by name prefix), a
// black calibration the user performs by switching the instrument between
// two measurement modes, and automatic readings with a status. Bound for the
// bundle Names "Discus" and "Discus1" to "Discus6".

#include "devices/instruments/UUPluginInstrument.h"

namespace orvane {

class UUPluginInstrument_Discus_Common : public UUPluginInstrument {
public:
    UUPluginInstrument_Discus_Common();
    int init(std::int16_t keepBase) override;
    /// With 0 the common close; otherwise nothing (it does not disconnect).
    int reset(std::int16_t keep) override;
    int mInitFeatures() override;
    int checkDeviceType() override;
    std::int16_t deviceInfo() override;
    std::int16_t mConnect() override;
    std::int16_t disconnect() override;
    bool isConnected() override;
    std::int16_t setCalibration(int displayType) override;
    /// The first device calibration whose name begins with `name`, or that is a beginning of it.
    std::int16_t setCalibrationCorrection(const char* name) override;
    std::int16_t setMeasurementMode(int type) override;
    std::int16_t calibrate(int kind, int necessary) override;
    std::int16_t startMeasurement() override;
    std::int16_t measure() override;
    std::int16_t getMeasurement(float* xyz, SpectrumRecord* record) override;
    std::int16_t singleMeasurement(float* xyz, SpectrumRecord* record, int value) override;
    bool buttonStatus() override;
    float measuringSeconds() override;
    int mapDeviceError(int status);
};

class UUPluginInstrument_Discus : public UUPluginInstrument_Discus_Common {
public:
    UUPluginInstrument_Discus();
    int init(std::int16_t keepBase) override;
    UUPlugin_Common* create() override;
};

int createDiscus(UUPluginData* data);

} // namespace orvane
