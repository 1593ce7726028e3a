#pragma once

// Byte-order and fixed-point helpers of the engine's two profile writers.
// Every number in their files is big-endian; s15Fixed16 values round half
// away from zero.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace orvane::detail {

inline void putU32(unsigned char* at, std::uint32_t v)
{
    at[0] = std::uint8_t(v >> 24);
    at[1] = std::uint8_t(v >> 16);
    at[2] = std::uint8_t(v >> 8);
    at[3] = std::uint8_t(v);
}

inline void putU16(unsigned char* at, std::uint16_t v)
{
    at[0] = std::uint8_t(v >> 8);
    at[1] = std::uint8_t(v);
}

inline void putSig(unsigned char* at, const char* sig) { std::memcpy(at, sig, 4); }

inline std::uint32_t getU32(const unsigned char* at)
{
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
}

/// An ICC dateTimeNumber (year, month from 1, day, hours, minutes, seconds).
inline void putDateTime(unsigned char* at, const std::tm& t)
{
    putU16(at + 0, std::uint16_t(t.tm_year + 1900));
    putU16(at + 2, std::uint16_t(t.tm_mon + 1));
    putU16(at + 4, std::uint16_t(t.tm_mday));
    putU16(at + 6, std::uint16_t(t.tm_hour));
    putU16(at + 8, std::uint16_t(t.tm_min));
    putU16(at + 10, std::uint16_t(t.tm_sec));
}

/// round(v * 65536) half away from zero, in two's complement. Values beyond
/// the form saturate and NaN gives 0: a measured number may be anything.
inline std::uint32_t s15Fixed16(double v)
{
    if (std::isnan(v)) return 0;
    const double scaled = v * 65536.0;
    const double rounded = scaled < 0 ? scaled - 0.5 : scaled + 0.5;
    if (rounded >= 2147483647.0) return 0x7FFFFFFFu;
    if (rounded <= -2147483648.0) return 0x80000000u;
    return std::uint32_t(std::int32_t(rounded));
}

} // namespace orvane::detail
