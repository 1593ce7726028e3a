/*
 * Puts an images layout into a desktop window. The view wraps a window object made by the
 * installed factory and passes calls on to it, doing nothing or returning a neutral value when
 * there is none. It also works out where a floating window goes and turns pointer positions into
 * moves and resizes. The layout's own methods at the end create the view, place and attach its
 * window, and build the layer master that draws over the images. View and layout hold each other
 * until close lets go of the layout.
 */
#include "documents/LayoutViewDesktop.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "colour/DisplayList.h"
#include "documents/ImagesLayout.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/OSWindow.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIScale.h"

namespace orvane {

namespace {

std::mutex theFactoryMutex;
// The viewer's desktop window, which its area's start-up installs; a test
// installs another.
DesktopWindowFactory theFactory;

/// left <= value < right: a rectangle whose far edge equals the bounds' is outside.
bool within(double value, double low, double high) { return low <= value && value < high; }

} // namespace

void setDesktopWindowFactory(DesktopWindowFactory factory)
{
    std::lock_guard lock(theFactoryMutex);
    theFactory = std::move(factory);
}

// Hands out a copy, so that the factory itself is called without this mutex held.
DesktopWindowFactory desktopWindowFactory()
{
    std::lock_guard lock(theFactoryMutex);
    return theFactory;
}

qvlLayoutViewDesktop::qvlLayoutViewDesktop(const ViewerInstancePtr& instance)
{
    if (const DesktopWindowFactory factory = desktopWindowFactory()) window = factory(instance);
}

qvlLayoutViewDesktop::~qvlLayoutViewDesktop()
{
    // The layout goes first, so that whatever its end sets off happens while the window object
    // still exists.
    layout.reset();
    window.reset();
}

void qvlLayoutViewDesktop::close(bool destroy)
{
    if (window) window->close(destroy);
    // The layout holds this view: letting go of it here ends the cycle.
    layout.reset();
}

// --- forwards --------------------------------------------------------------------

void qvlLayoutViewDesktop::resize(int width, int height)
{
    if (width < 1 || height < 1 || !layout) return;
    endMove();
    layout->layoutArea = {0, 0, double(height), double(width)};
    layout->updateViewport();
}

void qvlLayoutViewDesktop::setNeedsDisplay()
{
    if (window) window->requestRedraw();
}

bool qvlLayoutViewDesktop::invalidate()
{
    if (!window) return false;
    window->invalidate();
    return true;
}

int qvlLayoutViewDesktop::processMessages(std::uint32_t milliseconds)
{
    if (qvlOSWindow* os = getOSWindow()) os->pumpMessages(milliseconds);
    return 0;
}

int qvlLayoutViewDesktop::getDisplayIndex() { return window ? window->getMonitorIndex() : 0; }

void qvlLayoutViewDesktop::showWindow(bool visible)
{
    if (window) window->show(visible);
}

void qvlLayoutViewDesktop::setOnDisplay(int displayIndex)
{
    if (!window) return;
    window->setOnDisplay(displayIndex);
    // Counterpart of setView: a window put on a display loses the floating hint, one given a
    // rectangle gets it.
    setFloatingHint(false);
}

// The window's top left corner decides: a window across two displays counts as being on the one
// that holds this corner. The result is 0 when there is no system window.
std::int32_t qvlLayoutViewDesktop::getDisplayOn()
{
    qvlOSWindow* os = getOSWindow();
    if (!os) return 0;
    const int x = os->getX(), y = os->getY();
    const std::int32_t index = getDisplayIndexAtPoint(x, y);
    const std::int32_t id = getDisplayIDFromIndex(index);
    debugPrint(stderr, "getDisplayOn() index=%d,id=%d for x=%f,y=%f\n", index, id, double(x), double(y));
    return id;
}

void qvlLayoutViewDesktop::setLayout(const std::shared_ptr<qvlImagesLayout>& newLayout)
{
    layout = newLayout;
    if (window) window->setOwnerLayout(newLayout);
}

// Unlike setLayout this leaves the view's own layout pointer alone and tells only the window.
void qvlLayoutViewDesktop::attachLayout(const std::shared_ptr<qvlImagesLayout>& newLayout, bool flag)
{
    if (window) window->setLayout(newLayout, flag);
}

void qvlLayoutViewDesktop::setWindowAlpha(int alpha)
{
    if (qvlOSWindow* os = getOSWindow()) os->setAlpha(alpha);
}

qvlOSWindow* qvlLayoutViewDesktop::getOSWindow() { return window ? window->getOSWindow() : nullptr; }

void qvlLayoutViewDesktop::setNotTopmost()
{
    if (qvlOSWindow* os = getOSWindow()) os->clearTopMost();
}

void qvlLayoutViewDesktop::setTopmost()
{
    if (qvlOSWindow* os = getOSWindow()) os->setTopMost();
}

void qvlLayoutViewDesktop::raiseWindow()
{
    if (qvlOSWindow* os = getOSWindow()) os->bringToTop();
}

void qvlLayoutViewDesktop::lowerWindow()
{
    if (qvlOSWindow* os = getOSWindow()) os->sendToBottom();
}

void qvlLayoutViewDesktop::bringToFront()
{
    if (qvlOSWindow* os = getOSWindow()) os->setForeground();
}

void qvlLayoutViewDesktop::setView(double top, double left, double bottom, double right)
{
    if (!window) return;
    window->setView(top, left, bottom, right, 0);
    setFloatingHint(true);
}

platform::WindowHandle qvlLayoutViewDesktop::getWindowHandle() { return window ? window->getWindowHandle() : 0; }

void qvlLayoutViewDesktop::setWindowHandle(platform::WindowHandle handle)
{
    windowHandle = handle;
    // Until the window has a layout only the handle is kept. GL is set up before the window
    // procedure goes in, so keep that order.
    if (window && window->hasLayout()) {
        window->initializeGL();
        window->installWindowProcedure(false);
    }
}

void qvlLayoutViewDesktop::maximize()
{
    if (qvlOSWindow* os = getOSWindow()) os->maximize();
}

void qvlLayoutViewDesktop::minimize()
{
    if (qvlOSWindow* os = getOSWindow()) os->minimize();
}

void qvlLayoutViewDesktop::restore()
{
    if (qvlOSWindow* os = getOSWindow()) os->restore();
}

void qvlLayoutViewDesktop::setIcon(const std::string& path)
{
    if (window) window->setIcon(path);
}

void qvlLayoutViewDesktop::setFloatingHint(bool floating)
{
    if (window) window->setFloatingHint(floating);
}

bool qvlLayoutViewDesktop::moveTo(double x, double y)
{
    if (!window) return false;
    window->setDisplayRect(x, y);
    return true;
}

// --- floating geometry ---------------------------------------------------------------

void qvlLayoutViewDesktop::setViewFloatingDefault(int displayIndex)
{
    qvlRect r = layout ? layout->savedFloatingRect : qvlRect{};
    if (layout) {
        // Only the right and bottom edges move.
        if (r.width() < ui::uiScaleInt(1200)) r.right = r.left + ui::uiScaleInt(1200);
        // At a scale of 1, a saved 900 by 600 at left 100, top 50 grows to right 1300, bottom 850.
        // The copy grows; savedFloatingRect itself stays as it was.
        if (r.height() < ui::uiScaleInt(800)) r.bottom = r.top + ui::uiScaleInt(800);
    }
    debugPrint(stderr, "setViewFloatingDefault x=%f, y=%f,w=%f,h=%f\n", r.left, r.top, r.width(), r.height());
    const DisplayRect bounds = getDisplaysBoundingRect(true);
    // The bounds enclose all displays, so a window across two of them passes. Growing can push an
    // edge out: with bounds from 0 to 1920, a window at left 800 and 1200 wide ends at 2000 and is
    // centred instead.
    const bool accepted = r.width() > 400 && r.height() > 400 && within(r.left, bounds.left, bounds.right) &&
                          within(r.right, bounds.left, bounds.right) && within(r.top, bounds.top, bounds.bottom) &&
                          within(r.bottom, bounds.top, bounds.bottom);
    if (accepted) {
        debugPrint(stderr, "within bounds x=%f, y=%f,w=%f,h=%f\n", bounds.left, bounds.top, bounds.width(),
                   bounds.height());
        setView(r.top, r.left, r.bottom, r.right);
    } else {
        debugPrint(stderr, "outside bounds x=%f, y=%f,w=%f,h=%f\n", bounds.left, bounds.top, bounds.width(),
                   bounds.height());
        setViewFloatingCenter(displayIndex);
    }
}

void qvlLayoutViewDesktop::setViewFloatingCenter(int displayIndex)
{
    DisplayRect r = displayIndex == -1 ? getDisplaysBoundingRect(true) : getDisplayRectFromIndexTopDown(displayIndex);
    const double w = r.width(), h = r.height();
    // The 40 leaves a margin of 20 on each side of a small display. At a scale of 1, a 1920 by
    // 1080 display from 0 gives 1240 by 840: d is 340 and e is 120, so the window spans 340 to
    // 1580 across and 120 to 960 down.
    const int maxWidth = int(std::min(double(ui::uiScaleInt(1240)), w - 40));
    const int maxHeight = int(std::min(double(ui::uiScaleInt(840)), h - 40));
    if (w > maxWidth) {
        const int d = int((w - maxWidth) * 0.5);
        r.left += d;
        r.right -= d;
    }
    // The unscaled 800: a display that low keeps its full height.
    if (h > 800) {
        const int e = int((h - maxHeight) * 0.5);
        r.top += e;
        r.bottom -= e;
    }
    debugPrint(stderr, "setViewFloatingCenter x=%f, y=%f,w=%f,h=%f\n", r.left, r.top, r.width(), r.height());
    setView(r.top, r.left, r.bottom, r.right);

    if (layout && layout->desktopView) {
        if (qvlOSWindow* os = layout->desktopView->getOSWindow()) {
            // Two numberings meet here: the system window and the interface scale get the
            // display's ID, while selectedDisplayIndex below keeps the index.
            const std::int32_t id = getDisplayIDFromIndex(displayIndex);
            std::fprintf(stderr, "changing display and recording displayID in layout:%d\n", id);
            os->setDisplayIndex(id);
            ui::setUIScaleForDisplay(id);
        }
    }
    if (layout) {
        layout->refreshDisplayState();
        layout->selectedDisplayIndex = displayIndex;
        layout->updateCalibrateButtonLight();
    }
}

// --- dragging ---------------------------------------------------------------------------

void qvlLayoutViewDesktop::beginMove(int x, int y)
{
    moving = true;
    pressX = x;
    pressY = y;
    qvlOSWindow* os = getOSWindow();
    startX = os ? os->getX() : x;
    startY = os ? os->getY() : y;
}

// Measured from where the drag began, not from the last event, so skipped events cause no drift.
// With the window at 100 and the press at 500, a pointer at 530 moves it to 130. Without a system
// window at the press, it goes to the pointer itself.
void qvlLayoutViewDesktop::moveBy(int x, int y) { moveTo(startX + x - pressX, startY + y - pressY); }

void qvlLayoutViewDesktop::beginResize(int x, int y)
{
    resizing = true;
    pressX = x;
    pressY = y;
    if (qvlOSWindow* os = getOSWindow()) {
        startX = os->getX();
        startY = os->getY();
        startWidth = os->getWidth();
        startHeight = os->getHeight();
    } else {
        startX = x;
        startY = y;
    }
}

void qvlLayoutViewDesktop::resizeTo(int x, int y)
{
    qvlOSWindow* os = getOSWindow();
    if (!os) return;
    // Only the right and bottom edges follow the pointer. At a scale of 1, a start width of 1300
    // pressed at 1400 and dragged to 1250 would be 1150 and is held at 1200.
    const int width = std::max(x + startWidth - pressX, ui::uiScaleInt(1200));
    const int height = std::max(y + startHeight - pressY, ui::uiScaleInt(800));
    os->setSize(width, height, true);
}

// --- the layout's view and its user-interface container ------------------------------------

void qvlImagesLayout::createDesktopView(int displayIndex, bool fullScreenView)
{
    std::shared_ptr<qvlLayoutViewDesktop> view;
    {
        // The lock covers the test and the store together, so that two callers cannot both make a
        // view. The rest runs after its release, when desktopView is already set for the calls
        // that read it.
        myMutexLock lock(layoutLock);
        if (desktopView) return;
        view = std::make_shared<qvlLayoutViewDesktop>(owner);
        if (view->window) view->window->setSupportFolder(resourcesFolder);
        desktopView = view;
    }
    const std::shared_ptr<qvlImagesLayout> me = self();
    // Has to come before the placing, since setViewFloatingDefault reads the saved rectangle
    // through the view's layout.
    view->setLayout(me);
    if (fullScreenView) {
        fullScreen = true;
        fullScreenHintPending = true;
        view->setOnDisplay(displayIndex);
    } else {
        view->setViewFloatingDefault(displayIndex);
    }
    if (view->window) view->window->setOwnerLayout(me);
    view->setIcon(resourcesFolder + "/assets/toolbar/icon.png");
    setHandle(view->getWindowHandle());
    view->attachLayout(me, false);
    if (view->window)
        view->window->setMouseCallback(me, [](const std::shared_ptr<void>& owner, int kind, int x, int y, int a, int b) {
            // The pointer was registered as a qvlImagesLayout, so it must be cast back to exactly
            // that type: through void, a cast to one of its several bases could give a wrong
            // address.
            if (owner) std::static_pointer_cast<qvlImagesLayout>(owner)->onMouseEvent(kind, x, y, a, b);
        });
    setDesktopOffset(desktopOffset[0], desktopOffset[1]);
    setNeedsDisplay();
}

void qvlImagesLayout::buildLayoutContainer()
{
    if (layerMaster) return;
    const std::shared_ptr<qvlImagesLayout> me = self();
    if (!owner) return;
    // The cast gives null when the owner returns nothing or another type of object; layerMaster
    // then stays empty and a later call tries again.
    layerMaster =
        std::dynamic_pointer_cast<qvlLayerMaster>(owner->addImageView(me, "viewerLayoutContainer", int(windowHandle)));
    publishLayerMaster();
    if (!layerMaster) return;
    layerMaster->setLayerRect({0, 0, layoutArea.height(), layoutArea.width()});
    layerMaster->createAnnotationsLayer(int(windowHandle));
    layerMaster->createUIObjectsLayer(int(windowHandle));
    // The master reaches its window through its view, this layout.
    overlayCallback = &qvlLayerMaster::renderLayersForView;
    layerMaster->setImageFetchProvider(me, [](const std::shared_ptr<void>& layout, const std::string& url,
                                              const std::string& folder, int) {
        return layoutDownloadCallback(layout ? std::static_pointer_cast<qvlImagesLayout>(layout) : nullptr, url,
                                      folder);
    });
    layerMaster->setMainThreadEventCallback(me, [](const std::shared_ptr<void>& layout) {
        // The answer is dropped; the call is made for what the window does when it is asked.
        if (layout) std::static_pointer_cast<qvlImagesLayout>(layout)->isUIBusy();
    });
    layerMaster->setResourcesFolder(resourcesFolder);
    setMainLayerMaster(layerMaster, resourcesFolder);
}

bool qvlImagesLayout::isUIBusy()
{
    if (viewerPauses().renderingPaused) return false;
    // The local pointer keeps the window alive during the call, even if the view lets go of it.
    const std::shared_ptr<DesktopLayoutWindow> w = desktopWindow();
    return w && w->isUIBusy();
}

} // namespace orvane
