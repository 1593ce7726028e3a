// The colour-library widgets' Lab editor window on real FLTK inputs: its
// number and name rules, the ADD button's state and the Lab colour it sends.
#include <gtest/gtest.h>

#include <FL/Fl_Window.H>

#include <mutex>

#include "LibraryTestWidget.h"
#include "WidgetTestSupport.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "session/SessionState.h"
#include "session/WebServiceCall.h"
#include "ui/lists/ListView.h"
#include "ui/widgets/InputField.h"
#include "widgets/libraries/ColorLibraryWidgets.h"
#include "widgets/libraries/LabEditWindow.h"

using namespace orvane;
using namespace orvane::test;

namespace {


// Fixture for the Lab editor. Unlike a widget that waits for its replies, one made here has its
// content built at once, so the lists and the editor can be used immediately.
class LibraryEditorsTest : public WidgetFixture {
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
        // Runs after the widgets have been closed, so that Lab windows closed along with them are
        // dropped too, and before the base fixture goes.
        colorsListWidget::dropClosedLabWindows();
        resetSessionState();
        WidgetFixture::TearDown();
    }
    template <class Widget>
    std::shared_ptr<LibraryOnFakeWindow<Widget>> make(const std::string& kind)
    {
        auto widget = std::make_shared<LibraryOnFakeWindow<Widget>>(instance);
        widgetsManager::instance().addWidget(widget);
        // Size 350 x 300 at 100, 100. The expected position of the Lab window is worked out from
        // these numbers.
        widget->attach(kind, platform::WindowHandle(0x7F0400 + made.size()), 350, 300, 100, 100);
        widget->buildUI();
        made.push_back(widget);
        return widget;
    }
    std::string lastScript() { return scripts.last(); }
    PageScripts scripts;
    std::vector<FloatingWidgetRef> made;
};

// Text outside the range becomes the nearer limit, and the limits themselves are allowed. A lone
// sign stays so that a number can be begun, and only empty text returns false.
TEST_F(LibraryEditorsTest, numberFilterCases)
{
    struct Case {
        const char* text;
        float lower, upper;
        const char* result;
        bool returned;
    } cases[] = {
        {"150", -100, 100, "100", true},   {"-130", -127, 128, "-127", true}, {"1x", -100, 100, "1", true},
        {"+", -127, 128, "+", true},       {"", -100, 100, "", false},        {" 200", -100, 100, "100", true},
        {"\t5", -100, 100, "\t5", true},   {".5", -100, 100, ".5", true},     {"-100", -100, 100, "-100", true},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The cursor stands at the end, as it does after typing. The filter edits the text in
        // place.
        int cursor = int(text.size());
        EXPECT_EQ(filterNumberText(text, cursor, c.lower, c.upper), c.returned) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

TEST_F(LibraryEditorsTest, theLabWindowsRulesOnRealInputs)
{
    const auto colours = make<colorsListWidget>("colors");
    const auto list =
        std::dynamic_pointer_cast<qvlUIObjectListView>(colours->getRootGroup()->getObject("colorLibrariesList"));
    {
        // The inner block ends this scope once the rows are set, before the Lab window opens.
        // Orange and Violet are the names already taken in the checks on typed names.
        ForceNoTextureScope noTextures;
        uiBuilder builder;
        list->setText(builder.listItemCollection({"Orange", "Violet"}, {"Orange", "Violet"}, {"", ""}, "100%", 20,
                                                 "grey", "grey", "white", 12));
    }
    colours->setColorLab({55.555f, -37.25f, -50});
    EXPECT_TRUE(colours->handleAction("colorsList.changedTo", {"[Add Color As Lab...]"}));
    LabEditWindow* lab = colours->getLabEditWindow();
    ASSERT_TRUE(lab);
    ASSERT_TRUE(lab->window()) << "no display";
    EXPECT_EQ(labEntryWindow(), lab);
    // 510 x 270 at 0.57, over the middle of the widget.
    EXPECT_EQ(lab->window()->w(), 290);
    EXPECT_EQ(lab->window()->h(), 153);
    EXPECT_EQ(lab->window()->x(), 130);
    EXPECT_EQ(lab->window()->y(), 173);
    EXPECT_EQ(lab->titleText(), "Spot Color Name");
    // 55.555 is cut after two decimals, not rounded to 55.56.
    EXPECT_EQ(lab->lText(), "55.55");
    EXPECT_EQ(lab->aText(), "-37.25");
    EXPECT_FALSE(lab->addActive());
    EXPECT_EQ(lab->addColour(), kLabAddDisabledColour);

    struct Typed {
        char input;
        const char* text;
        const char* shown;
    } typed[] = {{'L', "150", "100"}, {'A', "-130", "-127"}, {'L', "1x", "1"}, {'B', "+", "+"}};
    for (const Typed& t : typed) {
        lab->type(t.input, t.text);
        const std::string shown = t.input == 'L' ? lab->lText() : t.input == 'A' ? lab->aText() : lab->bText();
        EXPECT_EQ(shown, t.shown) << t.text;
    }
    lab->type('L', "55.5");
    lab->type('A', "-37.25");
    lab->type('B', "-50");
    struct Name {
        const char* text;
        bool add;
        unsigned colour;
    } names[] = {{"   ", false, 0}, {"Orange", false, 0xFF000000u}, {"Orange \t", false, 0xFF000000u},
                 {"Cyan", true, 0}};
    for (const Name& n : names) {
        lab->type('N', n.text);
        EXPECT_EQ(lab->addActive(), n.add) << n.text;
        EXPECT_EQ(lab->addColour(), n.add ? kLabAddEnabledColour : kLabAddDisabledColour) << n.text;
        EXPECT_EQ(lab->nameTextColour(), n.colour) << n.text;
    }
    EXPECT_EQ(lab->nameText(), "Cyan");

    // ADD queues the add; the widget reads the window and lets it go.
    lab->pressAdd();
    // Pressing ADD only queues an action. The script is sent and the window released when the
    // queue runs, so the pointer lab must not be used after this line.
    colours->getLayerMaster()->runDelayedActions();
    EXPECT_FALSE(colours->getLabEditWindow());
    EXPECT_FALSE(labEntryWindow());
    // The definition holds the name, the appended values and then the same values in brackets. The
    // brackets are what remains when appending is off.
    EXPECT_NE(lastScript().find("proxy.S_APIAddLabColorToLibrary({libraryPath:'',colorDef:'Cyan = 55.5 -37.25 "
                                "-50[55.5,-37.25,-50]',securityTicket:ticket},true,"),
              std::string::npos)
        << lastScript();
    EXPECT_NE(lastScript().find("window.colorsWidget_colorLibUpdatedReturn()"), std::string::npos);

    // Without the check button the values are not appended; a typed
    // apostrophe is dropped.
    colours->openLabEditWindow(true);
    lab = colours->getLabEditWindow();
    // Appending was on for the first add, so one toggle switches it off.
    lab->toggleAppend();
    EXPECT_FALSE(colours->getAppendLabToName());
    lab->type('L', "55.5");
    lab->type('A', "-37.25");
    lab->type('B', "-50");
    // The definition stands between apostrophes in the script, so one inside the name would end
    // the string early.
    lab->type('N', "Cy'an");
    lab->pressAdd();
    colours->getLayerMaster()->runDelayedActions();
    EXPECT_NE(lastScript().find("colorDef:'Cyan[55.5,-37.25,-50]'"), std::string::npos) << lastScript();

    // CANCEL lets the window go and sends nothing.
    const std::size_t sent = scripts.count();
    colours->openLabEditWindow(true);
    colours->getLabEditWindow()->pressCancel();
    colours->getLayerMaster()->runDelayedActions();
    EXPECT_FALSE(colours->getLabEditWindow());
    EXPECT_EQ(scripts.count(), sent);
}

// A typed "%", "&" or "~" reaches the server as a blank; every other byte,
// UTF-8 ones too, as typed.
TEST_F(LibraryEditorsTest, theLabNameHandedOnHasBlanksForPercentAmpersandAndTilde)
{
    const auto colours = make<colorsListWidget>("colors");
    colours->openLabEditWindow(true);
    LabEditWindow* lab = colours->getLabEditWindow();
    ASSERT_TRUE(lab && lab->window());
    struct Row {
        const char* typed;
        const char* handed;
    } rows[] = {
        {"50% Grey", "50  Grey"},    {"Black & White", "Black   White"},
        {"~Cyan~", " Cyan "},        {"%&~", "   "},
        {"%%20", "  20"},            {"Gr\xc3\xbcn (#1) + ?", "Gr\xc3\xbcn (#1) + ?"},
        {"", ""},
    };
    for (const Row& row : rows) {
        lab->type('N', row.typed);
        EXPECT_EQ(lab->nameText(), row.handed) << row.typed;
    }

    lab->toggleAppend();
    lab->type('L', "50");
    lab->type('A', "0");
    lab->type('B', "0");
    lab->type('N', "A&B 10%");
    lab->pressAdd();
    colours->getLayerMaster()->runDelayedActions();
    // The blank that replaced the final percent sign is still there before the bracket, so the
    // name is not trimmed on its way out.
    EXPECT_NE(lastScript().find("colorDef:'A B 10 [50,0,0]'"), std::string::npos) << lastScript();
}

TEST_F(LibraryEditorsTest, papersTitleValuesAndRepeatedOpenings)
{
    const auto papers = make<papersListWidget>("papers");
    papers->setPaperLab({95.127f, 1.239f, -0.5f});
    papers->handleAction("addWP2Library", {});
    LabEditWindow* lab = papers->getLabEditWindow();
    ASSERT_TRUE(lab && lab->window());
    EXPECT_EQ(lab->titleText(), "Paper Name");
    // 95.127 is cut to 95.12, where rounding would give 95.13. -0.5 is shown without a padding
    // zero.
    EXPECT_EQ(lab->lText(), "95.12");
    EXPECT_EQ(lab->bText(), "-0.5");
    // Opening again and again must leave one registered window, the widget's current one. It is
    // fetched anew here, as the earlier pointer may no longer be valid.
    for (int i = 0; i < 100; ++i) papers->openLabEditWindow(true);
    EXPECT_EQ(labEntryWindow(), papers->getLabEditWindow());
    papers->close();
    EXPECT_FALSE(labEntryWindow());
}

} // namespace
