#pragma once

#include <string>
#include <string_view>

namespace orvane::session_detail {

/// A number as a default output stream writes it: six significant digits,
/// the shorter of fixed and exponent form, always in the "C" locale.
std::string streamNumber(double value);
/// The standard text-to-double reading: leading blanks, then the longest
/// number that follows; 0 when none. `used` gets the characters consumed.
double parseDouble(std::string_view text, std::size_t* used = nullptr);
std::string lowerAscii(std::string_view text);

} // namespace orvane::session_detail
