/*
 * Routes the messages of a window to the view or layout recorded for it. install writes the
 * record's address into the window's user data and swaps in desktopViewWndProc, which looks the
 * record up for each message, copies its targets and passes the message on. Records live in one
 * table guarded by theRecordsMutex, a non-recursive lock that is not held while a view or layout
 * is called. A record holds its layout strongly and its view weakly, and
 * restoreDesktopViewWndProc, detachDesktopViewWndProc or the destroy message ends it.
 */
#include "viewer/DesktopViewWndProc.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "documents/ImagesLayout.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/OSWindow.h"
#include "tiles/QVLImage.h"
#include "ui/layers/Clock.h"
#include "viewer/DesktopViewLayout.h"
#include "viewer/ImageViewGL.h"

namespace orvane {

namespace {

using Procedure = std::intptr_t (*)(platform::WindowHandle, unsigned, std::uintptr_t, std::intptr_t);

// Never destroyed: the viewer thread may still dispatch to its window
// while the program exits.
std::mutex& theRecordsMutex = *new std::mutex;

// The caller must hold theRecordsMutex. Records sit behind unique_ptr, so the address kept in a
// window's user data stays valid while other entries come and go.
std::map<platform::WindowHandle, std::unique_ptr<DesktopViewWindowRecord>>& records()
{
    static auto* table = new std::map<platform::WindowHandle, std::unique_ptr<DesktopViewWindowRecord>>;
    return *table;
}

// The window's record when its user data is ours: another owner's user data
// is never taken for one.
DesktopViewWindowRecord* lookup(platform::WindowHandle window)
{
    std::lock_guard lock(theRecordsMutex);
    auto it = records().find(window);
    if (it == records().end()) return nullptr;
    if (platform::windowUserData(window) != it->second.get()) return nullptr;
    return it->second.get();
}

// Makes the record on first use. lookup doesn't return a new one until install has put its address
// into the user data.
DesktopViewWindowRecord& recordFor(platform::WindowHandle window)
{
    std::lock_guard lock(theRecordsMutex);
    std::unique_ptr<DesktopViewWindowRecord>& slot = records()[window];
    if (!slot) slot = std::make_unique<DesktopViewWindowRecord>();
    return *slot;
}

void forget(platform::WindowHandle window)
{
    // Declared before the lock, so destroyed after it: freeing the record may drop the last
    // reference to a layout, and that must not run under the mutex.
    std::unique_ptr<DesktopViewWindowRecord> gone;
    std::lock_guard lock(theRecordsMutex);
    auto it = records().find(window);
    if (it == records().end()) return;
    gone = std::move(it->second);
    records().erase(it);
}

bool isOurs(const platform::WindowProcedure& procedure)
{
    const Procedure* target = procedure.target<Procedure>();
    return target && *target == &desktopViewWndProc;
}

bool sameProcedure(const platform::WindowProcedure& a, const platform::WindowProcedure& b)
{
    // Two empty procedures match, one empty does not. Callables other than plain function pointers
    // can't be compared and count as different.
    if (!a || !b) return !a && !b;
    const Procedure* x = a.target<Procedure>();
    const Procedure* y = b.target<Procedure>();
    return x && y && *x == *y;
}

unsigned shortHandle(platform::WindowHandle window) { return unsigned(window); }

// Codes the layout's key handler takes: controls, space, "%" to "(" (the
// arrows' virtual-key numbers), digits and letters.
bool isForwardedCharacter(std::uintptr_t code)
{
    return code == 9 || code == 13 || code == 27 || code == 32 || (code >= 37 && code <= 40) ||
           (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
}

int mouseType(unsigned message)
{
    switch (message) {
    case platform::kMessageMouseMove: return 2;
    case platform::kMessageLeftButtonDown: return 0;
    case platform::kMessageLeftButtonUp: return 1;
    case platform::kMessageRightButtonDown: return 4;
    case platform::kMessageMouseLeave: return 1;
    default: return -1;
    }
}

void install(platform::WindowHandle window, DesktopViewWindowRecord& record)
{
    // The record goes in before the procedure, so the first message desktopViewWndProc gets can
    // already find it.
    platform::setWindowUserData(window, &record);
    const platform::WindowProcedure current = platform::windowProcedure(window);
    if (record.previousProcedure)
        debugPrint(stderr, "resaving GWLP_WNDPROC, proc is %s the original\n",
                   sameProcedure(current, record.previousProcedure) ? "" : "NOT");
    // Keeping our own procedure as the one to put back would leave it
    // installed for good, with no record to feed.
    if (!isOurs(current)) record.previousProcedure = current;
    platform::setWindowProcedure(window, &desktopViewWndProc);
    // A layout window has a smallest height: the window manager hears of it now.
    platform::refreshWindowSizeLimits(window);
}

} // namespace

DesktopViewWindowRecord* desktopViewWindowRecord(platform::WindowHandle window) { return lookup(window); }

void installDesktopViewWndProc(const std::shared_ptr<DesktopViewLayout>& layout, bool keep)
{
    if (!layout) return;
    const platform::WindowHandle window = layout->windowHandle();
    if (!window || !platform::isWindow(window)) return;
    if (DesktopViewWindowRecord* existing = lookup(window))
        debugPrint(stderr, "resetting GWLP_USERDATA, image is %s\n",
                   existing->layout == layout ? "the same" : "NOT THE SAME");
    DesktopViewWindowRecord& record = recordFor(window);
    record.layout = layout;
    record.owner = layout->owner();
    record.keepProcedure = keep;
    debugPrint(stderr, "*******************SETTING UP MESSAGE HANDLER for %x(qvlImagesLayout)\n",
               shortHandle(window));
    install(window, record);
}

void restoreDesktopViewWndProc(const std::shared_ptr<DesktopViewLayout>& layout)
{
    if (!layout) return;
    const platform::WindowHandle window = layout->windowHandle();
    if (!window || !platform::isWindow(window)) return;
    DesktopViewWindowRecord* record = lookup(window);
    // Only the layout the record names may take it down, and not when the procedure was installed
    // to be kept.
    if (record && record->layout == layout && !record->keepProcedure) {
        platform::WindowProcedure previous = record->previousProcedure;
        platform::setWindowUserData(window, nullptr);
        platform::setWindowProcedure(window, std::move(previous));
        forget(window);
    }
    debugPrint(stderr, "*******************RESETTING UP MESSAGE HANDLER for %x(qvlImagesLayout)\n",
               shortHandle(window));
}

void reinstallDesktopViewWndProc(platform::WindowHandle window)
{
    std::shared_ptr<DesktopViewLayout> layout;
    bool keep = false;
    {
        // Reads the table directly: lookup would find nothing once the user data has been
        // replaced. The lock ends with this block, as installDesktopViewWndProc takes the same
        // mutex and would otherwise deadlock.
        std::lock_guard lock(theRecordsMutex);
        auto it = records().find(window);
        if (it == records().end()) return;
        layout = it->second->layout;
        keep = it->second->keepProcedure;
    }
    if (layout && layout->windowHandle() == window) {
        installDesktopViewWndProc(layout, keep);
        return;
    }
    install(window, recordFor(window));
}

void attachDesktopViewWndProc(platform::WindowHandle window, const std::shared_ptr<QVLImageViewGL>& view)
{
    if (!window || !view || !platform::isWindow(window)) return;
    DesktopViewWindowRecord& record = recordFor(window);
    // Held weakly, since the view owns the window; a strong reference would keep the view alive
    // through its own window's record.
    record.view = view;
    record.owner = view->owner;
    install(window, record);
}

// The procedure stays installed, but lookup finds no record from then on, so messages reach
// neither view nor layout.
void detachDesktopViewWndProc(platform::WindowHandle window) { forget(window); }

bool hasScrollBars(const QVLImageViewGL& view)
{
    const DesktopViewWindowRecord* record = lookup(view.drawWindow);
    return record && record->scrollBars;
}

void updateScrollBars(QVLImageViewGL& view)
{
    DesktopViewWindowRecord* record = lookup(view.drawWindow);
    if (!record || !record->scrollBars || !view.getImage()) return;
    const double z = view.zoom;
    record->horizontal.minimum = record->vertical.minimum = 0;
    // The last pixel's index at this zoom: an image 100 wide at zoom 2 gives trunc(199.5) = 199. A
    // width of 0 gives trunc(-0.5), so 0.
    record->horizontal.maximum = std::max(0, int(std::trunc(z * view.getImage()->fullWidth - 0.5)));
    record->horizontal.page = int(view.viewWidth);
    record->vertical.maximum = std::max(0, int(std::trunc(z * view.getImage()->fullHeight - 0.5)));
    record->vertical.page = int(view.viewHeight);
}

std::intptr_t desktopViewWndProc(platform::WindowHandle window, unsigned message, std::uintptr_t wParam,
                                 std::intptr_t lParam)
{
    // Copies: a target's handling may restore the procedure and free the record.
    std::shared_ptr<qvlViewerInstance> owner;
    std::shared_ptr<QVLImageViewGL> view;
    std::shared_ptr<DesktopViewLayout> layout;
    bool scrollBars = false;
    if (DesktopViewWindowRecord* record = lookup(window)) {
        owner = record->owner;
        view = record->view.lock();
        layout = record->layout;
        scrollBars = record->scrollBars;
    }
    // Only the local copy is cleared: while rendering is paused the layout gets no messages, but
    // the view still does and the record keeps its layout.
    if (viewerPauses().renderingPaused) layout.reset();

    // Cases that break go on to the default procedure below; those returning 1 are done.
    switch (message) {
    case platform::kMessageDestroy:
        // A view's window ends the message loop of its thread. For a layout the renderer is waited
        // for instead, before the record goes. The copies above keep the targets alive until the
        // return.
        if (view)
            platform::postThreadQuitMessage();
        else if (layout && owner)
            owner->waitForRenderIdle();
        forget(window);
        break;
    case platform::kMessageMove: {
        const int x = platform::pointX(lParam), y = platform::pointY(lParam);
        if (view && view->moveCallback) view->moveCallback(view->moveUserValue, x, y);
        if (layout) {
            layout->setDesktopOffset(x, y);
            const auto insets = owner ? owner->frameInsets : qvlViewerInstance::FrameInsets{};
            // The message gives the client area's corner, the window wants the frame's: x 50 with
            // a left frame of 4 gives 46.
            if (qvlOSWindow* osWindow = layout->getOSWindow())
                osWindow->setPosition(x - insets.left, y - insets.top, false);
            layout->refreshAfterMove();
            layout->requestRedraw();
        }
        break;
    }
    case platform::kMessageSize:
        if (wParam == platform::kSizeMinimized) return 1;
        if (view) {
            view->onResize();
            updateScrollBars(*view);
        }
        if (layout) layout->resize(platform::pointX(lParam), platform::pointY(lParam));
        return 1;
    case platform::kMessagePaint:
        if (view) {
            auto paint = platform::beginPaint(window);
            // Must come before updateGL: in the desktop views the buffer swap that ends the frame
            // goes to this handle.
            view->setDC(window);
            view->updateGL();
            updateScrollBars(*view);
            if (scrollBars) {
                // Looked up anew, because drawing may have removed the record read at the top.
                if (DesktopViewWindowRecord* record = lookup(window)) {
                    record->horizontal.position = std::max(0, int(std::trunc(view->zoom * view->originX)));
                    // The vertical bar runs against originY: with maximum 799, page 300, zoom 2
                    // and originY 100 the position is 799 - 200 - 300 = 299, and a larger originY
                    // gives a smaller one.
                    record->vertical.position = record->vertical.maximum -
                                                std::max(0, int(std::trunc(view->zoom * view->originY))) -
                                                record->vertical.page;
                }
            }
        }
        if (layout) {
            auto paint = platform::beginPaint(window);
            layout->setGraphicContext(window);
            layout->paint();
            layout->setGraphicContext(0);
        }
        return 1;
    // Reported as done, so no background is painted ahead of the GL frame; that would flicker.
    case platform::kMessageEraseBackground:
        return 1;
    case platform::kMessageGetMinMaxInfo:
        // Answers the size limit query that install provokes with refreshWindowSizeLimits: the
        // layout's window can't be dragged below a height of 600.
        if (layout && lParam) reinterpret_cast<platform::MinMaxInfo*>(lParam)->minTrackHeight = 600;
        break;
    case platform::kMessageKeyDown:
    case platform::kMessageKeyUp:
        trackHeldKey(message, wParam);
        break;
    case platform::kMessageChar:
        if (isForwardedCharacter(wParam)) {
            if (layout) layout->keyCode(int(wParam));
            setHeldKeyCode(int(wParam));
        }
        break;
    case platform::kMessageTimer:
        // While rendering is paused there is no layout here, so this tick passes without a redraw.
        if (wParam == kWaitingFrameTimer) {
            if (layout) layout->requestRedraw();
            break;
        }
        debugPrint(stderr, "TIMER called\n");
        break;
    case platform::kMessageMouseMove:
    case platform::kMessageLeftButtonDown:
    case platform::kMessageLeftButtonUp:
    case platform::kMessageRightButtonDown:
    case platform::kMessageMouseLeave: {
        // A leave message carries no position, so its targets get zeros for all four coordinates.
        int x = 0, y = 0, screenX = 0, screenY = 0;
        if (message != platform::kMessageMouseLeave) {
            x = platform::pointX(lParam);
            y = platform::pointY(lParam);
            platform::cursorPosition(screenX, screenY);
        }
        const int type = mouseType(message);
        if (view) view->handleMouse(type, x, y, screenX, screenY);
        if (layout) layout->mouseEvent(type, x, y, screenX, screenY);
        break;
    }
    default:
        break;
    }
    return platform::defaultWindowProcedure(window, message, wParam, lParam);
}

} // namespace orvane
