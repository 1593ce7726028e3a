#pragma once

// The small text files the object view reads from the asset database and
// the label folders: a finish's "params.txt", an environment's
// "tunefx.txt", a BRDF layer's "params.txt", digest files and the keys of
// "ImageProperties.xml". Every reader is bounded (lines, words and lists
// are cut at fixed lengths) and gives a place its default where the text
// holds no finite number. Plain functions; any thread.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::detail {

struct FinishParams {
    std::string brdf;
    float a = 1, b = 1;
    float transparency = 1, gloss = 0, definition = 0;
};

/// Line 1 (at most 511 characters): the BRDF name, a and b; line 2 (at
/// most 255): transparency, gloss, definition.
FinishParams readFinishParams(std::string_view text);

/// The tune sets of a missing "tunefx.txt".
inline constexpr std::array<float, 4> kDefaultTune{-0.1f, 2.0f, -0.1f, 2.0f};
/// Eight numbers: four into `tune`, four into `foil`; a shorter text leaves
/// the rest as they are; how many places were read.
int readTuneParams(std::string_view text, std::array<float, 4>& tune, std::array<float, 4>& foil);

/// Two numbers, each 1 where there is none.
std::array<float, 2> readLayerParams(std::string_view text);

/// The first blank-separated word, at most 255 bytes of it.
std::string firstWord(std::string_view text);

enum class KeyState { missing, unterminated, found };
/// The entries of `key` + "=" and a quote up to the next quote, split at
/// commas (at most 4096 of them, each at most 1023 bytes).
KeyState readQuotedList(std::string_view text, std::string_view key, std::vector<std::string>& entries);

/// A number in general notation with six significant digits ("%g").
std::string generalNumber(float value);

} // namespace orvane::detail
