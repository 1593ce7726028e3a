#pragma once

// The parts of the viewer's image views and input that are decisions on
// plain data: which remembered view an image gets back, which remembered
// entries lose their layout place, what the proof's magnification asks for,
// what Escape does and when a press closes the context menu. The viewer
// object applies them to its images, views and groups.
//
// Stateless; the caller's thread.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "shell/ViewportRect.h"
#include "viewer/ViewerConfig.h"

namespace orvane {

/// The entry for a proof image, the last one in the list winning; none without.
const imagePositionEntry* findImagePosition(const viewerConfig& config, std::int32_t proofImageID);

/// The zoom a remembered entry gives back: -1 (fit, no centre) when its zoom
/// lies within 0.001 of the fit zoom, else its zoom and centre.
struct RestoredZoom {
    float zoom = -1.0f;
    std::optional<std::array<float, 2>> centre;
};
RestoredZoom restoredZoom(const imagePositionEntry& entry, float fitZoom);

/// The smaller of the view's extents over the rotated image's.
float fitZoom(float viewWidth, float viewHeight, float imageWidth, float imageHeight);

/// Every entry whose url is not among the layout's gives up its layout place
/// (index -1, row and column 0); zoom and position stay.
void releaseDepartedPositions(viewerConfig& config, const std::vector<std::string>& layoutUrls);

/// The proof's "magnification" parameter, compared exactly.
enum class Magnification { keep, bestFit, lifeSize, actualPixels };
Magnification magnificationOf(const std::string& text);

inline constexpr int kEscapeKey = 27;
/// The action a key posts before it reaches the view: Escape leaves full
/// screen (a viewer that is not floating). Empty for a key the view gets.
/// `handled` is set when the key goes no further.
std::string keyAction(int key, bool floating, bool& handled);

/// Mouse kinds of the desktop view's dispatch.
enum MouseKind { mouseLeftDown = 0, mouseLeftUp = 1, mouseMove = 2, mouseRightDown = 4 };
/// A left press outside the menu's rectangle closes it; nothing else does here.
bool pressClosesContextMenu(int kind, const qvlRect& menu, double x, double y);

} // namespace orvane
