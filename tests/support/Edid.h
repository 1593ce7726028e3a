/*
 * Builds a 128-byte EDID block with a little-endian serial number and a name descriptor at byte
 * 72, closed by its checksum.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {

/// A valid EDID base block naming the monitor.
inline std::vector<std::uint8_t> edidNamed(const std::string& name, std::uint32_t serial)
{
    std::vector<std::uint8_t> e(128, 0);
    const std::uint8_t header[8] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    std::memcpy(e.data(), header, 8);
    e[8] = 0x10; // "DEL"
    e[9] = 0xAC;
    e[10] = 0x74;
    e[11] = 0xA0;
    for (int i = 0; i < 4; ++i) e[std::size_t(12 + i)] = std::uint8_t(serial >> (8 * i));
    std::uint8_t* d = e.data() + 72;
    d[3] = 0xFC;
    std::memset(d + 5, ' ', 13);
    std::memcpy(d + 5, name.data(), std::min<std::size_t>(13, name.size()));
    // Names are cut at 13 characters; a shorter one ends with a line feed, then blanks.
    if (name.size() < 13) d[5 + name.size()] = 0x0A;
    std::uint8_t sum = 0;
    for (int i = 0; i < 127; ++i) sum = std::uint8_t(sum + e[std::size_t(i)]);
    // Brings the sum of all 128 bytes to 0 modulo 256.
    e[127] = std::uint8_t(256 - sum);
    return e;
}

} // namespace orvane::test
