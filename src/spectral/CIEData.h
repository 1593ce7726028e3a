#pragma once

// The in-memory table of one measurement file: patches with sample names,
// control codes, device values, colorimetry and optionally spectra, plus the
// colour spaces the table holds and the bookkeeping of its grids. The .CIE
// reader fills it, the writers write it, and the calibrator, the instrument
// drivers, the spot tools and the target code exchange data through it.
//
// A table owns its rows and its hue table. Not thread-safe: one caller at a
// time. Every operation reports through a 16-bit code (see below) and leaves
// the table consistent.

#include "foundation/Result.h"
#include "spectral/Spectrum.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace orvane {

/// A four-character ICC colour-space signature, first character highest.
using ColourSignature = std::uint32_t;

constexpr ColourSignature colourSignature(const char (&text)[5])
{
    return (ColourSignature(std::uint8_t(text[0])) << 24) | (ColourSignature(std::uint8_t(text[1])) << 16) |
           (ColourSignature(std::uint8_t(text[2])) << 8) | ColourSignature(std::uint8_t(text[3]));
}

inline constexpr ColourSignature kSigNone = colourSignature("    ");
inline constexpr ColourSignature kSigRGB = colourSignature("RGB ");
inline constexpr ColourSignature kSigCMYK = colourSignature("CMYK");
inline constexpr ColourSignature kSigCMY = colourSignature("CMY ");
inline constexpr ColourSignature kSigXYZ = colourSignature("XYZ ");
inline constexpr ColourSignature kSigLab = colourSignature("Lab ");
inline constexpr ColourSignature kSigLch = colourSignature("Lch ");
/// '2CLR' .. '8CLR' for k = 2..8.
constexpr ColourSignature multiChannelSignature(int k)
{
    return (ColourSignature('0' + k) << 24) | (ColourSignature('C') << 16) | (ColourSignature('L') << 8) |
           ColourSignature('R');
}

/// Device channels that comparisons walk: 4 for CMYK, 5..8 for 5CLR..8CLR,
/// 3 for everything else.
int deviceChannelCount(ColourSignature space);

/// Result codes of the measurement, file and grid operations.
namespace cie {
inline constexpr std::int16_t ok = 0;
inline constexpr std::int16_t fileError = -1;
inline constexpr std::int16_t outOfMemory = -108;
inline constexpr std::int16_t tablesDiffer = -32767;      ///< patch counts or names don't pair
inline constexpr std::int16_t noColorimetry = -32766;     ///< neither XYZ nor Lab
inline constexpr std::int16_t wrongColourSpace = -32765;
inline constexpr std::int16_t indexOutOfRange = -32764;
inline constexpr std::int16_t noPatches = -32761;         ///< or no spectra where they are needed
inline constexpr std::int16_t tooManyGrids = -32760;
inline constexpr std::int16_t notGridCorner = -32758;
inline constexpr std::int16_t badGridSpacing = -32756;    ///< also: too many spectral columns to write
inline constexpr std::int16_t gridNotComplete = -32755;
} // namespace cie

inline constexpr int kDeviceSlots = 9;
inline constexpr int kPatchNameSize = 128;
inline constexpr int kControlSize = 12;
inline constexpr int kChannelNameSize = 64;
inline constexpr int kMaxGrids = 100;
inline constexpr int kHueRows = 21;
inline constexpr int kHueColumns = 51;

/// Patch flag: the ramp smoothing already changed this patch.
inline constexpr std::int32_t kPatchRampSmoothed = 8;

/// One row of a CIEData table. A plain value: rows are copied whole.
struct CIEPatch {
    char name[kPatchNameSize];
    char control[kControlSize];   ///< "N" normal, "W" white, "K" black, "I" ignored in reports
    std::int32_t sampleNumber;    ///< zero-based
    std::int32_t gridStride[3];   ///< on a grid's first patch: neighbour distances along axes 0..2
    float device[kDeviceSlots];   ///< percent, or 0..255 for RGB; extra columns follow the channels
    float XYZ[3];                 ///< Y = 100 for the perfect white
    float Lab[3];
    float LCh[3];
    float deltaE;
    SpectrumRecord spectrum;      ///< in percent
    std::int32_t flags;
};

struct CIEData {
    std::int32_t patchCount = 0;
    ColourSignature colourSpace = kSigNone;      ///< device space, or the measurement space without one
    std::int16_t channelCount = 0;               ///< device channels read, extra columns included
    ColourSignature measurementSpace = kSigNone; ///< set when colourSpace holds a device space
    std::int16_t measurementComponents = 0;
    std::uint8_t spectral = 0;
    std::unique_ptr<CIEPatch[]> patches;         ///< patchCount rows
    std::unique_ptr<float[]> hueTable;           ///< kHueRows x kHueColumns saturations, or none
    std::int32_t gridStart[kMaxGrids + 1] = {};
    float gridBlack[kMaxGrids] = {};
    std::int16_t gridSize[kMaxGrids] = {};
    std::int16_t gridCount = 0;
    float blackXYZ[3] = {-1, -1, -1};
    std::int16_t extraColumnCount = 0;           ///< KEYWORD columns besides SAMPLE_LOC and CONTROL
    char channelNames[kDeviceSlots][kChannelNameSize] = {};

    CIEData() = default;
    CIEData(const CIEData&) = delete;
    CIEData& operator=(const CIEData&) = delete;
    CIEData(CIEData&&) noexcept = default;
    CIEData& operator=(CIEData&&) noexcept = default;

    // Lifecycle.
    /// Releases the rows and the hue table; the counts stay.
    void free();
    /// n zero-filled rows (rows held before are not released: free() first).
    std::int16_t allocate(std::int32_t n);
    /// n rows keeping the first min(old, n); new rows of a spectral table take
    /// row 0's spectral range. The table is unchanged on failure.
    std::int16_t resize(std::int32_t n);
    /// Makes this table a copy of `source` (names and extra columns aside).
    std::int16_t copyFrom(const CIEData& source);
    /// Removes row `index`; the rows behind move up.
    void removePatch(std::int32_t index);

    // Access.
    std::int16_t getLab(std::int32_t index, float* lab) const;
    std::int16_t getXYZ(std::int32_t index, float* xyz) const;

    // Whole-table conversions.
    std::int16_t labToXYZ();
    std::int16_t spectraToXYZ(const SpectrumRecord& illuminant);
    std::int16_t spectraToXYZ_D50();
    std::int16_t rgbToCMY();
    std::int16_t findWhiteAndBlack(float* whiteXYZ, float* blackXYZOut, float* whiteLab, float* blackLab,
                                   float* blackDevice);
    std::int16_t normalizeToWhite(bool averageScales);
    std::int16_t averageDuplicates(const SpectrumRecord& illuminant);

    // Editing and pairing.
    std::int16_t insertControlPatches(std::int32_t interval, bool withBlack);
    std::int16_t alignToReference(const CIEData& reference);
    std::int16_t copyDeviceValuesTo(CIEData& target) const;

    // Grids (GridTargets.cpp).
    std::int16_t findGrids();
    std::int16_t smoothRamps(float strength, const SpectrumRecord& illuminant);
    std::int16_t smoothGridAxis(int axis, const SpectrumRecord& illuminant);
    /// Blends this table towards `smoothed` (whose grid bookkeeping is refreshed).
    std::int16_t blendSmoothed(CIEData& smoothed, float weight, float limit, const SpectrumRecord& illuminant);

    // Files (CIEWriters.cpp).
    /// The general writer; `flags` choose the columns (0x0001 SAMPLE_LOC,
    /// 0x0002 SAMPLE_ID, 0x0004 spectra, 0x0008 XYZ, 0x0010 LAB, 0x0020 RGB,
    /// 0x0040 CMYK, 0x0080 CMY, 0x0100 further channels, 0x0200 LCH,
    /// 0x0400 CONTROL, 0x0800 KEYWORD columns, 0x4000 DE2000, 0x8000 leave
    /// out rows whose control starts with I).
    std::int16_t writeReferenceFile(const std::string& path, std::uint16_t flags, int commentNumber,
                                    const char* extraText) const;
    /// Blank-separated columns for the spot tools (flags 0x0001, 0x0004,
    /// 0x0008, 0x0010, 0x0020, 0x0040, 0x0400).
    std::int16_t writeSpaceSeparatedFile(const std::string& path, std::uint16_t flags) const;

    /// Integration of every row's spectrum with `illuminant`, or with the
    /// built-in D50 when its end is below 1 (the grid and averaging rule).
    std::int16_t spectraToXYZFor(const SpectrumRecord& illuminant);
};

/// The calibrator's reference file: the RGB values, or the XYZ and Lab, of
/// every patch.
std::int16_t writeRGBReferenceFile(const CIEData& table, const std::string& path);

/// A reading of a device colour: its RGB (0-255) and the XYZ read.
struct RGBReading {
    float rgb[3] = {};
    float XYZ[3] = {};
};
/// The readings as SAMPLE_ID, RGB and XYZ rows in their order, every number
/// in the shortest form that reads back as the same float: the reader gives
/// back exactly these values (none: a table of no rows). The file is
/// replaced whole or not at all; the failure is the replacement's.
Result<void> writeRGBReadingsFile(std::span<const RGBReading> readings, const std::string& path);

} // namespace orvane
