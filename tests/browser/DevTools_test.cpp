// The DevTools framing and parsing, the bridge payloads and the queues: no chromium needed.
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "browser/Browser.h"
#include "browser/detail/Framing.h"
#include "browser/detail/Shim.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

using devtools::Json;

// Messages end in a NUL byte. Both chunk borders fall where the framer has to keep its state: the
// first chunk stops inside the second message, and the next one finishes it.
TEST(MessageFramer, splitsOnNulAcrossChunks)
{
    devtools::MessageFramer framer;
    // The explicit length keeps the embedded NUL, which the plain const char* constructor would
    // take as the end. 7 bytes of message, 1 NUL and 4 bytes of the next message make 12.
    framer.append(std::string("{\"a\":1}\0{\"b\"", 12));
    EXPECT_EQ(framer.next(), "{\"a\":1}");
    EXPECT_EQ(framer.next(), std::nullopt) << "the second message is not complete yet";
    // The first NUL ends the second message and the next one, with nothing before it, frames a
    // message of length 0. A draining loop must therefore stop on nullopt, not on an empty string.
    framer.append(std::string(":2}\0\0", 5));
    EXPECT_EQ(framer.next(), "{\"b\":2}");
    EXPECT_EQ(framer.next(), "") << "an empty message is still a message";
    EXPECT_EQ(framer.next(), std::nullopt);
    EXPECT_EQ(framer.bufferedBytes(), 0u);
}

TEST(MessageFramer, dropsAnOversizedMessageAndKeepsTheNext)
{
    // The limit is 8 bytes, so the 10 bytes that follow exceed it before their NUL has arrived.
    devtools::MessageFramer framer(8);
    framer.append("0123456789");   // already over the limit, no NUL yet
    EXPECT_EQ(framer.next(), std::nullopt);
    // "abc" is still the tail of the oversized message, so it goes with the rest of it. Reading
    // resumes after the NUL, at "ok", and the whole message counts as one drop although it came in
    // two chunks.
    framer.append(std::string("abc\0ok\0", 7));
    EXPECT_EQ(framer.next(), "ok");
    EXPECT_EQ(framer.droppedCount(), 1u);
    framer.append(std::string("123456789\0x\0", 12));   // oversized but complete
    EXPECT_EQ(framer.next(), "x");
    EXPECT_EQ(framer.droppedCount(), 2u);
}

TEST(RepairJsonText, replacesWhatNlohmannRefuses)
{
    // The texts are std::string because some rows hold raw bytes that are not valid UTF-8, and why
    // names the failing row in the trace.
    struct Row {
        const char* why;
        std::string in;
        std::string out;
    };
    const Row rows[] = {
        {"lone high surrogate", R"(["\ud800x"])", R"(["\ufffdx"])"},
        {"lone low surrogate", R"(["\udc00"])", R"(["\ufffd"])"},
        {"high then another high", R"(["\ud800\ud800\udc00"])", R"(["\ufffd\ud800\udc00"])"},
        {"a pair stays", R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},
        {"an escaped backslash is no escape", R"(["\\ud800"])", R"(["\\ud800"])"},
        {"a surrogate at the very end", R"(["\ud800)", R"(["\ufffd)"},
        {"invalid UTF-8 byte", "[\"a\xff" "b\"]", "[\"a\xEF\xBF\xBD" "b\"]"},
        {"encoded surrogate in UTF-8", "[\"\xED\xA0\x80\"]", "[\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"]"},
        {"valid UTF-8 stays", "[\"\xC3\xA9\xE2\x82\xAC\"]", "[\"\xC3\xA9\xE2\x82\xAC\"]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(devtools::repairJsonText(row.in), row.out);
        // The row that is cut off at its end has no closing bracket, so its repair is compared but
        // not parsed. The others are parsed from the unrepaired input, which shows that parseJson
        // repairs by itself.
        if (row.out.back() == ']') {
            EXPECT_TRUE(devtools::parseJson(row.in)) << "repaired text parses";
        }
    }
    auto parsed = devtools::parseJson(R"(["\ud800x"])");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)[0].get<std::string>(), "\xEF\xBF\xBDx");
}

TEST(ParseMessage, acceptsResponsesAndEventsAndRefusesTheRest)
{
    auto response = devtools::parseMessage(R"({"id":7,"result":{"x":1},"sessionId":"S"})");
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->isResponse);
    EXPECT_EQ(response->id, 7);
    EXPECT_EQ(response->sessionId, "S");
    // The result object of a response lands in params, the field that holds the parameters of an
    // event.
    EXPECT_EQ(response->params.value("x", 0), 1);

    // An error in place of a result is still a well-formed response. It parses, and failed with
    // errorMessage tells the caller what the command came to.
    auto failed = devtools::parseMessage(R"({"id":8,"error":{"code":-32000,"message":"No target"}})");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->failed);
    EXPECT_EQ(failed->errorMessage, "No target");

    auto event = devtools::parseMessage(R"({"method":"Page.loadEventFired","params":{"timestamp":1}})");
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->isResponse);
    EXPECT_EQ(event->method, "Page.loadEventFired");
    EXPECT_TRUE(event->sessionId.empty());

    // Broken in turn: empty text, no JSON, a top level that is no object, an id that is no number,
    // an id without result or error, and a result that is no object. Then come a method, params
    // and sessionId of the wrong type, and an object with neither id nor method.
    const char* bad[] = {
        "", "not json", "[1,2]", R"({"id":"7","result":{}})", R"({"id":7})", R"({"id":7,"result":[]})",
        R"({"method":5})", R"({"method":"X","params":[1]})", R"({"method":"X","sessionId":3})", R"({"x":1})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        auto message = devtools::parseMessage(text);
        // ASSERT rather than EXPECT, because the next line reads error(), which only a failed
        // parse has.
        ASSERT_FALSE(message);
        EXPECT_EQ(message.error().code, Errc::badData);
    }
    // Nesting beyond any real message is refused before nlohmann's recursion sees it.
    EXPECT_FALSE(devtools::parseMessage(std::string(100000, '[') + std::string(100000, ']')));
}

TEST(FrameCommand, isOneNulTerminatedObjectEvenWithBrokenText)
{
    // The byte FF is not valid UTF-8, and nlohmann's dump throws on such text by default, so it
    // has to be replaced before the command is written out.
    const std::string frame = devtools::frameCommand(3, "Runtime.evaluate", {{"expression", "a\xff"}}, "S1");
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.back(), '\0');
    // The first NUL must also be the last byte. One inside the text would make the receiver see
    // two messages.
    EXPECT_EQ(frame.find('\0'), frame.size() - 1);
    auto back = devtools::parseJson(frame.substr(0, frame.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["id"], 3);
    EXPECT_EQ((*back)["sessionId"], "S1");
    EXPECT_EQ((*back)["params"]["expression"], "a\xEF\xBF\xBD");
    // An empty session id leaves the key out altogether instead of sending it empty.
    EXPECT_FALSE(devtools::frameCommand(4, "Browser.close", Json::object(), "").find("sessionId") != std::string::npos);
}

TEST(BridgeValues, roundTripEveryType)
{
    // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
    // minus applies. NaN and infinity are here because JSON has no number for them.
    const JsValue values[] = {
        JsValue(),
        JsValue::makeNull(),
        JsValue::fromBool(true),
        JsValue::fromInt(-2147483647 - 1),
        JsValue::fromInt(2147483647),
        JsValue::fromDouble(2.5),
        JsValue::fromDouble(std::numeric_limits<double>::quiet_NaN()),
        JsValue::fromDouble(-std::numeric_limits<double>::infinity()),
        JsValue::fromString("a\"b\\c\n"),
        JsValue::fromArray({JsValue::fromString("x"), JsValue::fromArray({JsValue::fromInt(1)})}),
        JsValue::makeObject(),
        JsValue::makeFunction(),
    };
    for (const JsValue& value : values) {
        // Goes through text and back instead of decoding the Json object directly: nlohmann dumps
        // a non-finite number as null, so the loss would show only in the text.
        const Json tagged = devtools::encodeValue(value);
        SCOPED_TRACE(tagged.dump());
        auto text = devtools::parseJson(tagged.dump());
        ASSERT_TRUE(text);
        auto back = devtools::decodeValue(*text);
        ASSERT_TRUE(back);
        // The NaN row needs an equality of JsValue that holds two NaNs equal, unlike the built-in
        // comparison of doubles.
        EXPECT_EQ(back.value(), value);
    }
}

TEST(BridgeValues, decodeCallChecksWhatThePageSent)
{
    // Each argument is an array that starts with its type tag. Null and undefined, "n" and "u",
    // carry no value, and an "a" holds tagged values again.
    auto call = devtools::decodeCall(R"({"f":"viewer_x","a":[["i",5],["d",2.5],["s","a"],["b",true],["n"],
                                         ["a",[["s","x"],["s","y"]]],["d","NaN"],["u"]],"q":4,"d":"doc","s":true})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "viewer_x");
    EXPECT_EQ(call->sequence, 4);
    EXPECT_EQ(call->document, "doc");
    EXPECT_TRUE(call->synchronous);
    ASSERT_EQ(call->args.size(), 8u);
    EXPECT_EQ(call->args[0], JsValue::fromInt(5));
    // Index 5 is the nested array, whose two tagged strings come back as plain string values.
    EXPECT_EQ(call->args[5], JsValue::fromStrings({"x", "y"}));
    EXPECT_TRUE(std::isnan(call->args[6].doubleValue()));

    const char* bad[] = {
        R"({"a":[]})",                            // no name
        R"({"f":"","a":[]})",                     // empty name
        R"({"f":"x"})",                           // no arguments
        R"({"f":"x","a":[["z",1]]})",             // unknown tag
        R"({"f":"x","a":[["i",2147483648]]})",    // not an Int32
        R"({"f":"x","a":[["i",1.5]]})",
        R"({"f":"x","a":[["d","1e3"]]})",         // numbers as text: only the three specials
        R"({"f":"x","a":[["s"]]})",
        R"({"f":"x","a":[5]})",
        R"({"f":"x","a":[["a",[["a",[["a",[["a",[["a",[["a",[["a",[["a",[["a",[]]]]]]]]]]]]]]]]]]]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(devtools::decodeCall(text));
    }
}

TEST(OriginOf, normalisesAsChromiumReportsOrigins)
{
    struct Row {
        const char* url;
        const char* origin;
    };
    const Row rows[] = {
        {"https://Host.Example:443/ProofServer/x?y#z", "https://host.example"},
        {"HTTP://host:80", "http://host"},
        {"http://host:8080/", "http://host:8080"},
        {"http://user:pw@host:0081/", "http://host:81"},
        {"http://[::1]:9000/a", "http://[::1]:9000"},
        {"file:///opt/app/splash.htm", "file://"},
        {"about:blank", ""},
        {"data:text/html,x", ""},
        {"http://:80/", ""},
        {"http://host:8x/", ""},
        {"no scheme", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(devtools::originOf(row.url), row.origin);
    }
}

TEST(FindChromium, settingThenEnvironmentThenPath)
{
    const auto dir = test::freshDir("bin");
    const auto executable = dir / "chromium";
    const auto plain = dir / "not-executable";
    test::writeFile(executable, "#!/bin/sh\n");
    test::writeFile(plain, "");
    // The owner's execute permission is what makes this file a candidate; the plain one is left
    // without it.
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);

    // Cleared first, because a value from the developer's own environment would be taken before
    // PATH is searched.
    test::ScopedEnv noSetting("ORVANE_CHROMIUM", std::nullopt);
    test::ScopedEnv path("PATH", dir.string() + ":/nonexistent");
    EXPECT_EQ(findChromium(), executable.string()) << "found on PATH";
    EXPECT_EQ(findChromium(executable.string()), executable.string());
    // A setting that cannot be run gives an empty result. It does not fall back to PATH, although
    // a working chromium is still there.
    EXPECT_EQ(findChromium(plain.string()), "") << "not executable";
    EXPECT_EQ(findChromium(dir.string()), "") << "a folder";
    {
        // The same holds for the variable: once it names something, PATH is not tried, and only
        // the setting goes before it.
        test::ScopedEnv setting("ORVANE_CHROMIUM", plain.string());
        EXPECT_EQ(findChromium(), "") << "the environment names one that does not run";
        EXPECT_EQ(findChromium(executable.string()), executable.string()) << "the setting comes first";
    }
    test::ScopedEnv emptyPath("PATH", "/nonexistent");
    EXPECT_EQ(findChromium(), "");
}

TEST(NetErrorCode, knowsChromiumsNumbers)
{
    EXPECT_EQ(netErrorCode("net::ERR_ABORTED"), -3);
    EXPECT_EQ(netErrorCode("net::ERR_NAME_NOT_RESOLVED"), -105);
    EXPECT_EQ(netErrorCode("net::ERR_CONNECTION_REFUSED"), -102);
    // The net:: prefix may be missing.
    EXPECT_EQ(netErrorCode("ERR_CERT_AUTHORITY_INVALID"), -202);
    // A name that is not known gives -2, and so does an empty one, so -2 does not tell the caller
    // which failure it was.
    EXPECT_EQ(netErrorCode("net::ERR_SOMETHING_NEW"), -2);
    EXPECT_EQ(netErrorCode(""), -2);
}

TEST(Values, gettersGiveEmptyValuesForOtherTypes)
{
    EXPECT_EQ(JsValue::fromDouble(-2.9).intValue(), -2) << "truncates toward 0";
    EXPECT_EQ(JsValue::fromDouble(NAN).intValue(), 0);
    // 1e12 is beyond the range of an int, where a plain C++ conversion is undefined, so the getter
    // answers 0 as it does for NaN.
    EXPECT_EQ(JsValue::fromDouble(1e12).intValue(), 0);
    EXPECT_EQ(JsValue::fromInt(7).doubleValue(), 7.0);
    EXPECT_TRUE(JsValue::fromInt(7).isNumber());
    EXPECT_EQ(JsValue::fromInt(7).stringValue(), "");
    // Getters do not convert between types: the text "true" is not a true bool.
    EXPECT_FALSE(JsValue::fromString("true").boolValue());

    ProcessMessage message{"m", {std::string("s"), 5, 2.5, true}};
    EXPECT_EQ(message.getString(0), "s");
    EXPECT_EQ(message.getInt(1), 5);
    EXPECT_EQ(message.getDouble(1), 5.0) << "an int entry reads as a double";
    EXPECT_EQ(message.getDouble(2), 2.5);
    EXPECT_TRUE(message.getBool(3));
    EXPECT_EQ(message.getInt(0), 0) << "another type";
    // Index 9 is past the four entries and reads as an empty value, so a handler can read
    // arguments the sender left out.
    EXPECT_EQ(message.getString(9), "") << "missing";
    EXPECT_FALSE(message.getBool(9));
}

TEST(BuildShim, fillsEachMarkerOnce)
{
    devtools::ShimConfig config;
    // The name and the folder below contain marker texts themselves. Filling one marker after
    // another over the whole script would replace them too.
    config.functions = {{"a@@LOCAL@@b", true, FunctionMode::async}, {"q'uote\"", false, FunctionMode::sync}};
    config.allowedOrigins = {"https://host"};
    config.localFolder = "/opt/@@ORIGINS@@";
    const std::string shim = devtools::buildShim(config);
    EXPECT_NE(shim.find(R"("a@@LOCAL@@b")"), std::string::npos) << "a name is not filled in again";
    EXPECT_NE(shim.find(R"("/opt/@@ORIGINS@@")"), std::string::npos);
    // The entry is written as JSON: the double quote in the name is escaped and the single quote
    // stays.
    EXPECT_NE(shim.find(R"(["q'uote\"",false,true])"), std::string::npos);
    EXPECT_NE(shim.find(R"(["https://host"])"), std::string::npos);
    EXPECT_EQ(shim.find("@@BINDING@@"), std::string::npos);
}

TEST(BrowserHostQueues, tasksAndMessagesRunInOrderWithoutChromium)
{
    BrowserHost host;
    std::vector<std::string> ran;
    // The vector needs no lock: the posting threads only queue the tasks, and the tasks that touch
    // it run later on this thread, in doMessageLoopWork.
    std::thread first([&] {
        // i is captured by value because the loop is over when the task runs.
        for (int i = 0; i < 100; ++i) host.postTask([&ran, i] { ran.push_back("a" + std::to_string(i)); });
    });
    std::thread second([&] {
        for (int i = 0; i < 100; ++i) host.postTask([&ran, i] { ran.push_back("b" + std::to_string(i)); });
    });
    // Both threads must be done before the pass, or it could run with fewer than 200 tasks queued.
    first.join();
    second.join();
    host.doMessageLoopWork();
    ASSERT_EQ(ran.size(), 200u);
    int nextA = 0;
    int nextB = 0;
    for (const std::string& entry : ran) {
        // The two threads may interleave in any way, so each prefix has its own counter. "a0 b0
        // a1" passes, "a1 a0" does not.
        int& next = entry[0] == 'a' ? nextA : nextB;
        EXPECT_EQ(entry.substr(1), std::to_string(next++)) << "each thread's tasks run in its posting order";
    }

    // A task posted by a task runs in the next pass, so one pass stays short.
    int later = 0;
    host.postTask([&] { host.postTask([&] { ++later; }); });
    host.doMessageLoopWork();
    EXPECT_EQ(later, 0);
    host.doMessageLoopWork();
    EXPECT_EQ(later, 1);

    std::vector<std::string> toBrowser;
    std::vector<std::string> toRenderer;
    host.setProcessMessageHandler(ProcessSide::browser, [&](const ProcessMessage& m) { toBrowser.push_back(m.name); });
    host.sendProcessMessage(ProcessSide::renderer, {"dropped", {}});   // no handler there yet
    // This pass discards the message. Had it been kept, the handler set on the next line would
    // receive it and "dropped" would show up in toRenderer.
    host.doMessageLoopWork();
    host.setProcessMessageHandler(ProcessSide::renderer, [&](const ProcessMessage& m) { toRenderer.push_back(m.name); });
    host.sendProcessMessage(ProcessSide::browser, {"showWindow", {true}});
    host.sendProcessMessage(ProcessSide::renderer, {"showSplash", {}});
    host.sendProcessMessage(ProcessSide::browser, {"viewer_x", {5}});
    host.doMessageLoopWork();
    // Messages for one side keep their sending order, even with one for the other side sent in
    // between.
    EXPECT_EQ(toBrowser, (std::vector<std::string>{"showWindow", "viewer_x"}));
    EXPECT_EQ(toRenderer, std::vector<std::string>{"showSplash"});
}

TEST(BrowserHostOrigins, onlyListedOriginsAndOurOwnFolder)
{
    BrowserHost host;
    // Entries are full URLs, of which only the origin counts. The last two have none and must be
    // ignored: kept as an empty origin, they would match about:blank and data: pages, whose origin
    // is empty as well.
    host.setAllowedOrigins({"https://Proof.Example:443/ProofServer/", "not a url", "about:blank"});
    // Adds to the list instead of replacing it, so the https host above stays allowed.
    host.addAllowedOrigin("http://127.0.0.1:8080/x");
    host.setLocalPagesFolder("/opt/orvane/app/");
    struct Row {
        const char* url;
        bool allowed;
    };
    // Scheme, host and port must all match, and localhost is not the same host as 127.0.0.1. A
    // file must lie below the folder after decoding, so %20 is fine but a step up is refused, also
    // when written with %2F. application.htm only shares the first letters of the folder's path,
    // the folder itself is no page, and a file URL that names a host is refused.
    const Row rows[] = {
        {"https://proof.example/spa/#/login", true},
        {"https://proof.example:8443/", false},
        {"http://proof.example/", false},
        {"http://127.0.0.1:8080/demo.html", true},
        {"http://localhost:8080/demo.html", false},
        {"file:///opt/orvane/app/splash.htm", true},
        {"file:///opt/orvane/app/sub%20dir/error.htm", true},
        {"file:///opt/orvane/app/../secret.htm", false},
        {"file:///opt/orvane/app%2F..%2Fsecret.htm", false},
        {"file:///opt/orvane/application.htm", false},
        {"file:///opt/orvane/app", false},
        {"file://otherhost/opt/orvane/app/splash.htm", false},
        {"about:blank", false},
        {"data:text/html,x", false},
        {"chrome://settings", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(host.isAllowedDocument(row.url), row.allowed);
    }
}

} // namespace
} // namespace orvane
