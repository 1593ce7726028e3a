// The colour-library widgets' records, keys and markup, on windows with
// made-up handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>

#include "LibraryTestWidget.h"
#include "WidgetTestSupport.h"
#include "foundation/Folders.h"
#include "foundation/Base64.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "session/SessionState.h"
#include "session/WebServiceCall.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/RadioControl.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "widgets/WhitePointWheel.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

using namespace orvane;
using namespace orvane::test;

namespace {


using Scripts = PageScripts;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Rows of a list or combo: texts, ids and tags.
void fillRows(qvlUIObjectListView& list, const std::vector<std::string>& labels, const std::vector<std::string>& ids,
              std::vector<std::string> tags = {})
{
    // Callers may leave the tags out; padding with empty strings gives the builder as many tags as
    // labels.
    tags.resize(labels.size());
    // Stays in force until the function returns, so it covers both building the rows and updating
    // the list.
    ForceNoTextureScope noTextures;
    uiBuilder builder;
    list.setText(builder.listItemCollection(labels, ids, tags, "100%", 20, "grey", "grey", "white", 12));
    list.updateList();
}

// The editors share the id "nameEdit" for their text field, so the search starts in the named
// editor's own box and not in the group. The result is null when the editor is missing or is of
// another type.
std::shared_ptr<qvlUITextField> editorField(const std::shared_ptr<qvlUIGroup>& group, const char* editor)
{
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject(editor));
    return box ? std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("nameEdit")) : nullptr;
}

// A missing editor or button counts as not enabled, so a true result also proves that the button
// exists, while a false one does not.
bool editorButtonEnabled(const std::shared_ptr<qvlUIGroup>& group, const char* editor, const char* button)
{
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject(editor));
    const auto child = box ? box->getChildObjectById(button) : nullptr;
    return child && child->isEnabled();
}

class LibraryWidgetsTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        resetSessionState();
    }
    void TearDown() override
    {
        for (auto& widget : made) widget->close();
        made.clear();
        // The file lies outside the fixture and would outlast a test that stopped early, which
        // would put later papers widgets into substrate mode.
        std::filesystem::remove(getProgramDataPath("SUBSTRATE.txt", true));
        resetSessionState();
        WidgetFixture::TearDown();
    }
    // Leaves the UI unbuilt, so a test can set the mode, company or build code first and then call
    // buildUI itself.
    template <class Widget>
    std::shared_ptr<LibraryOnFakeWindow<Widget>> make(const std::string& kind)
    {
        auto widget = std::make_shared<LibraryOnFakeWindow<Widget>>(instance);
        widgetsManager::instance().addWidget(widget);
        widget->attach(kind, platform::WindowHandle(0x7F0300 + made.size()));
        made.push_back(widget);
        return widget;
    }
    std::vector<FloatingWidgetRef> made;
};

TEST_F(LibraryWidgetsTest, keysAndSwatchTags)
{
    const auto colours = make<colorsListWidget>("colors");
    const auto papers = make<papersListWidget>("papers");
    // A key is made by dropping a library suffix of either kind and adding the widget's own, so a
    // key that already fits comes back unchanged.
    EXPECT_EQ(colours->libraryKey("Brand"), "Brand__colorLib");
    EXPECT_EQ(colours->libraryKey("Brand__paperLib"), "Brand__colorLib");
    EXPECT_EQ(papers->libraryKey("Stock__colorLib"), "Stock__paperLib");
    EXPECT_EQ(papers->libraryKey("Stock__paperLib"), "Stock__paperLib");
    // One suffix is taken off, the last one, even if another stands before it.
    EXPECT_EQ(stripLibrarySuffix("a__colorLib__paperLib"), "a__colorLib");
    EXPECT_EQ(swatchTagOfColor(0xFF0000), "swatchTag:rgb(100%,0%,0%)");
    // Red is the high byte and the shares are rounded: 0x80 is 128 of 255, or 50.2%, which gives
    // 50%, and 0x01 is 0.4%, which gives 0%.
    EXPECT_EQ(swatchTagOfColor(0x80FF01), "swatchTag:rgb(50%,100%,0%)");
}

TEST_F(LibraryWidgetsTest, thePapersRadioFollowsTheSubstrateFileAndTheServersBuild)
{
    setServerBuildCode("7D224");
    { std::ofstream(getProgramDataPath("SUBSTRATE.txt", true)) << "1"; }
    // The stream above is closed at the end of its block, so the file is complete before the
    // widget is made.
    const auto substrates = make<papersListWidget>("papers");
    substrates->buildUI();
    auto radio = std::dynamic_pointer_cast<qvlUIObjectRadioControl>(substrates->getRootGroup()->getObject("libraryTypeRadio"));
    ASSERT_TRUE(radio);
    EXPECT_TRUE(radio->isVisible());
    EXPECT_TRUE(substrates->isSubstrateMode());
    EXPECT_EQ(radio->getInfoText(), "Substrates");

    // File and build code change together before the second widget is made, so the test pins these
    // two combinations and not the effect of one condition alone.
    std::filesystem::remove(getProgramDataPath("SUBSTRATE.txt", true));
    setServerBuildCode("7D223");
    const auto papers = make<papersListWidget>("papers");
    papers->buildUI();
    radio = std::dynamic_pointer_cast<qvlUIObjectRadioControl>(papers->getRootGroup()->getObject("libraryTypeRadio"));
    ASSERT_TRUE(radio);
    EXPECT_FALSE(radio->isVisible());
    EXPECT_FALSE(papers->isSubstrateMode());
    EXPECT_EQ(radio->getInfoText(), "White Points");

    // Colours and white points have none.
    const auto colours = make<colorsListWidget>("colors");
    colours->buildUI();
    EXPECT_FALSE(colours->getRootGroup()->getObject("libraryTypeRadio"));
}

TEST_F(LibraryWidgetsTest, barButtonsAndTheCompaniesComboByKindBuildAndMode)
{
    setIsServerAdministrator(true);
    setIsCompanyAdministrator(true);
    const auto colours = make<colorsListWidget>("colors");
    const auto whitePoint = make<whitePointWidget>("whitePoint");
    // The casts give both widgets the one type that the list needs; the white-point widget is a
    // colours widget as well.
    for (const auto& widget : {std::static_pointer_cast<colorsListWidget>(colours),
                               std::static_pointer_cast<colorsListWidget>(whitePoint)}) {
        // The comma and the ampersand are there to catch a name that is split or left unescaped on
        // its way through the markup.
        widget->setCompanies({{"Demo Print", 4}, {"Inks, Papers & Co", 7}});
        widget->setSelectedCompanyId(7);
    }
    // Outside admin mode the combo offers the selected company, 7, and no other; in admin mode it
    // offers both. From "7B" on a "Shared" row comes first. The older build has "Unspecified
    // Company" there in admin mode and nothing in its place otherwise.
    struct Case {
        const char* build;
        bool adminMode;
        std::vector<std::string> labels;
    } cases[] = {
        {"7B000", false, {"Shared", "Inks, Papers & Co"}},
        {"7A999", false, {"Inks, Papers & Co"}},
        {"7A999", true, {"Unspecified Company", "Demo Print", "Inks, Papers & Co"}},
        {"7C100", true, {"Shared", "Demo Print", "Inks, Papers & Co"}},
    };
    for (const Case& c : cases) {
        setServerBuildCode(c.build);
        colours->setServerAdminMode(c.adminMode);
        std::vector<std::string> labels, ids;
        colours->companyItems(labels, ids);
        EXPECT_EQ(labels, c.labels) << c.build << " " << c.adminMode;
        // Labels and ids run in parallel, so a row's id is found at the index of its label.
        EXPECT_EQ(ids.size(), labels.size());
    }

    // Built with what the last case left behind, build "7C100" in admin mode, which is why the
    // combo's last row below is company 7.
    colours->buildUI();
    const auto group = colours->getRootGroup();
    ASSERT_TRUE(group);
    for (const char* id : {"colorSearch", "colorLibrariesList", "librariesCombo", "companiesCombo", "profileSearch",
                           "sourceProfilesList", "addColor", "cancelColor", "serverAdminModeToggle", "doneColors",
                           "cancelProfilesEdit"})
        EXPECT_TRUE(group->getObject(id)) << id;
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(group->getObject("companiesCombo"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->mRows.back()->getText(), "Inks, Papers & Co");
    // Building again replaces the group.
    colours->buildUI();
    // Controls looked up before a rebuild belong to the old group, so they have to be fetched
    // again afterwards.
    EXPECT_NE(colours->getRootGroup(), group);
    EXPECT_EQ(colours->getUIRoot()->getGroup("colorsWidget"), colours->getRootGroup());

    whitePoint->buildUI();
    EXPECT_FALSE(whitePoint->getRootGroup()->getObject("cancelProfilesEdit"));
    EXPECT_TRUE(whitePoint->getRootGroup()->getObject("updateProfileWP"));
    EXPECT_TRUE(whitePoint->getProfileChoiceMode()) << "it opens on the profiles";
    // The wheel points at the widget's paper Lab; the editors are there, hidden.
    EXPECT_TRUE(findWhitePointWheel(whitePoint->getRootGroup()));
    // Addresses are compared, not values: the wheel's target is the widget's own array and not a
    // copy of it.
    EXPECT_EQ(wheelLabTarget().get(), whitePoint->getPaperLab().data());
    for (const char* id : {"addNewLibrary", "addNewLabColor", "updateProfile"}) {
        const auto editor = whitePoint->getRootGroup()->getObject(id);
        ASSERT_TRUE(editor) << id;
        EXPECT_FALSE(editor->isVisible()) << id;
    }
    // Closed by hand and taken out of the list, where it is the last one made, so that TearDown
    // does not close it a second time.
    whitePoint->close();
    made.pop_back();
}

TEST_F(LibraryWidgetsTest, leavingAnEditStatePutsTheLabBack)
{
    const auto papers = make<papersListWidget>("papers");
    papers->setPaperLab({93, 1, -4});
    papers->showProfileChoice(true);
    papers->cancelWhitePointAndBack();
    // Cancelling sets plain white, 100, 0, 0; it does not return to the value held before the
    // edit.
    EXPECT_EQ(papers->getPaperLab(), (std::array<float, 3>{100, 0, 0}));
    EXPECT_FALSE(papers->getProfileChoiceMode()) << "a papers widget goes back to its libraries";
    const auto colours = make<colorsListWidget>("colors");
    colours->setColorLab({55.5f, -37.25f, -50});
    colours->cancelColor();
    EXPECT_EQ(colours->getColorLab(), (std::array<float, 3>{100, 0, 0}));
    // A library chosen before the combo exists is only remembered.
    const int fills = colours->listFills;
    // This widget's UI was not built, so there is no combo to select in and no list to fill.
    colours->selectLibrary("Brand__colorLib");
    EXPECT_EQ(colours->getSelectedLibraryName(), "Brand__colorLib");
    EXPECT_EQ(colours->listFills, fills);
}

// A company's substrates reply fills the list; the libraries combo, which
// substrates do not use and which holds only "[New Library...]" then, opens
// no new-library editor nobody asked for.
TEST_F(LibraryWidgetsTest, aCompanysSubstratesReplyFillsTheListAndOpensNoEditor)
{
    const auto papers = make<papersListWidget>("papers");
    // Set before buildUI, so the controls are laid out for substrates from the start.
    papers->setSubstrateMode(true);
    papers->setSelectedCompanyId(4);
    papers->buildUI();
    const std::string reply = base64Encode("<root><manifest><substrates>"
                                           "<substrate name=\"Gloss Label\" url=\"Gloss_Label\" shared=\"true\"/>"
                                           "<substrate name=\"Demo Foil\" url=\"Demo_Foil\" shared=\"false\"/>"
                                           "</substrates></manifest></root>");
    // The reply comes in Base64, and the XML inside is decoded by the handler.
    ASSERT_TRUE(papers->handleAction("getAsyncDataReturn", {reply}));
    // The action returns before its results are in the controls; passes of the main thread carry
    // out the rest.
    for (int i = 0; i < 3; ++i) mainThreadPass();
    // The reply names two substrates, but "Gloss Label" is marked as shared, so "Demo Foil" is the
    // one left for the company.
    ASSERT_EQ(papers->getCompanySubstrates().size(), 1u);
    const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(papers->getRootGroup()->getObject("colorLibrariesList"));
    ASSERT_TRUE(list && list->getSelectedItem());
    // A row carries the substrate's url, "Demo_Foil", as its data, not the name it shows.
    EXPECT_EQ(list->getSelectedItem()->getData(), "Demo_Foil");
    EXPECT_FALSE(papers->getRootGroup()->getObject("addNewLibrary")->isVisible());
    // That action with "[New Library...]" is what opens the editor, so filling the combo must not
    // send it.
    EXPECT_EQ(std::count(papers->handled.begin(), papers->handled.end(), "changedLibrarySelection"), 0);

    // Colours: the library the combo's fill chose is the one colours go to,
    // without an action of its own.
    setServerBuildCode("7D224");
    const auto colours = make<colorsListWidget>("colors");
    colours->setSelectedCompanyId(0);
    colours->buildUI();
    // The refresh comes before the reply, as it would in use, so the reply finds the widget
    // waiting for this kind of data.
    colours->refresh(0);
    // Encoded twice: a library's colour list is Base64 within its attribute, and the whole
    // document is Base64 again. The colour is a decimal RGB number: 16744448 is 0xFF8000, an
    // orange.
    ASSERT_TRUE(colours->handleAction(
        "getAsyncDataReturn",
        {base64Encode("<root><manifest><spotlibs><spotlib name='Brand__colorLib' data='" +
                      base64Encode("<list><p n='Orange' c='16744448'/></list>") + "'/></spotlibs></manifest></root>")}));
    for (int i = 0; i < 3; ++i) mainThreadPass();
    EXPECT_EQ(colours->getSelectedLibraryName(), "Brand__colorLib");
    // Company 0 stands for the shared libraries, so the path is the bare key without a company
    // number in front.
    EXPECT_EQ(colours->libraryPathForServer(), "Brand__colorLib");
    EXPECT_EQ(std::count(colours->handled.begin(), colours->handled.end(), "changedLibrarySelection"), 0);
}

TEST_F(LibraryWidgetsTest, namesAndLibrariesReachTheServerEscapedAndKeyed)
{
    // "&" becomes "_and_" and "?" becomes "_why_", one replacement per character, so "a&&b" gets
    // two in a row. The apostrophe is dropped, since it would end the quoted string in the script.
    struct Case {
        const char* typed;
        const char* escaped;
    } cases[] = {{"R&D?", "R_and_D_why_"}, {"Jo's Inks", "Jos Inks"}, {"a&&b", "a_and__and_b"}, {"plain", "plain"}};
    for (const Case& c : cases) EXPECT_EQ(escapeNameForServer(c.typed), c.escaped) << c.typed;
    // Numbers are written without padding: -50 stays "-50" and does not become "-50.00".
    EXPECT_EQ(colorDefinition("Cyan", 55.5f, -37.25f, -50), "Cyan[55.5,-37.25,-50]");

    Scripts scripts;
    const auto colours = make<colorsListWidget>("colors");
    colours->buildUI();
    colours->setSelectedCompanyId(12);
    editorField(colours->getRootGroup(), "addNewLibrary")->setText("R&D?");
    colours->createColorLibrary();
    // The three underscores are the last one of "_why_" followed by the two that begin
    // "__colorLib".
    EXPECT_EQ(colours->getSelectedLibraryName(), "R_and_D_why___colorLib");
    ASSERT_EQ(scripts.with("S_CreateColorLibrary").size(), 1u);
    // The path puts the company number before the key. With no ticket stored, the script passes
    // its own variable, ticket, without quotes.
    EXPECT_TRUE(contains(scripts.with("S_CreateColorLibrary")[0],
                         "proxy.S_CreateColorLibrary({libraryName:'12/R_and_D_why___colorLib',isPaper:false,"
                         "securityTicket:ticket},true,"))
        << scripts.with("S_CreateColorLibrary")[0];
    EXPECT_TRUE(contains(scripts.with("S_CreateColorLibrary")[0], "window.colorsWidget_colorLibUpdatedReturn()"));
    EXPECT_FALSE(colours->getRootGroup()->getObject("addNewLibrary")->isVisible());

    // Shared libraries go by their bare key, a quoted ticket when there is one;
    // each kind's reload script reaches its own widget.
    setCurrentSecurityTicket("T-1");
    const auto papers = make<papersListWidget>("papers");
    const auto whitePoint = make<whitePointWidget>("whitePoint");
    papers->buildUI();
    whitePoint->buildUI();
    // The papers widget reloads through a script named after colorsWidget, while the white-point
    // widget has one of its own; a mixed-up name would refresh the wrong window.
    for (const auto& [widget, script] :
         {std::pair{std::static_pointer_cast<colorsListWidget>(papers), "window.colorsWidget_paperLibUpdatedReturn()"},
          std::pair{std::static_pointer_cast<colorsListWidget>(whitePoint),
                    "window.whitePointWidget_paperLibUpdatedReturn()"}}) {
        widget->setSelectedCompanyId(0);
        editorField(widget->getRootGroup(), "addNewLibrary")->setText("Stock");
        widget->createColorLibrary();
        // The recorder keeps the earlier calls as well, so the newest one is at the back.
        const std::string sent = scripts.with("S_CreateColorLibrary").back();
        EXPECT_TRUE(contains(sent, "{libraryName:'Stock__paperLib',isPaper:true,securityTicket:'T-1'}")) << sent;
        EXPECT_TRUE(contains(sent, script)) << sent;
    }
    EXPECT_EQ(papers->libraryPathForServer(), "Stock__paperLib");
    papers->setSelectedCompanyId(-1);
    // A negative company id is treated like 0 and adds no prefix.
    EXPECT_EQ(papers->libraryPathForServer(), "Stock__paperLib");
}

TEST_F(LibraryWidgetsTest, rightClickMenusByRightsKindBuildAndPointer)
{
    const auto colours = make<colorsListWidget>("colors");
    colours->buildUI();
    const auto group = colours->getRootGroup();
    const auto libraries = std::dynamic_pointer_cast<qvlUIObjectComboBox>(group->getObject("librariesCombo"));
    const auto companies = std::dynamic_pointer_cast<qvlUIObjectComboBox>(group->getObject("companiesCombo"));
    const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(group->getObject("colorLibrariesList"));
    ASSERT_TRUE(libraries && companies && list);
    fillRows(*libraries, {"Brand Colors", "PANTONE solid coated"}, {"Brand Colors__colorLib", "PANTONE solid coated__colorLib"});
    fillRows(*list, {"Orange", "Violet"}, {"Orange", "Violet"});
    // The menu depends on the selected library, so one that may be changed is chosen before the
    // first check.
    libraries->selectItemById("Brand Colors__colorLib", false);
    const qvlRect listBox = list->getBounds(true);
    // A point 5 units inside the list's corner; the other tests of the menu in this function use
    // it for their widgets too.
    const int inListX = int(listBox.left) + 5, inListY = int(listBox.top) + 5;
    // If the layout had given the list no width, the point would lie outside it and the checks for
    // an empty menu would pass for the wrong reason.
    ASSERT_LT(listBox.left + 5, listBox.right);

    auto labels = [](const colorsListWidget::LibraryMenu& menu) {
        std::vector<std::string> out;
        for (const auto& entry : menu.entries) out.push_back(entry.label);
        return out;
    };
    using Labels = std::vector<std::string>;
    // Neither administrator: no menu.
    EXPECT_TRUE(colours->contextMenuAt(inListX, inListY).id.empty());
    // Being a company administrator is enough to remove a colour; the server administrator's right
    // is not set here.
    setIsCompanyAdministrator(true);
    EXPECT_EQ(labels(colours->contextMenuAt(inListX, inListY)), Labels{"Remove Color"});
    EXPECT_TRUE(colours->contextMenuAt(-5, -5).id.empty());
    // A built-in library may not be changed.
    libraries->selectItemById("PANTONE solid coated__colorLib", false);
    EXPECT_TRUE(colours->contextMenuAt(inListX, inListY).id.empty());
    libraries->selectItemById("Brand Colors__colorLib", false);

    // The open libraries combo: its library menu.
    libraries->openList();
    // The bounds are read after opening the list, so the point just above the bottom edge belongs
    // to the open combo.
    const qvlRect comboBox = libraries->getBounds(true);
    const int inComboX = int(comboBox.left) + 3, inComboY = int(comboBox.bottom) - 3;
    // For company 0, removing needs admin mode, and adding to a company is offered before "7B" and
    // gone from then on. For a real company, removing needs the selected library to be among the
    // company's own. That comparison ignores the suffix: "Brand Colors" matches the row "Brand
    // Colors__colorLib".
    struct Case {
        int company;
        bool adminMode;
        const char* build;
        std::vector<std::string> companyLibraries;
        Labels entries;
    } cases[] = {
        {0, false, "7A100", {}, {"Add Library to Company"}},
        {0, true, "7A100", {}, {"Remove Library", "Add Library to Company"}},
        {0, true, "7B000", {}, {"Remove Library"}},
        {0, false, "7B000", {}, {}},
        {4, false, "7C000", {"Brand Colors"}, {"Remove Library"}},
        {4, false, "7C000", {"Other"}, {}},
    };
    for (const Case& c : cases) {
        setServerBuildCode(c.build);
        colours->setSelectedCompanyId(c.company);
        colours->setServerAdminMode(c.adminMode);
        // The first list is left empty, so the company's libraries in the second one decide the
        // result.
        colours->setLibraryNames({}, c.companyLibraries);
        const auto menu = colours->contextMenuAt(inComboX, inComboY);
        EXPECT_EQ(labels(menu), c.entries) << c.company << c.adminMode << c.build;
        // The id is set even when there is nothing to offer. An empty id means that no menu
        // applies at this point; empty entries mean that the menu applies but has no rows.
        EXPECT_EQ(menu.id, "colorsContextMenu");
        // Without entries no menu is built, but the window is drawn again.
        const int redraws = colours->redraws;
        colours->buildContextMenu(inComboX, inComboY);
        EXPECT_EQ(bool(colours->getUIRoot()->getGroup("colorsContextMenu")), !c.entries.empty());
        EXPECT_GT(colours->redraws, redraws);
        // Closed so that the next case cannot find this one's group and take it for its own.
        colours->closeContextMenu();
    }
    // An open libraries combo would answer for the pointer, so it is closed before the companies
    // combo is tried.
    libraries->closeList();

    // An open companies combo under the pointer blocks the menu.
    companies->openList();
    const qvlRect companyBox = companies->getBounds(true);
    EXPECT_TRUE(colours->contextMenuAt(int(companyBox.left) + 2, int(companyBox.top) + 2).id.empty());
    companies->closeList();

    // The white-point widget never has one; the papers widget's substrate mode
    // has its own, blocked by an open companies combo wherever the pointer is.
    const auto whitePoint = make<whitePointWidget>("whitePoint");
    whitePoint->buildUI();
    EXPECT_TRUE(whitePoint->contextMenuAt(inListX, inListY).id.empty());
    const auto papers = make<papersListWidget>("papers");
    papers->setSubstrateMode(true);
    papers->buildUI();
    // No row was selected or even filled in, and the entry is offered all the same.
    EXPECT_EQ(labels(papers->contextMenuAt(inListX, inListY)), Labels{"Remove Substrate"});
    EXPECT_EQ(papers->contextMenuAt(inListX, inListY).id, "substratesContextMenu");
    std::dynamic_pointer_cast<qvlUIObjectComboBox>(papers->getRootGroup()->getObject("companiesCombo"))->openList();
    EXPECT_TRUE(papers->contextMenuAt(inListX, inListY).id.empty());
}

TEST_F(LibraryWidgetsTest, labAndCompaniesRepliesReachTheirFields)
{
    const auto colours = make<colorsListWidget>("colors");
    const auto papers = make<papersListWidget>("papers");
    const auto whitePoint = make<whitePointWidget>("whitePoint");
    for (const auto& widget : {std::static_pointer_cast<colorsListWidget>(colours),
                               std::static_pointer_cast<colorsListWidget>(papers),
                               std::static_pointer_cast<colorsListWidget>(whitePoint)}) {
        widget->buildUI();
        EXPECT_TRUE(widget->handleAction("getAsyncColorLABValueReturn", {"55.5|-37.25|-50"}));
        // Compares the two pointers, so it is true for the colours widget and false for the other
        // two.
        const bool colourKind = widget == colours;
        const std::array<float, 3> sent{55.5f, -37.25f, -50}, untouched{100, 0, 0};
        // Both fields are checked, so a value that reached the right one but also changed the
        // other would be noticed.
        EXPECT_EQ(widget->getColorLab(), colourKind ? sent : untouched) << widget->kind();
        EXPECT_EQ(widget->getPaperLab(), colourKind ? untouched : sent) << widget->kind();
        // Fewer than three parts change nothing.
        widget->onColorLabValue("12|3");
        widget->onColorLabValue("");
        EXPECT_EQ(colourKind ? widget->getColorLab() : widget->getPaperLab(), sent);
    }
    // A visible wheel moves to the value.
    const auto wheel = findWhitePointWheel(papers->getRootGroup());
    ASSERT_TRUE(wheel);
    // The wheel takes a new value while it is visible. Hidden, it keeps the old one, so the second
    // reply, 80, leaves it at 90.
    wheel->setVisible(true);
    papers->onColorLabValue("90|2|-3");
    EXPECT_EQ(wheel->labL, 90);
    EXPECT_EQ(wheel->labB, -3);
    wheel->setVisible(false);
    papers->onColorLabValue("80|1|1");
    EXPECT_EQ(wheel->labL, 90);

    // A company is one multiRef element with an id and a name; the escaped ampersand has to come
    // back as a plain one.
    const std::string two =
        "<soapenv:Envelope xmlns:soapenv='http://schemas.xmlsoap.org/soap/envelope/'><soapenv:Body>"
        "<multiRef id='id0'><id>4</id><name>Demo Print</name></multiRef>"
        "<multiRef id='id1'><id>7</id><name>Inks, Papers &amp; Co</name></multiRef></soapenv:Body></soapenv:Envelope>";
    EXPECT_TRUE(colours->handleAction("getAsyncCompaniesXmlReturn", {two}));
    ASSERT_EQ(colours->getCompanies().size(), 2u);
    EXPECT_EQ(colours->getCompanies()[1].name, "Inks, Papers & Co");
    EXPECT_EQ(colours->getCompanies()[1].id, 7);
    // A well-formed reply without companies empties the list, so companies from an earlier reply
    // do not linger.
    colours->onCompaniesXml("<Envelope><Head/></Envelope>");
    EXPECT_TRUE(colours->getCompanies().empty());
    // Filled again first; otherwise the list would already be empty, and the unreadable reply
    // would prove nothing.
    colours->onCompaniesXml(two);
    colours->onCompaniesXml("<<not xml");
    EXPECT_TRUE(colours->getCompanies().empty());
}

TEST_F(LibraryWidgetsTest, actionsDispatchByNameKindAndBuild)
{
    // This is the company to which the widget returns when admin mode is switched off below.
    setLoggedInUserCompany(4);
    setIsServerAdministrator(true);
    setIsCompanyAdministrator(true);
    const auto colours = make<colorsListWidget>("colors");
    colours->buildUI();
    auto toggle = std::dynamic_pointer_cast<qvlUIObjectButton>(colours->getRootGroup()->getObject("serverAdminModeToggle"));
    ASSERT_TRUE(toggle);
    // The handler reads the button's state, so the state is set before the action is sent. The
    // argument names the kind of widget that is meant.
    toggle->setSelected(true);
    EXPECT_TRUE(colours->handleAction("toggleWidgetServerAdminMode", {"colors"}));
    EXPECT_TRUE(colours->getServerAdminMode());
    EXPECT_EQ(colours->getSelectedCompanyId(), 0);
    EXPECT_EQ(colours->getLastRefreshKind(), 1);
    // Fetched again, because a rebuild during the action would leave the earlier pointer on a
    // replaced button.
    toggle = std::dynamic_pointer_cast<qvlUIObjectButton>(colours->getRootGroup()->getObject("serverAdminModeToggle"));
    toggle->setSelected(false);
    EXPECT_TRUE(colours->handleAction("toggleWidgetServerAdminMode", {"colors"}));
    EXPECT_EQ(colours->getSelectedCompanyId(), 4);
    const int refreshes = colours->getRefreshCount();
    // An action meant for another kind is refused, and the unchanged count shows that it caused no
    // refresh either.
    EXPECT_FALSE(colours->handleAction("toggleWidgetServerAdminMode", {"papers"}));
    EXPECT_EQ(colours->getRefreshCount(), refreshes);

    EXPECT_TRUE(colours->handleAction("changedLibrarySelection", {"[New Library...]"}));
    EXPECT_TRUE(colours->getRootGroup()->getObject("addNewLibrary")->isVisible());
    // The editor opens with an empty name, and an empty name cannot be created.
    EXPECT_FALSE(editorButtonEnabled(colours->getRootGroup(), "addNewLibrary", "CreateButton"));
    EXPECT_TRUE(colours->handleAction("cancelCreateEmptyColorLib", {}));
    EXPECT_FALSE(colours->getRootGroup()->getObject("addNewLibrary")->isVisible());
    for (const char* name : {"LAB_L_Edited", "LAB_A_Edited", "LAB_B_Edited", "LAB_Name_Edited"})
        EXPECT_TRUE(colours->handleAction(name, {})) << name;
    // These need an argument; without one they report that they did not handle the action, instead
    // of reading past the end of the list.
    for (const char* name : {"getAsyncDataReturn", "getAsyncCompaniesXmlReturn", "changedCompanySelection"})
        EXPECT_FALSE(colours->handleAction(name, {})) << name;
    EXPECT_TRUE(colours->handleAction("changedCompanySelection", {"7"}));
    EXPECT_EQ(colours->getSelectedCompanyId(), 7);
    EXPECT_EQ(colours->getLastRefreshKind(), 0);
    EXPECT_TRUE(colours->handleAction("toggleWheelUI", {}));
    EXPECT_FALSE(colours->getWheelOption());

    // Before "7C" a colour row's Lab comes from its swatch at once; from "7C"
    // the server is asked.
    Scripts scripts;
    const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(colours->getRootGroup()->getObject("colorLibrariesList"));
    // The rows carry their colour in the tag, which is where the older builds' Lab value is taken
    // from.
    fillRows(*list, {"White", "Red"}, {"White", "Red"}, {swatchTagOfColor(0xFFFFFF), swatchTagOfColor(0xFF0000)});
    setServerBuildCode("7B500");
    // The row is selected first, because in use the list has already changed its selection when it
    // sends the action.
    list->selectItemById("White", false);
    EXPECT_TRUE(colours->handleAction("colorsList.changedTo", {"White"}));
    EXPECT_NEAR(colours->getColorLab()[0], 100, 0.5);
    EXPECT_NEAR(colours->getColorLab()[1], 0, 0.5);
    EXPECT_TRUE(scripts.with("S_APIGetColorLAB").empty());
    setServerBuildCode("7C001");
    list->selectItemById("Red", false);
    EXPECT_TRUE(colours->handleAction("colorsList.changedTo", {"Red"}));
    // Still the value of "White": red's swatch would have given an L of about 54, so the value now
    // waits for the server's reply.
    EXPECT_NEAR(colours->getColorLab()[0], 100, 0.5);
    ASSERT_EQ(scripts.with("S_APIGetColorLAB").size(), 1u);
    EXPECT_TRUE(contains(scripts.with("S_APIGetColorLAB")[0], "colorName:'Red'"));

    // The papers widget's own actions, then the colours widget's.
    const auto papers = make<papersListWidget>("papers");
    papers->buildUI();
    // The argument is the text of the chosen radio option, and it switches the mode without a
    // rebuild by the test.
    EXPECT_TRUE(papers->handleAction("paperOptionChanged", {"Substrates"}));
    EXPECT_TRUE(papers->isSubstrateMode());
    EXPECT_FALSE(papers->getRootGroup()->getObject("librariesCombo")->isVisible());
    EXPECT_TRUE(papers->handleAction("paperLibUpdatedReturn", {}));
    EXPECT_EQ(papers->getLastRefreshKind(), 0);
    EXPECT_TRUE(papers->handleAction("showSelectProfile", {"1"}));
    EXPECT_TRUE(papers->getProfileChoiceMode());
    // The colours widget does not know the papers widget's actions, while the papers widget
    // handles its own and those it inherits.
    EXPECT_FALSE(colours->handleAction("paperLibUpdatedReturn", {}));
}

TEST_F(LibraryWidgetsTest, editorNameChecksAndTheLibrarysCompany)
{
    Scripts scripts;
    const auto colours = make<colorsListWidget>("colors");
    colours->buildUI();
    const auto group = colours->getRootGroup();
    const auto libraries = std::dynamic_pointer_cast<qvlUIObjectComboBox>(group->getObject("librariesCombo"));
    fillRows(*libraries, {"Brand Colors", "[New Library...]"}, {"Brand Colors__colorLib", "[New Library...]"});
    // A name in the first list counts as taken just like a row in the combo, and it is compared
    // without its suffix.
    colours->setLibraryNames({"X11 Colors__colorLib"}, {});
    const auto field = editorField(group, "addNewLibrary");
    ASSERT_TRUE(field);
    const uiColor red{1, 0, 0, 1}, black{0, 0, 0, 1};
    // A taken name disables the button and turns the text red. The comparison respects case, so
    // "brand colors" is free although "Brand Colors" exists. An empty name disables the button
    // without being marked as an error.
    struct Case {
        const char* typed;
        bool enabled;
        uiColor colour;
    } cases[] = {
        {"", false, black}, {"Brand Colors", false, red}, {"brand colors", true, black},
        {"X11 Colors", false, red}, {"New Inks", true, black},
    };
    for (const Case& c : cases) {
        field->setText(c.typed);
        EXPECT_TRUE(colours->handleAction("Library_Name_Edited", {}));
        EXPECT_EQ(editorButtonEnabled(group, "addNewLibrary", "CreateButton"), c.enabled) << c.typed;
        // An empty field shows no text, so its colour is left unchecked.
        if (*c.typed) {
            EXPECT_EQ(field->mColor, c.colour) << c.typed;
        }
    }

    const auto whitePoint = make<whitePointWidget>("whitePoint");
    whitePoint->buildUI();
    // A repeated profile with a server id, 31, is added once, while two with id 0 are both kept,
    // since 0 does not identify a profile. That makes 1 + 2 = 3.
    whitePoint->addUploadedProfile("/tmp/Paper A.icc", 31, "aa");
    whitePoint->addUploadedProfile("/tmp/Paper A.icc", 31, "aa");
    whitePoint->addUploadedProfile("/tmp/Local.icc", 0, "bb");
    whitePoint->addUploadedProfile("/tmp/Local.icc", 0, "bb");
    ASSERT_EQ(whitePoint->getProfiles().size(), 3u);
    EXPECT_EQ(whitePoint->getProfiles()[0].Name, "Paper A");
    // The description ends in ".icc", which the editor removes before showing the name.
    whitePoint->setSourceProfileDescription("Paper A.icc");
    EXPECT_TRUE(whitePoint->handleAction("updateProfileWP", {}));
    const auto profileField = editorField(whitePoint->getRootGroup(), "updateProfile");
    EXPECT_EQ(profileField->getText(), "Paper A");
    EXPECT_TRUE(whitePoint->getRootGroup()->getObject("updateProfile")->isVisible());
    // The suggested name is that of the uploaded profile 31, so it has to be changed before
    // anything can be sent.
    EXPECT_FALSE(editorButtonEnabled(whitePoint->getRootGroup(), "updateProfile", "uploadProfileButton"));
    EXPECT_EQ(profileField->mColor, red);
    // This name is accepted although it was added twice above; both entries have id 0 and so are
    // not on the server.
    profileField->setText("Local");
    whitePoint->validateProfileName();
    EXPECT_TRUE(editorButtonEnabled(whitePoint->getRootGroup(), "updateProfile", "uploadProfileButton"));

    // No library selected: nothing; then the server's name with the bare ticket.
    libraries->deselectAll();
    // The action counts as handled even though there was nothing to send.
    EXPECT_TRUE(colours->handleAction("addSelectedLibrary", {}));
    EXPECT_TRUE(scripts.with("S_APIAddColorLibraryToCompany").empty());
    libraries->selectItemById("Brand Colors__colorLib", false);
    colours->setSelectedCompanyId(7);
    colours->addLibraryToCompany();
    ASSERT_EQ(scripts.with("S_APIAddColorLibraryToCompany").size(), 1u);
    // The company goes as a value of its own, so the library's name has no "7/" in front, unlike
    // the paths used for creating and removing.
    EXPECT_TRUE(contains(scripts.with("S_APIAddColorLibraryToCompany")[0],
                         "{libraryName:'Brand Colors__colorLib',isPaper:false,companyId:'7',adminSecurityTicket:ticket}"))
        << scripts.with("S_APIAddColorLibraryToCompany")[0];
}

TEST_F(LibraryWidgetsTest, theColourFileChainGoesOnWhileFilesWaitThenReloads)
{
    const auto colours = make<colorsListWidget>("colors");
    colours->buildUI();
    // The void pointer holds the address of the floatingWidget part, so the callback has to cast
    // it back to that same type; the cast here must match.
    const std::shared_ptr<void> owner = std::static_pointer_cast<floatingWidget>(colours);
    // One file still waits, so the end of the first upload has to lead to the next one and not to
    // a reload.
    colours->getColorFileQueue() = {"/tmp/b.cxf"};
    const int redraws = colours->redraws, refreshes = colours->getRefreshCount();
    colorsListWidget::onColorFileUploaded(owner, "/tmp/a.cxf");
    EXPECT_GT(colours->redraws, redraws);
    EXPECT_EQ(colours->getRefreshCount(), refreshes);
    // The next upload was put off as a delayed action, so it does not run inside the callback;
    // this call carries it out.
    colours->getLayerMaster()->runDelayedActions();
    ASSERT_FALSE(colours->handled.empty());
    EXPECT_EQ(colours->handled.back(), "uploadNextColorFile");
    // The file cannot be read: the run ends, the queue empties.
    EXPECT_TRUE(colours->getColorFileQueue().empty());
    // With the queue empty the run is over, and the list is reloaded once for the whole run, not
    // once per file.
    colorsListWidget::onColorFileUploaded(owner, "/tmp/b.cxf");
    EXPECT_EQ(colours->getRefreshCount(), refreshes + 1);
    EXPECT_EQ(colours->getLastRefreshKind(), 0);
}

TEST_F(LibraryWidgetsTest, theWheelFitsAboveTheBarAndAViewWithoutHeightLeavesItWhereItWas)
{
    const auto papers = make<papersListWidget>("papers");
    papers->buildUI();
    const auto wheel = findWhitePointWheel(papers->getRootGroup());
    ASSERT_TRUE(wheel);
    ASSERT_EQ(ui::uiScaleInt(32), 32) << "the cases are for a UI scale of 1";
    struct Case {
        double viewHeight;
        const char* height; ///< the wheel's height expression afterwards
    };
    // The bar takes 32 units off the height and the rest is given in whole percent: 368 of 400 is
    // 92%, 768 of 800 is 96%, 3168 of 3200 is 99%. The order matters: 0 and -5 come after 800 and
    // must leave its 96% in place.
    const Case cases[] = {{400, "92%"}, {800, "96%"}, {0, "96%"}, {-5, "96%"}, {3200, "99%"}};
    for (const Case& c : cases) {
        papers->fitWheelToWindow(c.viewHeight);
        EXPECT_EQ(wheel->mGeometry.heightExpr, c.height) << c.viewHeight;
        EXPECT_EQ(wheel->mGeometry.widthExpr, "100%");
        EXPECT_EQ(wheel->mGeometry.xExpr, "0%");
        EXPECT_EQ(wheel->mGeometry.yExpr, "0%");
    }
    // "toggleWheelUI" twice gives the wheel its controls back.
    EXPECT_TRUE(papers->handleAction("toggleWheelUI", {}));
    EXPECT_FALSE(wheel->showUI);
    // The first call hid the controls, so the second starts from that state; the action flips it
    // and takes no argument.
    EXPECT_TRUE(papers->handleAction("toggleWheelUI", {}));
    EXPECT_TRUE(wheel->showUI);
}

TEST_F(LibraryWidgetsTest, removalsNameTheSelectionAndModesSwitchTheBar)
{
    Scripts scripts;
    const auto colours = make<colorsListWidget>("colors");
    colours->buildUI();
    const auto group = colours->getRootGroup();
    const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(group->getObject("colorLibrariesList"));
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(group->getObject("librariesCombo"));
    colours->setSelectedCompanyId(12);
    // Given without a suffix on purpose: the name is remembered as it stands, and the path of the
    // colour's removal below shows it the same way.
    colours->selectLibrary("Brand Colors");
    fillRows(*list, {"Orange", "Warm Red"}, {"Orange", "Warm Red"});
    fillRows(*combo, {"Brand Colors"}, {"Brand Colors__colorLib"});
    // Filling may have selected a row, so both selections are cleared to reach the case with
    // nothing chosen.
    list->deselectAll();
    combo->deselectAll();
    for (const char* action : {"removeSelectedColorFromLibrary", "removeSelectedLibrary"})
        EXPECT_TRUE(colours->handleAction(action, {}));
    EXPECT_TRUE(scripts.with("S_APIRemoveColorFromColorLibrary").empty()) << "nothing selected, nothing sent";
    EXPECT_TRUE(scripts.with("S_APIRemoveColorLibrary").empty());

    list->selectItemById("Warm Red", false);
    colours->handleAction("removeSelectedColorFromLibrary", {});
    ASSERT_EQ(scripts.with("S_APIRemoveColorFromColorLibrary").size(), 1u);
    EXPECT_TRUE(contains(scripts.with("S_APIRemoveColorFromColorLibrary")[0],
                         "proxy.S_APIRemoveColorFromColorLibrary({libraryPath:'12/Brand Colors',colorName:'Warm Red',"
                         "securityTicket:ticket},true,"));
    combo->selectItemById("Brand Colors__colorLib", false);
    colours->handleAction("removeSelectedLibrary", {});
    // Here the path is built from the id of the combo's row, suffix included, and not from the
    // remembered library name.
    EXPECT_TRUE(contains(scripts.with("S_APIRemoveColorLibrary").back(),
                         "{libraryPath:'12/Brand Colors__colorLib',isPaper:false,securityTicket:ticket}"));

    const auto papers = make<papersListWidget>("papers");
    papers->setSubstrateMode(true);
    papers->buildUI();
    papers->setSelectedCompanyId(12);
    const auto substrates =
        std::dynamic_pointer_cast<qvlUIObjectListView>(papers->getRootGroup()->getObject("colorLibrariesList"));
    // Label and id differ, so the check below can tell which one is sent as the name and which as
    // the folder.
    fillRows(*substrates, {"Demo Foil"}, {"Demo_Foil"});
    substrates->selectItemById("Demo_Foil", false);
    papers->handleAction("removeSelectedSubstrateFromCompany", {});
    const std::string sent = scripts.with("S_APIRemoveSubstrateFromCompany").back();
    EXPECT_TRUE(contains(sent, "{companyId:'12',substrateName:'Demo Foil',substrateFolder:'Demo_Foil',"
                               "securityTicket:ticket}"))
        << sent;
    EXPECT_TRUE(contains(sent, "window.colorsWidget_paperLibUpdatedReturn()"));

    // The modes: which of the bar's controls each shows.
    struct Mode {
        const char* name;
        std::function<void()> enter;
        std::vector<std::string> shown, hidden;
    } modes[] = {
        {"colour edit", [&] { colours->handleAction("colorsList.changedTo", {"[Edit Color...]"}); },
         {"addColor", "cancelColor"}, {"doneColors"}},
        {"colour list", [&] { colours->handleAction("cancelColorAndBack", {}); }, {"doneColors"},
         {"addColor", "cancelColor"}},
        {"paper edit",
         [&] {
             // The widget was in substrate mode for the removal above and has to leave it before a
             // paper can be edited.
             papers->setSubstrateMode(false);
             papers->handleAction("colorsList.changedTo", {"[Edit Paper...]"});
         },
         {"addWPPaper", "cancelWP"}, {"doneColors", "cancelProfilesEdit"}},
    };
    for (const Mode& m : modes) {
        m.enter();
        // rfind with position 0 tests whether the name starts with "paper", which picks the
        // widget. The group is fetched after entering the mode, so a rebuild on the way does no
        // harm.
        const auto& widget = std::string(m.name).rfind("paper", 0) == 0 ? papers->getRootGroup() : colours->getRootGroup();
        for (const auto& id : m.shown) EXPECT_TRUE(widget->getObject(id)->isVisible()) << m.name << " " << id;
        for (const auto& id : m.hidden) EXPECT_FALSE(widget->getObject(id)->isVisible()) << m.name << " " << id;
    }
    EXPECT_TRUE(findWhitePointWheel(papers->getRootGroup()));
}

} // namespace
