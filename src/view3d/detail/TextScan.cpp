/*
 * Scans numbers, words and lines off the front of a string view, and loads files into strings.
 * Each scanner takes the view by reference and moves its start past what it consumed, so calls
 * chain without a separate position. scanNumber() and scanInt() work on a copy and store it back
 * on success alone, so after a failure another kind of scan can start at the same place.
 */
#include "view3d/detail/TextScan.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "foundation/Path.h"

namespace orvane::detail {

namespace {

// '\t' to '\r' includes the line ends, so number and word scans run on into the next line unless
// nextLine() cut the text first.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void skipBlanks(std::string_view& text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    text.remove_prefix(i);
}

// An optional sign after blanks; the text moves past both.
bool takeSign(std::string_view& text)
{
    skipBlanks(text);
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

} // namespace

bool scanNumber(std::string_view& text, double& value)
{
    std::string_view rest = text;
    const bool negative = takeSign(rest);
    // from_chars takes no sign of its own after ours.
    if (rest.empty() || rest.front() == '+' || rest.front() == '-') return false;
    double read = 0;
    const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), read);
    if (result.ec == std::errc::invalid_argument) return false;
    // A range error leaves `read` at 0, so infinity is put in here; result.ptr still points past
    // the number, and the scan goes on behind it.
    if (result.ec == std::errc::result_out_of_range) read = std::numeric_limits<double>::infinity();
    value = negative ? -read : read;
    text = rest.substr(std::size_t(result.ptr - rest.data()));
    return true;
}

int scanFloats(std::string_view& text, float* out, int count)
{
    int read = 0;
    for (; read < count; ++read) {
        double value = 0;
        if (!scanNumber(text, value)) break;
        out[read] = float(value);
    }
    return read;
}

bool scanInt(std::string_view& text, long& value)
{
    std::string_view rest = text;
    const bool negative = takeSign(rest);
    std::size_t i = 0;
    long read = 0;
    constexpr long kLimit = 0x7fffffffL;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
        // Clamping at each digit lets a long number be consumed whole. The limit plus one lets
        // "-2147483648" through, while "99999999999" ends as 2147483647 below.
        read = std::min(read * 10 + (rest[i] - '0'), kLimit + 1);
        ++i;
    }
    if (i == 0) return false;
    value = negative ? -read : std::min(read, kLimit);
    text = rest.substr(i);
    return true;
}

std::string_view nextWord(std::string_view& text, std::size_t limit)
{
    skipBlanks(text);
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    const std::string_view word = text.substr(0, std::min(end, limit));
    text.remove_prefix(end);
    return word;
}

// An empty line and the end of the text both return an empty view; test `text` before the call to
// tell them apart.
std::string_view nextLine(std::string_view& text)
{
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    const std::string_view line = text.substr(0, end);
    if (end < text.size()) {
        const bool cr = text[end] == '\r';
        ++end;
        if (cr && end < text.size() && text[end] == '\n') ++end;
    }
    text.remove_prefix(end);
    return line;
}

bool readFileText(const std::string& path, std::string& text, std::size_t limit)
{
    std::FILE* file = fileOpenUtf8(path.c_str(), "rb");
    if (!file) return false;
    text.clear();
    char buffer[65536];
    while (text.size() < limit) {
        // Asking for no more than the remainder keeps the result within `limit` exactly, even when
        // it is no multiple of the buffer.
        const std::size_t want = std::min(sizeof buffer, limit - text.size());
        const std::size_t got = std::fread(buffer, 1, want, file);
        if (got == 0) break;
        text.append(buffer, got);
    }
    std::fclose(file);
    return true;
}

} // namespace orvane::detail
