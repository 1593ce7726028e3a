#pragma once

// The EIZO monitor-control library layer: the EM_ calls the EIZO monitor
// plug-in, the EIZO sensor plug-in and the EIZO sensor driver make, answered
// by a backend. No library of EIZO's exists here and what Debian offers
// (DDC/CI through ddcutil) reaches no monitor LUT, colour mode with RGB LUTs,
// 3D LUT or sensor, so the backend is a simulated EIZO from devices.json or
// none (no device: EM_CreateEizoDevice fails).
//
// Results: 0 success (a failure may be any other 32-bit value, such as
// 0x8000000D); the Supports and Has calls non-zero for yes;
// EM_CreateEizoDevice non-zero for success; EM_EnumMonitors a handle, 0 for
// none. A call passes the monitor handle (d) or the sensor handle (s) first.
//
// Threads: the calibration run's calls come one at a time (its sensor lock,
// one device operation at a time); the library start is process-wide.

#include <array>
#include <cstdint>
#include <memory>

namespace orvane {

class myLogger;

using EizoHandle = std::intptr_t;
using EizoResult = std::uint32_t;

/// The one failure code callers tell apart: a swing sensor's correlation
/// could not be calculated (reset it and initialise again).
inline constexpr EizoResult kEMERR_FAILED_CALCULATE = 0x8000000D;

/// Input sources.
namespace eizoInput {
inline constexpr int dvi1 = 20;
inline constexpr int dvi2 = 21;
inline constexpr int displayPort = 30;
inline constexpr int displayPort2 = 31;
inline constexpr int hdmi = 40;
inline constexpr int hdmi2 = 41;
} // namespace eizoInput

/// Colour modes.
namespace eizoMode {
inline constexpr int cal = 7;
inline constexpr int cgcal1 = 28;
inline constexpr int cgcal2 = 29;
inline constexpr int cgcal3 = 30;
inline constexpr int mode1 = 1001; ///< MODE1 to MODE10 are 1001 to 1010
} // namespace eizoMode

inline constexpr int kEizoColourModeSlots = 50; ///< available modes are enumerated 0-49
inline constexpr int kEizoLutEntries = 256;
inline constexpr int kEizo3DLutSize = 17;       ///< grid points per axis
inline constexpr std::uint8_t kEizoGridEnd = 255; ///< ends the grid point list

/// The self-calibration records, as bytes at the library's offsets (the
/// displays widget writes and reads the fields it knows; the rest stays as
/// the library fills it, or zero).
/// Target, first generation: 0 uint16 luminance, 8 double x, 16 double y, 72 int32 mode value.
using EizoTargetRecord = std::array<std::uint8_t, 80>;
/// Target, V2: 0 int32, 4 uint16 luminance, 8 int32, 32 int32 illuminant, 40 8 bytes,
/// 48 int32, 52 int32, 112 int32, 128 int32 mode value, 144 int32.
using EizoTargetRecordV2 = std::array<std::uint8_t, 152>;
/// Schedule, first generation: 4 int32 weekday (0 Sunday), 8 uint16 hour, 10 uint8 minute.
using EizoScheduleRecord = std::array<std::uint8_t, 12>;
/// Schedule, V2: 9 uint8 weekly, 12 int32 weekday, 16 int32 hour, 20 uint8 minute.
using EizoScheduleRecordV2 = std::array<std::uint8_t, 24>;
/// Date of the last self-calibration: 0 minute, 1 hour, 2 day, 3 month (1-12), 4 uint16 year.
using EizoDateRecord = std::array<std::uint8_t, 6>;
/// Result of the last self-calibration: 4 uint16 code.
using EizoResultRecord = std::array<std::uint8_t, 8>;

/// Schedule types and modes, and the result codes of a last self-calibration.
inline constexpr int kEizoScheduleDaily = 6;
inline constexpr int kEizoScheduleWeekly = 7;
inline constexpr int kEizoScheduleOn = 2;
inline constexpr int kEizoScheduleOff = 0;
inline constexpr EizoResult kEizoNoValidSelfCalibration = 0x80000010;
inline constexpr EizoResult kEizoSelfCalibrationRunning = 0x8000000F;

/// Which capability of the current colour mode a Supports call asks about.
enum class EizoModeFeature { lut, rgbLut, gain, lut3d, colorMatrix };

/// Which sensor a sensor call speaks to.
enum class EizoSensorKind { swing, builtInCalibration, integratedFront };

class EizoBackend {
public:
    virtual ~EizoBackend() = default;

    virtual int createDevice() = 0;
    virtual EizoHandle enumMonitors(int displayIndex) = 0;
    virtual double sdkVersion() = 0;

    virtual int supportsSerial(EizoHandle d) = 0;
    virtual EizoResult serialSize(EizoHandle d, int* size) = 0;
    virtual EizoResult serial(EizoHandle d, char* buffer, int size) = 0;
    virtual EizoResult productSize(EizoHandle d, int* size) = 0;
    virtual EizoResult product(EizoHandle d, char* buffer, int size) = 0;
    virtual int supportsMonitorType(EizoHandle d) = 0;
    virtual EizoResult monitorType(EizoHandle d, int* type) = 0;
    virtual int supportsInputSource(EizoHandle d) = 0;
    virtual EizoResult inputSource(EizoHandle d, int* code) = 0;

    virtual int supportsColorMode(EizoHandle d) = 0;
    virtual EizoResult availableColorMode(EizoHandle d, int index, int* mode) = 0;
    virtual EizoResult setColorMode(EizoHandle d, int mode) = 0;
    virtual int supportsForCurrentColorMode(EizoHandle d, EizoModeFeature feature) = 0;

    virtual int supportsBrightness(EizoHandle d) = 0;
    virtual EizoResult brightnessRange(EizoHandle d, int* minimum, int* maximum) = 0;
    virtual EizoResult brightness(EizoHandle d, int* value) = 0;
    virtual EizoResult setBrightness(EizoHandle d, int value) = 0;
    virtual EizoResult gainRange(EizoHandle d, int* minimum, int* maximum) = 0;
    virtual EizoResult gain(EizoHandle d, int channel, int* value) = 0;
    virtual EizoResult setGain(EizoHandle d, int channel, int value) = 0;

    /// `rgb` false: the single LUT.
    virtual EizoResult lutDataRange(EizoHandle d, bool rgb, int* minimum, int* maximum) = 0;
    /// `rgb` false: the single LUT (`channel` unused); else channel 0-2. 256 values.
    virtual EizoResult lut(EizoHandle d, bool rgb, int channel, std::uint16_t* values) = 0;
    virtual EizoResult setLut(EizoHandle d, bool rgb, int channel, const std::uint16_t* values) = 0;
    /// Up to 17 grid values, then 255.
    virtual EizoResult gridPoints(EizoHandle d, std::uint8_t* values) = 0;
    /// 17 x 17 x 17 entries of red, green, blue (red outermost).
    virtual EizoResult set3DLut(EizoHandle d, const std::uint16_t* entries) = 0;
    virtual EizoResult save(EizoHandle d, int flag) = 0;

    virtual int hasSensor(EizoHandle d, EizoSensorKind kind, EizoHandle* s) = 0;
    virtual EizoResult initializeBuiltInCalibrationSensor(EizoHandle s) = 0;
    virtual EizoResult updateBlackCancellationParameter(EizoHandle s) = 0;
    virtual EizoResult initializeSwingSensor(EizoHandle s) = 0;
    virtual EizoResult sensorStatus(EizoHandle s, EizoSensorKind kind, int* status) = 0;
    virtual EizoResult setSensorStatus(EizoHandle s, EizoSensorKind kind, int status) = 0;
    virtual EizoResult cancelCorrelation(EizoHandle s) = 0;
    virtual EizoResult restoreFactoryCorrelationData(EizoHandle s) = 0;
    virtual EizoResult calcFrontSensorTemperatureParameter(EizoHandle s) = 0;
    virtual EizoResult measureXYZ(EizoHandle s, double xyz[3]) = 0;
    /// The built-in calibration sensor (`withPatch`, its argument 8) or the
    /// integrated front sensor, measuring the colour it shows.
    virtual EizoResult measurePatch(EizoHandle s, EizoSensorKind kind, int argument, std::uint16_t red,
                                    std::uint16_t green, std::uint16_t blue, double xyz[3]) = 0;

    // -- self-calibration
    virtual EizoResult enableSelfCalibrationForCurrentColorMode(EizoHandle d) = 0;
    virtual EizoResult selfCalibrationTarget(EizoHandle d, EizoTargetRecord* record, int* value) = 0;
    virtual EizoResult setSelfCalibrationTarget(EizoHandle d, const EizoTargetRecord& record, int value) = 0;
    virtual int selfCalibrationLUTSize(EizoHandle d) = 0;
    virtual EizoResult selfCalibrationTargetV2(EizoHandle d, EizoTargetRecordV2* record, int lutSize, int* value) = 0;
    virtual EizoResult setSelfCalibrationTargetV2(EizoHandle d, const EizoTargetRecordV2& record, int lutSize,
                                                  int value) = 0;
    virtual EizoResult setSelfCalibrationScheduleV2(EizoHandle d, int mode, int type,
                                                    const EizoScheduleRecordV2& record) = 0;
    virtual EizoResult selfCalibrationSchedule(EizoHandle d, int* value, int* type, EizoScheduleRecord* record) = 0;
    virtual EizoResult selfCalibrationScheduleV2(EizoHandle d, int* value, int* type, EizoScheduleRecordV2* record) = 0;
    /// `v2` false: the first generation's result call (ResultEx).
    virtual EizoResult selfCalibrationResult(EizoHandle d, bool v2, EizoResultRecord* result, EizoDateRecord* date,
                                             int* value) = 0;
    virtual EizoResult executeSelfCalibration(EizoHandle d) = 0;
};

/// The backend of the layer: made from devices.json at first use; tests
/// install their own. Installing one (or null, which reads the set-up again
/// at the next call) also forgets the process's library start.
std::shared_ptr<EizoBackend> eizoBackend();
void setEizoBackend(std::shared_ptr<EizoBackend> backend);

/// The process's one library start, shared by every EIZO user: calls
/// EM_CreateEizoDevice unless that already succeeded, logging on `log`
/// "trying ...initEizoDevices", then "already initialized ...." or
/// "success ...initEizoDevices". False when the start fails.
bool initEizoDevices(const myLogger& log);

int EM_CreateEizoDevice();
EizoHandle EM_EnumMonitors(int displayIndex);
double EM_GetSDKVersion();

int EM_SupportsSerial(EizoHandle d);
EizoResult EM_GetSerialSize(EizoHandle d, int* size);
EizoResult EM_GetSerial(EizoHandle d, char* buffer, int size);
EizoResult EM_GetProductSize(EizoHandle d, int* size);
EizoResult EM_GetProduct(EizoHandle d, char* buffer, int size);
int EM_SupportsMonitorType(EizoHandle d);
EizoResult EM_GetMonitorType(EizoHandle d, int* type);
int EM_SupportsInputSource(EizoHandle d);
EizoResult EM_GetInputSource(EizoHandle d, int* code);

int EM_SupportsColorMode(EizoHandle d);
EizoResult EM_EnumAvailableColorMode(EizoHandle d, int index, int* mode);
EizoResult EM_SetColorMode(EizoHandle d, int mode);
int EM_SupportsLUTForCurrentColorMode(EizoHandle d);
int EM_SupportsRGBLUTForCurrentColorMode(EizoHandle d);
int EM_SupportsGainForCurrentColorMode(EizoHandle d);
int EM_Supports3DLUTForCurrentColorMode(EizoHandle d);
int EM_SupportsColorMatrixForCurrentColorMode(EizoHandle d);

int EM_SupportsBrightness(EizoHandle d);
EizoResult EM_GetBrightnessRange(EizoHandle d, int* minimum, int* maximum);
EizoResult EM_GetBrightness(EizoHandle d, int* value);
EizoResult EM_SetBrightness(EizoHandle d, int value);
EizoResult EM_GetGainRange(EizoHandle d, int* minimum, int* maximum);
EizoResult EM_GetGain(EizoHandle d, int channel, int* value);
EizoResult EM_SetGain(EizoHandle d, int channel, int value);

EizoResult EM_GetLUTDataRange(EizoHandle d, int* minimum, int* maximum);
EizoResult EM_GetRGBLUTDataRange(EizoHandle d, int* minimum, int* maximum);
EizoResult EM_GetLUT(EizoHandle d, std::uint16_t* values);
EizoResult EM_SetLUT(EizoHandle d, const std::uint16_t* values);
EizoResult EM_GetRGBLUT(EizoHandle d, int channel, std::uint16_t* values);
EizoResult EM_SetRGBLUT(EizoHandle d, int channel, const std::uint16_t* values);
EizoResult EM_Get3DLUTGridPoints(EizoHandle d, std::uint8_t* values);
EizoResult EM_Set3DLUT(EizoHandle d, const std::uint16_t* entries);
EizoResult EM_Save(EizoHandle d, int flag);

int EM_HasSwingSensor(EizoHandle d, EizoHandle* s);
int EM_HasBuiltInCalibrationSensor(EizoHandle d, EizoHandle* s);
int EM_HasIntegratedFrontSensor(EizoHandle d, EizoHandle* s);
EizoResult EM_InitializeBuiltInCalibrationSensor(EizoHandle s);
EizoResult EM_UpdateBlackCancellationParameter(EizoHandle s);
EizoResult EM_InitializeSwingSensor(EizoHandle s);
EizoResult EM_MeasureXYZ(EizoHandle s, double xyz[3]);
EizoResult EM_MeasureXYZWithPatchEx(EizoHandle s, int argument, std::uint16_t red, std::uint16_t green,
                                    std::uint16_t blue, double xyz[3]);
EizoResult EM_IntegratedFrontSensorMeasure(EizoHandle s, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                                           double xyz[3]);
EizoResult EM_GetSwingSensorStatus(EizoHandle s, int* status);
EizoResult EM_SetSwingSensorStatus(EizoHandle s, int status);
EizoResult EM_GetBuiltInCalibrationSensorStatus(EizoHandle s, int* status);
EizoResult EM_SetBuiltInCalibrationSensorStatus(EizoHandle s, int status);
EizoResult EM_GetIntegratedFrontSensorStatus(EizoHandle s, int* status);
EizoResult EM_SetIntegratedFrontSensorStatus(EizoHandle s, int status);
EizoResult EM_CancelCorrelation(EizoHandle s);
EizoResult EM_RestoreFactoryCorrelationData(EizoHandle s);
EizoResult EM_CalcIntegratedFrontSensorTemperatureParameter(EizoHandle s);

EizoResult EM_EnableSelfCalibrationForCurrentColorMode(EizoHandle d);
EizoResult EM_GetSelfCalibrationTarget(EizoHandle d, EizoTargetRecord* record, int* value);
EizoResult EM_SetSelfCalibrationTarget(EizoHandle d, const EizoTargetRecord& record, int value);
int EM_GetSelfCalibrationLUTSize(EizoHandle d);
EizoResult EM_GetSelfCalibrationTargetV2(EizoHandle d, EizoTargetRecordV2* record, int lutSize, int* value);
EizoResult EM_SetSelfCalibrationTargetV2(EizoHandle d, const EizoTargetRecordV2& record, int lutSize, int value);
EizoResult EM_SetSelfCalibrationScheduleV2(EizoHandle d, int mode, int type, const EizoScheduleRecordV2& record);
EizoResult EM_GetSelfCalibrationSchedule(EizoHandle d, int* value, int* type, EizoScheduleRecord* record);
EizoResult EM_GetSelfCalibrationScheduleV2(EizoHandle d, int* value, int* type, EizoScheduleRecordV2* record);
EizoResult EM_GetSelfCalibrationResultEx(EizoHandle d, EizoResultRecord* result, EizoDateRecord* date, int* value);
EizoResult EM_GetSelfCalibrationResultV2(EizoHandle d, EizoResultRecord* result, EizoDateRecord* date, int* value);
EizoResult EM_ExecuteSelfCalibration(EizoHandle d);

} // namespace orvane
