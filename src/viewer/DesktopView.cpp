/*
 * Gives a desktop view its GL context and native window, and keeps window, view and layout agreed
 * on where the view lies. A frame runs from updateGL through making the context current and
 * drawFrame, which holds paintLock, to releaseCurrent, which swaps the buffers. With
 * externalContext set, the viewer's context is used in place of baseGL's. setView and setOnDisplay
 * record origin and size first, then move the window they have or call createWindow, which reads
 * those values. createWindow in turn must set drawWindow before createContext, since the context
 * is made for that handle.
 */
#include <GL/glew.h>

#include "viewer/DesktopView.h"

#include <cmath>
#include <limits>

#include "colour/DisplayList.h"
#include "foundation/Logger.h"
#include "platform/GLContext.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/QVLImage.h"
#include "ui/objects/UIScale.h"
#include "viewer/DesktopViewWndProc.h"

namespace orvane {

namespace {

myLogger namedLog(const char* name) { return myLogger(myLoggerSettings{name, {}, true, {}, 0}); }

} // namespace

// ---- OVDesktopView ------------------------------------------------------------

OVDesktopView::OVDesktopView(std::shared_ptr<qvlViewerInstance> theOwner)
    : QVLImageViewGL(theOwner), baseGL(std::move(theOwner))
{
}

OVDesktopView::~OVDesktopView() { baseGL.releaseOpenGL(); }

bool OVDesktopView::makeCurrent()
{
    if (externalContext) return owner ? owner->makeViewerContextCurrent() : true;
    return baseGL.makeCurrent();
}

void OVDesktopView::releaseCurrent()
{
    if (externalContext && !baseGL.getContext()) return;
    // The base GL's swap would also release the context; the desktop view
    // keeps it current on its thread.
    const platform::WindowHandle target = baseGL.getDC() ? baseGL.getDC() : baseGL.window();
    if (target) platform::swapGLBuffers(target);
}

bool OVDesktopView::createContext()
{
    if (!getWindowHandle()) return false;
    const platform::GLCurrentScope current;
    baseGL.initializeGL(getWindowHandle());
    if (!baseGL.getContext()) return false;
    std::fill(clearColour, clearColour + 4, 1.0f);
    return true;
}

void OVDesktopView::deleteContext() { baseGL.releaseOpenGL(); }

// ---- QVLImageView_Desktop -------------------------------------------------------

QVLImageView_Desktop::QVLImageView_Desktop(std::shared_ptr<qvlViewerInstance> theOwner)
    : OVDesktopView(std::move(theOwner))
{
}

QVLImageView_Desktop::~QVLImageView_Desktop()
{
    // The image's textures go while the view's context is still there.
    dropImage();
    // The context goes before the window it was made for. The view's weak pointers have expired by
    // now, so a message dispatched while the window is destroyed finds no view in
    // desktopViewWndProc.
    deleteContext();
    osWindow.reset();
}

bool QVLImageView_Desktop::drawFrame()
{
    // Held for the whole frame, so a thread between lockPaint and unlockPaint can change what is
    // shown without a half-drawn frame seeing it.
    myMutexLock painting(paintLock);
    if (noImage) {
        glClearColor(0.3f, 0.3f, 0.3f, 0.3f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return true;
    }
    if (getRenderer()) return QVLImageViewGL::drawFrame();
    return true;
}

void QVLImageView_Desktop::drawOverlayOverView(int width, int height)
{
    if (!overlayCallback) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    const std::shared_ptr<ShellView> self = weak_from_this().lock();
    overlayCallback(self, false, 0, 0, width, height, false, 0.0f, 0.0f, 0.0f, 0.0f, zoom, 72.0f, viewMatrix.data());
    glPopAttrib();
}

void QVLImageView_Desktop::updateGL()
{
    // The no-image grey is a frame of its own, image or not.
    if (!noImage) {
        QVLImageViewGL::updateGL();
        return;
    }
    // paintPending is cleared only at the end, after drawFrame: each early return here leaves it
    // as it was.
    if (!getGLContext() || !updatesEnabled) return;
    const CurrentContext current = currentContextFor("updateGL");
    if (!current) return;
    drawFrame();
    releaseCurrent();
    paintPending = false;
}

void QVLImageView_Desktop::showWindow(bool show)
{
    if (drawWindow) platform::showWindow(drawWindow, show);
}

void QVLImageView_Desktop::recreateColorSpace()
{
    debugPrint(stderr, "RECREATE COLORSPACE\n");
}

void QVLImageView_Desktop::invalidate()
{
    if (externalContext || !osWindow) return;
    osWindow->redrawNow();
}

void QVLImageView_Desktop::setNoImageBackground(bool on)
{
    noImage = on;
    if (on) {
        std::fill(clearColour, clearColour + 4, 0.3f);
        // The grey is put on screen at once if the context can be had; otherwise it waits for the
        // redraw requested below, which finds noImage set already.
        if (const CurrentContext current = currentContextFor("setNoImageBackground"); current) {
            glClearColor(0.3f, 0.3f, 0.3f, 0.3f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            releaseCurrent();
        }
    } else {
        setBackground("paperwhite");
    }
    requestRedraw();
}

void QVLImageView_Desktop::requestRedraw()
{
    if (!osWindow) return;
    if (layout)
        layout->requestRedraw();
    else
        osWindow->invalidate();
}

void QVLImageView_Desktop::invalidateWindow()
{
    if (osWindow) osWindow->invalidate();
}

void QVLImageView_Desktop::onResize()
{
    if (!externalContext && osWindow && osWindow->getHandle()) {
        int x = 0, y = 0, width = 0, height = 0;
        // When the rectangle can't be read, the view keeps its former size; the base class's
        // onResize runs either way.
        if (platform::windowRect(osWindow->getHandle(), x, y, width, height)) setViewSize(width, height);
    }
    QVLImageViewGL::onResize();
}

int QVLImageView_Desktop::getMonitorIndex()
{
    int x = 0, y = 0, width = 0, height = 0;
    if (!drawWindow || !platform::windowRect(drawWindow, x, y, width, height)) return -1;
    // The centre decides, not the corner. A window at x 1900, 200 wide, has its centre at 2000: 80
    // from a display spanning 0 to 1920, but 0 from one spanning 1920 to 3840, which wins if the
    // vertical distance is 0 as well.
    const double cx = x + width * 0.5, cy = y + height * 0.5;
    int nearest = -1;
    double best = std::numeric_limits<double>::infinity();
    for (const DisplayInfo& display : getDisplayList().displays()) {
        const DisplayRect& r = display.rectTopDown;
        // Distance from the centre to the rectangle: 0 inside it.
        const double dx = cx < r.left ? r.left - cx : (cx > r.right ? cx - r.right : 0.0);
        const double dy = cy < r.top ? r.top - cy : (cy > r.bottom ? cy - r.bottom : 0.0);
        const double distance = std::hypot(dx, dy);
        // Strictly less: of displays at equal distance, such as a centre on a shared edge, the
        // first in the list wins.
        if (distance < best) {
            best = distance;
            nearest = display.index;
        }
    }
    return nearest;
}

void QVLImageView_Desktop::setLayout(std::shared_ptr<DesktopViewLayout> newLayout, bool external)
{
    layout = std::move(newLayout);
    // A null layout only detaches: externalContext and drawWindow keep their values.
    if (!layout) return;
    externalContext = external;
    drawWindow = layout->windowHandle();
}

void QVLImageView_Desktop::updateOwnerInsets()
{
    if (!owner || !osWindow) return;
    const FrameInsets insets = osWindow->getFrameInsets();
    // The window procedure subtracts these widths when the layout's window moves, so they are
    // renewed after a change of frame.
    owner->frameInsets = {insets.left, insets.top, insets.right, insets.bottom};
}

bool QVLImageView_Desktop::createWindow(bool framed, bool opaque, bool topmost, bool show, int alpha, bool appWindow)
{
    // The old window goes before the new one is made, so a failed create leaves the view without a
    // window.
    osWindow.reset();
    auto window = std::make_unique<qvlOSWindowWin32>();
    window->decorated = framed;
    window->opaque = opaque;
    window->topMost = topmost;
    window->appWindow = appWindow;
    // The view's context is made for this window: its framebuffer is fixed now.
    window->glFormat = platform::GLFormat::basic;
    // Position and size come from the view, truncated to whole pixels, so callers set origin and
    // view size first.
    if (!window->create(nullptr, int(originX), int(originY), int(viewWidth), int(viewHeight), false, 0, 0, 0, false,
                        nullptr, nullptr))
        return false;
    osWindow = std::move(window);
    drawWindow = contextWindow = osWindow->getHandle();
    // The procedure needs a shared pointer to the view: a view no shared_ptr owns, as during its
    // constructor, gets a window without it. It is attached before the window is shown, so the
    // first paint reaches the view.
    if (auto self = std::dynamic_pointer_cast<QVLImageViewGL>(weak_from_this().lock()))
        attachDesktopViewWndProc(drawWindow, self);
    updateOwnerInsets();
    // A view in a layout gets no context of its own here. Otherwise the window must already be in
    // drawWindow, where createContext looks for it.
    if (!layout) {
        osWindow->show(false);
        createContext();
    }
    osWindow->setAlpha(alpha);
    if (show) {
        osWindow->show(true);
        if (!layout) onResize();
    }
    return true;
}

void QVLImageView_Desktop::setWindowSize(int width, int height, bool apply)
{
    if (osWindow) osWindow->setSize(width, height, apply);
}

void QVLImageView_Desktop::setView(double top, double left, double bottom, double right, int type)
{
    // The order of arguments is top, left, bottom, right: setView(100, 50, 700, 850, 0) gives
    // origin (50, 100) and a size of 800 by 600.
    setOrigin(left, top);
    setViewSize(right - left, bottom - top);
    desktopPosition[0] = float(left);
    desktopPosition[1] = float(top);
    const myLogger log = namedLog("QVLImageView_Desktop::setView");
    log.print("rc: top=%f, bottom=%f\n", top, bottom);
    if (layout) {
        log.print("mDesktopOffset for Layout: top=%f, bottom=%f\n", top, bottom);
        layout->setDesktopOffset(left, top);
        layout->setDesktopRect(top, left, bottom, right);
        layout->refreshSelectedView();
    } else if (osWindow) {
        osWindow->setPosition(int(left), int(top), false);
    }
    const bool framed = type != 1;
    if (osWindow) {
        // An existing window takes the type's frame and the rectangle; the topmost and application
        // flags are passed on only when a window is made.
        osWindow->setDecorated(framed);
        osWindow->setSize(int(right - left), int(bottom - top), false);
        osWindow->setPosition(int(left), int(top), true);
        updateOwnerInsets();
    } else {
        if (!createWindow(framed, true, type == 1 || type == 2, true, 255, type == 0)) return;
        if (type == 0) osWindow->setTitle("Orvane");
    }
    // X windows are their client area: the frame a window manager adds lies
    // outside, so the window keeps the rectangle's size and only its corner
    // moves by the frame's widths.
    const FrameInsets insets = osWindow->getFrameInsets();
    osWindow->setPosition(int(left) - insets.left, int(top) - insets.top, true);
    log.print("moveTo after window creation to:%f,%f\n", left - insets.left, top - insets.top);
}

void QVLImageView_Desktop::setOnDisplay(int displayIndex)
{
    const DisplayRect rect =
        displayIndex == -1 ? getDisplaysBoundingRect(true) : getDisplayRectFromIndexTopDown(displayIndex);
    debugPrint(stderr, "setOnDisplay index=%d,x=%f,y=%f,w=%f,h=%f\n", displayIndex, rect.left, rect.top, rect.width(),
               rect.height());
    setOrigin(rect.left, rect.top);
    desktopPosition[0] = float(rect.left);
    desktopPosition[1] = float(rect.top);
    setViewSize(rect.width(), rect.height());
    const int id = getDisplayIDFromIndex(displayIndex);
    // The display ID goes to the layout's OS window when there is a layout, else to the view's
    // own. With a layout that has no OS window, neither branch runs.
    if (layout && layout->getOSWindow()) {
        debugPrint(stderr, "changing display and recording displayID in layout:%d\n", id);
        layout->getOSWindow()->setDisplayIndex(id);
        ui::setUIScaleForDisplay(id);
        layout->setDesktopOffset(rect.left, rect.top);
        layout->setDesktopRect(rect.top, rect.left, rect.bottom, rect.right);
        layout->refreshSelectedView();
    } else if (!layout && osWindow) {
        debugPrint(stderr, "changing display and recording displayID in oswindow:%d\n", id);
        osWindow->setDisplayIndex(id);
        ui::setUIScaleForDisplay(id);
        osWindow->setPosition(int(rect.left), int(rect.top), false);
    }
    if (!osWindow) {
        createWindow(false, true, false, false, 255, false);
    } else {
        osWindow->setDecorated(false);
        osWindow->setSize(int(rect.width()), int(rect.height()), false);
        osWindow->setPosition(int(rect.left), int(rect.top), true);
        updateOwnerInsets();
    }
    requestRedraw();
}

void QVLImageView_Desktop::setDisplayRect(double x, double y)
{
    desktopPosition[0] = float(x);
    desktopPosition[1] = float(y);
    if (layout)
        layout->setDesktopOffset(x, y);
    else if (osWindow)
        osWindow->setPosition(int(x), int(y), false);
    // Runs with or without a layout. The view's origin is left alone: only desktopPosition follows
    // the move.
    if (osWindow) osWindow->moveTo(int(x), int(y));
}

void QVLImageView_Desktop::setNotTopmost()
{
    if (osWindow) osWindow->clearTopMost();
}

void QVLImageView_Desktop::setTopmost()
{
    if (osWindow) osWindow->setTopMost();
}

void QVLImageView_Desktop::bringToTop()
{
    if (osWindow) osWindow->bringToTop();
}

void QVLImageView_Desktop::sendToBottom()
{
    if (osWindow) osWindow->sendToBottom();
}

void QVLImageView_Desktop::maximize()
{
    if (osWindow) osWindow->maximize();
}

void QVLImageView_Desktop::minimize()
{
    if (osWindow) osWindow->minimize();
}

void QVLImageView_Desktop::restore()
{
    if (osWindow) osWindow->restore();
}

void QVLImageView_Desktop::setWindowIcon(const std::string& path)
{
    if (osWindow) osWindow->setIcon(path);
}

} // namespace orvane
