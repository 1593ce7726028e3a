/*
 * Runs the image layout of a viewer window: it opens images into grid cells, sizes their views,
 * forwards window and OpenGL calls to the desktop view, and tears it all down. An image goes from
 * URL to source to attached view, while cell rectangles are worked out from each image's row and
 * column inside the layout area. The image list is changed under PositionsGuard and the desktop
 * view is dropped under layoutLock, with follow-up work done after the lock is released. The layer
 * master is optional throughout, so redraws and actions are dropped until there is one. Teardown
 * goes through disableOverdraw, whose order of steps matters.
 */
#include "documents/ImagesLayout.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "documents/FxEnvironments.h"
#include "documents/ImageDocument.h"
#include "documents/LayoutViewDesktop.h"
#include "documents/ShowModes.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "markup/UIObjectsLayer.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "spectral/SpotDefinitions.h"
#include "tiles/OSWindow.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

// Guards the three values below, which are shared by all layouts of the process.
std::mutex theContextMutex;
// Weak, so this record does not keep a layer master alive; mainLayerMaster answers null once its
// last holder has gone.
std::weak_ptr<qvlLayerMaster> theMainLayerMaster;
std::string theMainResourcesFolder;
std::array<float, 2> theDesktopOffset{0, 0};

bool hasPrefix(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

/// Marks the mode on the image and its renderer; the second image follows
/// one step (its own second image does not, which a pair pointing at each
/// other would make endless).
bool applyShowMode(qvlImg& image, const std::string& mode, bool followSecond)
{
    // An image whose layout has gone, or which has no view yet, refuses the mode and keeps its old
    // one.
    if (image.owner.expired() || !image.imageView || mode.empty()) return false;
    const int number = showModeNumber(mode);
    // A negative number means the name is not a known mode; nothing has been changed at this
    // point.
    if (number < 0) return false;
    image.showSecondImage = mode == "showSecondImage";
    if (TileRenderer* renderer = image.getTileRenderer()) renderer->compareMode = number;
    // Mode number 0 puts the second image on "showImage", a higher one on "showImageAndCache".
    // Passing false ends the chain here: with A and B pointing at each other, A sets B and B does
    // not come back to A.
    if (const auto second = image.secondImage.lock(); second && followSecond)
        applyShowMode(*second, number != 0 ? "showImageAndCache" : "showImage", false);
    return true;
}

} // namespace

void setMainLayerMaster(const std::shared_ptr<qvlLayerMaster>& master, const std::string& resourcesFolder)
{
    // Master and folder change together under one lock, but the getters read them in separate
    // calls, so a caller that needs a matching pair can see a change in between.
    std::lock_guard lock(theContextMutex);
    theMainLayerMaster = master;
    theMainResourcesFolder = resourcesFolder;
}

std::shared_ptr<qvlLayerMaster> mainLayerMaster()
{
    std::lock_guard lock(theContextMutex);
    return theMainLayerMaster.lock();
}

std::string mainResourcesFolder()
{
    std::lock_guard lock(theContextMutex);
    return theMainResourcesFolder;
}

std::array<float, 2> lastDesktopOffset()
{
    std::lock_guard lock(theContextMutex);
    return theDesktopOffset;
}

qvlImagesLayout::qvlImagesLayout(ViewerInstancePtr instanceRef)
    : qvlImagesLayoutPositions(std::move(instanceRef)), resourcesFolder(viewerResourcesFolder())
{
}

qvlImagesLayout::~qvlImagesLayout()
{
    // disableOverdraw resets layerMaster, so a layout that was already shut down explicitly does
    // not run the teardown a second time here.
    if (layerMaster) {
        layerMaster->logger().print("qvlLayout destructor\n");
        disableOverdraw();
    }
}

std::shared_ptr<qvlImagesLayout> qvlImagesLayout::self()
{
    // Needs a shared pointer to be holding the layout: shared_from_this throws in a constructor or
    // destructor, which is why disableOverdraw locks a weak pointer instead.
    return std::static_pointer_cast<qvlImagesLayout>(LayoutDownloads::shared_from_this());
}

std::shared_ptr<qvlImg> qvlImagesLayout::makeCellImage() { return makeSharedImg(self()); }

std::shared_ptr<LayoutImage> qvlImagesLayout::drawingImage() { return currentDrawing; }

// --- the image list ------------------------------------------------------------

std::shared_ptr<qvlImg> qvlImagesLayout::openImage(int cellIndex, int proofIndex, const std::string& url)
{
    // An image in the same cell is replaced and hands over its linked view, row and column;
    // otherwise the new one is appended at row 0, column 0. The image is in the list before its
    // source is loaded, and it is returned even when loading fails, since the result of
    // loadImageURL is not looked at here.
    const std::shared_ptr<qvlImagesLayout> layout = self();
    const ProofImage* proof = getProofImage(proofIndex);
    std::shared_ptr<qvlImg> image = makeSharedImg(layout);
    image->windowHandle = windowHandle;
    image->setProofImageId(proof ? proof->proofImageID : 0);

    Afterwards after;
    {
        PositionsGuard lock(*this);
        const auto old = std::find_if(images.begin(), images.end(),
                                      [&](const auto& e) { return e && e->cellIndex == cellIndex; });
        if (old != images.end()) {
            const std::shared_ptr<qvlImg> previous = *old;
            image->linkedView = previous->linkedView;
            image->row = previous->row;
            image->column = previous->column;
            // The old image is taken out under the lock, and what must follow is collected in
            // after. The returned slot, not the old iterator, says where the new image goes,
            // because the call may alter the list.
            const int slot = takeImageAtLocked(int(old - images.begin()), true, after);
            images[std::size_t(slot)] = image;
        } else {
            image->row = 0;
            image->column = 0;
            images.push_back(image);
        }
        image->proofIndex = proofIndex;
        image->cellIndex = cellIndex;
    }
    // Run once the guard is released, so the follow-up work does not hold the image list.
    finish(after);
    loadImageURL(image, proofIndex, url);
    attachImageView(image);
    return image;
}

std::string qvlImagesLayout::resolveURL(const std::string& url)
{
    // The test is case sensitive. Anything else is appended to the base URL with no separator put
    // in, so the base has to end with one where it is needed.
    if (hasPrefix(url, "http://") || hasPrefix(url, "https://") || hasPrefix(url, "file://")) return url;
    return getBaseURL() + url;
}

bool qvlImagesLayout::loadImageURL(const std::shared_ptr<qvlImg>& image, int proofIndex, const std::string& url)
{
    if (url.empty() || !image) return false;
    // False for an empty URL or a null image, before anything is touched. A proof index without a
    // record still loads, as an image that is not a clone.
    const std::string source = resolveURL(url);
    (void)self(); // held by a shared pointer, as the image's owner must be
    const ProofImage* proof = getProofImage(proofIndex);
    return image->setSource(source, resourcesFolder, defaultCmykProfile, defaultProfileIntent,
                            proof ? proof->isClone : false);
}

ProofImage* qvlImagesLayout::getProofImage(int proofIndex)
{
    // The orvane:: qualifier is needed: inside the class this member's name hides the free
    // function.
    return orvane::getProofImage(getViewerParameters(), proofIndex);
}

void qvlImagesLayout::setImageShowMode(int cellIndex, const std::string& mode)
{
    const std::shared_ptr<qvlImg> image = findImageById(cellIndex);
    if (image && applyShowMode(*image, mode, true)) setNeedsDisplay();
}

void qvlImagesLayout::setImageEffectColor(int cellIndex, const std::string& effect, const std::string& colour)
{
    const std::shared_ptr<qvlImg> image = findImageById(cellIndex);
    const int slot = effectColorIndex(effect);
    if (!image || slot < 0) return;
    TileRenderer* renderer = image->getTileRenderer();
    if (!renderer) return;
    // Four floats inside the renderer, edited in place. The current colour is passed to the parser
    // along with the text, and the result is copied over it, so the renderer needs no further call
    // except the redraw.
    float* stored = renderer->effectColors[slot];
    const EffectColor value = parseEffectColor(colour, {stored[0], stored[1], stored[2], stored[3]});
    std::copy(value.begin(), value.end(), stored);
    setNeedsDisplay();
}

bool qvlImagesLayout::setSecondSource(int cellIndex, int secondCellIndex)
{
    const std::shared_ptr<qvlImg> first = findImageById(cellIndex);
    if (!first) return false;
    // An unknown second cell passes a null image on, while an unknown first cell stops above.
    return first->setSecondSource(findImageById(secondCellIndex));
}

void qvlImagesLayout::refreshFileStatus(const std::shared_ptr<qvlImg>& image, int)
{
    // The status shown belongs to the selected image, so news about another one is ignored.
    if (!image || image != getSelected()) return;
    updateFileStatus(image->sourceProfileMissing, image->filesDownloading);
}

bool qvlImagesLayout::isViewReady()
{
    const std::shared_ptr<qvlImg> image = getSelected();
    // Ready means the whole chain exists for the selected image: its view, the view's tiled image
    // and that image's provider.
    return image && image->imageView && image->imageView->getImage() && image->imageView->getImage()->getProvider();
}

qvlViewportRect* qvlImagesLayout::getViewport()
{
    // The record belongs to the layer master or to this layout, so callers must not free it. They
    // should also fetch it again rather than keep it, as the answer changes when a master with a
    // viewer instance arrives or goes.
    if (layerMaster && layerMaster->getViewerInstance()) return layerMaster->getViewportRect();
    return &ownViewport;
}

// --- user-interface actions -------------------------------------------------------

void qvlImagesLayout::addDelayedAction(const std::string& action)
{
    if (const auto master = layerMaster) master->addDelayedAction(action);
}

// Actions travel as text in call form: the group "legend" becomes "removeGroup(legend)".
void qvlImagesLayout::removeGroupAction(const std::string& groupId) { addDelayedAction("removeGroup(" + groupId + ")"); }

void qvlImagesLayout::setCallbackWithOwner(ClickFunction function, const std::shared_ptr<void>& target)
{
    clickCallback = std::move(function);
    clickTarget = target;
}

bool qvlImagesLayout::hasLayerMaster() { return bool(layerMaster); }

bool qvlImagesLayout::fxEnvironmentExists(const std::string& name)
{
    // Without a session the search is made with an empty temp folder.
    const ViewerParameters* session = getViewerParameters();
    return !findFxEnvironmentFolder(session ? session->tempFolder : std::string(), name).empty();
}

void qvlImagesLayout::setNeedsDisplay()
{
    if (const auto master = layerMaster) master->setNeedsDisplay();
}

void qvlImagesLayout::setNeedsDisplayLater()
{
    if (const auto master = layerMaster) master->setNeedsDisplayLater();
}

int qvlImagesLayout::getDisplayId()
{
    // The local copy keeps the view alive during the call. Display 0 is also the answer when there
    // is no view or OS window.
    const std::shared_ptr<qvlLayoutViewDesktop> view = desktopView;
    qvlOSWindow* os = view ? view->getOSWindow() : nullptr;
    return os ? os->getDisplayIndex() : 0;
}

// --- cell geometry ------------------------------------------------------------------

qvlImagesLayout::Grid qvlImagesLayout::gridOver(const std::vector<std::shared_ptr<qvlImg>>& entries,
                                                const qvlRect& area) const
{
    // The grid is as large as the highest row and column in use, so gaps count as cells. Example:
    // width 1001 with insets of 10 left and right leaves 981; two columns give a step of 490.5,
    // and column 1 runs from 500.5 to 991. The cells are measured from the area's own corner: its
    // top and left are not added.
    Grid grid;
    for (const auto& entry : entries) {
        if (!entry) continue;
        grid.rows = std::max(grid.rows, entry->row + 1);
        grid.columns = std::max(grid.columns, entry->column + 1);
    }
    const int height = truncToInt(area.bottom - area.top - gridInsets.bottom - gridInsets.top);
    const int width = truncToInt(area.right - area.left - gridInsets.right - gridInsets.left);
    // The test avoids a division by zero when there are no images.
    grid.rowStep = grid.rows > 0 ? float(height) / float(grid.rows) : 0.0f;
    grid.columnStep = grid.columns > 0 ? float(width) / float(grid.columns) : 0.0f;
    grid.cells.reserve(entries.size());
    for (const auto& entry : entries) {
        if (!entry) {
            // An empty cell stands in for a null entry, so that cells[i] always belongs to
            // entries[i].
            grid.cells.push_back({});
            continue;
        }
        qvlRect cell;
        cell.top = double(float(entry->row) * grid.rowStep) + gridInsets.top;
        cell.left = double(float(entry->column) * grid.columnStep) + gridInsets.left;
        cell.bottom = cell.top + grid.rowStep;
        cell.right = cell.left + grid.columnStep;
        grid.cells.push_back(cell);
    }
    return grid;
}

std::vector<qvlRect> qvlImagesLayout::computeCellRects(double top, double left, double bottom, double right)
{
    // Works on a snapshot, so the list may change while the views are being resized.
    const std::vector<std::shared_ptr<qvlImg>> entries = imagesSnapshot();
    const Grid grid = gridOver(entries, {top, left, bottom, right});
    std::vector<qvlRect> cells;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Null entries are left out of the result, so its indexes can differ from those of the
        // image list. Views get whole pixels: a cell 490.5 wide resizes its view to 490.
        if (!entries[i]) continue;
        const qvlRect& cell = grid.cells[i];
        cells.push_back(cell);
        if (entries[i]->imageView) entries[i]->imageView->resize(truncToInt(cell.width()), truncToInt(cell.height()));
    }
    return cells;
}

void qvlImagesLayout::computeCellRects(const ColorValue&)
{
    // The argument is not read and the rectangles are not kept; what remains of the call is the
    // resizing of the views to the current layout area.
    computeCellRects(layoutArea.top, layoutArea.left, layoutArea.bottom, layoutArea.right);
}

void qvlImagesLayout::updateCellRects()
{
    // qvlRect is ordered top, left, bottom, right, hence height before width. The list is read in
    // place, without a snapshot or a lock taken here, and the result stays in each image's
    // imageRect.
    const Grid grid = gridOver(images, {0, 0, layoutArea.height(), layoutArea.width()});
    for (std::size_t i = 0; i < images.size(); ++i)
        if (images[i]) images[i]->imageRect = grid.cells[i];
}

void qvlImagesLayout::updateViewport()
{
    // Until a window handle is set there is nothing to measure against, and the record keeps its
    // values.
    if (windowHandle == 0) return;
    const qvlRect whole{0, 0, layoutArea.height(), layoutArea.width()};
    qvlViewportRect* record = getViewport();
    record->windowRect = whole;
    if (const auto master = layerMaster) {
        record->rect = whole;
        master->setLayerRect(whole);
        // Comes after the layer rectangle is set, so the objects are updated against the new size.
        if (const auto objects = master->getUIObjectsLayer()) objects->updateAll();
    }
    updateObjectView();
}

void qvlImagesLayout::updateObjectView()
{
    // The selected image's object view takes the layout's size while the FX
    // view is shown.
    if (!fxViewOn()) return;
    const std::shared_ptr<qvlImg> image = getSelected();
    if (const std::shared_ptr<ObjectDocumentView> view = image ? image->getObjectView() : nullptr)
        view->setZoomLevel(float(layoutArea.width()), float(layoutArea.height()));
}

void qvlImagesLayout::resize(int width, int height)
{
    const std::shared_ptr<qvlLayoutViewDesktop> view = desktopView;
    if (!view) return;
    // The native window is sized first, then the view inside it, then the panels are laid out for
    // the new size.
    if (view->window) view->window->resizeView(width, height);
    view->resize(width, height);
    layoutPanels();
}

// --- window and OpenGL ------------------------------------------------------------------

std::shared_ptr<DesktopLayoutWindow> qvlImagesLayout::desktopWindow()
{
    const std::shared_ptr<qvlLayoutViewDesktop> view = desktopView;
    return view ? view->window : nullptr;
}

void qvlImagesLayout::initOpenGL()
{
    if (!desktopView) return;
    if (const auto w = desktopWindow())
        w->initializeGL();
    else
        std::fputs("Cannot Initialize OpenGL if the window is not created yet\n", stderr);
}

void qvlImagesLayout::releaseOpenGL()
{
    if (!desktopView) return;
    if (const auto w = desktopWindow())
        w->releaseOpenGL();
    else
        std::fputs("releaseOpenGL no Desktop WIndow\n", stderr);
}

bool qvlImagesLayout::makeCurrentContextGL()
{
    // With no desktop view there is no context to switch, which counts as success so that callers
    // carry on; a view without a window is a failure.
    if (!desktopView) return true;
    if (const auto w = desktopWindow()) return w->makeCurrent();
    std::fputs("makeCurrentContextGL no Desktop WIndow\n", stderr);
    return false;
}

void qvlImagesLayout::swapBuffersGL()
{
    if (!desktopView) return;
    if (const auto w = desktopWindow())
        w->swapBuffers();
    else
        std::fputs("swapBuffersGL no Desktop WIndow\n", stderr);
}

void qvlImagesLayout::setGraphicContext(platform::WindowHandle dc)
{
    if (!desktopView) return;
    if (const auto w = desktopWindow())
        w->setGraphicContext(dc);
    else
        std::fputs("setGraphicContext no Desktop WIndow\n", stderr);
}

void qvlImagesLayout::setHandle(platform::WindowHandle handle)
{
    logToFile("viewer2.log", "qvlImagesLayout::setHandle=%x\n", unsigned(handle));
    windowHandle = handle;
    if (const std::shared_ptr<qvlLayoutViewDesktop> view = desktopView) {
        view->setWindowHandle(handle);
        // Read back because the view may settle on a different handle from the one it was given;
        // the base class then gets the final value.
        windowHandle = view->getWindowHandle();
    }
    ShellView::window = windowHandle;
    setNeedsDisplay();
}

bool qvlImagesLayout::showDesktopView()
{
    const std::shared_ptr<qvlLayoutViewDesktop> view = desktopView;
    if (!view) return false;
    view->showWindow(true);
    view->setWindowAlpha(255);
    // The viewport is recomputed once the window is shown, and needs the handle from setHandle to
    // have any effect.
    updateViewport();
    return true;
}

void qvlImagesLayout::destroyDesktopView()
{
    std::shared_ptr<qvlLayoutViewDesktop> view;
    {
        myMutexLock lock(layoutLock);
        // The member is emptied before close runs, so code called from there already finds no
        // desktop view. A second call finds null and does nothing.
        view = std::move(desktopView);
        desktopView.reset();
        if (view) view->close(true);
    }
    // The view goes with its last holder, outside the lock.
}

void qvlImagesLayout::setDesktopOffset(double x, double y)
{
    desktopOffset = {float(x), float(y)};
    {
        std::lock_guard lock(theContextMutex);
        theDesktopOffset = desktopOffset;
    }
    // The layer master's OS window keeps no offset of its own: the toolkit
    // converts with the view's own coordinates.
}

std::shared_ptr<qvlLayerMaster> qvlImagesLayout::sharedLayerMaster() const
{
    const std::lock_guard lock(mySharedMasterMutex);
    // A copy under its own mutex, for readers that must not touch layerMaster while it is being
    // changed. It is only as fresh as the last publishLayerMaster, which has to follow each change
    // of layerMaster.
    return mySharedMaster;
}

void qvlImagesLayout::publishLayerMaster()
{
    const std::lock_guard lock(mySharedMasterMutex);
    mySharedMaster = layerMaster;
}

void qvlImagesLayout::clearContents()
{
    std::vector<std::shared_ptr<qvlImg>> closed;
    {
        PositionsGuard lock(*this);
        // The swap empties the list at once under the guard; the images are then detached from the
        // local copy with the guard released, so detaching may use the list again without holding
        // it up.
        closed.swap(images);
        selected.reset();
        otherImage.reset();
    }
    for (const auto& image : closed)
        if (image) image->detach();
    onLayoutCleared();
    for (const auto& notification : notifications) notification->close();
    notifications.clear();
}

void qvlImagesLayout::disableOverdraw()
{
    overlayCallback = nullptr;
    // A local reference keeps the master, and the locks inside it, alive until the end of the
    // function, past the reset of the member.
    const std::shared_ptr<qvlLayerMaster> master = layerMaster;
    if (master) {
        master->setActionCallback({}, {});
        // Taken so that the main thread callback is not removed while an event is being handled.
        // The lock ends with this block, before the window is closed.
        myMutexLock lock(master->eventLock());
        master->logger().print("clear setMainThreadEventCallback in qvlImagesLayout::disableOverdraw()\n");
        master->setMainThreadEventCallback({}, {});
    }
    // Fetched before the view is destroyed, since desktopWindow answers null afterwards and the
    // window is still needed to put its window procedure back.
    const std::shared_ptr<DesktopLayoutWindow> closing = desktopWindow();
    destroyDesktopView();
    if (closing) closing->reinstallWindowProcedure();
    clearContents();
    if (const auto remove = toolkitServices().removeFromRunningLoop) remove();
    if (master) {
        // Held while the termination flags are set and the view is taken off the viewer instance,
        // so that no frame is drawn under this lock in between.
        myMutexLock lock(master->renderLock());
        setSpecialRenderFlags4Termination();
        // From the destructor there is no shared pointer left: the masters
        // whose view has gone are this layout's.
        if (const auto instanceRef = master->getViewerInstance()) {
            const std::shared_ptr<LayoutDownloads> me = LayoutDownloads::weak_from_this().lock();
            instanceRef->removeImageView(me ? std::static_pointer_cast<qvlImagesLayout>(me) : nullptr);
        }
        master->logger().print("qvlLayout END\n");
    }
    layerMaster.reset();
    // Passes the reset on to the shared copy; otherwise sharedLayerMaster would go on handing out
    // the old master and keep it alive.
    publishLayerMaster();
    releaseOpenGL();
    freeSpotDefinitions();
}

} // namespace orvane
