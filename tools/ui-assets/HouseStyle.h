#pragma once

// The toolkit's look: light glyphs for dark strips and panels, blue on a
// faint plate when lit or selected, dim grey when disabled. Glyphs are drawn
// on a 34 unit grid whatever the picture's size.

#include <functional>

#include "Picture.h"

namespace assets {

enum class Style { normal, lit, off, litOff };

struct Look {
    Style style;
    bool lit() const { return style == Style::lit || style == Style::litOff; }
    bool off() const { return style == Style::off || style == Style::litOff; }
    /// The glyph's own colour.
    Rgba ink() const
    {
        if (style == Style::litOff) return {70, 100, 130, 255};
        if (off()) return {96, 96, 96, 255};
        return lit() ? Rgba{92, 176, 255, 255} : Rgba{214, 214, 214, 255};
    }
    /// A colour of the picture's own (a lamp, a chip), greyed when disabled.
    Rgba tint(Rgba colour) const
    {
        if (!off()) return colour;
        const auto grey = std::uint8_t(40 + (colour[0] + colour[1] + colour[2]) / 3 * 0.3);
        return {grey, grey, grey, colour[3]};
    }
};

using Glyph = std::function<void(Picture&, const Look&)>;

inline constexpr Rgba kDark{30, 30, 34, 255};

/// A `size` pixel square of the glyph in that style; lit pictures get their
/// plate behind the glyph.
Picture drawn(int size, const Glyph& glyph, Style style);

/// The frame of a box, `w` wide inside its edges.
Shape outline(double left, double top, double right, double bottom, double w);

} // namespace assets
