#pragma once

// What the X server itself says about a window: its geometry and its
// window-manager states. Include last: Xlib's macros break other headers.

#include <algorithm>
#include <string>

#include "platform/NativeWindow.h"

#include <X11/Xlib.h>

namespace orvane::test {

struct Geometry {
    int x = -1, y = -1;
    unsigned width = 0, height = 0;
};

/// XGetGeometry over a connection of its own.
inline Geometry serverGeometry(platform::WindowHandle window)
{
    Geometry g;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return g;
    Window root = 0;
    unsigned border = 0, depth = 0;
    XGetGeometry(display, Window(window), &root, &g.x, &g.y, &g.width, &g.height, &border, &depth);
    XCloseDisplay(display);
    return g;
}

inline bool hasState(platform::WindowHandle window, const std::string& state)
{
    const auto states = platform::windowStateNames(window);
    return std::find(states.begin(), states.end(), state) != states.end();
}

} // namespace orvane::test
