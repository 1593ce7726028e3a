// The colour-library widgets' records, keys and markup, on windows with
// made-up handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "WidgetTestSupport.h"
#include "foundation/Folders.h"
#include "markup/UIGroup.h"
#include "session/SessionState.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/RadioControl.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

using namespace orvane;
using namespace orvane::test;

namespace {

template <class Widget>
class OnFakeWindow : public Widget {
public:
    using Widget::Widget;
    void attach(const std::string& kind, platform::WindowHandle handle)
    {
        this->params = std::make_unique<widgetParams>();
        this->params->kind = kind;
        this->params->width = 850;
        this->params->height = 700;
        this->params->closeLabel = "CLOSE";
        this->window = std::make_shared<widgetDesktopWindowLite>(this->viewerInstance);
        this->window->drawWindow = handle;
        this->window->setViewSize(850, 700);
        this->paintLock = &this->window->getPaintLock();
        this->enableOverdraw();
    }
};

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
        std::filesystem::remove(getProgramDataPath("SUBSTRATE.txt", true));
        resetSessionState();
        WidgetFixture::TearDown();
    }
    template <class Widget>
    std::shared_ptr<OnFakeWindow<Widget>> make(const std::string& kind)
    {
        auto widget = std::make_shared<OnFakeWindow<Widget>>(instance);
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
    EXPECT_EQ(colours->libraryKey("Brand"), "Brand__colorLib");
    EXPECT_EQ(colours->libraryKey("Brand__paperLib"), "Brand__colorLib");
    EXPECT_EQ(papers->libraryKey("Stock__colorLib"), "Stock__paperLib");
    EXPECT_EQ(papers->libraryKey("Stock__paperLib"), "Stock__paperLib");
    EXPECT_EQ(stripLibrarySuffix("a__colorLib__paperLib"), "a__colorLib");
    EXPECT_EQ(swatchTagOfColor(0xFF0000), "swatchTag:rgb(100%,0%,0%)");
    EXPECT_EQ(swatchTagOfColor(0x80FF01), "swatchTag:rgb(50%,100%,0%)");
}

TEST_F(LibraryWidgetsTest, thePapersRadioFollowsTheSubstrateFileAndTheServersBuild)
{
    setServerBuildCode("7D224");
    { std::ofstream(getProgramDataPath("SUBSTRATE.txt", true)) << "1"; }
    const auto substrates = make<papersListWidget>("papers");
    substrates->buildUI();
    auto radio = std::dynamic_pointer_cast<qvlUIObjectRadioControl>(substrates->getRootGroup()->getObject("libraryTypeRadio"));
    ASSERT_TRUE(radio);
    EXPECT_TRUE(radio->isVisible());
    EXPECT_TRUE(substrates->isSubstrateMode());
    EXPECT_EQ(radio->getInfoText(), "Substrates");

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
    for (const auto& widget : {std::static_pointer_cast<colorsListWidget>(colours),
                               std::static_pointer_cast<colorsListWidget>(whitePoint)}) {
        widget->setCompanies({{"Demo Print", 4}, {"Inks, Papers & Co", 7}});
        widget->setSelectedCompanyId(7);
    }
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
        EXPECT_EQ(ids.size(), labels.size());
    }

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
    EXPECT_NE(colours->getRootGroup(), group);
    EXPECT_EQ(colours->getUIRoot()->getGroup("colorsWidget"), colours->getRootGroup());

    whitePoint->buildUI();
    EXPECT_FALSE(whitePoint->getRootGroup()->getObject("cancelProfilesEdit"));
    EXPECT_TRUE(whitePoint->getRootGroup()->getObject("updateProfileWP"));
    const auto& calls = whitePoint->callsKept();
    EXPECT_EQ(calls.back(), "showProfileChoice(1)");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "writeWhitePointWheel(1)"), calls.end());
}

TEST_F(LibraryWidgetsTest, leavingAnEditStatePutsTheLabBack)
{
    const auto papers = make<papersListWidget>("papers");
    papers->setPaperLab({93, 1, -4});
    papers->cancelWhitePointAndBack();
    EXPECT_EQ(papers->getPaperLab(), (std::array<float, 3>{100, 0, 0}));
    EXPECT_EQ(papers->callsKept().back(), "showProfileChoice(0)");
    const auto colours = make<colorsListWidget>("colors");
    colours->setColorLab({55.5f, -37.25f, -50});
    colours->cancelColor();
    EXPECT_EQ(colours->getColorLab(), (std::array<float, 3>{100, 0, 0}));
    // A library chosen before the combo exists is only remembered.
    colours->selectLibrary("Brand__colorLib");
    EXPECT_EQ(colours->getSelectedLibraryName(), "Brand__colorLib");
    EXPECT_TRUE(colours->callsKept().empty() || colours->callsKept().back() != "populateList()");
}

} // namespace
