#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

/// The MD5 digest (RFC 1321) of `bytes` into `digest`; false, with `digest`
/// zeroed, when the crypto library offers no MD5 (a FIPS-only OpenSSL, say).
bool md5Digest(std::string_view bytes, std::uint8_t digest[16]);

/// The MD5 digest of `text` as 32 lower-case hex digits; "" when the crypto
/// library offers no MD5.
std::string md5Hex(std::string_view text);

} // namespace orvane
