#pragma once

// The Spyder colorimeters' drivers: spyderPro over dc24mtr (DC24_) and
// spyderX over dcxmtr (DCX_). One design; they differ in their library, the
// startup value, the calibration they select and three log lines of the
// SpyderX. Neither has a sensor calibration, measuring modes, a spectrum or
// a built-in sensor. Each driver class keeps one ambient-light level for the
// whole process, read when a driver connects.

#include <cstdint>

#include "devices/drivers/Instrument.h"

namespace orvane {

/// One Spyder library's calls (results 1 for success) and what differs.
struct spyderLibraryCalls {
    const char* prefix; ///< "DC24_" or "DCX_": the error names and log lines
    int startupValue;
    int (*startup)(unsigned char* buffer, int value);
    int (*readAmbientLightLevel)(std::uint16_t* level);
    int (*useCalibration)(int index);
    int (*getXYZ)(std::int32_t* X, std::int32_t* Y, std::int32_t* Z);
    std::uint32_t (*detailedError)(std::uint8_t* systemError);
    int (*shutdown)();
    std::int32_t (*calibrationIndex)();
    bool extraLogLines;
    int* ambientLevel; ///< the class's level
};

class spyderDriver : public instrument {
public:
    explicit spyderDriver(const spyderLibraryCalls& calls) : myCalls(calls) {}

    void setDefinition(instrumentDefinition definition) override;
    void release() override;
    bool connect() override;
    void disconnect() override;
    /// Probes by connecting and disconnecting; the driver stays disconnected.
    bool checkConnection() override;
    bool calibrate() override { return true; }
    bool isCalibrated() override { return true; }
    bool selectDefaultMode() override { return true; }
    bool setMeasurementMode(int) override { return true; }
    bool triggerMeasurement() override;
    bool measure(float* xyz, SpectrumRecord* record) override;
    bool takeReading() override;
    bool getMeasurement(float* xyz, SpectrumRecord* record) override { return giveReading(xyz, record); }
    /// Reconnects to read the level; 0 lux answers false.
    bool measureAmbient(double* lux) override;
    bool calibrateAmbient() override { return true; }
    double expectedMeasurementTime() override { return 4.0; }
    void setError(int code, const std::string& detail) override;

    /// The level the class read last.
    int ambientLevel() const { return *myCalls.ambientLevel; }

private:
    /// One read of the library, tried twice; false when both failed.
    bool readXYZ();
    void recordDetailedError();

    const spyderLibraryCalls& myCalls;
    std::int32_t myRaw[3] = {}; ///< what the library left in X, Y, Z (thousandths)
};

class spyderPro final : public spyderDriver {
public:
    spyderPro();
};

class spyderX final : public spyderDriver {
public:
    spyderX();
};

} // namespace orvane
