// Smoke tests of the modal dialogs: they need a display (run under xvfb-run).
// A timer closes each dialog as a user pressing Escape would.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "foundation/Dialogs.h"
#include "support/TempRoot.h"

using namespace orvane;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// fontconfig keeps its font cache to the end of the process on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

int closed = 0;

void closeEveryWindow(void*)
{
    std::vector<Fl_Window*> shown;
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) shown.push_back(window);
    // The window's own callback: what Escape or the close button does.
    for (Fl_Window* window : shown) window->do_callback();
    if (!shown.empty())
        ++closed;
    else
        Fl::repeat_timeout(0.05, closeEveryWindow); // not shown yet
}

// Types a file name into FLTK's chooser and presses its OK button.
std::string typed;

template <class W>
W* findIn(Fl_Group* group)
{
    for (int i = 0; i < group->children(); ++i) {
        if (auto* widget = dynamic_cast<W*>(group->child(i))) return widget;
        if (auto* inner = group->child(i)->as_group())
            if (W* found = findIn<W>(inner)) return found;
    }
    return nullptr;
}

void chooseTyped(void*)
{
    Fl_Window* window = Fl::first_window();
    auto* input = window ? findIn<Fl_File_Input>(window) : nullptr;
    auto* ok = window ? findIn<Fl_Return_Button>(window) : nullptr;
    if (!input || !ok) {
        Fl::repeat_timeout(0.05, chooseTyped);
        return;
    }
    input->value(typed.c_str());
    ok->do_callback();
    ++closed;
}

void closeSoon()
{
    Fl::remove_timeout(closeEveryWindow);
    Fl::add_timeout(0.2, closeEveryWindow);
}

// Whether the X server, asked over a connection of its own, still shows a
// window of that title (a request FLTK only queued has not reached it).
// Over a connection of its own, as the window system sees it: the viewable
// window of that title, or 0 (a request FLTK only queued has not reached it).
Window shownWindow(Display* display, const std::string& title)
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

bool serverShowsWindow(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool shown = shownWindow(display, title) != 0;
    XCloseDisplay(display);
    return shown;
}

// Return pressed on the box, as the user's key arrives: an event FLTK reads
// from the server (a timer's hide is flushed by FLTK's loop on its own).
std::string boxToAnswer;
bool answered = false;
void pressReturnOnBox(void*)
{
    Display* display = XOpenDisplay(nullptr);
    const Window box = display ? shownWindow(display, boxToAnswer) : 0;
    if (!box) {
        if (display) XCloseDisplay(display);
        Fl::repeat_timeout(0.05, pressReturnOnBox);
        return;
    }
    XKeyEvent key{};
    key.display = display;
    key.window = box;
    key.root = DefaultRootWindow(display);
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, XK_Return);
    for (int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XSendEvent(display, box, True, KeyPressMask | KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    }
    XCloseDisplay(display);
    answered = true;
}

} // namespace

// First: no display has been opened in this program yet.
TEST(Dialogs, withoutADisplayNothingIsShown)
{
    test::ScopedEnv noDisplay("DISPLAY", std::nullopt);
    CaptureStderr();
    // Not shown is no answer: neither OK nor No.
    EXPECT_EQ(messageBox("Out Of Memory", "The application will Quit", nullptr), DialogShown::notShown);
    EXPECT_EQ(askYesNo("Delete", "Delete the profile?", nullptr), YesNoAnswer::notShown);
    EXPECT_EQ(GetCapturedStderr(), "Out Of Memory: The application will Quit (not shown: no display)\n"
                                   "Delete: Delete the profile? (not shown: no display)\n");
    std::vector<std::string> results{"old"};
    EXPECT_EQ(openFileDialog(nullptr, "Choose Substrate", results, "cxf,cie,xml", "", false, false),
              FileChoice::notShown);
    EXPECT_TRUE(results.empty());
}

TEST(Dialogs, closedDialogsAnswerAsCancelled)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests under xvfb-run";
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false); // FLTK's own chooser, which the timer can close
    const std::string folder = test::freshDir("dialogs").string();

    closeSoon();
    EXPECT_EQ(messageBox("Title", "Text", nullptr), DialogShown::shown);
    closeSoon();
    EXPECT_EQ(askYesNo("Question", "Really?", nullptr), YesNoAnswer::no);

    std::vector<std::string> results{"stale"};
    closeSoon();
    EXPECT_EQ(openFileDialog(nullptr, "Choose Color Library", results, "png,tif", folder, false, false),
              FileChoice::cancelled);
    EXPECT_TRUE(results.empty()) << "emptied even though it held an entry";
    closeSoon();
    EXPECT_EQ(openFileDialog(nullptr, "Choose Measurements Folder", results, "", folder, true, true),
              FileChoice::cancelled);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(closed, 4) << "each dialog was shown and closed";
}

TEST(Dialogs, chosenFileKeepsItsLetters)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests under xvfb-run";
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    const auto folder = test::freshDir("choose");
    test::writeFile(folder / "Img.TIF", "tiff");
    typed = (folder / "Img.TIF").string();
    closed = 0;
    Fl::add_timeout(0.2, chooseTyped);
    std::vector<std::string> results{"stale"};
    ASSERT_EQ(openFileDialog(nullptr, "Choose Substrate", results, "png,tif,TIF", folder.string(), false, false),
              FileChoice::chosen);
    EXPECT_EQ(closed, 1);
    // Lower-casing the extension would name no file on a case-sensitive system.
    EXPECT_EQ(results, (std::vector<std::string>{typed}));

    Fl::add_timeout(0.2, chooseTyped);
    ASSERT_EQ(openFileDialog(nullptr, "Choose wedge set", results, "tif", folder.string(), true, false),
              FileChoice::chosen);
    EXPECT_EQ(results, (std::vector<std::string>{typed})) << "one file chosen where several may be";
}

// The program's own loop is not FLTK's: a box closed inside the dialog's loop
// must leave the screen when the dialog returns, not at FLTK's next wait.
// Otherwise it stays drawn over the window, dead, and takes its clicks.
TEST(Dialogs, closedBoxLeavesTheScreenAtOnce)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests under xvfb-run";
    for (const char* title : {"Calibrate Sensor", "Calibration Warning"}) {
        boxToAnswer = title;
        answered = false;
        Fl::add_timeout(0.2, pressReturnOnBox);
        if (boxToAnswer == "Calibrate Sensor")
            EXPECT_EQ(messageBox(title, "Place sensor on Calibration tile", nullptr), DialogShown::shown);
        else
            askYesNo(title, "Continue?", nullptr);
        EXPECT_TRUE(answered) << title;
        EXPECT_FALSE(serverShowsWindow(title)) << title;
    }
}
