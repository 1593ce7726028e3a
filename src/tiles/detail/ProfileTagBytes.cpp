/*
 * Reads a profile tag in two passes, one for its size and one for its bytes.
 */
#include "tiles/detail/ProfileTagBytes.h"

#include <algorithm>

#include "colour/ProfileManager.h"

namespace orvane::detail {

std::vector<std::uint8_t> profileTagBytes(void* profile, std::uint32_t signature, int& status, std::uint32_t limit)
{
    std::uint16_t present = 0;
    cmHasTag(profile, signature, &present);
    std::uint32_t size = 0;
    status = 0;
    if (!present || (status = cmReadTag(profile, signature, &size, nullptr)) != 0 || size == 0) {
        // No read failed here: the tag is absent or empty, and both give 1.
        if (status == 0) status = 1;
        return {};
    }
    std::vector<std::uint8_t> bytes(std::min(size, limit));
    std::uint32_t room = std::uint32_t(bytes.size());
    if ((status = cmReadTag(profile, signature, &room, bytes.data())) != 0) return {};
    // Trims to the size the second read reports; a larger one cannot grow the buffer.
    bytes.resize(std::min<std::size_t>(room, bytes.size()));
    return bytes;
}

} // namespace orvane::detail
