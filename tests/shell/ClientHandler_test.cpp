/*
 * Drives SimpleHandler through the browser's events: navigation, load errors, window creation and
 * closing, page messages and downloads. RecordingBrowser stands in for a window and keeps what was
 * loaded or shown, so the tests check effects as well as return values. Closing is where state is
 * shared: DoClose on the last window sets the global quit flag and makes the handler swallow later
 * messages. Tests that touch this flag, the facade's browser or an installed hook put them back at
 * the end, so that the next test starts clean.
 */
#include <gtest/gtest.h>

#include "ShellFakes.h"
#include "foundation/Base64.h"
#include "shell/ClientHandler.h"
#include "shell/ClientMain.h"
#include "shell/ClientStore.h"

namespace orvane {
namespace {

using test::ShellTest;

TEST(Navigation, mailtoLinksGoToTheSystemMailer)
{
    struct Row { const char* url; std::optional<std::string> link; };
    const Row rows[] = {
        {"mailto:a@b/?s=x", "mailto:a@b?s=x"},
        {"mailto:a@b/?s=x/&c=d", "mailto:a@b?s=x&c=d"},
        {"mailto:a@b/", "mailto:a@b/"},            // the last character always stays
        {"mailto:a@b/spa", "mailto:a@b"},
        {"https://host/spa", std::nullopt},
        {"http://mailto:x", "mailto:x"},
        {"mailto", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(mailtoLinkForSystem(row.url), row.link) << row.url;

    std::vector<std::string> opened;
    // The opener refers to the local vector, so it is cleared again at the end of the test.
    setSystemOpener([&opened](const std::string& link) { opened.push_back(link); return true; });
    SimpleHandler handler;
    // True cancels the navigation, as the link has gone to the system; false lets the browser load
    // the page.
    EXPECT_TRUE(handler.OnBeforeBrowse("mailto:a@b/?s=x"));
    EXPECT_FALSE(handler.OnBeforeBrowse("https://host/spa"));
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:a@b?s=x"}));
    setSystemOpener({});
}

TEST(LoadErrors, showTheErrorPageExceptForAbortedLoads)
{
    SimpleHandler handler;
    auto browser = std::make_shared<test::RecordingBrowser>();
    handler.OnLoadError(browser, -3, "net::ERR_ABORTED", "https://x");
    EXPECT_TRUE(browser->loaded.empty());
    handler.OnLoadError(browser, -105, "net::ERR_NAME_NOT_RESOLVED", "https://no.such/<b>");
    ASSERT_EQ(browser->loaded.size(), 1u);
    const std::string prefix = "data:text/html;base64,";
    // Undoes the encoding of the error page: it checks the prefix, turns the percent escapes back
    // into +, / and =, and decodes the Base64 text.
    auto pageOf = [&](const std::string& uri) {
        EXPECT_EQ(uri.rfind(prefix, 0), 0u);
        std::string encoded = uri.substr(prefix.size());
        // Each escape is three characters long and its replacement contains no percent sign, so
        // the inner loop comes to an end.
        for (const auto& [from, to] : {std::pair{"%2B", "+"}, std::pair{"%2F", "/"}, std::pair{"%3D", "="}})
            for (std::size_t at; (at = encoded.find(from)) != std::string::npos;) encoded.replace(at, 3, to);
        return base64Decode(encoded);
    };
    // The address is escaped for HTML, so <b> arrives as text and cannot act as markup in the
    // page.
    const std::string page = pageOf(browser->loaded[0]);
    EXPECT_NE(page.find("Failed to load URL https://no.such/&lt;b&gt; with error net::ERR_NAME_NOT_RESOLVED (-105)."),
              std::string::npos)
        << page;

    // A failed session page: its ticket shows nowhere.
    handler.OnLoadError(browser, -102, "net::ERR_CONNECTION_REFUSED",
                        "http://h/ProofServer/directWithTicket.html?securityTicket=S3CR3T&proofID=5#/login?ticket=F4GM");
    ASSERT_EQ(browser->loaded.size(), 2u);
    // Looks at the raw address first; Base64 would hide the value there, so the decoded page is
    // searched as well.
    EXPECT_EQ(browser->loaded[1].find("S3CR3T"), std::string::npos);
    const std::string sessionPage = pageOf(browser->loaded[1]);
    // Only the values are blanked, in the query and behind the # alike. The parameter names and
    // proofID=5 stay, so the message still tells which page failed.
    EXPECT_NE(sessionPage.find("directWithTicket.html?securityTicket=&amp;proofID=5#/login?ticket= with error"),
              std::string::npos)
        << sessionPage;
    EXPECT_EQ(sessionPage.find("S3CR3T"), std::string::npos);
    EXPECT_EQ(sessionPage.find("F4GM"), std::string::npos);
}

TEST_F(ShellTest, closingTheLastWindowSavesItsPlacementThenEndsTheLoop)
{
    // The quit flag belongs to the whole process, so it is cleared before the test relies on it
    // and again afterwards.
    setQuitRequested(false);
    SimpleHandler handler;
    auto first = std::make_shared<test::RecordingBrowser>();
    auto popup = std::make_shared<test::RecordingBrowser>();
    first->position = WindowPosition{true, 20, 30, 1400, 900};
    handler.OnAfterCreated(first);
    handler.OnAfterCreated(popup);
    // The facade follows the window created last.
    EXPECT_EQ(theFacade().browser(), popup);

    // One window is still open, so closing the popup must not end the loop.
    handler.DoClose(popup);
    handler.OnBeforeClose(popup);
    EXPECT_FALSE(isQuitRequested());

    // The placement is saved and the quit requested already in DoClose, before OnBeforeClose takes
    // the window off the count. The leading 1 in the file is the true of WindowPosition.
    handler.DoClose(first);
    EXPECT_EQ(clientFile("last_position.txt"), "1 20 30 1400 900\n");
    EXPECT_TRUE(isQuitRequested());
    EXPECT_TRUE(handler.isClosing());
    handler.OnBeforeClose(first);
    EXPECT_EQ(handler.browserCount(), 0u);
    setQuitRequested(false);
    theFacade().releaseBrowser();
}

// Plays both receivers and notes each message before answering, so seen shows the order and where
// a message stopped. It claims quitApplication in one role and names starting with viewer_ in the
// other.
class Recorder : public QuitMessageHandler, public BridgeDispatcher {
public:
    std::vector<std::string> seen;
    bool onQuitMessage(const ShellBrowserRef&, const ProcessMessage& m) override
    {
        seen.push_back("quit:" + m.name);
        return m.name == "quitApplication";
    }
    bool dispatch(const ShellBrowserRef&, const ProcessMessage& m) override
    {
        seen.push_back("dispatch:" + m.name);
        return m.name.rfind("viewer_", 0) == 0;
    }
};

TEST(BrowserSideMessages, goToTheQuitHandlerThenTheDispatcherThenOurOwnNames)
{
    Recorder recorder;
    setQuitMessageHandler(&recorder);
    setBridgeDispatcher(&recorder);
    test::RecordingExports exports;
    SimpleHandler handler;
    auto browser = std::make_shared<test::RecordingBrowser>();

    // True from a receiver ends the chain, which is why quitApplication has no dispatch entry
    // below. A name that nobody claims gives false.
    EXPECT_TRUE(handler.OnProcessMessageReceived(browser, {"quitApplication", {}}));
    EXPECT_TRUE(handler.OnProcessMessageReceived(browser, {"viewer_openProof", {std::string("1")}}));
    EXPECT_TRUE(handler.OnProcessMessageReceived(browser, {"showWindow", {true}}));
    EXPECT_TRUE(handler.OnProcessMessageReceived(
        browser, {"createDesktopViewer", {std::string("https://s"), 4, std::string("<v/>")}}));
    EXPECT_FALSE(handler.OnProcessMessageReceived(browser, {"nothing", {}}));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"quit:quitApplication", "quit:viewer_openProof",
                                                       "dispatch:viewer_openProof", "quit:showWindow",
                                                       "dispatch:showWindow", "quit:createDesktopViewer",
                                                       "dispatch:createDesktopViewer", "quit:nothing",
                                                       "dispatch:nothing"}));
    EXPECT_EQ(browser->shown, (std::vector<bool>{true}));
    EXPECT_EQ(exports.lastTexts, (std::vector<std::string>{"https://s", "<v/>", "", ""}));

    // Both pointers lead to a local object and must be cleared before it is destroyed.
    setQuitMessageHandler(nullptr);
    setBridgeDispatcher(nullptr);
}

TEST_F(ShellTest, messagesWhileClosingAreSwallowed)
{
    SimpleHandler handler;
    auto browser = std::make_shared<test::RecordingBrowser>();
    handler.OnAfterCreated(browser);
    // This is the only window, so the handler is closing from here on. The message below is
    // answered with true, yet the window is not shown.
    handler.DoClose(browser);
    EXPECT_TRUE(handler.OnProcessMessageReceived(browser, {"showWindow", {true}}));
    EXPECT_TRUE(browser->shown.empty());
    setQuitRequested(false);
    theFacade().releaseBrowser();
}

TEST_F(ShellTest, downloadsGoIntoOrvaneInTheDownloadsFolder)
{
    SimpleHandler handler;
    const std::string path = handler.OnBeforeDownload("proof.pdf");
    EXPECT_EQ(path, (shellDownloadsFolder() / "Orvane" / "proof.pdf").string());
    // The folder is made while the path is being worked out, so it exists before the download
    // starts.
    EXPECT_TRUE(std::filesystem::is_directory(shellDownloadsFolder() / "Orvane"));
}

} // namespace
} // namespace orvane
