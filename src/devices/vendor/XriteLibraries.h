#pragma once

// The X-Rite option libraries: i1Pro3 (I1PRO3_) and i1Pro (I1_), configured
// by named options, with the calls the i1Pro plug-ins make, answered by a
// backend: a simulated instrument or argyll's spotread
// (InstrumentBackends.h). The two have the same shape and share one backend
// interface; I1_ gives "LastErrorNumber" as hexadecimal text, I1PRO3_ as
// decimal text.
//
// Results: 0 success.
//
// Threads: the calibration run's sensor lock serialises every call.

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

/// Which of the two libraries a backend answers for.
enum class XriteLibrary { i1Pro3, i1Pro };

struct XriteDeviceTag;
using I1PRO3_DeviceHandle = XriteDeviceTag*;
using I1_DeviceHandle = XriteDeviceTag*;

/// Library results.
namespace xriteResult {
inline constexpr int ok = 0;
inline constexpr int failed = 1;
inline constexpr int invalidArgument = 10;
inline constexpr int noDevice = 12;
inline constexpr int notCalibrated = 13;
inline constexpr int communication = 52;
inline constexpr int insufficientUSBVoltage = 53;
inline constexpr int notOnWhiteTile = 54;
} // namespace xriteResult

/// The option values the plug-ins set.
namespace xriteOption {
inline constexpr const char* measurementMode = "MeasurementMode";
inline constexpr const char* illumination = "Colorimetric.Illumination";
inline constexpr const char* colorSpace = "ColorSpaceDescription.Type";
inline constexpr const char* precisionCalibration = "PrecisionCalibration";
inline constexpr const char* emissionSpot = "EmissionSpot";
inline constexpr const char* ambientLightSpot = "AmbientLightSpot";
inline constexpr const char* cieXyY = "CIExyY";
} // namespace xriteOption

class XriteBackend {
public:
    virtual ~XriteBackend() = default;
    virtual std::string globalOptionD(const char* key) = 0;
    /// Copies the value into `buffer` (of *size bytes); *size becomes its length, 0 when none.
    virtual int globalOption(const char* key, char* buffer, std::int32_t* size) = 0;
    virtual int setGlobalOption(const char* key, const char* value) = 0;
    virtual int devices(XriteDeviceTag*** list, std::int32_t* count) = 0;
    virtual int openDevice(XriteDeviceTag* handle) = 0;
    virtual int closeDevice(XriteDeviceTag* handle) = 0;
    virtual int setOption(XriteDeviceTag* handle, const char* key, const char* value) = 0;
    virtual int option(XriteDeviceTag* handle, const char* key, char* buffer, std::int32_t* size) = 0;
    virtual int calibrate(XriteDeviceTag* handle) = 0;
    virtual int triggerMeasurement(XriteDeviceTag* handle) = 0;
    virtual std::int32_t availableSamples(XriteDeviceTag* handle) = 0;
    virtual int triStimulus(XriteDeviceTag* handle, float values[3], int index) = 0;
    virtual std::int32_t buttonStatus(XriteDeviceTag* handle) = 0;
};

std::shared_ptr<XriteBackend> i1Pro3Backend();
void setI1Pro3Backend(std::shared_ptr<XriteBackend> backend);
std::shared_ptr<XriteBackend> i1ProBackend();
void setI1ProBackend(std::shared_ptr<XriteBackend> backend);

std::string I1PRO3_GetGlobalOptionD(const char* key);
int I1PRO3_GetGlobalOption(const char* key, char* buffer, std::int32_t* size);
int I1PRO3_SetGlobalOption(const char* key, const char* value);
int I1PRO3_GetDevices(I1PRO3_DeviceHandle** list, std::int32_t* count);
int I1PRO3_OpenDevice(I1PRO3_DeviceHandle handle);
int I1PRO3_CloseDevice(I1PRO3_DeviceHandle handle);
int I1PRO3_SetOption(I1PRO3_DeviceHandle handle, const char* key, const char* value);
int I1PRO3_GetOption(I1PRO3_DeviceHandle handle, const char* key, char* buffer, std::int32_t* size);
int I1PRO3_Calibrate(I1PRO3_DeviceHandle handle);
int I1PRO3_TriggerMeasurement(I1PRO3_DeviceHandle handle);
std::int32_t I1PRO3_GetNumberOfAvailableSamples(I1PRO3_DeviceHandle handle);
/// x, y, Y of a waiting reading (the CIExyY colour space).
int I1PRO3_GetTriStimulus(I1PRO3_DeviceHandle handle, float values[3], int index);
/// 1000: the instrument's button was pressed.
std::int32_t I1PRO3_GetButtonStatusD(I1PRO3_DeviceHandle handle);

std::string I1_GetGlobalOptionD(const char* key);
int I1_GetGlobalOption(const char* key, char* buffer, std::int32_t* size);
int I1_SetGlobalOption(const char* key, const char* value);
int I1_GetDevices(I1_DeviceHandle** list, std::int32_t* count);
int I1_OpenDevice(I1_DeviceHandle handle);
int I1_CloseDevice(I1_DeviceHandle handle);
int I1_SetOption(I1_DeviceHandle handle, const char* key, const char* value);
int I1_GetOption(I1_DeviceHandle handle, const char* key, char* buffer, std::int32_t* size);
int I1_Calibrate(I1_DeviceHandle handle);
int I1_TriggerMeasurement(I1_DeviceHandle handle);
std::int32_t I1_GetNumberOfAvailableSamples(I1_DeviceHandle handle);
int I1_GetTriStimulus(I1_DeviceHandle handle, float values[3], int index);
std::int32_t I1_GetButtonStatusD(I1_DeviceHandle handle);

/// Copies a value text into a caller's option buffer: *size in is its room,
/// out the length copied (0 for an empty value, which means "not available").
void copyOptionText(const std::string& value, char* buffer, std::int32_t* size);

} // namespace orvane
