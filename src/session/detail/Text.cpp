#include "session/detail/Text.h"

#include <charconv>
#include <locale>
#include <sstream>

namespace orvane::session_detail {

std::string streamNumber(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

double parseDouble(std::string_view text, std::size_t* used)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    std::size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0.0;
    // from_chars takes no sign of its own and reads in the "C" locale.
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::invalid_argument) {
        if (used) *used = 0;
        return 0.0;
    }
    (void)start;
    if (used) *used = std::size_t(end - text.data());
    return negative ? -value : value;
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

} // namespace orvane::session_detail
