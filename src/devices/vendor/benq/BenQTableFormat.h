#pragma once

// What both sides of a BenQ scaler table agree on: the geometry bytes the
// display reports, the checksum that ends every table, and the input
// entries of the RTK post-gamma points.

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

/// The 19 geometry bytes a BenQ reports (GetLUTInfo): byte 0 the number of
/// pre-gamma tables (0: nothing received), 1 its value width in bits, 2-3
/// its entries (high byte first), 4 its page size, 5 its format (3:
/// compressed), 6-11 the same for the post-gamma table, 12-18 not read.
using BenQLutInfoBytes = std::array<std::uint8_t, 19>;

inline constexpr int kBenQCompressedFormat = 3;

/// The 16-bit sum of the bytes, complemented.
inline std::uint16_t benqChecksum(const std::uint8_t* bytes, std::size_t count)
{
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum = std::uint16_t(sum + bytes[i]);
    return std::uint16_t(~sum);
}

/// The RTK post-gamma table: 1100 points of 16 bits per channel over 2^20 inputs.
inline constexpr int kRtkPostGammaPoints = 1100;
inline constexpr int kRtkPostGammaInputs = 1 << 20;

/// The input entry that RTK post-gamma point p carries; -1 for the points
/// the format keeps at 0 (74-81) and the unused last one.
inline constexpr int rtkPostGammaEntry(int p)
{
    if (p < 0 || p >= kRtkPostGammaPoints - 1) return -1;
    if (p <= 3) return p;
    if (p <= 6) return 4 * (p - 3);
    if (p <= 21) return 16 * (p - 6);
    if (p <= 49) return 64 * (p - 18);
    if (p <= 73) return 256 * (p - 42);
    if (p <= 81) return -1;
    if (p <= 1097) return 1024 * (p - 74);
    return kRtkPostGammaInputs - 1;
}

} // namespace orvane
