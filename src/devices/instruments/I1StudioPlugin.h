#pragma once

// The i1Studio through its library layer: a sensor dial with a white-tile
// position for calibration and a measuring position ("SensorPosition"), a
// black calibration with two prompts, the colorimetric options, and emissive
// XYZ read until two readings agree. Bound for the bundle Names "i1Studio"
// and "ColorMunki".

#include "devices/instruments/UUPluginInstrument.h"

namespace orvane {

class UUPluginInstrument_i1Studio : public UUPluginInstrument {
public:
    UUPluginInstrument_i1Studio();
    ~UUPluginInstrument_i1Studio() override;
    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;
    UUPlugin_Common* create() override;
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
    bool calibrationModeSelected() override;
    bool measurementModeSelected() override;
    float measuringSeconds() override;
    int mapDeviceError(int code);

    /// Set by a completed black calibration; cleared at creation and disconnect.
    bool calibratedSinceConnect = false;

    /// Readings of the settling loop after the reference reading.
    static constexpr int kLoopReadings = 10;

private:
    void writeSdkError();
    std::int16_t readingFailed(int result, bool writeText);
};

int createI1Studio(UUPluginData* data);

} // namespace orvane
