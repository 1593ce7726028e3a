// The client against the real chromium (under Xvfb, or headless without a
// display), with a local web server for two origins.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "ShellFakes.h"
#include "shell/Bridge.h"
#include "shell/BrowserApp.h"
#include "shell/ClientHandler.h"
#include "shell/ClientMain.h"
#include "shell/ClientStore.h"
#include "shell/PageChannel.h"
#include "shell/ServerAddress.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// How long a waited-for page load or answer may take on a loaded machine
// (sanitizers, many chromiums at once); a passing run never waits it out.
constexpr auto kPatience = 60s;

// Plays the browser side of the bridge: it keeps the messages in order of arrival and can act out
// a successful booth selection.
class RecordingDispatcher : public BridgeDispatcher {
public:
    std::vector<ProcessMessage> messages;
    // While this is false a selection is still recorded, but no file appears and the page's call
    // ends with false.
    bool selectsBooths = false;
    bool dispatch(const ShellBrowserRef&, const ProcessMessage& message) override
    {
        messages.push_back(message);
        // The browser side answers a booth selection with the hand-shake file.
        if (selectsBooths && message.name == "calibrator_selectViewBoothModel")
            test::writeFile(programDataFile("ViewBooth.txt"), "ok");
        return true;
    }
};

// Runs one web server for the whole suite and a fresh SimpleApp with its own chromium for each
// test. The server works on its own thread, while the client moves forward only when a test pumps
// it, so a test has to pump to see page loads, forwarded calls or downloads.
class BrowserClient : public test::ShellTest {
protected:
    static void SetUpTestSuite()
    {
        theServer = new httplib::Server;
        theServer->Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!DOCTYPE html><title>t</title><p>page</p>", "text/html");
        });
        // A page with two frames, one of its own origin and one of another;
        // each frame tells the page what it sees of the bridge.
        theServer->Get("/framed", [](const httplib::Request&, httplib::Response& res) {
            const std::string other = "http://localhost:" + std::to_string(thePort);
            res.set_content("<!DOCTYPE html><script>window.__frames = [];"
                            "addEventListener('message', e => window.__frames.push(e.data));</script>"
                            "<iframe src='/probe'></iframe><iframe src='" + other + "/probe'></iframe>",
                            "text/html");
        });
        theServer->Get("/spa", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!DOCTYPE html><title>app</title><p>proof server</p>", "text/html");
        });
        theServer->Get("/download", [](const httplib::Request&, httplib::Response& res) {
            // Marks the body as an attachment, so chromium saves it instead of showing it. The
            // file name has a space in it on purpose, as the download test looks for exactly that
            // name.
            res.set_header("Content-Disposition", "attachment; filename=\"proof sheet.pdf\"");
            res.set_content("%PDF-1.4 demo", "application/pdf");
        });
        theServer->Get("/probe", [](const httplib::Request&, httplib::Response& res) {
            // Reports one read-only and one writable function. The target is '*' because one of
            // the two frames has a parent of another origin, and a narrower target would lose its
            // message.
            res.set_content("<!DOCTYPE html><script>parent.postMessage(location.host + ':' + typeof window.loadURLs"
                            " + ':' + typeof window.clientVersion, '*');</script>",
                            "text/html");
        });
        // The server's page under a policy of its own: connections to its own origin only.
        theServer->Get("/strict", [](const httplib::Request&, httplib::Response& res) {
            // Script on this page may open connections to its own origin alone, and the bridge has
            // to work in spite of that.
            res.set_header("Content-Security-Policy", "connect-src 'self'");
            res.set_content("<!DOCTYPE html><title>strict</title><p>proof server</p>", "text/html");
        });
        theServer->Get("/shared", [](const httplib::Request&, httplib::Response& res) {
            // Lets any origin read the answer, so when the strict page fails to get it, the page's
            // own policy is the cause and not a missing header here.
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content("shared", "text/plain");
        });
        // Binding happens before the thread starts, so the port is known to the tests at once and
        // a connection made early waits in the socket's queue. A port picked by the system keeps
        // parallel test runs apart.
        thePort = theServer->bind_to_any_port("127.0.0.1");
        theThread = new std::thread([] { theServer->listen_after_bind(); });
    }
    static void TearDownTestSuite()
    {
        // Stopping makes listen_after_bind() return, which lets the thread be joined; the server
        // may be deleted only after that, since the thread is using it.
        theServer->stop();
        theThread->join();
        delete theThread;
        delete theServer;
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        // A failed assertion in here skips the test body, but TearDown still runs.
        ASSERT_FALSE(findChromium().empty()) << "chromium is not installed";
        setApplicationFolder(test::freshDir("app").string());
        // Has to come before the start: pages of the saved server are the ones that get the
        // bridge. It also enters the address in the list, which is why loadURLs() in the tests
        // below ends with origin().
        saveServerAddress(origin());
        setBridgeDispatcher(&myDispatcher);
        // The quit flag outlives a single test, and the one that closes the window sets it.
        setQuitRequested(false);
        SimpleApp::Options options;
        options.startUrl = origin() + "/page";
        // Without a display to draw on, chromium has to run headless.
        options.headless = std::getenv("DISPLAY") == nullptr;
        const Result<void> started = myApp.OnContextInitialized(options);
        ASSERT_TRUE(started) << started.error().message;
        ASSERT_TRUE(pumpUntil([&] { return myApp.host().mainFrameUrl(window()) == origin() + "/page"; }))
            << "the start page did not load";
        // The address changes when the document commits; scripts that touch
        // the page need it parsed.
        ASSERT_TRUE(pumpUntil([&] {
            // An evaluation may fail while the page is changing. That counts as not ready yet, and
            // the next pass tries again.
            const Result<JsValue> state = myApp.host().evaluate(window(), "document.readyState", 10s);
            return state && state->stringValue() == "complete";
        })) << "the start page did not finish loading";
    }

    void TearDown() override
    {
        // The app goes first, so that a message arriving during the shutdown still finds the
        // dispatcher. The pointer is then cleared because the dispatcher dies with this fixture.
        myApp.shutdown();
        setBridgeDispatcher(nullptr);
        setQuitRequested(false);
    }

    static std::string origin() { return "http://127.0.0.1:" + std::to_string(thePort); }
    BrowserId window() { return myApp.host().appWindow(); }

    // Pumps on the calling thread and tests the condition after each pass. The limit is looked at
    // between passes only, so a condition that blocks, such as evaluate(), can run past it.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            myApp.host().doMessageLoopWork();
            if (done()) return true;
            // Keeps the loop from using a whole processor while it waits.
            std::this_thread::sleep_for(3ms);
        }
        return false;
    }
    void pumpFor(std::chrono::milliseconds time)
    {
        // A condition that is never met turns the wait into a fixed time. Tests use it where
        // something must not happen, to give it the chance to show.
        pumpUntil([] { return false; }, time);
    }

    // Runs page script that may call the bridge, then reads what it left in
    // window.__r. Deferred answers (the booth selection) and forwarded calls
    // go through the pump, not through evaluate(): so the pump runs until the
    // script says, by the page title, that it has ended, however slow the
    // machine.
    JsValue runInPage(const std::string& script)
    {
        // The running number sets this title apart from the one an earlier script left behind:
        // "ran 1", then "ran 2".
        const std::string ended = "ran " + std::to_string(++myScripts);
        // The script becomes the body of a function, so it has to return its value. If it throws,
        // the title is set all the same and window.__r stays undefined, so the test fails on its
        // comparison and does not wait for the limit.
        myApp.host().executeJavaScript(window(), "window.__r = undefined; try { window.__r = (function(){" + script +
                                                     "})(); } finally { document.title = '" + ended + "'; }");
        EXPECT_TRUE(pumpUntil([&] { return myApp.host().title(window()) == ended; })) << "the script never ended";
        const Result<JsValue> value = myApp.host().evaluate(window(), "window.__r", kPatience);
        EXPECT_TRUE(value) << (value ? "" : value.error().message);
        // A failed evaluation gives an empty value, which lets the caller's comparison fail
        // without a dereference.
        return value ? *value : JsValue();
    }

    static inline httplib::Server* theServer = nullptr;
    static inline std::thread* theThread = nullptr;
    static inline int thePort = 0;
    // Declared before the app so that it is destroyed after it.
    RecordingDispatcher myDispatcher;
    SimpleApp myApp;
    int myScripts = 0;
};

TEST_F(BrowserClient, pageSeesTheClientAndItsLocalAnswers)
{
    const Result<JsValue> agent = myApp.host().evaluate(window(), "navigator.userAgent", kPatience);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->stringValue(), "Orvane Client");

    // String() keeps a missing answer visible as "undefined" and makes the result a plain list of
    // strings. The call without an argument is not handled, hence the third entry.
    const JsValue r = runInPage(R"(
        return [String(viewer_checkCompatibility(1)), String(viewer_checkCompatibility(2)),
                String(viewer_checkCompatibility()), clientVersion()];)");
    EXPECT_EQ(r, JsValue::fromStrings({"true", "false", "undefined", "5.0.8"}));
}

TEST_F(BrowserClient, readOnlyFunctionsStayAndWritableOnesCanBeReplaced)
{
    // The script does not run in strict mode, so writing to a read-only function is ignored; in
    // strict mode it would throw and end the script.
    const JsValue r = runInPage(R"(
        window.loadURLs = 1; window.viewer_openProof = 2; window.clientVersion = 3;
        return [typeof window.loadURLs, typeof window.viewer_openProof, String(window.clientVersion)];)");
    EXPECT_EQ(r, JsValue::fromStrings({"function", "function", "3"}));
}

TEST_F(BrowserClient, storeWritesAreSeenInTheSameScriptTurn)
{
    saveCredentialForIP("https://h", "other", "theirs");   // another server's login stays out of reach
    const JsValue r = runInPage(R"(
        saveURL("https://host");
        saveURL("HTTPS://WWW.Host/x");
        saveCredentialForIP(location.origin, "user", "password");
        return [loadURLs(), loadCredentialForIP(location.origin), loadCredentialForIP("h")];)");
    EXPECT_EQ(r, JsValue::fromStrings({"HTTPS://WWW.Host/x|" + origin(), "user*password", ""}));

    // The store files; chromium's own profile folder holds this very script.
    for (const auto& entry : std::filesystem::directory_iterator(shellClientFolder())) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(test::readFile(entry.path()).find("password"), std::string::npos) << entry.path();
    }
}

TEST_F(BrowserClient, theServersPageKeepsItsWholeBridgeUnderItsOwnConnectPolicy)
{
    myApp.host().loadUrl(window(), origin() + "/strict");
    ASSERT_TRUE(pumpUntil([&] {
        // Path and state are read together, since the start page is already complete: it gives
        // "/pagecomplete", which must not end the wait.
        const Result<JsValue> state = myApp.host().evaluate(window(), "location.pathname + document.readyState", 10s);
        return state && state->stringValue() == "/strictcomplete";
    }));
    std::string names;
    // Builds the quoted names for a script array, so the page is checked against the table itself
    // and functions added later are covered.
    for (const BridgeFunction& f : bridgeFunctionTable()) names += std::string(names.empty() ? "" : ",") + "'" + f.name + "'";
    const Result<JsValue> present =
        myApp.host().evaluate(window(), "[" + names + "].filter(n => typeof window[n] === 'function').length", kPatience);
    ASSERT_TRUE(present);
    EXPECT_EQ(present->intValue(), static_cast<int>(bridgeFunctionTable().size()));

    // Shortens the wait for the booth answer. The setting outlives this test, so it is put back
    // below.
    setViewBoothWaitMilliseconds(100);
    // Set before the script runs, because the answer file has to be there while the page is still
    // inside the call.
    myDispatcher.selectsBooths = true;
    const std::string elsewhere = "http://localhost:" + std::to_string(thePort) + "/shared";
    // The request is synchronous, so a blocked connection throws and is noted as "refused". All
    // the bridge calls around it must still work, including the booth selection, whose answer
    // comes late.
    const JsValue r = runInPage(R"(
        saveURL("https://host");
        const saved = loadURLs();
        deleteURL("https://host");
        saveCredentialForIP(location.origin, "user", "password");
        viewer_openProof("12", 7, "t");
        let reached;
        try { const x = new XMLHttpRequest(); x.open("GET", ")" + elsewhere + R"(", false); x.send(); reached = x.responseText; }
        catch (e) { reached = "refused"; }
        return [saved, loadURLs(), loadCredentialForIP(location.origin), clientVersion(),
                String(calibrator_selectViewBoothModel("JUST Communicator")), reached];)");
    myDispatcher.selectsBooths = false;
    setViewBoothWaitMilliseconds(2000);
    EXPECT_EQ(r, JsValue::fromStrings({"https://host|" + origin(), origin(), "user*password", "5.0.8", "true", "refused"}));
    // The page does not wait for forwarded calls, so this one may arrive after the script has
    // ended. The whole list is searched because the booth selection is recorded there too.
    ASSERT_TRUE(pumpUntil([&] {
        return std::any_of(myDispatcher.messages.begin(), myDispatcher.messages.end(),
                           [](const ProcessMessage& m) { return m.name == "viewer_openProof"; });
    })) << "the forwarded call never came";
}

TEST_F(BrowserClient, forwardedCallsReachTheBrowserSideTyped)
{
    // Script has one number type, yet 5 arrives as an int and 2.5 as a double. The null leaves no
    // entry and the array becomes two.
    runInPage(R"(viewer_openProof(5, 2.5, "a", true, null, ["x", "y"]); return 0;)");
    // The first wait makes sure back() has something to refer to; the second passes over messages
    // that came earlier.
    ASSERT_TRUE(pumpUntil([&] { return !myDispatcher.messages.empty(); }));
    ASSERT_TRUE(pumpUntil([&] { return myDispatcher.messages.back().name == "viewer_openProof"; }));
    const ProcessMessage& m = myDispatcher.messages.back();
    const std::vector<ListValue> expected = {5, 2.5, std::string("a"), true, std::string("x"), std::string("y")};
    EXPECT_EQ(m.args, expected);
}

TEST_F(BrowserClient, viewBoothSelectionKeepsThePageWaitingForTheAnswer)
{
    // Long enough to measure from the page. The script asks for at least 390 ms, which leaves a
    // little room for differences between the clocks.
    setViewBoothWaitMilliseconds(400);
    myDispatcher.selectsBooths = true;
    const JsValue first = runInPage(R"(
        const t0 = performance.now();
        const selected = calibrator_selectViewBoothModel("JUST Communicator");
        return [String(selected), String(performance.now() - t0 >= 390)];)");
    myDispatcher.selectsBooths = false;
    EXPECT_EQ(first, JsValue::fromStrings({"true", "true"}));

    // The dispatcher has stopped writing the file, so the same wait now ends with false.
    const JsValue second = runInPage(R"(return String(calibrator_selectViewBoothModel("none"));)");
    EXPECT_EQ(second.stringValue(), "false");
    setViewBoothWaitMilliseconds(2000);
}

TEST_F(BrowserClient, scriptsPostedFromAWorkerRunInOrder)
{
    // All three scripts are posted before this thread pumps again, so they wait in the queue
    // together. Each one appends its letter, which makes a changed order or a lost script visible
    // in the text.
    std::thread worker([] {
        for (const char* letter : {"a", "b", "c"})
            postExecuteJavaScript(std::string("window.__o = (window.__o || '') + '") + letter + "';");
    });
    worker.join();
    pumpFor(500ms);
    const Result<JsValue> order = myApp.host().evaluate(window(), "window.__o", kPatience);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->stringValue(), "abc");
}

TEST_F(BrowserClient, pagesOfAnotherOriginGetNoBridge)
{
    // The same server and the same document as the start page; the host name alone makes it
    // another origin.
    const std::string other = "http://localhost:" + std::to_string(thePort) + "/page";
    myApp.host().loadUrl(window(), other);
    ASSERT_TRUE(pumpUntil([&] { return myApp.host().mainFrameUrl(window()) == other; }));
    // Leaves time for a bridge that is installed late to show up.
    pumpFor(300ms);
    const Result<JsValue> kinds = myApp.host().evaluate(
        window(), "[typeof window.loadURLs, typeof window.clientVersion, typeof window.viewer_openProof].join()", kPatience);
    ASSERT_TRUE(kinds);
    EXPECT_EQ(kinds->stringValue(), "undefined,undefined,undefined");
}

TEST_F(BrowserClient, framesGetNoBridgeWhateverTheirOrigin)
{
    myApp.host().loadUrl(window(), origin() + "/framed");
    ASSERT_TRUE(pumpUntil([&] { return myApp.host().mainFrameUrl(window()) == origin() + "/framed"; }));
    // Each frame reports once it has loaded.
    ASSERT_TRUE(pumpUntil([&] {
        // The fallback covers a page whose first script has not run yet.
        const Result<JsValue> count = myApp.host().evaluate(window(), "(window.__frames || []).length", 10s);
        return count && count->intValue() >= 2;
    }));
    pumpFor(300ms);
    // The frames may report in either order, so the reports are sorted before they are compared.
    // The first part shows that the page around them does have the bridge.
    const Result<JsValue> seen = myApp.host().evaluate(
        window(), "[typeof window.loadURLs, window.__frames.slice().sort().join(' ')].join(' | ')", kPatience);
    ASSERT_TRUE(seen);
    const std::string port = std::to_string(thePort);
    EXPECT_EQ(seen->stringValue(), "function | 127.0.0.1:" + port + ":undefined:undefined localhost:" + port +
                                       ":undefined:undefined");
}

TEST_F(BrowserClient, splashPageOpensTheSavedServer)
{
    // The fixture's client has to give way to one started without a start address, which is what
    // brings up the splash page.
    myApp.shutdown();
    // The client loads these pages from its application folder, which for the test is an empty new
    // one.
    for (const char* page : {"splash.htm", "error.htm"})
        std::filesystem::copy_file(std::filesystem::path(ORVANE_SHELL_PAGES) / page,
                                   std::filesystem::path(getApplicationFolder()) / page);
    SimpleApp app;
    SimpleApp::Options options;
    options.headless = std::getenv("DISPLAY") == nullptr;
    ASSERT_TRUE(app.OnContextInitialized(options));
    // The splash page takes the address saved in SetUp and adds "/spa".
    const std::string expected = origin() + "/spa";
    const bool opened = [&] {
        // pumpUntil() drives the fixture's app, so this second one needs a loop of its own.
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < end) {
            app.host().doMessageLoopWork();
            if (app.host().mainFrameUrl(app.host().appWindow()) == expected) return true;
            std::this_thread::sleep_for(3ms);
        }
        return false;
    }();
    EXPECT_TRUE(opened) << app.host().mainFrameUrl(app.host().appWindow());
    app.shutdown();
}

TEST_F(BrowserClient, downloadsLandInOrvaneInTheDownloadsFolderWithoutADialog)
{
    const std::filesystem::path file = shellDownloadsFolder() / "Orvane" / "proof sheet.pdf";
    // A file from an earlier run would satisfy the wait below at once.
    std::filesystem::remove(file);
    myApp.host().loadUrl(window(), origin() + "/download");
    // Comparing the whole content keeps a partly written file from counting.
    EXPECT_TRUE(pumpUntil([&] { return test::readFile(file) == "%PDF-1.4 demo"; })) << file;
}

TEST_F(BrowserClient, mailtoLinksGoToTheSystemAndThePageStays)
{
    std::vector<std::string> opened;
    // Replaces the system's opener so that no mail program starts. It refers to the local list, so
    // it has to be taken out again before the test returns.
    setSystemOpener([&opened](const std::string& link) { opened.push_back(link); return true; });
    myApp.host().executeJavaScript(window(), R"(
        const a = document.createElement("a");
        a.href = "mailto:proofs@example.com/?subject=Proof";
        a.textContent = "mail";
        document.body.appendChild(a);
        a.click();)");
    EXPECT_TRUE(pumpUntil([&] { return !opened.empty(); }));
    pumpFor(300ms);
    setSystemOpener({});
    // The link arrives once, without the slash that stood before the question mark.
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:proofs@example.com?subject=Proof"}));
    EXPECT_EQ(myApp.host().mainFrameUrl(window()), origin() + "/page");
}

TEST_F(BrowserClient, printingOpensItsOwnWindowThatIsNoClientBrowser)
{
    const ShellBrowserRef current = theFacade().browser();
    ASSERT_TRUE(current);
    // Here print() is the bridge's function, which takes the markup to print as its argument.
    runInPage(R"(print("<html><body><p>proof sheet</p></body></html>"); return 0;)");
    const std::string sheet = "<html><body><p>proof sheet</p></body></html>";
    EXPECT_TRUE(pumpUntil([&] { return test::readFile(shellClientFolder() / "print_temp.htm") == sheet; }));
    // Gives the print window time to open. It must not become the current browser, add to the
    // handler's count or lead to a request to quit.
    pumpFor(1500ms);
    EXPECT_EQ(theFacade().browser(), current);
    EXPECT_EQ(myApp.handler().browserCount(), 1u);
    EXPECT_FALSE(isQuitRequested());
}

TEST_F(BrowserClient, webSecurityStaysOnAndTheSandboxIsOffOnlyForRoot)
{
    const std::vector<std::string>& args = myApp.host().launchArguments();
    auto has = [&](const std::string& text) { return std::find(args.begin(), args.end(), text) != args.end(); };
    EXPECT_TRUE(has("--disable-site-isolation-trials"));
    EXPECT_FALSE(has("--disable-web-security"));
    // Compared both ways: chromium does not start as root with its sandbox on, and for other users
    // the sandbox has to stay.
    EXPECT_EQ(has("--no-sandbox"), ::geteuid() == 0);
    // Looks for a prefix, since the switch would normally carry a port number after it.
    for (const std::string& arg : args) EXPECT_EQ(arg.find("--remote-debugging-port"), std::string::npos) << arg;
}

TEST_F(BrowserClient, aFailedLoadShowsTheErrorPage)
{
    // Names under .invalid are reserved and do not resolve, so the load fails without depending on
    // a real host.
    myApp.host().loadUrl(window(), "http://no-such-host.invalid/");
    // The error page is loaded as a data address, so the window's address no longer names the page
    // that failed; the text has to name it.
    ASSERT_TRUE(pumpUntil([&] { return myApp.host().mainFrameUrl(window()).rfind("data:text/html;base64,", 0) == 0; }));
    ASSERT_TRUE(pumpUntil([&] {
        const Result<JsValue> state = myApp.host().evaluate(window(), "document.readyState", 10s);
        return state && state->stringValue() == "complete";
    }));
    const Result<JsValue> text = myApp.host().evaluate(window(), "document.body.innerText", kPatience);
    ASSERT_TRUE(text);
    EXPECT_NE(text->stringValue().find("Failed to load URL http://no-such-host.invalid/ with error"), std::string::npos)
        << text->stringValue();
    EXPECT_NE(text->stringValue().find("(-105)"), std::string::npos) << text->stringValue();
}

TEST_F(BrowserClient, closingTheWindowEndsTheMainLoop)
{
    // This is the last client window, so closing it must set the quit flag that runMainLoop()
    // waits for.
    myApp.host().closeBrowser(window());
    int passes = 0;
    runMainLoop([&] {
        myApp.host().doMessageLoopWork();
        // Ends a loop that would otherwise hang the test. The count then stands above 5000, so the
        // check below fails.
        if (++passes > 5000) setQuitRequested(true);   // about 15 s: give up
    });
    EXPECT_LT(passes, 5000) << "the loop ran on after the window closed";
    EXPECT_FALSE(clientFile("last_position.txt").empty()) << "the placement is saved on close";
}

} // namespace
} // namespace orvane
