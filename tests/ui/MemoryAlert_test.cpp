// The out-of-memory box as the program's start-up installs it: FLTK's real
// message box on the main thread, read and closed by a timer of FLTK's loop
// as a user's OK would, then the process's end. Each case runs in a child
// process, since the alert ends it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "platform/GLContext.h"
#include "shell/PageChannel.h"
#include "tiles/Bitmap.h"
#include "ui/UiStartup.h"

namespace orvane {
namespace {

const char* const kText = "Very Low on Memory.\nThe application will Quit";

std::thread::id theMainThread;

bool labelled(Fl_Group* group, const char* text)
{
    for (int i = 0; i < group->children(); ++i) {
        const char* label = group->child(i)->label();
        if (label && std::string(label) == text) return true;
        if (Fl_Group* inner = group->child(i)->as_group(); inner && labelled(inner, text)) return true;
    }
    return false;
}

// Writes what the shown box says, and on which thread, then closes it.
void readAndCloseBox(void*)
{
    Fl_Window* box = Fl::first_window();
    if (!box) {
        Fl::repeat_timeout(0.05, readAndCloseBox);
        return;
    }
    std::fprintf(stderr, "box '%s'%s%s\n", box->label() ? box->label() : "",
                 labelled(box, kText) ? " says it" : "",
                 std::this_thread::get_id() == theMainThread ? " on the main thread" : "");
    box->do_callback();
}

// The main loop's part that matters here: the tasks posted to it, in turn.
class MainLoop {
public:
    MainLoop()
    {
        setMainThreadPoster([this](std::function<void()> task) {
            std::lock_guard hold(myLock);
            myTasks.push_back(std::move(task));
        });
    }
    /// `eachPass` first in every pass (a floating widget's frame).
    [[noreturn]] void run(const std::function<void()>& eachPass = {})
    {
        for (;;) {
            if (eachPass) eachPass();
            std::function<void()> task;
            {
                std::lock_guard hold(myLock);
                if (!myTasks.empty()) {
                    task = std::move(myTasks.front());
                    myTasks.pop_front();
                }
            }
            if (task) task();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }

private:
    std::mutex myLock;
    std::deque<std::function<void()>> myTasks;
};

void failOnAWorker()
{
    std::thread([] { Bitmap b(100, 100, 4, 8); }).detach();
}

const char* const kShownAndClosed = "box 'Memory Error' says it on the main thread";

class MemoryAlert : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    // Whatever the case, the start-up's handler; buffers past 1000 bytes fail.
    static void startUp()
    {
        theMainThread = std::this_thread::get_id();
        installUiArea();
        setBitmapByteLimit(1000);
    }
};

TEST_F(MemoryAlert, aWorkersFailureShowsTheBoxOnTheMainThreadAndEndsOnceItIsClosed)
{
    EXPECT_EXIT(
        {
            startUp();
            MainLoop loop;
            Fl::add_timeout(0.05, readAndCloseBox);
            failOnAWorker();
            loop.run();
        },
        testing::ExitedWithCode(1), kShownAndClosed);
}

TEST_F(MemoryAlert, theMainThreadsOwnFailureShowsTheBoxDirectly)
{
    EXPECT_EXIT(
        {
            // No poster: nothing is posted.
            startUp();
            Fl::add_timeout(0.05, readAndCloseBox);
            Bitmap b(100, 100, 4, 8);
            std::_Exit(3);
        },
        testing::ExitedWithCode(1), kShownAndClosed);
}

TEST_F(MemoryAlert, aStuckMainThreadOrNoWayToItStillLetsTheProcessEnd)
{
    struct Case {
        const char* name;
        bool poster;
    };
    for (const Case c : {Case{"stuck", true}, Case{"no poster", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                startUp();
                std::optional<MainLoop> loop;
                if (c.poster) loop.emplace();
                failOnAWorker();
                // The main thread never comes back to its loop.
                std::this_thread::sleep_for(std::chrono::seconds(30));
                std::_Exit(3);
            },
            testing::ExitedWithCode(1), "Memory Error: Very Low on Memory.\nThe application will Quit\n");
    }
}

// The box is a question to the main loop, whose next floating widget frame
// waits for the frame turn the failing thread holds: it ends at once and says
// why, where it waited out the pick-up time and showed nothing.
TEST_F(MemoryAlert, aFailureInsideTheFrameTurnEndsAtOnceWithoutTheBox)
{
    EXPECT_EXIT(
        {
            startUp();
            MainLoop loop;
            std::thread([] {
                const platform::GLFrameTurn turn;
                Bitmap b(100, 100, 4, 8);
            }).detach();
            Fl::add_timeout(0.05, readAndCloseBox);
            loop.run([] { const platform::GLFrameTurn turn; });
        },
        testing::ExitedWithCode(1), "Memory Error: Very Low on Memory.\nThe application will Quit "
                                    "\\(no box: this thread holds the frame turn\\)\n");
}

} // namespace
} // namespace orvane
