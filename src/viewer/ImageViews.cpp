/*
 * Pure decisions for the image views: each function takes plain values, and only
 * releaseDepartedPositions changes the configuration it is handed. A remembered view comes back by
 * finding its entry, working out the fit zoom for the current view and passing both to
 * restoredZoom.
 */
#include "viewer/ImageViews.h"

#include <algorithm>
#include <cmath>

namespace orvane {

// The result points into config's own list, so it dies with the entry, for instance when
// setImagePosition replaces it. Null slots are skipped.
const imagePositionEntry* findImagePosition(const viewerConfig& config, std::int32_t proofImageID)
{
    for (auto it = config.imagePositions.rbegin(); it != config.imagePositions.rend(); ++it)
        if (*it && (*it)->proofImageID == proofImageID)
            return it->get();
    return nullptr;
}

// An 800 by 600 view of a 1600 by 800 image gives min(0.5, 0.75) = 0.5. An image without extent
// gives -1, the value RestoredZoom uses for fit, and avoids dividing by zero.
float fitZoom(float viewWidth, float viewHeight, float imageWidth, float imageHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return -1.0f;
    return std::min(viewWidth / imageWidth, viewHeight / imageHeight);
}

RestoredZoom restoredZoom(const imagePositionEntry& entry, float fit)
{
    if (std::fabs(entry.zoomFactor - fit) < 0.001f)
        return {};
    return {entry.zoomFactor, std::array<float, 2>{entry.x, entry.y}};
}

void releaseDepartedPositions(viewerConfig& config, const std::vector<std::string>& layoutUrls)
{
    for (auto it = config.imagePositions.rbegin(); it != config.imagePositions.rend(); ++it) {
        imagePositionEntry* entry = it->get();
        if (!entry || std::find(layoutUrls.begin(), layoutUrls.end(), entry->url) != layoutUrls.end())
            continue;
        entry->indexInLayout = -1;
        entry->row = 0;
        entry->column = 0;
    }
}

Magnification magnificationOf(const std::string& text)
{
    if (text == "Best Fit")
        return Magnification::bestFit;
    if (text == "Life Size")
        return Magnification::lifeSize;
    if (text == "Actual Pixels")
        return Magnification::actualPixels;
    return Magnification::keep;
}

// Escape in a floating viewer is still handled, with an empty action, so test handled rather than
// the text.
std::string keyAction(int key, bool floating, bool& handled)
{
    handled = key == kEscapeKey;
    return handled && !floating ? "restoreFloatingViewer()" : std::string();
}

// The right and bottom edges count as outside: with left 10 and right 110, a press at x 10 keeps
// the menu and one at 110 closes it.
bool pressClosesContextMenu(int kind, const qvlRect& menu, double x, double y)
{
    if (kind != mouseLeftDown)
        return false;
    return x < menu.left || x >= menu.right || y < menu.top || y >= menu.bottom;
}

} // namespace orvane
