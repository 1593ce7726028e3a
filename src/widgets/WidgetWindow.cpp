#include <GL/glew.h>

#include "widgets/WidgetWindow.h"

#include "platform/GLContext.h"
#include "ui/layers/Clock.h"
#include "ui/objects/UIScale.h"
#include "viewer/DesktopViewWndProc.h"
#include "widgets/FloatingWidget.h"
#include "widgets/WidgetsManager.h"

namespace orvane {

widgetDesktopWindowLite::widgetDesktopWindowLite(std::shared_ptr<qvlViewerInstance> theOwner)
    : QVLImageView_Desktop(std::move(theOwner)), logger(myLoggerSettings{"widgetDesktopWindowLite", {}, true, {}, 0})
{
    noImage = true;
    zoom = 1.0f;
    // The main loop paints the widget under it: no thread asks the main loop
    // a question while it holds it.
    paintLock.markTakenByMainLoop("a floating widget's paint lock");
}

widgetDesktopWindowLite::~widgetDesktopWindowLite() = default;

void widgetDesktopWindowLite::paint()
{
    myMutexLock painting(paintLock);
    const int width = int(viewWidth), height = int(viewHeight);
    if (owner) glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(backgroundGrey, backgroundGrey, backgroundGrey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawOverlayOverView(width, height);
    bool reading = false;
    {
        myMutexLock hold(readout.lock);
        reading = !readout.points.empty();
    }
    readout.measure(3);
    if (reading && afterReadout) afterReadout();
}

bool widgetDesktopWindowLite::drawFrame()
{
    paint();
    return true;
}

void widgetDesktopWindowLite::show(bool visible)
{
    if (drawWindow) platform::showWindow(drawWindow, visible);
}

void widgetDesktopWindowLite::updateGL()
{
    if (!getGLContext()) return;
    const platform::GLFrameTurn turn;
    if (!makeCurrent()) {
        logger.print("*****Cannot Set Current contex: updateGL\n");
        return;
    }
    paint();
    releaseCurrent();
    paintPending = false;
}

void widgetDesktopWindowLite::setDisplayRect(double x, double y) { QVLImageView_Desktop::setDisplayRect(x, y); }

bool widgetDesktopWindowLite::createWindow(bool framed, bool, bool, bool, int alpha, bool)
{
    // Opaque, topmost tool windows, shown only once the widget's UI exists.
    if (!QVLImageView_Desktop::createWindow(framed, true, true, false, alpha, false)) return false;
    // The widget procedure replaces the desktop view's and never calls it.
    detachDesktopViewWndProc(drawWindow);
    platform::setWindowProcedure(drawWindow, &widgetWndProc);
    return true;
}

void widgetDesktopWindowLite::resizeWindow(int width, int height, bool move)
{
    if (osWindow) osWindow->setSize(width, height, move);
}

void widgetDesktopWindowLite::updateSizeFromWindow()
{
    if (!osWindow || !osWindow->getHandle()) return;
    int x = 0, y = 0, width = 0, height = 0;
    if (platform::windowRect(osWindow->getHandle(), x, y, width, height)) setViewSize(width, height);
}

void widgetDesktopWindowLite::forgetNativeWindow()
{
    if (osWindow) osWindow->setHandle(0);
    drawWindow = contextWindow = 0;
}

bool isWidgetKey(unsigned code)
{
    return code == 9 || code == 13 || code == 16 || code == 17 || code == 27 || code == 32 ||
           (code >= 37 && code <= 40) || (code >= 48 && code <= 57) || (code >= 65 && code <= 90) ||
           (code >= 97 && code <= 122);
}

std::intptr_t widgetWndProc(platform::WindowHandle handle, unsigned message, std::uintptr_t wParam,
                            std::intptr_t lParam)
{
    const FloatingWidgetRef widget = widgetsManager::instance().findWidgetByHandle(handle);
    // Held for the whole message: a close drops the widget's own reference.
    const std::shared_ptr<widgetDesktopWindowLite> window = widget ? widget->getWindow() : nullptr;
    if (!window) return platform::defaultWindowProcedure(handle, message, wParam, lParam);
    const int x = platform::pointX(lParam), y = platform::pointY(lParam);
    const auto mouse = [&](int type) {
        int screenX = 0, screenY = 0;
        platform::cursorPosition(screenX, screenY);
        window->handleMouse(type, x, y, screenX, screenY);
    };
    switch (message) {
    case platform::kMessageDestroy:
        // The window is on its way out: the view must not destroy it again.
        window->forgetNativeWindow();
        widget->close();
        break;
    case platform::kMessageMove: widget->moveTo(x, y); break;
    case platform::kMessageSize:
        if (wParam != platform::kSizeMinimized) {
            window->updateSizeFromWindow();
            widget->onWindowResized(x, y);
        }
        return 1;
    case platform::kMessageEraseBackground: return 1;
    case platform::kMessagePaint: {
        const auto painter = platform::beginPaint(handle);
        window->setDC(handle);
        window->updateGL();
        return 1;
    }
    case platform::kMessageGetMinMaxInfo:
        if (auto* limits = reinterpret_cast<platform::MinMaxInfo*>(lParam)) {
            int left = 0, top = 0, right = 0, bottom = 0;
            platform::frameInsets(handle, left, top, right, bottom);
            limits->minTrackHeight = widget->getMinHeight() + ui::uiScaleInt(top);
        }
        break;
    case platform::kMessageKeyDown:
        if (isWidgetKey(unsigned(wParam))) {
            widget->handleKey(int(wParam));
            setHeldKeyCode(int(wParam));
        }
        break;
    case platform::kMessageKeyUp: setHeldKeyCode(0); break;
    case platform::kMessageChar: setHeldKeyCode(int(wParam)); break;
    case platform::kMessageMouseMove: mouse(2); break;
    case platform::kMessageLeftButtonDown: mouse(0); break;
    case platform::kMessageLeftButtonUp:
        mouse(1);
        widget->closeContextMenu();
        break;
    case platform::kMessageRightButtonDown:
        // The press also reaches the widget after the layers used it.
        window->setFlag(true);
        mouse(4);
        break;
    case platform::kMessageMouseLeave: window->handleMouse(1, 0, 0, 0, 0); break;
    default: break;
    }
    return platform::defaultWindowProcedure(handle, message, wParam, lParam);
}

} // namespace orvane
