/*
 * Runs the window layer against a live X server and checks which messages reach a window
 * procedure, with which values and when. Most tests attach a log through the window's user data,
 * pump on the test's own thread and then look messages up by number. A second Xlib connection
 * plays the outside client: it writes a property, sends an event or reads hints back. The pump
 * test instead runs its loop on another thread and shares a locked list and an atomic pass counter
 * with it. Messages from showing a window are drained before its log is cleared, or they would
 * pass for results of the next step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/LoopWake.h"
#include "platform/NativeWindow.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace orvane::platform;

namespace {

struct Received {
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

// The window keeps this object's address as user data, so a Log must stay alive and in place while
// its window can still call the procedure.
struct Log {
    std::vector<Received> messages;
    MinMaxInfo limits; ///< what the procedure answers on kMessageGetMinMaxInfo

    // Copies the matches in arrival order, so front() is the earliest and back() the latest.
    // Callers first establish that there is a match, since both are undefined on an empty vector.
    std::vector<Received> of(unsigned message) const
    {
        std::vector<Received> found;
        for (const Received& r : messages)
            if (r.message == message) found.push_back(r);
        return found;
    }
};

std::intptr_t recordingProcedure(WindowHandle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    auto* log = static_cast<Log*>(windowUserData(window));
    // A window without user data has nowhere to record, so its messages are dropped with the
    // answer 0.
    if (!log) return 0;
    log->messages.push_back({message, wParam, lParam});
    // The answer travels back through lParam, which holds the address of the asker's struct. The
    // whole struct is overwritten, so limits a test leaves alone go back with their MinMaxInfo
    // defaults.
    if (message == kMessageGetMinMaxInfo && lParam) *reinterpret_cast<MinMaxInfo*>(lParam) = log->limits;
    return 0;
}

WindowHandle recordedWindow(Log& log, int x = 10, int y = 20, int width = 120, int height = 80)
{
    WindowStyle style;
    style.toolWindow = false;
    WindowHandle window = createWindow(style, 0, x, y, width, height);
    if (!window) return 0;
    // User data goes in before the procedure: the other way round, a message arriving in between
    // would find no log and be lost.
    setWindowUserData(window, &log);
    setWindowProcedure(window, &recordingProcedure);
    return window;
}

/// Pumps until the procedure has seen `message` or a second has gone.
bool pumpUntil(WindowHandle window, const Log& log, unsigned message)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        pumpMessages(window, 20);
        if (!log.of(message).empty()) return true;
        // Gives the server and the window layer time to deliver before the next look, instead of
        // spinning on an empty queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A connection of its own, so its requests reach the server as another client's would. They wait
// in this connection's buffer until flushed or synced, and `display` is null when no server
// answers.
class X11Peer {
public:
    X11Peer() : display(XOpenDisplay(nullptr)) {}
    ~X11Peer()
    {
        if (display) XCloseDisplay(display);
    }
    Display* display;
};

} // namespace

TEST(X11WindowMessages, movesAndResizesArriveApartWithTheClientPosition)
{
    Log log;
    WindowHandle window = recordedWindow(log);
    ASSERT_NE(window, 0u) << "no X display: is the test running under xvfb-run?";
    ASSERT_TRUE(showWindow(window, true));
    pumpMessages(window, 50);
    log.messages.clear();

    // Same 120 by 80 as at creation, so only the position differs. The later call repeats 300, 200
    // and changes only the size, which is why each half can demand that the other message is
    // absent.
    ASSERT_TRUE(moveWindow(window, 300, 200, 120, 80));
    ASSERT_TRUE(pumpUntil(window, log, kMessageMove));
    // The last report counts, as a move may be announced more than once on its way to the final
    // position.
    const Received move = log.of(kMessageMove).back();
    EXPECT_EQ(pointX(move.lParam), 300);
    EXPECT_EQ(pointY(move.lParam), 200);
    EXPECT_TRUE(log.of(kMessageSize).empty()) << "a pure move is no resize";

    log.messages.clear();
    ASSERT_TRUE(moveWindow(window, 300, 200, 160, 90));
    ASSERT_TRUE(pumpUntil(window, log, kMessageSize));
    const Received size = log.of(kMessageSize).back();
    EXPECT_EQ(size.wParam, kSizeRestored);
    EXPECT_EQ(pointX(size.lParam), 160);
    EXPECT_EQ(pointY(size.lParam), 90);
    EXPECT_TRUE(log.of(kMessageMove).empty());
    destroyWindow(window);
}

TEST(X11WindowMessages, anIconifiedWindowReportsAMinimisedSize)
{
    Log log;
    WindowHandle window = recordedWindow(log);
    ASSERT_NE(window, 0u);
    showWindow(window, true);
    pumpMessages(window, 50);
    log.messages.clear();
    // Bare Xvfb has no window manager to iconify: set its ICCCM state as one would.
    X11Peer peer;
    ASSERT_NE(peer.display, nullptr);
    // False creates the atom if it does not exist yet, which is possible on a server where no
    // window manager has used it.
    const Atom wmState = XInternAtom(peer.display, "WM_STATE", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so an int array
    // would be misread. The second element is the icon window, here none.
    long state[2] = {3 /* IconicState */, 0};
    XChangeProperty(peer.display, Window(window), wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    // Nothing else on this connection would push the request out, and the wait below would then
    // time out.
    XFlush(peer.display);
    ASSERT_TRUE(pumpUntil(window, log, kMessageSize));
    EXPECT_EQ(log.of(kMessageSize).back().wParam, kSizeMinimized);
    destroyWindow(window);
}

TEST(X11WindowMessages, aTypedKeyGivesItsKeyDownAndItsCharacter)
{
    Log log;
    WindowHandle window = recordedWindow(log);
    ASSERT_NE(window, 0u);
    showWindow(window, true);
    pumpMessages(window, 50);
    X11Peer peer;
    ASSERT_NE(peer.display, nullptr);
    // Shifted "1" types "!", a plain "a" types "a".
    struct Press {
        KeySym key;
        unsigned state;
        unsigned virtualKey;
        unsigned character;
    };
    // The key down names the key whatever the modifiers, 65 for a and 49 for 1, while the
    // character follows the shift state: 97 for "a", 33 for "!".
    for (const Press press : {Press{XK_a, 0, 65, 97}, Press{XK_1, ShiftMask, 49, 33}}) {
        // Cleared for each key, so that front() below cannot find the previous key's messages.
        log.messages.clear();
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = peer.display;
        event.xkey.window = Window(window);
        event.xkey.root = DefaultRootWindow(peer.display);
        // A keycode names the physical key only. XK_1 gives the code of the 1 key, and ShiftMask
        // in `state` is what turns it into "!".
        event.xkey.keycode = XKeysymToKeycode(peer.display, press.key);
        event.xkey.state = press.state;
        event.xkey.same_screen = True;
        // With a mask given, the event goes to clients that selected key presses on the window, so
        // this also depends on the window layer having selected them.
        XSendEvent(peer.display, Window(window), True, KeyPressMask, &event);
        XFlush(peer.display);
        ASSERT_TRUE(pumpUntil(window, log, kMessageChar));
        ASSERT_FALSE(log.of(kMessageKeyDown).empty());
        EXPECT_EQ(log.of(kMessageKeyDown).front().wParam, press.virtualKey);
        EXPECT_EQ(log.of(kMessageChar).front().wParam, press.character);
    }
    destroyWindow(window);
}

TEST(X11WindowMessages, sizeLimitsOfTheProcedureReachTheWindowManager)
{
    Log log;
    // Set before the window exists, because the procedure answers from the log whenever it is
    // asked.
    log.limits.minTrackHeight = 600;
    WindowHandle window = recordedWindow(log);
    ASSERT_NE(window, 0u);
    refreshWindowSizeLimits(window);
    // No pump has run here, so the procedure must have been asked from inside the refresh call.
    EXPECT_FALSE(log.of(kMessageGetMinMaxInfo).empty());
    EXPECT_EQ(windowSizeLimits(window).minTrackHeight, 600);
    X11Peer peer;
    ASSERT_NE(peer.display, nullptr);
    XSizeHints hints{};
    long supplied = 0;
    // Read over the peer's connection, so the hints must really be on the server and not just
    // remembered by the window layer.
    ASSERT_TRUE(XGetWMNormalHints(peer.display, Window(window), &hints, &supplied));
    // min_height means something only when this flag is set.
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_height, 600);

    EXPECT_TRUE(bool(windowProcedure(window)));
    setWindowProcedure(window, nullptr);
    EXPECT_FALSE(bool(windowProcedure(window)));
    destroyWindow(window);
}

TEST(X11WindowMessages, destroyAndThreadQuit)
{
    Log log;
    WindowHandle window = recordedWindow(log);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(destroyWindow(window));
    // Also checked without a pump: the destroy message has to be delivered before destroyWindow
    // returns.
    ASSERT_EQ(log.of(kMessageDestroy).size(), 1u) << "the procedure hears of the end once";

    // A quit posted by a procedure ends the thread's next pump, of any window.
    Log other;
    WindowHandle second = recordedWindow(other);
    ASSERT_NE(second, 0u);
    postThreadQuitMessage();
    // The return value 1 reports the quit. It is used up by that, so the next pump returns 0
    // again.
    EXPECT_EQ(pumpMessages(second, 100), 1);
    EXPECT_EQ(pumpMessages(second, 0), 0) << "once";
    destroyWindow(second);
}

TEST(X11WindowMessages, theCursorPositionIsTheServers)
{
    X11Peer peer;
    ASSERT_NE(peer.display, nullptr);
    // With None as source the pointer moves wherever it was, and with the root as destination 345,
    // 123 are screen coordinates.
    XWarpPointer(peer.display, None, DefaultRootWindow(peer.display), 0, 0, 0, 0, 345, 123);
    // Waits until the server has carried out the warp. A flush would only send it, and the query
    // below could overtake it.
    XSync(peer.display, False);
    int x = 0, y = 0;
    ASSERT_TRUE(cursorPosition(x, y));
    EXPECT_EQ(x, 345);
    EXPECT_EQ(y, 123);
}

namespace {

using Clock = std::chrono::steady_clock;

/// A loop as the viewer's pump runs one, on a thread of its own: one message
/// a pass, then the wait. What it took, when, and how many passes it made.
class WaitingPump {
public:
    explicit WaitingPump(WindowHandle window) : myWindow(window)
    {
        // Replaces the recording procedure before the thread starts, so the loop's first dispatch
        // already lands here.
        setWindowProcedure(window,
                           [this](WindowHandle w, unsigned message, std::uintptr_t wParam, std::intptr_t) {
                               // A 't' asks the pump's own thread for a one-shot timer.
                               if (message == kMessageChar && wParam == 't') setWindowTimerOnce(w, 7, 150);
                               // The procedure runs on the pump's thread while await() and count()
                               // read the list from the test's.
                               std::lock_guard lock(myMutex);
                               myTaken.push_back({message, wParam, Clock::now()});
                               myChanged.notify_all();
                               return std::intptr_t(0);
                           });
        myThread = std::thread([this] {
            for (;;) {
                QueuedMessage message;
                const int taken = peekWindowMessage(myWindow, message);
                if (taken < 0 || (taken > 0 && message.message == kMessageQuit)) return;
                if (taken > 0) dispatchWindowMessage(myWindow, message);
                waitForMessages(std::chrono::milliseconds(3));
                // Counted after the wait returns, so the number stands still while the pump
                // sleeps. The pass that takes the quit is not counted.
                ++passes;
            }
        });
    }
    ~WaitingPump()
    {
        postQuitMessage(myWindow);
        // Joined before the procedure is removed, as the thread may still be inside the lambda,
        // which uses this object. The window must outlive the pump for the same reason.
        myThread.join();
        setWindowProcedure(myWindow, nullptr);
    }

    // `at` is stamped in the procedure, so a measured delay leaves out the time the test's thread
    // needs to wake.
    struct Taken {
        unsigned message;
        std::uintptr_t wParam;
        Clock::time_point at;
    };
    /// The first message `message` taken, waiting up to two seconds for it.
    std::optional<Taken> await(unsigned message)
    {
        std::unique_lock lock(myMutex);
        const auto found = [&] {
            return std::find_if(myTaken.begin(), myTaken.end(),
                                [&](const Taken& t) { return t.message == message; });
        };
        // The predicate is tested before sleeping, so a message that came before the call is found
        // too.
        if (!myChanged.wait_for(lock, std::chrono::seconds(2), [&] { return found() != myTaken.end(); }))
            return std::nullopt;
        const Taken taken = *found();
        // Removed once returned: the next await() for this number needs a fresh message, and
        // count() sees only those not yet awaited.
        myTaken.erase(found());
        return taken;
    }
    std::size_t count(unsigned message)
    {
        std::lock_guard lock(myMutex);
        return std::size_t(std::count_if(myTaken.begin(), myTaken.end(),
                                         [&](const Taken& t) { return t.message == message; }));
    }

    std::atomic<int> passes{0};

private:
    WindowHandle myWindow;
    std::mutex myMutex;
    std::condition_variable myChanged;
    std::vector<Taken> myTaken;
    std::thread myThread;
};

double millisecondsSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

TEST(X11WindowMessages, aPumpSleepsBetweenItsPassesUntilSomethingIsThereForIt)
{
    Log unused;
    WindowHandle window = recordedWindow(unused);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(showWindow(window, true));
    pumpMessages(window, 50);
    {
        // Scoped so that the thread has ended before destroyWindow, also when an assertion leaves
        // the block early.
        WaitingPump pump(window);
        // Its first passes take what the window had (its map's paint).
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        // Left alone it sleeps: the old 3 ms loop made 150 passes in this time.
        int before = pump.passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_LE(pump.passes - before, 1) << "passes of an idle pump in 500 ms";

        // A message posted from this thread is taken at once.
        Clock::time_point sent = Clock::now();
        ASSERT_TRUE(postWindowMessage(window, kMessageChar, 'p'));
        auto taken = pump.await(kMessageChar);
        ASSERT_TRUE(taken);
        EXPECT_LT(millisecondsSince(sent, taken->at), 100);

        // So is an event another client sends the window (a pointer move).
        X11Peer peer;
        ASSERT_NE(peer.display, nullptr);
        XEvent event{};
        event.xmotion.type = MotionNotify;
        event.xmotion.display = peer.display;
        event.xmotion.window = Window(window);
        event.xmotion.root = DefaultRootWindow(peer.display);
        event.xmotion.x = 12;
        event.xmotion.y = 34;
        event.xmotion.same_screen = True;
        // Taken after the peer has connected, so the connection's cost does not count as delay.
        sent = Clock::now();
        XSendEvent(peer.display, Window(window), True, PointerMotionMask, &event);
        XFlush(peer.display);
        taken = pump.await(kMessageMouseMove);
        ASSERT_TRUE(taken) << "the pointer move never reached the pump";
        EXPECT_LT(millisecondsSince(sent, taken->at), 100);

        // A wake gives one more pass and no message.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Read after a pause, so passes caused by the pointer move are already in it.
        before = pump.passes;
        orvane::wakeLoops();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_GE(pump.passes - before, 1);
        EXPECT_LE(pump.passes - before, 2);

        // Its own timer ends its wait when it is due, once.
        sent = Clock::now();
        // The procedure answers 't' by starting timer 7 for 150 ms on the pump's thread. The lower
        // bound of 145 leaves 5 ms for rounding, the upper one allows for a busy machine.
        ASSERT_TRUE(postWindowMessage(window, kMessageChar, 't'));
        taken = pump.await(kMessageTimer);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->wParam, 7u);
        EXPECT_GE(millisecondsSince(sent, taken->at), 145);
        EXPECT_LT(millisecondsSince(sent, taken->at), 600);
        before = pump.passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // The awaited firing has left the list, so 0 means no second one. At 150 ms a repeating
        // timer would have fired twice in these 400 ms.
        EXPECT_EQ(pump.count(kMessageTimer), 0u) << "a one-shot timer fires once";
        EXPECT_LE(pump.passes - before, 1);
    }
    destroyWindow(window);
}
