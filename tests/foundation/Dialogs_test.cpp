// Smoke tests of the modal dialogs: they need a display (run under xvfb-run).
// A timer closes each dialog as a user pressing Escape would.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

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

void closeSoon()
{
    Fl::remove_timeout(closeEveryWindow);
    Fl::add_timeout(0.2, closeEveryWindow);
}

} // namespace

// First: no display has been opened in this program yet.
TEST(Dialogs, withoutADisplayNothingIsShown)
{
    test::ScopedEnv noDisplay("DISPLAY", std::nullopt);
    CaptureStderr();
    EXPECT_EQ(messageBox("Out Of Memory", "The application will Quit", nullptr), 1);
    EXPECT_FALSE(askYesNo("Delete", "Delete the profile?", nullptr));
    EXPECT_EQ(GetCapturedStderr(), "Out Of Memory: The application will Quit\n"
                                   "Delete: Delete the profile? (answered No: no display)\n");
    std::vector<std::string> results{"old"};
    EXPECT_FALSE(openFileDialog(nullptr, "Choose Substrate", results, "cxf,cie,xml", "", false, false));
    EXPECT_TRUE(results.empty());
}

TEST(Dialogs, closedDialogsAnswerAsCancelled)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests under xvfb-run";
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false); // FLTK's own chooser, which the timer can close
    const std::string folder = test::freshDir("dialogs").string();

    closeSoon();
    EXPECT_EQ(messageBox("Title", "Text", nullptr), 1);
    closeSoon();
    EXPECT_FALSE(askYesNo("Question", "Really?", nullptr));

    std::vector<std::string> results{"stale"};
    closeSoon();
    EXPECT_FALSE(openFileDialog(nullptr, "Choose Color Library", results, "png,tif", folder, false, false));
    EXPECT_TRUE(results.empty()) << "emptied even though it held an entry";
    closeSoon();
    EXPECT_FALSE(openFileDialog(nullptr, "Choose Measurements Folder", results, "", folder, true, true));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(closed, 4) << "each dialog was shown and closed";
}
