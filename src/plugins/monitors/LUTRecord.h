#pragma once

#include <cstdint>

namespace orvane {

/// A lookup table: `channels` x `entries` values of `entrySize` bytes (1 or
/// 2), channel after channel. The record and its data are two zero-filled
/// blocks; whoever holds the record frees it with freeLUTRecord. A video LUT
/// is 3 x 256 16-bit entries with maximum 65535; a monitor LUT has 1 or 3
/// channels of the monitor's own maximum.
struct LUTRecord {
    std::int32_t channels = 0;
    std::int32_t entries = 0;
    std::int32_t entrySize = 0;
    std::uint32_t reserved = 0; ///< the table's maximum value
    void* data = nullptr;

    std::uint16_t* words() const { return static_cast<std::uint16_t*>(data); }
};

/// Null when memory runs out.
LUTRecord* allocLUTRecord(std::int32_t channels, std::int32_t entries, std::int32_t entrySize, std::uint32_t maximum);
void freeLUTRecord(LUTRecord* record);

} // namespace orvane
