#pragma once

#include <memory>

#include "shell/ViewportRect.h"

namespace orvane {

class qvlLayer;

/// The GL viewport for a rectangle of the record's window (y down), turned
/// upwards with the height of the record's window rectangle. Nothing while
/// the record is hidden (a render drawing into its texture has set the
/// viewport itself). Window pixels are the X server's pixels here, so no
/// further scale applies.
void setGLViewportForRect(const qvlViewportRect& record, const qvlRect& rect);
/// The same for a rectangle in logical pixels, times the UI scale, hidden
/// or not.
void setGLViewportFromRect(const qvlViewportRect& record, const qvlRect& rect);
/// setGLViewportFromRect for the record's own rectangle.
void setGLViewportFromBounds(const qvlViewportRect& record);
/// The record takes the layer's rectangle, and its window rectangle too
/// while that has no width yet; nothing without a layer.
void setFromLayer(qvlViewportRect& record, const std::shared_ptr<qvlLayer>& layer);

} // namespace orvane
