#pragma once

// The lookup tables of a display profile, filled from the display's linear
// model: P, the RGB-to-XYZ matrix of its primaries, and its inverse. The
// tables are the profileSpec's, already allocated by the profile writer.
// A grid of g points per axis is walked in steps of 256 / (g - 1) over
// 0..256, first channel slowest.

#include <cstdint>

#include "calibration/engine/ProfileMath.h"
#include "calibration/engine/ProfileSpec.h"

namespace orvane {

/// Device to PCS: the model forward through P (powers gamma, or the sRGB
/// decoding for an sRGB gamma; lightness-decoded channels in L* mode), in
/// the PCS encoding. `d50` takes Lab against D50, else against `white`.
void fillDeviceToPCSTable(lutSpec& table, float gamma, const Matrix& p, const float white[3], bool d50,
                          bool lightness, std::uint32_t pcs);
/// PCS to device for the XYZ connection space: device encoding curves as
/// output tables (lightness curves in L* mode) and an identity grid, with pure
/// green where the gamut check finds a colour outside the display's gamut.
void fillPCSToDeviceTable(lutSpec& table, float gamma, const Matrix& pInverse, bool gamutCheck, bool lightness);
/// The gamut tag: 0 inside, the out mark outside, along lines of b*.
void fillGamutTable(lutSpec& table, const Matrix& p, const Matrix& pInverse, const float white[3], bool d50,
                    bool lightness);
/// Writes the device encoding curves into each output table of `table`.
void fillShaperCurves(lutSpec& table, float gamma, bool lightness);

/// Lightness encoding of a device value 0..1 (L* 0..100) and its inverse
/// from L* / 100.
float lightnessEncode(float v);
float lightnessDecode(float u);
float srgbEncode(float v);
float srgbDecode(float v);

/// The value encodings of the tables.
std::uint16_t encodeDeviceValue(float percent, bool eightBit);
std::uint16_t encodeXYZComponent(float percentOfWhite, bool eightBit);
std::uint16_t encodeLightness(float L, bool eightBit);
std::uint16_t encodeAB(float ab, bool eightBit);

} // namespace orvane
