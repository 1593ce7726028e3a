// A session against the real chromium (under Xvfb, or headless without a
// display) and the demo proof server: downloads, opening a proof, and a
// launch from a session command line.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "ViewerFakes.h"
#include "foundation/Folders.h"
#include "foundation/TimerService.h"
#include "shell/BrowserApp.h"
#include "shell/ClientStore.h"
#include "shell/ServerAddress.h"
#include "shell/SessionLaunch.h"
#include "shell/UrlDownloads.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the proof
// server inherits the environment of the test.
extern char** environ;

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Gives each test its own proof server process and its own chromium. SetUp starts the server
// first, because its port is known only once it runs and the saved address depends on it. The
// browser is left to the test, which calls startBrowser() once it has prepared its page or command
// line.
class SessionBrowser : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // A fatal failure in SetUp skips the test body, but TearDown still runs and must cope with
        // a partly built fixture.
        ASSERT_FALSE(findChromium().empty()) << "chromium is not installed";
        startProofServer();
        setApplicationFolder(test::freshDir("app").string());
        saveServerAddress(myServer);
        setQuitRequested(false);
        installClientSession(myApp.host());
    }

    void TearDown() override
    {
        // The browser goes first, while the session and download queue it may still call are in
        // place. The rest resets state shared by the whole process, so that the next test does not
        // begin as a session or with a quit pending.
        myApp.shutdown();
        uninstallClientSession();
        setDownloadQueue(nullptr);
        setFirstCommandLine("");
        setQuitRequested(false);
        resetSessionLaunchForTest();
        theFacade().isSession = false;
        theFacade().desktopViewerStarted = false;
        // The pid stays 0 if no server was started, and kill(0, ...) would signal the test's own
        // process group.
        if (myServerPid > 0) {
            ::kill(myServerPid, SIGTERM);
            // Waiting after the signal reaps the child, so no zombie is left and the server has
            // ended before the next test.
            int status = 0;
            ::waitpid(myServerPid, &status, 0);
        }
        ViewerTest::TearDown();
    }

    void startProofServer()
    {
        const std::filesystem::path dir = test::freshDir("proof-server");
        const std::string out = (dir / "out").string();
        myServerLog = (dir / "calls.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's standard output, descriptor 1, to a file, from which the loop below
        // reads the server's address.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn takes pointers to non-const characters, so the arguments are held in local
        // strings that live until the call returns. The null pointer ends the list.
        std::string program = ORVANE_PROOF_SERVER, logSwitch = "--log", logPath = myServerLog;
        char* argv[] = {program.data(), logSwitch.data(), logPath.data(), nullptr};
        ASSERT_EQ(posix_spawn(&myServerPid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Waits up to 100 times 50 ms, about five seconds, for the address.
        for (int i = 0; i < 100 && myServer.empty(); ++i) {
            std::this_thread::sleep_for(50ms);
            const std::string line = test::readFile(out);
            // Accepts the line only once its newline is there, so an address that is still being
            // written is not taken half finished.
            if (const std::size_t end = line.find('\n'); end != std::string::npos) myServer = line.substr(0, end);
        }
        ASSERT_EQ(myServer.rfind("http://127.0.0.1:", 0), 0u) << myServer;
    }

    void startBrowser(const std::string& startUrl)
    {
        SimpleApp::Options options;
        options.startUrl = startUrl;
        // Without a DISPLAY there is no X server to open a window on.
        options.headless = std::getenv("DISPLAY") == nullptr;
        const Result<void> started = myApp.OnContextInitialized(options);
        ASSERT_TRUE(started) << started.error().message;
    }

    // The main loop's work: the browser, the shell timers and the tick.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            myApp.host().doMessageLoopWork();
            platform::pollTimers();
            // Fetched anew on each round, so a callback that is replaced or cleared in between
            // takes effect at once. done() is asked only after all three kinds of work have had
            // their turn.
            if (MainLoopCallback callback = mainLoopCallback()) callback();
            if (done()) return true;
            std::this_thread::sleep_for(3ms);
        }
        return false;
    }

    BrowserId window() { return myApp.host().appWindow(); }

    SimpleApp myApp;
    std::string myServer, myServerLog;
    pid_t myServerPid = 0;
    test::FakeViewerSide side;
};

TEST_F(SessionBrowser, downloadsBecomeNumberedFilesAndAMissingFileAnEmptyPath)
{
    startBrowser(myServer + "/spa");
    ASSERT_TRUE(pumpUntil([&] { return myApp.host().mainFrameUrl(window()) == myServer + "/spa"; }));
    // The requests go out from the page's document: wait until it runs (the
    // placeholder before it may not reach loopback addresses).
    ASSERT_TRUE(pumpUntil([&] { return test::readFile(myServerLog).find("loadURLs") != std::string::npos; }));
    test::FakeDownloadQueue queue;
    // The keys are entered before any request, so that each arrival can be matched to a waiting
    // object.
    for (const char* key : {"k1", "k2", "k3"}) queue.add(key);
    setDownloadQueue(&queue);

    const int before = lastTemporaryFileNumber();
    const std::string probe = myServer + "/ProofServer/images/Empty%20Folder.png";
    hostCallbacks().downloadRequest = postDownloadRequest;
    postDownloadRequest("k1", probe);
    // Each answer is awaited before the next request. This fixes the order of arrival, and with it
    // which download gets 1001 and which 1002.
    ASSERT_TRUE(pumpUntil([&] { return queue.arrivals.size() == 1; }, 10s));
    postDownloadRequest("k2", probe + "?v=2");
    ASSERT_TRUE(pumpUntil([&] { return queue.arrivals.size() == 2; }, 10s));
    postDownloadRequest("k3", myServer + "/ProofServer/images/missing.png");
    ASSERT_TRUE(pumpUntil([&] { return queue.arrivals.size() == 3; }, 10s));

    const std::string tmp = getTempFolder();
    EXPECT_EQ(before, 1000) << "the first download of a run is 1001";
    EXPECT_EQ(queue.arrivals[0].path, tmp + "1001.bin");
    EXPECT_EQ(queue.arrivals[1].path, tmp + "1002.bin");
    EXPECT_EQ(queue.arrivals[1].url, probe) << "the query is cut";
    // The first byte of a PNG file is not a letter, so the comparison starts at the second.
    EXPECT_EQ(queue.arrivals[0].bytes.substr(1, 3), "PNG");
    EXPECT_EQ(queue.arrivals[1].bytes, queue.arrivals[0].bytes);
    // The numbered files are gone once handed over, which is why the content is checked through
    // the bytes the queue kept.
    EXPECT_FALSE(std::filesystem::exists(tmp + "1001.bin"));
    EXPECT_FALSE(std::filesystem::exists(tmp + "1002.bin"));
    EXPECT_EQ(queue.arrivals[2].path, "") << "a 404 hands over an empty path";
    // Three requests used two numbers: the failed download did not take one.
    EXPECT_EQ(lastTemporaryFileNumber(), 1002);
    // The failed k3 must leave the queue as well, not only the two that brought a file.
    EXPECT_TRUE(queue.objects.empty());
}

TEST_F(SessionBrowser, theDemoPageOpensAProofUpToTheViewerStart)
{
    startBrowser(myServer + "/spa");
    ASSERT_TRUE(pumpUntil([&] { return myApp.host().mainFrameUrl(window()) == myServer + "/spa"; }));
    ASSERT_TRUE(pumpUntil([&] { return test::readFile(myServerLog).find("loadURLs") != std::string::npos; }));
    // The page comes with its own connect-src 'self': sync calls still answer.
    EXPECT_NE(test::readFile(myServerLog).find(R"({"name":"clientVersion","args":[],"result":"5.0.8","state":"ok"})"),
              std::string::npos)
        << test::readFile(myServerLog);
    // Clicks the page's own button, so the whole way from page script through the bridge to the
    // viewer is exercised.
    myApp.host().executeJavaScript(window(), "document.querySelector('button[data-proof]').click();");
    ASSERT_TRUE(pumpUntil([&] { return side.viewerStarts > 0; }, 10s)) << test::readFile(myServerLog);
    // The page starts the viewer on the chart with the proof's complete
    // description from the server, whose images lie below its address.
    const std::string prefix = "Viewer|" + myServer + "/ProofServer|102|<viewerParameters>";
    // The start is logged as one string joined by bars: name, server address, 102, then the XML.
    // Only the beginning is compared here, the image location and the end separately.
    EXPECT_EQ(side.lastStart.substr(0, prefix.size()), prefix);
    EXPECT_NE(side.lastStart.find("imageLocation=\"" + myServer + "/ProofServer/Images/32.tiles\""),
              std::string::npos);
    const std::string end = "</viewerParameters>||";
    // The min keeps substr from throwing when the string is shorter than the expected end; the
    // comparison then simply fails.
    EXPECT_EQ(side.lastStart.substr(side.lastStart.size() - std::min(side.lastStart.size(), end.size())), end);
    EXPECT_TRUE(theFacade().desktopViewerStarted);
    // The server's log may lag behind the viewer start, so the entry is awaited before the order
    // of the two calls is compared.
    ASSERT_TRUE(pumpUntil([&] { return test::readFile(myServerLog).find("viewer_startDesktopViewer") != std::string::npos; }));
    const std::string log = test::readFile(myServerLog);
    const std::size_t open = log.find("\"name\":\"viewer_openProof\"");
    const std::size_t start = log.find("\"name\":\"viewer_startDesktopViewer\"");
    ASSERT_NE(open, std::string::npos) << log;
    EXPECT_LT(open, start) << log;
    // The condition never holds, so this pumps for the full 200 ms and gives an unwanted second
    // start time to show up. The result is ignored on purpose.
    pumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(side.viewerStarts, 1);
}

TEST_F(SessionBrowser, openProofHandsThePageItsTicketAsOneStringArgument)
{
    httplib::Server server;
    // The page's function joins its arguments with bars and adds their number. The call below
    // should give "12|7|a'b|3", which shows that the quote survived and that the ticket was not
    // split.
    server.Get("/proofs", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><title>proofs</title><script>"
                        "window.startDesktopViewerDirectWithTicket = function () {"
                        "  window.received = Array.from(arguments).map(String).join('|') + '|' + arguments.length; };"
                        "</script>",
                        "text/html");
    });
    // Binding before the thread starts makes the port known here, so it can go into the saved
    // address and the start page.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    // Replaces the address of the proof server that SetUp saved, so the page comes from the server
    // the shell knows.
    saveServerAddress(origin);
    startBrowser(origin + "/proofs");
    ASSERT_TRUE(pumpUntil([&] { return myApp.host().mainFrameUrl(window()) == origin + "/proofs"; }));
    ASSERT_TRUE(pumpUntil([&] {
        // Waits for both the bridge function and the finished document, since the click-free call
        // below needs the page's script to have run.
        const Result<JsValue> ready = myApp.host().evaluate(
            window(), "typeof viewer_openProof === 'function' && document.readyState === 'complete'");
        return ready && *ready == JsValue::fromBool(true);
    }));
    myApp.host().executeJavaScript(window(), "viewer_openProof('12', 7, \"a'b\");");
    std::string received;
    EXPECT_TRUE(pumpUntil([&] {
        const Result<JsValue> value = myApp.host().evaluate(window(), "window.received || ''");
        // Emptied on each round, so a failed evaluation counts as no answer yet.
        received.clear();
        if (value) received = value->stringValue();
        return !received.empty();
    }, 10s));
    EXPECT_EQ(received, "12|7|a'b|3");
    // stop() makes listen_after_bind() return. Without it join() would wait forever, and a thread
    // that is still joinable ends the program when destroyed.
    server.stop();
    serving.join();
}

TEST_F(SessionBrowser, aSessionCommandLineOpensTheSessionPageAndGivesUpAfterFifteenSeconds)
{
    // A proof server of its own, with the session page the link names.
    httplib::Server server;
    server.Get("/start", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><title>start</title>", "text/html");
    });
    server.Get("/ProofServer/directWithTicket.html", [](const httplib::Request&, httplib::Response& res) {
        // The page holds nothing but a title and never starts a viewer, so the launch runs into
        // its time limit.
        res.set_content("<!DOCTYPE html><title>session</title>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    saveServerAddress(origin);

    // DEBUGSESSION.txt keeps the test server's plain http.
    test::writeFile(getProgramDataPath("DEBUGSESSION.txt", true), "");
    // Set before the browser starts, so that the launch finds it. The host and port become the
    // origin, and the ticket and proof id become the query of the session page.
    setFirstCommandLine("ovclient?127.0.0.1:" + std::to_string(port) + "&securityTicket=T1&proofID=5");
    // Taken before the browser starts, so the time measured at the end includes the whole wait.
    const auto created = std::chrono::steady_clock::now();
    startBrowser(origin + "/start");
    const std::string session = origin + "/ProofServer/directWithTicket.html?securityTicket=T1&proofID=5";
    EXPECT_TRUE(pumpUntil([&] { return myApp.host().mainFrameUrl(window()) == session; }))
        << myApp.host().mainFrameUrl(window());
    EXPECT_TRUE(rendererIsSession());
    EXPECT_TRUE(pumpUntil([&] {
        // Each attempt is limited to two seconds, so one unanswered call cannot use up the whole
        // wait.
        const Result<JsValue> state = myApp.host().evaluate(window(), "document.readyState", 2s);
        return state && state->stringValue() == "complete";
    }));
    // The launched server's page has the bridge, and it is a session.
    const Result<JsValue> isSession = myApp.host().evaluate(window(), "typeof isOVSession === 'function' && isOVSession()");
    ASSERT_TRUE(isSession) << isSession.error().message;
    EXPECT_EQ(*isSession, JsValue::fromBool(true));
    // The remembered address keeps the proof id, but the ticket T1 is blanked.
    EXPECT_EQ(test::readFile(getClientFolderFile("last_session.txt")),
              origin + "/ProofServer/directWithTicket.html?securityTicket=&proofID=5");
    // Pumps for up to 20 seconds, longer than the fifteen after which the launch gives up. The
    // check below allows half a second less than fifteen.
    EXPECT_TRUE(pumpUntil([] { return isQuitRequested(); }, 20s));
    EXPECT_GE(std::chrono::steady_clock::now() - created, 14500ms);
    server.stop();
    serving.join();
}

} // namespace
} // namespace orvane
