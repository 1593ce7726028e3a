#include "foundation/Base64.h"

#include <array>

#include "foundation/Constants.h"

namespace orvane {

namespace {

constexpr int kSkip = 64;
constexpr int kPad = -1;

std::array<int, 256> makeDecodingTable()
{
    std::array<int, 256> table{};
    table.fill(kSkip);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
    return table;
}

} // namespace

std::string base64Encode(std::string_view bytes)
{
    // Written in place, as the decoding is: markup nests encoded pieces, so
    // appending byte by byte cost every document a share of its time.
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    char* to = out.data();
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned group = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        *to++ = kBase64Alphabet[(group >> 18) & 63];
        *to++ = kBase64Alphabet[(group >> 12) & 63];
        *to++ = kBase64Alphabet[(group >> 6) & 63];
        *to++ = kBase64Alphabet[group & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned group = (at(i) << 16) | (two ? at(i + 1) << 8 : 0u);
        *to++ = kBase64Alphabet[(group >> 18) & 63];
        *to++ = kBase64Alphabet[(group >> 12) & 63];
        *to++ = two ? kBase64Alphabet[(group >> 6) & 63] : '=';
        *to++ = '=';
    }
    return out;
}

std::string base64Decode(std::string_view text)
{
    static const std::array<int, 256> table = makeDecodingTable();
    // Written in place: appending byte by byte was most of a long text's time.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    char* at = out.data();
    int values[4];
    int count = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        // Four characters of the alphabet where a group starts, as most
        // are: the group in one step.
        if (count == 0 && i + 4 <= text.size()) {
            const int a = table[bytes[i]], b = table[bytes[i + 1]], c = table[bytes[i + 2]], d = table[bytes[i + 3]];
            if ((a | b | c | d) < 64) {
                const unsigned group = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 |
                                       static_cast<unsigned>(c) << 6 | static_cast<unsigned>(d);
                *at++ = static_cast<char>((group >> 16) & 255);
                *at++ = static_cast<char>((group >> 8) & 255);
                *at++ = static_cast<char>(group & 255);
                i += 4;
                continue;
            }
        }
        const char c = text[i++];
        const int value = c == '=' ? kPad : table[static_cast<unsigned char>(c)];
        if (value == kSkip) continue;
        values[count++] = value;
        if (count < 4) continue;
        count = 0;
        // A "=" in the first two places leaves no byte to make: padding
        // after a complete group ("Zm9vYmFy====") ends the text, nothing more.
        if (values[0] == kPad || values[1] == kPad) break;
        const unsigned first = static_cast<unsigned>(values[0]), second = static_cast<unsigned>(values[1]);
        *at++ = static_cast<char>(((first << 2) | ((second >> 4) & 15)) & 255);
        if (values[2] == kPad) break;
        const unsigned third = static_cast<unsigned>(values[2]);
        *at++ = static_cast<char>(((second << 4) & 255) | ((third >> 2) & 63));
        if (values[3] == kPad) break;
        *at++ = static_cast<char>(((third << 6) | static_cast<unsigned>(values[3])) & 255);
    }
    out.resize(std::size_t(at - out.data()));
    return out;
}

} // namespace orvane
