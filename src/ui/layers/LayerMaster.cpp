/*
 * Builds a view's layer master, draws its layers frame by frame and takes it apart again. A frame
 * enters at renderLayersForView, which looks the master up through the view's instance, stores the
 * frame geometry, then runs drawWatermark if asked and drawLayers. That order matters, since view
 * points convert with the stored geometry. The id windows and the watermark are made on demand and
 * kept for later calls. Teardown goes through release, which empties the callback slots before the
 * layers; the destructor calls it too, so it must cope with running twice.
 */
#include "ui/layers/LayerMaster.h"

#include <algorithm>

#include "colour/DisplayList.h"
#include "foundation/Folders.h"
#include "foundation/LoopWake.h"
#include "foundation/Path.h"
#include "markup/UIObjectsLayer.h"
#include "shell/PageChannel.h"
#include "tiles/DisplayOverlay.h"
#include "ui/detail/GL.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/Factories.h"
#include "ui/layers/Layer.h"
#include "ui/layers/Matrix4.h"
#include "ui/layers/Viewport.h"
#include "ui/renders/TextureRegistry.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

namespace {

myLoggerSettings masterLogSettings()
{
    myLoggerSettings settings;
    settings.name = "ovwiz";
    settings.tag = "layerMaster-->";
    return settings;
}

} // namespace

// The viewer instance makes its masters through the viewer services; the
// record is copied and replaced whole, so other slots stay as installed.
void installLayerMasterFactory()
{
    ViewerServices services = viewerServices();
    services.makeSharedLayerMaster = [](const ViewerInstancePtr& instance, const ShellViewRef& view) {
        return ShellLayerMasterRef(makeSharedLayerMaster(instance, view));
    };
    setViewerServices(std::move(services));
}

// The instance and view are held weakly, so a master keeps neither alive. mUICheck copies
// mUIOwner, which works because mUIOwner is declared first in the class and so is initialised
// first. A master built off the main loop also records its builder's thread id; on the main loop
// the id stays empty.
qvlLayerMaster::qvlLayerMaster(const std::shared_ptr<qvlViewerInstance>& instance,
                               const std::shared_ptr<ShellView>& imageView)
    : mViewerInstance(instance), mImageView(imageView), mResourcesFolder(viewerResourcesFolder()),
      mUICheck(mUIOwner, onMainLoopThread() ? std::thread::id() : std::this_thread::get_id()),
      mLog(masterLogSettings())
{
    // Before the instance lists the master, and never changed after: any
    // thread reads it.
    view = imageView;
}

qvlLayerMaster::~qvlLayerMaster()
{
    // The last holder has the master to itself, on whichever thread let it
    // go last (a list of masters copied on the main loop, say).
    mUIOwner->bindToThisThread();
    // A virtual call in a destructor runs this class's own release, not an override. The last
    // shared_ptr has gone by now, so nothing called from here may use shared_from_this, which
    // would throw.
    release();
}

std::shared_ptr<qvlLayerMaster> makeSharedLayerMaster(const std::shared_ptr<qvlViewerInstance>& instance,
                                                      const std::shared_ptr<ShellView>& view)
{
    return std::make_shared<qvlLayerMaster>(instance, view);
}

std::shared_ptr<qvlAnnotationsLayer> qvlLayerMaster::createAnnotationsLayer(int useViewRect)
{
    checkUIThread();
    std::shared_ptr<qvlAnnotationsLayer> layer = makeSharedAnnotationsLayer(shared_from_this());
    mAnnotationsLayer = layer;
    addLayer(layer);
    layer->setUseViewRect(useViewRect);
    return layer;
}

std::shared_ptr<qvlUIObjectsLayer> qvlLayerMaster::createUIObjectsLayer(int useViewRect)
{
    checkUIThread();
    std::shared_ptr<qvlUIObjectsLayer> layer = makeSharedUIObjectsLayer(shared_from_this());
    mUIObjectsLayer = layer;
    addLayer(layer);
    layer->setUseViewRect(useViewRect);
    return layer;
}

void qvlLayerMaster::addLayer(const std::shared_ptr<qvlLayer>& layer)
{
    checkUIThread();
    // Layers are compared by pointer, so two distinct layers with equal content both get in. A
    // null layer is ignored silently.
    if (!layer || std::find(mLayers.begin(), mLayers.end(), layer) != mLayers.end()) return;
    mLayers.push_back(layer);
}

void qvlLayerMaster::removeAllLayers()
{
    checkUIThread();
    // A layer's release may reach back into the master: work on the list it
    // had, emptied first.
    std::vector<std::shared_ptr<qvlLayer>> layers;
    layers.swap(mLayers);
    // The local list keeps each layer alive until this method returns, past deleteOwnedObjects. A
    // layer that some release adds meanwhile lands in the now empty mLayers and stays there.
    for (const std::shared_ptr<qvlLayer>& layer : layers) layer->release();
    deleteOwnedObjects();
}

void qvlLayerMaster::release()
{
    checkUIThread();
    mImageFetch = {};
    setActionCallback(nullptr, nullptr);
    // Held so that clearing the event slot cannot overlap a redraw being sent through it.
    mRedrawLock.lock(false, {});
    mLog.print("set setMainThreadEventCallback in ~qvlLayerMaster()\n");
    setMainThreadEventCallback(nullptr, nullptr);
    mRedrawLock.unlock({});
    mPreview = {};
    mVisibleArea = {};
    mShowArea = {};
    mFourthCallback = {};
    mWatermark.reset();
    removeAllLayers();
}

void qvlLayerMaster::deleteOwnedObjects()
{
    checkUIThread();
    mOwnedObjects.clear();
}

void qvlLayerMaster::dropTooltip()
{
    checkUIThread();
    std::shared_ptr<qvlLayerItem> tooltip;
    // Swapped out first, so a release that calls back into the master finds no tooltip and cannot
    // release it twice.
    tooltip.swap(mTooltip);
    if (tooltip) tooltip->release();
}

ShellViewerRef qvlLayerMaster::getViewer() const
{
    const std::shared_ptr<qvlViewerInstance> instance = mViewerInstance.lock();
    return instance ? instance->getViewer() : nullptr;
}

// The result may point into the instance, which this method stops holding as it returns: use it at
// once and don't store it.
qvlViewportRect* qvlLayerMaster::getViewportRect()
{
    if (mWidgetWindow) return &mOwnViewport;
    const std::shared_ptr<qvlViewerInstance> instance = mViewerInstance.lock();
    return instance ? &instance->viewport : &mOwnViewport;
}

void qvlLayerMaster::setViewMatrix(const float* matrix)
{
    // Null keeps the previous matrix together with its inverse, so the pair still matches.
    if (!matrix) return;
    std::copy(matrix, matrix + 16, mViewMatrix.begin());
    // False for a matrix that cannot be inverted; readers must ask hasInverseViewMatrix before
    // they use the inverse.
    mHasInverse = invertMatrix4x4(mViewMatrix.data(), mInverseViewMatrix.data());
}

void qvlLayerMaster::setFrameGeometry(const qvlRect& viewRect, float zoom, std::array<float, 2> imageOrigin,
                                      std::array<float, 2> viewOffset, const float* matrix, float displayScale)
{
    mViewRect = viewRect;
    mZoom = zoom;
    mImageOrigin = imageOrigin;
    mViewOffset = viewOffset;
    mDisplayScale = displayScale;
    setViewMatrix(matrix);
}

void qvlLayerMaster::renderLayersForView(const std::shared_ptr<ShellView>& view, bool offscreen, int x, int y,
                                         int width, int height, bool drawWatermark, float offsetX, float offsetY,
                                         float originX, float originY, float zoom, float dpi, const float* matrix)
{
    if (!view) return;
    const std::shared_ptr<qvlViewerInstance> instance = view->instance.lock();
    if (!instance) return;
    const auto master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->getLayerMaster(view));
    if (!master) return;

    // The order is top, left, bottom, right: x 10, y 20, width 300 and height 200 give {20, 10,
    // 220, 310}.
    const qvlRect rect{double(y), double(x), double(y) + double(height), double(x) + double(width)};
    // The vertical offset changes sign here, so viewOffset() differs from what the caller passed.
    // The scale is relative to 72 dpi: 144 gives 2.
    master->setFrameGeometry(rect, zoom, {originX, originY}, {offsetX, -offsetY}, matrix, dpi / 72.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    // Textures released on threads without this share group's context wait
    // for a frame like this one.
    textureRegistry().deleteReleasedTextures();

    if (!offscreen) {
        if (drawWatermark) master->drawWatermark();
        master->drawLayers();
        return;
    }
    glDisable(GL_SCISSOR_TEST);
    // Offscreen drawing does not go below scale 1: 36 dpi gives 0.5 above and becomes 1 here.
    master->mDisplayScale = std::max(master->mDisplayScale, 1.0f);
    master->mFlipped = true;
    // Must be set before drawLayers, which resets the GL viewport from this record after each
    // layer.
    master->getViewportRect()->rect = rect;
    master->getViewportRect()->windowRect = rect;
    master->drawLayers();
    master->mFlipped = false;
}

void qvlLayerMaster::drawLayers()
{
    mDrawingThread.store(std::this_thread::get_id());
    // By index: a layer added while drawing is drawn too.
    for (std::size_t i = 0; i < mLayers.size(); ++i) {
        // A copy of the pointer, not a reference: drawing may grow or empty mLayers, and the layer
        // must outlive its own draw call.
        const std::shared_ptr<qvlLayer> layer = mLayers[i];
        layer->draw();
        // Fetched again for each layer, then applied, so the next layer starts from the record's
        // viewport whatever this one set.
        const qvlViewportRect* record = getViewportRect();
        setGLViewportForRect(*record, record->rect);
    }
}

// --- overlays ---------------------------------------------------------------

void qvlLayerMaster::drawIdImage(int displayIndex, bool show)
{
    checkUIThread();
    for (const std::unique_ptr<qvlDisplayID>& owned : mOwnedObjects) {
        if (owned->displayNumber != displayIndex) continue;
        if (show) {
            owned->setVisible(true);
            owned->refresh();
        } else {
            // This empties the list being walked, so the return below has to come before the loop
            // can advance.
            deleteOwnedObjects();
        }
        return;
    }
    if (!show) return;
    // The pictures are numbered from 1: display 0 uses 1.tif, display 3 uses 4.tif, and anything
    // from 5 up shares 6.tif.
    const char digit = char('1' + std::clamp(displayIndex, 0, 5));
    const std::string path = viewerResourcesFolder() + "/assets/" + digit + ".tif";
    if (!myPath(path).isFile()) {
        debugPrint(stderr, "---ERROR: unable to locate id image %s\n", path.c_str());
        return;
    }
    auto window = std::make_unique<qvlDisplayID>(displayIndex);
    const DisplayRect display = getDisplayRectFromIndex(displayIndex);
    // Places the picture by the display's centre: left 1920 and width 1280 give x 2560.
    window->showImage(path, float(display.left + display.width() / 2), float(display.top + display.height() / 2));
    // Taken before the move, which leaves `window` null; the object itself stays where it is, so
    // the reference holds.
    qvlDisplayID& shown = *window;
    mOwnedObjects.push_back(std::move(window));
    shown.setVisible(show);
    shown.refresh();
}

bool qvlLayerMaster::createWatermarkWidget()
{
    checkUIThread();
    if (mWatermark) return true;
    // Gives null where shared_from_this would throw, for a master no shared_ptr holds.
    std::shared_ptr<qvlLayerWidget> widget = makeLayerWidget(weak_from_this().lock());
    // Kept only once loaded: a picture that fails is tried again next frame.
    if (!widget || !widget->loadStateImages({0, 0, 512, 512}, mResourcesFolder + "/assets/watermark.tif", false, 0))
        return false;
    widget->setDisplayed(200);
    widget->setActive(false);
    mWatermark = std::move(widget);
    return true;
}

void qvlLayerMaster::drawWatermark()
{
    if (!createWatermarkWidget()) return;
    mWatermark->setActive(true);
    mWatermark->mVisible = true;
    const qvlRect view = getViewportRect()->rect;
    // The tile step is the widget's width: its saved frame moves with every
    // tile drawn, so the frame's right edge is no size after the first frame.
    const float step = float(mWatermark->getWidth());
    // A step of zero would keep the loops below from ever advancing. An empty height needs no
    // test, as the inner loop then draws nothing.
    if (!(step > 0) || view.width() == 0) return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const std::shared_ptr<qvlLayerMaster> self = shared_from_this();
    // Tiles start at the view's origin and may run past its far edges: a 1000 by 600 view with
    // step 512 gets columns at 0 and 512 and rows at 0 and 512, four tiles.
    for (float u = 0; u < float(view.width()); u += step)
        for (float v = 0; v < float(view.height()); v += step) {
            // Puts the frame back to the whole view before each tile, since placing the previous
            // one moved it.
            mWatermark->setFrameInsets(view);
            qvlViewPoint point(u, v, false, false, self);
            point.toImageCoordinates();
            mWatermark->setPosition(point, false);
            mWatermark->draw();
        }
}

// The next drawWatermark loads the picture afresh, from whatever resources folder is set by then.
void qvlLayerMaster::resetWatermark()
{
    checkUIThread();
    mWatermark.reset();
}

} // namespace orvane
