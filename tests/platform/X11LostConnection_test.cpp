// The X server gone under a program of ours: whichever thread's call finds
// the connection broken, two at once included, and on FLTK's display as on
// the platform's, the program writes the save it published for the end,
// says so in one line and ends within a second with a non-zero code, by
// itself, not by Xlib's exit() (which runs the static destructors while the
// threads run) nor by a signal.
// Each case runs in a child, on an X server of the test's own that the
// child ends.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Dialogs.h"
#include "foundation/EndSaves.h"
#include "foundation/LoopWake.h"
#include "platform/NativeWindow.h"
#include "support/ChildProcess.h"
#include "support/OwnXServer.h"
#include "support/TempRoot.h"

// Last: Xlib's macros would break the headers above.
#include <FL/Fl.H>
#include <FL/x.H>

namespace orvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Where the child notes its paths and the moment it ended the server; the
// parent's, through the environment.
constexpr const char* kNoteFolder = "ORVANE_LOST_SERVER_NOTES";

enum class Caller { mainThread, otherThread, twoThreadsAtOnce, fltksLoop };

// A round trip on the connection that has gone.
void askTheServer(Caller caller)
{
    if (caller == Caller::fltksLoop) {
        XSync(fl_display, False);
        return;
    }
    int x = 0, y = 0;
    (void)platform::cursorPosition(x, y);
}

// The child: a connection open, a save published, the server ended, then
// X calls until one finds the connection gone.
[[noreturn]] void loseTheServer(Caller caller)
{
    const test::OwnXServer server;
    const fs::path notes = std::getenv(kNoteFolder);
    if (caller == Caller::fltksLoop) {
        markMainLoopThread();
        if (!fltkDisplayReady()) std::_Exit(20);
    } else if (!platform::windowSystemReachable()) {
        std::_Exit(21);
    }
    static const int owner = 0;
    publishEndSave(&owner, [file = notes / "saved"] { test::writeFile(file, "what the user set"); });
    test::writeFile(notes / "ended", std::to_string(test::monotonicNanoseconds()));
    server.end();
    const auto ask = [caller] {
        for (const auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            askTheServer(caller);
            std::this_thread::sleep_for(1ms);
        }
    };
    std::vector<std::thread> callers;
    if (caller == Caller::otherThread) callers.emplace_back(ask);
    if (caller == Caller::twoThreadsAtOnce) {
        callers.emplace_back(ask);
        callers.emplace_back(ask);
    }
    if (callers.empty()) ask();
    for (std::thread& thread : callers) thread.join();
    std::_Exit(22); // the calls went on as if the server were there
}

struct Case {
    const char* why;
    Caller caller;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.why; }
const Case kCases[] = {
    {"theMainThreadsCall", Caller::mainThread},
    {"anotherThreadsCall", Caller::otherThread},
    {"twoThreadsCallingAtOnce", Caller::twoThreadsAtOnce},
    {"fltksDisplay", Caller::fltksLoop},
};

// One child each. The child runs the test's body again up to its statement:
// the notes' folder is the parent's, through the environment.
class LostConnection : public ::testing::TestWithParam<Case> {
protected:
    static fs::path noteFolder()
    {
        if (const char* inherited = std::getenv(kNoteFolder)) return inherited;
        const fs::path notes = test::freshDir("lost-server");
        ::setenv(kNoteFolder, notes.c_str(), 1);
        return notes;
    }
};

TEST_P(LostConnection, savesWhatWasPublishedAndEndsWithinASecond)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const test::OwnXServer server;
    ASSERT_TRUE(server.started()) << "Xvfb did not start";
    const fs::path notes = noteFolder();
    std::error_code ignored;
    fs::remove(notes / "saved", ignored);
    fs::remove(notes / "ended", ignored);
    EXPECT_EXIT(loseTheServer(GetParam().caller), ::testing::ExitedWithCode(1),
                "the connection to the X server was lost: what the user set is saved");
    const std::string ended = test::readFile(notes / "ended");
    ASSERT_FALSE(ended.empty()) << "the child did not end its server";
    const auto took = std::chrono::nanoseconds(test::monotonicNanoseconds() - std::stoll(ended));
    EXPECT_EQ(test::readFile(notes / "saved"), "what the user set");
    // The first call after the end finds it gone; the bound is a second,
    // the rest slack for a loaded machine.
    EXPECT_LT(took, 2s) << "from the server's end to the program's";
}

INSTANTIATE_TEST_SUITE_P(Calls, LostConnection, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.why); });

} // namespace
} // namespace orvane
