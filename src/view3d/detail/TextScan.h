#pragma once

// Reading the text files of the 3D assets as the C library's "%f", "%d" and
// "%s" scans would, but bounded and always in the "C" locale: a scan never
// reads past its text, and a number that is not there leaves the value alone.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::detail {

/// Blanks and line ends skipped, then a sign and the longest number.
/// False, the text unchanged, when no number starts there. "inf", "nan"
/// and numbers out of a double's range read as non-finite values.
bool scanNumber(std::string_view& text, double& value);
/// Up to `count` numbers in a row; how many were read (the rest of `out`
/// is untouched).
int scanFloats(std::string_view& text, float* out, int count);
/// A decimal integer; false when none. Values beyond 32 bits saturate.
bool scanInt(std::string_view& text, long& value);
/// The next blank-separated word, at most `limit` bytes of it (the rest of a
/// longer word is skipped); empty at the end.
std::string_view nextWord(std::string_view& text, std::size_t limit = 1023);
/// The text up to and without the next line end ("\n", "\r\n" or "\r"),
/// which is consumed.
std::string_view nextLine(std::string_view& text);
/// At most `limit` bytes of a file; false when it does not open.
bool readFileText(const std::string& path, std::string& text, std::size_t limit);

} // namespace orvane::detail
