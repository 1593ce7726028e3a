#include "documents/ShowModes.h"

#include <algorithm>
#include <cmath>

#include "markup/AttributeValues.h"

namespace orvane {

namespace {

struct Named {
    std::string_view name;
    int number;
};

const Named kShowModes[] = {
    {"showImage", 0},
    {"showSecondImage", 0},
    {"showImageAndCache", 1},
    {"showDifferencesToSecondSource", 2},
    {"showSimilaritiesWithSecondSource", 3},
    {"showEffect1", 4},
    {"showEffect2", 5},
    {"showEffect3", 6},
};

const Named kEffects[] = {
    {"differences", 0}, {"similarities", 1}, {"effect", 2}, {"gamutCheck", 3}, {"TICCheck", 4},
};

template <std::size_t N>
int lookUp(const Named (&table)[N], std::string_view name)
{
    for (const Named& entry : table)
        if (entry.name == name) return entry.number;
    return -1;
}

} // namespace

int showModeNumber(std::string_view mode) { return lookUp(kShowModes, mode); }

int effectColorIndex(std::string_view effect) { return lookUp(kEffects, effect); }

EffectColor parseEffectColor(std::string_view text, const EffectColor& current)
{
    if (text.empty()) return {current[0], current[1], current[2], 1.0f};
    if (text == "transparent") return {0, 0, 0, 0};
    float parts[4] = {0, 0, 0, 1};
    const bool read = scanColourPattern(text, "rgb(%f%%,%f%%,%f%%)", parts) == 3 ||
                      scanColourPattern(text, "rgba(%f%%,%f%%,%f%%,%f)", parts) == 4;
    if (!read) return {0, 0, 0, 0};
    // The effects' shaders mix with these: a NaN or infinite part would make
    // the image unreadable, a part beyond 0..1 a colour no display shows.
    if (!std::all_of(std::begin(parts), std::end(parts), [](float p) { return std::isfinite(p); })) return {0, 0, 0, 0};
    const auto unit = [](float p) { return std::clamp(p, 0.0f, 1.0f); };
    return {unit(parts[0] / 100), unit(parts[1] / 100), unit(parts[2] / 100), unit(parts[3])};
}

} // namespace orvane
