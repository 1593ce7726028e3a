#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

/// The profile manager's parsed form of an ICC 8- or 16-bit lookup table
/// ('mft1', 'mft2'), every value widened to 16 bits. lcms2 keeps its pipeline
/// stages opaque, so the colour SDK edits input curves on this record instead.
struct Lut16 {
    /// Bit 0x8: the table has its own input curves.
    std::uint32_t flags = 0;
    int inputChannels = 0;
    int outputChannels = 0;
    int gridPoints = 0;
    std::int32_t matrix[9] = {65536, 0, 0, 0, 65536, 0, 0, 0, 65536};  ///< s15Fixed16
    int inputEntries = 0;
    int outputEntries = 0;
    std::vector<std::vector<std::uint16_t>> inputCurves;   ///< one per input channel
    std::vector<std::uint16_t> grid;                       ///< gridPoints^in x out
    std::vector<std::vector<std::uint16_t>> outputCurves;  ///< one per output channel
};

inline constexpr std::uint32_t kLutHasInputCurves = 0x8;

/// Parses the bytes of an 'mft1' or 'mft2' tag (file byte order); nothing for
/// any other type or for counts that do not fit the bytes.
std::optional<Lut16> parseLut(const std::uint8_t* bytes, std::size_t size);
/// The 'mft2' tag bytes of `lut` in file byte order; empty when its counts do
/// not agree with its tables.
std::vector<std::uint8_t> serializeLut16(const Lut16& lut);

} // namespace orvane
