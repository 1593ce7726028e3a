// Smoke tests of the modal dialogs: they need a display (run under xvfb-run).
// A timer closes each dialog as a user pressing Escape would.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include "foundation/Dialogs.h"
#include "foundation/StopSignal.h"
#include "support/TempRoot.h"

#include "support/X11Windows.h"
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace orvane;
using orvane::test::serverShowsWindow;
using orvane::test::shownWindow;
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

// SIGTERM as a logout sends it, once the box is up.
void sendStopSignal(void*)
{
    if (!Fl::modal()) {
        Fl::repeat_timeout(0.05, sendStopSignal);
        return;
    }
    ::kill(::getpid(), SIGTERM);
}

// What a user would do if nothing else closed the box: a test of code that
// does not act on the stop ends instead of waiting for ever.
void closeLate(void*) { closeEveryWindow(nullptr); }

// Once a chooser is up, a box asked inside its loop and answered with
// Return, then the stop signal.
DialogShown innerAnswer = DialogShown::notShown;
std::chrono::steady_clock::time_point stopSentAt;
void askInsideTheChooser(void*)
{
    if (!Fl::modal()) {
        Fl::repeat_timeout(0.05, askInsideTheChooser);
        return;
    }
    boxToAnswer = "Calibrate Sensor";
    Fl::add_timeout(0.2, pressReturnOnBox);
    innerAnswer = messageBox(boxToAnswer, "Place sensor on Calibration tile", nullptr);
    stopSentAt = std::chrono::steady_clock::now();
    sendStopSignal(nullptr);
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

// A stop signal (a logout's SIGTERM) while a box or a chooser waits for its
// user: the box closes unanswered, so that the caller takes its "not shown"
// path and the program's loop can end. Before, the box stayed up through
// the signal and the logout's SIGKILL lost what was not saved.
TEST(Dialogs, aStopSignalClosesWhatIsUpUnanswered)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests under xvfb-run";
    Fl::option(Fl::OPTION_FNFC_USES_GTK, true); // the dialogs choose the chooser themselves
    installStopSignalHandlers();
    const std::string folder = test::freshDir("stopped").string();
    std::vector<std::string> results;
    struct Case {
        const char* why;
        std::function<bool()> unanswered;
    };
    const Case cases[] = {
        {"a message box", [] { return messageBox("Calibrate Sensor", "Place sensor on Calibration tile", nullptr) ==
                                      DialogShown::notShown; }},
        {"a question", [] { return askYesNo("Calibration Warning", "Continue?", nullptr) == YesNoAnswer::notShown; }},
        {"a file chooser",
         [&] {
             return openFileDialog(nullptr, "Choose Substrate", results, "jpg,png", folder, false, false) ==
                        FileChoice::notShown &&
                    results.empty();
         }},
        {"a folder chooser",
         [&] {
             return openFileDialog(nullptr, "Choose Measurements Folder", results, "", folder, false, true) ==
                    FileChoice::notShown;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        clearStopForTest();
        Fl::add_timeout(0.2, sendStopSignal);
        Fl::add_timeout(8.0, closeLate);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(c.unanswered()) << "answered as if the user had closed it";
        // The box polls for the stop ten times a second; 3 s is slack for a
        // loaded machine, well short of the 8 s a user's close takes here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "the stop did not close it";
        Fl::remove_timeout(sendStopSignal);
        Fl::remove_timeout(closeLate);
        EXPECT_EQ(Fl::modal(), nullptr) << "a modal window is left up";
    }

    // Once the program stops, no box is shown at all.
    CaptureStderr();
    Fl::add_timeout(8.0, closeLate);
    EXPECT_EQ(askYesNo("Delete", "Delete the profile?", nullptr), YesNoAnswer::notShown);
    Fl::remove_timeout(closeLate);
    EXPECT_EQ(GetCapturedStderr(), "Delete: Delete the profile? (not shown: the program is stopping)\n");
    clearStopForTest();
}

// A box shown and answered inside another's loop (a question a chooser
// asks) leaves the outer one watching for the stop. The answered box's
// watch used to take every watch with it, and the chooser then stayed up
// through the signal until its user closed it.
TEST(Dialogs, aStopClosesTheOuterBoxOnceABoxInsideItWasAnswered)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests under xvfb-run";
    installStopSignalHandlers();
    clearStopForTest();
    const std::string folder = test::freshDir("nested").string();
    std::vector<std::string> results;
    answered = false;
    innerAnswer = DialogShown::notShown;
    Fl::add_timeout(0.2, askInsideTheChooser);
    Fl::add_timeout(8.0, closeLate);
    EXPECT_EQ(openFileDialog(nullptr, "Choose Substrate", results, "jpg,png", folder, false, false),
              FileChoice::notShown);
    const auto closedAfter = std::chrono::steady_clock::now() - stopSentAt;
    Fl::remove_timeout(askInsideTheChooser);
    Fl::remove_timeout(closeLate);
    EXPECT_TRUE(answered) << "the inner box was not shown";
    EXPECT_EQ(innerAnswer, DialogShown::shown) << "the inner box was answered before the stop";
    // As above: 3 s of slack for a loaded machine, well short of the 8 s of the user's close.
    EXPECT_LT(closedAfter, std::chrono::seconds(3)) << "the stop did not close the chooser";
    EXPECT_EQ(Fl::modal(), nullptr) << "a modal window is left up";
    clearStopForTest();
}
