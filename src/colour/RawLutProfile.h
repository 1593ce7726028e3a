#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace orvane {

/// Writes the generic abstract Lab profile (Lab to Lab identity, two 'mft2'
/// tables with a 2-point grid; 99,264 bytes) to `file`, which must be open for
/// binary writing. The writer closes `file` in every case; the caller must not
/// close it again. The white is on the 0-100 scale. 0 on success, 1 when a
/// write fails, -108 when a work buffer cannot be allocated. Calls must not
/// overlap (the header and tag area are shared templates).
std::int16_t writeRawLutProfile(std::FILE* file, const char* description, float whiteX, float whiteY,
                                float whiteZ, const char* copyright);
/// The same for the generic abstract XYZ profile.
std::int16_t writeRawLutProfileXYZ(std::FILE* file, const char* description, float whiteX, float whiteY,
                                   float whiteZ, const char* copyright);

/// Converts `byteCount / width` values of 2 or 4 bytes in place to big-endian;
/// any other width leaves the data as it is.
void swapArrayToBigEndian(void* data, std::size_t byteCount, int width);
std::uint32_t hostToNetLong(std::uint32_t value);
std::uint16_t hostToNetShort(std::uint16_t value);

namespace detail {
/// The writers with the creation time given (local time fields), for tests.
std::int16_t writeRawLutProfileAt(std::FILE* file, bool xyz, const char* description, float whiteX,
                                  float whiteY, float whiteZ, const char* copyright, const std::tm& created);
} // namespace detail

} // namespace orvane
