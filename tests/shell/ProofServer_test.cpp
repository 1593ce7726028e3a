// The demo proof server as the client and the demo script use it.

#include <chrono>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/TempRoot.h"

extern char** environ;

namespace orvane {
namespace {

using namespace std::chrono_literals;

class ProofServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        myDir = test::freshDir("proof-server");
        const std::string out = (myDir / "out").string();
        const std::string log = (myDir / "calls.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string program = ORVANE_PROOF_SERVER, logSwitch = "--log", logPath = log;
        char* argv[] = {program.data(), logSwitch.data(), logPath.data(), nullptr};
        ASSERT_EQ(posix_spawn(&myPid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 100 && myUrl.empty(); ++i) {
            std::this_thread::sleep_for(50ms);
            std::string line = test::readFile(out);
            if (const std::size_t end = line.find('\n'); end != std::string::npos) myUrl = line.substr(0, end);
        }
        ASSERT_EQ(myUrl.rfind("http://127.0.0.1:", 0), 0u) << myUrl;
    }
    void TearDown() override
    {
        if (myPid > 0) {
            ::kill(myPid, SIGTERM);
            int status = 0;
            ::waitpid(myPid, &status, 0);
        }
    }

    std::filesystem::path myDir;
    std::string myUrl;
    pid_t myPid = 0;
};

TEST_F(ProofServer, servesTheApplicationAndTheProbeImageOnLoopbackOnly)
{
    httplib::Client client(myUrl);
    const auto app = client.Get("/spa");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->status, 200);
    EXPECT_NE(app->body.find("viewer_openProof"), std::string::npos);

    const auto probe = client.Get("/ProofServer/images/Empty%20Folder.png");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
    EXPECT_EQ(probe->body.substr(1, 3), "PNG");
    EXPECT_EQ(client.Get("/nothing")->status, 404);
}

TEST_F(ProofServer, logsEveryReportedBridgeCallOnOneLine)
{
    httplib::Client client(myUrl);
    ASSERT_TRUE(client.Post("/bridge-log", "{\"name\":\"loadURLs\",\n\"args\":[]}", "application/json"));
    ASSERT_TRUE(client.Post("/bridge-log", "{\"name\":\"viewer_openProof\",\"args\":[\"1\",7]}", "application/json"));
    const std::string log = test::readFile(myDir / "calls.log");
    const std::size_t first = log.find("\"name\":\"loadURLs\", \"args\":[]");
    const std::size_t second = log.find("viewer_openProof");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
}

} // namespace
} // namespace orvane
