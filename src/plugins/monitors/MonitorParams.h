#pragma once

// What the engine and the monitor plug-ins exchange: the monitor parameter
// block shared by a plug-in's proxy and implementation, and the display's
// control record. The parameter block keeps the order and the text
// capacities of its 7088-byte record (kMonitorParamsSize); its pointers are
// this build's.

#include <cstdint>
#include <string>

#include "plugins/monitors/LUTRecord.h"

namespace orvane {

struct ToneCurve;

/// The display's control settings (992 bytes): the engine's curves, then the
/// monitor's brightness, gains and flags.
struct DisplayControlRecord {
    std::int16_t greyCount = 0;    ///< points of the grey (luminance) curve
    std::int16_t channelCount = 0; ///< points of each RGB curve
    float channelGamma[3] = {};
    float greyIn[51] = {};
    float greyOut[51] = {};
    float channelIn[3][21] = {};
    float channelOut[3][21] = {};
    std::uint32_t brightness = 0;  ///< monitor units
    std::uint32_t reserved233 = 0;
    std::uint32_t gains[3] = {};   ///< monitor units
    std::uint32_t capability = 0;  ///< bit 0 read by the calibration run
    std::uint32_t lutFlags = 0;    ///< kLutFlag...
    std::uint32_t reserved239[9] = {};
};
static_assert(sizeof(DisplayControlRecord) == 992, "the control record keeps its layout");

inline constexpr std::uint32_t kLutFlagAlways = 0x1;
inline constexpr std::uint32_t kLutFlagSingleLut = 0x4;
inline constexpr std::uint32_t kLutFlagRGBLuts = 0x8;
inline constexpr std::uint32_t kLutFlagDontUseSingleLut = 0x800;
inline constexpr std::uint32_t kLutFlagDontUseRGBLuts = 0x1000;

/// Feature numbers of monitor plug-ins.
namespace monitorFeature {
inline constexpr int lcd = 0;
inline constexpr int crt = 1;
inline constexpr int hasDDC = 2;
inline constexpr int brightness = 3;
inline constexpr int contrast = 4;
inline constexpr int gains = 5;
inline constexpr int bias = 6;
inline constexpr int gammaTable = 7;
inline constexpr int threeGammaTables = 8;
inline constexpr int threeVideoLuts = 9;
inline constexpr int internalSensorCalibration = 10;
inline constexpr int canSetBrightness = 11;
} // namespace monitorFeature

/// Monitor error codes.
namespace monitorError {
inline constexpr int first = 9000;
inline constexpr int notSupported = 9001;
inline constexpr int deviceError = 9002;
inline constexpr int redLutIsNil = 9003;
inline constexpr int greenLutIsNil = 9004;
inline constexpr int blueLutIsNil = 9005;
inline constexpr int calibrationLutIsNil = 9006;
inline constexpr int dontHaveEizo = 9007;
inline constexpr int dontHaveQuato = 9008;
inline constexpr int nilVideoLut = 9009;
inline constexpr int nilMonitorLut = 9010;
} // namespace monitorError

struct UUMonitorParams {
    std::uint8_t reserved0[264];
    std::uint8_t features[256];        ///< one byte per feature number
    std::int32_t displayIndex;
    std::int32_t reserved524;
    double displayRect[4];             ///< top, left, bottom, right
    char displayName[40];
    char serialText[256];              ///< also the first info text (getInfo)
    char firstFileDate[256];
    char secondFileDate[256];
    char secondInfoText[512];
    std::int32_t reserved1880;
    // Message arguments, written by the sender before each message.
    ToneCurve* const* channelCurves;   ///< three curve pointers
    ToneCurve* calibrationCurve;
    LUTRecord* videoLUT;               ///< in/out
    LUTRecord* monitorLUT;             ///< in/out
    float clearedFloats[3];            ///< cleared by resetVideoLUTToLinear
    float step;                        ///< brightness or contrast step
    float factors[4];                  ///< red, green, blue gains and a brightness factor; currentRGB out
    std::int16_t calibrationStartArgument;
    DisplayControlRecord* controlRecord;
    float brightness;                  ///< in or out; normalized brightness out
    float normalizedContrast;
    float normalizedGains[3];
    std::uint8_t useDDCArgument;
    char ddcControlPath[1027];
    std::int32_t factoryResetArgument;
    std::string* initErrorText;
    std::int16_t* initErrorCode;
    // Plug-in state.
    std::uint8_t hardwareControl;      ///< set by every maker plug-in
    std::int32_t deviceIndex;          ///< the maker library's index of the display
    std::int16_t calcSetLUTsArgument;
    std::uint8_t reserved3010[4078];
};

} // namespace orvane
