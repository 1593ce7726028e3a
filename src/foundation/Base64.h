#pragma once

#include <string>
#include <string_view>

namespace orvane {

/// Standard base64 (RFC 4648) with "=" padding and no line breaks.
std::string base64Encode(std::string_view bytes);
/// Decodes leniently: bytes outside the alphabet (line ends, spaces, bytes
/// above 0x7F) are skipped, an incomplete last group is dropped and decoding
/// stops at the first "=" that ends a group. Never fails.
std::string base64Decode(std::string_view text);

} // namespace orvane
