/*
 * Decodes in a single left-to-right pass that never rereads its own output, so "%2541" becomes
 * "%41", not "A".
 */
#include "foundation/PercentDecode.h"

namespace orvane {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the "%", so a trailing "%4" is copied unchanged.
        const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            // The loop's own ++i skips the third character.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace orvane
