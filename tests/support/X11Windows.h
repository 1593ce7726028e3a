#pragma once

// Which windows the X server itself shows, asked over a connection of its
// own: a request a program only queued has not reached it. Include last:
// Xlib's macros break other headers.

#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace orvane::test {

/// The viewable window of that title, or 0.
inline Window shownWindow(Display* display, const std::string& title)
{
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            char* name = nullptr;
            if (XFetchName(display, window, &name) && name) {
                const bool found = title == name;
                XFree(name);
                if (found) return window;
            }
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            if (children) XFree(children);
        }
    }
    return 0;
}

/// Whether the server shows a window of that title.
inline bool serverShowsWindow(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool shown = shownWindow(display, title) != 0;
    XCloseDisplay(display);
    return shown;
}

} // namespace orvane::test
