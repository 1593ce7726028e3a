// Against the real chromium (headless), with pages from a local HTTP server.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "browser/Browser.h"
#include "browser/TestServer.h"
#include "support/ChildProcess.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// How long a waited-for page load or answer may take on a loaded machine
// (sanitizers, many chromiums at once); a passing run never waits it out.
constexpr auto kPatience = 60s;

// Keeps what the browser reports in order of arrival, so tests can wait for a list to fill and
// then look at its entries. The lists have no lock; tests read them between passes of the message
// loop on the main thread.
struct Recorder : BrowserClient {
    std::vector<BrowserId> created;
    std::vector<BrowserId> closed;
    std::vector<std::string> loaded;
    std::vector<std::string> titles;
    std::vector<LoadError> errors;
    std::vector<DownloadItem> downloadsStarted;
    std::vector<DownloadItem> downloadsDone;
    std::vector<NavigationRequest> navigations;
    std::vector<std::string> console;
    bool gone = false;

    void onAfterCreated(BrowserId id) override { created.push_back(id); }
    void onBeforeClose(BrowserId id, const WindowBounds&) override { closed.push_back(id); }
    void onLoadEnd(BrowserId, const std::string& url) override { loaded.push_back(url); }
    void onTitleChange(BrowserId, const std::string& title) override { titles.push_back(title); }
    void onLoadError(BrowserId, const LoadError& error) override { errors.push_back(error); }
    void onBeforeDownload(BrowserId, const DownloadItem& item) override { downloadsStarted.push_back(item); }
    void onDownloadUpdated(BrowserId, const DownloadItem& item) override
    {
        // Progress reports are dropped, so an entry means the download is over, though not that it
        // succeeded. Tests check the state as well.
        if (item.state != DownloadItem::State::inProgress) downloadsDone.push_back(item);
    }
    void onNavigationRequested(BrowserId, const NavigationRequest& request) override { navigations.push_back(request); }
    void onConsoleMessage(BrowserId, const std::string& level, const std::string& text) override
    {
        // Level and text become one string, so console.warn('careful', 3) is stored as
        // "warning:careful 3".
        console.push_back(level + ":" + text);
    }
    void onBrowserGone() override { gone = true; }
};

// Runs the host's message loop on the calling thread until the predicate holds. The predicate may
// call the host itself, as those using eval do. The result says whether the condition was met, and
// callers that ignore it depend on a later check to fail.
template <class Predicate>
bool pumpUntil(BrowserHost& host, Predicate done, std::chrono::milliseconds timeout = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        host.doMessageLoopWork();
        if (done()) return true;
        std::this_thread::sleep_for(3ms);
    }
    // Asked once more after the deadline, so a condition met during the last sleep still counts,
    // and even a timeout of zero asks once.
    return done();
}

// Each name gets its own fresh profile folder. Two browsers share a profile only when they are
// started from the same options object, as the shared profile test does.
LaunchOptions testOptions(const std::string& name)
{
    LaunchOptions options;
    options.userDataDir = test::freshDir(name);
    options.headless = true;
    options.startTimeout = kPatience;
    return options;
}

// One chromium for the suite: starting it costs about half a second.
class ChromiumTest : public ::testing::Test {
protected:
    // These outlive the single test, so whatever a test configures on the host stays for the next
    // one. Tests that set a folder or a document script therefore reset it at their end.
    static inline test::TestServer* server = nullptr;
    static inline BrowserHost* host = nullptr;
    static inline std::shared_ptr<Recorder> events;
    static inline std::vector<FunctionCall> calls;
    static inline std::vector<std::string> store;
    // Filled by the handler when a page calls slow(), and used later to send the answer that the
    // blocked page waits for.
    static inline PendingReply pending;

    static void SetUpTestSuite()
    {
        server = new test::TestServer;
        host = new BrowserHost;
        events = std::make_shared<Recorder>();
        // Set before start, so that the creation of the first window is recorded too.
        host->setClient(events);
        // The flag after the name makes a function read-only for pages: an assignment leaves
        // loadURLs a function but replaces clientVersion. The mode decides whether the page waits
        // for a result (sync) or goes on at once (async).
        host->setWindowFunctions({
            {"viewer_x", true, FunctionMode::async},
            {"report", true, FunctionMode::async},
            {"saveURL", true, FunctionMode::async},
            {"loadURLs", true, FunctionMode::sync},
            {"clientVersion", false, FunctionMode::sync},
            {"answers", true, FunctionMode::sync},
            {"slow", true, FunctionMode::sync},
        });
        // Every call is recorded before it is answered, so tests can check both what arrived and
        // in which order. Names without a branch of their own, such as report, just get undefined
        // back.
        host->setWindowFunctionHandler([](const FunctionCall& call) -> JsValue {
            calls.push_back(call);
            if (call.name == "saveURL" && !call.args.empty()) store.push_back(call.args[0].stringValue());
            // Stored only when called with a single argument, so the test passing fourteen of them
            // leaves the store alone.
            if (call.name == "viewer_x" && call.args.size() == 1) store.push_back(call.args[0].stringValue());
            if (call.name == "loadURLs") {
                std::string joined;
                // The separator goes before every entry but the first: "a" and "b" give "a|b", and
                // an empty store gives an empty string.
                for (const std::string& url : store) joined += (joined.empty() ? "" : "|") + url;
                return JsValue::fromString(joined);
            }
            if (call.name == "clientVersion") return JsValue::fromString("5.0.8");
            if (call.name == "answers")
                return JsValue::fromArray({JsValue::fromString("x"), JsValue::fromInt(3), JsValue::fromBool(true),
                                           JsValue::fromDouble(NAN), JsValue::makeNull(), JsValue::fromDouble(2.5)});
            // Once deferred, the answer comes from the reply kept in pending, not from the
            // undefined returned below.
            if (call.name == "slow") pending = call.defer();
            return JsValue();
        });
        // Given with a path on purpose: only the origin counts, as the tests load pages from quite
        // different paths and still find the functions there.
        host->setAllowedOrigins({server->origin() + "/any/path"});
        auto started = host->start(testOptions("chromium"));
        ASSERT_TRUE(started) << started.error().message;
        // The window is not there yet when start returns; it turns up while the loop is pumped.
        // The tests use appWindow() without waiting again.
        ASSERT_TRUE(pumpUntil(*host, [] { return host->appWindow() != kNoBrowser; })) << "no app window";
    }
    static void TearDownTestSuite()
    {
        // The host goes first, so the server is still there for as long as the browser may ask it
        // for something.
        delete host;
        delete server;
        host = nullptr;
        server = nullptr;
        events.reset();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body. If chromium did not start, or ended during
        // an earlier test, each remaining test fails here at once instead of waiting out its
        // timeouts.
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(host->isRunning());
        // Only calls and store are emptied here. The lists in events carry over, so tests clear
        // the ones they use or compare sizes before and after.
        calls.clear();
        store.clear();
    }

    // Loads `url` in the app window and waits for its load event.
    void load(const std::string& url)
    {
        // Without this, an earlier load of the same address would end the wait at once.
        events->loaded.clear();
        host->loadUrl(host->appWindow(), url);
        // A fatal check in a helper leaves only the helper: the failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(pumpUntil(*host, [&] { return !events->loaded.empty() && events->loaded.back() == url; }))
            << "did not load " << url;
    }

    // Serves `script` in a page of the allowed origin (with `headers`: "Name: value\r\n" lines),
    // loads it and waits for its report() call.
    std::vector<JsValue> runInPage(const std::string& script, const std::string& host_ = "127.0.0.1",
                                   const std::string& headers = {})
    {
        // Counted across the whole suite, so each script gets an address of its own and no earlier
        // page can stand in for it.
        static int counter = 0;
        const std::string path = "/page" + std::to_string(++counter) + ".html";
        server->setPage(path, {"<html><head><title>t</title></head><body><script>" + script + "</script></body></html>",
                               "text/html; charset=utf-8", headers});
        load(server->origin(host_) + path);
        // Points into calls, which may move its elements when it grows. That is fine here because
        // nothing is pumped between finding the call and copying its arguments. An earlier report
        // still in calls would end the wait at once, so a test that runs several pages clears
        // calls in between.
        const FunctionCall* report = nullptr;
        pumpUntil(*host, [&] {
            for (const FunctionCall& c : calls)
                if (c.name == "report") report = &c;
            return report != nullptr;
        });
        // Empty after a timeout, but also when report() had no arguments. Callers that need values
        // assert the size before they index.
        return report ? report->args : std::vector<JsValue>{};
    }

    // Evaluates in the app window's main document, not through the page functions, so it also
    // works on pages that have none. A failure is recorded and yields undefined, so polling with
    // it turns every failed evaluation into a test failure.
    JsValue eval(const std::string& expression)
    {
        auto value = host->evaluate(host->appWindow(), expression, kPatience);
        EXPECT_TRUE(value) << value.error().message;
        return value ? value.value() : JsValue();
    }
};

TEST_F(ChromiumTest, startsWithOurSwitchesAndUserAgent)
{
    const std::vector<std::string>& args = host->launchArguments();
    // Compares only the beginning, so a switch that carries a value, such as "--user-data-dir=",
    // is found as well.
    const auto has = [&](const std::string& prefix) {
        return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("--remote-debugging-pipe"));
    EXPECT_FALSE(has("--remote-debugging-port"));
    // The switch has to be there exactly when the tests run as root, and must be absent for any
    // other user.
    EXPECT_EQ(has("--no-sandbox"), ::geteuid() == 0);
    EXPECT_FALSE(has("--disable-web-security"));
    EXPECT_TRUE(has("--user-data-dir="));

    // What chromium itself was given, not just what we meant to give it.
    const std::string text = test::procFile("/proc/" + std::to_string(host->processId()) + "/cmdline");
    EXPECT_NE(text.find("--remote-debugging-pipe"), std::string::npos);
    EXPECT_NE(text.find("--disable-quic"), std::string::npos);

    server->setPage("/blank.html", "<html><body>blank</body></html>");
    load(server->origin() + "/blank.html");
    EXPECT_EQ(eval("navigator.userAgent").stringValue(), "Orvane Client");
    EXPECT_EQ(eval("1 + 2").intValue(), 3);
}

TEST_F(ChromiumTest, argumentsReachNativeTyped)
{
    runInPage(R"(viewer_x(5, 2.5, "a", true, null, ["x", "y"], 2.0, -0, 2147483648, NaN, undefined, {}, function () {},
                          "\ud800x");
                 report();)");
    const FunctionCall* call = nullptr;
    for (const FunctionCall& c : calls)
        if (c.name == "viewer_x") call = &c;
    ASSERT_NE(call, nullptr);
    EXPECT_FALSE(call->synchronous);
    EXPECT_EQ(call->frameUrl.rfind(server->origin(), 0), 0u) << call->frameUrl;
    const std::vector<JsValue>& a = call->args;
    // null, undefined, the object and the function each keep their place, so none of the fourteen
    // may be dropped on the way.
    ASSERT_EQ(a.size(), 14u);
    EXPECT_EQ(a[0], JsValue::fromInt(5));
    EXPECT_EQ(a[1], JsValue::fromDouble(2.5));
    EXPECT_EQ(a[2], JsValue::fromString("a"));
    EXPECT_EQ(a[3], JsValue::fromBool(true));
    EXPECT_TRUE(a[4].isNull());
    EXPECT_EQ(a[5], JsValue::fromStrings({"x", "y"}));
    EXPECT_EQ(a[6], JsValue::fromInt(2)) << "2.0 is an Int32 to V8";
    EXPECT_EQ(a[7].type(), JsValue::Type::number) << "-0 is not an Int32";
    EXPECT_EQ(a[8], JsValue::fromDouble(2147483648.0)) << "outside 32 bits";
    // NaN equals nothing, itself included, so it cannot be compared like its neighbours.
    EXPECT_TRUE(a[9].isNumber() && std::isnan(a[9].doubleValue()));
    EXPECT_TRUE(a[10].isUndefined());
    EXPECT_EQ(a[11].type(), JsValue::Type::object);
    EXPECT_EQ(a[12].type(), JsValue::Type::function);
    EXPECT_EQ(a[13].stringValue(), "\xEF\xBF\xBDx") << "a lone surrogate becomes U+FFFD";
}

TEST_F(ChromiumTest, largePayloadsCrossWhole)
{
    // 2 MiB each way: a widget's data list or a page call can be that large.
    const std::vector<JsValue> report = runInPage(R"(
        var big = new Array(2 * 1024 * 1024 + 1).join("x") + "\u00e9";
        viewer_x(big);
        var back = loadURLs();
        report(back.length, back.slice(-2));)");
    const FunctionCall* call = nullptr;
    for (const FunctionCall& c : calls)
        if (c.name == "viewer_x") call = &c;
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->args.size(), 1u);
    // Joining 2097153 empty slots with "x" gives 2097152 letters. The accented letter adds two
    // bytes in UTF-8, making 2097154.
    EXPECT_EQ(call->args[0].stringValue().size(), 2u * 1024 * 1024 + 2) << "UTF-8 of the last character is 2 bytes";
    // Starts at the last "x", index 2097151, so a cut or a shift at the very end would show.
    EXPECT_EQ(call->args[0].stringValue().substr(2u * 1024 * 1024 - 1), "x\xC3\xA9");
    ASSERT_EQ(report.size(), 2u);
    // JavaScript counts UTF-16 units, in which the accented letter is one: 2097153 here against
    // 2097154 bytes on the native side.
    EXPECT_EQ(report[0].intValue(), 2 * 1024 * 1024 + 1);
    EXPECT_EQ(report[1].stringValue(), "x\xC3\xA9");
}

TEST_F(ChromiumTest, syncCallAnswersInTheSameTurnAfterEarlierAsyncCalls)
{
    const std::vector<JsValue> report = runInPage(R"(
        saveURL("https://host");
        saveURL("HTTPS://WWW.Host/x");
        var seen = loadURLs();
        report(seen, typeof seen, clientVersion());)");
    ASSERT_EQ(report.size(), 3u);
    // Both addresses are in the answer, so the two async calls were handled before the sync one,
    // although the page never gave up its turn in between.
    EXPECT_EQ(report[0].stringValue(), "https://host|HTTPS://WWW.Host/x");
    EXPECT_EQ(report[1].stringValue(), "string");
    EXPECT_EQ(report[2].stringValue(), "5.0.8");
    ASSERT_GE(calls.size(), 3u);
    // Entries 0 and 1 are the two saveURL calls, which puts loadURLs at index 2.
    EXPECT_TRUE(calls[2].synchronous);
    EXPECT_EQ(calls[2].name, "loadURLs");
}

TEST_F(ChromiumTest, syncAnswersKeepTheirTypes)
{
    const std::vector<JsValue> report = runInPage(R"(
        var v = answers();
        report(Array.isArray(v), v[0], v[1], v[2], isNaN(v[3]) && typeof v[3] === "number", v[4] === null, v[5]);)");
    // The seven values are the array check, three elements passed on as they are, the NaN and null
    // checks made in the page, and the last element. The NaN check needs the typeof too, because
    // isNaN(undefined) is also true.
    ASSERT_EQ(report.size(), 7u);
    EXPECT_TRUE(report[0].boolValue());
    EXPECT_EQ(report[1], JsValue::fromString("x"));
    EXPECT_EQ(report[2], JsValue::fromInt(3));
    EXPECT_EQ(report[3], JsValue::fromBool(true));
    EXPECT_TRUE(report[4].boolValue());
    EXPECT_TRUE(report[5].boolValue());
    EXPECT_EQ(report[6], JsValue::fromDouble(2.5));
}

TEST_F(ChromiumTest, deferredAnswerKeepsThePageWaiting)
{
    // Drops a reply left from before, so that what is sent below can only answer this page's
    // slow().
    pending = PendingReply();
    std::atomic<bool> posted{false};
    // Answered from the main thread later, while the page is still blocked in slow().
    std::thread worker([&] {
        // The sleep starts before the page is even served. It has to outlast the load, because the
        // page's slow() must have filled pending by the time the task sends.
        std::this_thread::sleep_for(1500ms);
        // The worker only posts; the task itself runs on the main thread while runInPage pumps,
        // the same thread on which the handler set pending.
        host->postTask([] { pending.send(JsValue::fromString("late")); });
        posted = true;
    });
    const std::vector<JsValue> report = runInPage("var t = Date.now(); var r = slow(); report(r, Date.now() - t);");
    // A thread that is still joinable when destroyed ends the program, so the join comes before
    // the assertions that may leave the test.
    worker.join();
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0].stringValue(), "late");
    // The page's clock starts only at slow(), later than the worker's 1500 ms, so the limit leaves
    // 500 ms for serving and loading the page.
    EXPECT_GE(report[1].doubleValue(), 1000.0);
}

TEST_F(ChromiumTest, readOnlyFunctionsStayWritableOnesMayBeReplaced)
{
    const std::vector<JsValue> report = runInPage(R"(
        window.loadURLs = 1;
        window.clientVersion = 1;
        report(typeof loadURLs, typeof clientVersion, typeof window.__ovBridge);)");
    ASSERT_EQ(report.size(), 3u);
    // The page's script is not in strict mode, so assigning to a read-only function is ignored
    // without an exception and the script carries on.
    EXPECT_EQ(report[0].stringValue(), "function");
    EXPECT_EQ(report[1].stringValue(), "number");
    EXPECT_EQ(report[2].stringValue(), "undefined") << "the raw binding stays hidden";
}

TEST_F(ChromiumTest, documentScriptRunsBeforeThePagesOwnInAllowedDocumentsOnly)
{
    // Joins two findings into one string: "function" if viewer_x was already there, and "true" if
    // no script element had been parsed yet. Hence "functiontrue".
    host->setDocumentScript("window.seenFirst = typeof viewer_x + (document.scripts.length === 0);");
    const std::vector<JsValue> report = runInPage("report(window.seenFirst);");
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].stringValue(), "functiontrue");

    server->setPage("/plain.html", "<html><body>plain</body></html>");
    load(server->origin("localhost") + "/plain.html");
    EXPECT_EQ(eval("typeof window.seenFirst").stringValue(), "undefined");
    // The host is shared, so the script would otherwise run in the pages of later tests too.
    host->setDocumentScript({});
}

TEST_F(ChromiumTest, otherOriginsAndSubframesGetNoFunctions)
{
    // localhost reaches the same server but is another origin.
    const std::string other = server->origin("localhost");
    server->setPage("/other.html", "<html><body>other</body></html>");
    load(other + "/other.html");
    // typeof on an undeclared name gives "undefined" instead of throwing, so the four answers can
    // be joined and compared at once.
    EXPECT_EQ(eval("typeof viewer_x + typeof loadURLs + typeof __ovBridge + typeof __ovTitle").stringValue(),
              "undefinedundefinedundefinedundefined");

    // A subframe of the allowed origin itself gets nothing either.
    server->setPage("/framed.html", "<html><body><iframe src='/other.html'></iframe></body></html>");
    load(server->origin() + "/framed.html");
    pumpUntil(*host, [&] { return eval("frames.length === 1 && frames[0].document.readyState === 'complete'").boolValue(); });
    // The main document does have its functions here, so their absence in the frame below is not
    // just a bridge missing altogether.
    EXPECT_EQ(eval("typeof viewer_x").stringValue(), "function");
    EXPECT_EQ(eval("typeof frames[0].viewer_x + typeof frames[0].__ovBridge").stringValue(), "undefinedundefined");
}

// A sync call made by hand, without the functions: only the allowed main frame
// calling its own origin is answered. The rest is refused before it leaves the
// browser (a server would answer 404), and the handler never sees it.
TEST_F(ChromiumTest, theReservedPathAnswersOnlyTheAllowedMainFrameAtItsOwnOrigin)
{
    const std::string allowed = server->origin();
    const std::string other = server->origin("localhost");
    const std::string path = std::string(kBridgePath) + "loadURLs";
    server->setPage("/plain.html", "<html><body>plain</body></html>");
    server->setPage("/framed.html", "<html><body><iframe src='/plain.html'></iframe></body></html>");
    // One attempt: the page that is loaded, the address it calls, whether the call is made from
    // its first frame, what the script should see, and whether the handler should be reached.
    struct Row {
        std::string page;
        std::string url;
        bool inSubframe;
        const char* expected;
        bool handled;
    };
    const Row rows[] = {
        {other + "/plain.html", std::string(kBridgeUrlPrefix) + "loadURLs", false, "refused", false},
        {other + "/plain.html", other + path, false, "refused", false},
        {other + "/plain.html", allowed + path, false, "refused", false},
        {allowed + "/plain.html", other + path, false, "refused", false},
        // The reserved host is for our local pages only.
        {allowed + "/plain.html", std::string(kBridgeUrlPrefix) + "loadURLs", false, "refused", false},
        {allowed + "/framed.html", allowed + path, true, "refused", false},
        // Only the path is reserved: a request that merely names it goes to its server.
        {allowed + "/plain.html", allowed + "/plain.html?next=" + path, false, "answered 200", false},
        {allowed + "/plain.html", allowed + path, false, "answered 200", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page + " -> " + row.url + (row.inSubframe ? " from its subframe" : ""));
        load(row.page);
        if (row.inSubframe) {
            ASSERT_TRUE(pumpUntil(*host, [&] {
                return eval("frames.length === 1 && frames[0].document.readyState === 'complete'").boolValue();
            }));
        }
        // Cleared after the load and just before the attempt, so the count below covers this one
        // request.
        calls.clear();
        // The constructor is taken from the chosen window, so the request counts as made by that
        // frame. With a synchronous request a network failure throws, giving "refused", while any
        // HTTP answer gives "answered" and its status. A 404 from the server would therefore show
        // up as "answered 404".
        const JsValue result = eval(R"((function (w, url) {
              try {
                var x = new w.XMLHttpRequest();
                x.open("POST", url, false);
                x.send(JSON.stringify({f: "loadURLs", a: [], q: 0, d: "x", s: true}));
                return "answered " + x.status;
              } catch (e) { return "refused"; }
            }))" + std::string(row.inSubframe ? "(frames[0], " : "(window, ") + "\"" + row.url + "\")");
        EXPECT_EQ(result.stringValue(), row.expected);
        EXPECT_EQ(calls.size(), row.handled ? 1u : 0u);
    }
}

// Pages of a second origin keep their own script policy wherever the client shows them.
TEST_F(ChromiumTest, aSecondOriginsScriptPolicyHoldsInTheWindowInFramesAndInNewWindows)
{
    const std::string other = server->origin("localhost");
    // The same page with and without the policy: the one without shows that the probe can see a run.
    const std::string body = "<html><body><script>window.ran = true; parent.postMessage(location.pathname, '*');</script></body></html>";
    server->setPage("/locked.html", {body, "text/html; charset=utf-8", "Content-Security-Policy: script-src 'none'\r\n"});
    server->setPage("/open.html", body);

    load(other + "/locked.html");
    EXPECT_EQ(eval("typeof window.ran").stringValue(), "undefined") << "in the client's window";
    load(other + "/open.html");
    EXPECT_EQ(eval("typeof window.ran").stringValue(), "boolean");

    // The page may not look into frames of another origin, so a script that runs there announces
    // itself by a message with its path, and the page collects what it hears.
    server->setPage("/frames.html", "<html><body><script>window.heard = [];"
                                    "addEventListener('message', function (e) { heard.push(e.data); });</script>"
                                    "<iframe src='" + other + "/locked.html'></iframe>"
                                    "<iframe src='" + other + "/open.html'></iframe></body></html>");
    load(server->origin() + "/frames.html");
    ASSERT_TRUE(pumpUntil(*host, [&] { return eval("heard.indexOf('/open.html') >= 0").boolValue(); }))
        << "the frame without a policy never reported";
    // The predicate never holds, so this simply pumps for 300 ms. A message from the locked frame
    // that comes later than the open one's still lands in heard before the check.
    pumpUntil(*host, [] { return false; }, 300ms);
    EXPECT_EQ(eval("heard.join()").stringValue(), "/open.html") << "in a frame of the proof server's page";

    const std::size_t before = events->created.size();
    host->printUrl(other + "/locked.html");
    ASSERT_TRUE(pumpUntil(*host, [&] { return events->created.size() > before; }));
    const BrowserId window = events->created.back();
    // Both conditions are needed: "complete" alone could come from a document shown before the
    // wanted one. An evaluation may also fail while the window is loading, so its state is tested
    // before it is read.
    ASSERT_TRUE(pumpUntil(*host, [&] {
        auto state = host->evaluate(window, "document.readyState", kPatience);
        return host->mainFrameUrl(window) == other + "/locked.html" && state && state->stringValue() == "complete";
    }));
    auto ran = host->evaluate(window, "typeof window.ran", kPatience);
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->stringValue(), "undefined") << "in a window of its own";
    host->closeBrowser(window);
    // Later tests expect the app window to be the only one, so this waits until the closed one is
    // really off the list.
    ASSERT_TRUE(pumpUntil(*host, [&] { return host->browsers().size() == 1; }));
}

// The proof server's page keeps its whole bridge under its own connect policy,
// and the policy keeps holding for everything else the page connects to.
TEST_F(ChromiumTest, theBridgeWorksUnderThePagesOwnConnectPolicy)
{
    // The header lets any origin read the answer, so when a page cannot reach it, the page's own
    // policy is what stopped it.
    server->setPage("/shared.txt", {"shared", "text/plain", "Access-Control-Allow-Origin: *\r\n"});
    const std::string elsewhere = server->origin("localhost") + "/shared.txt";
    struct Row {
        const char* policy;
        bool elsewhereReached;
    };
    // Without a connect-src, default-src governs connections as well. The inline permission is
    // needed wherever default-src applies to scripts, since the test's own script is inline.
    const Row rows[] = {
        {"", true},
        {"connect-src 'self'", false},
        {"default-src 'self' 'unsafe-inline'", false},
        {"default-src 'none'; script-src 'unsafe-inline'; connect-src 'self'", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.policy);
        calls.clear();
        store.clear();
        // An empty policy gives no header line at all, which is the case without any restriction.
        const std::string header = *row.policy ? std::string("Content-Security-Policy: ") + row.policy + "\r\n" : "";
        const std::vector<JsValue> report = runInPage(
            "saveURL('https://host');"
            "var seen = loadURLs(), version = clientVersion(), reached;"
            "try { var x = new XMLHttpRequest(); x.open('GET', '" + elsewhere + "', false); x.send();"
            "  reached = x.responseText === 'shared'; } catch (e) { reached = false; }"
            "report(seen, version, reached);",
            "127.0.0.1", header);
        ASSERT_EQ(report.size(), 3u) << "the page's async calls never came";
        EXPECT_EQ(report[0].stringValue(), "https://host") << "sync answer after an async call";
        EXPECT_EQ(report[1].stringValue(), "5.0.8");
        EXPECT_EQ(report[2].boolValue(), row.elsewhereReached) << "the page's own policy";
    }
}

TEST_F(ChromiumTest, theLatestOfQuickConfigurationChangesHolds)
{
    // Three changes in one pass: only the last list may hold for the next document.
    host->setAllowedOrigins({server->origin("localhost")});
    host->setAllowedOrigins({});
    // This is also the origin the suite was set up with, so the tests that follow find their usual
    // state again.
    host->setAllowedOrigins({server->origin()});
    server->setPage("/again.html", "<html><body>again</body></html>");
    load(server->origin() + "/again.html");
    // The two checks tell the lists apart: the first list would give the functions to localhost
    // instead, and the second to neither page.
    EXPECT_EQ(eval("typeof viewer_x").stringValue(), "function");
    load(server->origin("localhost") + "/again.html");
    EXPECT_EQ(eval("typeof viewer_x").stringValue(), "undefined");
}

TEST_F(ChromiumTest, localPagesInsideTheFolderOnly)
{
    const auto inside = test::freshDir("pages");
    const auto outside = test::freshDir("elsewhere");
    // Both files have the same name, so only the folder can make the difference.
    test::writeFile(inside / "splash.htm", "<html><body>ours</body></html>");
    test::writeFile(outside / "splash.htm", "<html><body>not ours</body></html>");
    host->setLocalPagesFolder(inside);

    load("file://" + (inside / "splash.htm").string());
    EXPECT_EQ(eval("typeof viewer_x").stringValue(), "function");
    load("file://" + (outside / "splash.htm").string());
    EXPECT_EQ(eval("typeof viewer_x").stringValue(), "undefined");
    host->setLocalPagesFolder({});
}

TEST_F(ChromiumTest, tasksFromAWorkerRunInPostingOrder)
{
    server->setPage("/blank.html", "<html><body>blank</body></html>");
    load(server->origin() + "/blank.html");
    // Only the posted tasks add to this, and they run on the main thread, so it needs no lock.
    // They hold a reference to it, so the test has to see all 50 run before it leaves.
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            host->postTask([&ran, i] {
                ran.push_back(i);
                host->executeJavaScript(host->appWindow(),
                                        "window.seq = (window.seq || '') + '" + std::string(1, char('a' + i % 26)) + "';");
            });
        }
    });
    // Nothing is pumped until the worker has finished, so all 50 tasks are waiting in the queue
    // before the first one runs.
    worker.join();
    ASSERT_TRUE(pumpUntil(*host, [&] { return ran.size() == 50; }));
    for (int i = 0; i < 50; ++i) ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
    std::string expected;
    // The letters start again after 26, so the text runs from a to z and then from a to x (49 % 26
    // is 23). It shows that the scripts reached the page in order too, not just the tasks.
    for (int i = 0; i < 50; ++i) expected += char('a' + i % 26);
    EXPECT_EQ(eval("window.seq").stringValue(), expected);
}

TEST_F(ChromiumTest, loadErrorsCarryChromiumsNetErrorNumber)
{
    struct Row {
        const char* url;
        int code;
    };
    // A port that was free a moment ago: nothing listens there.
    int closedPort = 0;
    {
        // The server picks a port and gives it up at the end of the block.
        test::TestServer probe;
        closedPort = probe.port();
    }
    // The first row keeps a pointer into this string, so it has to stay alive and unchanged for
    // the whole loop.
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    // In chromium's list of net errors, -102 is a refused connection and -105 a name that could
    // not be resolved.
    const Row rows[] = {
        {refused.c_str(), -102},
        {"http://no-such-host.invalid/", -105},   // .invalid never resolves
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        // Makes front() the error of this row and not of the one before.
        events->errors.clear();
        host->loadUrl(host->appWindow(), row.url);
        ASSERT_TRUE(pumpUntil(*host, [&] { return !events->errors.empty(); }));
        EXPECT_EQ(events->errors.front().errorCode, row.code) << events->errors.front().errorText;
        EXPECT_TRUE(events->errors.front().isMainFrame);
        EXPECT_EQ(events->errors.front().url, row.url);
    }
}

TEST_F(ChromiumTest, navigationRequestsAndConsoleMessagesAreReported)
{
    server->setPage("/target.html", "<html><body>target</body></html>");
    events->navigations.clear();
    events->console.clear();
    // The two literals form one script. The page leaves only 50 ms after its load event, so that
    // the load runInPage waits for can be reported before the address changes.
    runInPage("console.warn('careful', 3); report();"
              "addEventListener('load', function () { setTimeout(function () { location.href = '/target.html'; }, 50); });");
    ASSERT_TRUE(pumpUntil(*host, [&] { return !events->navigations.empty(); }));
    // The list was cleared before the test page was loaded, so having the target at index 0 also
    // shows that the host's own loadUrl is not reported as a request.
    EXPECT_EQ(events->navigations[0].url, server->origin() + "/target.html");
    EXPECT_TRUE(events->navigations[0].isMainFrame);
    EXPECT_FALSE(events->navigations[0].reason.empty());
    ASSERT_TRUE(pumpUntil(*host, [&] { return !events->console.empty(); }));
    EXPECT_EQ(events->console[0], "warning:careful 3");
}

TEST_F(ChromiumTest, titleChangesAndPrintingToPdf)
{
    server->setPage("/titled.html", "<html><head><title>Proof list</title></head><body>x</body></html>");
    events->titles.clear();
    load(server->origin() + "/titled.html");
    // Looks through all the titles, because other changes may be reported before or after the
    // wanted one.
    ASSERT_TRUE(pumpUntil(*host, [&] {
        return std::find(events->titles.begin(), events->titles.end(), "Proof list") != events->titles.end();
    }));
    EXPECT_EQ(host->title(host->appWindow()), "Proof list");

    auto pdf = host->printToPdf(host->appWindow(), kPatience);
    ASSERT_TRUE(pdf) << pdf.error().message;
    // Every PDF file starts with these characters, so this tells a real document from an empty or
    // foreign result.
    EXPECT_EQ(pdf->substr(0, 5), "%PDF-");
}

TEST_F(ChromiumTest, printingOpensTheDocumentInAWindowOfItsOwn)
{
    const auto folder = test::freshDir("print");
    test::writeFile(folder / "print_temp.htm", "<html><head><title>To print</title></head><body>p</body></html>");
    const std::string url = "file://" + (folder / "print_temp.htm").string();
    const std::size_t before = events->created.size();
    events->loaded.clear();
    host->printUrl(url);
    ASSERT_TRUE(pumpUntil(*host, [&] { return events->created.size() > before; }));
    const BrowserId printing = events->created.back();
    EXPECT_NE(printing, host->appWindow());
    // The window is reported before its document is in place; evaluating earlier could ask the
    // wrong page.
    ASSERT_TRUE(pumpUntil(*host, [&] { return host->mainFrameUrl(printing) == url; }));
    auto functions = host->evaluate(printing, "typeof viewer_x", kPatience);
    ASSERT_TRUE(functions);
    EXPECT_EQ(functions->stringValue(), "undefined") << "a page outside our folders gets no bridge";

    host->closeBrowser(printing);
    ASSERT_TRUE(pumpUntil(*host, [&] {
        return std::find(events->closed.begin(), events->closed.end(), printing) != events->closed.end();
    }));
    EXPECT_EQ(host->browsers(), std::vector<BrowserId>{host->appWindow()});
    EXPECT_TRUE(host->isRunning()) << "closing a second window leaves the browser";

    // The cache and window requests go through while pages keep working.
    host->clearCache();
    host->showWindow(host->appWindow(), true);
    // Neither request above returns a result to check, so a page that still answers is the proof
    // that they did no harm.
    EXPECT_EQ(eval("6 * 7").intValue(), 42);
}

TEST_F(ChromiumTest, downloadsGoToTheFolder)
{
    const auto folder = test::freshDir("downloads");
    host->setDownloadFolder(folder);
    // The attachment header turns the navigation into a download. No page loads, which is why the
    // test calls loadUrl directly and not load(), which would wait for a load event.
    server->setPage("/get", {"report body", "application/octet-stream",
                             "Content-Disposition: attachment; filename=\"report.txt\"\r\n"});
    events->downloadsStarted.clear();
    events->downloadsDone.clear();
    host->loadUrl(host->appWindow(), server->origin() + "/get");
    ASSERT_TRUE(pumpUntil(*host, [&] { return !events->downloadsDone.empty(); }));
    ASSERT_EQ(events->downloadsStarted.size(), 1u);
    EXPECT_EQ(events->downloadsStarted[0].suggestedName, "report.txt");
    EXPECT_EQ(events->downloadsStarted[0].fullPath, folder / "report.txt");
    EXPECT_EQ(events->downloadsDone[0].state, DownloadItem::State::completed);
    EXPECT_EQ(test::readFile(folder / "report.txt"), "report body");
    // Takes the folder back for the tests that follow, as the host is shared.
    host->setDownloadFolder({});
}

TEST_F(ChromiumTest, windowBoundsRoundTrip)
{
    auto first = host->getWindowBounds(host->appWindow());
    ASSERT_TRUE(first) << first.error().message;
    // testOptions asks for no placement, so this is the size a window gets by default.
    EXPECT_EQ(first->rect.width, 1100);
    EXPECT_EQ(first->rect.height, 750);
    host->setWindowBounds(host->appWindow(), {{40, 30, 900, 700}, WindowState::normal});
    WindowRect seen;
    // The change takes effect some time after the call, so the bounds are read again until they
    // match. The result is not checked here, because the comparison below prints the last bounds
    // seen if they never do.
    pumpUntil(*host, [&] {
        auto now = host->getWindowBounds(host->appWindow());
        if (now) seen = now->rect;
        return seen == WindowRect{40, 30, 900, 700};
    });
    // The extra parentheses keep the preprocessor from splitting the braces into several macro
    // arguments.
    EXPECT_EQ(seen, (WindowRect{40, 30, 900, 700}));
}

// Its own chromium: closing the last window ends it.
TEST(ChromiumLife, closingTheWindowEndsTheBrowser)
{
    BrowserHost host;
    auto events = std::make_shared<Recorder>();
    host.setClient(events);
    LaunchOptions options = testOptions("closing");
    options.placement = {false, 60, 40, 1000, 700};
    // Headed when a display is there (xvfb-run), as the program runs.
    options.headless = std::getenv("DISPLAY") == nullptr;
    auto started = host.start(options);
    ASSERT_TRUE(started) << started.error().message;
    ASSERT_TRUE(pumpUntil(host, [&] { return host.appWindow() != kNoBrowser; }));
    const BrowserId app = host.appWindow();
    EXPECT_EQ(events->created, std::vector<BrowserId>{app});
    // Taken while the browser runs, because it is needed after shutdown to look for the process.
    const int pid = host.processId();
    auto bounds = host.getWindowBounds(app);
    ASSERT_TRUE(bounds) << bounds.error().message;
    EXPECT_EQ(bounds->rect.width, 1000);
    EXPECT_EQ(bounds->rect.height, 700);

    host.closeBrowser(app);
    ASSERT_TRUE(pumpUntil(host, [&] { return !events->closed.empty(); }));
    EXPECT_EQ(events->closed, std::vector<BrowserId>{app});
    EXPECT_EQ(host.appWindow(), kNoBrowser);
    // Only with a display must chromium end by itself after its last window. Without one,
    // shutdown() below has to end it.
    if (!options.headless) {
        ASSERT_TRUE(pumpUntil(host, [&] { return events->gone; })) << "chromium stayed after its last window";
        EXPECT_FALSE(host.isRunning());
    }
    host.shutdown();
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // has waited for still counts as existing, so shutdown has to collect it too.
    EXPECT_NE(::kill(pid, 0), 0) << "chromium still runs after shutdown";
}

TEST(ChromiumLife, aSecondChromiumOnTheSameProfileFailsCleanly)
{
    BrowserHost first;
    LaunchOptions options = testOptions("shared-profile");
    ASSERT_TRUE(first.start(options));
    BrowserHost second;
    // The same options object, and so the same profile folder. Calling testOptions again would ask
    // for a fresh one.
    auto started = second.start(options);
    ASSERT_FALSE(started) << "the second chromium hands over to the first and ends";
    EXPECT_EQ(started.error().code, Errc::deviceLost);
    EXPECT_FALSE(second.isRunning());
    // The failed start must not take down the browser that already holds the profile.
    EXPECT_TRUE(first.isRunning());
}

// Page addresses may carry login tickets: with keepHistory off, chromium's
// history databases never get them, while its other settings stay as they were.
TEST(ChromiumLife, theProfileKeepsNoHistoryOfTheAddressesVisitedUnlessAskedTo)
{
    namespace fs = std::filesystem;
    test::TestServer server;
    server.setPage("/visit.html", "<!DOCTYPE html><title>visit</title><p>visit</p>");
    auto readAll = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The history databases (and their journals) holding the marker.
    auto historyHolding = [&](const fs::path& profile, const std::string& marker) {
        // The walk reports errors through a code and not by exceptions, because chromium may
        // create and delete files meanwhile. A profile that cannot be read just gives an empty
        // list.
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(profile, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string name = fs::relative(it->path(), profile).string();
            // Matches by beginning, so "Default/History-journal" is included along with
            // "Default/History".
            const bool history = name.rfind("Default/History", 0) == 0 || name.rfind("Default/Top Sites", 0) == 0;
            if (history && it->is_regular_file(ec) && readAll(it->path()).find(marker) != std::string::npos)
                found.push_back(name);
        }
        return found;
    };
    // The run with history comes first and shows that a visit can be found at all; without it,
    // finding nothing in the second run would prove little.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "history kept" : "no history");
        LaunchOptions options = testOptions(keep ? "history-kept" : "no-history");
        options.keepHistory = keep;
        // Chromium has not run on this profile yet, so the folder must be made before settings can
        // be put into it. The "orvane_test" entry stands for any unrelated setting that has to
        // survive.
        fs::create_directories(options.userDataDir / "Default");
        test::writeFile(options.userDataDir / "Default" / "Preferences", R"({"orvane_test":{"kept":7},"history":{}})");
        BrowserHost host;
        auto events = std::make_shared<Recorder>();
        host.setClient(events);
        ASSERT_TRUE(host.start(options));
        ASSERT_TRUE(pumpUntil(host, [&] { return host.appWindow() != kNoBrowser; }));
        // The letter and the process number make the text unlike that of the other run or of
        // another test process, so a match can only come from this visit.
        const std::string marker = std::string("ticket") + (keep ? "K" : "N") + std::to_string(::getpid());
        const std::string url = server.origin() + "/visit.html?securityTicket=" + marker;
        host.loadUrl(host.appWindow(), url);
        ASSERT_TRUE(pumpUntil(host, [&] { return !events->loaded.empty() && events->loaded.back() == url; }));
        if (keep) {
            // Shows the check below can see a visit: chromium writes it within seconds.
            EXPECT_TRUE(pumpUntil(host, [&] { return !historyHolding(options.userDataDir, marker).empty(); }, 30s))
                << "chromium kept no history even when asked to";
        }
        host.shutdown();   // a clean close: chromium writes out what it holds
        const std::vector<std::string> found = historyHolding(options.userDataDir, marker);
        EXPECT_EQ(found.empty(), !keep) << (found.empty() ? std::string() : found[0]);
        const std::string prefs = readAll(options.userDataDir / "Default" / "Preferences");
        EXPECT_NE(prefs.find("\"orvane_test\""), std::string::npos) << "other settings stay";
        // A plain text search, so it relies on the file being written without spaces. The entry
        // must be present when history is off and absent when it is kept.
        EXPECT_EQ(prefs.find("\"saving_disabled\":true") != std::string::npos, !keep) << prefs.substr(0, 400);
    }
}

TEST(ChromiumLife, missingChromiumFailsCleanly)
{
    BrowserHost host;
    LaunchOptions options = testOptions("missing");
    options.chromiumPath = "/nonexistent/chromium";
    auto started = host.start(options);
    ASSERT_FALSE(started);
    // Differs from the deviceLost of a browser that starts and then ends, so a caller can tell a
    // missing program from a failed run.
    EXPECT_EQ(started.error().code, Errc::notFound);
    EXPECT_FALSE(host.isRunning());
}

} // namespace
} // namespace orvane
