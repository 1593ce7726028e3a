/*
 * Converts a point between view, image and projected coordinates with the geometry of its layer
 * master, locked for each such conversion because the point holds it weakly. Image and view
 * coordinates differ by origin, zoom and offset; image and projected ones by a matrix that one
 * shared helper applies. isImage tells which system x and y are in, so a repeated conversion does
 * not scale twice.
 */
#include "ui/layers/ViewPoint.h"

#include <cmath>

#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

// M . (u, v, 0, 1) for a column-major matrix; false when w is 0.
bool transform(const float* m, float u, float v, float& outX, float& outY)
{
    const float w = u * m[3] + v * m[7] + m[15];
    // Tested before either output is written, so a failed call leaves the caller's pair unchanged.
    if (w == 0 || !std::isfinite(w)) return false;
    outX = (u * m[0] + v * m[4] + m[12]) / w;
    outY = (u * m[1] + v * m[5] + m[13]) / w;
    return true;
}

} // namespace

qvlViewPoint::qvlViewPoint(float px, float py, bool image, bool doProject,
                           const std::shared_ptr<qvlLayerMaster>& owner)
    : x(px), y(py), isImage(image), master(owner)
{
    if (!isImage) return;
    if (doProject) {
        project();
    } else {
        projX = px;
        projY = py;
        unproject();
    }
}

void qvlViewPoint::project()
{
    const std::shared_ptr<qvlLayerMaster> m = master.lock();
    if (!m || !m->hasInverseViewMatrix()) return;
    transform(m->inverseViewMatrix(), x, y, projX, projY);
}

void qvlViewPoint::unproject()
{
    const std::shared_ptr<qvlLayerMaster> m = master.lock();
    if (!m) return;
    transform(m->viewMatrix(), projX, projY, x, y);
}

void qvlViewPoint::toViewCoordinates()
{
    const std::shared_ptr<qvlLayerMaster> m = master.lock();
    if (!m || !isImage) return;
    unproject();
    const qvlRect& view = m->viewRect();
    // With origin 100, zoom 2, offset 5 and view.left 20, image x 110 becomes 10 * 2 + 5 + 20 =
    // 45.
    x = float((double(x) - double(m->imageOrigin()[0])) * double(m->zoom()) + double(m->viewOffset()[0]) + view.left);
    y = float((double(y) - double(m->imageOrigin()[1])) * double(m->zoom()) + double(m->viewOffset()[1]) + view.top);
    isImage = false;
}

void qvlViewPoint::toImageCoordinates()
{
    const std::shared_ptr<qvlLayerMaster> m = master.lock();
    if (!m) return;
    if (isImage) {
        unproject();
        return;
    }
    if (m->zoom() == 0) return;
    const qvlRect& view = m->viewRect();
    x = float((double(x) - double(m->viewOffset()[0]) - view.left) / double(m->zoom()) + double(m->imageOrigin()[0]));
    y = float((double(y) - double(m->viewOffset()[1]) - view.top) / double(m->zoom()) + double(m->imageOrigin()[1]));
    project();
    isImage = true;
}

void qvlViewPoint::toNormalized(double top, double left, double bottom, double right)
{
    if (right == left || bottom == top) return; // an empty rectangle has no inside to map to
    normX = float(2.0 * (double(x) - left) / (right - left) - 1.0);
    // The y axis is turned: with top 0 and bottom 100, y = 25 gives 2 * 75 / 100 - 1 = 0.5.
    normY = float(2.0 * ((bottom - top) - (double(y) - top)) / (bottom - top) - 1.0);
}

} // namespace orvane
