#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace orvane::platform::detail {

/// The process's one connection to the X server, opened on first use after
/// XInitThreads; null when no display can be opened (no DISPLAY). Every
/// thread shares it: Xlib locks it per call.
Display* x11Display();

/// Makes a connection that breaks end the process as a lost display ends
/// it (foundation/LostDisplay.h), not by Xlib's exit(). Xlib's handler is
/// process-wide: each place that opens a connection calls this first.
void endProcessOnLostConnection();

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

/// A window's atom-list property (_NET_WM_STATE, _NET_WM_WINDOW_TYPE).
std::vector<Atom> atomList(Display* display, Window window, const char* property);
void setAtomList(Display* display, Window window, const char* property, const std::vector<Atom>& atoms);
/// The window's pixels as 0xAARRGGBB, rows from the top (alpha 255 for
/// visuals without one); none when the window is not there.
std::vector<std::uint32_t> windowPixels(Display* display, Window window, int x, int y, int width, int height);
/// Asks the window manager (when there is one) to add or remove a state of
/// a mapped window, and writes the state list itself for an unmapped one.
void changeState(Display* display, Window window, bool mapped, bool add, const char* first,
                 const char* second = nullptr);

} // namespace orvane::platform::detail
