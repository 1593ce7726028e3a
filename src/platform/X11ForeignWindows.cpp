/*
 * Measures, raises, focuses and reads windows by their handle, including those of other programs.
 * Such a window can vanish between two calls, so the functions that measure or change one run
 * under an error trap and give false if the server complained. A missing connection or a zero
 * handle gives false, 0 or an empty list.
 */
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/ForeignWindows.h"
#include "platform/detail/X11Connection.h"

namespace orvane::platform {

using detail::x11Display;

// x and y may already be written when a late X error makes the result false: use the values only
// on true.
bool foreignWindowGeometry(WindowHandle window, int& x, int& y, int& width, int& height)
{
    Display* display = x11Display();
    if (!display || window == 0) return false;
    detail::X11ErrorTrap trap(display);
    Window root = 0, child = 0;
    int localX = 0, localY = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, Window(window), &root, &localX, &localY, &w, &h, &border, &depth)) return false;
    // XGetGeometry places the window within its parent, which may be a window manager's frame.
    // Translating the window's own (0, 0) gives its place on the desktop.
    if (!XTranslateCoordinates(display, Window(window), root, 0, 0, &x, &y, &child)) return false;
    width = int(w);
    height = int(h);
    return trap.sync() == 0;
}

bool raiseForeignWindow(WindowHandle window, bool topMost)
{
    Display* display = x11Display();
    if (!display || window == 0) return false;
    detail::X11ErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, Window(window), &attributes)) return false;
    // Under EWMH the state of a mapped window changes by a request to the window manager, so
    // changeState is told whether the window is mapped.
    detail::changeState(display, Window(window), attributes.map_state != IsUnmapped, topMost,
                        "_NET_WM_STATE_ABOVE");
    XRaiseWindow(display, Window(window));
    return trap.sync() == 0;
}

bool focusForeignWindow(WindowHandle window)
{
    Display* display = x11Display();
    if (!display || window == 0) return false;
    detail::X11ErrorTrap trap(display);
    XWindowAttributes attributes{};
    // Focusing a window that is not viewable yet is a BadMatch.
    if (!XGetWindowAttributes(display, Window(window), &attributes) || attributes.map_state != IsViewable)
        return false;
    XSetInputFocus(display, Window(window), RevertToParent, CurrentTime);
    return trap.sync() == 0;
}

// The pointer must be null or a Display*. False keeps the waiting events in the queue.
void syncForeignConnection(void* display)
{
    if (display) XSync(static_cast<Display*>(display), False);
}

WindowHandle focusedWindow()
{
    Display* display = x11Display();
    if (!display) return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot is a focus mode and not a window; None is already 0.
    return focus == PointerRoot ? 0 : WindowHandle(focus);
}

std::vector<std::uint32_t> foreignWindowPixels(WindowHandle window, int x, int y, int width, int height)
{
    Display* display = x11Display();
    if (!display || window == 0) return {};
    return detail::windowPixels(display, Window(window), x, y, width, height);
}

std::vector<std::string> foreignWindowStateNames(WindowHandle window)
{
    Display* display = x11Display();
    std::vector<std::string> names;
    if (!display || window == 0) return names;
    detail::X11ErrorTrap trap(display);
    for (Atom atom : detail::atomList(display, Window(window), "_NET_WM_STATE")) {
        if (char* name = XGetAtomName(display, atom)) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

} // namespace orvane::platform
