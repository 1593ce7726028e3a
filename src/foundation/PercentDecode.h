#pragma once

#include <string>
#include <string_view>

namespace orvane {

/// Percent-decoding of a URL part: "%hh" (either case) becomes its byte;
/// malformed escapes stay as they are.
std::string percentDecode(std::string_view text);

} // namespace orvane
