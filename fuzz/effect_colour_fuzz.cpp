// Effect colours are page texts ("rgb(...)", "rgba(...)") the layout hands to
// the effect shaders: whatever the text, four finite parts within 0..1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "documents/ShowModes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orvane::EffectColor colour = orvane::parseEffectColor(text, {0.25f, 0.5f, 0.75f, 0.5f});
    for (const float part : colour)
        if (!std::isfinite(part) || part < 0 || part > 1) __builtin_trap();
    (void)orvane::showModeNumber(text);
    (void)orvane::effectColorIndex(text);
    return 0;
}
