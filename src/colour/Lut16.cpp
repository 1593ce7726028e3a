/*
 * Turns the bytes of an ICC lookup table tag into a Lut16 record and back into tag bytes. parseLut
 * reads the 8-bit or the 16-bit layout and checks that the counts in the header fit the given
 * bytes before it allocates the tables. serializeLut16 writes the 16-bit layout whatever was read,
 * so a table that came in as 'mft1' leaves as 'mft2'. Both size the grid with gridCount and keep
 * the same table order: input curves, grid, output curves.
 */
#include "colour/Lut16.h"

#include <cstring>

#include "colour/detail/Lcms.h"

namespace orvane {

using detail::getBE16;
using detail::getBE32;
using detail::putBE16;
using detail::putBE32;

namespace {
// Channel and grid limits of ICC.1 lut tables; they also bound the allocation.
constexpr int kMaxChannels = 15;

// Sets count to outputs * points^inputs and fails once it passes 2^26; 33 points, 3 inputs and 3
// outputs give 3 * 35937 = 107811. The test sits inside the loop because 255^15 would wrap, while
// a product tested after each factor stays below 2^34.
bool gridCount(int points, int inputs, int outputs, std::size_t& count)
{
    count = std::size_t(outputs);
    for (int i = 0; i < inputs; ++i) {
        count *= std::size_t(points);
        if (count > (std::size_t(1) << 26)) return false;
    }
    return true;
}
} // namespace

std::optional<Lut16> parseLut(const std::uint8_t* bytes, std::size_t size)
{
    if (!bytes || size < 48) return std::nullopt;
    const bool wide = std::memcmp(bytes, "mft2", 4) == 0;
    if (!wide && std::memcmp(bytes, "mft1", 4) != 0) return std::nullopt;
    Lut16 lut;
    lut.inputChannels = bytes[8];
    lut.outputChannels = bytes[9];
    lut.gridPoints = bytes[10];
    if (lut.inputChannels < 1 || lut.inputChannels > kMaxChannels || lut.outputChannels < 1 ||
        lut.outputChannels > kMaxChannels || lut.gridPoints < 2)
        return std::nullopt;
    for (int i = 0; i < 9; ++i) lut.matrix[i] = std::int32_t(getBE32(bytes + 12 + 4 * i));
    std::size_t at = 48;
    const std::size_t unit = wide ? 2 : 1;
    if (wide) {
        if (size < 52) return std::nullopt;
        lut.inputEntries = getBE16(bytes + 48);
        lut.outputEntries = getBE16(bytes + 50);
        at = 52;
        if (lut.inputEntries < 2 || lut.outputEntries < 2) return std::nullopt;
    } else {
        lut.inputEntries = lut.outputEntries = 256;
    }
    std::size_t cells = 0;
    if (!gridCount(lut.gridPoints, lut.inputChannels, lut.outputChannels, cells)) return std::nullopt;
    // An 'mft1' table with 33 points, 3 inputs and 3 outputs needs 48 + 768 + 107811 + 768 =
    // 109395 bytes. The reads below have no bounds check of their own and rely on this test;
    // surplus bytes at the end are accepted.
    const std::size_t need = at + unit * (std::size_t(lut.inputEntries) * lut.inputChannels + cells +
                                          std::size_t(lut.outputEntries) * lut.outputChannels);
    if (need > size) return std::nullopt;

    // The factor 257 maps 0 to 0 and 255 to 65535, so both ends of the range stay exact. Each call
    // moves pos on, so the loops below must run in file order.
    auto value = [&](std::size_t& pos) -> std::uint16_t {
        std::uint16_t v = wide ? getBE16(bytes + pos) : std::uint16_t(bytes[pos] * 257);
        pos += unit;
        return v;
    };
    lut.inputCurves.assign(lut.inputChannels, std::vector<std::uint16_t>(lut.inputEntries));
    for (auto& curve : lut.inputCurves)
        for (auto& v : curve) v = value(at);
    lut.grid.resize(cells);
    for (auto& v : lut.grid) v = value(at);
    lut.outputCurves.assign(lut.outputChannels, std::vector<std::uint16_t>(lut.outputEntries));
    for (auto& curve : lut.outputCurves)
        for (auto& v : curve) v = value(at);
    lut.flags = kLutHasInputCurves;
    return lut;
}

std::vector<std::uint8_t> serializeLut16(const Lut16& lut)
{
    std::size_t cells = 0;
    if (lut.inputChannels < 1 || lut.inputChannels > kMaxChannels || lut.outputChannels < 1 ||
        lut.outputChannels > kMaxChannels || lut.gridPoints < 2 || lut.gridPoints > 255 ||
        lut.inputEntries < 2 || lut.inputEntries > 4096 || lut.outputEntries < 2 || lut.outputEntries > 4096 ||
        !gridCount(lut.gridPoints, lut.inputChannels, lut.outputChannels, cells) || lut.grid.size() != cells ||
        lut.inputCurves.size() != std::size_t(lut.inputChannels) ||
        lut.outputCurves.size() != std::size_t(lut.outputChannels))
        return {};
    // The buffer is sized from the counts but filled by walking the vectors, so a curve longer
    // than its count would write past the end.
    for (const auto& c : lut.inputCurves)
        if (c.size() != std::size_t(lut.inputEntries)) return {};
    for (const auto& c : lut.outputCurves)
        if (c.size() != std::size_t(lut.outputEntries)) return {};

    // Bytes 4 to 7 and byte 11 are reserved in the format and keep the zeros the vector starts
    // with.
    std::vector<std::uint8_t> out(52 + 2 * (std::size_t(lut.inputEntries) * lut.inputChannels + cells +
                                            std::size_t(lut.outputEntries) * lut.outputChannels));
    std::memcpy(out.data(), "mft2", 4);
    out[8] = std::uint8_t(lut.inputChannels);
    out[9] = std::uint8_t(lut.outputChannels);
    out[10] = std::uint8_t(lut.gridPoints);
    for (int i = 0; i < 9; ++i) putBE32(&out[12 + 4 * i], std::uint32_t(lut.matrix[i]));
    putBE16(&out[48], std::uint16_t(lut.inputEntries));
    putBE16(&out[50], std::uint16_t(lut.outputEntries));
    std::size_t at = 52;
    for (const auto& c : lut.inputCurves)
        for (std::uint16_t v : c) putBE16(&out[at], v), at += 2;
    for (std::uint16_t v : lut.grid) putBE16(&out[at], v), at += 2;
    for (const auto& c : lut.outputCurves)
        for (std::uint16_t v : c) putBE16(&out[at], v), at += 2;
    return out;
}

} // namespace orvane
