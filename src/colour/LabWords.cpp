/*
 * Converts Lab numbers to and from 16-bit words through one table of scales, so the two encodings
 * differ in scaleOf and nowhere else. Encoding clamps to the range of the encoding, scales and
 * rounds; decoding only divides.
 */
#include "colour/LabWords.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

#include "colour/ProfileManager.h"
#include "foundation/Folders.h"

namespace orvane {

namespace {

// Words per unit and the largest a or b each encoding holds.
struct Scale {
    double lightness, ab, abMax, lMax;
};

Scale scaleOf(LabEncoding encoding)
{
    // Version 2 reaches past the nominal range: the full word stands for L 100.39 or for an a or b
    // of 127.996.
    if (encoding == LabEncoding::v2) return {652.8, 256.0, 65535.0 / 256.0 - 128.0, 65535.0 / 652.8};
    return {655.35, 257.0, 127.0, 100.0};
}

std::uint16_t word(double v)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    if (!(v > 0.0)) return 0;
    if (v >= 65535.0) return 65535;
    return std::uint16_t(std::floor(v + 0.5));
}

} // namespace

LabEncoding labEncodingOf(std::uint32_t pixelFormat)
{
    return T_COLORSPACE(pixelFormat) == PT_LabV2 ? LabEncoding::v2 : LabEncoding::v4;
}

LabEncoding engineLabEncoding() { return labEncodingOf(profilePixelFormat(fourCharCode("Lab "))); }

std::uint16_t encodeLabL(double L, LabEncoding encoding)
{
    const Scale s = scaleOf(encoding);
    return word(std::clamp(L, 0.0, s.lMax) * s.lightness);
}

std::uint16_t encodeLabAB(double ab, LabEncoding encoding)
{
    const Scale s = scaleOf(encoding);
    // The offset of 128 makes the word unsigned: -128 becomes 0.
    return word((std::clamp(ab, -128.0, s.abMax) + 128.0) * s.ab);
}

std::array<std::uint16_t, 3> encodeLab16(const float lab[3], LabEncoding encoding)
{
    return {encodeLabL(lab[0], encoding), encodeLabAB(lab[1], encoding), encodeLabAB(lab[2], encoding)};
}

std::array<float, 3> decodeLab16(const std::uint16_t words[3], LabEncoding encoding)
{
    const Scale s = scaleOf(encoding);
    return {float(words[0] / s.lightness), float(words[1] / s.ab - 128.0), float(words[2] / s.ab - 128.0)};
}

} // namespace orvane
