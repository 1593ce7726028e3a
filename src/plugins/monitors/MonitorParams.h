#pragma once

// The monitor parameter block shared by a plug-in's proxy and implementation
// (the control record, the lookup-table record and the feature numbers are
// the engine's, plugins/framework/Devices.h). The block keeps the order and
// the text capacities of its 7088-byte record (kMonitorParamsSize); its
// pointers are this build's.

#include <cstdint>
#include <string>

#include "plugins/framework/Devices.h"

namespace orvane {

struct ToneCurve;

/// Bits of the control record's LUT flags.
inline constexpr std::uint32_t kLutFlagAlways = 0x1;
inline constexpr std::uint32_t kLutFlagSingleLut = 0x4;
inline constexpr std::uint32_t kLutFlagRGBLuts = 0x8;
inline constexpr std::uint32_t kLutFlagDontUseSingleLut = 0x800;
inline constexpr std::uint32_t kLutFlagDontUseRGBLuts = 0x1000;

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
