#pragma once

#include <memory>

namespace orvane {

class qvlLayerMaster;

/// A point bound to a layer master, converted between image coordinates
/// (pixels of the proof image), projected coordinates (image coordinates
/// through the inverse view matrix: where layer items keep their frames) and
/// view coordinates (window pixels), with the geometry of the master's last
/// frame. A value: copied freely, no allocation. Every conversion does
/// nothing once the master has gone, and leaves the point as it was where the
/// geometry has no inverse (zoom 0, a singular view matrix).
struct qvlViewPoint {
    float x = 0, y = 0;
    bool isImage = false;       ///< (x, y) are image coordinates; else view coordinates
    float projX = 0, projY = 0; ///< meaningful while isImage
    float normX = 0, normY = 0; ///< written by toNormalized
    std::weak_ptr<qvlLayerMaster> master;

    qvlViewPoint() = default;
    /// With isImage: `project` true computes the projected pair from (x, y);
    /// false takes (x, y) as the projected pair and computes x, y from it.
    qvlViewPoint(float x, float y, bool isImage, bool project, const std::shared_ptr<qvlLayerMaster>& master);

    /// (projX, projY) := inverse view matrix . (x, y, 0, 1), divided by w.
    void project();
    /// (x, y) := view matrix . (projX, projY, 0, 1), divided by w.
    void unproject();
    /// Image to view (unprojecting first); a view point stays.
    void toViewCoordinates();
    /// View to image (projecting after); an image point is only unprojected.
    void toImageCoordinates();
    /// Normalised device coordinates of the point in the rectangle (y up);
    /// nothing for an empty rectangle.
    void toNormalized(double top, double left, double bottom, double right);
};

} // namespace orvane
