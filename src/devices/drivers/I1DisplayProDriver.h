#pragma once

// The i1Display Pro colorimeter's driver over the i1d3 library. It opens
// the library per connection, can load the RGB-LED family correction from
// its definition folder, checks the diffuser as its sensor calibration and
// settles every reading by measuring again until two readings agree.

#include <string>

#include "devices/drivers/Instrument.h"
#include "devices/vendor/I1d3Library.h"

namespace orvane {

class i1DisplayPro final : public instrument {
public:
    /// The correction file the LED-family switch loads, beside sensor.tif.
    static constexpr const char* kLedFamilyFile = "RGBLEDFamily_07Feb11.edr";

    void setDefinition(instrumentDefinition definition) override;
    void release() override;
    bool connect() override;
    void disconnect() override;
    bool checkConnection() override;
    /// Passes when the diffuser is not over the lens.
    bool calibrate() override;
    bool isCalibrated() override { return myCalibrated; }
    bool isCalibrating() override { return myCalibrating; }
    bool selectDefaultMode() override;
    /// Any mode; 52 selects ambient readings.
    bool setMeasurementMode(int mode) override;
    bool triggerMeasurement() override;
    bool measure(float* xyz, SpectrumRecord* record) override;
    bool takeReading() override;
    bool getMeasurement(float* xyz, SpectrumRecord* record) override;
    bool measureAmbient(double* lux) override;
    bool calibrateAmbient() override;
    double expectedMeasurementTime() override { return 4.0; }
    bool ambientCalibrationRequired() override { return myAmbientCalibrationRequired; }
    bool calibrationRequired() override { return myCalibrationRequired; }

    int mode() const { return myMode; }
    const std::string& correctionFilePath() const { return myCorrectionFilePath; }

private:
    /// Logs `line` with the code, records the code with `detail`; false.
    bool fail(const char* line, int code, const char* detail);
    /// One reading into `xyz`; ambient readings as XYZ of illuminance.
    bool readOnce(float xyz[3], bool again);
    void closeLibrary();

    i1d3Handle myDevice = nullptr;
    bool myCalibrationRequired = false;
    bool myAmbientCalibrationRequired = false;
    int myMode = 0;
    bool myCalibrating = false;
    bool myCalibrated = false;
    bool myInMeasure = false;
    std::string myCorrectionFilePath;
};

} // namespace orvane
