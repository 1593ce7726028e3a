#pragma once

// What the calibration engine exchanges with the devices it drives: the
// display's monitor plug-in (control record, video and hardware lookup
// tables) and the instrument that measures it, either an instrument plug-in
// or a viewer instrument driver. The engine never owns a device object.
//
// Every operation runs on the calibration thread, except the drivers' polling
// of the measuring path's cancel flag.

#include <cstddef>
#include <cstdint>
#include <string>

#include "spectral/Spectrum.h"

namespace orvane {

struct ToneCurve;

/// The curve description at the front of the monitor settings block, in the
/// block's own layout (928 bytes).
struct CurveSet {
    std::int16_t greyCount = 0;
    std::int16_t channelCount = 0;
    float channelGamma[3] = {};
    float greyIn[51] = {};
    float greyOut[51] = {};
    float channelIn[3][21] = {};
    float channelOut[3][21] = {};
};
static_assert(sizeof(CurveSet) == 928, "the settings block keeps its layout");

inline constexpr int kCurveSetGreyPoints = 51;
inline constexpr int kCurveSetChannelPoints = 21;

/// The display's control record (992 bytes) shared by the engine and the
/// monitor plug-in: the engine's curves, then 16 words of the monitor's in
/// monitor units (word 0 the brightness, 1 the contrast, 2 to 4 the gains,
/// 5 the capability word whose bit 0 the run reads, 6 the LUT flags at byte
/// 952, whose bits 0x4, 0x8, 0x800 and 0x1000 the engine tests).
struct DisplayControlRecord {
    CurveSet curves;
    std::uint32_t plugin[16] = {};

    std::uint32_t& brightness() { return plugin[0]; }
    std::uint32_t& gain(int channel) { return plugin[2 + channel]; }
    std::uint32_t& capability() { return plugin[5]; }
    std::uint32_t& lutFlags() { return plugin[6]; }
    std::uint32_t flags() const { return plugin[6]; }
};
static_assert(sizeof(DisplayControlRecord) == 992, "the control record is 992 bytes");
static_assert(offsetof(DisplayControlRecord, plugin) + 6 * 4 == 952, "flags word at byte 952");

/// A lookup table made by a monitor plug-in: `channels` x `entries` values of
/// `entrySize` bytes (1 or 2), channel after channel. A video LUT is 3 x 256
/// 16-bit entries with maximum 65535; a monitor LUT has 1 or 3 channels of the
/// monitor's own maximum. The record and its data are two zero-filled blocks
/// of calloc, as the engine allocates; whoever holds the record slot frees it with
/// freeLUTRecord.
struct LUTRecord {
    std::int32_t channels = 0;
    std::int32_t entries = 0;
    std::int32_t entrySize = 0;
    std::uint32_t reserved = 0; ///< the table's maximum value
    void* data = nullptr;

    std::uint16_t* words() const { return static_cast<std::uint16_t*>(data); }
};

/// A new zero-filled record; null when memory runs out.
LUTRecord* allocLUTRecord(std::int32_t channels, std::int32_t entries, std::int32_t entrySize, std::uint32_t maximum);
void freeLUTRecord(LUTRecord* record);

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

/// The display's monitor plug-in (plugins/monitors/UUPluginMonitor.h) and the
/// instrument plug-in (devices/instruments/UUPluginInstrument.h). The engine
/// only calls their virtual operations, so it needs their headers, not their
/// code.
class UUPluginMonitor;
class UUPluginInstrument;

/// Feature byte of an instrument plug-in that gives spectral readings.
inline constexpr int kInstrumentSpectralFeature = 147;

/// A viewer instrument driver (devices/drivers/Instrument.h). Drivers poll
/// the measuring path's cancel flag (measurementSensor::isCancelled) while
/// they wait for their hardware.
class instrument;

} // namespace orvane
