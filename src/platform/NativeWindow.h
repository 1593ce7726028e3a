#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::platform {

/// A top-level or child window of the window system; 0 is no window.
using WindowHandle = std::uint64_t;

/// Message codes a window procedure receives. The numbers are the ones the
/// procedures of the program were written against.
enum WindowMessage : unsigned {
    kMessageDestroy = 0x0002,
    kMessageMove = 0x0003,
    kMessageSize = 0x0005,
    kMessagePaint = 0x000F,
    kMessageClose = 0x0010,
    kMessageQuit = 0x0012,
    kMessageEraseBackground = 0x0014,
    kMessageGetMinMaxInfo = 0x0024,
    kMessageKeyDown = 0x0100,
    kMessageKeyUp = 0x0101,
    kMessageChar = 0x0102,
    kMessageTimer = 0x0113,
    kMessageMouseMove = 0x0200,
    kMessageLeftButtonDown = 0x0201,
    kMessageLeftButtonUp = 0x0202,
    kMessageRightButtonDown = 0x0204,
    kMessageMouseLeave = 0x02A3,
};

/// (window, message, wParam, lParam) -> result. Mouse messages carry x in
/// the low and y in the high 16 bits of lParam, in window pixels. Key
/// messages carry the key's virtual-key code in wParam (Shift 16, Control 17,
/// see virtualKeyFromKeysym); a character message the character's code (the
/// keyboard mapping's Latin-1 text of the key). A move carries the client
/// area's desktop position as two signed 16-bit halves of lParam; a size the
/// client width and height, with kSizeMinimized in wParam when the window
/// was iconified. A destroy comes through the procedure while the window
/// still exists. A timer message carries the timer id in wParam.
using WindowProcedure = std::function<std::intptr_t(WindowHandle, unsigned, std::uintptr_t, std::intptr_t)>;
/// wParam of a size message: restored (a plain resize) and minimised.
inline constexpr std::uintptr_t kSizeRestored = 0;
inline constexpr std::uintptr_t kSizeMinimized = 1;

/// The size limits a window's procedure fills in on kMessageGetMinMaxInfo
/// (lParam points at it); 0 is no limit. The window layer asks when the
/// window is shown and when refreshWindowSizeLimits says so, and gives the
/// window manager the result (WM_NORMAL_HINTS).
struct MinMaxInfo {
    int minTrackWidth = 0, minTrackHeight = 0;
    int maxTrackWidth = 0, maxTrackHeight = 0;
};

/// The signed x and y of a point packed into lParam.
inline int pointX(std::intptr_t lParam) { return int(std::int16_t(std::uint16_t(lParam & 0xFFFF))); }
inline int pointY(std::intptr_t lParam) { return int(std::int16_t(std::uint16_t((lParam >> 16) & 0xFFFF))); }

/// What a window does with a message its procedure passes on: a close
/// request destroys the window; everything else is ignored.
std::intptr_t defaultWindowProcedure(WindowHandle window, unsigned message, std::uintptr_t wParam,
                                     std::intptr_t lParam);

/// The framebuffer an OpenGL window is made with. X fixes a window's visual
/// when it is created, so the format is part of the style.
enum class GLFormat {
    none,        ///< no OpenGL
    basic,       ///< RGB 24 bits, depth 16, double-buffered
    multisample, ///< RGBA 8888, depth 24, no stencil, double-buffered, 4 samples
};

/// How a window looks and behaves.
struct WindowStyle {
    bool child = false;        ///< inside its parent; otherwise a top-level pop-up
    bool caption = false;      ///< title bar, system menu, sizing frame
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool thinBorder = false;
    bool toolWindow = true;    ///< no task-bar entry; a utility window
    bool layered = true;       ///< takes a window-wide opacity and a colour key
    bool topMost = false;      ///< stays above normal windows
    bool mouseTransparent = false; ///< input passes through to what lies below
    bool perPixelAlpha = false;    ///< 32-bit visual: the pixels' own alpha shows
    bool doubleClicks = false;
    GLFormat glFormat = GLFormat::none; ///< chosen before the window exists; fixed for its life
};

/// Makes Xlib safe for several threads. Must run before the process's first
/// connection to the X server (ours, FLTK's); the program calls it first thing.
void initWindowSystemThreads();
/// Whether the process's connection to the X server (the one DISPLAY names)
/// opens; false when DISPLAY is unset or the server refuses or is absent.
bool windowSystemReachable();

/// The virtual-key code of an X keysym: letters as their capital (65-90),
/// digits 48-57, Shift 16, Control 17, Alt 18, Return 13, Tab 9, Escape 27,
/// space 32, the arrows 37-40, F1-F12 112-123 and the editing keys; 0 for a
/// key without one.
unsigned virtualKeyFromKeysym(unsigned long keysym);

/// Creates a hidden window. `parent` 0: top-level. 0 when the window system
/// is not there or refuses.
WindowHandle createWindow(const WindowStyle& style, WindowHandle parent, int x, int y, int width, int height);
/// Destroys the window and forgets its procedure and messages; false when
/// it was not there.
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
/// Applies a changed style to a live window (the visual stays as created).
bool setWindowStyle(WindowHandle window, const WindowStyle& style);
WindowStyle windowStyle(WindowHandle window);

/// Installs the procedure (subclassing: read the old one with
/// windowProcedure first, keep it, put it back later).
void setWindowProcedure(WindowHandle window, WindowProcedure procedure);
/// The installed procedure; empty for none or no window.
WindowProcedure windowProcedure(WindowHandle window);
/// Asks the procedure for its size limits now (after installing one).
void refreshWindowSizeLimits(WindowHandle window);
void setWindowUserData(WindowHandle window, void* data);
void* windowUserData(WindowHandle window);

bool showWindow(WindowHandle window, bool visible);
bool isWindowShown(WindowHandle window);
bool moveWindow(WindowHandle window, int x, int y, int width, int height);
/// The window's outer rectangle on the desktop, from the window system.
bool windowRect(WindowHandle window, int& x, int& y, int& width, int& height);
/// Frame widths the window manager adds around the window (all 0 without one).
bool frameInsets(WindowHandle window, int& left, int& top, int& right, int& bottom);

/// Queues one paint message for the window (none while one is queued).
bool invalidateWindow(WindowHandle window);
/// Sends the window a paint message now, through its procedure.
bool redrawWindow(WindowHandle window);

/// Window-wide opacity 0 to 255 (the compositor's opacity property).
bool setWindowOpacity(WindowHandle window, int alpha);
int windowOpacity(WindowHandle window);
/// The colour (0 to 255 each) whose pixels putPixels leaves see-through.
bool setWindowColorKey(WindowHandle window, int red, int green, int blue, bool enabled);
bool setMouseTransparent(WindowHandle window, bool transparent);
/// True when input passes through (the window's input region is empty).
bool isMouseTransparent(WindowHandle window);
/// Clips the window to a rounded rectangle whose corner ellipse is
/// cornerWidth x cornerHeight.
bool setRoundShape(WindowHandle window, int cornerWidth, int cornerHeight);

enum class ZOrder { topMost, notTopMost, top, bottom };
bool setWindowZOrder(WindowHandle window, ZOrder order);
/// Asks for the window to become the foreground window (_NET_ACTIVE_WINDOW)
/// and raises it.
bool activateWindow(WindowHandle window);
enum class ShowState { maximized, minimized, restored };
bool setShowState(WindowHandle window, ShowState state);
bool setWindowTitle(WindowHandle window, const std::string& title);
/// The window's icon: width x height pixels of 0xAARRGGBB.
bool setWindowIcon(WindowHandle window, int width, int height, const std::vector<std::uint32_t>& argb);

/// Takes the window's pending messages one by one without waiting and
/// dispatches them to its procedure, running the calling thread's due timers
/// on each pass, until the queue is empty (0), more than `milliseconds`
/// passed (0), or a quit message for the window came (1). Call from the
/// window's owning thread.
int pumpMessages(WindowHandle window, unsigned milliseconds);
/// One queued message of a window.
struct QueuedMessage {
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};
/// Takes at most one pending message of the window without waiting
/// (PeekMessage with remove), after the calling thread's due timers: 1 and
/// the message when one was taken (a quit for the window, or a thread quit,
/// comes as kMessageQuit), 0 when none is pending, -1 when the window is not
/// there. The caller dispatches it.
int peekWindowMessage(WindowHandle window, QueuedMessage& taken);
/// The wait between two passes of a thread's message loop: `gap` (the pause
/// the loops always made, so a view that asks for frame after frame draws at
/// the rate it did), then until there is something for the thread: a message
/// queued for a window whose messages it takes, an event on the window
/// system's connection (when it takes a window's messages), its next timer,
/// a quit for its loop, wakeLoops() or what nextPassBy asked for
/// (foundation/LoopWake.h).
void waitForMessages(std::chrono::milliseconds gap);
/// Hands a taken message to the window's procedure (the default one
/// without); 0 without a window.
std::intptr_t dispatchWindowMessage(WindowHandle window, const QueuedMessage& message);
/// Queues a message for the window; its pump dispatches it.
bool postWindowMessage(WindowHandle window, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
bool postQuitMessage(WindowHandle window);
/// A quit for the calling thread's message loop, as a window procedure
/// posts it: the thread's next pumpMessages, of whichever window, answers 1
/// (once).
void postThreadQuitMessage();
/// Sends the procedure the message now, on the calling thread (0 without
/// a window or procedure).
std::intptr_t sendWindowMessage(WindowHandle window, unsigned message, std::uintptr_t wParam = 0,
                                std::intptr_t lParam = 0);

/// One kMessageTimer (wParam = id) for the window after delayMs, from a timer
/// of the calling thread, which the window's pump delivers; setting it again
/// before then starts the delay anew.
bool setWindowTimerOnce(WindowHandle window, unsigned id, unsigned delayMs);

/// Makes the window the owner of the CLIPBOARD selection with `text`
/// (UTF-8); requests for UTF8_STRING, STRING and TARGETS are answered while
/// the window's messages are pumped. False without the window.
bool setClipboardText(WindowHandle window, const std::string& text);
/// The text the window holds as the CLIPBOARD owner ("" once another took it).
std::string clipboardText(WindowHandle window);

/// The pointer's position on the desktop.
bool cursorPosition(int& x, int& y);
/// The size limits last given to the window manager (tests).
MinMaxInfo windowSizeLimits(WindowHandle window);

/// 0xRRGGBB from three 0-255 channel values.
using Colour = std::uint32_t;

/// Drawing on a window, as a paint cycle gets it: core drawing with a pen,
/// a brush and a font, and whole-pixel transfers. Made by beginPaint and
/// released by its destructor; one thread.
class Painter {
public:
    virtual ~Painter() = default;
    /// Kind 0: the default font; 1: a rounded display face 16 pixels high.
    /// The escapement (text angle) is not supported and ignored.
    virtual void setFont(int kind, int escapement) = 0;
    /// Text wrapped at word ends into the rectangle, no background.
    virtual void drawText(const std::string& text, int left, int top, int right, int bottom, Colour colour) = 0;
    virtual void fillRect(int left, int top, int right, int bottom, Colour colour, bool ellipse) = 0;
    virtual void setPen(Colour colour, int width) = 0;
    virtual void setBrush(Colour colour) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    virtual void drawEllipse(int left, int top, int right, int bottom) = 0;
    virtual void drawPolyline(const std::vector<std::pair<int, int>>& points) = 0;
    /// Copies width x height pixels of 0xAARRGGBB (row stride in pixels) to
    /// (x, y) of the window. On a per-pixel-alpha window the pixels must be
    /// premultiplied; elsewhere alpha is dropped and the colour key applies.
    virtual void putPixels(int x, int y, int width, int height, const std::uint32_t* pixels, int stride) = 0;
};
std::unique_ptr<Painter> beginPaint(WindowHandle window);

/// Reads back width x height pixels at (x, y) of the window as 0xAARRGGBB
/// (tests look at what was drawn). Empty when the window is not there.
std::vector<std::uint32_t> readPixels(WindowHandle window, int x, int y, int width, int height);
/// The same for a rectangle of the desktop: what the screen shows there.
std::vector<std::uint32_t> readScreenPixels(int x, int y, int width, int height);

/// Window-manager facts of a window as the window system holds them, for
/// tests and diagnostics: its type and state atoms' names.
std::string windowTypeName(WindowHandle window);
std::vector<std::string> windowStateNames(WindowHandle window);
int windowDepth(WindowHandle window);

} // namespace orvane::platform
