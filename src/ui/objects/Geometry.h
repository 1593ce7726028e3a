#pragma once

#include <string>

#include <libxml/tree.h>

#include "shell/ViewportRect.h"

namespace orvane {

/// Where a UI object or render lies: the markup expressions "x", "y",
/// "width" and "height" (logical pixels, percentages of the parent), the
/// parent's rectangle, and the absolute rectangle computed from them in
/// device pixels. A fixed rectangle of non-zero width overrides the
/// expressions. A plain value of its owner's thread.
struct qvlUIGeometry {
    qvlRect parentRect;
    qvlRect relativeRect;  ///< relative to parentRect's top-left corner
    float offsetFromParentX = 0;
    float offsetFromParentY = 0;
    qvlRect fixedRect;     ///< in use while its width is not zero
    qvlRect absoluteRect;
    int margin = 0;        ///< inset on every side of the parent
    std::string xExpr, yExpr, widthExpr, heightExpr;

    /// Takes "x", "y", "width" and "height" (missing ones empty), then updates.
    void readXmlAttributes(xmlNodePtr element);
    void setFixedRect(const qvlRect& rect, bool verbose);
    /// Stores the parent rectangle and updates.
    void setParentRect(const qvlRect& rect);
    /// The expression becomes the logical pixel count of `pixels` (device
    /// pixels / UI scale, rounded); with `recompute` the geometry updates.
    void setX(float pixels, bool recompute);
    void setY(float pixels, bool recompute);
    void setWidth(float pixels, bool recompute);
    void setHeight(float pixels, bool recompute);

    /// Evaluates the expressions against the parent; true when the absolute
    /// rectangle changed. Allocates nothing: owners call it every frame.
    bool update(bool verbose);
};

} // namespace orvane
