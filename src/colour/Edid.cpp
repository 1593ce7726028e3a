/*
 * Validates one 128-byte block before reading anything from it, then takes the identity numbers
 * from fixed offsets and walks the four descriptor blocks in order for name texts. The outputs are
 * cleared first, so a rejected block leaves no stale values behind. Texts are joined directly in
 * the caller's buffer, so the order of the descriptors decides the order of the words.
 */
#include "colour/Edid.h"

#include <cstring>

namespace orvane {
namespace {

constexpr std::uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int kDescriptorStart[4] = {54, 72, 90, 108};
constexpr std::uint8_t kMonitorNameTag = 0xFC;
constexpr std::uint8_t kUnspecifiedTextTag = 0xFE;

/// Appends the up to 13 text bytes of a descriptor, ending at the first line
/// feed, the way the padding after a name starts with one.
void appendText(char* name, const std::uint8_t* descriptor)
{
    // Starts at the present end of the name, so a second text continues the first with no
    // separator.
    std::size_t length = std::strlen(name);
    for (int i = 5; i < 18; ++i) {
        if (descriptor[i] == 0x0A || descriptor[i] == 0) break;
        name[length++] = char(descriptor[i]);
    }
    name[length] = '\0';
}

} // namespace

int decodeEDID(const std::uint8_t* edid, char* name, std::int32_t* vendorProduct, std::int32_t* serial)
{
    name[0] = '\0';
    *vendorProduct = 0;
    *serial = 0;

    // The eight-bit sum wraps, and a valid block adds up to 0 with its checksum byte included.
    std::uint8_t sum = 0;
    for (int i = 0; i < 128; ++i) sum = std::uint8_t(sum + edid[i]);
    if (sum != 0 || std::memcmp(edid, kHeader, sizeof kHeader) != 0) return -1;

    *vendorProduct = std::int32_t((std::uint32_t(edid[9]) << 24) | (std::uint32_t(edid[8]) << 16) |
                                  (std::uint32_t(edid[11]) << 8) | std::uint32_t(edid[10]));
    *serial = std::int32_t(std::uint32_t(edid[12]) | (std::uint32_t(edid[13]) << 8) |
                           (std::uint32_t(edid[14]) << 16) | (std::uint32_t(edid[15]) << 24));

    bool monitorNameSeen = false;
    for (int start : kDescriptorStart) {
        const std::uint8_t* block = edid + start;
        if (block[0] != 0 || block[1] != 0 || block[2] != 0) continue; // a detailed timing
        if (block[3] == kMonitorNameTag) {
            appendText(name, block);
            // From here on 0xFE texts are skipped, while one already appended stays in front.
            monitorNameSeen = true;
        } else if (block[3] == kUnspecifiedTextTag && !monitorNameSeen) {
            appendText(name, block);
        }
    }
    return 0;
}

} // namespace orvane
