#include "platform/detail/X11Connection.h"

#include <atomic>

namespace orvane::platform::detail {
namespace {

std::recursive_mutex theTrapMutex;
std::atomic<int> theTrappedError{0};

int trapHandler(Display*, XErrorEvent* event)
{
    int expected = 0;
    theTrappedError.compare_exchange_strong(expected, event->error_code ? event->error_code : 1);
    return 0;
}

} // namespace

Display* x11Display()
{
    // Opened once and kept for the life of the process: windows, displays and
    // gamma tables all hang off it, and closing it at exit would race the
    // threads that still pump their windows.
    static Display* display = [] {
        XInitThreads();
        return XOpenDisplay(nullptr);
    }();
    return display;
}

X11ErrorTrap::X11ErrorTrap(Display* display) : myDisplay(display), myLock(theTrapMutex)
{
    XSync(myDisplay, False);
    theTrappedError = 0;
    myOldHandler = XSetErrorHandler(trapHandler);
}

X11ErrorTrap::~X11ErrorTrap()
{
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

} // namespace orvane::platform::detail
