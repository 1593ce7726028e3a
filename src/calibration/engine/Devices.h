#pragma once

// What the calibration engine needs of the devices it drives: the display's
// monitor plug-in (video and hardware lookup tables, brightness, gains) and
// the instrument that measures it, either an instrument plug-in or a viewer
// instrument driver. The plug-in framework and the instrument drivers derive
// from these classes; the engine never owns an object of them.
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

/// The 992-byte settings record shared by the engine and the monitor plug-in:
/// the engine's curves, then 16 words of the plug-in's (word 0 the hardware
/// brightness, words 2 to 4 the gains, word 6 the flags word at byte 952).
struct MonitorSettings {
    CurveSet curves;
    std::uint32_t plugin[16] = {};

    std::uint32_t flags() const { return plugin[6]; }
};
static_assert(sizeof(MonitorSettings) == 992, "the settings block is 992 bytes");
static_assert(offsetof(MonitorSettings, plugin) + 6 * 4 == 952, "flags word at byte 952");

/// A lookup table made by a monitor plug-in: `channels` x `entries` values of
/// `entrySize` bytes (1 or 2), channel after channel. The record and its data
/// are two zero-filled blocks of the engine's allocator; whoever holds the
/// record slot frees it with freeVideoLutRecord.
struct videoLutRecord {
    std::int32_t channels = 0;
    std::int32_t entries = 0;
    std::int32_t entrySize = 0;
    std::uint32_t reserved = 0; ///< the monitor table's reserved word (its maximum)
    void* data = nullptr;
};

/// A new zero-filled record; null when memory runs out.
videoLutRecord* newVideoLutRecord(std::int32_t channels, std::int32_t entries, std::int32_t entrySize,
                                  std::uint32_t reserved);
void freeVideoLutRecord(videoLutRecord* record);

/// Feature numbers of monitor plug-ins the engine asks about.
namespace monitorFeature {
inline constexpr int brightness = 3;
inline constexpr int contrast = 4;
inline constexpr int gains = 5;
inline constexpr int threeGammaTables = 8;
inline constexpr int threeVideoLuts = 9;
inline constexpr int canSetBrightness = 11;
} // namespace monitorFeature

/// A display's monitor plug-in as the engine drives it. The base answers as a
/// plug-in without features: nothing to set, 0 everywhere.
class UUPluginMonitor {
public:
    virtual ~UUPluginMonitor() = default;

    virtual bool hasFeature(int feature) const;
    /// The plug-in's name, copied into the calibration record.
    virtual std::string name() const;
    /// Fills the plug-in's part of the settings block.
    virtual int settings(MonitorSettings* block);
    /// Computes the lookup tables from the sampled curves, loads them and
    /// replaces the records in the two slots (freeing what they held).
    virtual int mCalcSetLUTs(ToneCurve* const channels[3], ToneCurve* grey, videoLutRecord** video,
                             videoLutRecord** monitor, std::int16_t mode);
    /// Changes the brightness by a damped percentage.
    virtual int setBrightness(float changePercent);
    /// 0 when the gains and brightness relative to their defaults could be read.
    virtual int relativeLevels(float gains[3], float* brightnessRatio, int* level);
    virtual int mCalibrationStart(std::int16_t flag);
    virtual int brightnessStep();
    virtual int contrastStep();
    virtual int gainsStep();
    /// Gains as fractions; a luminance ratio of 0 leaves the brightness.
    virtual int setBrightnessAndGains(float red, float green, float blue, float luminanceRatio);
    virtual int getGains(float gains[3]);
    virtual int getGainsAndLevels(float gains[3], float* brightness, float* level);
    /// Applies the brightness and gains stored in a settings block.
    virtual int setBrightnessGains(const MonitorSettings* block, int mode);
    /// Writes the two lookup tables to the display or its video card.
    virtual int mSetVideoLUT(const videoLutRecord* video, const videoLutRecord* monitor);
    /// Reads the display's hardware table into `record`.
    virtual int mGetLUT(videoLutRecord* record);
    virtual int factoryReset(int value);
    /// Whether the run adjusts the display's own controls.
    virtual void setHardwareCalibration(bool on);
    /// The display serial the plug-in keeps; empty without one.
    virtual std::string serialText() const;
};

/// Feature byte of an instrument plug-in that gives spectral readings.
inline constexpr int kInstrumentSpectralFeature = 147;

/// An instrument plug-in: 16-bit codes, 0 success; 8009 from measure asks
/// for the step to be repeated.
class UUPluginInstrument {
public:
    virtual ~UUPluginInstrument() = default;
    virtual bool hasFeature(int feature) const;
    virtual std::int16_t startMeasurement() = 0;
    virtual std::int16_t measure() = 0;
    /// XYZ of the last measurement; the record too when one is given.
    virtual std::int16_t getMeasurement(float xyz[3], SpectrumRecord* record) = 0;
    /// Expected measuring time in seconds.
    virtual float measuringTime() const { return 8.0f; }
};

/// A viewer instrument driver. Drivers poll the measuring path's cancel flag
/// (measurementSensor::isCancelled) while they wait for their hardware.
class instrument {
public:
    virtual ~instrument() = default;
    virtual bool triggerMeasurement() = 0;
    virtual bool measure() = 0;
    virtual bool readMeasurement(float xyz[3], SpectrumRecord* record) = 0;
    virtual double measuringTime() const { return 8.0; }
    virtual bool isSpectral() const { return false; }
    virtual std::string lastErrorText() const { return {}; }
    /// 8007 when the instrument is not measuring.
    virtual int lastErrorCode() const { return 0; }
};

} // namespace orvane
