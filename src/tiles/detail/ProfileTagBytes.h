#pragma once

#include <cstdint>
#include <vector>

namespace orvane::detail {

/// A tag as the profile manager hands it out (type head, words of the tags
/// it knows in host order), at most `limit` bytes; empty when absent or
/// unreadable, with the reading status in `status` (1 for absent).
std::vector<std::uint8_t> profileTagBytes(void* profile, std::uint32_t signature, int& status,
                                          std::uint32_t limit = ~std::uint32_t(0));

} // namespace orvane::detail
