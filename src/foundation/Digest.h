#pragma once

#include <string>
#include <string_view>

namespace orvane {

/// The MD5 digest of `text` as 32 lower-case hex digits; "" when the crypto
/// library offers no MD5 (a FIPS-only OpenSSL, say).
std::string md5Hex(std::string_view text);

} // namespace orvane
