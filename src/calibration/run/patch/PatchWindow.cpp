/*
 * Shows the measurement patch in its own light GL window and keeps that window usable from several
 * threads. A native message reaches patchWindowProcedure, which finds the view in a table of weak
 * references and takes a per-window turn. It then either paints through updateGL and drawFrame or
 * passes the mouse to qvlOSWindowGL::onMouse, which drags the patch or its overlay. create makes
 * the view and its layer master, attachPatch then builds the overlay on them, and close takes
 * everything down in a fixed order. Where locks nest, the master's event lock comes first, then
 * the view's frame lock, then the overlay's paint lock.
 */
#include <GL/glew.h>

#include "calibration/run/patch/PatchWindow.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "colour/DisplayList.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "markup/UIObjectsLayer.h"
#include "platform/GLContext.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

myLogger namedLog(const char* name) { return myLogger(myLoggerSettings{name, {}, true, {}, 0}); }

// The lite windows by their window: the procedure finds its view here, held
// weakly (the view owns the window). Never destroyed: a pump may still run
// while the program exits.
std::mutex& theLitesLock = *new std::mutex;
// The caller must hold theLitesLock for as long as it uses the returned table.
std::map<platform::WindowHandle, std::weak_ptr<qvlDesktopWindowLite>>& lites()
{
    static auto* table = new std::map<platform::WindowHandle, std::weak_ptr<qvlDesktopWindowLite>>;
    return *table;
}

// The strong reference returned keeps the view alive while its message is handled. The result is
// null for a window that was never registered and for one whose view is already being destroyed.
std::shared_ptr<qvlDesktopWindowLite> liteOf(platform::WindowHandle window)
{
    std::lock_guard hold(theLitesLock);
    const auto found = lites().find(window);
    return found == lites().end() ? nullptr : found->second.lock();
}

void forgetLite(platform::WindowHandle window)
{
    std::lock_guard hold(theLitesLock);
    lites().erase(window);
}

} // namespace

// ---- qvlDesktopWindowLite ------------------------------------------------------

qvlDesktopWindowLite::qvlDesktopWindowLite(std::shared_ptr<qvlViewerInstance> theOwner)
    : QVLImageView_Desktop(std::move(theOwner))
{
    noImage = true;
    zoom = 1.0f;
}

qvlDesktopWindowLite::~qvlDesktopWindowLite()
{
    // The weak entry stopped locking before this destructor began, so late messages already go to
    // the default procedure. Erasing it keeps dead handles from piling up in the table.
    if (drawWindow) forgetLite(drawWindow);
    shadowWin.reset();
    layerMaster.reset();
}

// Takes the right to handle the window's messages without ever waiting for it. For example,
// pumpMessages takes the turn and its pump dispatches a paint, for which the procedure makes a
// second turn on the same thread. That one is held but not taken, so its destructor leaves the
// lock to the outer turn. On another thread the turn is simply not held, and the caller must check
// held().
qvlDesktopWindowLite::MessageTurn::MessageTurn(qvlDesktopWindowLite& lite) : myLite(lite)
{
    if (myLite.myTurnThread.load() == std::this_thread::get_id()) {
        myHeld = true; // a message dispatched by this thread's own pump
        return;
    }
    if (!myLite.myTurnLock.try_lock()) return;
    myLite.myTurnThread = std::this_thread::get_id();
    myHeld = myTaken = true;
}

qvlDesktopWindowLite::MessageTurn::~MessageTurn()
{
    if (!myTaken) return;
    // The thread id is cleared before the unlock. The other way round, this line could wipe the id
    // of the next owner, whose nested messages would then be refused the turn.
    myLite.myTurnThread = std::thread::id();
    myLite.myTurnLock.unlock();
}

bool qvlDesktopWindowLite::drawFrame()
{
    {
        // Held for the whole drawing, so overlay elements cannot change halfway through a frame.
        // The view's own lock serves only when no overlay lock was set.
        myMutexLock painting(myOverlayLock ? *myOverlayLock : paintLock);
        const int width = int(viewWidth), height = int(viewHeight);
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(backgroundGrey, backgroundGrey, backgroundGrey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (overlayCallback) {
            // The layer master draws in this view's pixels, in its own
            // viewport record: the instance's is the viewer's view's.
            if (layerMaster) {
                qvlViewportRect& record = *layerMaster->getViewportRect();
                // The order is top, left, bottom, right: a view 800 wide and 600 high gives {0, 0,
                // 600, 800}.
                record.rect = {0, 0, viewHeight, viewWidth};
                record.windowRect = record.rect;
            }
            // The master's frame is the whole view: its objects are placed in it.
            drawOverlayOverView(width, height);
        }
    }
    // The paint lock is already released here, while updateGL still holds the frame lock.
    notePatchFramePainted();
    return true;
}

bool qvlDesktopWindowLite::offerMouseToLayers(int type, int x, int y)
{
    // The same lock as in drawFrame, so the layers never handle a mouse event while a frame draws
    // them or the overlay is being rebuilt.
    myMutexLock painting(myOverlayLock ? *myOverlayLock : paintLock);
    return QVLImageView_Desktop::offerMouseToLayers(type, x, y);
}

void qvlDesktopWindowLite::updateGL()
{
    if (!getGLContext() || !updatesEnabled) return;
    const platform::GLFrameTurn turn;
    // Taken before the paint lock, which drawFrame takes inside it. disableOverdraw uses the same
    // order; reversing it in one place could deadlock the two.
    std::lock_guard frame(myFrameLock);
    if (!makeCurrentFor("updateGL")) return;
    drawFrame();
    releaseCurrent();
    // Patch frames come from whichever thread pumps the window.
    platform::releaseGLCurrent();
    paintPending = false;
}

void qvlDesktopWindowLite::showWindow(bool show)
{
    if (shadowWin) shadowWin->show(show);
    QVLImageView_Desktop::showWindow(show);
}

void qvlDesktopWindowLite::setDisplayRect(double x, double y)
{
    // A full-screen window stays where it is; qvlOSWindowGL::moveTo moves the overlay inside it
    // instead.
    if (fullScreen) return;
    if (shadowWin) shadowWin->moveTo(int(x) + 5, int(y) + 5);
    QVLImageView_Desktop::setDisplayRect(x, y);
}

// The three unnamed flags are ignored, and the base is told not to show the window. It appears
// only at the end, once it is registered and has its own procedure. The object must already be
// owned by a shared_ptr, because shared_from_this is used below.
bool qvlDesktopWindowLite::createWindow(bool, bool, bool, bool show, int alpha, bool appWindow)
{
    shadowWin.reset();
    auto shadow = std::make_unique<shadowWindow>();
    shadow->decorated = true;
    shadow->opaque = false;
    shadow->topMost = true;
    // The shadow lies 5 pixels inside each edge: a 400 x 300 window at 100,50 gets a 390 x 290
    // shadow at 105,55. The lower bound of 1 covers windows of 10 pixels or less. If the shadow
    // cannot be created, the window goes on without one.
    if (shadow->create(nullptr, int(originX) + 5, int(originY) + 5, std::max(1, int(viewWidth) - 10),
                       std::max(1, int(viewHeight) - 10), false, 0, 0, 0, true, nullptr, nullptr))
        shadowWin = std::move(shadow);
    if (!QVLImageView_Desktop::createWindow(false, true, true, false, alpha, appWindow)) return false;
    // The base made the context current here; frames come from the pumping thread.
    platform::releaseGLCurrent();
    {
        std::lock_guard hold(theLitesLock);
        lites()[drawWindow] = std::static_pointer_cast<qvlDesktopWindowLite>(shared_from_this());
    }
    // Installed after the table entry is written, because the procedure looks the view up there
    // and would hand messages to the default handling until it found one.
    platform::setWindowProcedure(drawWindow, &patchWindowProcedure);
    if (show) showWindow(true);
    return true;
}

void qvlDesktopWindowLite::setPatchMouseHandler(qvlOSWindowGL* holder)
{
    if (!holder) {
        QVLImageView_Desktop::setEventCallback(nullptr, nullptr);
        return;
    }
    // The holder travels as a raw context pointer that nothing keeps alive, so it has to be
    // cleared with a null holder before the holder goes. disableOverdraw does this during close.
    QVLImageView_Desktop::setEventCallback(
        [](void* context, int type, int x, int y, int screenX, int screenY, int) {
            static_cast<qvlOSWindowGL*>(context)->onMouse(type, x, y, screenX, screenY);
        },
        holder);
}

std::intptr_t patchWindowProcedure(platform::WindowHandle window, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam)
{
    const std::shared_ptr<qvlDesktopWindowLite> lite = liteOf(window);
    if (!lite) return platform::defaultWindowProcedure(window, message, wParam, lParam);
    // Without the turn another thread pumps the window now: its pump handles
    // the message, and this thread does not wait for the frame it may paint.
    const qvlDesktopWindowLite::MessageTurn turn(*lite);
    // Types are 0 for press, 1 for release and 2 for move. Without the turn the message is posted
    // again rather than dropped, so a later pump still delivers the press or release.
    const auto mouse = [&](int type, bool atPoint) {
        if (!turn.held()) {
            platform::postWindowMessage(window, message, wParam, lParam);
            return std::intptr_t(0);
        }
        // A release without a point passes zeros, which is enough because the release branches of
        // onMouse read no coordinates.
        if (!atPoint) {
            lite->handleMouse(type, 0, 0, 0, 0);
            return std::intptr_t(0);
        }
        const int x = platform::pointX(lParam), y = platform::pointY(lParam);
        int left = 0, top = 0, width = 0, height = 0;
        platform::windowRect(window, left, top, width, height);
        // Screen coordinates are the window's corner plus the point: a window at 200,100 and a
        // point of 15,20 give 215,120.
        lite->handleMouse(type, x, y, left + x, top + y);
        return std::intptr_t(0);
    };
    switch (message) {
    case platform::kMessageMove: return 0; // the patch keeps its own position
    case platform::kMessagePaint: {
        if (!turn.held()) {
            // Marks the window for painting again, so the frame is put off to a later paint
            // message and not lost.
            platform::invalidateWindow(window);
            return 1;
        }
        // The paint object lives to the end of this block, so the whole frame is drawn within it.
        auto paint = platform::beginPaint(window);
        lite->setDC(window);
        lite->updateGL();
        return 1;
    }
    // Reports the background as already erased, so the system does not fill it before the GL frame
    // covers it.
    case platform::kMessageEraseBackground: return 1;
    case platform::kMessageMouseMove: return mouse(2, true);
    case platform::kMessageLeftButtonDown: return mouse(0, true);
    case platform::kMessageLeftButtonUp: return mouse(1, true);
    // A right press and the pointer leaving the window both count as a release, so either one ends
    // a drag.
    case platform::kMessageRightButtonDown:
    case platform::kMessageMouseLeave: return mouse(1, false);
    default: return platform::defaultWindowProcedure(window, message, wParam, lParam);
    }
}

// ---- qvlOSWindowGL -----------------------------------------------------------------

qvlOSWindowGL::qvlOSWindowGL(std::shared_ptr<qvlViewerInstance> owner, int displayIndex)
    : myOwner(std::move(owner)), myDisplayIndex(displayIndex), myLog(namedLog("qvlOSWindowGL"))
{
}

qvlOSWindowGL::~qvlOSWindowGL() { close(); }

bool qvlOSWindowGL::create(int left, int top, int width, int height, bool fullScreen)
{
    auto lite = std::make_shared<qvlDesktopWindowLite>(myOwner);
    lite->resourceFolder = viewerResourcesFolder();
    // Set before the view gets its window, so even the first frame locks against overlay changes.
    lite->setOverlayLock(myOverlay.paintLock());
    myFullScreen = fullScreen;
    lite->fullScreen = fullScreen;
    if (fullScreen) {
        lite->setOnDisplay(myDisplayIndex);
        lite->setBackgroundGrey(0.0f);
    } else {
        // The arguments run top, left, bottom, right: left 100, top 50, width 400 and height 300
        // become 50, 100, 350, 500.
        lite->setView(top, left, top + height, left + width, 1);
    }
    // Failure is recognised by the missing OS window. The view has not been published yet, so it
    // ends with this local pointer and isCreated stays false.
    if (!lite->getOSWindow()) return false;
    // Without an owner the window still exists, but it has no layer master, overlay drawing or
    // mouse handler.
    if (myOwner) {
        lite->overlayCallback = &qvlLayerMaster::renderLayersForView;
        auto master =
            std::dynamic_pointer_cast<qvlLayerMaster>(myOwner->addImageView(lite, "measurementWidget",
                                                                            int(lite->getWindowHandle())));
        if (master) {
            {
                std::lock_guard hold(myPointersLock);
                myLayerMaster = master;
            }
            // Its UI is the paint lock's too: the run's thread, its patch tasks
            // and the window's pump each change it under that lock.
            master->guardUIBy(myOverlay.paintLock());
            myMutexLock painting(*myOverlay.paintLock());
            // Its window is its own, drawn by the run's thread: it keeps its
            // own viewport record, as a floating widget's master does.
            master->setWidgetWindow(true);
            lite->layerMaster = master;
            master->setLayerRect({0, 0, lite->viewHeight, lite->viewWidth});
            master->createUIObjectsLayer(int(lite->getWindowHandle()));
            master->setResourcesFolder(viewerResourcesFolder());
            char dpi[32];
            std::snprintf(dpi, sizeof dpi, "%f", 72.0);
            master->setGlobalProperty("imageDPI", dpi);
            lite->setPatchMouseHandler(this);
        }
    }
    myWidth = width;
    myHeight = height;
    // Published made: a patch task's repaint reads the view's window, which
    // the lines above write.
    {
        std::lock_guard hold(myPointersLock);
        myLite = lite;
    }
    return true;
}

// Call it after create, which supplies the view, the master and the size. The overlay needs its
// master and parameters before buildOverlay, and its elements must exist before moveOverlay can
// centre them. Settings such as the sensor picture are copied here, so later changes to them need
// another attach to reach the overlay.
void qvlOSWindowGL::attachPatch(qvlColorPatchGL& patch)
{
    const std::shared_ptr<qvlDesktopWindowLite> view = lite();
    if (myOwner && view) {
        const auto master = std::dynamic_pointer_cast<qvlLayerMaster>(myOwner->getLayerMaster(view));
        if (master) {
            {
                std::lock_guard hold(myPointersLock);
                myLayerMaster = master;
            }
            // The view's frames read it, maybe on another thread: set only
            // when it changes.
            if (view->layerMaster != master) view->layerMaster = master;
        }
    }
    myPatch = patch.weak_from_this();
    myOverlay.setLayerMaster(layerMaster());
    PatchOverlayParams params;
    params.width = myWidth;
    params.height = myHeight;
    params.uiScale = myUIScale;
    params.bottomProgressType = myBottomProgressType;
    params.displayIndex = myDisplayIndex;
    params.fullScreen = myFullScreen;
    params.uiEnabled = patch.isUIEnabled();
    params.sensorPicturePath = mySensorPicture;
    params.sensorOffsetX = mySensorOffsetX;
    params.sensorOffsetY = mySensorOffsetY;
    params.displayDpi = mySensorDpi;
    myOverlay.setParams(params);
    // The callback holds the patch weakly, so the overlay does not keep it alive, and a repaint
    // after the patch has gone does nothing.
    myOverlay.setRepaint([weak = patch.weak_from_this()] {
        if (const auto live = weak.lock()) live->repaint();
    });
    myOverlay.buildOverlay();
    myOverlay.installActionCallback();
    if (myFullScreen) {
        const DisplayRect display = getDisplayRectFromIndexTopDown(myDisplayIndex);
        // Centres the patch in desktop coordinates: a 400 wide patch on a display spanning 1920 to
        // 3840 lands at 1920 + 760 = 2680. An odd remainder is cut, so 760.5 becomes 760.
        myOverlay.moveOverlay(float(display.left + std::trunc((display.width() - myWidth) / 2)),
                              float(display.top + std::trunc((display.height() - myHeight) / 2)));
    }
}

bool qvlOSWindowGL::isCreated() const { return getHandle() != 0; }

platform::WindowHandle qvlOSWindowGL::getHandle() const
{
    const auto view = lite();
    return view ? view->getWindowHandle() : 0;
}

void qvlOSWindowGL::showWindow(bool show)
{
    if (const auto view = lite()) view->showWindow(show);
}

void qvlOSWindowGL::moveTo(int x, int y)
{
    if (myFullScreen) {
        myLog.print("move from 'qvlOSWindowGL::moveTo' %d,%d\n", x, y);
        myOverlay.moveOverlay(float(x), float(y));
        return;
    }
    if (const auto view = lite()) view->setDisplayRect(x, y);
}

void qvlOSWindowGL::requestRedraw()
{
    if (const auto view = lite()) view->requestRedraw();
}

void qvlOSWindowGL::redrawNow()
{
    if (const auto view = lite()) view->invalidate();
}

void qvlOSWindowGL::setAlpha(int alpha)
{
    const auto view = lite();
    if (!view) return;
    if (qvlOSWindow* os = view->getOSWindow()) os->setAlpha(alpha);
    // The shadow gets the same alpha, so the two fade together.
    if (view->shadow()) view->shadow()->setAlpha(alpha);
}

int qvlOSWindowGL::alpha() const
{
    const auto view = lite();
    qvlOSWindow* os = view ? view->getOSWindow() : nullptr;
    // Reads as fully opaque while there is no window.
    return os ? os->alpha : 255;
}

DisplayRect qvlOSWindowGL::getRect() const
{
    // Built from the stored position and size, not read from the window: position 100,50 with size
    // 400 x 300 gives top 50, left 100, bottom 350, right 500.
    return DisplayRect{double(myY), double(myX), double(myY + myHeight), double(myX + myWidth)};
}

// With apply false only the record changes. onMouse uses that after a full-screen drag, when the
// overlay is already in place.
void qvlOSWindowGL::setPosition(int x, int y, bool apply)
{
    myX = x;
    myY = y;
    if (apply) moveTo(x, y);
}

void qvlOSWindowGL::setSize(int width, int height, bool apply)
{
    // An unchanged size returns before the move, even when apply is set.
    if (width == myWidth && height == myHeight) return;
    myWidth = width;
    myHeight = height;
    if (apply) moveTo(myX, myY);
}

void qvlOSWindowGL::setColor(float red, float green, float blue)
{
    // The overlay gets the colour before the task starts, so the task already finds the new one.
    myOverlay.setColor(red, green, blue);
    (void)startPatchTask(7, 300, 0.0f, {});
}

// Only stores the values; attachPatch hands them to the overlay.
void qvlOSWindowGL::setSensorPicture(const std::string& path, float offsetX, float offsetY, float dpi)
{
    mySensorPicture = path;
    mySensorOffsetX = offsetX;
    mySensorOffsetY = offsetY;
    mySensorDpi = dpi;
}

void qvlOSWindowGL::pumpMessages(unsigned milliseconds)
{
    const auto view = lite();
    qvlOSWindow* os = view ? view->getOSWindow() : nullptr;
    if (!os) return;
    const qvlDesktopWindowLite::MessageTurn turn(*view);
    // The turn covers the whole pump, so messages dispatched inside it nest in this turn. If
    // another thread is already pumping, the call returns at once without waiting out the given
    // time.
    if (turn.held()) (void)os->pumpMessages(milliseconds);
}

// Detaches everything that can call back into the patch, from the measuring path to the mouse
// handler. close calls it while the view and the master are still published, since both are looked
// up here.
void qvlOSWindowGL::disableOverdraw()
{
    const myLogger log = namedLog("disableOverdraw");
    // The measuring path first, under its own lock: a reading holds that lock
    // while its wait pumps (and paints) the patch.
    measurementSensor& path = measurementSensor::instance();
    // A true result is paired with the unlock below, so that call must stay on every way out of
    // this block.
    if (path.isReady(false)) {
        path.setProgressCallback(nullptr, nullptr);
        path.setWaitCallback(nullptr, nullptr);
        path.unlock();
    }
    if (const auto patch = myPatch.lock())
        if (QVLCalibratorPrivate* calibrator = patch->calibrator()) calibrator->setPatchReports({});
    const auto view = lite();
    if (!view) return;
    const auto master = layerMaster();
    // The master holds its event lock while it runs the handler, which
    // changes the overlay: taken first, as there. A handler closing its own
    // window already has it.
    std::optional<myMutexLock> events;
    // When taken, the lock is held until the function returns, so the event callback further down
    // is cleared under it too.
    if (master && !runningPatchMainThreadAction()) events.emplace(master->eventLock());
    log.print("get a lock on the paintGL operation of the lite window\n");
    {
        // A frame in progress finishes before its callbacks go.
        std::lock_guard frame(view->frameLock());
        myMutexLock painting(*myOverlay.paintLock());
        // drawFrame tests this pointer under the same paint lock, so frames from here on only
        // clear the background.
        view->overlayCallback = nullptr;
        view->setPatchMouseHandler(nullptr);
    }
    log.print("release lock on the paintGL operation of the lite window\n");
    if (master) {
        master->setMainThreadEventCallback(nullptr, nullptr);
        master->logger().print("clear setMainThreadEventCallback in qvlOSWindowGL::disableOverdraw()\n");
    }
}

// May be called repeatedly: once both pointers are gone it returns at once, as when the destructor
// follows an explicit close. Tasks are stopped first so that LED waits do not hold up the rest,
// and the overlay frees its elements while its master still exists.
void qvlOSWindowGL::close()
{
    if (!lite() && !layerMaster()) return;
    myLog.print("term()\n");
    myOverlay.stopTasks();
    disableOverdraw();
    myOverlay.release();
    myOverlay.setLayerMaster(nullptr);
    std::shared_ptr<qvlDesktopWindowLite> view;
    std::shared_ptr<qvlLayerMaster> master;
    {
        std::lock_guard hold(myPointersLock);
        // Moving the pointers out under their lock makes lite() return null to other threads from
        // here on, while the local copies keep both objects alive for the ordered teardown below.
        view = std::move(myLite);
        master = std::move(myLayerMaster);
    }
    {
        // The master's layers go under the lock that owns its UI.
        myMutexLock painting(*myOverlay.paintLock());
        if (myOwner && view) myOwner->removeImageView(view);
        if (view) view->layerMaster.reset();
    }
    // The master itself goes outside that lock (its release takes its event
    // lock, which comes first), on this thread, which takes its UI for it:
    // nothing else reaches it now.
    if (master) master->takeUIThread();
    master.reset();
    if (view) view->showWindow(false);
    view.reset();
}

// In full-screen mode the overlay is dragged inside a fixed window; otherwise the patch drags the
// window itself. Both use screen coordinates, because points relative to a window would shift as
// that window moves under the pointer.
void qvlOSWindowGL::onMouse(int type, int, int, int screenX, int screenY)
{
    const std::shared_ptr<qvlColorPatchGL> patch = currentColorPatch();
    if (!patch) return;
    if (myFullScreen) {
        if (type == 0) {
            myOverlay.beginDrag(float(screenX), float(screenY));
        } else if (type == 2 && myOverlay.dragging()) {
            myOverlay.moveOverlay(float(screenX), float(screenY));
        } else if (type == 1 && myOverlay.dragging()) {
            myOverlay.endDrag();
            // The final overlay position is saved as the window's record, so getRect reports where
            // the patch was dropped.
            const std::array<float, 2> at = myOverlay.position();
            setPosition(int(at[0]), int(at[1]), false);
        }
        patch->repaint();
        return;
    }
    if (type == 0) patch->beginDrag(screenX, screenY);
    else if (type == 2 && patch->isDragging()) patch->dragTo(screenX, screenY);
    else if (type == 1) patch->endDrag();
    if (const auto view = lite()) view->requestRedraw();
}

} // namespace orvane
