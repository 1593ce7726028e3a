#pragma once

// What the measurement panel shows of a colour and reads from the pointer:
// the texts of a value box (XYZ, Lab, colour difference to the reference),
// the pixel information's name=value lines, and the expected Lab a spot
// channel's name carries in its last three numbers.
//
// Threads: pure functions.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

struct measValueTexts {
    std::string xyz, lab, deltaE;
};
/// (L, a, b) as the value boxes show it, each number cut toward zero to two
/// decimals; the difference is empty while the reference is (100, 0, 0).
measValueTexts measValueRowTexts(float L, float a, float b, const std::array<float, 3>& referenceLab);
/// A number cut toward zero to two decimals, as a stream writes a float.
std::string cutTwoDecimals(float value);

/// The pixel information's lines "name=value\n"; reading stops at a text
/// without "=" and at an empty value.
std::vector<std::pair<std::string, std::string>> parsePixelInfoLines(const std::string& text);

/// The Lab a channel name ends in: its last three numbers, the name split
/// at blanks, else at ",", else at "|"; none with fewer than three parts, or
/// an L of 0 or beyond 128 either way.
std::optional<std::array<float, 3>> labFromChannelName(const std::string& name);
/// With exactly one channel carrying ink (a value other than "0"): the Lab
/// its name ends in; none otherwise.
std::optional<std::array<float, 3>> expectedLabOfInkedChannel(
    const std::vector<std::pair<std::string, std::string>>& channels);

} // namespace orvane
