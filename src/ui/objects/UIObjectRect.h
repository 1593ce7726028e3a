#pragma once

#include <memory>

#include "ui/objects/DrawingPrimitives.h"
#include "ui/objects/UIObject.h"

namespace orvane {

/// The box every control is made of. Its renders, children, attributes and
/// clicks come with the rect container; the toolkit's drawing of a box (and
/// the renders that draw through a box of their own) is here.
class qvlUIObjectRect : public qvlUIObject {
public:
    using qvlUIObject::qvlUIObject;

    /// In this order: the fill (kDrawFill) in `fill`, the shadow (kDrawShadow,
    /// only for a non-zero size) in grey 0.1 at `shadowAlpha`, and the border
    /// (kDrawBorder) in `border` at the box's border width. Rectangles in
    /// window pixels of the view.
    void drawRoundedRect(const qvlRect& box, const uiColor& fill, const uiColor& border, float shadowAlpha,
                         float radius, float shadowSize, int flags);

    /// The line width of borders, 1 unless the owner sets its own.
    int mBorderWidth = 1;
};

} // namespace orvane
