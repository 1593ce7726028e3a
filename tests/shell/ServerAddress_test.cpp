/*
 * Checks how a server address is completed, probed by a download and then either loaded or
 * answered with the error page. A recording browser stands in for the real one and keeps the
 * addresses it is told to load. The listener, download starter and receiver are global hooks whose
 * lambdas refer to locals of the test, so each test that sets one clears it before it ends.
 */
#include <gtest/gtest.h>

#include "ShellFakes.h"
#include "shell/ClientHandler.h"
#include "shell/ServerAddress.h"

namespace orvane {
namespace {

using test::ShellTest;

TEST_F(ShellTest, serverAddressIsCompletedWithSpa)
{
    auto browser = std::make_shared<test::RecordingBrowser>();
    std::vector<std::string> allowed;
    setBridgeOriginsListener([&allowed](const std::string& a) { allowed.push_back(a); });
    // The ending is matched without regard to case, so "/SPA" stays. "/spa/" does not count as
    // that ending and gains a second "/spa", and a bare "https" is left alone.
    const std::pair<const char*, const char*> rows[] = {
        {"https://h/SPA", "https://h/SPA"}, {"https://h/spa/", "https://h/spa//spa"}, {"https", "https"},
        {"https://h", "https://h/spa"}};
    // With false the address loads at once; the next test passes true and gets a probe download
    // instead.
    for (const auto& [in, out] : rows) checkAndLoadProofServerUrl(in, browser, false);
    EXPECT_EQ(browser->loaded, (std::vector<std::string>{"https://h/SPA", "https://h/spa//spa", "https", "https://h/spa"}));
    EXPECT_EQ(allowed.size(), 4u) << "each loaded server may use the bridge";
    setBridgeOriginsListener({});
}

TEST_F(ShellTest, probeUrlIsSchemeAndHostAsWritten)
{
    std::vector<std::pair<std::string, std::string>> started;
    setUrlDownloadStarter([&](const std::string& k, const std::string& u) { started.emplace_back(k, u); });
    auto browser = std::make_shared<test::RecordingBrowser>();
    checkAndLoadProofServerUrl("https://www.Host.com/path", browser, true);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "urlCheck");
    EXPECT_EQ(started[0].second, "https://Host.com/ProofServer/images/Empty Folder.png");
    EXPECT_EQ(lastProbeUrl(), started[0].second);
    EXPECT_TRUE(browser->loaded.empty()) << "nothing loads before the check answers";
    setUrlDownloadStarter({});
}

TEST_F(ShellTest, failedHttpsCheckNeverFallsBackToHttp)
{
    std::vector<std::string> started;
    setUrlDownloadStarter([&](const std::string&, const std::string& u) { started.push_back(u); });
    putClientFile("startup_verify.txt", "https://h|https://k|https://h");
    auto browser = std::make_shared<test::RecordingBrowser>();
    handleUrlCheckFailure("https://h", browser);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(clientFile("startup_verify.txt"), "https://k");
    ASSERT_EQ(browser->loaded.size(), 1u);
    EXPECT_EQ(browser->loaded[0], errorPageUrl());
    setUrlDownloadStarter({});
}

TEST_F(ShellTest, probeAnswerDecidesTheCheck)
{
    const auto dir = test::freshDir("probe");
    test::writeFile(dir / "png", "\x89PNG....");
    test::writeFile(dir / "html", "<html>login</html>");
    struct Row { const char* file; int code; bool inspect; bool verified; };
    // With inspection on, a row passes only with code 0 and PNG content. With it off, code 0 is
    // enough, so even the login page is accepted.
    const Row rows[] = {
        {"png", 0, true, true},   {"html", 0, true, false}, {"missing", 0, true, false},
        {"png", 7, true, false},  {"html", 0, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " inspect=" + (row.inspect ? "1" : "0"));
        auto browser = std::make_shared<test::RecordingBrowser>();
        handleStreamAsFile("urlCheck", "https://srv", (dir / row.file).string(), row.code, browser, row.inspect);
        ASSERT_EQ(browser->loaded.size(), 1u);
        // Both sides are booleans: a row that is not verified must load something other than the
        // server, whichever page that is.
        EXPECT_EQ(browser->loaded[0] == "https://srv", row.verified) << browser->loaded[0];
    }
}

TEST_F(ShellTest, otherDownloadResultsGoToTheReceiver)
{
    std::vector<std::string> keys;
    setStreamAsFileReceiver([&](const std::string& k, const std::string&, const std::string&, int) { keys.push_back(k); });
    // Any key other than "urlCheck" takes this way, and no browser is needed for it.
    handleStreamAsFile("tile7", "https://srv/t", "/tmp/x", 0, nullptr, true);
    EXPECT_EQ(keys, (std::vector<std::string>{"tile7"}));
    setStreamAsFileReceiver({});
}

TEST(StartPages, liveInTheApplicationFolder)
{
    setApplicationFolder("/opt/orvane");
    EXPECT_EQ(loadSplashPage(), "file:///opt/orvane/splash.htm");
    EXPECT_EQ(errorPageUrl(), "file:///opt/orvane/error.htm");
    // An empty name clears the folder set above, so the getter has to find one by itself.
    setApplicationFolder("");
    EXPECT_FALSE(getApplicationFolder().empty()) << "falls back to the working folder";
}

} // namespace
} // namespace orvane
