#pragma once

// What an image of the layout shows, as the page names it: the show modes
// and the numbers the tile renderer keeps for them, the effects whose
// colours the page sets, and the colour texts of those effects.

#include <array>
#include <string_view>

namespace orvane {

/// The renderer's number of a show mode: "showImage" and "showSecondImage"
/// 0, "showImageAndCache" 1, "showDifferencesToSecondSource" 2,
/// "showSimilaritiesWithSecondSource" 3, "showEffect1" to "showEffect3" 4 to
/// 6; -1 for any other text.
int showModeNumber(std::string_view mode);

/// The renderer's effect colour slot: "differences" 0, "similarities" 1,
/// "effect" 2, "gamutCheck" 3, "TICCheck" 4; -1 for any other name.
int effectColorIndex(std::string_view effect);

/// Red, green, blue, alpha from 0 to 1.
using EffectColor = std::array<float, 4>;

/// "transparent" (0, 0, 0, 0); "rgb(R%,G%,B%)" (R/100, G/100, B/100, 1);
/// "rgba(R%,G%,B%,A)" (R/100, G/100, B/100, A). Parts are clamped to 0..1;
/// any other text, and a part that is no finite number, gives (0, 0, 0, 0),
/// which shows nothing. An empty text keeps `current` with alpha 1.
EffectColor parseEffectColor(std::string_view text, const EffectColor& current);

} // namespace orvane
