/*
 * Turns short asset texts into numbers, words and lists, using the TextScan scanners. The readers
 * take their view by value, so the caller's view stays where it was, while the two helpers advance
 * the view they are handed. A non-finite number falls back to the default of its place and does
 * not end the scan; a missing number does.
 */
#include "view3d/detail/AssetText.h"

#include <cmath>
#include <cstdio>

#include "view3d/detail/TextScan.h"

namespace orvane::detail {

namespace {

/// The next line of the text, at most `limit` bytes of it.
std::string_view boundedLine(std::string_view& text, std::size_t limit)
{
    std::string_view line = nextLine(text);
    // The whole line has left `text` even when the result is cut, so the tail of an overlong line
    // is not read as the next line.
    return line.substr(0, limit);
}

// `count` must not exceed 8, the size of `read`. "nan 3" keeps places[0] and still sets places[1];
// "x 3" sets nothing.
void readFinite(std::string_view& text, float* places, int count)
{
    float read[8];
    const int n = scanFloats(text, read, count);
    for (int i = 0; i < n; ++i)
        if (std::isfinite(read[i])) places[i] = read[i];
}

} // namespace

FinishParams readFinishParams(std::string_view text)
{
    FinishParams params;
    std::string_view first = boundedLine(text, 511);
    params.brdf = std::string(nextWord(first, 511));
    float ab[2] = {1, 1};
    readFinite(first, ab, 2);
    params.a = ab[0];
    params.b = ab[1];
    std::string_view second = boundedLine(text, 255);
    float gloss[3] = {1, 0, 0};
    readFinite(second, gloss, 3);
    params.transparency = gloss[0];
    params.gloss = gloss[1];
    params.definition = gloss[2];
    return params;
}

int readTuneParams(std::string_view text, std::array<float, 4>& tune, std::array<float, 4>& foil)
{
    float read[8];
    const int n = scanFloats(text, read, 8);
    for (int i = 0; i < n; ++i) {
        // Both sets share the four defaults: a non-finite sixth number (i = 5) puts
        // kDefaultTune[1], 2.0, into foil[1].
        const float value = std::isfinite(read[i]) ? read[i] : kDefaultTune[std::size_t(i % 4)];
        (i < 4 ? tune[std::size_t(i)] : foil[std::size_t(i - 4)]) = value;
    }
    return n;
}

std::array<float, 2> readLayerParams(std::string_view text)
{
    float params[2] = {1, 1};
    readFinite(text, params, 2);
    return {params[0], params[1]};
}

std::string firstWord(std::string_view text) { return std::string(nextWord(text, 255)); }

KeyState readQuotedList(std::string_view text, std::string_view key, std::vector<std::string>& entries)
{
    entries.clear();
    std::string opening(key);
    opening += "=\"";
    const std::size_t at = text.find(opening);
    if (at == std::string_view::npos) return KeyState::missing;
    const std::size_t start = at + opening.size();
    const std::size_t end = text.find('"', start);
    if (end == std::string_view::npos) return KeyState::unterminated;
    std::string_view value = text.substr(start, end - start);
    // An empty value gives one empty entry and "a,,b" gives three. After the last comma `comma` is
    // npos, so the minimum below still cuts that entry at 1023 bytes.
    while (entries.size() < 4096) {
        const std::size_t comma = value.find(',');
        entries.emplace_back(value.substr(0, std::min<std::size_t>(comma, 1023)));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return KeyState::found;
}

std::string generalNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

} // namespace orvane::detail
