// The images layout's mouse and keys, its selection, the linked views of
// its images and the drop of a dragged thumbnail.

#include <algorithm>
#include <cmath>

#include "documents/ImageDocument.h"
#include "documents/ImagesLayout.h"
#include "markup/UIObjectsLayer.h"
#include "tiles/QVLImage.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"

namespace orvane {

namespace {

// Right and bottom edges are outside, so neighbouring cells that share an edge never both claim a
// point: with left 0 and right 100, x = 99 is in and x = 100 is not.
bool cellContains(const qvlRect& cell, int x, int y)
{
    return cell.left <= x && x < cell.right && cell.top <= y && y < cell.bottom;
}

} // namespace

// Empty slots and fillers are left out, so this can be less than the size of the snapshot it
// walks.
int qvlImagesLayout::imageCount()
{
    int count = 0;
    for (const auto& image : imagesSnapshot())
        if (image && !image->filler) ++count;
    return count;
}

bool qvlImagesLayout::showsObjectView(const std::shared_ptr<qvlImg>& image)
{
    return image && image->objectView && image->fxOn && fxViewOn();
}

void qvlImagesLayout::onMouseEvent(int type, int x, int y, int screenX, int screenY)
{
    // The layout's own layers come first; an event they take never reaches the images or the click
    // callback.
    if (layerMaster && layerMaster->handleMouseEvent(type, x, y)) {
        setNeedsDisplay();
        return;
    }
    if (type == 0 || type == 4) {
        closeLayoutSelection();
        refreshNotesPanel();
    }
    std::shared_ptr<qvlImg> taker;
    for (const auto& image : imagesSnapshot()) {
        if (!image) continue;
        const auto master = image->layerMaster.lock();
        if (!master) continue;
        // setFromLayer runs with this image's own layer before its handleMouse; after the loop it
        // runs again with the layout's layer.
        setFromLayer(*getViewport(), master->getUIObjectsLayer());
        // An image with a layer master sees the event even after another has taken it; the last
        // taker leads the linked views.
        if (image->handleMouse(type, x, y, screenX, screenY)) taker = image;
    }
    if (taker) syncLinkedImages(taker);
    if (clickCallback) {
        const auto target = clickTarget.lock();
        const auto image = getSelected();
        if (target && image && cellContains(image->imageRect, x, y)) clickCallback(target, image, x, y);
    }
    if (layerMaster) setFromLayer(*getViewport(), layerMaster->getUIObjectsLayer());
    setNeedsDisplay();
}

bool qvlImagesLayout::onKey(int key)
{
    const auto image = getSelected();
    return image && image->imageView && image->imageView->handleKey(key);
}

// Swaps the selection under the guard and leaves it before calling panels and images. A null image
// clears the selection and stops once the earlier image's navigation view is hidden.
void qvlImagesLayout::selectImage(const std::shared_ptr<qvlImg>& image)
{
    std::shared_ptr<qvlImg> before;
    {
        PositionsGuard lock(*this);
        before = selected.lock();
        if (before == image) return;
        selected = image;
    }
    resetChannelSelections();
    if (before) before->setNavigationVisible(false);
    if (!image) return;
    image->setNavigationVisible(navigationMenuSetting());
    updateImageControls();
    togglePanel(currentPanelName(), true);
    if (getSelected()) image->updateCPUIndicator();
}

// The default record comes back when the image has no view or no tiled image, so callers test
// valid first.
LinkedViewState qvlImagesLayout::linkedViewOf(const std::shared_ptr<qvlImg>& image)
{
    LinkedViewState record;
    QVLImage* tiled = image && image->imageView ? image->imageView->getImage() : nullptr;
    if (!tiled) return record;
    const auto centre = image->imageView->getCenter();
    const auto size = image->imageView->getViewSize();
    record.valid = true;
    record.centerX = float(centre[0]);
    record.centerY = float(centre[1]);
    record.scale = image->imageView->getZoom();
    const int shownWidth = tiled->getDisplayWidth(), shownHeight = tiled->getDisplayHeight();
    if (shownWidth > 0 && shownHeight > 0) {
        // Scale at which the whole image fits the view. A 1000 x 800 view of a 4000 x 2000 image
        // gives min(0.25, 0.4) = 0.25, so a zoom of 0.2505 counts as fitted.
        const float fit = std::min(float(size[0]) / float(shownWidth), float(size[1]) / float(shownHeight));
        record.fitted = std::fabs(fit - record.scale) < 0.001f;
    }
    record.rotation = tiled->rotation;
    record.referenceWidth = tiled->fullWidth;
    record.referenceHeight = tiled->fullHeight;
    return record;
}

LinkedViewState qvlImagesLayout::getLinkedViewState()
{
    if (!linkingOn()) return {};
    std::size_t entries = 0;
    {
        PositionsGuard lock(*this);
        entries = images.size();
    }
    if (entries < 2) return {};
    return linkedViewOf(getSelected());
}

void qvlImagesLayout::syncLinkedImages(const std::shared_ptr<qvlImg>& image)
{
    const auto list = imagesSnapshot();
    if (!image || list.size() < 2 || showsObjectView(image)) return;
    attachImageView(image);
    if (!linkingOn()) return;
    LinkedViewState record = linkedViewOf(image);
    if (!record.valid) return;
    // A valid record stored on the image takes precedence over the one just read from its view.
    if (image->linkedView.valid) record = image->linkedView;
    for (const auto& other : list) {
        if (!other || showsObjectView(other)) continue;
        // Applied, not kept: a kept record would outweigh the next pan.
        const LinkedViewState kept = other->linkedView;
        other->linkedView = record;
        other->applyLinkedViewState();
        other->linkedView = kept;
        attachImageView(other);
    }
}

// The target's flag is cleared first. If it is no longer in the list, it is returned with the new
// proof index and nothing is opened; otherwise the image opened in its cell becomes the selection.
std::shared_ptr<qvlImg> qvlImagesLayout::commitDropTarget(const std::string& url, int proofIndex)
{
    const auto target = getDropTarget();
    if (!target) return nullptr;
    target->dropTarget = false;
    target->proofIndex = proofIndex;
    if (!containsImage(target)) return target;
    if (const auto before = getSelected()) before->setNavigationVisible(false);
    clearViewRestoreFlag();
    const auto image = openImage(target->cellIndex, proofIndex, url);
    selectImage(image);
    return image;
}

void qvlImagesLayout::clearDropTarget()
{
    if (const auto target = getDropTarget()) target->dropTarget = false;
}

} // namespace orvane
