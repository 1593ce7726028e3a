#pragma once

// The GL pieces the annotation classes share: the vertex convention of the
// layer's viewport, the outlines, the depth masks, the grabbed-handle rings
// and the base drawing every class does first. Immediate mode; the caller's
// GL context is current (the viewer thread).

#include <memory>

#include "shell/ViewportRect.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/widgets/Tooltip.h"

namespace orvane::annotations {

/// Viewport-local pixels (y down) to normalised device coordinates of the
/// viewport W x H: x 2x/W - 1, y 2(H - y - 1)/H - 1; the pen's strokes leave
/// the 1 out. An empty viewport maps nothing: every drawing checks `valid`.
struct ViewportMap {
    qvlRect rect;
    double width = 0, height = 0;
    bool valid = false;
    explicit ViewportMap(const qvlRect& viewport);
    float nx(double x) const { return float(2.0 * x / width - 1.0); }
    float ny(double y) const { return float(2.0 * (height - y - 1.0) / height - 1.0); }
    float penY(double y) const { return float(2.0 * (height - y) / height - 1.0); }
};

/// The layer's viewport in view pixels.
ViewportMap viewportOf(qvlLayerItem& item);
/// A display point of the item's master in viewport-local pixels.
void toViewportLocal(const qvlLayerItem& item, const ViewportMap& map, float displayX, float displayY, double& x,
                     double& y);
/// GL viewport for the rectangle (window pixels) through the item's viewport record.
void setClip(qvlLayerItem& item, const qvlRect& rect);

/// The depth mask when the owner node is read-only, then the print rule.
void drawAnnotationBase(qvlAnnotationBase& annotation);

/// Lines along the box (viewport-local pixels); the horizontal edges reach
/// half the scaled 2.5 pixels beyond the corners so the corners close.
void drawRectangleOutline(const ViewportMap& map, double top, double left, double bottom, double right);
/// A loop of 360 vertices touching the middles of the box's sides.
void drawEllipseOutline(const ViewportMap& map, double top, double left, double bottom, double right);
/// The outline colour: white while highlighted, else the item's colour; the
/// annotation's opacity as alpha.
void setOutlineColour(const qvlAnnotationBase& annotation);

enum class MaskShape { quad, ellipse };
/// The view frame grown by `margin` pixels on each side, depth 0.9 only.
void drawDepthMaskFor(qvlAnnotationBase& annotation, const qvlRect& viewFrame, double margin, MaskShape shape);
/// The two rings round the grabbed handle (a display point).
void drawHandleRings(qvlAnnotationBase& annotation, float displayX, float displayY);
/// The grey link line from a view point to the link target at the
/// viewport's right edge.
void drawLinkFrom(qvlAnnotationBase& annotation, float viewX, float viewY);

/// The link's target moves to the viewport's right edge; false without a link.
bool prepareLink(qvlAnnotationBase& annotation);

/// The annotation's label: its first child, a tooltip beside it made on
/// first use (dark text in a box of that colour with a grey frame); none
/// without a master or when the annotation is not held by a shared_ptr.
std::shared_ptr<qvlTooltip> labelOf(qvlAnnotationBase& annotation, const uiColor& box);

} // namespace orvane::annotations
