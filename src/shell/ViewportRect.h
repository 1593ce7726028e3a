#pragma once

namespace orvane {

/// A rectangle of the viewer's views and UI objects: top, left, bottom,
/// right in window pixels, y growing downwards.
struct qvlRect {
    double top = 0, left = 0, bottom = 0, right = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const qvlRect&) const = default;
};

/// The viewport record of a view, embedded in viewer instances, layer
/// masters, layers, layer items and renders: the view rectangle, the
/// rectangle of the window that holds it (whose height turns y upwards for
/// OpenGL) and a hidden flag, set while a render draws into a texture (the
/// viewport setters then leave the GL viewport alone). Belongs to the thread
/// that draws the view. The GL setters are the UI toolkit's
/// (ui/layers/Viewport.h).
struct qvlViewportRect {
    qvlRect rect;
    qvlRect windowRect;
    bool hidden = false;
};

} // namespace orvane
