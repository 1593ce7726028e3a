#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

/// Lower-cases ASCII letters only, as the address rules do.
inline std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

inline bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

/// A stored list's one-line text: the entries joined by "|".
inline std::string joinStoredList(const std::vector<std::string>& list)
{
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += '|';
        out += list[i];
    }
    return out;
}

} // namespace orvane
