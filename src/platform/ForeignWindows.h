#pragma once

// Windows that another toolkit of this process made on the same X server
// (FLTK's input windows), reached by their window id: placement, stacking and
// focus without our window layer's procedures or queues. The toolkit that
// owns such a window flushes its own connection before asking here, since the
// server sees two clients.
//
// Threads: any (our connection is thread-safe); what the owning toolkit
// allows decides who may ask.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/NativeWindow.h"

namespace orvane::platform {

/// The window's origin in root coordinates and its size; false when the
/// window is not there.
bool foreignWindowGeometry(WindowHandle window, int& x, int& y, int& width, int& height);
/// Puts the window above its siblings, into the always-on-top layer with
/// `topMost` or out of it otherwise; no move, resize or focus.
bool raiseForeignWindow(WindowHandle window, bool topMost);
/// Gives the window the keyboard focus; false while it is not viewable
/// (a window manager may still be mapping it).
bool focusForeignWindow(WindowHandle window);
/// The window that has the keyboard focus, 0 for none.
WindowHandle focusedWindow();
/// Sends what another connection (FLTK's Display*) has queued and waits
/// until the server has handled it.
void syncForeignConnection(void* display);
/// The window's pixels as 0xAARRGGBB, rows from the top.
std::vector<std::uint32_t> foreignWindowPixels(WindowHandle window, int x, int y, int width, int height);
/// The names of the window's _NET_WM_STATE atoms.
std::vector<std::string> foreignWindowStateNames(WindowHandle window);

} // namespace orvane::platform
