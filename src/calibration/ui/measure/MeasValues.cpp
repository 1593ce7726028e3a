/*
 * Turns a Lab colour into the texts of a value box and reads names and numbers back out of text.
 * The pointer's pixel information becomes name and value pairs, and expectedLabOfInkedChannel
 * takes such pairs and hands the one inked channel's name to labFromChannelName. Nothing is kept
 * between calls.
 */
#include "calibration/ui/measure/MeasValues.h"

#include <cmath>

#include "colour/Colorimetry.h"
#include "foundation/TextConv.h"

namespace orvane {

std::string cutTwoDecimals(float value)
{
    // Cutting, not rounding: 12.349 becomes 1234.9, then 1234, then 12.34, and -0.567 becomes
    // -0.56.
    const float cut = float(truncToInt(double(value * 100.0f))) / 100.0f;
    return defaultStreamFormat(double(cut));
}

measValueTexts measValueRowTexts(float L, float a, float b, const std::array<float, 3>& reference)
{
    measValueTexts out;
    const float lab[3] = {L, a, b};
    float xyz[3] = {0, 0, 0};
    Lab2XYZ_D50(lab, xyz);
    out.xyz = "X (" + cutTwoDecimals(xyz[0]) + ") Y (" + cutTwoDecimals(xyz[1]) + ") Z (" + cutTwoDecimals(xyz[2]) + ")";
    out.lab = "L (" + cutTwoDecimals(L) + ") A (" + cutTwoDecimals(a) + ") B (" + cutTwoDecimals(b) + ")";
    if (reference != std::array<float, 3>{100.0f, 0.0f, 0.0f})
        out.deltaE = "dE: " + floatToString(deltaE2000(L, a, b, reference[0], reference[1], reference[2]), 2);
    return out;
}

std::vector<std::pair<std::string, std::string>> parsePixelInfoLines(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t at = 0;
    while (text.size() - at > 1) {
        const std::size_t equals = text.find('=', at);
        if (equals == std::string::npos) break;
        const std::size_t end = text.find('\n', equals + 1);
        std::string value = text.substr(equals + 1, end == std::string::npos ? std::string::npos : end - equals - 1);
        if (value.empty()) break;
        lines.emplace_back(text.substr(at, equals - at), std::move(value));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

namespace {

std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find(separator, start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Runs of separators make no parts of their own.
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

} // namespace

std::optional<std::array<float, 3>> labFromChannelName(const std::string& name)
{
    // Each try splits the whole name again. "Spot 52 40 -12" gives four parts at blanks, and the
    // last three become the Lab.
    std::vector<std::string> parts = splitAt(name, ' ');
    if (parts.size() < 3) parts = splitAt(name, ',');
    if (parts.size() < 3) parts = splitAt(name, '|');
    if (parts.size() < 3) return std::nullopt;
    const std::size_t n = parts.size();
    const std::array<float, 3> lab{toFloat(parts[n - 3]), toFloat(parts[n - 2]), toFloat(parts[n - 1])};
    if (lab[0] == 0.0f || std::fabs(lab[0]) > 128.0f) return std::nullopt;
    return lab;
}

std::optional<std::array<float, 3>> expectedLabOfInkedChannel(
    const std::vector<std::pair<std::string, std::string>>& channels)
{
    int inked = 0;
    std::size_t last = 0;
    // The value is compared as text, so "0.0" counts as ink.
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i].second != "0") {
            ++inked;
            last = i;
        }
    if (inked != 1) return std::nullopt;
    return labFromChannelName(channels[last].first);
}

} // namespace orvane
