#pragma once

// The i1Studio library layer: the calls the i1Studio plug-in makes (the
// library exports them by ordinal only; these are our names for them),
// answered by a backend: a simulated instrument or argyll's spotread
// (InstrumentBackends.h).
//
// Results: 0 success. Options are texts by key.
//
// Threads: the calibration run's sensor lock serialises every call.

#include <memory>
#include <string>

namespace orvane {

/// Library results (the plug-in's error table).
namespace i1StudioResult {
inline constexpr int ok = 0;
inline constexpr int deviceNotConnected = 2;
inline constexpr int usbCommunication = 3;
inline constexpr int notCalibrated = 6;
inline constexpr int wrongSensorPosition = 7;
inline constexpr int invalidArgument = 13;
inline constexpr int unknown = 16;
} // namespace i1StudioResult

/// The error handler: a number and two texts, with the context it was registered with.
using I1StudioErrorHandler = void (*)(void* context, int number, const char* first, const char* second);

class I1StudioBackend {
public:
    virtual ~I1StudioBackend() = default;
    virtual std::string option(const char* key) = 0;
    virtual int setOption(const char* key, const char* value) = 0;
    virtual int isConnected() = 0;
    virtual int buttonStatus() = 0;
    virtual int calibrate() = 0;
    virtual int triggerMeasurement() = 0;
    virtual int triStimulus(float xyz[3], int index) = 0;
    virtual void registerErrorHandler(I1StudioErrorHandler handler, void* context) = 0;
};

std::shared_ptr<I1StudioBackend> i1StudioBackend();
void setI1StudioBackend(std::shared_ptr<I1StudioBackend> backend);

/// "SDKVersion", "SerialNumber", "SensorPosition" ("WhiteTile", "Substrate"),
/// "LastErrorText", "LastErrorNumber", "LastError".
std::string I1STUDIO_GetOption(const char* key);
int I1STUDIO_SetOption(const char* key, const char* value);
/// 0 when a device is connected.
int I1STUDIO_IsConnected();
/// 1002 when the button was pressed.
int I1STUDIO_GetButtonStatus();
int I1STUDIO_Calibrate();
int I1STUDIO_TriggerMeasurement();
int I1STUDIO_GetTriStimulus(float xyz[3], int index);
void I1STUDIO_RegisterErrorHandler(I1StudioErrorHandler handler, void* context);

} // namespace orvane
