/*
 * Covers the answers that come back from the server: version text, user name, data for widgets,
 * and the opening of a pending widget. The functions under test work on shared session state, so
 * tests reset it or install fakes for the viewer, the page and the widget factory. Widget data is
 * read from the fake viewer, while requests to the page are read from the recorder.
 */
#include <gtest/gtest.h>

#include "SessionFakes.h"
#include "session/ServerOperations.h"
#include "session/SessionState.h"

namespace orvane {
namespace {

using test::CurrentViewer;
using test::ScriptRecorder;

TEST(ServerBuild, fromVersionText)
{
    struct Row {
        const char* version;
        const char* build;
    };
    // The code is read after "(build ": "(build 7B211)" gives 7B211. Text without that marker is
    // kept whole, and a marker in a text with no closing parenthesis gives 7A000.
    const Row rows[] = {
        {"6.0", "6.0"},
        {"0", "0"},   // a failed version query passes 0
        {"OV Proof Server 6.0.1 (build 6A096)", "6A096"},
        {"Server (build 7B211)", "7B211"},
        {"Server (build 7B211", "7A000"},
        {"x) (build 6A096", "6A096"},
        {"Server 7.1.0 without marker", "Server 7.1.0 without marker"},
    };
    for (const Row& row : rows) {
        // Reset for each row, so a row cannot pass on the value its predecessor left.
        resetSessionState();
        setServerBuildFromVersion(row.version);
        EXPECT_EQ(getServerBuildCode(), row.build) << row.version;
        EXPECT_EQ(getCurrentServerVersion(), row.build) << row.version;
    }
    resetSessionState();
    EXPECT_EQ(getServerBuildCode(), "00000");
}

TEST(ServerAnswers, userNameIsTakenFromTheUsernameElementOnly)
{
    resetSessionState();
    // Attributes on the element do not hinder the match.
    receiveLoggedInUsername("<r><username id='3'>ann</username></r>");
    EXPECT_EQ(getLoggedInUsername(), "ann");
    // Neither an answer without the element nor one that is cut off may overwrite a name already
    // known.
    receiveLoggedInUsername("0");
    receiveLoggedInUsername("<username>no end");
    EXPECT_EQ(getLoggedInUsername(), "ann");
    resetSessionState();
}

TEST(ServerAnswers, serverTextReachesItsWidgetAsItCame)
{
    // Reply actions, not scripts: the widget takes the text between the
    // parentheses (a Lab value between its quotes) whatever it holds.
    CurrentViewer current;
    deliverCompanies("<c name='x'/>');alert(1);//", "papers");
    deliverColorLabValue("50|1|2", "");
    ASSERT_EQ(current.viewer->sent.size(), 2u);
    EXPECT_EQ(current.viewer->sent[0].first, "getAsyncCompaniesXmlReturn(<c name='x'/>');alert(1);//)");
    EXPECT_EQ(current.viewer->sent[0].second, "papers");
    EXPECT_EQ(current.viewer->sent[1].first, "getAsyncColorLABValueReturn('50|1|2')");
    EXPECT_EQ(current.viewer->sent[1].second, "") << "the viewer's layout";
}

TEST(PendingWidget, opensThroughTheDescriptionLoadAndAsksWithTheListKind)
{
    ScriptRecorder recorder;
    CurrentViewer current;
    std::vector<std::string> created;
    // The factory refers to the local list above, so it is taken out again at the end of the test.
    // A null widget stands for one that could not be opened.
    setWidgetFactory([&](const ViewerInstanceRef&, const std::string& kind, int, int) -> AsyncWidgetRef {
        created.push_back(kind);
        return kind == "none" ? nullptr : std::make_shared<test::FakeWidget>();
    });
    struct Row {
        const char* kind;
        const char* asked;
    };
    // Two kinds are translated for the request, papersOnly to papers and colorsOnly to colors.
    // Others pass through as they are, and the match is case-sensitive, so PapersOnly is not
    // translated.
    for (const Row row : {Row{"papersOnly", "'papers'"}, Row{"colorsOnly", "'colors'"}, Row{"profiles", "'profiles'"},
                          Row{"PapersOnly", "'PapersOnly'"}}) {
        recorder.clear();
        setPendingWidgetRequest(row.kind, 1, 2);
        // This sends the first of the two scripts checked below; opening the widget sends the
        // second.
        requestWSDLLoad();
        openPendingWidget();
        ASSERT_EQ(recorder.count(), 2u);
        EXPECT_EQ(recorder.scripts()[0], "loadWSDLFile(window.webservice_loadWSDLReturned)");
        EXPECT_NE(recorder.scripts()[1].find("webservice_getCompaniesCallback(text," + std::string(row.asked) + ")"),
                  std::string::npos)
            << recorder.scripts()[1];
        // The request is used up once its widget is open, so a repeated call has nothing left to
        // open.
        EXPECT_EQ(getPendingWidgetKind(), "");
    }
    recorder.clear();
    setPendingWidgetRequest("none", 0, 0);
    openPendingWidget();
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_EQ(getPendingWidgetKind(), "none");   // kept for a later try
    setWidgetFactory({});
}

} // namespace
} // namespace orvane
