#pragma once

// The i1Display Pro colorimeters through the i1d3 library layer: emissive
// XYZ and ambient light, the diffuser's position checked in place of a dark
// calibration, display-type corrections (EDR files) and readings repeated
// until two agree. Bound for the bundle Names "i1DisplayPro", "..Plus",
// "..2", "..3", "..4".
//
// The library's device handle is process-wide: a second plug-in object finds
// the instrument open.

#include <string>

#include "devices/instruments/UUPluginInstrument.h"

namespace orvane {

class UUPluginInstrument_i1DisplayPro_Common : public UUPluginInstrument {
public:
    UUPluginInstrument_i1DisplayPro_Common();
    int init(std::int16_t keepBase) override;
    int mInitFeatures() override;

    std::int16_t mConnect() override;
    std::int16_t disconnect() override;
    bool isConnected() override;
    /// The diffuser check: 8003 while the diffuser covers the sensor.
    std::int16_t calibrate(int kind, int flag) override;
    /// 34 LCD, 33 CRT.
    std::int16_t setCalibration(int displayType) override;
    /// A correction (EDR) file: logged as "Setting Cal: <path>" and applied.
    std::int16_t setCalibrationCorrection(const char* correction) override;
    std::int16_t setMeasurementMode(int type) override;
    std::int16_t startMeasurement() override;
    std::int16_t measure() override;
    std::int16_t getMeasurement(float* xyz, SpectrumRecord* record) override;
    std::int16_t deviceInfo() override;
    std::int16_t measureAmbient(double* lux) override;
    bool buttonStatus() override;
    float measuringSeconds() override;
    int mapDeviceError(int status);

    /// The correction file last applied.
    std::string correctionPath;

private:
    std::int16_t applyDisplayType(int displayType, const char* correction);
    /// One reading of the current type into xyz; the library's result, and
    /// whether it was a reading.
    int readOnce(float xyz[3], bool firstReading, bool& took);
};

class UUPluginInstrument_i1DisplayPro : public UUPluginInstrument_i1DisplayPro_Common {
public:
    UUPluginInstrument_i1DisplayPro();
    int init(std::int16_t keepBase) override;
    UUPlugin_Common* create() override;
};

int createI1DisplayPro(UUPluginData* data);

/// The correction of the LED-family switch, in the bundle folder.
inline constexpr const char* kLedFamilyCorrection = "RGBLEDFamily_07Feb11.edr";

} // namespace orvane
