// The viewer's image views and input: the selected image, each image's
// remembered view, the toolbar's image controls, mouse, keys and the end of
// open text entries.

#include <algorithm>

#include "documents/ImageDocument.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "markup/UIGroup.h"
#include "session/ViewerParameters.h"
#include "tiles/QVLImage.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "viewer/ImageViews.h"
#include "viewer/Viewer.h"

namespace orvane {

// Ties the image selection to its proof image record. With no image, no proof or a proofIndex past
// the end of the proof's list, currentProofImage stays null and the base class still takes the
// selection. If the index is in range but the id isn't found, the method returns before the base
// class or the navigation buttons change.
void qvlViewer::selectImage(const std::shared_ptr<qvlImg>& image)
{
    currentProofImage = nullptr;
    const ViewerParameters* proof = proofParameters();
    if (image && proof && image->proofIndex < std::int32_t(proof->images.size())) {
        // The record is found by id; proofIndex only decides whether to look at all.
        currentProofImage = findProofImageById(proof, image->proofImageId);
        // An image of no proof image is not placed.
        if (!currentProofImage) return;
        if (findUIGroup("thumbnails")) panels().showFolderInfo(currentProofImage->folderID);
    }
    qvlImagesLayout::selectImage(image);
    panels().updateNavigationButtons(-1, -1);
}

// Finds the current proof image again by its id in the record that proofParameters() now returns.
// An id that record lacks leaves currentProofImage null, which updateImageControls allows for.
void qvlViewer::proofImagesReplaced()
{
    // Read while the old record still lives: a pointer into it would dangle
    // once the update ends.
    if (currentProofImage) currentProofImage = findProofImageById(proofParameters(), currentProofImage->proofImageID);
}

// Goes from a document to its image by proof image id. The first match that is no filler wins, and
// without a match the selection stays as it was.
void qvlViewer::selectImage(const ShellImageDocumentRef& document)
{
    if (!document) return;
    for (const std::shared_ptr<qvlImg>& image : imagesSnapshot())
        if (image && !image->filler && image->proofImageId == document->proofImageId()) {
            selectImage(image);
            return;
        }
}

// Puts an image's view back from its stored position. An image without one gets the magnification
// the proof asks for, or is left alone if there is no proof or it asks for none.
void qvlViewer::restoreImageView(const std::shared_ptr<qvlImg>& image)
{
    if (!image) return;
    const imagePositionEntry* entry = findImagePosition(config, image->proofImageId);
    const std::shared_ptr<ImageDocumentView> view = image->imageView;
    if (!view) return;

    if (!entry) {
        // The zoom operations act on the selected image.
        const ViewerParameters* proof = proofParameters();
        const Magnification asked = proof ? magnificationOf(proof->magnification) : Magnification::keep;
        if (asked == Magnification::keep) return;
        // This stands in for the selection without calling selectImage, so currentProofImage and
        // the panels don't change. The weak pointer keeps the earlier image from being held alive,
        // and every path past this point must put it back.
        std::weak_ptr<qvlImg> before;
        {
            myMutexLock lock(positionsLock);
            before = selected;
            selected = image;
        }
        if (asked == Magnification::bestFit) scaleToFit();
        if (asked == Magnification::lifeSize) scaleToLifeSize();
        if (asked == Magnification::actualPixels) setActualPixels();
        myMutexLock lock(positionsLock);
        selected = before;
        return;
    }

    // From here on the values are independent of the entry held in the configuration.
    const imagePositionEntry entryCopy = *entry;
    QVLImage* tiled = view->getImage();
    const std::array<int, 2> size = view->getViewSize();
    // Without a tiled image there are no dimensions to fit, and -1 tells restoredZoom so.
    const float fit = tiled ? fitZoom(float(size[0]), float(size[1]), float(tiled->getDisplayWidth()),
                                      float(tiled->getDisplayHeight()))
                            : -1.0f;
    const RestoredZoom zoom = restoredZoom(entryCopy, fit);
    view->setZoom(zoom.zoom);
    if (zoom.centre) view->setCenter((*zoom.centre)[0], (*zoom.centre)[1]);
    view->setRotation(float(entryCopy.rotation));

    // openProof also treats a negative indexInLayout as not placed in the layout. Such an entry
    // still restores zoom, rotation and caching, but no cell.
    if (restoreViewFlag && entryCopy.indexInLayout >= 0) {
        {
            myMutexLock lock(positionsLock);
            image->cellIndex = entryCopy.indexInLayout;
            image->row = entryCopy.row;
            image->column = entryCopy.column;
        }
        // Must follow the block above, so that the new cell, row and column are in place and
        // positionsLock is released.
        computeCellRects(image->paperColor);
        updateLinkImagesButton();
    }
    image->enableRenderedTileCache(entryCopy.optimizedCaching);
    image->glAutoTile = entryCopy.preemptiveOptimizedCaching;
}

// Counterpart of restoreImageView: what is written here is what that method reads back, found by
// the proof image id.
void qvlViewer::storeImageView(const std::shared_ptr<qvlImg>& image)
{
    if (!image || !image->imageView) return;
    const std::shared_ptr<ImageDocumentView> view = image->imageView;
    std::unique_ptr<imagePositionEntry> entry = newImagePosition();
    entry->url = image->serverFolder;
    entry->proofImageID = image->proofImageId;
    entry->zoomFactor = view->getZoom();
    const std::array<double, 2> centre = view->getCenter();
    entry->x = float(centre[0]);
    entry->y = float(centre[1]);
    entry->indexInList = image->proofIndex;
    entry->indexInLayout = image->cellIndex;
    entry->row = image->row;
    entry->column = image->column;
    // Rotation is kept as a whole number, so a fraction doesn't survive storing and restoring.
    // Without a tiled image the new entry's own value stays.
    if (const QVLImage* tiled = view->getImage()) entry->rotation = truncToInt(double(tiled->rotation));
    entry->optimizedCaching = image->isGLCachingEnabled();
    entry->preemptiveOptimizedCaching = image->isAutoTileEnabled();
    config.setImagePosition(std::move(entry));

    // These are the same serverFolder values that entries keep as url, so positions can be matched
    // against the images still shown. Fillers have no part in it.
    std::vector<std::string> urls;
    for (const std::shared_ptr<qvlImg>& shown : imagesSnapshot())
        if (shown && !shown->filler) urls.push_back(shown->serverFolder);
    releaseDepartedPositions(config, urls);
}

void qvlViewer::setActualPixels()
{
    setScale(1.0f);
    setZoomSlider();
}

void qvlViewer::updateImageControls()
{
    if (!layout().isViewReady()) return;
    setZoomSlider();
    layout().updateImageLayoutRect();
    panels().buildThumbnailList();
    applyTicWarning();
    applyGamutWarning();
    // Either condition is enough: a record with totalPages 1 but pageNumber 3 still enables the
    // box. No current proof image disables it.
    setGotoBoxEnabled(currentProofImage && (currentProofImage->totalPages > 1 || currentProofImage->pageNumber > 1));
    panels().updateFloatingBar();
}

void qvlViewer::onMouseEvent(int kind, int x, int y, int width, int height)
{
    viewWidth = float(width);
    viewHeight = float(height);
    // The order of the tests matters: finishDesktopDrag is called only for a left release while a
    // desktop view exists. A finished drag refreshes the window and calibration state before the
    // base class sees the release.
    if (kind == mouseLeftUp && layout().hasDesktopView() && layout().finishDesktopDrag()) {
        layout().desktopWindowChanged();
        panels().perform("showCalibrateStatus", {});
        qvlImagesLayout::onMouseEvent(kind, x, y, width, height);
        return;
    }
    qvlImagesLayout::onMouseEvent(kind, x, y, width, height);
    if (kind != mouseLeftDown) return;
    // Looked up after the base class has handled the press, so the test sees the menu as that
    // handling left it.
    const std::shared_ptr<qvlUIGroup> menu = findUIGroup("imageContextMenu");
    if (menu && pressClosesContextMenu(kind, menu->getRect(), x, y)) closeContextMenu();
}

bool qvlViewer::onKey(int key)
{
    bool handled = false;
    const std::string action = keyAction(key, config.floating, handled);
    // The action is queued, not run inside the key event. The base class gets the key only when
    // keyAction leaves handled false, even if an action was queued.
    if (!action.empty()) addLayoutDelayedAction(action);
    return handled || qvlImagesLayout::onKey(key);
}

// Returns true only if input windows were open. Panel fields and the e-mail text end their editing
// first, then the toolkit closes what is still pending.
bool qvlViewer::finishTextEditing()
{
    const ToolkitServices toolkit = toolkitServices();
    if (!toolkit.inputWindowsOpen || !toolkit.inputWindowsOpen()) return false;
    panels().finishPanelTextEditing();
    if (const std::shared_ptr<qvlUIGroup> mail = findUIGroup("eMailDialog"))
        if (const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(mail->getObject("emailLabelsBox")))
            if (const std::shared_ptr<qvlUITextField> field = box->getObjectById("contentInput"))
                (void)field->stopEditing(false);
    if (toolkit.closeAllInputIfPending) (void)toolkit.closeAllInputIfPending();
    return true;
}

bool qvlViewer::closeTextInput() { return finishTextEditing(); }

void qvlViewer::drawLayout()
{
    std::vector<std::string> dialogs;
    collectDrawnDialogs(&dialogs);
    qvlImagesLayout::drawLayout();
    // Ends the collecting before the local list goes out of scope; otherwise a later draw would
    // write to a dead vector.
    collectDrawnDialogs(nullptr);
    drawnFrame = frameContents(dialogs);
    logToolbarObjectBoxes();
    if (!calibrationLightsDirty) return;
    panels().updateCalibrateButtonLight();
    calibrationLightsDirty = false;
}

// Builds the line that renderFrame logs, such as "proof 12, 3 of 4 images drawn, dialogs: none".
// Fillers count in neither number.
std::string qvlViewer::frameContents(const std::vector<std::string>& dialogs)
{
    int images = 0, drawn = 0;
    for (const std::shared_ptr<qvlImg>& image : imagesSnapshot()) {
        if (!image || image->filler) continue;
        ++images;
        if (image->setupState == 14 && image->drawnWhole) ++drawn;
    }
    std::string text("proof ");
    text += std::to_string(proofParameters() ? proofParameters()->proofID : 0);
    text += ", ";
    text += std::to_string(drawn);
    text += " of ";
    text += std::to_string(images);
    text += " images drawn, dialogs:";
    // A dialog that draws in both of a frame's passes counts once.
    std::vector<std::string> shown;
    // Keeps the order of first drawing: a, b, a becomes a, b.
    for (const std::string& id : dialogs)
        if (std::find(shown.begin(), shown.end(), id) == shown.end()) shown.push_back(id);
    for (const std::string& id : shown) {
        text += ' ';
        text += id;
    }
    if (shown.empty()) text += " none";
    return text;
}

void qvlViewer::renderFrame()
{
    // Cleared first, so a pass that never reaches drawLayout leaves it empty and logs nothing.
    drawnFrame.clear();
    qvlImagesLayout::renderFrame();
    // Only a change from the last logged text is written: frames A, A, B, A give the lines A, B,
    // A.
    if (drawnFrame.empty() || drawnFrame == loggedFrame) return;
    loggedFrame = drawnFrame;
    const myLogger log(myLoggerSettings{"viewerFrames", {}, true, {}, 0});
    log.print("viewer frame: %s\n", drawnFrame.c_str());
}

} // namespace orvane
