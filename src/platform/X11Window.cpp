/*
 * Gives the program windows with message queues and window procedures on top of Xlib. Each window
 * has a WindowState in theWindows, guarded by theMutex. drainEvents reads the connection and turns
 * events into messages in the queue of the window they name, whichever thread reads them. A thread
 * then takes its windows' messages with pumpMessages, or with peekWindowMessage and
 * dispatchWindowMessage, and sleeps between passes in waitForMessages. Procedures are copied under
 * the lock and called after it is let go, so they may call back into this layer, destroy their
 * window or wait for another thread.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "foundation/LoopWake.h"
#include "foundation/TimerService.h"
#include "platform/ForeignWindows.h"
#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "platform/detail/GlxConfig.h"
#include "platform/detail/X11Connection.h"

namespace orvane::platform {
namespace {

using detail::atomList;
using detail::changeState;
using detail::setAtomList;
using detail::x11Atom;
using detail::x11Display;

// What the parameters hold depends on the message: mouse, move and size messages carry a packPoint
// pair in lParam, key and character messages a code in wParam.
struct Message {
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// What the layer knows of one window. Read and change it under theMutex; it ends when
// destroyWindow erases it from theWindows.
struct WindowState {
    WindowStyle style;
    WindowProcedure procedure;
    void* userData = nullptr;
    // 0 is invisible and 255 opaque, as given to setWindowOpacity after clamping.
    int alpha = 255;
    bool keyEnabled = false;
    // The key colour as 0xRRGGBB, compared with the low 24 bits of a pixel.
    std::uint32_t key = 0;
    // What was last asked for through showWindow or setShowState, not what the server shows: a
    // minimized window keeps its value.
    bool shown = false;
    // True while a paint message waits, so that queue can drop further ones.
    bool paintQueued = false;
    int depth = 24;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    // Set when createWindow made the colormap itself. The screen's default colormap belongs to the
    // server and must not be freed.
    bool ownsColormap = false;
    int glConfigId = -1; ///< the framebuffer configuration of an OpenGL window
    // The last client rectangle reported, to tell moves from resizes.
    int lastX = INT_MIN, lastY = INT_MIN, lastWidth = -1, lastHeight = -1;
    // Set before the procedure hears of the end, so a second destroyWindow, also one from inside
    // that call, gives false.
    bool destroying = false;
    MinMaxInfo limits;
    // What the window serves while it owns the CLIPBOARD selection.
    std::string clipboard;
    bool ownsClipboard = false;

    std::deque<Message> queue;
    // The thread that took its messages, and in which of its passes: that
    // thread's wait ends at once while some are left.
    std::thread::id pumpedBy;
    std::uint64_t pumpedInPass = 0;
};

// Every window's state and queue; Xlib itself is thread-safe after
// XInitThreads, this guards our side. Never destroyed: a detached thread
// (the viewer's) may still pump its window while the program exits.
std::recursive_mutex& theMutex = *new std::recursive_mutex;
// A map keeps its elements in place while others come and go, so a pointer from find stays good
// under the lock until that window itself is erased.
std::map<WindowHandle, WindowState>& theWindows = *new std::map<WindowHandle, WindowState>;

// Call it with theMutex held, and do not use the pointer after the lock is let go: another thread
// may erase the window.
WindowState* find(WindowHandle window)
{
    auto it = theWindows.find(window);
    return it == theWindows.end() ? nullptr : &it->second;
}

// Puts x in the low 16 bits and y in the next 16. For (-5, 10) that is 0x000AFFFB, so a reader
// must sign-extend each half to get -5 back. Coordinates outside -32768 to 32767 wrap.
std::intptr_t packPoint(int x, int y)
{
    // The step through uint16_t keeps the sign bits of a negative x out of y's half.
    return std::intptr_t((std::uint32_t(std::uint16_t(x))) | (std::uint32_t(std::uint16_t(y)) << 16));
}

// A quit posted from a window procedure belongs to the thread's loop, not
// to one window (PostQuitMessage): the window may be on its way out.
thread_local bool theThreadQuit = false;
// The calling thread's passes, counted by its waits between them.
thread_local std::uint64_t thePass = 0;

// Marks the window as pumped by this thread in its current pass, which is what waitForMessages
// goes by. Needs theMutex held.
void notePump(WindowState& state)
{
    state.pumpedBy = std::this_thread::get_id();
    state.pumpedInPass = thePass;
}

constexpr long kIconicState = 3; // ICCCM WM_STATE

// Reads the state the window manager has put on the window. 0 stands both for a missing property
// and for the withdrawn state.
long windowManagerState(Display* display, Window window)
{
    const Atom wmState = x11Atom(display, "WM_STATE");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Xlib hands out format-32 items as longs, also where a long has 64 bits, so the data is read
    // through a long pointer below.
    long state = 0;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count, &remaining,
                           &data) == Success &&
        data && format == 32 && count >= 1)
        state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return state;
}

// Needs theMutex held. Paint messages merge: three invalidations before the next pump leave one
// paint, at the place of the first. Other messages are kept in the order they came.
void queue(WindowState& state, Message message)
{
    if (message.message == kMessagePaint) {
        if (state.paintQueued) return;
        state.paintQueued = true;
    }
    state.queue.push_back(message);
    // The window's pump may be another thread's, asleep between its passes.
    wakeLoops();
}

// A request for the CLIPBOARD text the window holds: TARGETS, UTF8_STRING
// and STRING are answered, anything else refused (property None).
void answerSelectionRequest(Display* display, const WindowState& state, const XSelectionRequestEvent& request)
{
    const Atom targets = x11Atom(display, "TARGETS"), utf8 = x11Atom(display, "UTF8_STRING");
    // Obsolete clients name no property: the target is the property then.
    Atom property = request.property == None ? request.target : request.property;
    // A request can arrive after the text was lost to another program; it is refused like one for
    // another selection.
    if (!state.ownsClipboard || request.selection != x11Atom(display, "CLIPBOARD")) {
        property = None;
    } else if (request.target == targets) {
        // Atoms are longs on the client side, which is the form Xlib expects for format 32.
        const Atom offered[] = {targets, utf8, XA_STRING};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 3);
    } else if (request.target == utf8 || request.target == XA_STRING) {
        XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(state.clipboard.data()), int(state.clipboard.size()));
    } else {
        property = None;
    }
    // The requester waits for this notice, so it goes out for a refusal too. It is sent after the
    // property is written, so the data is there when the notice arrives.
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/// Moves every event the server sent into the queue of its window.
void drainEvents(Display* display)
{
    // Held for the whole drain: with two threads draining, the events of one window could
    // otherwise reach its queue out of order.
    std::lock_guard lock(theMutex);
    const Atom deleteWindow = x11Atom(display, "WM_DELETE_WINDOW");
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // In a selection request this same field holds the owner, so the event finds the window
        // that offers the text.
        WindowState* state = find(WindowHandle(event.xany.window));
        // Events can still arrive for a window that has been destroyed; they are dropped.
        if (!state) continue;
        switch (event.type) {
        case Expose:
            // The server sends one event per uncovered rectangle, and count tells how many follow.
            // Only the last queues a paint, as the whole window is repainted.
            if (event.xexpose.count == 0) queue(*state, {kMessagePaint});
            break;
        case MotionNotify:
            queue(*state, {kMessageMouseMove, 0, packPoint(event.xmotion.x, event.xmotion.y)});
            break;
        case LeaveNotify:
            queue(*state, {kMessageMouseLeave});
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1)
                queue(*state, {kMessageLeftButtonDown, 0, packPoint(event.xbutton.x, event.xbutton.y)});
            else if (event.xbutton.button == Button3)
                queue(*state, {kMessageRightButtonDown, 0, packPoint(event.xbutton.x, event.xbutton.y)});
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1)
                queue(*state, {kMessageLeftButtonUp, 0, packPoint(event.xbutton.x, event.xbutton.y)});
            break;
        // Procedures compare key codes with the virtual-key numbers (Shift
        // 16, Control 17), not with keysyms; the characters a key types
        // follow as character messages.
        case KeyPress: {
            // Index 0 asks for the keysym without Shift, so "a" and "A" both give 65.
            queue(*state, {kMessageKeyDown, virtualKeyFromKeysym(XLookupKeysym(&event.xkey, 0))});
            char text[16];
            KeySym keysym = 0;
            const int length = XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
            // A key that types nothing, such as Shift, has length 0 and gives no character
            // message. The unsigned char keeps a byte above 127 from turning into a huge wParam by
            // sign extension.
            for (int i = 0; i < length; ++i) queue(*state, {kMessageChar, std::uintptr_t(static_cast<unsigned char>(text[i]))});
            break;
        }
        case KeyRelease:
            queue(*state, {kMessageKeyUp, virtualKeyFromKeysym(XLookupKeysym(&event.xkey, 0))});
            break;
        case ConfigureNotify: {
            // A window manager's frame makes the event's position relative
            // to the frame: the client's place on the desktop is asked.
            int x = event.xconfigure.x, y = event.xconfigure.y;
            Window child = 0;
            // An event sent by the window manager already holds desktop coordinates, as ICCCM
            // asks; one from the server is relative to the parent and is translated.
            if (!event.xconfigure.send_event)
                XTranslateCoordinates(display, event.xconfigure.window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            // Place and size are compared apart, so a resize from 300x200 to 400x200 at the same
            // place gives a size message and no move. Storing the new values first keeps a
            // repeated event silent.
            if (x != state->lastX || y != state->lastY) {
                state->lastX = x;
                state->lastY = y;
                queue(*state, {kMessageMove, 0, packPoint(x, y)});
            }
            if (event.xconfigure.width != state->lastWidth || event.xconfigure.height != state->lastHeight) {
                state->lastWidth = event.xconfigure.width;
                state->lastHeight = event.xconfigure.height;
                queue(*state, {kMessageSize, kSizeRestored, packPoint(event.xconfigure.width, event.xconfigure.height)});
            }
            break;
        }
        case PropertyNotify:
            // X has no event of its own for minimizing; it shows as the window manager changing
            // WM_STATE to iconic. The message carries the last known size, with -1 for unknown
            // raised to 0.
            if (event.xproperty.atom == x11Atom(display, "WM_STATE") && event.xproperty.state == PropertyNewValue &&
                windowManagerState(display, event.xproperty.window) == kIconicState)
                queue(*state, {kMessageSize, kSizeMinimized, packPoint(std::max(0, state->lastWidth), std::max(0, state->lastHeight))});
            break;
        case ClientMessage:
            // The close button only asks: the window lives on until something handles
            // kMessageClose by destroying it, as defaultWindowProcedure does.
            if (Atom(event.xclient.data.l[0]) == deleteWindow) queue(*state, {kMessageClose});
            break;
        case SelectionRequest:
            answerSelectionRequest(display, *state, event.xselectionrequest);
            break;
        case SelectionClear:
            // Another owner has taken the clipboard, so the text is dropped and clipboardText
            // gives an empty string from now on.
            state->ownsClipboard = false;
            state->clipboard.clear();
            break;
        default:
            break;
        }
    }
}

/// The window-manager properties that follow from the style.
void applyStyle(Display* display, Window window, const WindowState& state)
{
    const WindowStyle& s = state.style;
    // A child window lies inside another window, where the window manager places and decorates
    // nothing.
    if (s.child) return;
    const char* type = s.toolWindow ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL";
    setAtomList(display, window, "_NET_WM_WINDOW_TYPE", {x11Atom(display, type)});

    // Motif hints: flags (functions, decorations), functions, decorations.
    constexpr long kFunctions = 1, kDecorations = 2;
    constexpr long kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
    constexpr long kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32,
                   kDecorMaximize = 64;
    // Moving and closing are allowed for every style. A caption with a minimize box and no
    // maximize box ends with functions 2+4+8+32 = 46 and decorations 2+4+8+16+32 = 62. With
    // neither caption nor thin border, decorations stay 0 and the window has no frame.
    long hints[5] = {kFunctions | kDecorations, kFuncMove | kFuncClose, 0, 0, 0};
    if (s.caption) {
        hints[1] |= kFuncResize | (s.minimizeBox ? kFuncMinimize : 0) | (s.maximizeBox ? kFuncMaximize : 0);
        hints[2] = kDecorBorder | kDecorResize | kDecorTitle | kDecorMenu | (s.minimizeBox ? kDecorMinimize : 0) |
                   (s.maximizeBox ? kDecorMaximize : 0);
    } else if (s.thinBorder) {
        hints[2] = kDecorBorder;
    }
    Atom motif = x11Atom(display, "_MOTIF_WM_HINTS");
    // The hints are declared as longs because format-32 data is passed that way; an array of
    // 32-bit integers would be misread on a 64-bit system.
    XChangeProperty(display, window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);

    changeState(display, window, state.shown, s.topMost, "_NET_WM_STATE_ABOVE");
    changeState(display, window, state.shown, s.toolWindow, "_NET_WM_STATE_SKIP_TASKBAR");

    // An empty input shape lets clicks fall through to what lies below. The None mask in the other
    // branch restores the default shape, so turning the style off works too.
    if (s.mouseTransparent)
        XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineMask(display, window, ShapeInput, 0, 0, None, ShapeSet);
}

// In a 32-bit deep window the top byte is alpha, and a colour without it would be drawn fully
// transparent. 0xFF8000 becomes 0xFFFF8000 there and stays 0xFF8000 at depth 24.
unsigned long pixelOf(const WindowState& state, Colour colour)
{
    return (colour & 0xFFFFFF) | (state.depth == 32 ? 0xFF000000ul : 0ul);
}

// The number 1 is stored as the bytes 1, 0 on a little-endian host and as 0, 1 on a big-endian
// one.
bool hostIsLittleEndian()
{
    const std::uint16_t probe = 1;
    return *reinterpret_cast<const std::uint8_t*>(&probe) == 1;
}

// Draws straight into the window through one graphics context; its destructor flushes what Xlib
// still buffers. Text, fills and the pen share that context's foreground, so the last call that
// set a colour decides how the next line is drawn: call setPen after drawText or fillRect.
class X11Painter : public Painter {
public:
    X11Painter(Display* display, Window window, const WindowState& state)
        : myDisplay(display), myWindow(window), myState(state)
    {
        myGc = XCreateGC(display, window, 0, nullptr);
        // Loads "fixed" so that drawText works before any setFont call.
        setFont(0, 0);
    }
    ~X11Painter() override
    {
        if (myFont) XFreeFont(myDisplay, myFont);
        XFreeGC(myDisplay, myGc);
        XFlush(myDisplay);
    }

    // Kind 1 tries the three faces in order; other kinds go straight to "fixed". The second
    // parameter, the size asked for, is not used.
    void setFont(int kind, int) override
    {
        if (myFont) XFreeFont(myDisplay, myFont);
        myFont = nullptr;
        // The rounded face is a look, not a requirement: any 16-pixel face
        // serves, and the server's "fixed" always exists.
        const char* faces[] = {"-*-comic sans ms-medium-r-*-*-16-*-*-*-*-*-iso8859-1",
                               "-*-helvetica-medium-r-*-*-16-*-*-*-*-*-iso8859-1", "fixed"};
        for (int i = kind == 1 ? 0 : 2; i < 3 && !myFont; ++i) myFont = XLoadQueryFont(myDisplay, faces[i]);
        if (myFont) XSetFont(myDisplay, myGc, myFont->fid);
    }

    // Breaks the text at spaces to fit between left and right, and at each newline. The bottom
    // edge is not used, so long text runs on below it.
    void drawText(const std::string& text, int left, int top, int right, int, Colour colour) override
    {
        if (!myFont) return;
        XSetForeground(myDisplay, myGc, pixelOf(myState, colour));
        const int lineHeight = myFont->ascent + myFont->descent;
        // XDrawString takes the baseline, so the first line starts one ascent below top.
        int y = top + myFont->ascent;
        std::string line;
        auto flush = [&] {
            XDrawString(myDisplay, myWindow, myGc, left, y, line.data(), int(line.size()));
            y += lineHeight;
            line.clear();
        };
        std::size_t start = 0;
        // The loop also runs with start at the very end, which gives an empty last word and ends
        // it. In "a\n\nb" the second newline flushes an empty line, so a blank line appears; a
        // trailing newline adds none.
        while (start <= text.size()) {
            std::size_t end = text.find_first_of(" \n", start);
            if (end == std::string::npos) end = text.size();
            std::string word = text.substr(start, end - start);
            std::string candidate = line.empty() ? word : line + " " + word;
            // With words of 60 pixels, a space of 5 and a box of 100, two words need 125, so the
            // first is drawn and the second starts a new line. A single word wider than the box is
            // not split: the test for an empty line lets it stand and run over the edge.
            if (!line.empty() && XTextWidth(myFont, candidate.data(), int(candidate.size())) > right - left) {
                flush();
                candidate = word;
            }
            line = candidate;
            if (end < text.size() && text[end] == '\n') flush();
            start = end + 1;
        }
        if (!line.empty()) flush();
    }

    void fillRect(int left, int top, int right, int bottom, Colour colour, bool ellipse) override
    {
        XSetForeground(myDisplay, myGc, pixelOf(myState, colour));
        // A reversed rectangle gives a negative size, which would become huge as an unsigned
        // number; it is drawn as nothing instead.
        unsigned w = unsigned(std::max(0, right - left)), h = unsigned(std::max(0, bottom - top));
        if (ellipse)
            XFillArc(myDisplay, myWindow, myGc, left, top, w, h, 0, 360 * 64);
        else
            XFillRectangle(myDisplay, myWindow, myGc, left, top, w, h);
    }

    void setPen(Colour colour, int width) override
    {
        XSetForeground(myDisplay, myGc, pixelOf(myState, colour));
        // X counts width 0 as its thinnest, fastest line, so a width of 0 or less still draws.
        XSetLineAttributes(myDisplay, myGc, unsigned(std::max(0, width)), LineSolid, CapRound, JoinRound);
    }

    void setBrush(Colour colour) override { myBrush = colour; }

    void drawLine(int x1, int y1, int x2, int y2) override { XDrawLine(myDisplay, myWindow, myGc, x1, y1, x2, y2); }

    void drawEllipse(int left, int top, int right, int bottom) override
    {
        // Arc angles are in 64ths of a degree, so 360 * 64 is the full ellipse. It is outlined in
        // the current foreground.
        XDrawArc(myDisplay, myWindow, myGc, left, top, unsigned(std::max(0, right - left)),
                 unsigned(std::max(0, bottom - top)), 0, 360 * 64);
    }

    void drawPolyline(const std::vector<std::pair<int, int>>& points) override
    {
        std::vector<XPoint> xpoints;
        // XPoint holds 16-bit coordinates, so points must lie within -32768 to 32767.
        for (auto [x, y] : points) xpoints.push_back(XPoint{short(x), short(y)});
        XDrawLines(myDisplay, myWindow, myGc, xpoints.data(), int(xpoints.size()), CoordModeOrigin);
    }

    // Copies a block of 32-bit pixels to the window. The stride counts pixels, not bytes, and may
    // exceed the width.
    void putPixels(int x, int y, int width, int height, const std::uint32_t* pixels, int stride) override
    {
        if (width <= 0 || height <= 0 || !pixels) return;
        // Rows are packed without gaps to match the image's line length of width * 4 bytes. With
        // width 3 and stride 4, row 2 is read from index 8 and stored at index 6.
        std::vector<std::uint32_t> copy(std::size_t(width) * std::size_t(height));
        for (int row = 0; row < height; ++row)
            std::memcpy(copy.data() + std::size_t(row) * std::size_t(width), pixels + std::size_t(row) * std::size_t(stride),
                        std::size_t(width) * 4);
        XImage* image = XCreateImage(myDisplay, myState.visual, unsigned(myState.depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(copy.data()), unsigned(width), unsigned(height), 32,
                                     width * 4);
        if (!image) return;
        // The pixels are in the host's byte order; saying so lets Xlib swap them for a server that
        // uses the other.
        image->byte_order = hostIsLittleEndian() ? LSBFirst : MSBFirst;
        // Shape first: a part the shape takes back in is repainted with the
        // background, which would wipe pixels put before.
        if (myState.keyEnabled && !myState.style.perPixelAlpha) cutColorKey(x, y, width, height, copy);
        XPutImage(myDisplay, myWindow, myGc, image, 0, 0, x, y, unsigned(width), unsigned(height));
        image->data = nullptr; // the vector owns the pixels
        XDestroyImage(image);
    }

private:
    /// The key colour's pixels leave the window's shape; the others join it.
    void cutColorKey(int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels)
    {
        // The whole block is taken out of the shape first and the visible pixels are added back,
        // so parts that turned into the key colour since the last frame vanish too.
        XRectangle region{short(x), short(y), std::uint16_t(width), std::uint16_t(height)};
        XShapeCombineRectangles(myDisplay, myWindow, ShapeBounding, 0, 0, &region, 1, ShapeSubtract, Unsorted);
        std::vector<XRectangle> runs;
        for (int row = 0; row < height; ++row) {
            int start = -1;
            // The extra step at col == width counts as a pixel not kept and closes a run that
            // reaches the right edge. For the row key, A, A, key, B the runs start at 1 with width
            // 2 and at 4 with width 1.
            for (int col = 0; col <= width; ++col) {
                bool keep = col < width &&
                            (pixels[std::size_t(row) * std::size_t(width) + std::size_t(col)] & 0xFFFFFF) != myState.key;
                if (keep && start < 0) start = col;
                if (!keep && start >= 0) {
                    runs.push_back(XRectangle{short(x + start), short(y + row), std::uint16_t(col - start), 1});
                    start = -1;
                }
            }
        }
        // With no run, every pixel had the key colour and the block stays cut out.
        if (!runs.empty())
            XShapeCombineRectangles(myDisplay, myWindow, ShapeBounding, 0, 0, runs.data(), int(runs.size()),
                                    ShapeUnion, Unsorted);
    }

    Display* myDisplay;
    Window myWindow;
    // A copy taken in beginPaint: the painter draws without theMutex, and later changes to the key
    // or style do not reach it.
    WindowState myState;
    GC myGc;
    XFontStruct* myFont = nullptr;
    Colour myBrush = 0;
};

} // namespace

void initWindowSystemThreads()
{
    // XInitThreads may be called more than once; only the first call counts,
    // and only when it comes before the first connection (Debian 12's libX11
    // 1.8 makes that call itself as it loads; this one keeps the rule for an
    // Xlib that does not). The viewer's, the patch's and FLTK's threads then
    // share the one connection, each call under Xlib's own lock.
    static const bool done = XInitThreads() != 0;
    (void)done;
}

bool windowSystemReachable() { return detail::x11Display() != nullptr; }

// Maps X keysyms to the virtual-key numbers that the procedures compare with. Both cases of a
// letter give its capital, so c gives 65 + 2 = 67, and F5 gives 112 + 4 = 116. Unlisted keys give
// 0, and their key messages are still queued with that code.
unsigned virtualKeyFromKeysym(unsigned long keysym)
{
    if (keysym >= XK_a && keysym <= XK_z) return unsigned('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return unsigned(keysym);
    // The keysyms of capitals and digits equal their ASCII codes, which are the virtual-key
    // numbers as well.
    if (keysym >= XK_0 && keysym <= XK_9) return unsigned(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F12) return unsigned(112 + (keysym - XK_F1));
    switch (keysym) {
    case XK_BackSpace: return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab: return 9;
    case XK_Return:
    case XK_KP_Enter: return 13;
    case XK_Shift_L:
    case XK_Shift_R: return 16;
    case XK_Control_L:
    case XK_Control_R: return 17;
    case XK_Alt_L:
    case XK_Alt_R: return 18;
    case XK_Escape: return 27;
    case XK_space: return 32;
    case XK_Prior: return 33;
    case XK_Next: return 34;
    case XK_End: return 35;
    case XK_Home: return 36;
    case XK_Left: return 37;
    case XK_Up: return 38;
    case XK_Right: return 39;
    case XK_Down: return 40;
    case XK_Insert: return 45;
    case XK_Delete: return 46;
    default: return 0;
    }
}

// Stands in for a window without a procedure, and serves procedures that pass on what they do not
// handle. Only a close request has an effect.
std::intptr_t defaultWindowProcedure(WindowHandle window, unsigned message, std::uintptr_t, std::intptr_t)
{
    if (message == kMessageClose) destroyWindow(window);
    return 0;
}

// Returns 0 on failure. The window starts hidden; showWindow or setShowState maps it.
WindowHandle createWindow(const WindowStyle& style, WindowHandle parent, int x, int y, int width, int height)
{
    Display* display = x11Display();
    if (!display) return 0;
    std::lock_guard lock(theMutex);
    detail::X11ErrorTrap trap(display);
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);

    WindowState state;
    state.style = style;
    state.visual = DefaultVisual(display, screen);
    state.depth = DefaultDepth(display, screen);
    state.colormap = DefaultColormap(display, screen);
    XVisualInfo info;
    if (style.glFormat != GLFormat::none) {
        // X fixes the visual at creation: the framebuffer configuration is
        // chosen now, and the context made later must use the same one.
        GLXFBConfig config = detail::chooseGlxConfig(display, style.glFormat);
        XVisualInfo* visual = config ? glXGetVisualFromFBConfig(display, config) : nullptr;
        // An OpenGL window without a matching configuration is not made at all, as its context
        // could not be created later.
        if (!visual) return 0;
        state.visual = visual->visual;
        state.depth = visual->depth;
        // A window needs a colormap of its own visual: with the default one, a different visual
        // would make XCreateWindow fail.
        state.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        state.ownsColormap = true;
        // createGLContext gets this id back through windowGLFormatId and so uses the same
        // configuration.
        state.glConfigId = detail::glxConfigId(display, config);
        // Without a 32-bit visual the window is still made, at the screen's default depth;
        // windowDepth tells which it got.
        XFree(visual);
    } else if (style.perPixelAlpha && XMatchVisualInfo(display, screen, 32, TrueColor, &info)) {
        state.visual = info.visual;
        state.depth = 32;
        state.colormap = XCreateColormap(display, root, info.visual, AllocNone);
        state.ownsColormap = true;
    }
    XSetWindowAttributes attributes{};
    attributes.colormap = state.colormap;
    // The border pixel must be set although the border is 0 wide: by default it is copied from the
    // parent, which X refuses when the depths differ.
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    // These masks bring the events drainEvents handles. Client messages and selection events
    // arrive without a mask.
    attributes.event_mask = ExposureMask | StructureNotifyMask | PointerMotionMask | LeaveWindowMask |
                            ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | PropertyChangeMask;
    // X refuses a window of width or height 0, so both are at least 1.
    Window window = XCreateWindow(display, parent ? Window(parent) : root, x, y, unsigned(std::max(1, width)),
                                  unsigned(std::max(1, height)), 0,
                                  state.depth, InputOutput, state.visual,
                                  CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attributes);
    // XCreateWindow returns an id without waiting for the server, so only the sync shows whether
    // the window exists.
    if (trap.sync() != 0 || window == 0) {
        if (state.ownsColormap) XFreeColormap(display, state.colormap);
        return 0;
    }
    // The first configure event that differs from this is a move or a resize.
    state.lastX = x;
    state.lastY = y;
    state.lastWidth = std::max(1, width);
    state.lastHeight = std::max(1, height);
    // Announces that the window takes close requests as a message. Without it a window manager may
    // cut the client's connection to close the window.
    Atom protocols[] = {x11Atom(display, "WM_DELETE_WINDOW")};
    XSetWMProtocols(display, window, protocols, 1);
    applyStyle(display, window, state);
    // Takes in errors from the properties above but leaves the window in place, as they concern
    // only how it is managed.
    trap.sync();
    // The lock has been held since before the window was created, so no other thread's drain can
    // read its first events and drop them for want of this entry.
    theWindows[WindowHandle(window)] = std::move(state);
    return WindowHandle(window);
}

// Tells the procedure, then removes the window from the server and from theWindows. Messages still
// in its queue are lost with it.
bool destroyWindow(WindowHandle window)
{
    Display* display = x11Display();
    if (!display) return false;
    // The procedure hears of the end while the window still exists, on the
    // thread that ends it, and no lock of ours is held meanwhile.
    WindowProcedure procedure;
    {
        std::lock_guard lock(theMutex);
        WindowState* state = find(window);
        if (!state || state->destroying) return false;
        state->destroying = true;
        procedure = state->procedure;
    }
    if (procedure) procedure(window, kMessageDestroy, 0, 0);
    std::lock_guard lock(theMutex);
    // Looked up again, because the procedure ran without the lock and the earlier pointer may no
    // longer hold.
    WindowState* state = find(window);
    if (!state) return false;
    detail::X11ErrorTrap trap(display);
    XDestroyWindow(display, Window(window));
    if (state->ownsColormap) XFreeColormap(display, state->colormap);
    theWindows.erase(window);
    // A pump whose window went ends its loop.
    wakeLoops();
    return trap.sync() == 0;
}

// Knows the windows made by createWindow and not yet destroyed; a handle from another program
// gives false.
bool isWindow(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    return find(window) != nullptr;
}

// Takes over the parts of the style that can change. The OpenGL format and per-pixel alpha are
// left as they were, since they chose the visual, which X fixes at creation.
bool setWindowStyle(WindowHandle window, const WindowStyle& style)
{
    Display* display = x11Display();
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!display || !state) return false;
    state->style.child = style.child;
    state->style.caption = style.caption;
    state->style.minimizeBox = style.minimizeBox;
    state->style.maximizeBox = style.maximizeBox;
    state->style.thinBorder = style.thinBorder;
    state->style.toolWindow = style.toolWindow;
    state->style.layered = style.layered;
    state->style.topMost = style.topMost;
    state->style.mouseTransparent = style.mouseTransparent;
    applyStyle(display, Window(window), *state);
    XFlush(display);
    return true;
}

WindowStyle windowStyle(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    return state ? state->style : WindowStyle{};
}

namespace {

// Asks the procedure for its size limits and hands them to the window
// manager, as the window system asks before it sizes a window.
void refreshSizeLimits(WindowHandle window)
{
    Display* display = x11Display();
    MinMaxInfo limits;
    // Sent before the lock is taken, so the procedure runs without it. The pointer to the local
    // struct is good because the call returns only after the procedure has filled it in.
    sendWindowMessage(window, kMessageGetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&limits));
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!display || !state) return;
    state->limits = limits;
    XSizeHints hints{};
    // 0 means no limit. With a minimum width of 200 and no minimum height the hint becomes 200x1;
    // a missing maximum becomes 32767, near the end of X's 16-bit coordinates.
    if (limits.minTrackWidth > 0 || limits.minTrackHeight > 0) {
        hints.flags |= PMinSize;
        hints.min_width = std::max(1, limits.minTrackWidth);
        hints.min_height = std::max(1, limits.minTrackHeight);
    }
    if (limits.maxTrackWidth > 0 || limits.maxTrackHeight > 0) {
        hints.flags |= PMaxSize;
        hints.max_width = limits.maxTrackWidth > 0 ? limits.maxTrackWidth : 32767;
        hints.max_height = limits.maxTrackHeight > 0 ? limits.maxTrackHeight : 32767;
    }
    // Replaces the earlier hints as a whole, so limits the procedure no longer gives are lifted.
    XSetWMNormalHints(display, Window(window), &hints);
    XFlush(display);
}

// Ends the timer before it posts, so it fires once. As the message goes through the queue, the
// procedure gets it from the window's own pump, and for a window that has gone it is dropped.
void postTimerMessageOnce(TimerWindow window, unsigned, TimerId id, std::uint32_t)
{
    (void)killTimer(window, id);
    postWindowMessage(WindowHandle(reinterpret_cast<std::uintptr_t>(window)), kMessageTimer, id);
}

// The handle is only dressed as a pointer to serve as a key and must not be dereferenced;
// postTimerMessageOnce turns it back.
TimerWindow timerKey(WindowHandle window) { return reinterpret_cast<TimerWindow>(std::uintptr_t(window)); }

} // namespace

// Takes effect with the next message taken; a call already running goes on with the old procedure.
// An unknown window is ignored.
void setWindowProcedure(WindowHandle window, WindowProcedure procedure)
{
    std::lock_guard lock(theMutex);
    if (WindowState* state = find(window)) state->procedure = std::move(procedure);
}

void refreshWindowSizeLimits(WindowHandle window) { refreshSizeLimits(window); }

// Returns a copy, which stays callable after the lock is let go, even if the window is destroyed
// or given another procedure meanwhile.
WindowProcedure windowProcedure(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    return state ? state->procedure : WindowProcedure();
}

// Calls the procedure at once on the calling thread, past the queue. Without a procedure it gives
// 0 and does not fall back to defaultWindowProcedure, so a close sent this way does nothing there.
std::intptr_t sendWindowMessage(WindowHandle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    WindowProcedure procedure = windowProcedure(window);
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// After the delay the window gets kMessageTimer with the id in wParam.
bool setWindowTimerOnce(WindowHandle window, unsigned id, unsigned delayMs)
{
    if (!isWindow(window)) return false;
    setTimer(timerKey(window), id, delayMs, postTimerMessageOnce);
    return true;
}

// Gives desktop coordinates. False also means that the pointer is on another screen of the server.
bool cursorPosition(int& x, int& y)
{
    x = y = 0;
    Display* display = x11Display();
    if (!display) return false;
    Window root = 0, child = 0;
    int localX = 0, localY = 0;
    unsigned mask = 0;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &localX, &localY, &mask) == True;
}

// The limits from the last refresh, which showWindow or refreshWindowSizeLimits makes; until then
// the defaults.
MinMaxInfo windowSizeLimits(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    return state ? state->limits : MinMaxInfo{};
}

// The pointer is stored as it is and not owned: destroyWindow does not free what it points to.
void setWindowUserData(WindowHandle window, void* data)
{
    std::lock_guard lock(theMutex);
    if (WindowState* state = find(window)) state->userData = data;
}

void* windowUserData(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    return state ? state->userData : nullptr;
}

bool showWindow(WindowHandle window, bool visible)
{
    Display* display = x11Display();
    {
        std::lock_guard lock(theMutex);
        WindowState* state = find(window);
        if (!display || !state) return false;
        if (visible)
            XMapWindow(display, Window(window));
        else
            XUnmapWindow(display, Window(window));
        state->shown = visible;
        // Returns once the server has handled the request; a window manager may still act on it
        // later.
        XSync(display, False);
    }
    // Outside the block, since it calls the window's procedure, which must run without the lock.
    if (visible) refreshSizeLimits(window);
    return true;
}

bool isWindowShown(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    return state && state->shown;
}

// Does not touch the last reported rectangle: the configure event that follows then differs from
// it and brings the move and size messages.
bool moveWindow(WindowHandle window, int x, int y, int width, int height)
{
    Display* display = x11Display();
    if (!display || !isWindow(window)) return false;
    XMoveResizeWindow(display, Window(window), x, y, unsigned(std::max(1, width)), unsigned(std::max(1, height)));
    XSync(display, False);
    return true;
}

// Gives the client area in desktop coordinates, without the window manager's frame; frameInsets
// tells how much the frame adds.
bool windowRect(WindowHandle window, int& x, int& y, int& width, int& height)
{
    Display* display = x11Display();
    if (!display || !isWindow(window)) return false;
    detail::X11ErrorTrap trap(display);
    Window root = 0, child = 0;
    int localX = 0, localY = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, Window(window), &root, &localX, &localY, &w, &h, &border, &depth)) return false;
    XTranslateCoordinates(display, Window(window), root, 0, 0, &x, &y, &child);
    width = int(w);
    height = int(h);
    return trap.sync() == 0;
}

// True with four zeros means that the window manager has published no frame, or none yet.
bool frameInsets(WindowHandle window, int& left, int& top, int& right, int& bottom)
{
    left = top = right = bottom = 0;
    Display* display = x11Display();
    if (!display || !isWindow(window)) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, Window(window), x11Atom(display, "_NET_FRAME_EXTENTS"), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
        data && format == 32 && count == 4) {
        auto* values = reinterpret_cast<long*>(data);
        // The property's order is left, right, top, bottom, unlike the parameters: 4, 4, 28, 4
        // means a title bar of 28 at the top.
        left = int(values[0]);
        right = int(values[1]);
        top = int(values[2]);
        bottom = int(values[3]);
    }
    if (data) XFree(data);
    return true;
}

// Asks for a repaint at the window's next pump; redrawWindow paints at once on the calling thread.
bool invalidateWindow(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!state) return false;
    queue(*state, {kMessagePaint});
    return true;
}

bool redrawWindow(WindowHandle window)
{
    WindowProcedure procedure;
    {
        std::lock_guard lock(theMutex);
        WindowState* state = find(window);
        if (!state) return false;
        procedure = state->procedure;
    }
    if (procedure)
        procedure(window, kMessagePaint, 0, 0);
    else
        defaultWindowProcedure(window, kMessagePaint, 0, 0);
    return true;
}

bool setWindowOpacity(WindowHandle window, int alpha)
{
    Display* display = x11Display();
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!display || !state) return false;
    // Scaled below to the full 32-bit range: 0 gives 0 and 255 gives 0xFFFFFFFF. The value travels
    // as a long, like other format-32 data, and has an effect only under a compositor.
    state->alpha = std::clamp(alpha, 0, 255);
    // The compositor's opacity is a 32-bit fraction of full.
    unsigned long opacity = (unsigned long)(std::uint32_t(double(state->alpha) / 255.0 * 4294967295.0));
    XChangeProperty(display, Window(window), x11Atom(display, "_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&opacity), 1);
    XFlush(display);
    return true;
}

int windowOpacity(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    return state ? state->alpha : 0;
}

// Stores the key without repainting: it takes effect with the next putPixels, and not in windows
// with per-pixel alpha. Red 255, green 0, blue 255 is kept as 0xFF00FF.
bool setWindowColorKey(WindowHandle window, int red, int green, int blue, bool enabled)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!state) return false;
    state->keyEnabled = enabled;
    state->key = (std::uint32_t(red & 0xFF) << 16) | (std::uint32_t(green & 0xFF) << 8) | std::uint32_t(blue & 0xFF);
    return true;
}

bool setMouseTransparent(WindowHandle window, bool transparent)
{
    Display* display = x11Display();
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!display || !state) return false;
    if (transparent)
        XShapeCombineRectangles(display, Window(window), ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineMask(display, Window(window), ShapeInput, 0, 0, None, ShapeSet);
    XFlush(display);
    return true;
}

// Asks the server for the input shape and does not read the stored style; a shape of no rectangles
// takes no input.
bool isMouseTransparent(WindowHandle window)
{
    Display* display = x11Display();
    if (!display || !isWindow(window)) return false;
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display, Window(window), ShapeInput, &count, &ordering);
    if (rects) XFree(rects);
    return count == 0;
}

// The corner sizes are full diameters, not radii. The shape does not follow the window's size, so
// call this again after a resize. It replaces the bounding shape, including what a colour key had
// cut out.
bool setRoundShape(WindowHandle window, int cornerWidth, int cornerHeight)
{
    Display* display = x11Display();
    int x = 0, y = 0, width = 0, height = 0;
    if (!display || !windowRect(window, x, y, width, height)) return false;
    // A 1-bit mask of the rounded rectangle: four corner ellipses and the two
    // bars between them.
    Pixmap mask = XCreatePixmap(display, Window(window), unsigned(width), unsigned(height), 1);
    GC gc = XCreateGC(display, mask, 0, nullptr);
    // A new pixmap holds undefined bits, so it is cleared to 0, outside the shape, before the
    // shape is drawn in 1.
    XSetForeground(display, gc, 0);
    XFillRectangle(display, mask, gc, 0, 0, unsigned(width), unsigned(height));
    XSetForeground(display, gc, 1);
    // Corners larger than the window are cut to its size, which makes the shape one ellipse.
    const int cw = std::min(cornerWidth, width), ch = std::min(cornerHeight, height);
    XFillArc(display, mask, gc, 0, 0, unsigned(cw), unsigned(ch), 0, 360 * 64);
    XFillArc(display, mask, gc, width - cw, 0, unsigned(cw), unsigned(ch), 0, 360 * 64);
    XFillArc(display, mask, gc, 0, height - ch, unsigned(cw), unsigned(ch), 0, 360 * 64);
    XFillArc(display, mask, gc, width - cw, height - ch, unsigned(cw), unsigned(ch), 0, 360 * 64);
    // For 200x100 with corners of 20 this bar covers x 10 to 190 at full height, and the next one
    // y 10 to 90 at full width; the ellipses fill the corners between them.
    XFillRectangle(display, mask, gc, cw / 2, 0, unsigned(std::max(0, width - cw)), unsigned(height));
    XFillRectangle(display, mask, gc, 0, ch / 2, unsigned(width), unsigned(std::max(0, height - ch)));
    XShapeCombineMask(display, Window(window), ShapeBounding, 0, 0, mask, ShapeSet);
    XFreeGC(display, gc);
    XFreePixmap(display, mask);
    XFlush(display);
    return true;
}

bool setWindowZOrder(WindowHandle window, ZOrder order)
{
    Display* display = x11Display();
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!display || !state) return false;
    switch (order) {
    case ZOrder::topMost:
    case ZOrder::notTopMost:
        // Kept in the style so that windowStyle reports it. The top and bottom orders move the
        // window once and are not remembered.
        state->style.topMost = order == ZOrder::topMost;
        changeState(display, Window(window), state->shown, state->style.topMost, "_NET_WM_STATE_ABOVE");
        break;
    case ZOrder::top:
        XRaiseWindow(display, Window(window));
        break;
    case ZOrder::bottom:
        XLowerWindow(display, Window(window));
        break;
    }
    XFlush(display);
    return true;
}

bool setShowState(WindowHandle window, ShowState showState)
{
    Display* display = x11Display();
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!display || !state) return false;
    switch (showState) {
    case ShowState::maximized:
        // Asked for before the map, while shown still tells whether the window was up until now.
        changeState(display, Window(window), state->shown, true, "_NET_WM_STATE_MAXIMIZED_VERT",
                    "_NET_WM_STATE_MAXIMIZED_HORZ");
        XMapWindow(display, Window(window));
        state->shown = true;
        break;
    case ShowState::minimized:
        // The size message for the minimized state follows later, when the window manager changes
        // WM_STATE.
        XIconifyWindow(display, Window(window), DefaultScreen(display));
        break;
    case ShowState::restored:
        changeState(display, Window(window), state->shown, false, "_NET_WM_STATE_MAXIMIZED_VERT",
                    "_NET_WM_STATE_MAXIMIZED_HORZ");
        XMapWindow(display, Window(window));
        state->shown = true;
        break;
    }
    XFlush(display);
    return true;
}

bool setWindowTitle(WindowHandle window, const std::string& title)
{
    Display* display = x11Display();
    if (!display || !isWindow(window)) return false;
    // Sets the older WM_NAME as well, for window managers that do not read the UTF-8 _NET_WM_NAME.
    XStoreName(display, Window(window), title.c_str());
    XChangeProperty(display, Window(window), x11Atom(display, "_NET_WM_NAME"), x11Atom(display, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XFlush(display);
    return true;
}

// The pixels are 0xAARRGGBB, row by row from the top. Too few make the call fail; extra ones are
// ignored.
bool setWindowIcon(WindowHandle window, int width, int height, const std::vector<std::uint32_t>& argb)
{
    Display* display = x11Display();
    if (!display || !isWindow(window) || width <= 0 || height <= 0 ||
        argb.size() < std::size_t(width) * std::size_t(height))
        return false;
    // Format-32 properties travel as longs on the client side.
    std::vector<long> data{long(width), long(height)};
    // The size goes first and the pixels after it: a 16x16 icon makes 2 + 256 = 258 items.
    for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) data.push_back(long(argb[i]));
    XChangeProperty(display, Window(window), x11Atom(display, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
    XFlush(display);
    return true;
}

// Handles the window's messages until none are left or the time is over. Returns 1 for a quit and
// 0 otherwise, also when the window has gone. After a timeout messages may remain; waitForMessages
// then returns without a long sleep.
int pumpMessages(WindowHandle window, unsigned milliseconds)
{
    Display* display = x11Display();
    if (!display) return 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (theThreadQuit) {
            // Taken back when seen, so one pump of the thread reports the quit and the next starts
            // afresh.
            theThreadQuit = false;
            return 1;
        }
        // Timers and events are looked at before each message, so long work in a procedure does
        // not hold them up until the next pass.
        pollTimers();
        drainEvents(display);
        Message message;
        WindowProcedure procedure;
        {
            std::lock_guard lock(theMutex);
            // Looked up anew in each round, as the procedure called before may have destroyed the
            // window.
            WindowState* state = find(window);
            if (state) notePump(*state);
            if (!state || state->queue.empty()) return 0;
            message = state->queue.front();
            // Removed before the procedure runs, because that may pump the same window again and
            // would otherwise get the same message.
            state->queue.pop_front();
            // Cleared before the call, so an invalidation during the painting queues a new paint.
            if (message.message == kMessagePaint) state->paintQueued = false;
            procedure = state->procedure;
        }
        if (message.message == kMessageQuit) return 1;
        if (procedure)
            procedure(window, message.message, message.wParam, message.lParam);
        else
            defaultWindowProcedure(window, message.message, message.wParam, message.lParam);
        // Checked after a message and not before, so a limit of 0 still handles one.
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(milliseconds)) return 0;
    }
}

// Takes one message without calling the procedure; the caller hands it to dispatchWindowMessage.
// Gives 1 with a message, 0 for an empty queue, and -1 without a display or window. A quit also
// gives 1, so the caller must look for kMessageQuit in taken.
int peekWindowMessage(WindowHandle window, QueuedMessage& taken)
{
    Display* display = x11Display();
    if (!display) return -1;
    if (theThreadQuit) {
        theThreadQuit = false;
        taken = {kMessageQuit, 0, 0};
        return 1;
    }
    pollTimers();
    drainEvents(display);
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!state) return -1;
    notePump(*state);
    if (state->queue.empty()) return 0;
    const Message message = state->queue.front();
    state->queue.pop_front();
    if (message.message == kMessagePaint) state->paintQueued = false;
    taken = {message.message, message.wParam, message.lParam};
    return 1;
}

// Ends the calling thread's pass and sleeps until there is work. Call it once between passes, on
// the thread that pumps.
void waitForMessages(std::chrono::milliseconds gap)
{
    // Pumps stamped their windows with the old number. After pass 7 this looks for windows stamped
    // 7, and those pumped next get 8.
    const std::uint64_t pass = thePass++;
    if (gap.count() > 0) std::this_thread::sleep_for(gap);
    Display* display = x11Display();
    // What any thread's call read off the connection waits in Xlib's queue,
    // where a poll of the connection does not see it: into the windows' queues
    // with it (which wakes their pumps).
    if (display) drainEvents(display);
    bool pumps = false;
    {
        // Only what the pass pumped counts: a window it no longer pumps, or a
        // thread quit that no pump of this thread will take, must not keep it
        // from sleeping.
        std::lock_guard lock(theMutex);
        const std::thread::id self = std::this_thread::get_id();
        for (const auto& [handle, state] : theWindows) {
            if (state.pumpedBy != self || state.pumpedInPass != pass) continue;
            // A message left over, by a timeout or just drained above, or a quit to be taken needs
            // another pass at once.
            if (theThreadQuit || !state.queue.empty()) return;
            pumps = true;
        }
    }
    // The connection's events are for the threads that pump windows: whoever
    // drains one queues it for its window, which wakes that window's pump. A
    // thread without windows that woke for each of them would be in its pause
    // when another thread's event asks it for work (a pointer move's redraw).
    const int connection = display && pumps ? ConnectionNumber(display) : -1;
    (void)waitForLoopWork(std::span<const int>(&connection, 1), timeUntilNextTimer());
}

// A window destroyed since its message was taken gives 0, and the message is dropped.
std::intptr_t dispatchWindowMessage(WindowHandle window, const QueuedMessage& message)
{
    WindowProcedure procedure;
    {
        std::lock_guard lock(theMutex);
        const WindowState* state = find(window);
        if (!state) return 0;
        procedure = state->procedure;
    }
    if (procedure) return procedure(window, message.message, message.wParam, message.lParam);
    return defaultWindowProcedure(window, message.message, message.wParam, message.lParam);
}

// X keeps no clipboard text itself: the window holds it and hands it out on request, so it is
// available only while the window lives and its events are drained.
bool setClipboardText(WindowHandle window, const std::string& text)
{
    Display* display = x11Display();
    if (!display) return false;
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!state) return false;
    state->clipboard = text;
    // The text and this flag are set before ownership is claimed, so the first request already
    // finds them.
    state->ownsClipboard = true;
    XSetSelectionOwner(display, x11Atom(display, "CLIPBOARD"), Window(window), CurrentTime);
    XFlush(display);
    return true;
}

// Gives only text this window offers itself. It does not ask other programs for theirs.
std::string clipboardText(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    const WindowState* state = find(window);
    return state && state->ownsClipboard ? state->clipboard : std::string();
}

// May be called from any thread: the message goes to the end of the window's queue, and its pump
// is woken.
bool postWindowMessage(WindowHandle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!state) return false;
    queue(*state, {message, wParam, lParam});
    return true;
}

// This quit waits its turn behind the messages already in the window's queue.
bool postQuitMessage(WindowHandle window)
{
    return postWindowMessage(window, kMessageQuit);
}

// Acts on the calling thread alone, and its next pump or peek reports it ahead of queued messages,
// whichever window that call names.
void postThreadQuitMessage() { theThreadQuit = true; }

// The painter must be destroyed before the window is, since its destructor still uses the graphics
// context and flushes.
std::unique_ptr<Painter> beginPaint(WindowHandle window)
{
    Display* display = x11Display();
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    if (!display || !state) return nullptr;
    // From here on an invalidation queues a new paint, also when painting was started outside a
    // paint message.
    state->paintQueued = false;
    return std::make_unique<X11Painter>(display, Window(window), *state);
}

// Reads from windows made here; foreignWindowPixels does the same for any handle.
std::vector<std::uint32_t> readPixels(WindowHandle window, int x, int y, int width, int height)
{
    Display* display = x11Display();
    if (!display || !isWindow(window)) return {};
    return detail::windowPixels(display, Window(window), x, y, width, height);
}

std::vector<std::uint32_t> readScreenPixels(int x, int y, int width, int height)
{
    Display* display = x11Display();
    if (!display) return {};
    return detail::windowPixels(display, DefaultRootWindow(display), x, y, width, height);
}

std::string windowTypeName(WindowHandle window)
{
    Display* display = x11Display();
    if (!display || !isWindow(window)) return {};
    auto atoms = atomList(display, Window(window), "_NET_WM_WINDOW_TYPE");
    // The list is in order of preference, so the first atom is the type meant; an empty list gives
    // an empty name.
    if (atoms.empty()) return {};
    char* name = XGetAtomName(display, atoms.front());
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
}

std::vector<std::string> windowStateNames(WindowHandle window)
{
    if (!isWindow(window)) return {};
    return foreignWindowStateNames(window);
}

// -1 means an unknown window or one made without OpenGL; createGLContext then finds no
// configuration and gives 0.
int windowGLFormatId(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    return state ? state->glConfigId : -1;
}

// 0 means an unknown window.
int windowDepth(WindowHandle window)
{
    std::lock_guard lock(theMutex);
    WindowState* state = find(window);
    return state ? state->depth : 0;
}

// Asks for the window to be brought forward; true means that the request was sent, not that the
// window became active.
bool activateWindow(WindowHandle window)
{
    Display* display = x11Display();
    if (!display || !isWindow(window)) return false;
    // The EWMH request a window manager acts on (source 1: an application);
    // without one the raise is all that happens.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = x11Atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root window with the two substructure masks, which is how a window manager
    // listens for such requests.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(display, Window(window));
    XFlush(display);
    return true;
}

} // namespace orvane::platform
