#pragma once

// The Datacolor Spyder colorimeters: the SpyderX through the DCX_ library
// layer (bundle Name "SpyderX") and the Spyder4 and Spyder5 through the DC_
// layer ("Spyder3", "Spyder4", "Spyder5"). Both read emissive XYZ, repeat
// readings until two agree, need no sensor calibration and read the ambient
// level from the instrument's ambient sensor at start-up.
//
// Both share the reading protocol in UUPluginInstrument_SpyderFamily; the
// libraries' start-up, display types and texts are each class's own.

#include <cstdint>

#include "devices/instruments/UUPluginInstrument.h"

namespace orvane {

class UUPluginInstrument_SpyderFamily : public UUPluginInstrument {
public:
    int mInitFeatures() override;
    bool isConnected() override;
    /// Nothing to calibrate: 0 when connected.
    std::int16_t calibrate(int kind, int flag) override;
    std::int16_t setMeasurementMode(int type) override;
    std::int16_t startMeasurement() override;
    std::int16_t measure() override;
    std::int16_t getMeasurement(float* xyz, SpectrumRecord* record) override;
    std::int16_t singleMeasurement(float* xyz, SpectrumRecord* record, int value) override;
    std::int16_t deviceInfo() override;
    /// The level is only read at start-up: the library is started again.
    std::int16_t measureAmbient(double* lux) override;
    bool buttonStatus() override;

    /// Readings after the first one before a reading that will not settle is taken as it is.
    static constexpr int kFurtherReadings = 10;

protected:
    /// One reading in thousandths; true when the library took it, else
    /// `status` is the detailed error of the failure.
    virtual bool readXYZ(std::int32_t values[3], std::int32_t& status) = 0;
    virtual bool isSpyderX() const = 0;
    /// The ambient level the last start-up read.
    virtual std::uint16_t ambientLevel() const = 0;
    virtual void clearAmbientLevel() = 0;
};

class UUPluginInstrument_SpyderX : public UUPluginInstrument_SpyderFamily {
public:
    UUPluginInstrument_SpyderX();
    int init(std::int16_t keepBase) override;
    UUPlugin_Common* create() override;
    std::int16_t mConnect() override;
    std::int16_t disconnect() override;
    std::int16_t setCalibration(int displayType) override;
    std::int16_t setCalibrationCorrection(const char* correction) override;
    std::int16_t startMeasurement() override;
    float measuringSeconds() override;
    int mapDeviceError(int status);

protected:
    bool readXYZ(std::int32_t values[3], std::int32_t& status) override;
    bool isSpyderX() const override { return true; }
    std::uint16_t ambientLevel() const override;
    void clearAmbientLevel() override;
};

class UUPluginInstrument_Spyder3_Common : public UUPluginInstrument_SpyderFamily {
public:
    UUPluginInstrument_Spyder3_Common();
    int init(std::int16_t keepBase) override;
    std::int16_t mConnect() override;
    std::int16_t disconnect() override;
    std::int16_t setCalibration(int displayType) override;
    /// A display-type name ("...NG_CCFL2...") selects the library's correction.
    std::int16_t setCalibrationCorrection(const char* correction) override;
    float measuringSeconds() override;
    int mapDeviceError(int status);

protected:
    bool readXYZ(std::int32_t values[3], std::int32_t& status) override;
    bool isSpyderX() const override { return false; }
    std::uint16_t ambientLevel() const override;
    void clearAmbientLevel() override;
};

class UUPluginInstrument_Spyder3 : public UUPluginInstrument_Spyder3_Common {
public:
    UUPluginInstrument_Spyder3();
    int init(std::int16_t keepBase) override;
    UUPlugin_Common* create() override;
};

int createSpyderX(UUPluginData* data);
int createSpyder3(UUPluginData* data);

/// The measurement parameter every DC_GetXYZ is given.
inline constexpr std::int16_t kSpyderMeasurementParameter = 120;

} // namespace orvane
