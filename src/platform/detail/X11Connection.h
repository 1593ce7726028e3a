#pragma once

#include <X11/Xlib.h>

#include <mutex>

namespace orvane::platform::detail {

/// The process's one connection to the X server, opened on first use after
/// XInitThreads; null when no display can be opened (no DISPLAY). Every
/// thread shares it: Xlib locks it per call.
Display* x11Display();

/// Catches the X errors of a block of calls instead of the default handler,
/// which ends the process. Serialised: Xlib's handler is process-wide.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    /// Syncs with the server and gives the first error code caught, 0 for none.
    int sync();

private:
    Display* myDisplay;
    std::unique_lock<std::recursive_mutex> myLock;
    int (*myOldHandler)(Display*, XErrorEvent*) = nullptr;
};

/// An atom by name, created when missing.
Atom x11Atom(Display* display, const char* name);

} // namespace orvane::platform::detail
