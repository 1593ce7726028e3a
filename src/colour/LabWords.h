#pragma once

// CIE Lab in 16-bit words, as the transform that reads them takes them.
// lcms2 knows two encodings: version 2 (its PT_LabV2: L 100 is 0xFF00, a and
// b 0 are 0x8000, 256 words a unit), which the engine's own Lab transforms
// read (profilePixelFormat), and version 4 (PT_Lab: L 100 is 0xFFFF, a and b
// 0 are 0x8080, 257 words a unit). Numbers round to the nearest word, as
// lcms2's cmsFloat2LabEncoded and cmsFloat2LabEncodedV2 do, and are held to
// what the encoding can hold; what is no number gives 0.
//
// Threads: any.

#include <array>
#include <cstdint>

namespace orvane {

enum class LabEncoding { v2, v4 };

/// The encoding a transform of that lcms2 pixel format reads or writes
/// its Lab in: v2 for PT_LabV2, v4 for any other.
LabEncoding labEncodingOf(std::uint32_t pixelFormat);
/// The encoding of the engine's Lab transforms (the profile manager's and
/// the transform chains').
LabEncoding engineLabEncoding();

std::uint16_t encodeLabL(double L, LabEncoding encoding);
std::uint16_t encodeLabAB(double ab, LabEncoding encoding);
std::array<std::uint16_t, 3> encodeLab16(const float lab[3], LabEncoding encoding);
/// The Lab of three words of that encoding.
std::array<float, 3> decodeLab16(const std::uint16_t words[3], LabEncoding encoding);

} // namespace orvane
