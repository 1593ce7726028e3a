#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ForeignWindows.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace orvane::platform;

namespace {

// Plays the other toolkit and the window manager: it owns the windows and,
// holding the root's redirect (there is no window manager on the test
// display), receives the state requests our connection sends.
struct Observer {
    Display* display = XOpenDisplay(nullptr);
    Window root = display ? DefaultRootWindow(display) : 0;

    // Without `redirect` the server carries out our restacking itself.
    explicit Observer(bool redirect = true)
    {
        if (!display) return;
        XSelectInput(display, root, redirect ? SubstructureRedirectMask | SubstructureNotifyMask : NoEventMask);
        XSync(display, False);
    }
    ~Observer()
    {
        if (display) XCloseDisplay(display);
    }

    Window makeWindow(bool mapped)
    {
        Window w = XCreateSimpleWindow(display, root, 10, 10, 60, 40, 0, 0, 0);
        if (mapped) XMapWindow(display, w); // the redirecting client's own map is not redirected
        XSync(display, False);
        return w;
    }

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    // The _NET_WM_STATE client messages that reached the root since the last call.
    std::vector<XClientMessageEvent> stateMessages()
    {
        XSync(display, False);
        std::vector<XClientMessageEvent> found;
        XEvent event;
        while (XPending(display)) {
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == atom("_NET_WM_STATE"))
                found.push_back(event.xclient);
        }
        return found;
    }

    std::vector<Atom> states(Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> atoms;
        if (XGetWindowProperty(display, w, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count,
                               &remaining, &data) == Success &&
            data && format == 32)
            atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
        if (data) XFree(data);
        return atoms;
    }

    Window topChild()
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, root, &rootReturn, &parent, &children, &count);
        Window top = count ? children[count - 1] : 0;
        if (children) XFree(children);
        return top;
    }
};

} // namespace

TEST(X11ForeignWindows, raiseSetsTheAboveStateAndAsksTheWindowManagerOnlyForMappedWindows)
{
    Observer x;
    ASSERT_NE(x.display, nullptr);
    const Atom above = x.atom("_NET_WM_STATE_ABOVE");
    const Atom skip = x.atom("_NET_WM_STATE_SKIP_TASKBAR");

    struct Case {
        const char* name;
        bool mapped;
        std::vector<bool> raises; // topMost of each raise, in order
        bool aboveAfter;
        std::vector<long> actions; // data.l[0] of each request sent
    };
    const std::vector<Case> cases = {
        {"unmapped on top", false, {true}, true, {}},
        {"unmapped off", false, {false}, false, {}},
        {"mapped on top", true, {true}, true, {1}},
        {"mapped on top twice", true, {true, true}, true, {1, 1}},
        {"mapped on then off", true, {true, false}, false, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Window w = x.makeWindow(c.mapped);
        // Another state the toolkit set stays.
        XChangeProperty(x.display, w, x.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&skip), 1);
        x.stateMessages();
        for (bool topMost : c.raises) EXPECT_TRUE(raiseForeignWindow(WindowHandle(w), topMost));

        const std::vector<Atom> states = x.states(w);
        EXPECT_EQ(std::count(states.begin(), states.end(), above), c.aboveAfter ? 1 : 0);
        EXPECT_EQ(std::count(states.begin(), states.end(), skip), 1);
        const std::vector<std::string> names = foreignWindowStateNames(WindowHandle(w));
        EXPECT_EQ(std::count(names.begin(), names.end(), "_NET_WM_STATE_ABOVE"), c.aboveAfter ? 1 : 0);

        const std::vector<XClientMessageEvent> sent = x.stateMessages();
        ASSERT_EQ(sent.size(), c.actions.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].window, w);
            EXPECT_EQ(sent[i].format, 32);
            EXPECT_EQ(sent[i].data.l[0], c.actions[i]);
            EXPECT_EQ(Atom(sent[i].data.l[1]), above);
            EXPECT_EQ(sent[i].data.l[2], 0);
            EXPECT_EQ(sent[i].data.l[3], 1); // source: an application
        }
        XDestroyWindow(x.display, w);
    }
}

TEST(X11ForeignWindows, raiseStacksAboveTheSiblingsAndFocusNeedsAViewableWindow)
{
    Observer x(false);
    ASSERT_NE(x.display, nullptr);
    const Window lower = x.makeWindow(true);
    const Window upper = x.makeWindow(true);
    ASSERT_EQ(x.topChild(), upper);
    EXPECT_TRUE(raiseForeignWindow(WindowHandle(lower), true));
    EXPECT_EQ(x.topChild(), lower);

    EXPECT_TRUE(focusForeignWindow(WindowHandle(lower)));
    EXPECT_EQ(focusedWindow(), WindowHandle(lower));

    const Window hidden = x.makeWindow(false);
    EXPECT_FALSE(focusForeignWindow(WindowHandle(hidden)));
    EXPECT_EQ(focusedWindow(), WindowHandle(lower));

    // No window, or one that is gone: false, no X error ends the program.
    XDestroyWindow(x.display, hidden);
    XSync(x.display, False);
    for (WindowHandle gone : {WindowHandle(0), WindowHandle(hidden)}) {
        EXPECT_FALSE(raiseForeignWindow(gone, true));
        EXPECT_FALSE(focusForeignWindow(gone));
        EXPECT_TRUE(foreignWindowStateNames(gone).empty());
    }
}
