// The X server gone under the whole client with a proof open, as a desktop
// session's end takes it: alone, and followed at once by the session's
// SIGTERM. A setting the user changed since the proof opened reaches
// viewer.cfg all the same, with the proof's layout, and the client ends by
// itself within the quit's 10 s, not by a signal: whichever thread's X call
// finds the connection gone writes what the viewer published last.
// Each case runs in a child of the test program (the whole client in it, a
// real viewer drawing the demo server's chart) on an X server of the test's
// own, which the child ends.

#include <sys/prctl.h>
#include <sys/wait.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "ProgramClient.h"
#include "shell/ClientMain.h"
#include "support/ChildProcess.h"
#include "support/OwnXServer.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace test;
namespace fs = std::filesystem;

// Where the child notes its files and the moment its server ended; the
// parent's, through the environment.
constexpr const char* kNoteFolder = "ORVANE_SERVER_GONE_NOTES";

enum class Gone { alone, thenSigterm };

// "At once" as a session's end sends it: the X server's end comes first, and
// the client's threads meet it in the time it takes the signal to follow.
constexpr auto kSigtermAfter = 100ms;

int failed(int code, const char* what)
{
    std::fprintf(stderr, "server-gone check failed: %s\n", what);
    return code;
}

// The child: the client with the proof open and a setting changed, then
// its X server ended under it, and the program's own loop and end.
int loseTheServer(Gone how)
{
    const OwnXServer server;
    const fs::path notes = std::getenv(kNoteFolder);
    keepDescriptorsFromPrograms();
    auto client = std::make_unique<Client>();
    if (!client->started() || !client->draws()) return failed(10, "the viewer did not start");
    const std::shared_ptr<qvlViewer> viewer = client->chart->viewer;
    const auto files = client->onViewer(
        [viewer] { return std::pair{viewerConfig::settingsFilePath(), viewer->config.layoutFilePath()}; });
    if (!files) return failed(10, "the viewer did not start");
    // As the toolbar's lock does it, on the viewer's UI thread; the pass
    // after it has published it.
    if (!client->onViewer([viewer] { return viewer->config.toolbarLocked = false; })) return failed(11, "no change");
    if (!client->settle()) return failed(11, "the viewer did not settle");
    std::error_code ignored;
    fs::remove(files->first, ignored);
    fs::remove(files->second, ignored);
    writeFile(notes / "files", files->first + "\n" + files->second + "\n");

    setQuitRequested(false);
    installStopSignals();
    // An end that does not come fails the case instead of hanging it.
    ::alarm(60);
    writeFile(notes / "ended", std::to_string(monotonicNanoseconds()));
    server.end();
    // The session's SIGTERM, while the client's threads meet the loss: from
    // a timer, so that no thread of the test's is left unjoined when the
    // client ends the process.
    if (how == Gone::thenSigterm) {
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGTERM;
        timer_t timer{};
        itimerspec after{};
        after.it_value.tv_nsec = std::chrono::nanoseconds(kSigtermAfter).count();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || ::timer_settime(timer, 0, &after, nullptr) != 0)
            return failed(12, "no timer for the signal");
    }
    runMainLoop([&client] { client->turn(); });
    // A quit that came before any X call found the server gone saved first.
    (void)endClient([] {});
    releaseClientAreas();
    (void)noThreadLeftAtTheEnd();
    return fs::exists(files->first) ? 0 : failed(13, "the quit saved nothing");
}

struct Case {
    const char* why;
    Gone how;
    /// What standard error says; the quit's own end may come first after a signal.
    const char* said;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.why; }
const Case kCases[] = {
    {"theServerEndsAlone", Gone::alone, "the connection to the X server was lost: what the user set is saved"},
    {"theServerEndsAndASigtermFollowsAtOnce", Gone::thenSigterm, ""},
};

// One child each. The child runs the test's body again up to its statement:
// the notes' folder is the parent's, through the environment.
class XServerGone : public ::testing::TestWithParam<Case> {
protected:
    static fs::path noteFolder()
    {
        if (const char* inherited = std::getenv(kNoteFolder)) return inherited;
        const fs::path notes = freshDir("server-gone");
        ::setenv(kNoteFolder, notes.c_str(), 1);
        return notes;
    }
};

TEST_P(XServerGone, theSettingsReachTheDiskAndTheClientEndsByItself)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case c = GetParam();
    const OwnXServer server;
    ASSERT_TRUE(server.started()) << "Xvfb did not start";
    const fs::path notes = noteFolder();
    std::error_code ignored;
    fs::remove(notes / "files", ignored);
    fs::remove(notes / "ended", ignored);
    (void)::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Ours ends with 1; the quit's own end, when it comes first, with 0.
    const auto byItself = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) <= 1; };
    EXPECT_EXIT(
        {
            const int verdict = loseTheServer(c.how);
            std::fflush(nullptr);
            std::_Exit(verdict);
        },
        byItself, c.said);
    // The demo server and what else the child started; the X server is the
    // fixture's to reap.
    endChildrenLeft(server.pid());
    const std::string ended = readFile(notes / "ended");
    ASSERT_FALSE(ended.empty()) << "the child did not end its X server";
    const std::chrono::nanoseconds took(monotonicNanoseconds() - std::stoll(ended));
    EXPECT_LT(took, 10s) << "from the server's end to the client's";
    const std::string paths = readFile(notes / "files");
    const std::size_t line = paths.find('\n');
    ASSERT_NE(line, std::string::npos);
    const std::string settings = readFile(paths.substr(0, line));
    EXPECT_NE(settings.find("viewerState:toolbarLocked=0"), std::string::npos)
        << "viewer.cfg lacks the setting changed since the proof opened:\n"
        << settings;
    EXPECT_TRUE(fs::exists(paths.substr(line + 1, paths.find('\n', line + 1) - line - 1)))
        << "the proof's layout was not saved";
}

INSTANTIATE_TEST_SUITE_P(Ends, XServerGone, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.why); });

} // namespace
} // namespace orvane
