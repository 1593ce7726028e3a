// orvane-client started by a session link: it opens the session page and,
// when the page never starts the desktop viewer, ends by itself after 15 s,
// leaving the ticket in none of its traces or files.

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/ChildProcess.h"
#include "support/TempRoot.h"

extern char** environ;

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(SessionProgram, endsByItselfWhenTheViewerNeverStartsAndKeepsTheTicketOutOfItsFiles)
{
    std::atomic<int> sessionRequests{0};
    httplib::Server server;
    server.Get("/ProofServer/directWithTicket.html", [&](const httplib::Request&, httplib::Response& res) {
        ++sessionRequests;
        res.set_content("<!DOCTYPE html><title>session</title>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    const std::filesystem::path root = test::freshDir("session-program");
    // Plain http for the loopback server.
    test::writeFile(root / "ProgramData" / "DEBUGSESSION.txt", "");
    test::ScopedEnv dataRoot("ORVANE_DATA_ROOT", root.string());
    const std::string ticket = "TICKET-5e81c0";
    const std::filesystem::path traces = root / "stderr.txt";

    std::string program = ORVANE_CLIENT;
    std::string link = "ovclient:?127.0.0.1:" + std::to_string(port) + "&securityTicket=" + ticket + "&proofID=5";
    char* argv[] = {program.data(), link.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, traces.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    if (const std::optional<int> status = test::waitForExit(pid, 40s)) {
        EXPECT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_GE(std::chrono::steady_clock::now() - started, 15s);
    } else {
        ADD_FAILURE() << "the client did not end by itself";
    }
    EXPECT_GT(sessionRequests.load(), 0) << "the session page was never asked for";

    const std::string stderrText = test::readFile(traces);
    EXPECT_NE(stderrText.find("securityTicket="), std::string::npos) << "the traces name the session";
    EXPECT_EQ(stderrText.find(ticket), std::string::npos) << stderrText;
    // Our own files; chromium's profile keeps the history of the page it was asked to show.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().string().find("ovClientcache") != std::string::npos || !entry.is_regular_file()) continue;
        EXPECT_EQ(test::readFile(entry.path()).find(ticket), std::string::npos) << entry.path();
    }
    server.stop();
    serving.join();
}

} // namespace
} // namespace orvane
