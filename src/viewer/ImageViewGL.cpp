// QVLImageViewGL: context, frames, geometry, mouse routing and the
// pre-render pass. The colour set-up is in ImageViewColour.cpp, pixel
// information and rendering into a file in ImageViewOutput.cpp.

#include <GL/glew.h>

#include "viewer/ImageViewGL.h"

#include <algorithm>
#include <cmath>

#include "colour/DisplayList.h"
#include "markup/UIObjectsLayer.h"
#include "platform/GLContext.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/QVLImage.h"
#include "tiles/TilesCaching.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/detail/ViewGeometry.h"

namespace orvane {

namespace {

// Factor from degrees to radians: rotation is kept in degrees, and rebuildViewMatrix multiplies by
// this before it calls rotationAboutCentre, so 90 becomes about 1.5708.
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// Providers of images without a resolution answer 0: such an image is
// taken at the usual 72 dots per inch, so zoom and origin stay finite.
float usableDpi(float dpi) { return std::isfinite(dpi) && dpi > 0 ? dpi : 72.0f; }

} // namespace

// The owner is kept twice, as owner and as instance, and both hold the same object. No context is
// made here; until createContext has run, a view without an external context gets false from
// makeCurrent.
QVLImageViewGL::QVLImageViewGL(std::shared_ptr<qvlViewerInstance> theOwner) : owner(std::move(theOwner))
{
    instance = owner;
}

QVLImageViewGL::~QVLImageViewGL()
{
    // The callbacks go first, so that nothing run during the teardown can call out through them.
    eventCallback = nullptr;
    eventCallbackA = nullptr;
    eventCallbackB = nullptr;
    overlayCallback = nullptr;
    moveCallback = nullptr;
    failedTilesCallback = nullptr;
    // The image has to go before the context is deleted, because dropImage tries to make that
    // context current to destroy it.
    dropImage();
    // Only the base's own context here: a derived view has released its own already.
    QVLImageViewGL::deleteContext();
    releaseTilesCaching();
}

// Null until setupWithImageProvider has installed an image, and again after dropImage, so callers
// test the result each time rather than keep it.
TileRenderer* QVLImageViewGL::getRenderer() const { return image ? image->getRenderer() : nullptr; }

QVLImageProvider* QVLImageViewGL::getProvider() const { return image ? image->getProvider() : nullptr; }

// Like makeCurrent, but a failure is printed with the operation's name. The name has no other
// effect.
bool QVLImageViewGL::makeCurrentFor(const char* operation)
{
    if (makeCurrent()) return true;
    debugPrint(stderr, "*****Cannot Set Current contex: %s\n", operation);
    return false;
}

// ---- context --------------------------------------------------------------

bool QVLImageViewGL::createContext()
{
    if (externalContext) return true;
    deleteContext();
    // The pixel format is the window's: it was created with GLFormat::basic
    // (RGB 24, depth 16, double-buffered). Every context of ours shares one
    // group, which the share context (set before) would have joined.
    const platform::GLCurrentScope current;
    glContext = platform::createGLContext(contextWindow);
    if (!glContext || !platform::makeGLCurrent(contextWindow, glContext)) {
        if (glContext) platform::destroyGLContext(glContext);
        glContext = 0;
        return false;
    }
    glClearColor(1, 1, 1, 1);
    // clearColour mirrors what was just given to glClearColor: draw and setVisible set the clear
    // colour from this copy, so the two must start out equal.
    std::fill(clearColour, clearColour + 4, 1.0f);
    setupOrthoProjection();
    return true;
}

// Does nothing for an external context, which this view does not own. Calling it again is
// harmless, since the handle is zeroed at the end.
void QVLImageViewGL::deleteContext()
{
    if (externalContext || !glContext) return;
    // A context that is current on this thread is released before it is destroyed.
    if (platform::currentGLContext() == glContext) platform::releaseGLCurrent();
    platform::destroyGLContext(glContext);
    glContext = 0;
}

// True when the context can be drawn with on this thread. For an external context the owner
// decides. For the view's own, the call is cheap when the context is current already; otherwise it
// is bound to deviceContext, which is taken from contextWindow if releaseCurrent has cleared it.
bool QVLImageViewGL::makeCurrent()
{
    if (externalContext) return owner ? owner->makeViewerContextCurrent() : true;
    if (!glContext) return false;
    if (platform::currentGLContext() == glContext) return true;
    bool fetched = false;
    if (!deviceContext) {
        if (!contextWindow) return true;
        debugPrint(stderr, "no DC, lets get the one\n");
        deviceContext = contextWindow;
        fetched = true;
    }
    // A context current on another thread is refused, as WGL refuses it.
    const bool made = platform::makeGLCurrent(deviceContext, glContext);
    // Only a handle taken in this call is dropped again; one that was there before stays for the
    // next attempt.
    if (!made && fetched) deviceContext = 0;
    return made;
}

// Ends a frame: the buffers are swapped before the context is let go, and clearing deviceContext
// makes the next makeCurrent fetch it anew. An external context is neither swapped nor released
// here.
void QVLImageViewGL::releaseCurrent()
{
    if (externalContext) return;
    if (deviceContext) platform::swapGLBuffers(deviceContext);
    platform::releaseGLCurrent();
    deviceContext = 0;
}

// ---- frames ---------------------------------------------------------------

bool QVLImageViewGL::drawWindowClientSize(double& width, double& height) const
{
    int x = 0, y = 0, w = 0, h = 0;
    if (!drawWindow || !platform::windowRect(drawWindow, x, y, w, h)) return false;
    width = w;
    height = h;
    return true;
}

bool QVLImageViewGL::drawFrame()
{
    // A view nobody sized yet draws at its window's size.
    if (viewWidth == 0 && viewHeight == 0) drawWindowClientSize(viewWidth, viewHeight);
    return draw(0, 0);
}

// The bars left and right of, and above and below, the shown image, in view pixels. A view 1000
// wide showing 800 columns at zoom 1 gets (1000 - 800) / 2 = 100 on each side. An image larger
// than the view gives a negative number, which minimumMargin replaces. The image must exist: it is
// not tested here.
void QVLImageViewGL::frameMargins(int& horizontal, int& vertical) const
{
    const double shownWidth = std::floor(double(image->getDisplayWidth()) * zoom);
    const double shownHeight = std::floor(double(image->getDisplayHeight()) * zoom);
    horizontal = std::max(int(std::trunc((viewWidth - shownWidth) * 0.5)), int(minimumMargin[0]));
    vertical = std::max(int(std::trunc((viewHeight - shownHeight) * 0.5)), int(minimumMargin[1]));
}

// Draws one frame with the view's lower left corner at x, y of the current framebuffer; the
// context must be current already. True means that no further frame is needed, which includes
// having no image. False means tiles were still queued and another redraw has been requested.
bool QVLImageViewGL::draw(int x, int y)
{
    TileRenderer* renderer = getRenderer();
    if (!image || !renderer) return true;
    // Tables that setTransferCurves had to leave behind because it could not get the context are
    // loaded now, before any tile of this frame is drawn.
    takePendingTransferCurves();
    // A display profile installed meanwhile (a calibration) colours this frame on.
    (void)renderer->followDisplayProfile();
    image->viewportWidth = int(viewWidth);
    image->viewportHeight = int(viewHeight);
    // Clamping comes before the matrix and the image are drawn, since both use the origin and
    // imageOffset it settles.
    clampOrigin();
    int horizontal = 0, vertical = 0;
    frameMargins(horizontal, vertical);

    // The view's area of the frame gets the background first; nothing else
    // of the frame is touched.
    glViewport(x, y, int(viewWidth), int(viewHeight));
    glScissor(x, y, int(viewWidth), int(viewHeight));
    glEnable(GL_SCISSOR_TEST);
    if (visible)
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    else
        glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // From here the scissor box is the image's area without the margins, so that drawing the image
    // cannot spill into the background just cleared.
    glScissor(x + horizontal, y + vertical, int(viewWidth) - 2 * horizontal, int(viewHeight) - 2 * vertical);

    rebuildViewMatrix();
    // At a quarter turn the image's axes run along the other screen axes, so each scale is the
    // ratio of the view's sides. A 1000 x 500 view gives scaleX 0.5 and scaleY 2. A side of zero
    // gives 1 instead of a division by zero.
    if (image->isRotated90()) {
        image->scaleX = viewWidth != 0 ? float(viewHeight / viewWidth) : 1.0f;
        image->scaleY = viewHeight != 0 ? float(viewWidth / viewHeight) : 1.0f;
    } else {
        image->scaleX = image->scaleY = 1.0f;
    }

    // The attributes are saved so that state changed while the image draws, blending included,
    // does not reach the overlay or the next frame.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    image->draw(imageOffset[0], imageOffset[1], int(originX), int(originY), int(viewWidth), int(viewHeight), zoom,
                true, true, visible);
    glPopAttrib();
    glDisable(GL_SCISSOR_TEST);

    // The overlay is clipped to the whole view, not to the image, so markup may reach into the
    // margins. It gets the geometry and matrix of this very frame, which keeps it aligned with the
    // image.
    if (overlayCallback && visible) {
        glScissor(x, y, int(viewWidth), int(viewHeight));
        glEnable(GL_SCISSOR_TEST);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        const std::array<double, 5> geometry = getViewGeometry();
        const std::shared_ptr<ShellView> self = weak_from_this().lock();
        overlayCallback(self, false, int(overlayRect[0]), int(overlayRect[1]), int(overlayRect[2]),
                        int(overlayRect[3]), overlayFlag, float(geometry[0]), float(geometry[1]), float(geometry[2]),
                        float(geometry[3]), zoom, 72.0f, viewMatrix.data());
        glPopAttrib();
        glDisable(GL_SCISSOR_TEST);
    }
    // The outline is drawn only where the image leaves a margin on at least one axis and the frame
    // colour is not fully transparent.
    if (visible && (imageOffset[0] > 0 || imageOffset[1] > 0) && image->frameColor[3] > 0)
        drawOutline(horizontal, vertical);

    bool complete = image->pendingTiles.empty();
    QVLImageProvider* provider = image->getProvider();
    // The pre-render pass advances one step per frame, at the level the provider reports now.
    if (provider) stepTilesCaching(provider->getLevel());
    const std::vector<std::string>* failed = provider ? provider->getMissingTiles() : nullptr;
    if (failed && !failed->empty()) {
        if (failedTilesCallback && failedTilesOwner) failedTilesCallback(failedTilesOwner, *failed);
        if (tileFetch) tileFetch(tileSource, *failed);
    }
    // The tiles this frame queued are coloured between frames, a few at a
    // time; the next frame draws them. Tiles the renderer fails to colour
    // stay queued frame after frame: once a frame queues just what the one
    // before did, more frames would only repeat it, and the view is done.
    if (!complete) {
        // The comparison needs the list as this frame queued it, so it is made, and the copy
        // taken, before renderPendingTiles works on the queue.
        const bool stalled = image->pendingTiles == lastPendingTiles;
        lastPendingTiles = image->pendingTiles;
        image->renderPendingTiles();
        if (stalled)
            complete = true;
        else
            requestRedraw();
    } else {
        // Forgetting the old list means that the same tiles, when queued again later, count as new
        // work and not as a stall.
        lastPendingTiles.clear();
    }
    return complete;
}

// Draws the rectangle in frameColor around the image. The margins are the ones draw used for its
// scissor box. With a 1000 wide view and a margin of 100, left is 99 / 1000 * 2 - 1 = -0.802 and
// right is 900 / 1000 * 2 - 1 = 0.8. Draw has switched the scissor test off by then; otherwise the
// lines, lying outside the box, would be cut away.
void QVLImageViewGL::drawOutline(int horizontal, int vertical)
{
    // One pixel outside the scissor box, in normalised device coordinates of
    // the viewport.
    const double w = viewWidth > 0 ? viewWidth : 1, h = viewHeight > 0 ? viewHeight : 1;
    const double left = double(horizontal - 1) / w * 2 - 1, right = double(viewWidth - horizontal) / w * 2 - 1;
    const double bottom = double(vertical - 1) / h * 2 - 1, top = double(viewHeight - vertical) / h * 2 - 1;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The corners are in normalised device coordinates, so both matrices are replaced by the
    // identity and put back afterwards. glPopAttrib does not restore matrix contents, hence the
    // separate push and pop.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4fv(image->frameColor);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glRectd(left, bottom, right, top);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// Draws and presents one frame. Without a context, a renderer or permission to update it returns
// early, and paintPending then stays as it was.
void QVLImageViewGL::updateGL()
{
    if (!getGLContext() || !updatesEnabled || !getRenderer()) return;
    const CurrentContext current = currentContextFor("updateGL");
    if (!current) return;
    drawFrame();
    releaseCurrent();
    paintPending = false;
}

void QVLImageViewGL::requestRedraw() { debugPrint(stderr, "Error! virtual function called\n"); }

void QVLImageViewGL::invalidateWindow() { debugPrint(stderr, "Error! virtual function called\n"); }

// In fit mode the zoom is worked out afresh for the new size before the markup objects are
// updated, so that they follow the new geometry. The stored size has to be set before this call.
void QVLImageViewGL::onResize()
{
    if (fitMode) setZoom(-1);
    if (!owner) return;
    auto master = std::dynamic_pointer_cast<qvlLayerMaster>(owner->getLayerMaster(weak_from_this().lock()));
    if (!master) return;
    if (const std::shared_ptr<qvlUIObjectsLayer> layer = master->getUIObjectsLayer()) layer->updateAll();
}

void QVLImageViewGL::setViewSize(double width, double height)
{
    viewWidth = width;
    viewHeight = height;
}

void QVLImageViewGL::setOrigin(double x, double y)
{
    originX = x;
    originY = y;
}

void QVLImageViewGL::showWindow(bool show)
{
    if (!drawWindow) return;
    platform::showWindow(drawWindow, show);
    if (show) platform::invalidateWindow(drawWindow);
}

// ---- image ------------------------------------------------------------------

void QVLImageViewGL::dropImage()
{
    if (!image) return;
    {
        // A context taken here is not kept: the viewer thread draws with it.
        const platform::GLCurrentScope current;
        if (makeCurrent()) {
            image.reset();
            return;
        }
    }
    if (owner)
        owner->releaseOnDrawingThread(std::shared_ptr<QVLImage>(std::move(image)));
    else
        image.reset();
}

// Empties the view but leaves the object usable: getRenderer then returns null and draw returns at
// once. The image goes before the context, for the same reason as in the destructor.
void QVLImageViewGL::releaseImage()
{
    dropImage();
    eventCallback = nullptr;
    eventContext = nullptr;
    deleteContext();
    releaseTilesCaching();
}

// Only the size is passed on; the first three arguments are ignored.
void QVLImageViewGL::setRendererRange(int, int, int width, int height)
{
    TileRenderer* renderer = getRenderer();
    if (!getGLContext() || !renderer) return;
    renderer->viewRectWidth = width;
    renderer->viewRectHeight = height;
}

// dpiRatio is the zoom at which the image appears at its physical size: a 300 dpi image on a 96
// dpi display gives 96 / 300 = 0.32. Without a provider the earlier ratio stays.
void QVLImageViewGL::updateDPI()
{
    QVLImageProvider* provider = getProvider();
    if (!provider) return;
    const float providerDpi = provider->getResolution();
    const float displayDpi = usableDpi(getScreenDPI(getDisplayIDFromIndex(getMonitorIndex())));
    debugPrint(stderr, "PROVIDER DPI=%f, displayDPI=%f\n", double(providerDpi), double(displayDpi));
    dpiRatio = displayDpi / usableDpi(providerDpi);
}

// ---- geometry ---------------------------------------------------------------

std::array<double, 5> QVLImageViewGL::getViewGeometry() const
{
    const double height = image ? double(image->fullHeight) : 0.0;
    const double z = zoom != 0 ? double(zoom) : 1.0;
    return {double(imageOffset[0]), double(imageOffset[1]), originX, height - (viewHeight / z + originY), double(zoom)};
}

// The matrix depends on origin, size, zoom, offset and rotation, so draw rebuilds it for each
// frame after clampOrigin.
void QVLImageViewGL::rebuildViewMatrix()
{
    detail::ViewFrame frame{originX, originY, viewWidth, viewHeight, zoom, double(imageOffset[0]),
                            double(imageOffset[1]), image ? double(image->fullHeight) : 0.0,
                            image != nullptr, image && image->isRotated90()};
    viewMatrix = detail::rotationAboutCentre(frame, rotation * kDegrees);
}

// A positive z is the zoom itself, 0 asks for physical size and a negative one fits the image into
// the view and keeps it fitted on resize. The image point at the view's centre stays put. For an
// 800 wide view at origin 100 and zoom 1 the centre is 100 + 400 = 500; at zoom 2 the origin
// becomes 500 - 200 = 300.
bool QVLImageViewGL::setZoom(float z)
{
    if (!image) return false;
    requestedZoom = z;
    if (viewWidth == 0 && viewHeight == 0) drawWindowClientSize(viewWidth, viewHeight);
    if (zoom == 0) zoom = 1;
    const bool turned = image->isRotated90();
    // Half the view along the image's own axes, which trade places at a quarter turn.
    const double halfWidth = (turned ? viewHeight : viewWidth) * 0.5;
    const double halfHeight = (turned ? viewWidth : viewHeight) * 0.5;
    const double centreX = originX + halfWidth / zoom, centreY = originY + halfHeight / zoom;
    const float oldZoom = zoom;

    fitMode = z < 0;
    if (z < 0) {
        const double w = image->getDisplayWidth(), h = image->getDisplayHeight();
        z = (w > 0 && h > 0) ? float(std::min(viewWidth / w, viewHeight / h)) : 1.0f;
        // A view without a size would give a fit of 0; 1 keeps the divisions below finite.
        if (!(z > 0)) z = 1.0f;
    } else if (z == 0) {
        updateDPI();
        z = dpiRatio;
    }
    // zoomAnchor is an offset from the view's centre in view pixels, and this shift keeps the
    // image point under it in place. In the example above an anchor of 400 adds 400 - 200 = 200.
    // The point at 900 then still lies 400 pixels right of the centre: 500 + 400 + (400 / 2 + 200
    // - 400) is 900 as well.
    const double anchorX = double(zoomAnchor[0]) / oldZoom - double(zoomAnchor[0]) / z;
    const double anchorY = double(zoomAnchor[1]) / oldZoom - double(zoomAnchor[1]) / z;
    originX = std::max(0.0, std::trunc(centreX - halfWidth / z + 0.5) + anchorX);
    originY = std::max(0.0, std::trunc(centreY - halfHeight / z + 0.5) + anchorY);
    zoom = z;
    minimumMargin[0] = minimumMargin[1] = 0;
    requestRedraw();
    return true;
}

// Multiplies the current zoom, with exceptions: a factor of 1 sets the zoom to 1 rather than
// leaving it, and 0 or less is passed on as setZoom's physical or fit mode.
bool QVLImageViewGL::zoomBy(float factor)
{
    if (factor == 1) return setZoom(1);
    if (factor == 0 || factor < 0) return setZoom(factor);
    return setZoom((zoom != 0 ? zoom : 1.0f) * factor);
}

// A factor of 1 shows physical size, using the ratio of the last updateDPI. A factor of 0 or less
// again ends up as one of setZoom's modes.
bool QVLImageViewGL::setPhysicalZoom(float factor) { return setZoom(factor * dpiRatio); }

// x and y are image pixels. The origin may land outside the image here; clampOrigin corrects it at
// the next frame.
void QVLImageViewGL::setCenter(double x, double y)
{
    const double z = zoom != 0 ? double(zoom) : 1.0;
    const bool turned = image && image->isRotated90();
    const double halfWidth = (turned ? viewHeight : viewWidth) * 0.5 / z;
    const double halfHeight = (turned ? viewWidth : viewHeight) * 0.5 / z;
    setOrigin(x - halfWidth, y - halfHeight);
    requestRedraw();
}

// The angle is stored in the image too, because isRotated90, which the geometry here relies on, is
// asked of the image.
void QVLImageViewGL::setRotation(float degrees)
{
    if (!image) return;
    rotation = degrees;
    image->rotation = degrees;
    rebuildViewMatrix();
}

// Keeps the view on the image, for each screen axis by itself. An image smaller than the view is
// centred: 800 columns in a 1000 wide view give an offset of 100 and origin 0. A larger one gets
// offset 0 and an origin limited so that the view ends at the image's edge: 4000 columns at zoom 2
// in that view allow at most 4000 - 500 = 3500.
void QVLImageViewGL::clampOrigin()
{
    if (!image || zoom <= 0) return;
    const bool turned = image->isRotated90();
    const double shown[2] = {std::floor(double(image->getDisplayWidth()) * zoom),
                             std::floor(double(image->getDisplayHeight()) * zoom)};
    const double view[2] = {viewWidth, viewHeight};
    const double extent[2] = {double(image->fullWidth), double(image->fullHeight)};
    double origin[2] = {originX, originY};
    for (int screen = 0; screen < 2; ++screen) {
        // The image axis shown along this screen axis.
        const int axis = turned ? 1 - screen : screen;
        if (shown[screen] < view[screen]) {
            imageOffset[screen] = int(std::trunc((view[screen] - shown[screen]) * 0.5));
            origin[axis] = 0;
        } else {
            imageOffset[screen] = 0;
            origin[axis] = std::max(0.0, std::min(origin[axis], extent[axis] - view[screen] / zoom));
        }
    }
    setOrigin(origin[0], origin[1]);
}

// dx and dy are view pixels the content is dragged by, so the origin moves the opposite way:
// dragging by 10 at zoom 2 changes it by -5.
void QVLImageViewGL::panBy(double dx, double dy)
{
    if (!image || zoom <= 0) return;
    double moveX = -dx / zoom, moveY = -dy / zoom;
    // The rotation as whole quarter turns from 0 to 3, with negative angles wrapped first: -90
    // becomes 270 and so 3.
    const int quarter = ((int(rotation) % 360) + 360) % 360 / 90;
    if (quarter % 2 == 1) std::swap(moveX, moveY);
    if (quarter == 1) moveX = -moveX;
    if (quarter == 3) moveY = -moveY;
    if (quarter == 2) {
        moveX = -moveX;
        moveY = -moveY;
    }
    // An image axis that fits into the view on its screen axis stays.
    const bool turned = quarter % 2 == 1;
    const double viewForX = turned ? viewHeight : viewWidth, viewForY = turned ? viewWidth : viewHeight;
    if (double(image->fullWidth) * zoom <= viewForX) moveX = 0;
    if (double(image->fullHeight) * zoom <= viewForY) moveY = 0;
    setOrigin(originX + moveX, originY + moveY);
}

// The origin is in image pixels, while width, height and margins are in view pixels; that is why
// the margin is divided by the zoom before it is added to adjustedX. With fit set, the result
// describes the fitted zoom without changing the view. A 500 x 500 image at zoom 1 in a 1000 x 500
// view gives marginX 250 and adjustedWidth 500.
ViewRectEx QVLImageViewGL::getViewRectEx(bool fit) const
{
    ViewRectEx r;
    if (!image) return r;
    r.x = r.adjustedX = originX;
    r.y = r.adjustedY = originY;
    r.width = r.adjustedWidth = viewWidth;
    r.height = r.adjustedHeight = viewHeight;
    const double w = image->getDisplayWidth(), h = image->getDisplayHeight();
    if (w <= 0 || h <= 0) {
        debugPrint(stderr, "........in getViewRectEx, width, height are zero, so lets record the zoomFactor as zero\n");
        r.zoom = 0;
        return r;
    }
    r.zoom = fit ? float(std::min(viewWidth / w, viewHeight / h)) : zoom;
    if (r.zoom <= 0) return r;
    if (w * r.zoom < viewWidth) {
        r.marginX = (viewWidth - w * r.zoom) * 0.5;
        r.adjustedX += r.marginX / r.zoom;
        r.adjustedWidth -= 2 * r.marginX;
    }
    if (h * r.zoom < viewHeight) {
        r.marginY = (viewHeight - h * r.zoom) * 0.5;
        r.adjustedY += r.marginY / r.zoom;
        r.adjustedHeight -= 2 * r.marginY;
    }
    return r;
}

// ---- mouse ------------------------------------------------------------------

void QVLImageViewGL::setEventCallback(EventCallback function, void* context)
{
    eventCallback = std::move(function);
    eventContext = context;
}

void QVLImageViewGL::setEventCallbackA(SharedEventCallback function, int value, std::shared_ptr<void> context)
{
    eventCallbackA = std::move(function);
    eventValueA = value;
    eventContextA = std::move(context);
}

void QVLImageViewGL::setEventCallbackB(SharedEventCallback function, int value, std::shared_ptr<void> context)
{
    eventCallbackB = std::move(function);
    eventValueB = value;
    eventContextB = std::move(context);
}

// Uses slot B, so it replaces whatever setEventCallbackB installed and takes precedence over the
// other two slots. The adapter drops the value and the last argument, which this callback type
// lacks.
void QVLImageViewGL::setMouseCallback(std::shared_ptr<void> mouseOwner, MouseCallback function)
{
    if (!function) {
        setEventCallbackB(nullptr, 0, std::move(mouseOwner));
        return;
    }
    setEventCallbackB(
        [function = std::move(function)](int, const std::shared_ptr<void>& context, int type, int x, int y, int sx,
                                         int sy, int) { function(context, type, x, y, sx, sy); },
        0, std::move(mouseOwner));
}

// False when no shared pointer holds the view, or when there is no owner or layer master, so the
// event then goes on to the view's callbacks.
bool QVLImageViewGL::offerMouseToLayers(int type, int x, int y)
{
    const std::shared_ptr<qvlViewerObject> self = weak_from_this().lock();
    if (!self || !owner) return false;
    auto master = std::dynamic_pointer_cast<qvlLayerMaster>(owner->getLayerMaster(self));
    return master && master->handleMouseEvent(type, x, y);
}

// The layers are asked first. An event they take stops here, except type 1, and type 4 when
// forwardRightClick is set. Otherwise exactly one callback gets it: B before A before the plain
// one. The result tells only whether the layers took the event, not whether a callback ran.
// Holding self also keeps the view alive while the callbacks run.
bool QVLImageViewGL::handleMouse(int type, int x, int y, int screenX, int screenY)
{
    // A view no shared pointer holds any more takes no events (its owner is
    // tearing it down).
    const std::shared_ptr<qvlViewerObject> self = weak_from_this().lock();
    if (!self) return false;
    const bool taken = offerMouseToLayers(type, x, y);
    if (taken) {
        requestRedraw();
        const bool passOn = type == 1 || (forwardRightClick && type == 4);
        if (!passOn) return true;
    }
    if (eventCallbackB)
        eventCallbackB(eventValueB, eventContextB, type, x, y, screenX, screenY, -1);
    else if (eventCallbackA)
        eventCallbackA(eventValueA, eventContextA, type, x, y, screenX, screenY, -1);
    else if (eventCallback)
        eventCallback(eventContext, type, x, y, screenX, screenY, -1);
    return taken;
}

// ---- tile sources and the pre-render pass -------------------------------------

void QVLImageViewGL::setTileSource(std::shared_ptr<void> source, TileFetchFunction fetch)
{
    tileSource = std::move(source);
    tileFetch = std::move(fetch);
}

// An earlier pass is stopped before the new one is made, so the view has one at a time, or none
// when makeTilesCaching gives nothing.
void QVLImageViewGL::createTilesCaching(const tilesCachingSettings& settings)
{
    releaseTilesCaching();
    caching = makeTilesCaching(settings);
    if (caching) caching->createCacheProvider();
}

void QVLImageViewGL::releaseTilesCaching()
{
    if (!caching) return;
    // Stopped explicitly, because resetting the pointer does not end a pass that stepTilesCaching
    // still holds.
    caching->stop();
    caching.reset();
}

void QVLImageViewGL::stepTilesCaching(int level)
{
    // The local copy keeps the pass alive for this step even if the view lets go of it meanwhile.
    const std::shared_ptr<tilesCaching> pass = caching;
    if (!pass) return;
    if (pass->followViewLevel) {
        // After a change of level the tiles cached so far no longer fit, so the caches are emptied
        // before the pass starts over.
        if (level != pass->currentLevel) {
            if (TileRenderer* renderer = getRenderer()) renderer->flushAllCaches();
            pass->restart(level);
        }
        pass->currentLevel = level;
        if (pass->cacheProvider) pass->cacheProvider->setLevel(level);
    }
    // One step of work; when tileCaching answers false the pass is reset.
    if (pass->running && !pass->tileCaching(false)) pass->reset();
}

void QVLImageViewGL::drawTilesCachingProgress()
{
    if (caching && caching->running) caching->drawProgress(false);
}

} // namespace orvane
