#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

/// The pieces between `delimiter`s, the way a line reader cuts lines: "a;;b"
/// gives an empty middle piece, a trailing delimiter no empty last piece, ""
/// no piece at all.
std::vector<std::string> splitString(const std::string& text, char delimiter);
/// Appends the pieces to `pieces`.
void splitStringInto(const std::string& text, char delimiter, std::vector<std::string>& pieces);
/// The same cut as splitString.
std::vector<std::string> splitByChar(const std::string& text, char separator);
/// The toolkit's name for the same cut.
inline std::vector<std::string> splitStringToVector(const std::string& text, char delimiter)
{
    return splitString(text, delimiter);
}
inline void splitStringToVector(const std::string& text, char delimiter, std::vector<std::string>& pieces)
{
    splitStringInto(text, delimiter, pieces);
}

/// The characters of a decimal number, wherever they stand: a sign only as the
/// very first character, the first ".", every digit.
std::string keepNumberChars(std::string_view text);
/// As keepNumberChars without the dot.
std::string keepIntegerChars(std::string_view text);

/// Numbers typed by users or sent by the server: everything that is not part of
/// a number is dropped first ("1,5" is 15, "1e3" is 13); nothing kept gives 0.
/// Always read in the "C" locale.
float toFloat(const std::string& text);
int toInt(const std::string& text);

/// `value` cut toward zero to `decimals` (0 to 4; other counts leave it uncut),
/// then written like a default text stream: six significant digits, no
/// trailing zeros, exponent form from a million. "C" locale.
std::string floatToString(float value, int decimals);
/// As a C++ stream writes it by default (six significant digits), "C" locale.
std::string defaultStreamFormat(double value);
/// The cut value itself; one decimal reads the tenth digit with a little
/// headroom, so 2.3 stays 2.3.
float truncateDecimals(float value, int decimals);

/// Cut toward zero to an int as a C cast would, but defined for every value:
/// NaN gives 0, values beyond int's range the nearest end.
int truncToInt(double value);

/// The number at the start of `text` as the C library's atof (or, with
/// `integer`, atoi) reads it: blanks, a sign, then the longest number, always
/// in the "C" locale; 0 when there is none. Infinite and NaN readings count
/// as 0, a value too big for a double is the largest one, too small 0.
/// Integers stop growing at 2^40; truncToInt cuts them to an int.
double leadingNumber(std::string_view text, bool integer);
/// atoi's reading, saturating at the int range: "12.9" is 12, "x" 0.
int leadingInt(std::string_view text);

std::string intToString(int value);
std::u16string intToWideString(int value);

/// Every character of `set` in `text` becomes `replacement`.
std::string replaceChars(const std::string& text, const char* set, char replacement);
std::string caretsToSpaces(const std::string& text);
std::string spacesToCarets(const std::string& text);
/// Quotes become "`", "," and "+" become "_", "=" and "&" become "-".
std::string sanitizeName(const std::string& text);

std::string concatString(const std::string& a, const std::string& b);

/// GCC 12's optimiser misreads std::string's inlined copy where it sees the
/// constants on both sides: a literal assigned to a string, or a literal put
/// before a temporary string, warn falsely (-Wrestrict) at -O3. These two are
/// compiled out of line, so a caller's constants never reach that copy:
/// assignText(label.y, "0") in place of label.y = "0", and
/// joinText({"[", name, "]"}) in place of "[" + name + "]".
void assignText(std::string& text, std::string_view value);
std::string joinText(std::initializer_list<std::string_view> parts);
bool stringEquals(const std::string& a, const std::string& b);

/// Local time now as "YYYY-MM-DD HH:MM:SS".
std::string currentTimeStamp();

} // namespace orvane
