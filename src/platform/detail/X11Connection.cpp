/*
 * Opens the shared X connection, catches X errors around risky calls, and reads and writes window
 * properties and pixels. An error trap syncs when it starts, on request and when it ends, so an
 * error reaches the handler that was in force for its request. changeState builds on the atom-list
 * helpers, and windowPixels on the trap.
 */
#include "platform/detail/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>

#include "foundation/LostDisplay.h"

namespace orvane::platform::detail {
namespace {

std::recursive_mutex theTrapMutex;
std::atomic<int> theTrappedError{0};

int trapHandler(Display*, XErrorEvent* event)
{
    // The exchange succeeds only while the stored value is 0, so a second error leaves the first
    // in place. A code of 0 is kept as 1 to count as caught.
    int expected = 0;
    theTrappedError.compare_exchange_strong(expected, event->error_code ? event->error_code : 1);
    return 0;
}

// Xlib calls it on the thread whose call found the connection gone, maybe on
// several at once; it must not return.
int connectionLost(Display*) { endForLostDisplay(); }

} // namespace

void endProcessOnLostConnection() { XSetIOErrorHandler(connectionLost); }

Display* x11Display()
{
    // Opened once and kept for the life of the process: windows, displays and
    // gamma tables all hang off it, and closing it at exit would race the
    // threads that still pump their windows.
    static Display* display = [] {
        // XInitThreads has to come before the other Xlib calls for threads to share the
        // connection. A failed open is kept as null and not tried again.
        XInitThreads();
        endProcessOnLostConnection();
        return XOpenDisplay(nullptr);
    }();
    return display;
}

X11ErrorTrap::X11ErrorTrap(Display* display) : myDisplay(display), myLock(theTrapMutex)
{
    // Errors of requests sent before the trap belong to the old handler, so they are drained
    // before the swap.
    XSync(myDisplay, False);
    theTrappedError = 0;
    myOldHandler = XSetErrorHandler(trapHandler);
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Collects errors still under way; after the swap they would go to the old handler. The lock
    // is released only after this body.
    XSync(myDisplay, False);
    XSetErrorHandler(myOldHandler);
}

int X11ErrorTrap::sync()
{
    XSync(myDisplay, False);
    return theTrappedError.load();
}

Atom x11Atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

void setAtomList(Display* display, Window window, const char* property, const std::vector<Atom>& atoms)
{
    XChangeProperty(display, window, x11Atom(display, property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
}

std::vector<Atom> atomList(Display* display, Window window, const char* property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    // Reads at most 1024 atoms. A missing property succeeds with format 0, so the list stays
    // empty.
    if (XGetWindowProperty(display, window, x11Atom(display, property), 0, 1024, False, XA_ATOM, &type, &format,
                           &count, &remaining, &data) == Success &&
        data && format == 32) {
        auto* values = reinterpret_cast<Atom*>(data); // Xlib hands 32-bit items back as longs
        atoms.assign(values, values + count);
    }
    if (data) XFree(data);
    return atoms;
}

void changeState(Display* display, Window window, bool mapped, bool add, const char* first,
                 const char* second)
{
    const Atom a = x11Atom(display, first);
    const Atom b = second ? x11Atom(display, second) : None;
    std::vector<Atom> states = atomList(display, window, "_NET_WM_STATE");
    // Dropping both atoms first keeps an add from listing one twice.
    states.erase(std::remove_if(states.begin(), states.end(), [&](Atom s) { return s == a || (b && s == b); }),
                 states.end());
    if (add) {
        states.push_back(a);
        if (b) states.push_back(b);
    }
    setAtomList(display, window, "_NET_WM_STATE", states);
    if (!mapped) return;
    // The window manager takes a mapped window's change from this message to the root: 1 adds, 0
    // removes, and the final 1 marks a normal application as the source.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x11Atom(display, "_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = long(a);
    event.xclient.data.l[2] = long(b);
    event.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

std::vector<std::uint32_t> windowPixels(Display* display, Window window, int x, int y, int width, int height)
{
    if (!display || width <= 0 || height <= 0) return {};
    X11ErrorTrap trap(display);
    XImage* image = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // An unmapped window or a rectangle off the screen raises BadMatch, which ends here as an
    // empty result.
    if (trap.sync() != 0 || !image) {
        if (image) XDestroyImage(image);
        return {};
    }
    const bool alpha = image->depth == 32;
    std::vector<std::uint32_t> pixels;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            auto p = std::uint32_t(XGetPixel(image, col, row));
            // At depth 24, 0x00336699 becomes 0xFF336699.
            pixels.push_back(alpha ? p : (p | 0xFF000000u));
        }
    XDestroyImage(image);
    return pixels;
}

} // namespace orvane::platform::detail
