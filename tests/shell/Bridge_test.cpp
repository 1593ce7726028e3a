/*
 * Calls the script bridge directly, with no browser process, and checks what each call yields.
 * Calls go through MyV8Handler::Execute, mostly by way of run(), and the outcome says whether the
 * name was handled, what it returned, or how to finish later. Messages for the other process land
 * in a RecordingQueue, and store changes are read back from files in the client folder. The
 * recording queue, current browser and exports take effect by being constructed, so a test creates
 * them before the call it wants to observe.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ShellFakes.h"
#include "shell/Bridge.h"
#include "shell/ClientStore.h"

namespace orvane {
namespace {

using test::ShellTest;

JsValue s(const char* v) { return JsValue::fromString(v); }

// The call carries no sender address, which counts as a native caller, so the check of a page's
// host against a saved login does not restrict it. Tests about that check call Execute themselves.
BridgeOutcome run(const std::string& name, std::vector<JsValue> args = {},
                  const ShellBrowserRef& browser = nullptr)
{
    return MyV8Handler().Execute({name, std::move(args)}, browser);
}

TEST(BridgeTable, hasTheNinetyEightFunctionsAndFourWritable)
{
    const auto table = bridgeFunctionTable();
    // Asserted because front() and back() below need a table that is not empty.
    ASSERT_EQ(table.size(), 98u);
    std::vector<std::string> writable;
    // Attribute 0 marks a function that a page may replace. Names are gathered in table order, so
    // the comparison below fixes their order as well.
    for (const BridgeFunction& f : table)
        if (f.attribute == 0) writable.push_back(f.name);
    EXPECT_EQ(writable, (std::vector<std::string>{"clientVersion", "showSplash", "clearCache", "isOVSession"}));
    EXPECT_STREQ(table.front().name, "viewer_checkCompatibility");
    EXPECT_STREQ(table.back().name, "webservice_getServerVersion");

    // The quit functions may run while a page unloads: never synchronous.
    for (const WindowFunction& f : bridgeWindowFunctions()) {
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        if (f.name.rfind("quit", 0) == 0) {
            EXPECT_EQ(f.mode, FunctionMode::async) << f.name;
        }
    }
}

TEST(BridgeTable, widgetNames)
{
    struct Row { const char* name; bool widget; };
    // Containing "Widget_" is not enough, as "colorWidget_x" shows. Letter case counts, and
    // nothing needs to follow the underscore.
    const Row rows[] = {
        {"colorsListWidget_x", true}, {"displaysWidget_x", true}, {"whitePointWidget_", true},
        {"colorWidget_x", false},     {"profiles", false},        {"papersList_x", false},
        {"ProfilesWidget_x", false},
    };
    for (const Row& row : rows) EXPECT_EQ(isWidgetFunctionName(row.name), row.widget) << row.name;
}

TEST(BridgeMessage, keepsTheTypesOfTheArguments)
{
    // Eight arguments become seven entries: the null adds none, the string array is spread into
    // "x" and "y", and the last two values together leave one empty string. A receiver therefore
    // cannot rely on an argument's original position once a null or an array comes before it.
    const std::vector<JsValue> args = {JsValue::fromInt(5),     JsValue::fromDouble(2.5),
                                       s("a"),                  JsValue::fromBool(true),
                                       JsValue::makeNull(),     JsValue::fromStrings({"x", "y"}),
                                       JsValue(),               JsValue::fromArray({JsValue::fromInt(1)})};
    const ProcessMessage m = makeBridgeMessage("viewer_x", args);
    EXPECT_EQ(m.name, "viewer_x");
    const std::vector<ListValue> expected = {5, 2.5, std::string("a"), true, std::string("x"), std::string("y"),
                                             std::string()};
    EXPECT_EQ(m.args, expected);
}

// An int widens to a double, so 3 reads as 3.0, but nothing else here is converted: 2.5 is not cut
// to 2, "2" is not parsed, and 1 is not taken for true.
TEST(BridgeValues, wrongTypesGiveEmptyValues)
{
    EXPECT_EQ(argString(JsValue::fromInt(3)), "");
    EXPECT_EQ(argInt(JsValue::fromDouble(2.5)), 0);
    EXPECT_EQ(argInt(s("2")), 0);
    EXPECT_DOUBLE_EQ(argDouble(JsValue::fromInt(3)), 3.0);
    EXPECT_FALSE(argBool(JsValue::fromInt(1)));
}

TEST_F(ShellTest, answersTheLocalNames)
{
    // An empty result stands for a call that is not handled at all, which is different from one
    // answered with false.
    struct Row { std::vector<JsValue> args; std::optional<bool> result; };
    const Row rows[] = {
        {{JsValue::fromInt(1)}, true}, {{JsValue::fromInt(0)}, true},   {{JsValue::fromInt(2)}, false},
        {{JsValue::fromInt(-1)}, false}, {{}, std::nullopt},
    };
    for (const Row& row : rows) {
        const BridgeOutcome out = run("viewer_checkCompatibility", row.args);
        if (!row.result) {
            EXPECT_FALSE(out.handled);
            continue;
        }
        // Guards the dereference on the next line.
        ASSERT_TRUE(out.result);
        EXPECT_EQ(*out.result, JsValue::fromBool(*row.result));
    }
    EXPECT_EQ(run("clientVersion").result, JsValue::fromString("5.0.8"));
    EXPECT_FALSE(run("noSuchFunction").handled);
    EXPECT_FALSE(run("ClientVersion").handled) << "names are case-sensitive";
}

TEST_F(ShellTest, storeFunctionsCheckTheirArgumentCount)
{
    EXPECT_FALSE(run("saveURL", {s("a"), s("b")}).handled);
    EXPECT_FALSE(run("setProofServerURL").handled);
    EXPECT_FALSE(run("saveCredentialForIP", {s("h"), s("u")}).handled);
    // The refused calls must not have touched the store either.
    EXPECT_EQ(clientFile("startup.txt"), "");

    EXPECT_EQ(run("loadURLs").result, JsValue::fromString(""));
    run("saveURL", {s("https://b")});
    run("saveURL", {s("https://a")});
    // A newly saved address goes to the front, so saving b and then a gives "a|b", with a bar
    // between entries.
    EXPECT_EQ(run("loadURLs").result, JsValue::fromString("https://a|https://b"));
}

TEST_F(ShellTest, deleteUrlComparesExactly)
{
    // The address stands in the list twice, and one deletion takes out both copies along with
    // their separators, leaving "b". Deleting "A" changes nothing because case counts here, and an
    // empty address matches no entry.
    putClientFile("startup.txt", "a|b|a");
    run("deleteURL", {s("A")});
    EXPECT_EQ(clientFile("startup.txt"), "a|b|a");
    run("deleteURL", {s("a")});
    EXPECT_EQ(clientFile("startup.txt"), "b");

    putClientFile("startup.txt", "keep");
    run("deleteURL", {s("")});
    EXPECT_EQ(clientFile("startup.txt"), "keep");
}

TEST_F(ShellTest, credentialsRoundTripThroughTheBridge)
{
    run("saveCredentialForIP", {s("https://www.h/x"), s("user"), s("password")});
    EXPECT_EQ(run("loadCredentialForIP", {s("h")}).result, JsValue::fromString("user*password"));
    // The password must not appear in the file as plain text.
    EXPECT_EQ(clientFile("startup_creds.txt").find("password"), std::string::npos);
}

TEST_F(ShellTest, aServersPageReachesOnlyItsOwnSavedLogin)
{
    // Saved through the store itself, so no sender is involved in the preparation.
    saveCredentialForIP("https://www.h/x", "user", "password");
    saveCredentialForIP("http://127.0.0.1:4000", "me", "mine");
    // The third member is the address of the calling page. A refusal is a handled call that
    // returns an empty string, the same answer as for a host with no saved login.
    auto load = [](const std::string& sender, const char* address) {
        return MyV8Handler().Execute({"loadCredentialForIP", {s(address)}, sender}, nullptr).result;
    };
    struct Row { const char* sender; const char* address; const char* answer; };
    const Row rows[] = {
        {"https://www.h/login?u=1#top", "https://www.h", "user*password"},
        {"https://h/", "h", "user*password"},
        {"http://127.0.0.1:4000/spa/#/login", "http://127.0.0.1:4000", "me*mine"},
        {"http://127.0.0.1:8443/spa", "http://127.0.0.1:4000", "me*mine"},   // the same host on another port
        {"https://H/", "h", "user*password"},
        {"http://[::1]:4000/", "http://[::1]", ""},                          // no login saved for it
        {"http://[::1]:4000/", "h", ""},
        {"file:///opt/orvane/splash.htm", "h", "user*password"},   // our own page
        {"", "h", "user*password"},                                 // a native caller
        {"http://127.0.0.1:4000/", "h", ""},
        {"https://other.example/", "h", ""},
        {"https://other.example/://www.h", "h", ""},
        {"https://h.other.example/", "h", ""},
        {"https://other.example?://h", "h", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(load(row.sender, row.address), s(row.answer)) << row.sender;

    // Nor may it replace another server's login.
    MyV8Handler().Execute({"saveCredentialForIP", {s("https://h"), s("evil"), s("x")}, "https://other.example/"},
                          nullptr);
    // Read from the store, since the reply to a refused save would not show whether the old login
    // survived.
    EXPECT_EQ(loadCredentialForIP("h"), "user*password");
    MyV8Handler().Execute({"saveCredentialForIP", {s("https://h"), s("new"), s("pw")}, "https://h/app"}, nullptr);
    EXPECT_EQ(loadCredentialForIP("h"), "new*pw");
}

TEST_F(ShellTest, forwardsViewerWidgetAndWebServiceNamesToTheBrowserSide)
{
    test::RecordingQueue queue;
    auto browser = std::make_shared<test::RecordingBrowser>();
    // Names are forwarded by pattern, not from a fixed list: "viewer_versionX" is sent although
    // "viewer_version" is answered locally, and for calibrator names "viewbooth" may stand
    // anywhere in any letter case.
    for (const char* name : {"viewer_openProof", "viewer_versionX", "webservice_getServerVersion",
                             "widget_getHostURLReturn", "colorsListWidget_x", "displaysWidget_getAsyncServerPrefsDataReturn",
                             "calibrator_turnViewBoothOn", "calibrator_XVIEWBOOTHx"}) {
        const BridgeOutcome out = run(name, {s("1")}, browser);
        EXPECT_TRUE(out.handled) << name;
        // Forwarding is one-way, so the caller gets no value back.
        EXPECT_FALSE(out.result) << name;
    }
    ASSERT_EQ(queue.sent.size(), 8u);
    for (const auto& sent : queue.sent) EXPECT_EQ(sent.to, ProcessSide::browser);
    EXPECT_EQ(queue.sent[0].message.args, (std::vector<ListValue>{std::string("1")}));

    EXPECT_FALSE(run("colorWidget_x", {}, browser).handled);
    EXPECT_EQ(run("viewer_version", {}, browser).result, JsValue::fromString(""));
    EXPECT_EQ(queue.sent.size(), 8u) << "viewer_version is answered here";

    // Without a browser nothing is sent, and the call still counts as handled.
    EXPECT_TRUE(run("viewer_openProof", {s("1")}, nullptr).handled);
    EXPECT_EQ(queue.sent.size(), 8u);
}

TEST_F(ShellTest, viewBoothSelectionWaitsForTheAnswerFile)
{
    test::RecordingQueue queue;
    auto browser = std::make_shared<test::RecordingBrowser>();
    const std::filesystem::path handshake = programDataFile("ViewBooth.txt");
    // Left over from an imagined earlier selection; if it survived the call, finish() would take
    // it for the new answer.
    test::writeFile(handshake, "stale");

    // The call returns at once with a delay and a function that looks for the file. The test calls
    // finish() itself, so it does not spend the 2000 ms.
    BridgeOutcome out = run("calibrator_selectViewBoothModel", {s("JUST")}, browser);
    ASSERT_TRUE(out.finish);
    EXPECT_EQ(out.delayMs, 2000);
    EXPECT_FALSE(std::filesystem::exists(handshake)) << "an old answer must not count";
    ASSERT_EQ(queue.names(), (std::vector<std::string>{"calibrator_selectViewBoothModel"}));
    EXPECT_EQ(out.finish(), JsValue::fromBool(false));

    out = run("calibrator_selectViewBoothModel", {s("JUST")}, browser);
    // Has to be written after the call, which deletes any file already there, and before finish()
    // looks for it.
    test::writeFile(handshake, "ok");   // the browser side selected the model
    EXPECT_EQ(out.finish(), JsValue::fromBool(true));
    // finish() uses up the answer, so it cannot count for a later selection.
    EXPECT_FALSE(std::filesystem::exists(handshake));

    // Only the exact name runs the hand-shake.
    out = run("calibrator_selectviewboothmodel", {s("JUST")}, browser);
    EXPECT_TRUE(out.handled);
    EXPECT_FALSE(out.finish);
}

TEST_F(ShellTest, calibratorNamesGiveEmptyAnswersWithoutANativeSide)
{
    // With no exports installed, each name falls back to the empty value of its own result type:
    // empty text, false or an empty list. Too few arguments still make a call unhandled, as the
    // last two lines show.
    EXPECT_EQ(run("calibrator_getMeasurementStatusText").result, JsValue::fromString(""));
    EXPECT_EQ(run("calibrator_setupMeasurementProcessEasy").result, JsValue::fromString(""));
    EXPECT_EQ(run("calibrator_reloadDisplayProfile", {JsValue::fromBool(true)}).result, JsValue::fromBool(false));
    EXPECT_EQ(run("calibrator_displayPlugins").result, JsValue::fromStrings({}));
    EXPECT_EQ(run("calibrator_version").result, JsValue::fromString(""));
    EXPECT_FALSE(run("calibrator_reloadDisplayProfile").handled);
    EXPECT_FALSE(run("calibrator_setCalibrationParameters", {s("K:6500")}).handled);
}

TEST_F(ShellTest, calibratorNamesReachTheExportsWhenThereAreSome)
{
    test::RecordingExports exports;
    EXPECT_EQ(run("calibrator_getMeasurementStatusText").result, JsValue::fromString("measuring"));
    EXPECT_EQ(run("calibrator_displayPlugins").result, JsValue::fromStrings({"BENQ Monitor", "Generic"}));
    EXPECT_EQ(run("viewer_version").result, JsValue::fromString("1.6.0 (1G255)"));
    const BridgeOutcome out = run("calibrator_setCalibrationParameters",
                                  {s("K:6500"), JsValue::fromInt(120), JsValue::fromDouble(2.2),
                                   JsValue::fromBool(true), JsValue::fromInt(1), JsValue::fromBool(false), s("")});
    EXPECT_EQ(out.result, JsValue::fromBool(true));
    // The int 120 arrives as a double beside 2.2, so the parameters are checked as the exports
    // received them.
    EXPECT_EQ(exports.lastNumbers, (std::vector<double>{120, 2.2, 1, -1.0}));
}

// Takes one name and declines the rest by returning false, in which case the outcome is left
// untouched and the handler goes on to its own functions.
class TakesIsOVSession : public SessionFunctions {
public:
    int calls = 0;
    bool sessionExecute(const BridgeCall& call, const ShellBrowserRef&, BridgeOutcome& outcome) override
    {
        // Counted before the name is looked at, so that declined calls show up too.
        ++calls;
        if (call.name != "isOVSession") return false;
        outcome = BridgeOutcome::of(JsValue::fromBool(true));
        return true;
    }
};

TEST_F(ShellTest, sessionFunctionsAreOfferedEveryCallFirst)
{
    EXPECT_FALSE(run("isOVSession").handled) << "no session launch installed";
    TakesIsOVSession session;
    setSessionFunctions(&session);
    EXPECT_EQ(run("isOVSession").result, JsValue::fromBool(true));
    EXPECT_EQ(run("clientVersion").result, JsValue::fromString("5.0.8"));
    // One call was taken and one was offered, declined and then answered by the bridge itself. The
    // call made before installation is not counted.
    EXPECT_EQ(session.calls, 2);
    // The installed pointer refers to a local object, so it must be cleared before that object
    // goes out of scope.
    setSessionFunctions(nullptr);
}

TEST_F(ShellTest, printingStaysInsideTheBrowser)
{
    auto browser = std::make_shared<test::RecordingBrowser>();
    run("print", {s("<p>proof</p>")}, browser);
    EXPECT_EQ(clientFile("print_temp.htm"), "<p>proof</p>");
    // The browser is given the path of the written file, not the markup.
    EXPECT_EQ(browser->printed, (std::vector<std::string>{getClientFolderFile("print_temp.htm")}));
}

TEST_F(ShellTest, clearCacheClearsTheBrowserAndTheTemporaryFilesThenShowsTheSplash)
{
    test::RecordingQueue queue;
    test::CurrentBrowser current;
    test::writeFile(shellTempFolder() / "old.tif", "1");
    // A file in a subfolder has to survive, while one lying directly in the temporary folder is
    // removed.
    test::writeFile(shellTempFolder() / "Profiles" / "keep.icc", "1");
    // No browser is passed in, so the cache that gets cleared is that of the current browser.
    EXPECT_TRUE(run("clearCache").handled);
    EXPECT_EQ(current.browser->cacheClears, 1);
    EXPECT_FALSE(std::filesystem::exists(shellTempFolder() / "old.tif"));
    EXPECT_TRUE(std::filesystem::exists(shellTempFolder() / "Profiles" / "keep.icc"));
    EXPECT_EQ(queue.names(), (std::vector<std::string>{"showSplash"}));
}

TEST_F(ShellTest, showAndSplashRequestsGoToTheBrowserSide)
{
    test::RecordingQueue queue;
    test::CurrentBrowser current;
    // The page's name for this is "showBrowser", but the message travels as "showWindow", with its
    // argument still a bool.
    run("showBrowser", {JsValue::fromBool(false)});
    run("showSplash");
    ASSERT_EQ(queue.names(), (std::vector<std::string>{"showWindow", "showSplash"}));
    EXPECT_EQ(queue.sent[0].message.args, (std::vector<ListValue>{false}));

    // The page side passes "showWindow" on; "showSplash" loads the splash page.
    EXPECT_TRUE(onRendererProcessMessage({"showWindow", {true}}));
    EXPECT_EQ(queue.sent.back().to, ProcessSide::browser);
    EXPECT_TRUE(onRendererProcessMessage({"showSplash", {}}));
    ASSERT_EQ(current.browser->loaded.size(), 1u);
    // The front part depends on the application folder, so just the end of the address is checked.
    EXPECT_NE(current.browser->loaded[0].find("/splash.htm"), std::string::npos);
    EXPECT_FALSE(onRendererProcessMessage({"ShowWindow", {true}}));
}

} // namespace
} // namespace orvane
