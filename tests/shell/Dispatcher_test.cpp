/*
 * Sends page messages through indirectV8Handler_Execute and checks what each leaves behind: a
 * script in the page, a session setting, an action on a widget, a file or a call on the calibrator
 * exports. The fixture installs the viewer exports before each test and clears the native ones
 * after it. Scripts are read only once the recording queue has run, and the viewer starts on a
 * tick, not inside its message.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ViewerFakes.h"
#include "foundation/Folders.h"
#include "session/AsyncCalls.h"
#include "session/SessionState.h"
#include "shell/Dispatcher.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

using test::FakeViewerSide;

class Dispatch : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        installViewerExports();
    }
    void TearDown() override
    {
        // The exports are dropped before the base class tears down, the reverse of the order in
        // SetUp.
        setNativeExports(nullptr);
        ViewerTest::TearDown();
    }
    bool send(ProcessMessage message) { return indirectV8Handler_Execute(current.browser, 0, message); }
    // Runs the queued work first, because a script reaches the fake browser only through it. The
    // result is a copy of everything recorded since the list was last cleared.
    std::vector<std::string> pageScripts()
    {
        queue.run();
        return current.browser->scripts;
    }

    // These fakes are constructed before SetUp runs, so they already exist when the viewer exports
    // are installed.
    test::RecordingQueue queue;
    test::CurrentBrowser current;
    FakeViewerSide side;
};

TEST_F(Dispatch, openProofAsksThePageToStartTheProofWithItsTicketEscaped)
{
    struct Row { ProcessMessage message; const char* script; };
    // Ids may come as text or as int: "12" gives 12, "7x" keeps its leading 7, " -4" gives -4, and
    // "x" or a missing entry gives 0. In the ticket a backslash becomes two, a quote gets a
    // backslash before it, and a line feed becomes the two characters \n.
    const Row rows[] = {
        {{"viewer_openProof", {std::string("12"), 7, std::string("a'b")}}, "startDesktopViewerDirectWithTicket(12,7,'a\\'b');"},
        {{"viewer_openProof", {std::string("12"), 7, std::string("abc")}}, "startDesktopViewerDirectWithTicket(12,7,'abc');"},
        {{"viewer_openProof", {12, std::string("7x"), std::string()}}, "startDesktopViewerDirectWithTicket(12,7,'');"},
        {{"viewer_openProof", {std::string("x"), 3, std::string("t")}}, "startDesktopViewerDirectWithTicket(0,3,'t');"},
        {{"viewer_openProof", {std::string(" -4"), 3}}, "startDesktopViewerDirectWithTicket(-4,3,'');"},
        // A ticket cannot end the string or the script line.
        {{"viewer_openProof", {1, 2, std::string("x\\');alert(1)//\n")}},
         "startDesktopViewerDirectWithTicket(1,2,'x\\\\\\');alert(1)//\\n');"},
        {{"viewer_openProof", {}}, "startDesktopViewerDirectWithTicket(0,0,'');"},
    };
    for (const Row& row : rows) {
        // The fake browser keeps adding to its list, so without this clear the second row would
        // see two scripts and fail.
        current.browser->scripts.clear();
        EXPECT_TRUE(send(row.message));
        EXPECT_EQ(pageScripts(), (std::vector<std::string>{row.script}));
    }
}

TEST_F(Dispatch, startDesktopViewerPreparesTheInstanceAndTheTickStartsTheViewerOnce)
{
    EXPECT_TRUE(send({"viewer_startDesktopViewer",
                      {std::string("https://server"), std::string("42"), std::string("<v/>"), std::string("<p/>"),
                       std::string("<s/>")}}));
    EXPECT_TRUE(theFacade().desktopViewerStarted);
    EXPECT_EQ(sessionSettings().clientVersionText, "5.0.8");
    ASSERT_TRUE(getCurrentViewerInstance());
    EXPECT_EQ(getCurrentViewerInstance()->name(), "Viewer");
    // The message only prepares the instance and sets the flag; the start itself waits for the
    // tick.
    EXPECT_EQ(side.viewerStarts, 0);
    tick();
    // The second tick shows that the pending start is used up by the first, since the count below
    // stays at 1.
    tick();
    EXPECT_EQ(side.viewerStarts, 1);
    EXPECT_EQ(side.lastStart, "Viewer|https://server|42|<v/>|<p/>|<s/>");
    // The flag lives on the shared facade rather than on the fixture, so the test puts it back
    // itself.
    theFacade().desktopViewerStarted = false;
}

TEST_F(Dispatch, openWidgetTakesTheTicketOnlyWhenGivenAndRemembersTheWidget)
{
    std::vector<std::string> requests;
    SessionModelServices session;
    session.requestWSDLLoad = [&requests] { requests.push_back("wsdl"); };
    setSessionModelServices(session);
    // The widget is expected at the middle of this window: 100 + 800 / 2 = 500 across and 50 + 600
    // / 2 = 350 down.
    current.browser->position = WindowPosition{false, 100, 50, 800, 600};
    setAdminTicket("old");

    // With only a name in the message the stored ticket stays "old".
    EXPECT_TRUE(send({"viewer_openWidget", {std::string("profiles")}}));
    EXPECT_EQ(adminTicket(), "old");
    const PendingWidget widget = pendingWidget();
    EXPECT_EQ(widget.name, "profiles");
    EXPECT_EQ(widget.x, 500);
    EXPECT_EQ(widget.y, 350);
    EXPECT_EQ(requests.size(), 1u);

    // An empty ticket that is present counts as given, so it replaces "old".
    EXPECT_TRUE(send({"viewer_openWidget", {std::string("colors"), std::string()}}));
    EXPECT_EQ(adminTicket(), "");
    EXPECT_TRUE(send({"viewer_openWidgetWithTicket", {std::string("colors")}}));
    EXPECT_EQ(adminTicket(), "") << "a missing entry is an empty ticket";
    EXPECT_TRUE(send({"viewer_openWidgetWithTicket", {std::string("colors"), std::string("T9")}}));
    EXPECT_EQ(adminTicket(), "T9");
}

TEST_F(Dispatch, webServiceAnswersSetTheSessionSettingsAndStartTheNextCall)
{
    // Calls that send nothing: each answer starts one.
    constexpr int kQueued = 12;
    // The queue must hold more calls than there are answers below, so that each answer has one to
    // take and the remainder can be counted.
    for (int i = 0; i < kQueued; ++i) queueAsyncCall(std::make_unique<asyncCallThread>(nullptr, 99));

    struct Row { const char* answer; const char* name; };
    // The rows build on each other and their order matters: the last two expect "ben" because the
    // second row stored it and they must leave it alone. The second also shows that attributes in
    // the tag are skipped.
    const Row rows[] = {
        {"<username>anna</username>", "anna"},
        {"<r><username role='x'>ben</username></r>", "ben"},
        {"<r>no user</r>", "ben"},      // no "<username": the old name stays
        {"<username>carl", "ben"},     // no closing "<"
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(send({"webservice_setLoggedInUsername", {std::string(row.answer)}}));
        EXPECT_EQ(sessionSettings().loggedInUserName, row.name) << row.answer;
    }
    EXPECT_TRUE(send({"webservice_setServerAdministrator", {true}}));
    EXPECT_TRUE(send({"webservice_setCompanyAdministrator", {true}}));
    EXPECT_TRUE(send({"webservice_setLoggedInUserCompany", {17}}));
    EXPECT_TRUE(send({"webservice_getServerVersion", {std::string("1.0 (build 7B123)")}}));
    EXPECT_TRUE(send({"widget_getHostURLReturn", {std::string("https://host")}}));
    const SessionSettings s = sessionSettings();
    EXPECT_TRUE(s.isServerAdministrator);
    EXPECT_TRUE(s.isCompanyAdministrator);
    EXPECT_EQ(s.loggedInCompanyId, 17);
    EXPECT_EQ(s.widgetHostURL, "https://host");
    // Only the code after "build" is kept from "1.0 (build 7B123)", without the closing bracket.
    EXPECT_EQ(getServerBuildCode(), "7B123");
    // Nine answers were sent, four user names and five others, so 12 - 9 = 3 calls remain. Answers
    // that left the name unchanged took a call too.
    EXPECT_EQ(asyncCallQueueLength(), std::size_t(kQueued - 9));
    // The three calls left over would otherwise stay queued after this test.
    clearAsyncCallQueue();
}

TEST_F(Dispatch, widgetReturnsReachTheirWidgetsTwoOfThemBase64Encoded)
{
    prepareViewerInstance(nullptr);
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    // Adds a view under the given name and returns its master. The cast is unchecked, so it relies
    // on the fixture's instance making FakeLayerMaster objects.
    auto master = [&](const char* name) {
        return std::static_pointer_cast<test::FakeLayerMaster>(instance->addImageView(std::make_shared<ShellView>(), name, 0));
    };
    const auto colors = master("colors");
    const auto displays = master("displays");
    const auto papers = master("papers");
    // "abc" is YWJj in Base64: the colors and papers widgets get that form, while displays gets
    // the text as sent.
    EXPECT_TRUE(send({"colorsWidget_getAsyncServerPrefsDataReturn", {std::string("abc")}}));
    EXPECT_TRUE(send({"displaysWidget_getAsyncServerPrefsDataReturn", {std::string("abc")}}));
    EXPECT_TRUE(send({"papersWidget_getAsyncServerPrefsDataReturn", {std::string("abc")}}));
    // The second entry names the widget that receives the answer, and this XML is passed on
    // unencoded.
    EXPECT_TRUE(send({"webservice_getCompaniesCallback", {std::string("<c/>"), std::string("papers")}}));
    EXPECT_EQ(colors->actions, (std::vector<std::string>{"getAsyncServerPrefsDataReturn(YWJj)"}));
    EXPECT_EQ(displays->actions, (std::vector<std::string>{"getAsyncServerPrefsDataReturn(abc)"}));
    EXPECT_EQ(papers->actions,
              (std::vector<std::string>{"getAsyncServerPrefsDataReturn(YWJj)", "getAsyncCompaniesXmlReturn(<c/>)"}));
}

TEST_F(Dispatch, theBoothModelFileIsWrittenOnlyWhenTheModelIsInPlace)
{
    test::RecordingExports calibratorFamily;   // installs itself as the facade's exports
    // Must come after the recorder is constructed, since its constructor has just made it the
    // facade's exports. From here the viewer exports answer the facade and the recorder serves
    // only as the calibrator family.
    setNativeExports(nullptr);
    installViewerExports();
    setCalibratorFamilyExports(&calibratorFamily);
    const std::string file = getProgramDataPath("ViewBooth.txt", true);

    calibratorFamily.answer = true;   // already the selected model
    EXPECT_TRUE(send({"calibrator_selectViewBoothModel", {std::string("JUST"), true}}));
    EXPECT_EQ(test::readFile(file).substr(0, 2), "ok");
    EXPECT_EQ(std::count(calibratorFamily.calls.begin(), calibratorFamily.calls.end(), "selectViewBoothModel"), 0);

    // The file from the first half has to go, or the check below could not tell whether the failed
    // selection wrote one.
    std::remove(file.c_str());
    calibratorFamily.answer = false;   // not the same, and the selection fails
    EXPECT_TRUE(send({"calibrator_selectViewBoothModel", {std::string("JUST"), true}}));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The calls add up over the whole test, so this one is the attempt made after the sameness
    // check answered false.
    EXPECT_EQ(std::count(calibratorFamily.calls.begin(), calibratorFamily.calls.end(), "selectViewBoothModel"), 1);

    EXPECT_TRUE(send({"calibrator_setViewBoothEnvironmentalOffset", {637}}));
    EXPECT_EQ(test::readFile(getProgramDataPath("ViewBoothOffset.txt", true)), "637");
    // The recorder is local to the test, so the pointer to it is withdrawn before it is destroyed.
    setCalibratorFamilyExports(nullptr);
}

// The page's numbers come whole (int) or not (double), or are no numbers at
// all: the booth's calibration gets each as a float and a whole kelvin, and
// one too large for them kept within what they hold.
TEST_F(Dispatch, theBoothCalibrationTakesThePagesNumbersOfEveryKind)
{
    test::RecordingExports calibratorFamily;
    setNativeExports(nullptr);
    installViewerExports();
    setCalibratorFamilyExports(&calibratorFamily);
    const double nan = std::nan("");
    struct Row { ProcessMessage message; double luminance, kelvin; };
    // 4999.6 kelvin rounds to 5000. NaN stays NaN as a luminance but becomes 0 as a whole kelvin,
    // 1e300 is held at 1e9 and -1e300 at -1e9, and text, a bool or a missing entry counts as 0.
    const Row rows[] = {
        {{"calibrator_calibrateViewBooth", {200, 5000}}, 200, 5000},
        {{"calibrator_calibrateViewBooth", {200.5, 4999.6}}, 200.5, 5000},
        {{"calibrator_calibrateViewBooth", {nan, nan}}, nan, 0},
        {{"calibrator_calibrateViewBooth", {1e300, -1e300}}, 1e9, -1e9},
        {{"calibrator_calibrateViewBooth", {std::string("200"), true}}, 0, 0},
        {{"calibrator_calibrateViewBooth", {}}, 0, 0},
    };
    for (const Row& row : rows) {
        // Without this, the numbers of the row before could satisfy the size check when a message
        // passes none on.
        calibratorFamily.lastNumbers.clear();
        EXPECT_TRUE(send(row.message));
        ASSERT_EQ(calibratorFamily.lastNumbers.size(), 2u);
        // NaN is unequal even to itself, so it needs its own test.
        if (std::isnan(row.luminance)) EXPECT_TRUE(std::isnan(calibratorFamily.lastNumbers[0]));
        else EXPECT_FLOAT_EQ(float(calibratorFamily.lastNumbers[0]), float(row.luminance));
        EXPECT_EQ(calibratorFamily.lastNumbers[1], row.kelvin);
    }
    setCalibratorFamilyExports(nullptr);
}

TEST_F(Dispatch, facadeRowsPassTheirEntriesAndUnknownNamesAreNotTaken)
{
    test::RecordingExports calibratorFamily;
    setNativeExports(nullptr);
    installViewerExports();
    setCalibratorFamilyExports(&calibratorFamily);

    // A row with no entries is still taken, and the call list below shows that this one does not
    // reach the calibrator family.
    EXPECT_TRUE(send({"viewer_calculateSignoffCallback", {}}));
    EXPECT_TRUE(send({"viewer_displayPluginsFromCalibrator", {}}));
    EXPECT_EQ(calibratorFamily.calls, (std::vector<std::string>{"displayPlugins", "setDisplayPlugins"}));
    // The list that displayPlugins returned is the one handed on to setDisplayPlugins.
    EXPECT_EQ(calibratorFamily.lastList, (std::vector<std::string>{"BENQ Monitor", "Generic"}));

    // Names must match whole and in case: a small p or one extra character is enough for the
    // message to be refused, and no script is queued for it.
    EXPECT_FALSE(send({"viewer_openproof", {1, 2, std::string("t")}}));
    EXPECT_FALSE(send({"viewer_openProof2", {}}));
    EXPECT_FALSE(send({"", {}}));
    EXPECT_TRUE(pageScripts().empty());
    setCalibratorFamilyExports(nullptr);
}

} // namespace
} // namespace orvane
