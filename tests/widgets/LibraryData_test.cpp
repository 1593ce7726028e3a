// The colour-library widgets' server exchange and list fills: the queries
// recorded as the page gets them, the replies handed back as actions.
#include <gtest/gtest.h>

#include <algorithm>

#include "LibraryTestWidget.h"
#include "WidgetTestSupport.h"
#include "foundation/Base64.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ServerPrefs.h"
#include "session/SessionState.h"
#include "shell/ViewerExports.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListItem.h"
#include "ui/lists/ListView.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "widgets/WidgetWindow.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Wraps the pairs as the library manifest that the "getAsyncDataReturn" action takes. Names and
// data go into the attributes unescaped, so a name holding an apostrophe, "<" or "&" would break
// the markup; base64 data has none of these.
std::string libraries(const std::vector<std::pair<std::string, std::string>>& libs)
{
    std::string out = "<root><manifest><spotlibs>";
    for (const auto& [name, data] : libs) out += "<spotlib name='" + name + "' data='" + data + "'/>";
    return base64Encode(out + "</spotlibs></manifest></root>");
}

// The list is encoded here on its own and once more as part of the manifest when it passes through
// libraries(), so a reader has to decode twice to reach the colours.
std::string colourList(const std::string& body) { return base64Encode("<list>" + body + "</list>"); }

// Texts in display order. A separator becomes "-", so one comparison checks the rows, their order
// and where the separators stand.
std::vector<std::string> texts(const std::shared_ptr<qvlUIObjectListView>& list)
{
    std::vector<std::string> out;
    for (const auto& row : list->mRows) out.push_back(row->isSeparation() ? "-" : row->getText());
    return out;
}

// Reads the row data, which stays fixed where the shown text differs: the papers list shows "[Add
// Paper File...]" on a row whose data is "[Add Color File...]".
std::vector<std::string> ids(const std::shared_ptr<qvlUIObjectListView>& list)
{
    std::vector<std::string> out;
    for (const auto& row : list->mRows) out.push_back(row->getData());
    return out;
}

// Fixture for the query and reply tests. Session state and default preferences are reset both
// before and after each test, so a ticket, an administrator flag or an ink limit set by one test
// does not reach the next.
class LibraryDataTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        resetSessionState();
        forgetDefaultServerPrefs();
        // Has to follow the reset, which would otherwise undo it. Company 4 is what a widget's
        // first query falls back to when no company was selected.
        setLoggedInUserCompany(4);
    }
    void TearDown() override
    {
        // Widgets are closed while the base fixture is still up; the references go next and the
        // base is torn down last.
        for (auto& widget : made) widget->close();
        made.clear();
        resetSessionState();
        forgetDefaultServerPrefs();
        WidgetFixture::TearDown();
    }
    // Makes a widget of the given kind on a fake window, registers it and keeps it for TearDown to
    // close. No window content is built here: a test either calls buildUI() or lets the replies
    // lead to it.
    template <class Widget>
    std::shared_ptr<LibraryOnFakeWindow<Widget>> make(const std::string& kind)
    {
        auto widget = std::make_shared<LibraryOnFakeWindow<Widget>>(instance);
        widgetsManager::instance().addWidget(widget);
        // The handle is taken from the count before the widget is added to the list, so each one
        // made here differs: 0x7F0500 for the first, 0x7F0501 for the second.
        widget->attach(kind, platform::WindowHandle(0x7F0500 + made.size()));
        made.push_back(widget);
        return widget;
    }
    // The proxy call of the last script, from "proxy." to its end.
    std::string lastCall(const std::string& operation)
    {
        const auto all = scripts.with(operation);
        // An empty result makes the callers' comparisons fail with a readable message, where
        // back() on an empty vector would be undefined.
        if (all.empty()) return {};
        // The call line: the last line that starts with the proxy's operation.
        const std::string& s = all.back();
        // The leading line break ties the match to a line start, so the operation's name inside a
        // callback such as "..._success" is not taken for the call.
        const std::size_t at = s.rfind("\nproxy." + operation + "(");
        // Adding 1 skips the line break itself: in "a;\nproxy.Op(1);\n}" the match is at 2 and the
        // line begins at 3. Without a match the text is read from its start, which covers a script
        // that opens with the call.
        const std::string line = s.substr(at == std::string::npos ? 0 : at + 1);
        return line.substr(0, line.find('\n'));
    }
    PageScripts scripts;
    std::vector<FloatingWidgetRef> made;
};

// Compares the queries of the three widget kinds: operation, arguments and the window callback
// that brings the reply back.
TEST_F(LibraryDataTest, queriesByKindPassAndTicket)
{
    const auto colours = make<colorsListWidget>("colors");
    colours->setSelectedCompanyId(0);
    colours->requestAsyncData(1);
    // No ticket has been set yet, so the script names the bare variable ticket. Once the session
    // has one, it is written as a quoted literal, 'T-9' in the queries below.
    EXPECT_EQ(lastCall("S_APIGetSpotColorLibrariesXML"),
              "proxy.S_APIGetSpotColorLibrariesXML({companyId:0,papers:false,zipped:false,adminSecurityTicket:ticket},"
              "true,S_APIGetSpotColorLibrariesXML_success,S_APIGetSpotColorLibrariesXML_failure);");
    EXPECT_NE(scripts.last().find("window.colorsWidget_getAsyncDataReturn(res)"), std::string::npos);
    EXPECT_EQ(colorsWidgetName(), "colors");
    setCurrentSecurityTicket("T-9");
    const auto papers = make<papersListWidget>("papers");
    papers->requestAsyncData(0);
    // The first query goes with the user's company; each kind names its own callback.
    EXPECT_EQ(papers->getSelectedCompanyId(), 4);
    EXPECT_NE(lastCall("S_APIGetSpotColorLibrariesXML").find("{companyId:0,papers:true,zipped:false,adminSecurityTicket:'T-9'}"),
              std::string::npos);
    EXPECT_NE(scripts.last().find("window.papersWidget_getAsyncDataReturn(res)"), std::string::npos);
    EXPECT_EQ(colorsWidgetName(), "colors");
    // Substrate mode changes the operation as well as the arguments: the papers flag gives way to
    // includeShared, while the company stays the 4 chosen by the first query.
    papers->setSubstrateMode(true);
    papers->requestAsyncData(0);
    EXPECT_NE(lastCall("S_APIGetSubstratesXML").find("{companyId:4,includeShared:true,zipped:false,adminSecurityTicket:'T-9'}"),
              std::string::npos);
    // Favourite profiles are asked for by ticket alone. No company goes along, since the choice by
    // company is made later, when the list is filled.
    const auto whitePoint = make<whitePointWidget>("whitePoint");
    whitePoint->requestAsyncData(0);
    EXPECT_NE(lastCall("S_APIGetFavoriteProfilesXML").find("{securityTicket:'T-9'}"), std::string::npos);
    EXPECT_NE(scripts.last().find("window.whitePointWidget_getAsyncDataReturn(res)"), std::string::npos);

    // A non-administrator's mode follows the server flag at each request.
    colours->setServerAdminMode(true);
    colours->requestAsyncData(0);
    EXPECT_FALSE(colours->getServerAdminMode());
    // The administrator flag is the one difference from the request above. The mode is set again
    // because that request has just switched it off.
    setIsCompanyAdministrator(true);
    colours->setServerAdminMode(true);
    colours->requestAsyncData(0);
    EXPECT_TRUE(colours->getServerAdminMode());
}

// Follows one opening through its replies: shared libraries, company libraries, preferences, and
// only then the window. Each reply triggers the next query, so the order of the actions matters.
TEST_F(LibraryDataTest, twoPassesSubstratesPreferencesAndTheWindow)
{
    const auto colours = make<colorsListWidget>("colors");
    colours->setSelectedCompanyId(5);
    colours->requestAsyncData(1);
    // 16711680 is 0xFF0000, pure red. The same reply serves again below for the widget of company
    // 0.
    const std::string shared = libraries({{"X11__colorLib", colourList("<p n='Red' c='16711680'/>")}});
    EXPECT_TRUE(colours->handleAction("getAsyncDataReturn", {shared}));
    // The company's pass follows with its id.
    EXPECT_NE(lastCall("S_APIGetSpotColorLibrariesXML").find("{companyId:5,"), std::string::npos);
    // Counted before the company's reply, so that the check after it proves that this reply sent
    // exactly one more script.
    const std::size_t before = scripts.count();
    // The second entry has no name, and the combo checked further down shows no row for it.
    EXPECT_TRUE(colours->handleAction(
        "getAsyncDataReturn", {libraries({{"Brand__colorLib", colourList("<p n='Orange' c='16744448'/>")}, {"", "x"}})}));
    // Then the preferences (kind 1); the window shows once they came.
    EXPECT_EQ(scripts.count(), before + 1);
    EXPECT_NE(scripts.last().find("window.colorsWidget_getAsyncServerPrefsDataReturn(res)"), std::string::npos);
    EXPECT_FALSE(colours->getRootGroup());
    // The reply has a stray character in front and no closing xmlPrefs tag, and the value must be
    // read all the same.
    EXPECT_TRUE(colours->handleAction(
        "getAsyncServerPrefsDataReturn", {base64Encode("x<xmlPrefs><inkWarning>280</inkWarning>")}));
    EXPECT_EQ(getServerPrefs().inkWarning, 280);
    ASSERT_TRUE(colours->getRootGroup());
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(colours->getRootGroup()->getObject("librariesCombo"));
    // X11 came with the shared pass and is left out for company 5. Brand appears without its
    // "__colorLib" suffix, and the row for a new library comes last.
    EXPECT_EQ(texts(combo), (std::vector<std::string>{"Brand", "[New Library...]"}));

    // Company 0: one pass, every name shared; the data of the second pass
    // is kept for a name in both.
    const auto all = make<colorsListWidget>("colors");
    all->setSelectedCompanyId(0);
    all->requestAsyncData(0);
    // Taken after the request and before its reply, so an equal count afterwards means that the
    // reply started no further query.
    const std::size_t sent = scripts.count();
    all->handleAction("getAsyncDataReturn", {shared});
    EXPECT_EQ(scripts.count(), sent) << "no second pass";
    EXPECT_TRUE(all->isSharedLibrary("X11__colorLib"));

    // Substrates of company 5: shared "false" is the company's, a missing one shared.
    const auto papers = make<papersListWidget>("papers");
    papers->setSubstrateMode(true);
    papers->setSelectedCompanyId(5);
    papers->requestAsyncData(0);
    papers->handleAction("getAsyncDataReturn",
                         {base64Encode("<r><manifest><substrates><substrate name='Foil' url='Foil' shared='false'/>"
                                       "<substrate name='Kraft' url='Kraft'/><substrate name='' url='x'/>"
                                       "</substrates></manifest></r>")});
    // Foil says shared='false' and lands with the company, Kraft has no such attribute and counts
    // as shared. The nameless third entry is in neither list, which is why both sizes are 1.
    ASSERT_EQ(papers->getCompanySubstrates().size(), 1u);
    EXPECT_FALSE(papers->getCompanySubstrates()[0].shared);
    ASSERT_EQ(papers->getSharedSubstrates().size(), 1u);
    EXPECT_TRUE(papers->getSharedSubstrates()[0].shared);
}

// Covers two ways a reply could be misread: white-point data taken for substrates, and one
// widget's reply routed to the other while both are open.
TEST_F(LibraryDataTest, whitePointProfilesAndRepliesWithBothWidgetsOpen)
{
    // The white point's replies are profiles, substrate file or not.
    const auto whitePoint = make<whitePointWidget>("whitePoint");
    whitePoint->setSubstrateMode(true);
    whitePoint->requestAsyncData(0);
    // The four company lists differ on purpose: one company, 0 alone, 0 with another, and empty.
    // All four profiles are loaded, since selection by company happens only in fillProfilesList.
    const std::string profiles = base64Encode(
        "<f><profiles><profile ProfileID='11' Name='Press' companies='4'/><profile ProfileID='20' Name='sRGB' "
        "companies='0'/><profile ProfileID='30' Name='Other' companies='0,7'/><profile ProfileID='31' "
        "Name='None' companies=''/></profiles></f>");
    whitePoint->handleAction("getAsyncDataReturn", {profiles});
    EXPECT_EQ(whitePoint->getProfiles().size(), 4u);

    // The root group is still null at this point, so it is tested before an object is looked up in
    // it.
    const auto list =
        std::dynamic_pointer_cast<qvlUIObjectListView>(whitePoint->getRootGroup()
                                                           ? whitePoint->getRootGroup()->getObject("sourceProfilesList")
                                                           : nullptr);
    EXPECT_FALSE(list) << "no window before the preferences";

    // Colours and papers open together: the papers widget's request leaves
    // the colours widget's routing name alone, so the colours callback
    // still reaches the colours widget.
    const auto colours = make<colorsListWidget>("colors");
    const auto papers = make<papersListWidget>("papers");
    colours->requestAsyncData(0);
    papers->requestAsyncData(0);
    EXPECT_EQ(colorsWidgetName(), "colors");
    EXPECT_NE(scripts.last().find("window.papersWidget_getAsyncDataReturn(res)"), std::string::npos);
}

// Fills the lists from data set directly on the widgets, without queries, and checks sorting,
// action rows and the choice by company.
TEST_F(LibraryDataTest, listsFromTheLoadedData)
{
    // The suffix comes off only when a name remains in front of it, and only in this exact case.
    // Stripping the bare suffix would leave an empty name.
    EXPECT_EQ(stripLibrarySuffix("__colorLib"), "__colorLib");
    EXPECT_EQ(stripLibrarySuffix("a__colorLib"), "a");
    EXPECT_EQ(stripLibrarySuffix("a__COLORLIB"), "a__COLORLIB");
    EXPECT_EQ(formatIntForMarkup(0), "0");
    EXPECT_EQ(formatIntForMarkup(-15), "-15");
    // Plain digits without grouping marks, whatever the size of the number.
    EXPECT_EQ(formatIntForMarkup(1200000), "1200000");

    const auto colours = make<colorsListWidget>("colors");
    colours->setSelectedCompanyId(0);
    colours->buildUI();
    const auto group = colours->getRootGroup();
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(group->getObject("librariesCombo"));
    const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(group->getObject("colorLibrariesList"));
    // 'Huge' does not fit into 32 bits yet must keep its row, while the q element is not a colour
    // entry and gives none.
    const std::string orange = colourList("<p n='Orange' c='16744448'/><p n='Huge' c='99999999999'/><q n='no'/>");
    // Given out of order, with names differing only in case and one library without data. The
    // combo must sort capitals before small letters (A, PANTONE solid coated, a, b) and omit the
    // empty library.
    colours->setLibraryData({{"b__colorLib", orange}, {"A__colorLib", orange}, {"a__colorLib", orange},
                             {"empty__colorLib", ""}, {"PANTONE solid coated__colorLib", orange}});
    colours->refreshLists();
    EXPECT_EQ(texts(combo), (std::vector<std::string>{"A", "PANTONE solid coated", "a", "b"}));
    EXPECT_EQ(ids(combo)[0], "A__colorLib");
    // The colours come from the library the combo has selected. The three bracketed rows are
    // actions appended after them.
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Orange", "Huge", "[Add Color File...]", "[Add Color As Lab...]",
                                                     "[Edit Color...]"}));
    // Built-in: only the edit row.
    colours->selectLibrary("PANTONE solid coated__colorLib");
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Orange", "Huge", "[Edit Color...]"}));
    colours->setSelectedCompanyId(5);
    // For company 5 the combo follows the company's names instead of the loaded data: five
    // libraries are loaded, but only b is listed. The row for a new library, absent for company 0,
    // is added.
    colours->setLibraryNames({}, {"b__colorLib"});
    colours->refreshLists();
    EXPECT_EQ(texts(combo), (std::vector<std::string>{"b", "[New Library...]"}));

    const auto papers = make<papersListWidget>("papers");
    papers->setSelectedCompanyId(0);
    papers->buildUI();
    papers->setLibraryData({{"Stock__paperLib", orange}});
    papers->refreshLists();
    const auto paperList =
        std::dynamic_pointer_cast<qvlUIObjectListView>(papers->getRootGroup()->getObject("colorLibrariesList"));
    // The add rows keep the colour wording as their data even in the papers list, and only the
    // edit row has data of its own. Code that reacts to a row must therefore compare the data, not
    // the text.
    EXPECT_EQ(ids(paperList), (std::vector<std::string>{"Orange", "Huge", "[Add Color File...]", "[Add Color As Lab...]",
                                                        "[Edit Paper...]"}));
    EXPECT_EQ(paperList->mRows[2]->getText(), "[Add Paper File...]");
    // No substrates were loaded, so the refresh replaces the paper rows with a separator and the
    // row for choosing one.
    papers->setSubstrateMode(true);
    papers->refreshLists();
    EXPECT_EQ(texts(paperList), (std::vector<std::string>{"-", "[Choose Substrate...]"}));

    const auto whitePoint = make<whitePointWidget>("whitePoint");
    whitePoint->buildUI();
    // Three profiles for the company rule: {0} is offered to everyone, {0, 7} to company 7 but not
    // to 4, and an empty list to nobody.
    ProofProfile shared, two, none;
    shared.Name = "sRGB";
    shared.ProfileID = 20;
    shared.companies = {0};
    two.Name = "Press";
    two.ProfileID = 30;
    two.companies = {0, 7};
    none.Name = "None";
    none.ProfileID = 31;
    whitePoint->setProfiles({shared, two, none});
    const auto profileList =
        std::dynamic_pointer_cast<qvlUIObjectListView>(whitePoint->getRootGroup()->getObject("sourceProfilesList"));
    for (const auto& [company, expected] : {std::pair{7, std::vector<std::string>{"sRGB", "Press", "-"}},
                                            std::pair{4, std::vector<std::string>{"sRGB", "-"}}}) {
        whitePoint->setSelectedCompanyId(company);
        // Fills the same list twice. The shorter result for company 4 shows that the rows of
        // company 7 are cleared first.
        whitePoint->fillProfilesList(*profileList);
        EXPECT_EQ(texts(profileList), expected) << company;
    }
    // The row data is the profile's id as decimal text, not its name.
    EXPECT_EQ(ids(profileList)[0], "20");
}

// Reads a colour list without any widget, including entries and inputs that are incomplete.
TEST(LibraryColours, swatchesFromTheDataSaturating)
{
    const auto read = readLibraryColours(base64Encode("<list><p n='Orange' c='16744448'/><p n='Big' c='99999999999'/>"
                                                      "<p c='255'/></list>"));
    ASSERT_EQ(read.size(), 3u);
    // 16744448 is 0xFF8000, or 255, 128, 0. 128 of 255 is 50.2%, written as 50%.
    EXPECT_EQ(swatchTagOfColor(read[0].second), "swatchTag:rgb(100%,50%,0%)");
    // 99999999999 exceeds 32 bits and must come out as white, not as the remainder of a wrapped
    // number.
    EXPECT_EQ(read[1].second, 0xFFFFFFu);
    // An entry without a name is kept with an empty one, so the list still has three colours.
    EXPECT_EQ(read[2].first, "");
    // A different root element and text that is not base64 both give an empty list instead of an
    // error.
    EXPECT_TRUE(readLibraryColours(base64Encode("<other><p n='x'/></other>")).empty());
    EXPECT_TRUE(readLibraryColours("!!!").empty());
}

} // namespace

namespace {

// A colours widget whose markup is only a colour patch and, when asked, the
// "Lab" box with its "LabText" field.
class PatchWidget : public LibraryOnFakeWindow<colorsListWidget> {
public:
    using LibraryOnFakeWindow<colorsListWidget>::LibraryOnFakeWindow;
    // Replaces the widget's root group with one holding just the parts asked for, so a test can
    // run the measure action with the patch or the text missing.
    void usePatchMarkup(bool withPatch, bool withText)
    {
        uiBuilder builder;
        uiGroupParams group;
        group.id = "patchGroup";
        builder.writeGroup(group);
        if (withPatch)
            builder.addClickableRect(true, "colorPatch", "30", "100", "60", "60", "white", "", false, 0);
        if (withText)
            builder.addLabel(true, "Lab", "0", "0", "200", "20", " ", 0, 12, "black", "black", "left", false);
        builder.finish();
        rootGroup = getUIRoot()->CreateGroup(builder.documentText(), true, nullptr, {});
        // Without a patch the lookup gives null and the step is skipped. The position equals the
        // one in the markup, and the expected read-out point is worked out from it.
        if (const auto patch = rootGroup ? rootGroup->getObject("colorPatch") : nullptr)
            patch->setPosition(qvlViewPoint(30, 100, false, false, nullptr), false);
    }
    std::shared_ptr<qvlUIObjectRect> patch() const
    {
        return std::dynamic_pointer_cast<qvlUIObjectRect>(rootGroup->getObject("colorPatch"));
    }
    // The "(no field)" text keeps a missing field apart from a field that is merely empty.
    std::string labText() const
    {
        const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(rootGroup->getObject("Lab"));
        const auto field = box ? box->getObjectById("LabText") : nullptr;
        return field ? field->getText() : "(no field)";
    }
};

} // namespace

// Runs the measure action twice, first with no value available and then with one, and expects
// exactly one waiting point after each run.
TEST_F(LibraryDataTest, measuringThePatchQueuesOnePointUnderItAndShowsTheReadOut)
{
    auto widget = std::make_shared<PatchWidget>(instance);
    widgetsManager::instance().addWidget(widget);
    // The window height of 400 enters the expected point, because read-out points are counted from
    // the bottom edge.
    widget->attach("colors", platform::WindowHandle(0x7F05F0), 300, 400);
    made.push_back(widget);
    widget->usePatchMarkup(true, true);
    ASSERT_TRUE(widget->patch());
    ASSERT_EQ(widget->patch()->getX(), 30);
    ASSERT_EQ(widget->patch()->getY(), 100);
    qvlColorReadout& readout = widget->getWindow()->readout;
    using Points = std::vector<std::array<float, 2>>;

    // No value read back yet: only the read-back is queued, stale points go.
    readout.addPoint(1, 1, 0);
    readout.setReference(50, 0, 0, true);
    ASSERT_TRUE(widget->handleAction("measureColor", {}));
    // x is 30 + 20 = 50. The spot lies 100 + 40 = 140 below the top, which is 400 - 140 = 260 from
    // the bottom.
    EXPECT_EQ(readout.points, (Points{{50, 260}})) << "20 right of the patch, 40 below its top, from the bottom";
    EXPECT_FALSE(readout.showDeltaE);

    // A value read back: the patch shows it (black while the display has no
    // LUT), the field its text, and again exactly one point waits.
    readout.labValues = {{60, 20, -10}};
    readout.texts = {"L: 60.00  a: 20.00  b: -10.00"};
    // White first, so that a fill or border the action left untouched would fail the checks below.
    widget->patch()->setColors({1, 1, 1, 1}, {1, 1, 1, 1});
    ASSERT_TRUE(widget->handleAction("measureColor", {}));
    EXPECT_EQ(readout.points, (Points{{50, 260}}));
    EXPECT_EQ(widget->labText(), "L: 60.00  a: 20.00  b: -10.00");
    const uiColor fill = widget->patch()->mColor, border = widget->patch()->mBorderColor;
    EXPECT_EQ(border, (uiColor{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(fill.alpha, 1);
    float red = -1, green = -1, blue = -1;
    // The result depends on the machine's display. Where a display colour can be computed the fill
    // must equal it, otherwise it must be black; the border is black in both cases.
    if (computeDisplayColor(60, 20, -10, red, green, blue)) {
        EXPECT_EQ(fill, (uiColor{red, green, blue, 1}));
    } else {
        EXPECT_EQ(fill, (uiColor{0, 0, 0, 1}));
    }
}

// Runs the action without a patch, once with the text field and once with neither. It must report
// itself handled both times.
TEST_F(LibraryDataTest, withoutThePatchOnlyTheTextChanges)
{
    for (const bool withText : {true, false}) {
        auto widget = std::make_shared<PatchWidget>(instance);
        widgetsManager::instance().addWidget(widget);
        // Gives 0x7F05F2 with the text and 0x7F05F1 without, so the two widgets, both open until
        // TearDown, have different handles.
        widget->attach("colors", platform::WindowHandle(0x7F05F1 + int(withText)), 300, 400);
        made.push_back(widget);
        widget->usePatchMarkup(false, withText);
        qvlColorReadout& readout = widget->getWindow()->readout;
        readout.addPoint(5, 5, 0);
        readout.labValues = {{40, 0, 0}};
        readout.texts = {"L: 40.00"};
        ASSERT_TRUE(widget->handleAction("measureColor", {}));
        EXPECT_EQ(readout.points.size(), 1u) << "the earlier point stays: nothing to read under";
        if (withText) {
            EXPECT_EQ(widget->labText(), "L: 40.00");
        }
    }
}

namespace {

TEST_F(LibraryDataTest, theColoursListCarriesThePatchAndMeasureShowsTheNextFramesReading)
{
    // The colours widget has the patch, its read-out line and MEASURE under
    // its list; the papers and white-point widgets have none.
    const auto papers = make<papersListWidget>("papers");
    papers->buildUI();
    for (const char* id : {"colorPatch", "Lab", "measurePatch"})
        EXPECT_FALSE(papers->getRootGroup()->getObject(id)) << id;

    const auto colours = make<colorsListWidget>("colors");
    colours->buildUI();
    const auto root = colours->getRootGroup();
    ASSERT_TRUE(root);
    // A missing object counts as hidden, so the checks for true prove both that it exists and that
    // it is visible.
    const auto shown = [&](const char* id) {
        const auto object = root->getObject(id);
        return object ? object->isVisible() : false;
    };
    for (const char* id : {"colorPatch", "Lab", "measurePatch"}) EXPECT_TRUE(shown(id)) << id << " in the list";
    const auto button = std::dynamic_pointer_cast<qvlUIObjectRect>(root->getObject("measurePatch"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->mOnClick, "measureColor()");
    // The add-colour state's wheel takes the whole view: they hide, and come back.
    colours->showAddColorState(true);
    for (const char* id : {"colorPatch", "Lab", "measurePatch"}) EXPECT_FALSE(shown(id)) << id << " over the wheel";
    colours->showAddColorState(false);
    EXPECT_TRUE(shown("colorPatch"));

    // MEASURE with nothing read yet queues the reading; the frame that reads
    // it posts the measure once, which shows the value.
    widgetDesktopWindowLite& window = *colours->getWindow();
    qvlColorReadout& readout = window.readout;
    const auto master = colours->getLayerMaster();
    // Empties the queue of whatever building the window has put there, so the counts below start
    // from zero.
    master->runDelayedActions();
    // Counts the queued measure actions, not merely whether there is one, so a second post for the
    // same frame would show.
    const auto measures = [&] {
        const std::vector<std::string> queued = master->delayedActions();
        return std::count(queued.begin(), queued.end(), "measureColor()");
    };
    ASSERT_TRUE(colours->handleAction("measureColor", {}));
    EXPECT_EQ(readout.points.size(), 1u);
    ASSERT_TRUE(window.afterReadout);
    EXPECT_EQ(measures(), 0) << "nothing before the frame";
    // Plays the part of a frame: the point is consumed and the value and text are filled in before
    // the callback runs, as the measure it posts reads them.
    readout.points.clear();
    readout.labValues = {{62.5f, 30, -12}};
    readout.texts = {"L: 62.50  a: 30.00  b: -12.00"};
    window.afterReadout();
    EXPECT_EQ(measures(), 1);
    // Carries out the posted measure, which writes the text and queues a new point of its own.
    master->runDelayedActions();
    const auto field = std::dynamic_pointer_cast<qvlUIObjectRect>(root->getObject("Lab"))->getObjectById("LabText");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getText(), "L: 62.50  a: 30.00  b: -12.00");
    EXPECT_EQ(readout.points.size(), 1u) << "the next reading of the patch waits";
    // The callback must still be callable after it has posted, and a second call must do nothing.
    window.afterReadout();
    EXPECT_EQ(measures(), 0) << "later frames post nothing: an idle window stays idle";
}

} // namespace
