#pragma once

// Small numeric guards of the engine. Readings come from instruments: a zero,
// negative or non-finite component must never become a divisor, and no NaN
// may reach an integer conversion, a curve or the display.

#include <cmath>
#include <cstdint>

namespace orvane::detail {

/// Finite and above 0.
inline bool usable(float v) { return std::isfinite(v) && v > 0.0f; }
inline bool allUsable(const float v[3]) { return usable(v[0]) && usable(v[1]) && usable(v[2]); }
inline bool allFinite(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

/// Truncation toward zero into int32, saturating; NaN gives 0.
inline std::int32_t saturatedInt32(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return std::int32_t(-2147483647 - 1);
    return std::int32_t(v);
}

/// Truncation toward zero into a 16-bit report value (two's complement),
/// saturating; NaN gives 0.
inline std::int16_t truncatedInt16(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return std::int16_t(v);
}

/// Rounded half away from zero, for printing; NaN gives 0.
inline int roundedInt(double v)
{
    if (!std::isfinite(v)) return 0;
    return saturatedInt32(v < 0 ? v - 0.5 : v + 0.5);
}

} // namespace orvane::detail
