// orvane-client as a program: it opens the saved server through its splash
// page, ends cleanly on SIGTERM, and says so when it finds no X display.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/ChildProcess.h"
#include "support/TempRoot.h"

// Both tests pass this to posix_spawn, so the client inherits whatever ScopedEnv has set by the
// time it is spawned.
extern char** environ;

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(ClientProgram, opensTheSavedServerAndEndsOnSigterm)
{
    // Atomic because the handler counts on the server's side while the test thread polls the
    // value.
    std::atomic<int> appRequests{0};
    httplib::Server server;
    server.Get("/spa", [&](const httplib::Request&, httplib::Response& res) {
        ++appRequests;
        res.set_content("<!DOCTYPE html><title>app</title>", "text/html");
    });
    // The system picks a free port, so runs side by side do not collide. The bind must come before
    // startup.txt is written, since the saved address carries the port.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    const std::filesystem::path root = test::freshDir("client-program");
    test::writeFile(root / "LocalAppData" / "QVL Color Software" / "OV Sivane Desktop" / "startup.txt",
                    "http://127.0.0.1:" + std::to_string(port));
    test::ScopedEnv dataRoot("ORVANE_DATA_ROOT", root.string());

    std::string program = ORVANE_CLIENT;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

    // Generous: under the sanitizers and a full parallel test run chromium can take a while to start.
    const auto end = std::chrono::steady_clock::now() + 90s;
    while (appRequests == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    EXPECT_GT(appRequests.load(), 0) << "the client never asked for the server's application";

    ::kill(pid, SIGTERM);
    if (const std::optional<int> status = test::waitForExit(pid, 15s)) {
        // A client killed by SIGTERM's default action would fail here: only one that catches the
        // signal and leaves through a normal exit satisfies WIFEXITED with code 0.
        EXPECT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    } else {
        ADD_FAILURE() << "the client did not end on SIGTERM";
    }
    // stop() makes listen_after_bind() return. Joining first would wait forever.
    server.stop();
    serving.join();
}

TEST(ClientProgram, saysWhenNoXDisplayIsReachable)
{
    // A display number no server listens on: the connection is refused.
    int number = 700;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    // With a socket file X700 present and no X701, this is "701".
    const std::string absent = std::to_string(number);
    struct Case {
        std::optional<std::string> display;
        std::string says;
    } cases[] = {
        {std::nullopt, "no X display is reachable: DISPLAY is not set"},
        {"", "no X display is reachable: DISPLAY is not set"},
        {":" + absent, "no X display is reachable: DISPLAY=:" + absent + " refused the connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.value_or("(unset)"));
        // An unset DISPLAY and an empty one are separate cases that must give the same message.
        test::ScopedEnv display("DISPLAY", c.display);
        const std::filesystem::path errors = test::freshDir("no-display") / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 2 of the child goes to a file, so its messages can be read back once it has
        // ended.
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string program = ORVANE_CLIENT;
        char* argv[] = {program.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        const std::optional<int> status = test::waitForExit(pid, 60s);
        ASSERT_TRUE(status) << "the client did not end";
        // The failure must be a deliberate non-zero exit; death by a signal does not count.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
        const std::string said = test::readFile(errors);
        // The newline in the search text makes the message end its line, so extra words after it
        // would fail the match.
        EXPECT_NE(said.find("orvane-client: " + c.says + "\n"), std::string::npos) << said;
        // The display must be found missing without browser errors reaching the user beside the
        // message.
        EXPECT_EQ(said.find("chromium"), std::string::npos) << said;
    }
}

} // namespace
} // namespace orvane
