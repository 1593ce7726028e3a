/*
 * Runs a small floating tool window, from its creation through its drawing hooks, input, placement
 * and downloads to its closing. create makes a hidden window, and enableOverdraw registers it with
 * the viewer instance and obtains the layer master through which drawing, mouse events and UI
 * actions pass. The UI is then built either at once or when the start calls lead to onAsyncData,
 * which also places and shows the window. The position is kept in posX and posY, the size in the
 * parameter record. Window and layer master can both be absent, so methods test them before use.
 */
#include "widgets/FloatingWidget.h"

#include <cstdio>
#include <fstream>

#include "colour/DisplayList.h"
#include "foundation/ColourLibraries.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "markup/WriterRecords.h"
#include "session/AsyncCalls.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"
#include "tiles/TileRenderer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/ViewPoint.h"
#include "ui/objects/UIScale.h"
#include "widgets/WidgetWindow.h"
#include "widgets/WidgetsManager.h"

namespace orvane {

namespace {

myLogger namedLog(const char* name) { return myLogger(myLoggerSettings{name, {}, true, {}, 0}); }

// A downloaded "profile" must be an ICC profile: the signature 'acsp' at
// byte 36. A server's error page or an empty answer is not one.
bool isIccProfileFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char header[40] = {};
    // The 40 bytes end just after the signature at 36 to 39. A shorter file makes the read fail
    // and counts as no profile.
    if (!in.read(header, sizeof header)) return false;
    return header[36] == 'a' && header[37] == 'c' && header[38] == 's' && header[39] == 'p';
}

} // namespace

// Builds the local target for a URL from its host, used as a folder, and its file name.
// downloadListItem clears pendingFiles by this same string, so entries there must be spelled as
// this function spells them.
std::string widgetDownloadPath(const std::string& url)
{
    const myPath address(url);
    std::string host = address.host();
    if (!host.empty() && host.back() == '/') host.pop_back();
    // Host and file name come from the URL, so each is made into a safe file name component before
    // it becomes part of a path.
    return getTempFolder(safeFileNameComponent(host)) + safeFileNameComponent(address.fileName());
}

// Only stores the instance; there is no window until create. The widget must be owned by a
// shared_ptr, because create calls shared_from_this when the start chain is in use.
floatingWidget::floatingWidget(std::shared_ptr<qvlViewerInstance> instance)
    : viewerInstance(std::move(instance)), logger(namedLog("floatingWidget"))
{
}

floatingWidget::~floatingWidget() = default;

// Describes a group that fills its parent from the top left corner, visible and at opacity 255,
// with the colour left to the caller.
uiGroupParams widgetGroup(const std::string& id, const std::string& colour)
{
    uiGroupParams group;
    group.id = id;
    group.type = "strip";
    assignText(group.box.x, "0");
    assignText(group.box.y, "0");
    group.box.width = "100%";
    group.box.height = "100%";
    group.box.color = colour;
    group.box.visible = true;
    group.box.opacity = 255;
    group.slightlyTransparentBackground = false;
    return group;
}

const std::string& floatingWidget::kind() const
{
    // The function returns a reference, so the case without parameters needs an empty string that
    // outlives the call.
    static const std::string none;
    return params ? params->kind : none;
}

// Takes over the record; a null one is replaced by a default record, so params is set from here
// on. The window is made hidden and this function does not show it.
bool floatingWidget::create(std::unique_ptr<widgetParams> record)
{
    params = record ? std::move(record) : std::make_unique<widgetParams>();
    minWidth = params->minWidth;
    minHeight = params->minHeight;
    // The record itself is raised to the minimum, so the centring below and later size reads see
    // the real size: a width of 200 with a minimum of 300 becomes 300.
    if (params->width < minWidth) params->width = minWidth;
    if (params->height < minHeight) params->height = minHeight;
    assetsFolder = viewerResourcesFolder();

    window = std::make_shared<widgetDesktopWindowLite>(viewerInstance);
    window->resourceFolder = assetsFolder;
    paintLock = &window->getPaintLock();
    if (params->placeOnDisplay) {
        window->setOnDisplay(params->displayIndex);
        window->setBackgroundGrey(0.0f);
    } else {
        // The record gives the centre, the window needs its corner: centre 500 with width 300
        // gives left 350. Halves are cut by integer division.
        const int left = params->centreX - params->width / 2;
        const int top = params->centreY - params->height / 2;
        logger.printYellow("creating widget on rect = %f,%f,%f,%f\n", double(left), double(top),
                           double(params->width), double(params->height));
        window->setView(top, left, top + params->height, left + params->width, windowMode);
        window->setBackgroundGrey(0.7f);
        posX = left;
        posY = top;
    }
    window->setWindowIcon(assetsFolder + "/assets/toolbar/icon.png");
    window->show(false);
    // Has to come before buildUI: it sets layerMaster, without which getUIRoot has no layer to
    // return.
    enableOverdraw();
    // Without the start chain the UI is built at once, but the window stays hidden until someone
    // calls showWindow(true).
    if (!startAsyncChain) {
        buildUI();
        return true;
    }
    queueWidgetStartCalls(makeMainThreadRelay(shared_from_this()));
    return true;
}

void floatingWidget::close()
{
    // No native input field of the widget may outlive it.
    const ToolkitServices toolkit = toolkitServices();
    // Either service may be unset, so both are tested before the call.
    if (toolkit.closeAllInputIfPending) toolkit.closeAllInputIfPending();
    if (toolkit.closeAllInputWindows) toolkit.closeAllInputWindows();
    if (window) window->show(false);
    // lock() gives null instead of throwing when no shared_ptr owns the widget; there is then no
    // reference to hand to the manager and the removal is skipped.
    if (const FloatingWidgetRef self = weak_from_this().lock()) widgetsManager::instance().removeWidget(self);
    window.reset();
}

void floatingWidget::setTitle(const std::string& text)
{
    if (!window) return;
    if (qvlOSWindow* os = window->getOSWindow()) os->setTitle(text);
}

// Does not wait for anything: it notes the request, cut to 8 bits, and goes straight on to
// onAsyncData with an empty text.
void floatingWidget::requestAsyncData(int request)
{
    requestKind = std::uint8_t(request);
    onAsyncData({});
}

// The order matters: the content is built and the window centred while still hidden, so it does
// not appear empty or jump. The data text is not used here.
void floatingWidget::onAsyncData(const std::string&)
{
    buildUI();
    if (params && params->placeOnDisplay) centreOnDisplay();
    showWindow(true);
}

// Returns true for an action that was dealt with and false for an unknown or refused one.
// Minimising and updating count as dealt with even when there is no window.
bool floatingWidget::handleAction(const std::string& name, const std::vector<std::string>& arguments)
{
    if (name == "closeWidget") {
        if (arguments.empty()) {
            std::fputs("missing arguments\n", stderr);
            return false;
        }
        // The first argument must name this widget's own kind, so a close meant for another kind
        // leaves this one open.
        if (!params || arguments[0] != params->kind) return false;
        close();
        return true;
    }
    if (name == "minimizeWidget") {
        if (window) window->minimize();
        return true;
    }
    if (name == "postUpdateTriggers") {
        if (window) window->triggerUpdate();
        return true;
    }
    return false;
}

// Finds the display that holds the window's centre and remembers it. When the window or its
// rectangle can't be had, the last known index stands.
int floatingWidget::updateDisplayIndex()
{
    if (!window || !window->getWindowHandle()) return displayIndex;
    int x = 0, y = 0, width = 0, height = 0;
    if (!platform::windowRect(window->getWindowHandle(), x, y, width, height)) return displayIndex;
    // The centre decides, not the corner: a window at x 1800 and 800 wide has its centre at 2200,
    // so it counts for the display there.
    const float centreX = float(width) * 0.5f + float(x), centreY = float(height) * 0.5f + float(y);
    int index = getDisplayIndexAtPoint(int(centreX), int(centreY));
    // A centre in a gap between displays: the nearest display.
    if (index < 0) index = window->getMonitorIndex();
    if (index >= 0) displayIndex = index;
    return displayIndex;
}

void floatingWidget::toggleMaximize()
{
    if (maximized) {
        restore();
        return;
    }
    if (!window || !window->getOSWindow()) return;
    updateDisplayIndex();
    int x = 0, y = 0, width = 0, height = 0;
    // Only the size is saved, not the position; restore centres the window instead of putting it
    // back. If the query fails, the earlier saved size stays.
    if (platform::windowRect(window->getWindowHandle(), x, y, width, height)) {
        savedWidth = width;
        savedHeight = height;
    }
    window->setOnDisplay(displayIndex);
    qvlOSWindow* os = window->getOSWindow();
    // Read after setOnDisplay, so that the record receives the window's size on the display and
    // not the one before.
    setSize(os->getWidth(), os->getHeight());
    maximized = true;
}

void floatingWidget::restore()
{
    if (!window) return;
    // Asked again because the window may have been moved to another display since it was
    // maximised; it is restored on the one it is on now.
    updateDisplayIndex();
    const DisplayRect display = getDisplayRectFromIndexTopDown(displayIndex);
    // Half the display minus half the saved size: on a display from 0 to 1920 a width of 800 gives
    // 960 - 400 = 560.
    const double left = (display.right - display.left) * 0.5 + display.left - savedWidth * 0.5;
    const double top = (display.bottom - display.top) * 0.5 + display.top - savedHeight * 0.5;
    window->setView(top, left, top + savedHeight, left + savedWidth, 2);
    posX = int(left);
    posY = int(top);
    setSize(savedWidth, savedHeight);
    maximized = false;
}

void floatingWidget::handleKey(int code)
{
    // The restore is queued as a delayed action on the layer master, not run inside the key
    // handler. Nothing happens unless the widget is maximised.
    if (code == 27 && isMaximized() && layerMaster) layerMaster->addDelayedAction("restoreWidget()");
}

// Records the size and lays the UI out again. The arguments go only into the record; the layer
// rectangle comes from the window's own view size, which must be up to date before the call.
void floatingWidget::setSize(int width, int height)
{
    if (params) {
        params->width = width;
        params->height = height;
    }
    if (layerMaster && window) {
        // The order is top, left, bottom, right, so the height comes before the width.
        const qvlRect rect{0, 0, window->viewHeight, window->viewWidth};
        layerMaster->setLayerRect(rect);
        qvlViewportRect* viewport = layerMaster->getViewportRect();
        viewport->rect = rect;
        viewport->windowRect = rect;
        // Children are arranged after the rectangles are set, so that the layout works with the
        // new size.
        if (rootGroup) rootGroup->arrangeChildren();
    }
    invalidateWindow();
}

void floatingWidget::applyWindowRect()
{
    if (window) window->setDisplayRect(posX, posY);
}

void floatingWidget::invalidateWindow()
{
    if (window) window->invalidateWindow();
}

namespace {

enum class MouseKind { press, release, move, right };

// Passes one mouse event to the UI layer and returns the layer's answer. If the window, instance,
// master or layer is absent, the event counts as not handled.
bool offerToLayer(const std::shared_ptr<qvlViewerInstance>& instance, const std::shared_ptr<widgetDesktopWindowLite>& window,
                  MouseKind kind, int button, int x, int y)
{
    if (!window || !instance) return false;
    const auto master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->getLayerMaster(window));
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    if (!layer) return false;
    qvlViewPoint point(float(x), float(y), false, false, master);
    // The layer expects view coordinates, so the window point is converted before any of the
    // handlers sees it.
    point.toViewCoordinates();
    switch (kind) {
    case MouseKind::press: return layer->mouseButton(true, point);
    case MouseKind::release: return layer->mouseButton(false, point);
    case MouseKind::move: return layer->mouseMoved(point);
    // Only here does the button count, as zero or not zero; the other kinds are called with 0 and
    // ignore it.
    case MouseKind::right: return layer->rightMouseDown(button != 0, point);
    }
    return false;
}

} // namespace

bool floatingWidget::mouseDown(int x, int y) { return offerToLayer(viewerInstance, window, MouseKind::press, 0, x, y); }
bool floatingWidget::rightMouseDown(int button, int x, int y)
{
    return offerToLayer(viewerInstance, window, MouseKind::right, button, x, y);
}
bool floatingWidget::mouseUp(int x, int y) { return offerToLayer(viewerInstance, window, MouseKind::release, 0, x, y); }
bool floatingWidget::mouseMoved(int x, int y) { return offerToLayer(viewerInstance, window, MouseKind::move, 0, x, y); }

void floatingWidget::takeServerPrefs(const std::string& prefsXml)
{
    (void)parseServerPrefs(serverPrefs, prefsXml);
    // The same text is read twice: once into the widget's own record and once into the one
    // changeServerPrefs hands out. The lambda holds its own copy of the text, so it does not
    // depend on the caller's string.
    changeServerPrefs([prefsXml](ServerPrefs& record) { (void)parseServerPrefs(record, prefsXml); });
}

// Stores one downloaded file under its target path and returns whether the entry is done. Icons
// and profiles differ on failure: an icon gets a placeholder and counts as done, a profile is
// reported and stays pending.
bool floatingWidget::downloadListItem(const widgetDownloadItem* item, const std::string& url, const std::string& file)
{
    if (!item) return false;
    std::string problem;
    bool stored = false;
    {
        myMutexLock hold(downloadLock);
        const myPath address(url);
        const bool profile = item->kind == "profile";
        // Any kind other than "profile" and "icon" is refused before files or pending entries are
        // touched.
        if (!profile && item->kind != "icon") return false;
        debugPrint(stderr, profile ? "downloaded profile: %s\n" : "downloaded icon: %s\n", url.c_str());
        const std::string target = widgetDownloadPath(url);
        // An HTTP error answer can arrive as an ordinary file, so existing on disk is not enough
        // to count as delivered.
        const bool delivered = !file.empty() && fileExists(file) && !isHttpErrorFile(file.c_str());
        if (profile) {
            // What came is no profile (an error page, an empty answer): missing.
            if (delivered && isIccProfileFile(file) && copyFile(target.c_str(), file.c_str())) {
                stored = true;
            } else {
                problem = "Source profile " + address.fileName() +
                          " is missing on the server.\nClear your cache or contact your administrator if the "
                          "problem persists.";
            }
        } else {
            const std::string placeholder =
                (layerMaster ? layerMaster->resourcesFolder() : assetsFolder) + "/assets/toolbar/missing_icon.jpg";
            // copyFile takes the target first and the source second. The placeholder is used both
            // when nothing usable came and when copying the icon failed.
            if (!(delivered && copyFile(target.c_str(), file.c_str()))) (void)copyFile(target.c_str(), placeholder.c_str());
            // The list shows the placeholder: the entry is done either way.
            stored = true;
        }
        if (stored) {
            // Taken while downloadLock is still held. Code that needs both must keep this order,
            // downloadLock and then setLock, or two threads could block each other.
            myMutexLock pending(setLock);
            pendingUrls.erase(url);
            pendingFiles.erase(target);
        }
    }
    // Shown after downloadLock is released, so an open message box does not hold up other
    // downloads.
    if (!problem.empty()) showMessageBox("Problem Downloading", problem);
    return stored;
}

// Centres the widget on the display named in the record, not on the one updateDisplayIndex last
// found.
void floatingWidget::centreOnDisplay()
{
    if (!params) return;
    const DisplayRect display = getDisplayRectFromIndexTopDown(params->displayIndex);
    centringRect[0] = display.top;
    centringRect[1] = display.left;
    centringRect[2] = display.bottom;
    centringRect[3] = display.right;
    const double width = centringRect[3] - centringRect[1], height = centringRect[2] - centringRect[0];
    // A display without width, as an unknown one may be, gives offset 0 and avoids a negative
    // shift by half the widget. From 1920 to 3840 a widget 800 wide gets offset 560 and lands at x
    // 2480.
    const double offsetX = int(width) != 0 ? (width - params->width) * 0.5 : 0.0;
    const double offsetY = int(height) != 0 ? (height - params->height) * 0.5 : 0.0;
    moveTo(int(centringRect[1] + offsetX), int(centringRect[0] + offsetY));
}

// Changes the stored position, the drawing offset and the native window together under the paint
// lock, so a frame that takes the lock does not see half of the move.
void floatingWidget::moveTo(int x, int y)
{
    if (paintLock) paintLock->lock(false, "moveTo");
    posX = x;
    posY = y;
    if (window) {
        window->desktopPosition[0] = float(x);
        window->desktopPosition[1] = float(y);
        // X windows have the root's origin: the desktop offset is 0.
        if (qvlOSWindow* os = window->getOSWindow()) os->setPosition(x, y, false);
    }
    if (paintLock) paintLock->unlock("moveTo");
}

void floatingWidget::showWindow(bool visible)
{
    if (window) window->show(visible);
}

// Fetches the layer on first use and keeps it. A null result is not kept for good: the next call
// asks the master again.
std::shared_ptr<qvlUIObjectsLayer> floatingWidget::getUIRoot()
{
    if (!uiLayer && layerMaster) uiLayer = layerMaster->getUIObjectsLayer();
    return uiLayer;
}

// Drops the widget's own references to group and layer; a later getUIRoot fetches the layer anew
// as long as layerMaster is set.
void floatingWidget::releaseUI()
{
    rootGroup.reset();
    uiLayer.reset();
}

// Connects the window to the layer system: drawing hook, registration with the instance, layer
// size, UI layer, then the event and action callbacks. Does nothing without a window or an
// instance.
void floatingWidget::enableOverdraw()
{
    if (!window || !viewerInstance) return;
    window->overlayCallback = &qvlLayerMaster::renderLayersForView;
    const platform::WindowHandle handle = window->getWindowHandle();
    // The instance gives the master its view's window before it lists it:
    // other threads read the listed masters.
    static_cast<ShellView&>(*window).window = handle;
    // The cast gives null if the instance returns another kind of view. The window then still gets
    // its mouse callback, but the master's setup is skipped.
    const auto master =
        std::dynamic_pointer_cast<qvlLayerMaster>(viewerInstance->addImageView(window, kind(), int(handle)));
    layerMaster = master;
    if (master) {
        master->setWidgetWindow(true);
        const qvlRect rect{0, 0, window->viewHeight, window->viewWidth};
        master->setLayerRect(rect);
        master->getViewportRect()->rect = rect;
        master->getViewportRect()->windowRect = rect;
        master->createUIObjectsLayer(int(handle));
    }
    window->setEventCallback(
        [](void* context, int type, int x, int y, int screenX, int screenY, int) {
            mouseEventCallback(static_cast<const widgetDesktopWindowLite*>(context), type, x, y, screenX, screenY);
        },
        window.get());
    if (!master) return;
    // The window is handed over as a shared owner and comes back as shared_ptr<void>, so the
    // callback has to cast it to the type registered here. A null action is passed on as an empty
    // text.
    master->setSharedActionCallback(window, [](const std::shared_ptr<void>& owner, const char* action, int, int) {
        widgetUIActionCallback(static_cast<const widgetDesktopWindowLite*>(owner.get()), action ? action : "");
    });
    {
        // The main thread event callback is set under the event lock, as disableOverdraw does when
        // clearing it, so code holding that lock does not see it change.
        myMutexLock events(master->eventLock());
        master->logger().print("set setMainThreadEvent4WidgetCallback in floatingWidget::enableOverdraw()\n");
        master->setSharedMainThreadEventCallback(window, [](const std::shared_ptr<void>& owner) {
            widgetMainThreadEventCallback(static_cast<const widgetDesktopWindowLite*>(owner.get()));
        });
    }
    master->setResourcesFolder(assetsFolder);
    char dpi[32];
    // "%f" writes six decimals, so the property reads "72.000000", which fits the buffer with room
    // to spare.
    std::snprintf(dpi, sizeof dpi, "%f", 72.0);
    master->setGlobalProperty("imageDPI", dpi);
}

// Undoes the callbacks of enableOverdraw but leaves layerMaster set and the window open, so the UI
// layer can still be reached afterwards.
void floatingWidget::disableOverdraw()
{
    if (!window) return;
    const myLogger log = namedLog("disableOverdraw");
    log.print("get a lock on the paintGL operation of the lite window\n");
    {
        // A frame in progress finishes before its hooks go.
        myMutexLock painting(window->getPaintLock());
        window->overlayCallback = nullptr;
        window->setEventCallback(nullptr, nullptr);
        if (layerMaster) {
            layerMaster->setSharedActionCallback(nullptr, nullptr);
            // Taken inside the paint lock. Other code needing both locks must take them in this
            // order to avoid a deadlock.
            myMutexLock events(layerMaster->eventLock());
            layerMaster->logger().print("clear setMainThreadEventCallback in floatingWidget::disableOverdraw()\n");
            layerMaster->setSharedMainThreadEventCallback(nullptr, nullptr);
        }
    }
    log.print("release lock on the paintGL operation of the lite window\n");
}

void floatingWidget::showContextMenu(const std::string& id, const std::vector<contextMenuItem>& items, int x, int y)
{
    contextMenuParams menu;
    menu.items = items;
    menu.id = id;
    // The menu's box takes unscaled UI units as text, while x and y arrive scaled, so the scale is
    // taken out first.
    menu.box.x = std::to_string(ui::uiUnscaleInt(x));
    menu.box.y = std::to_string(ui::uiUnscaleInt(y));
    menu.box.width = "200";
    // Without a UI layer no menu is made, and the call only asks for a repaint.
    if (const auto layer = getUIRoot()) layer->createWidgetGroup(menu);
    invalidateWindow();
}

void floatingWidget::removeContextMenu()
{
    // Removes whatever group is current in the layer; the id given to showContextMenu plays no
    // part.
    if (const auto layer = getUIRoot()) layer->removeCurrentGroup();
}

void floatingWidget::onWindowResized(int width, int height)
{
    if (window) {
        // The window's own sizes are brought up to date before setSize, which reads viewWidth and
        // viewHeight from it; the other way round the layers would be laid out for the old size.
        window->updateSizeFromWindow();
        window->setViewSize(width, height);
    }
    setSize(width, height);
}

} // namespace orvane
