#pragma once

// The colour setters the whole program uses; the rounded fills, borders and
// shadows are qvlLayerItem's (ui/layers/LayerItem.h) and the combined box
// drawing qvlUIObjectRect's.

namespace orvane {

void setColor3f(float red, float green, float blue);
void setColor4f(float red, float green, float blue, float alpha);

/// Parts of qvlUIObjectRect::drawRoundedRect.
inline constexpr int kDrawFill = 1;
inline constexpr int kDrawBorder = 2;
inline constexpr int kDrawShadow = 4;

} // namespace orvane
