/*
 * Turns session command lines into page addresses and follows a launched session from its window
 * to its end, under a clock the tests move by hand. The launch tests set the first command line,
 * report a created window and then step time, so that timers fire and posted work runs at known
 * moments. The fake browser keeps the scripts and addresses that reach the page, and the queue
 * keeps the messages sent to it. Debug output and stderr are collected as well, because a ticket
 * value must reach the page but none of the traces.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "ViewerFakes.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/TimerService.h"
#include "shell/ClientStore.h"
#include "shell/SessionLaunch.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Each row is one command line and the address it must give. The debug flag selects plain http for
// a host given without a scheme. With a securityTicket the page is directWithTicket.html and
// proofID keeps its name; without one it is direct.html and proofID=5 becomes jobID=5. A command
// line without a host, such as a bare "ovclient", gives an empty address.
TEST(SessionUrl, followsTheCommandLineForms)
{
    struct Row { const char* command; bool debug; const char* url; };
    const Row rows[] = {
        {"ovclient?myhost&securityTicket=T1&proofID=5", false,
         "https://myhost/ProofServer/directWithTicket.html?securityTicket=T1&proofID=5"},
        {"ovclient?myhost&proofID=5", false, "https://myhost/ProofServer/direct.html?jobID=5"},
        {"ovclient?myhost:8443&proofID=5&showBrowser=1", false,
         "https://myhost:8443/ProofServer/direct.html?jobID=5&showBrowser=1"},
        {"ovclient?https://h&proofID=5", false, "https://h/ProofServer/direct.html?jobID=5"},
        {"ovclient?http://h&proofID=5", false, "https:////h/ProofServer/direct.html?jobID=5"},
        {"ovclient?myhost&proofID=5", true, "http://myhost/ProofServer/direct.html?jobID=5"},
        {"ovclient?http://h&securityTicket=T&proofID=5", true,
         "http://h/ProofServer/directWithTicket.html?securityTicket=T&proofID=5"},
        {"ovclients://h/p.htm", false, "https://h/p.htm"},
        // As a registered link hands it over.
        {"ovclient:?myhost&securityTicket=T1&proofID=5", false,
         "https://myhost/ProofServer/directWithTicket.html?securityTicket=T1&proofID=5"},
        {"ovclient?h&&x&", false, "https://h/ProofServer/direct.html?&x"},
        {"ovclient?h", false, "https://h/ProofServer/direct.html"},
        {"ovclient", false, ""},
        {"ovclientnothing", false, ""},
    };
    for (const Row& row : rows) EXPECT_EQ(buildSessionUrl(row.command, row.debug), row.url) << row.command;
}

// Only the value is cut, up to the next & or the end of the text, so a trace still shows that a
// ticket was there. Both securityTicket= and a plain ticket= behind a # count, and text without
// either comes back unchanged.
TEST(SessionUrl, tracesAndFilesNeverShowATicketValue)
{
    EXPECT_EQ(withoutTicketValues("https://h/ProofServer/directWithTicket.html?securityTicket=T1&proofID=5"),
              "https://h/ProofServer/directWithTicket.html?securityTicket=&proofID=5");
    EXPECT_EQ(withoutTicketValues("ovclient?h&securityTicket=T1"), "ovclient?h&securityTicket=");
    EXPECT_EQ(withoutTicketValues("https://h/spa/#/login?ticket=T2"), "https://h/spa/#/login?ticket=");
    EXPECT_EQ(withoutTicketValues("a?x=1&b=2"), "a?x=1&b=2");
    // The address lands inside a single-quoted script string, so its own quotes have to be escaped
    // or they would end that string early.
    EXPECT_EQ(sessionUrlScript("https://h/x?a='b'"), "window.setProofServerURLSession('https://h/x?a=\\'b\\'');");
}

// Gives each test a hand-moved clock, a captured stderr and launch state that starts clean. That
// state lives outside the fixture, so it is reset both before and after a test.
class Launch : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        resetSessionLaunchForTest();
        // The clock and the debug sink below capture this fixture, so TearDown has to replace both
        // before the fixture is destroyed.
        platform::TimerService::forThisThread().setClock([this] { return myNow; });
        setQuitRequested(false);
        theFacade().isSession = false;
        theFacade().desktopViewerStarted = false;
        setDebugOutput([this](std::string_view text) { myDebug += text; });
        // GoogleTest allows one stderr capture at a time. A test that reads the text early must
        // start a new capture, since TearDown ends one again.
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        myStderr += testing::internal::GetCapturedStderr();
        setDebugOutput({});
        resetSessionLaunchForTest();
        platform::TimerService::forThisThread().setClock({});
        setQuitRequested(false);
        setFirstCommandLine("");
        theFacade().isSession = false;
        ViewerTest::TearDown();
    }
    // Moves the clock in one jump, fires what is due and then runs the work the timers posted.
    // Timers are polled once, at the end of the step, so a test that needs to see a state in
    // between has to split the step.
    void advance(std::chrono::milliseconds step)
    {
        myNow += step;
        platform::pollTimers();
        queue.run();
    }

    platform::TimerService::Clock::time_point myNow = platform::TimerService::Clock::now();
    std::string myDebug, myStderr;
    test::RecordingQueue queue;
    test::CurrentBrowser current;
    test::FakeViewerSide side;
};

// Covers the whole launch: the session mark and the window message come at once, the script only
// after the delay. The ticket must be complete in the script but absent from the stored address,
// stderr and the debug output.
TEST_F(Launch, aSessionCommandLineOpensTheSessionPageHalfASecondAfterTheWindow)
{
    const std::string ticket = "TICKET-7f3a";
    setFirstCommandLine("ovclient?myhost&securityTicket=" + ticket + "&proofID=5");
    onAfterCreatedSession(current.browser);
    EXPECT_TRUE(theFacade().isSession);
    ASSERT_FALSE(queue.sent.empty());
    EXPECT_EQ(queue.sent.back().message.name, "showWindow");
    EXPECT_FALSE(queue.sent.back().message.getBool(0)) << "without showBrowser=1 the window hides";

    // The two steps bracket the half second: nothing at 400 ms, the script by 550 ms.
    advance(400ms);
    EXPECT_TRUE(current.browser->scripts.empty());
    advance(150ms);
    ASSERT_EQ(current.browser->scripts.size(), 1u);
    EXPECT_EQ(current.browser->scripts[0],
              "window.setProofServerURLSession('https://myhost/ProofServer/directWithTicket.html?securityTicket=" +
                  ticket + "&proofID=5');");
    // The stored address keeps the host and the empty parameter; showProofList later needs the
    // host from it.
    EXPECT_EQ(test::readFile(getClientFolderFile("last_session.txt")),
              "https://myhost/ProofServer/directWithTicket.html?securityTicket=&proofID=5");
    EXPECT_EQ(getCurrentViewerInstance()->name(), "Viewer");
    advance(1000ms);
    EXPECT_EQ(current.browser->scripts.size(), 1u) << "the launch timer fires once";

    // Ends the capture here so the text can be checked, then starts another one for TearDown to
    // end.
    myStderr = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    // Finding the parameter name proves that the address was traced at all; without it the search
    // for the ticket could pass on an empty trace.
    EXPECT_NE(myStderr.find("securityTicket="), std::string::npos);
    EXPECT_EQ(myStderr.find(ticket), std::string::npos) << myStderr;
    EXPECT_EQ(myDebug.find(ticket), std::string::npos) << myDebug;
}

TEST_F(Launch, withoutAViewerStartWithinFifteenSecondsTheClientQuits)
{
    setFirstCommandLine("ovclient?myhost&proofID=5");
    onAfterCreatedSession(current.browser);
    // The time is 0.5 s after this step, 14.5 s after the next and 15.1 s after the last. Quitting
    // by 15.1 s shows that the wait counts from the window and not from the page's start half a
    // second later.
    advance(500ms);
    advance(14000ms);
    EXPECT_FALSE(isQuitRequested());
    advance(600ms);
    EXPECT_TRUE(isQuitRequested());
}

TEST_F(Launch, aViewerStartKeepsTheSessionRunning)
{
    setFirstCommandLine("ovclient?myhost&proofID=5&showBrowser=1");
    onAfterCreatedSession(current.browser);
    EXPECT_TRUE(queue.sent.back().message.getBool(0));
    advance(500ms);
    // Set after the page was opened but before the 15 s are over. The two long steps then reach
    // 30.5 s, well past the limit.
    theFacade().desktopViewerStarted = true;
    advance(15000ms);
    advance(15000ms);
    EXPECT_FALSE(isQuitRequested());
}

TEST_F(Launch, withoutTheMarkerTheWindowIsShownAndNoTimerRuns)
{
    // The marker has to be complete, in lower case and at the very start: a missing letter,
    // capitals or an option in front of it all make this an ordinary start.
    for (const char* command : {"", "ovclien", "OVCLIENT?myhost&proofID=5", "--x ovclient?h"}) {
        setFirstCommandLine(command);
        queue.sent.clear();
        onAfterCreatedSession(current.browser);
        EXPECT_FALSE(theFacade().isSession) << command;
        EXPECT_TRUE(queue.sent.back().message.getBool(0));
    }
    advance(20000ms);
    EXPECT_TRUE(current.browser->scripts.empty());
    EXPECT_FALSE(isQuitRequested());
    EXPECT_TRUE(shellTimerRecords().empty());
}

// The second window takes over the pending launch. At 600 ms the first window's half second is
// over, yet neither browser has a script; the second gets its own at 850 ms, which is 550 ms after
// it was created.
TEST_F(Launch, aSecondWindowStartsBothTimersAfresh)
{
    setFirstCommandLine("ovclient?myhost&proofID=5");
    onAfterCreatedSession(current.browser);
    advance(300ms);
    const auto second = std::make_shared<test::RecordingBrowser>();
    onAfterCreatedSession(second);
    // Still two records, so the new timers replaced the old pair instead of joining it.
    EXPECT_EQ(shellTimerRecords().size(), 2u);
    advance(300ms);
    EXPECT_TRUE(second->scripts.empty());
    advance(250ms);
    EXPECT_EQ(second->scripts.size(), 1u);
    EXPECT_TRUE(current.browser->scripts.empty());
}

TEST_F(Launch, quitMessagesEndASessionOnlyOnce)
{
    SessionQuitHandler handler;
    installViewerExports();
    prepareViewerInstance(nullptr);
    // Serves as a probe: the callback must survive a message that is ignored and be gone after one
    // that ends the client.
    hostCallbacks().javaScript = [](const std::string&) { return true; };
    theFacade().isSession = false;
    // The return value says whether the message name was known, not whether the client quits, so
    // this is true although nothing ends.
    EXPECT_TRUE(handler.onQuitMessage(current.browser, {"quitApplicationIfSession", {}}));
    EXPECT_FALSE(isQuitRequested()) << "a viewer without a session leaves the client running";
    EXPECT_TRUE(hostCallbacks().javaScript);

    theFacade().isSession = true;
    EXPECT_TRUE(handler.onQuitMessage(current.browser, {"quitApplicationIfSession", {}}));
    EXPECT_TRUE(isQuitRequested());
    EXPECT_FALSE(hostCallbacks().javaScript);
    EXPECT_FALSE(handler.onQuitMessage(current.browser, {"quitSomething", {}}));

    // Puts back what the first quit changed, to show that the plain quitApplication works without
    // a session.
    setQuitRequested(false);
    hostCallbacks().javaScript = [](const std::string&) { return true; };
    theFacade().isSession = false;
    EXPECT_TRUE(handler.onQuitMessage(current.browser, {"quitApplication", {}}));
    EXPECT_TRUE(isQuitRequested());
    setNativeExports(nullptr);
}

TEST_F(Launch, thePageSideSessionFunctions)
{
    SessionPageFunctions functions;
    BridgeOutcome outcome;
    // Clears the outcome before each call, so a result left by an earlier function cannot satisfy
    // a later check.
    auto call = [&](const char* name, std::vector<JsValue> args) {
        outcome = {};
        return functions.sessionExecute({name, std::move(args)}, current.browser, outcome);
    };
    ASSERT_TRUE(call("isOVSession", {}));
    EXPECT_EQ(outcome.result, JsValue::fromBool(false));
    // A wrong number of arguments is refused; the same name with one argument loads the address
    // and marks the session, as the next isOVSession shows.
    EXPECT_FALSE(call("setProofServerURLSession", {JsValue::fromString("a"), JsValue::fromString("b")}));
    EXPECT_TRUE(call("setProofServerURLSession", {JsValue::fromString("https://h/x")}));
    EXPECT_EQ(current.browser->loaded, (std::vector<std::string>{"https://h/x"}));
    call("isOVSession", {});
    EXPECT_EQ(outcome.result, JsValue::fromBool(true));

    EXPECT_FALSE(call("showProofList", {JsValue::fromInt(1)}));
    test::writeFile(getClientFolderFile("last_session.txt"),
                    "https://myhost/ProofServer/directWithTicket.html?securityTicket=&proofID=5\r\n");
    EXPECT_TRUE(call("showProofList", {JsValue::fromInt(1), JsValue::fromString("T2")}));
    EXPECT_FALSE(std::filesystem::exists(getClientFolderFile("last_session.txt")));
    EXPECT_TRUE(call("showProofList", {JsValue::fromInt(1), JsValue::fromString("T3")}));
    EXPECT_EQ(current.browser->loaded,
              (std::vector<std::string>{"https://h/x", "https://myhost/spa/#/login?ticket=T2",
                                        "https://myhost/spa/#/login?ticket=T2"}))
        << "a second call finds no file and loads the first one's address again";

    queue.sent.clear();
    EXPECT_TRUE(call("quitBrowserAppIfSession", {}));
    EXPECT_TRUE(call("quitBrowserApp", {}));
    EXPECT_EQ(queue.names(), (std::vector<std::string>{"quitApplicationIfSession", "quitApplication"}));
    EXPECT_FALSE(call("loadURLs", {}));
    EXPECT_EQ(myDebug.find("T2"), std::string::npos);
}

} // namespace
} // namespace orvane
