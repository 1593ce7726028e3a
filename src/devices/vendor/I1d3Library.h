#pragma once

// The i1Display Pro library layer: the i1d3SDK calls the i1Display Pro
// plug-in makes, with their arguments and results, answered by a backend:
// a simulated instrument or argyll's spotread (InstrumentBackends.h).
//
// Results: 0 success. i1d3MeasureXYZ also takes -1 as a reading and gives
// 131 when a reading timed out.
//
// Threads: the calibration run's sensor lock serialises every call.

#include <cstdint>
#include <memory>

namespace orvane {

struct i1d3DeviceTag;
using i1d3Handle = i1d3DeviceTag*;

/// The device information record: the device name first, a 16-bit type 32 bytes in.
struct i1d3DeviceInfo {
    char name[32];
    std::uint16_t type;
    char reserved[222];
};
static_assert(sizeof(i1d3DeviceInfo) == 256);

/// A calibration entry of 760 bytes with its name 528 bytes in.
struct i1d3CalibrationEntry {
    std::uint8_t reserved[528];
    char name[232];
};
static_assert(sizeof(i1d3CalibrationEntry) == 760);

/// The room a caller gives i1d3GetCalibrationList: 48640 bytes.
inline constexpr int kI1d3CalibrationListEntries = 64;

/// Library results.
namespace i1d3Result {
inline constexpr int ok = 0;
inline constexpr int readingWithWarning = -1;
inline constexpr int timeout = 131;
inline constexpr int noDevice = 12;
inline constexpr int needsCalibration = 13;
inline constexpr int communication = 52;
inline constexpr int wrongPosition = 54;
inline constexpr int badCorrectionFile = 10;
inline constexpr int failed = 1;
} // namespace i1d3Result

class I1d3Backend {
public:
    virtual ~I1d3Backend() = default;
    virtual int initialize() = 0;
    virtual int destroy() = 0;
    virtual std::uint16_t numberOfDevices() = 0;
    virtual int deviceHandle(int index, i1d3Handle* handle) = 0;
    virtual int deviceOpen(i1d3Handle handle) = 0;
    virtual int deviceClose(i1d3Handle handle) = 0;
    virtual int setTargetLCDTime(i1d3Handle handle, double seconds) = 0;
    virtual int setLEDControl(i1d3Handle handle, int mode, double first, double second, int count) = 0;
    virtual int deviceInfo(i1d3Handle handle, i1d3DeviceInfo* info) = 0;
    virtual int serialNumber(i1d3Handle handle, char* serial) = 0;
    virtual int calibrationList(i1d3Handle handle, int* count, i1d3CalibrationEntry* entries) = 0;
    virtual int calibration(i1d3Handle handle, i1d3CalibrationEntry* entry) = 0;
    virtual int setCalibrationFromFile(i1d3Handle handle, const char* path) = 0;
    virtual int setMeasurementMode(i1d3Handle handle, int mode) = 0;
    virtual int measureXYZ(i1d3Handle handle, double xyz[3]) = 0;
    virtual int measureAmbient(i1d3Handle handle, double ambient[3]) = 0;
    virtual int readDiffuserPosition(i1d3Handle handle, unsigned char* position) = 0;
};

/// The layer's backend (from the set-up at first use); tests install their own.
std::shared_ptr<I1d3Backend> i1d3Backend();
void setI1d3Backend(std::shared_ptr<I1d3Backend> backend);

int i1d3Initialize();
int i1d3Destroy();
std::uint16_t i1d3GetNumberOfDevices();
int i1d3GetDeviceHandle(int index, i1d3Handle* handle);
int i1d3DeviceOpen(i1d3Handle handle);
int i1d3DeviceClose(i1d3Handle handle);
int i1d3SetTargetLCDTime(i1d3Handle handle, double seconds);
int i1d3SetLEDControl(i1d3Handle handle, int mode, double first, double second, int count);
int i1d3GetDeviceInfo(i1d3Handle handle, i1d3DeviceInfo* info);
/// `serial` holds at least 32 characters.
int i1d3GetSerialNumber(i1d3Handle handle, char* serial);
/// `entries` has room for kI1d3CalibrationListEntries.
int i1d3GetCalibrationList(i1d3Handle handle, int* count, i1d3CalibrationEntry* entries);
int i1d3GetCalibration(i1d3Handle handle, i1d3CalibrationEntry* entry);
int i1d3SetCalibrationFromFile(i1d3Handle handle, const char* path);
/// 1 LCD, 0 CRT.
int i1d3SetMeasurementMode(i1d3Handle handle, int mode);
int i1d3MeasureXYZ(i1d3Handle handle, double xyz[3]);
/// Illuminance, x, y.
int i1d3MeasureAmbient(i1d3Handle handle, double ambient[3]);
/// 1: the diffuser is in front of the sensor.
int i1d3ReadDiffuserPosition(i1d3Handle handle, unsigned char* position);

} // namespace orvane
