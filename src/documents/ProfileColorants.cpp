/*
 * Turns the raw bytes of a profile's colorant tag into names and matches colorant names with an
 * image's channels. readColorantNames picks a parser by tag signature, and each parser holds the
 * tag's claimed count against its size before reading entries. orderChannelsByColorants works out
 * a channel number, a letter and a label per colorant. Nothing is kept between calls.
 */
#include "documents/ProfileColorants.h"

#include <algorithm>
#include <cctype>

namespace orvane {

namespace {

// Takes four letters plus the closing NUL and packs them first letter highest, so "ncl2" gives
// 0x6E636C32. The step through uint8_t keeps a negative char from spreading its sign bits.
constexpr std::uint32_t signatureOf(const char (&code)[5])
{
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
           std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

std::uint32_t readBigEndian16(const std::uint8_t* bytes) { return std::uint32_t(bytes[0]) << 8 | bytes[1]; }

// Skips zero bytes wherever they stand, so text after a zero is kept, unlike in terminatedName.
std::string nonZeroBytes(const std::uint8_t* field, std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        if (field[i] != 0) text += char(field[i]);
    return text;
}

std::string terminatedName(const std::uint8_t* field, std::size_t length)
{
    const std::uint8_t* end = std::find(field, field + length, std::uint8_t(0));
    return std::string(reinterpret_cast<const char*>(field), std::size_t(end - field));
}

// Colorant tables often carry catalogue paths ("Library/Colors.PANTONE 185 C").
std::string lastPathPart(const std::string& name)
{
    // A dot wins over a slash even when the slash comes later: "a.b/c" gives "b/c".
    std::size_t cut = name.rfind('.');
    if (cut == std::string::npos) cut = name.rfind('/');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Counts come from the profile: in 64 bits they cannot wrap, and each is
// held against the bytes the tag has.
std::optional<std::vector<std::string>> namedColorNames(const std::uint8_t* tag, std::size_t size)
{
    constexpr std::size_t kEntries = 84;
    if (size < kEntries) return std::nullopt;
    const std::uint64_t count = readBigEndian32(tag + 12);
    const std::uint64_t deviceCount = readBigEndian32(tag + 16);
    // An entry is a 32-byte root name, three 16-bit connection space values and one 16-bit value
    // per device channel: 46 bytes for four channels.
    const std::uint64_t stride = 38 + 2 * deviceCount;
    // Dividing the room left avoids a product that could overflow. With 176 bytes and a stride of
    // 46, 92 / 46 allows two entries, so a count of 3 is refused.
    if (count > (size - kEntries) / stride) return std::nullopt;
    const std::string prefix = nonZeroBytes(tag + 20, 32), suffix = nonZeroBytes(tag + 52, 32);
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < count; ++i)
        names.push_back(prefix + nonZeroBytes(tag + kEntries + i * stride, 32) + suffix);
    return names;
}

std::optional<std::vector<std::string>> colorantTableNames(const std::uint8_t* tag, std::size_t size)
{
    constexpr std::size_t kEntries = 12, kStride = 38;
    if (size < kEntries) return std::nullopt;
    const std::uint64_t count = readBigEndian32(tag + 8);
    if (count > (size - kEntries) / kStride) return std::nullopt;
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < count; ++i)
        names.push_back(lastPathPart(terminatedName(tag + kEntries + i * kStride, 32)));
    return names;
}

} // namespace

std::uint32_t readBigEndian32(const std::uint8_t* bytes)
{
    return readBigEndian16(bytes) << 16 | readBigEndian16(bytes + 2);
}

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    // The size test comes first because this form of std::equal reads as many characters from b as
    // a has. The unsigned char cast is needed since tolower is undefined for most negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> defaultColorantNames(int count)
{
    static const char* const kNames[] = {"Cyan", "Magenta", "Yellow", "Black", "Color5", "Color6", "Color7", "Color8"};
    std::vector<std::string> names;
    for (int i = 0; i < std::min(count, 8); ++i) names.emplace_back(kNames[i]);
    return names;
}

std::optional<std::vector<std::string>> readColorantNames(std::uint32_t signature, const std::uint8_t* tag,
                                                          std::size_t size)
{
    if (!tag) return std::nullopt;
    if (signature == signatureOf("ncl2")) return namedColorNames(tag, size);
    if (signature == signatureOf("clrt")) return colorantTableNames(tag, size);
    return std::nullopt;
}

ChannelOrder orderChannelsByColorants(const std::vector<std::string>& channelNames,
                                      const std::vector<std::string>& colorants)
{
    ChannelOrder order;
    // Channels Cyan, Magenta against colorants magenta, Orange, cyan give the map 1, 2, 0 and the
    // text "bca", with Orange (index 1) unmatched.
    auto next = std::int32_t(channelNames.size());
    for (std::size_t i = 0; i < colorants.size(); ++i) {
        const auto match = std::find_if(channelNames.begin(), channelNames.end(),
                                        [&](const std::string& name) { return equalsIgnoreCase(name, colorants[i]); });
        if (match != channelNames.end()) {
            order.orderMap.push_back(std::int32_t(match - channelNames.begin()));
        } else {
            order.unmatchedColorants.push_back(std::int32_t(i));
            order.orderMap.push_back(next++);
        }
    }
    for (std::size_t i = 0; i < colorants.size(); ++i) {
        order.indexList.push_back(std::int32_t(i));
        const std::int32_t k = order.orderMap[i];
        order.orderText += char('a' + k);
        // An unmatched colorant can still leave this true: channel Cyan against colorants Cyan,
        // Orange maps to 0, 1.
        if (k != std::int32_t(i)) order.identity = false;
        order.names.push_back(std::size_t(k) < channelNames.size() ? channelNames[std::size_t(k)]
                                                                   : "unused (" + colorants[i] + ")");
    }
    return order;
}

} // namespace orvane
