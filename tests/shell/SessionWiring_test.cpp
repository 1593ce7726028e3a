#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ViewerFakes.h"
#include "session/AsyncCalls.h"
#include "session/ServerOperations.h"
#include "session/ServerPrefs.h"
#include "session/SessionState.h"
#include "shell/Dispatcher.h"
#include "shell/PageChannel.h"
#include "shell/SessionWiring.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

// The real session model behind the real dispatcher and call-out; only the
// browser records what reaches the page.
class SessionWiring : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        installViewerExports();
        installSessionModel();
        prepareViewerInstance(initViewerStaticElements);
    }
    void TearDown() override
    {
        uninstallSessionModel();
        setNativeExports(nullptr);
        ViewerTest::TearDown();
    }
    bool send(ProcessMessage message) { return indirectV8Handler_Execute(current.browser, 0, message); }
    /// The next script the page receives: the call threads post it to the main thread.
    std::string nextPageScript()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            queue.run();
            if (current.browser->scripts.size() > seen) return current.browser->scripts[seen++];
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return "(no script)";
    }

    test::RecordingQueue queue;
    test::CurrentBrowser current;
    test::FakeViewerSide side;
    std::size_t seen = 0;
};

TEST_F(SessionWiring, eachAnswerByNameReachesTheModelAndSendsTheNextQueuedCallToThePage)
{
    setAdminTicket("T'1");
    for (int code : {0, 1, 2}) queueAsyncCall(std::make_unique<asyncCallThread>(nullptr, code));
    startNextAsyncCall();
    EXPECT_EQ(nextPageScript(), kHostURLScript);

    EXPECT_TRUE(send({"widget_getHostURLReturn", {std::string("https://proofs.example:8443")}}));
    EXPECT_EQ(getPageHostURL(), "https://proofs.example:8443");
    const std::string version = nextPageScript();
    EXPECT_NE(version.find("proxy.version({},true,version_success,version_failure);"), std::string::npos) << version;

    EXPECT_TRUE(send({"webservice_getServerVersion", {std::string("5.1 (build 7B123)")}}));
    EXPECT_EQ(getServerBuildCode(), serverBuildFromVersion("5.1 (build 7B123)"));
    const std::string authenticate = nextPageScript();
    // The ticket the widget was opened with is the one the model's calls send.
    EXPECT_NE(authenticate.find("securityTicket:'T\\'1'"), std::string::npos) << authenticate;

    EXPECT_TRUE(send({"webservice_setLoggedInUsername", {std::string("<username>anna</username>")}}));
    EXPECT_EQ(getLoggedInUsername(), "anna");
    EXPECT_EQ(sessionSettings().loggedInUserName, "anna");
    EXPECT_EQ(sessionSettings().widgetHostURL, "https://proofs.example:8443");
    EXPECT_EQ(asyncCallQueueLength(), 0u);
}

TEST_F(SessionWiring, anOpenedWidgetWaitsInTheModelUntilThePageHasItsServiceDescription)
{
    current.browser->position = WindowPosition{false, 100, 50, 800, 600};
    EXPECT_TRUE(send({"viewer_openWidgetWithTicket", {std::string("papersOnly"), std::string("T2")}}));
    const PendingWidgetRequest request = getPendingWidgetRequest();
    EXPECT_EQ(request.kind, "papersOnly");
    EXPECT_EQ(request.a, 500);
    EXPECT_EQ(request.b, 350);
    EXPECT_EQ(getCurrentSecurityTicket(), "T2");
    EXPECT_EQ(nextPageScript(), "loadWSDLFile(window.webservice_loadWSDLReturned)");
}

TEST_F(SessionWiring, companyPrintProcessesReachTheModelsPreferences)
{
    getServerPrefs().clearPrintProcesses();
    EXPECT_TRUE(send({"webservice_companyPrintProcessesReceived", {std::string()}}));
    EXPECT_NE(getServerPrefs().findPrintProcess("Offset/Gravure"), nullptr);
    EXPECT_NE(getServerPrefs().findPrintProcess("Flexo/InkJet"), nullptr);
}

} // namespace
} // namespace orvane
