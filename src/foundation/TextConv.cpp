#include "foundation/TextConv.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <ctime>
#include <limits>
#include <locale>
#include <sstream>

#include "foundation/TimeText.h"

namespace orvane {

void splitStringInto(const std::string& text, char delimiter, std::vector<std::string>& pieces)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string> splitString(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    splitStringInto(text, delimiter, pieces);
    return pieces;
}

std::vector<std::string> splitByChar(const std::string& text, char separator) { return splitString(text, separator); }

namespace {

std::string keepChars(std::string_view text, bool keepDot)
{
    std::string kept;
    bool dotKept = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '-' || c == '+') && i == 0) {
            kept += c;
        } else if (c == '.' && keepDot && !dotKept) {
            kept += c;
            dotKept = true;
        } else if (c >= '0' && c <= '9') {
            kept += c;
        }
    }
    return kept;
}

bool isLoneMark(const std::string& text)
{
    return text.size() == 1 && (text[0] == '-' || text[0] == '+' || text[0] == '.');
}

// from_chars takes no "+" and is locale-free, which strtod/atof are not.
std::string_view withoutPlus(const std::string& text)
{
    std::string_view view = text;
    if (!view.empty() && view.front() == '+') view.remove_prefix(1);
    return view;
}

bool negative(std::string_view text) { return !text.empty() && text.front() == '-'; }

// Decimal digits before the dot that are not all zero: the value was too big
// rather than too small.
bool hasWholeDigits(std::string_view text)
{
    for (char c : text) {
        if (c == '.') return false;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

constexpr float kPowersOfTen[] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};

// Every float of 2^23 or more is whole: nothing to cut. Scaling one could
// only overflow to infinity (FLT_MAX x 100) or round it off. Below that the
// cut stays in float, as callers expect: in double, 0.7 cut to one decimal
// would come out as 0.6.
constexpr float kWholeFloats = 8388608.0f;

float cutDecimals(float value, int decimals)
{
    if (decimals == 0) return std::trunc(value);
    if (decimals < 1 || decimals > 4) return value;
    if (std::fabs(value) >= kWholeFloats) return value;
    const float scale = kPowersOfTen[decimals];
    return std::trunc(value * scale) / scale;
}

// Half-way between FLT_MAX and 2^128: a double from here on rounds to a
// float infinity, anything below it to FLT_MAX at most.
constexpr double kFloatOverflow = 0x1.ffffffp127;

} // namespace

std::string keepNumberChars(std::string_view text) { return keepChars(text, true); }

std::string keepIntegerChars(std::string_view text) { return keepChars(text, false); }

float toFloat(const std::string& text)
{
    std::string kept = keepNumberChars(text);
    if (kept.empty() || isLoneMark(kept)) return 0.0f;
    if (kept.back() == '.') kept.pop_back();
    const std::string_view number = withoutPlus(kept);
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        value = hasWholeDigits(number) ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative(number)) value = -value;
    } else if (error != std::errc()) {
        return 0.0f;
    }
    const double magnitude = std::fabs(value);
    if (magnitude > std::numeric_limits<float>::max()) {
        const float limit = magnitude >= kFloatOverflow ? std::numeric_limits<float>::infinity()
                                                        : std::numeric_limits<float>::max();
        return value < 0 ? -limit : limit;
    }
    return static_cast<float>(value);
}

int leadingInt(std::string_view text) { return truncToInt(leadingNumber(text, true)); }

int toInt(const std::string& text)
{
    const std::string kept = keepIntegerChars(text);
    if (kept.empty() || isLoneMark(kept)) return 0;
    const std::string_view number = withoutPlus(kept);
    int value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        return negative(number) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return error == std::errc() ? value : 0;
}

std::string floatToString(float value, int decimals)
{
    // + 0.0f: a cut of -0.4 is -0, which a reader should see as "0".
    const float cut = cutDecimals(value, decimals) + 0.0f;
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, cut, std::chars_format::general, 6);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

float truncateDecimals(float value, int decimals)
{
    if (decimals != 1) return cutDecimals(value, decimals);
    const float whole = std::trunc(value);
    // The small lift keeps 2.3 (stored as 2.2999999) from losing its tenth.
    const double tenths = std::trunc((static_cast<double>(value) + 0.00001) * 10.0);
    if (!(std::fabs(tenths) < 1e15)) return whole; // no tenth digit left in a float that large
    const int digit = static_cast<int>(static_cast<long long>(tenths) % 10);
    constexpr float kTenth[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    if (digit <= 0) return whole;
    return whole + kTenth[digit];
}

std::string intToString(int value) { return std::to_string(value); }

std::u16string intToWideString(int value)
{
    const std::string narrow = std::to_string(value);
    return std::u16string(narrow.begin(), narrow.end());
}

std::string replaceChars(const std::string& text, const char* set, char replacement)
{
    std::string result = text;
    if (!set) return result;
    for (const char* s = set; *s; ++s)
        for (char& c : result)
            if (c == *s) c = replacement;
    return result;
}

std::string caretsToSpaces(const std::string& text) { return replaceChars(text, "^", ' '); }

std::string spacesToCarets(const std::string& text) { return replaceChars(text, " ", '^'); }

std::string sanitizeName(const std::string& text)
{
    std::string result = replaceChars(text, "\"'", '`');
    result = replaceChars(result, ",+", '_');
    return replaceChars(result, "=&", '-');
}

std::string concatString(const std::string& a, const std::string& b) { return a + b; }

void assignText(std::string& text, std::string_view value) { text.assign(value.data(), value.size()); }

std::string joinText(std::initializer_list<std::string_view> parts)
{
    std::size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string joined;
    joined.reserve(size);
    for (std::string_view part : parts) joined.append(part.data(), part.size());
    return joined;
}

bool stringEquals(const std::string& a, const std::string& b) { return a == b; }

std::string currentTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return spaceTimeStamp(local);
}

double leadingNumber(std::string_view text, bool integer)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (integer) {
        // atoi's digits, saturating instead of overflowing.
        std::int64_t value = 0;
        for (const char* p = first; p < last && *p >= '0' && *p <= '9'; ++p)
            value = std::min<std::int64_t>(value * 10 + (*p - '0'), std::int64_t(1) << 40);
        return double(negative ? -value : value);
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too big ("1e400") or too small ("1e-400"): only the C library says which.
        static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
        value = cLocale ? ::strtod_l(std::string(first, result.ptr).c_str(), nullptr, cLocale) : 0.0;
        if (std::isinf(value)) value = std::numeric_limits<double>::max();
    } else if (result.ec != std::errc() || !std::isfinite(value)) {
        value = 0;
    }
    return negative ? -value : value;
}

int truncToInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

std::string defaultStreamFormat(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

} // namespace orvane
