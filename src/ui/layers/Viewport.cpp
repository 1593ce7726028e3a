/*
 * Turns window rectangles measured downwards into GL viewports measured upwards, in plain or
 * UI-scaled pixels, and fills a viewport record from a layer.
 */
#include "ui/layers/Viewport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/detail/GL.h"
#include "ui/layers/Layer.h"
#include "ui/detail/GLState.h"
#include "ui/objects/UIScale.h"

namespace orvane {

namespace {

GLint pixels(double value)
{
    // Converting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and
    // the rest is clamped.
    if (std::isnan(value)) return 0;
    constexpr double limit = double(std::numeric_limits<GLint>::max());
    return GLint(std::clamp(value, -limit, limit));
}

void viewport(const qvlViewportRect& record, const qvlRect& r, double s)
{
    const double windowHeight = record.windowRect.bottom - record.windowRect.top;
    // In a window 600 high at scale 1, top 100 and bottom 200 give y = 400 and height 100; an
    // inverted rectangle gets size 0.
    detail::setViewport(pixels(r.left * s), pixels((windowHeight - r.bottom) * s),
                        std::max(0, pixels((r.right - r.left) * s)), std::max(0, pixels((r.bottom - r.top) * s)));
}

} // namespace

void setGLViewportForRect(const qvlViewportRect& record, const qvlRect& rect)
{
    if (!record.hidden) viewport(record, rect, 1.0);
}

void setGLViewportFromRect(const qvlViewportRect& record, const qvlRect& rect)
{
    viewport(record, rect, double(ui::uiScale()));
}

void setGLViewportFromBounds(const qvlViewportRect& record) { setGLViewportFromRect(record, record.rect); }

void setFromLayer(qvlViewportRect& record, const std::shared_ptr<qvlLayer>& layer)
{
    if (!layer) return;
    record.rect = layer->getRect();
    if (record.windowRect.right - record.windowRect.left == 0) record.windowRect = record.rect;
}

} // namespace orvane
