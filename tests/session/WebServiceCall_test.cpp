/*
 * Checks the JavaScript that server operations hand to the page, first as exact text and then by
 * running it. The C++ side builds a script with callbacks, a guard for an absent operation and the
 * call itself; the recorder keeps it. runInNode then executes the recorded scripts against a fake
 * page, whose event list shows the parameters that arrived and the bridge functions that were
 * called. The security ticket is session-wide, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include "SessionFakes.h"
#include "session/ServerOperations.h"
#include "session/WebServiceCall.h"

namespace orvane {
namespace {

using test::runInNode;
using test::ScriptRecorder;

struct WebServiceCallTest : ::testing::Test {
    void SetUp() override { resetSessionState(); }
    void TearDown() override { resetSessionState(); }
    ScriptRecorder recorder;
};

TEST_F(WebServiceCallTest, companyIdScriptIsExactlyTheDocumentedText)
{
    // No ticket is set here, so the script passes the page's own variable ticket, without quotes.
    // The next test sets one and gets a quoted literal in its place.
    callS_APIGetCompanyIdFromTicket();
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.last(),
              "function S_APIGetCompanyIdFromTicket_success(res, xml, text, _proxy) { \n"
              "window.webservice_setLoggedInUserCompany(res);\n"
              "}\n"
              "function S_APIGetCompanyIdFromTicket_failure(res, xml, text, _proxy) { \n"
              "window.webservice_setLoggedInUserCompany(0);\n"
              "}\n"
              "if (proxy.S_APIGetCompanyIdFromTicket==undefined) {\n"
              "window.webservice_setLoggedInUserCompany(0);\n"
              "}\n"
              "proxy.S_APIGetCompanyIdFromTicket({securityTicket:ticket},true,S_APIGetCompanyIdFromTicket_success,"
              "S_APIGetCompanyIdFromTicket_failure);\n");
}

TEST_F(WebServiceCallTest, knownTicketIsQuotedByTheLiteralRule)
{
    setCurrentSecurityTicket("a'b");
    callS_APIGetCompanyIdFromTicket();
    EXPECT_NE(recorder.last().find("({securityTicket:'a\\'b'},"), std::string::npos) << recorder.last();
}

TEST_F(WebServiceCallTest, ticketsCanBeKeptOutOfLogs)
{
    setCurrentSecurityTicket("T'9x");
    callS_APIGetCompanies("papers");
    const std::string logged = redactTickets(recorder.last());
    // Inside the script the ticket is escaped as T\'9x. A replacement that stopped at the escaped
    // quote would leave 9x behind, which is why that tail is searched for.
    EXPECT_EQ(logged.find("9x"), std::string::npos) << logged;
    EXPECT_NE(logged.find("securityTicket:'****'"), std::string::npos) << logged;
    // Outside a parameter the current ticket is replaced wherever its plain text occurs.
    EXPECT_EQ(redactTickets("plain T'9x text"), "plain **** text");
}

TEST(QuotedString, escapesWhatEndsOrBreaksALiteral)
{
    struct Row {
        const char* text;
        const char* quoted;
    };
    // U+2028 and U+2029 count as line ends in JavaScript and could break a literal in older
    // engines, so they are escaped. The dash in the last row shares their first two UTF-8 bytes
    // and has to pass unchanged, as do accented letters and double quotes, since the literal uses
    // single ones.
    const Row rows[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"a'b", "'a\\'b'"},
        {"back\\slash", "'back\\\\slash'"},
        {"line\nfeed\rreturn", "'line\\nfeed\\rreturn'"},
        {"sep\xE2\x80\xA8par\xE2\x80\xA9", "'sep\\u2028par\\u2029'"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x80\x94 \"dq\"", "'\xC3\xA9t\xC3\xA9 \xE2\x80\x94 \"dq\"'"},
    };
    for (const Row& row : rows) EXPECT_EQ(quoteJavaScriptString(row.text), row.quoted) << row.text;
}

TEST_F(WebServiceCallTest, parameterFormsAndOptionalScripts)
{
    // Without success and failure scripts no functions are written, null stands in their place,
    // and the guard holds an empty statement so that it stays valid.
    webServiceCall none(nullptr, "op", "", "", false);
    EXPECT_EQ(none.script(), "if (proxy.op==undefined) {\n;\n}\nproxy.op({},false,null,null);\n");

    webServiceCall onlySuccess(nullptr, "op", "ok()", "", true);
    // The last argument of addIntParam and addParam chooses quoting: -5 becomes '-5' or -5, and an
    // unquoted "users" is left as an expression for the page to evaluate. A repeated name is
    // written again, not replaced.
    onlySuccess.addIntParam("a", -5, true);
    onlySuccess.addIntParam("b", -5, false);
    onlySuccess.addBoolParam("c", false);
    onlySuccess.addParam("d", "users", false);
    onlySuccess.addParam("d", "x", true);
    // Added scripts run in the order given, before the guard and the call, so a parameter may use
    // a variable they declare.
    onlySuccess.addScript("var one=1;");
    onlySuccess.addScript("var two=2;");
    EXPECT_EQ(onlySuccess.script(),
              "function op_success(res, xml, text, _proxy) { \nok();\n}\n"
              "var one=1;var two=2;"
              "if (proxy.op==undefined) {\n;\n}\n"
              "proxy.op({a:'-5',b:-5,c:false,d:users,d:'x'},true,op_success,null);\n");
}

TEST_F(WebServiceCallTest, everyOperationScriptRunsInThePageAndValuesArriveUnchanged)
{
    // Holds each kind of character that could end or break a literal, so equality after the run
    // proves that escaping loses nothing.
    const std::string awkward = "it's a \\ test\nline two\r\xE2\x80\xA8 end";
    setCurrentSecurityTicket("T'1");
    callGetServerVersion();
    callS_APIAuthenticateTicket();
    callS_APIGetCompanyIdFromTicket();
    callS_IsValidServerAdminTicket();
    callS_IsValidCompanyAdminTicket();
    callS_APIGetCompanies("papers'x");
    callS_APIGetColorLAB("", awkward, "Red");
    callS_APISendArbitraryEmailEx("ann@example.com;bob@example.com", 12, 34, awkward, "a\nb");
    callS_getServerPrefs({"colorSortMap"}, {"a:1"});
    callS_updateServerPrefs("<xmlPrefs>\n\t<a>1 2</a>\r\n</xmlPrefs>");
    requestWSDLLoad();

    // Keyed by operation, these are the values the fake page hands to the success callback, as its
    // res or its text argument.
    nlohmann::json answers = {{"version", {{"res", "OV Proof Server 6.0.1 (build 6A096)"}}},
                              {"S_APIAuthenticateTicket", {{"text", "<username>ann</username>"}}},
                              {"S_APIGetCompanyIdFromTicket", {{"res", 7}}},
                              {"S_APIGetCompanies", {{"text", "<companies/>"}}},
                              {"S_APIGetColorLAB", {{"res", "50 0 0"}}}};
    const nlohmann::json page = runInNode(recorder.scripts(), {{"answers", answers}});
    ASSERT_TRUE(page.contains("events")) << page.dump();
    std::vector<std::string> ops, bridges;
    for (const auto& e : page["events"]) {
        ASSERT_FALSE(e.contains("error")) << e.dump();
        if (e.contains("op")) ops.push_back(e["op"]);
        if (e.contains("bridge")) bridges.push_back(e["bridge"]);
        if (e.contains("op") && e["op"] == "S_APIGetColorLAB") {
            EXPECT_EQ(e["params"]["libraryPath"], awkward);
            EXPECT_EQ(e["params"]["securityTicket"], "T'1");
        }
        if (e.contains("op") && e["op"] == "S_APISendArbitraryEmailEx") {
            // The semicolon list arrives as an array and line feeds in the body as <br>, while the
            // subject keeps its line breaks.
            EXPECT_EQ(e["params"]["recipients"], nlohmann::json::array({"ann@example.com", "bob@example.com"}));
            EXPECT_EQ(e["params"]["emailContents"], "a<br>b");
            EXPECT_EQ(e["params"]["subject"], awkward);
            EXPECT_EQ(e["params"]["inProofID"], 12);
        }
        if (e.contains("op") && e["op"] == "S_updateServerPrefs") {
            // White space between tags is removed, but the space inside "1 2" is content and
            // stays.
            EXPECT_EQ(e["params"]["newPrefsXML"], "<xmlPrefs><a>1 2</a></xmlPrefs>");
        }
        if (e.contains("bridge") && e["bridge"] == "webservice_getCompaniesCallback") {
            EXPECT_EQ(e["args"], nlohmann::json::array({"<companies/>", "papers'x"}));
        }
    }
    // requestWSDLLoad calls no operation but does reach a bridge function. The e-mail call reaches
    // none and the two preference calls only one between them, so ten operations go with nine
    // bridge calls.
    EXPECT_EQ(ops.size(), 10u);
    EXPECT_EQ(bridges, (std::vector<std::string>{
                           "webservice_getServerVersion", "webservice_setLoggedInUsername",
                           "webservice_setLoggedInUserCompany", "webservice_setServerAdministrator",
                           "webservice_setCompanyAdministrator", "webservice_getCompaniesCallback",
                           "webservice_getColorLABValueCallback", "webservice_serverPrefsReceived",
                           "webservice_loadWSDLReturned"}));
}

TEST_F(WebServiceCallTest, missingOperationRunsTheFailureScriptFirst)
{
    callS_IsValidServerAdminTicket();
    const nlohmann::json page = runInNode(recorder.scripts(), {{"missing", {"S_IsValidServerAdminTicket"}}});
    ASSERT_TRUE(page.contains("events")) << page.dump();
    ASSERT_EQ(page["events"].size(), 2u) << page.dump();
    // The guard runs the failure script but does not leave the script, so the bridge hears false
    // first and the call to the undefined operation then throws. Both events have to appear, in
    // this order.
    EXPECT_EQ(page["events"][0]["bridge"], "webservice_setServerAdministrator");
    EXPECT_EQ(page["events"][0]["args"][0], false);
    EXPECT_EQ(page["events"][1]["error"], "TypeError");   // the call itself then fails in the page
}

} // namespace
} // namespace orvane
