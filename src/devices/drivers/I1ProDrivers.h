#pragma once

// The i1Pro spectrophotometers' drivers, used as emissive and ambient-light
// meters: i1Pro over the i1Pro library (I1_, the i1Pro and i1Pro 2) and
// i1Pro3 over the i1Pro3 library (I1PRO3_). One design; the library calls
// and a few choices differ (the table in i1ProLibraryCalls). Reflective
// readings can be selected and triggered but are not taken; no scans.

#include <cstdint>
#include <string>

#include "devices/drivers/Instrument.h"
#include "devices/vendor/XriteLibraries.h"

namespace orvane {

/// The outcome of one library call; a failure carries the library's last
/// error text and number.
struct i1Result {
    bool failed = false;
    int code = 0;
    std::string errorText;
    std::string errorNumber;
};

struct i1ProLibraryCalls {
    bool pro3;                    ///< i1Pro 3: precision calibration, no ambient fallback, two resets on release
    const char* reflectiveMode;   ///< "SingleReflectance" or "ReflectanceSpot"
    std::int32_t textBufferSize;  ///< of the error texts: 256 or 512
    std::string (*getGlobalOptionD)(const char* key);
    int (*getGlobalOption)(const char* key, char* buffer, std::int32_t* size);
    int (*setGlobalOption)(const char* key, const char* value);
    int (*getDevices)(XriteDeviceTag*** list, std::int32_t* count);
    int (*openDevice)(XriteDeviceTag* device);
    int (*closeDevice)(XriteDeviceTag* device);
    int (*setOption)(XriteDeviceTag* device, const char* key, const char* value);
    int (*calibrate)(XriteDeviceTag* device);
    int (*triggerMeasurement)(XriteDeviceTag* device);
    std::int32_t (*availableSamples)(XriteDeviceTag* device);
    int (*triStimulus)(XriteDeviceTag* device, float values[3], int index);
};

class i1ProDriver : public instrument {
public:
    explicit i1ProDriver(const i1ProLibraryCalls& calls) : myCalls(calls) {}

    void setDefinition(instrumentDefinition definition) override;
    void release() override;
    bool connect() override;
    void disconnect() override;
    bool checkConnection() override;
    bool calibrate() override;
    bool isCalibrated() override { return myCalibrated; }
    bool isCalibrating() override { return myCalibrating; }
    bool selectDefaultMode() override { return true; }
    /// 49, 50 or 52; another mode is refused with 8005.
    bool setMeasurementMode(int mode) override;
    bool triggerMeasurement() override;
    bool measure(float* xyz, SpectrumRecord* record) override;
    bool takeReading() override;
    bool getMeasurement(float* xyz, SpectrumRecord* record) override { return giveReading(xyz, record); }
    bool measureAmbient(double* lux) override;
    bool calibrateAmbient() override;
    double expectedMeasurementTime() override { return 4.0; }
    void setError(int code, const std::string& detail) override;
    bool ambientCalibrationRequired() override { return myAmbientCalibrationRequired; }
    bool calibrationRequired() override { return myCalibrationRequired; }

    int mode() const { return myMode; }
    const i1Result& lastResult() const { return myLastResult; }

private:
    /// Keeps the call's result in lastResult; true on success.
    bool call(int result);
    /// Records lastResult as the driver's error; false.
    bool failWithLastResult();
    /// Writes the options of a mode in order, stopping at the first refusal.
    bool writeModeOptions(int mode, bool ambientFallback);
    /// A reading of x, y, Y after a trigger of the library.
    bool triggeredTriStimulus(float xyY[3]);

    const i1ProLibraryCalls& myCalls;
    XriteDeviceTag* myDevice = nullptr;
    bool myCalibrationRequired = false;
    bool myAmbientCalibrationRequired = false;
    i1Result myLastResult;
    int myMode = 0;
    bool myCalibrating = false;
    bool myCalibrated = false;
    bool myInMeasure = false;
};

class i1Pro final : public i1ProDriver {
public:
    i1Pro();
};

class i1Pro3 final : public i1ProDriver {
public:
    i1Pro3();
};

} // namespace orvane
