#pragma once

// The instrument parameter block, shared by an instrument plug-in's proxy and
// its implementation; the calibration run reads some of its flags directly.
// It keeps its 6960-byte record's layout (kInstrumentParamsSize).

#include <cstdint>

#include "spectral/Spectrum.h"

namespace orvane {

struct UUInstrumentParams {
    std::uint8_t reserved0[264];
    std::uint8_t features[256];          ///< one byte per feature number
    std::uint8_t connected;              ///< the run skips a second connection
    std::uint8_t calibrating;            ///< while a sensor calibration runs
    std::uint8_t measuring;              ///< a reading was started and not yet taken
    std::uint8_t ready;                  ///< a reading waits in xyz
    std::uint8_t reserved524;
    std::uint8_t scan;                   ///< reflective readings are strip scans
    std::uint8_t tileCalibration;        ///< tileCalibrationNeeded
    std::uint8_t calibrationRequired;    ///< calibrationNeeded
    std::int32_t displayType;            ///< display type or aperture (setCalibration)
    std::int32_t measurementType;        ///< 49 reflective, 50 emissive, 52 ambient
    SpectrumRecord spectrum;             ///< of the last reading
    float xyz[3];                        ///< of the last reading
    std::int32_t reserved1524;
    std::int32_t singleArgument;         ///< of the last singleMeasurement
    std::int32_t pollingPasses;          ///< of the last singleMeasurement
    std::int32_t lastMeasureStatus;      ///< of the last measure in singleMeasurement
    std::int32_t reserved1540;
    char deviceInfo[5][256];             ///< serial, two dates, library version, more
    std::uint8_t reserved2824[36];
    std::uint8_t soundEnabled;
    std::uint8_t aborted;                ///< while set, nearly every operation gives 8014
    std::uint8_t reserved2862[2];
    std::int32_t monitorIndex;           ///< the monitor plug-in's device index
    std::uint8_t reserved2868[4092];
};
static_assert(sizeof(UUInstrumentParams) == 6960, "no pointers: the block keeps its size");

/// Measurement types, shared with the instrument drivers.
inline constexpr int kMeasureReflective = 49;
inline constexpr int kMeasureEmissive = 50;
inline constexpr int kMeasureAmbient = 52;

/// Feature numbers of instrument plug-ins the program asks about.
namespace instrumentFeature {
inline constexpr int connectUSB = 0;
inline constexpr int apertureCRT = 33;
inline constexpr int apertureLCD = 34;
inline constexpr int measTypeEmissive = 50;
inline constexpr int measureSingle = 65;
inline constexpr int calibrateWhite = 97;
inline constexpr int calibrateBlack = 98;
inline constexpr int xyz = 145;
inline constexpr int spectral = 147;
inline constexpr int hasApertures = 150;
} // namespace instrumentFeature

/// Instrument status codes.
namespace instrumentError {
inline constexpr int first = 8000;
inline constexpr int notSupported = 8001;
inline constexpr int deviceError = 8002;
inline constexpr int notConnected = 8003;
inline constexpr int invalidAperture = 8004;
inline constexpr int invalidMeasType = 8005;
inline constexpr int invalidCalibMode = 8006;
inline constexpr int notMeasuring = 8007;
inline constexpr int alreadyMeasuring = 8008;
inline constexpr int measurementNotReady = 8009;
inline constexpr int notCalibrated = 8010;
inline constexpr int notOnWhiteTile = 8011;
inline constexpr int wrongSensorPosition = 8012;
inline constexpr int invalidData = 8013;
inline constexpr int aborted = 8014;
} // namespace instrumentError

} // namespace orvane
