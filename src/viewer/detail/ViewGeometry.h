#pragma once

#include <array>
#include <cmath>

namespace orvane::detail {

/// What the rotation matrix of a frame depends on.
struct ViewFrame {
    double originX = 0, originY = 0;
    double viewWidth = 0, viewHeight = 0;
    double zoom = 1;
    double offsetX = 0, offsetY = 0;
    double imageHeight = 0;
    bool hasImage = false;
    bool quarterTurn = false; ///< rotated by 90 or 270 degrees
};

/// translate(c) x rotate(angle) x translate(-c), column-major, c being the
/// image point shown at the view's centre.
inline std::array<float, 16> rotationAboutCentre(const ViewFrame& f, double angle)
{
    const double z = f.zoom != 0 ? f.zoom : 1.0;
    double top = f.hasImage ? f.imageHeight - (f.viewHeight / z + f.originY) : 0.0;
    if (top < 0 && !f.quarterTurn) top = 0;
    const double cx = f.originX + (f.viewWidth * 0.5 - f.offsetX) / z;
    const double cy = top + (f.viewHeight * 0.5 - f.offsetY) / z;
    const double c = std::cos(angle), s = std::sin(angle);
    std::array<float, 16> m{};
    m[0] = float(c);
    m[1] = float(s);
    m[4] = float(-s);
    m[5] = float(c);
    m[10] = 1;
    m[15] = 1;
    m[12] = float(cx - (c * cx - s * cy));
    m[13] = float(cy - (s * cx + c * cy));
    return m;
}

} // namespace orvane::detail
