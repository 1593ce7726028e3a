// The information panel: its rows as markup and as a built group, and its
// router handing the print-process actions to the part that owns them.
#include <gtest/gtest.h>

#include <libxml/tree.h>

#include "ViewerObjectSupport.h"
#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "panels/InfoPanel.h"
#include "panels/PanelRows.h"
#include "support/DebugCapture.h"
#include "ui/lists/ComboBox.h"
#include "viewer/ActionRouter.h"

namespace orvane {
namespace {

/// Every operation called, with its argument.
class RecordingProcesses : public InfoPanelProcesses {
public:
    void fillPrintProcessesCombo() override { calls.push_back("fill"); }
    // The list itself is not recorded. An open menu at 5,6 reads "menu 1 5,6", as std::to_string
    // turns a bool into 1 or 0.
    void buildProcessesContextMenu(const std::shared_ptr<qvlUIObjectListView>&, bool open, int x, int y) override
    {
        calls.push_back("menu " + std::to_string(open) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void printProcessesComboChanged(const std::string& v) override { calls.push_back("changed " + v); }
    void closeSplineEditor() override { calls.push_back("close"); }
    void applyFlexoCurve(bool force) override { calls.push_back("apply " + std::to_string(force)); }
    void flexoResetChannelPressed(const std::string& k) override { calls.push_back("reset " + k); }
    void splineEditorResetHelper(const std::string& k) override { calls.push_back("helper " + k); }
    void flexoEditorChannelsSelectionChanged(const std::string& k, bool r) override
    {
        calls.push_back("select " + k + " " + std::to_string(r));
    }
    void editFlexoProcessPercentageStart(int i) override { calls.push_back("start " + std::to_string(i)); }
    void setImagePrintProcess(const std::string& n, bool a) override { calls.push_back("set " + n + " " + std::to_string(a)); }
    void editFlexoProcess(const std::string& n) override { calls.push_back("edit " + n); }
    void newFlexoProcessFromCurrent() override { calls.push_back("new"); }
    void deleteFlexoProcess(const std::string& n) override { calls.push_back("delete " + n); }
    void deleteCurrentFlexoProcess() override { calls.push_back("deleteCurrent"); }
    // Holds the calls in the order they came; a test clears it before it starts a new sequence.
    std::vector<std::string> calls;
};

// The feature and the test hold the same recorder, so whatever the panel or the router asks of the
// process part can be read from processes->calls.
struct InfoPanelTest : testing::Test, test::ViewerFixture {
    InfoPanelTest()
    {
        // Granted for all tests here; the panel test switches it per pass.
        viewer->proofParameters()->permissions.CanEditSourceProfile = true;
        // Made in the constructor body, when the default initialiser of processes has already run,
        // so the feature receives a real recorder.
        feature = std::make_shared<InfoPanelFeature>(viewer, processes);
        // Both ports wrap the same feature, so actions and panel requests work on one state.
        viewer->addFeaturePart(
            {std::make_shared<InfoPanelFeaturesPort>(feature), std::make_shared<InfoPanelPanelsPort>(feature)});
    }
    void route(const std::string& action) { viewerActionRouter(viewer, action, 0, 0); }
    std::shared_ptr<RecordingProcesses> processes = std::make_shared<RecordingProcesses>();
    std::shared_ptr<InfoPanelFeature> feature;
};

// Needs no viewer: the row functions return markup, which is parsed or searched directly.
TEST(PanelRows, labelAndComboSitInTheirColumnsAndKeepTheirTexts)
{
    const std::string field = labelTextFieldMarkup("lbl", 100, "Source <Profile>:");
    myXmlDoc doc(field);
    const xmlNodePtr root = xmlDocGetRootElement(doc.document);
    ASSERT_TRUE(root);
    // xmlGetProp returns an allocated copy, so the text is taken over before it is freed. An
    // absent attribute reads as an empty string.
    const auto attribute = [&](const char* name) {
        xmlChar* value = xmlGetProp(root, BAD_CAST name);
        const std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    };
    EXPECT_EQ(attribute("x"), "0");
    // The label is placed 2 above the row's position: 100 - 2 = 98.
    EXPECT_EQ(attribute("y"), "98");
    EXPECT_EQ(attribute("width"), "150");
    EXPECT_EQ(attribute("height"), "22");
    EXPECT_EQ(attribute("align"), "right");
    EXPECT_EQ(attribute("color"), "white");
    EXPECT_EQ(attribute("fontSize"), "11");
    EXPECT_EQ(attribute("text"), "Source <Profile>:");

    // Put unescaped between single quotes, this would end the attribute and form exactly the
    // onClick searched for at the end.
    const std::string hostile = "x' onClick='exitViewer()";
    const LabeledComboMarkup row = labeledComboMarkup("combo", 132, "Print Process:", "label", {hostile}, {hostile},
                                                      "combo.changedTo");
    // Skips the 9 characters of content=' to reach the encoded text. Base64 has no quote
    // character, so the next quote is its end.
    const std::string content = row.combo.substr(row.combo.find("content='") + 9);
    const std::string combo = base64Decode(content.substr(0, content.find('\'')));
    // Starting 280 from the right edge with a width of 270 leaves a margin of 10.
    EXPECT_NE(combo.find("x='100%-280'"), std::string::npos) << combo;
    EXPECT_NE(combo.find("width='270'"), std::string::npos);
    EXPECT_EQ(combo.find("onClick='exitViewer()'"), std::string::npos) << "the row's name stays text";
}

// Opens the panel once with the permission and once without it. The rows and the button must be
// there both times; only the process combo's menu depends on it.
TEST_F(InfoPanelTest, buildsTheHeaderRowsAndDoneButton)
{
    // A reference into the viewer's own parameters, so a change made in the loop is what the next
    // opening sees.
    RolePermissions& role = viewer->proofParameters()->permissions;
    for (bool granted : {true, false}) {
        role.CanEditSourceProfile = granted;
        processes->calls.clear();
        // With no panel selected the toggle opens this one in both passes instead of closing it.
        viewer->config.panelSelected.clear();
        route("togglePanel(infos)");
        const std::shared_ptr<qvlInfoPanel> panel = feature->getInfoPanel();
        ASSERT_TRUE(panel);
        EXPECT_TRUE(uiLayer()->getGroup("panelHeader"));
        EXPECT_TRUE(panel->sourceProfilesCombo());
        ASSERT_TRUE(panel->printProcessesCombo());
        EXPECT_TRUE(panel->getObject("infoDoneButton"));
        EXPECT_EQ(panel->getProperty("width"), "450");
        // The calls were cleared for this pass, so this also shows that opening fills the combo
        // exactly once.
        EXPECT_EQ(processes->calls, std::vector<std::string>{"fill"});
        // The menu only for a user who may edit processes.
        EXPECT_EQ(bool(panel->printProcessesCombo()->mItemCallback), granted);
        feature->showInfoDoneButton(false);
        // The button is hidden, not removed: getObject still finds it.
        EXPECT_FALSE(panel->getObject("infoDoneButton")->isVisible());
        // The group has to go before the next pass, which must build the panel anew under the
        // other permission.
        viewer->removeGroup("infos");
    }
}

// Ten actions lead to thirteen calls, compared as one list, so a call out of order or one too many
// fails as well.
TEST_F(InfoPanelTest, theRouterHandsOnTheProcessActions)
{
    route("applyFlexoCurve()");
    route("commitFileInfo()");
    route("editFlexoProcessPercentageStart(7)");
    // Brackets and commas belong to the argument here. It has to arrive whole, and it goes to two
    // operations, the reset and then the helper.
    route("flexoResetChannelPressed(Gold (metal), 871)");
    route("flexoEditorChannelsSelectionChanged(A, B)");
    route("printProcessesCombo.changedTo(Gloss (x), y)");
    // Names of processes travel as base64 and are decoded before they are handed on. Duplicating
    // first sets the named process on the image and then makes a new one from the current.
    route("duplicateFlexoProcess(" + base64Encode("A (b), c") + ")");
    // Editing also sets the process first; deleting below does not.
    route("editFlexoProcess(" + base64Encode("A (b), c") + ")");
    route("deleteFlexoProcess(" + base64Encode("A (b), c") + ")");
    route("deleteCurrentFlexoProcess()");
    EXPECT_EQ(processes->calls,
              (std::vector<std::string>{"apply 1", "close", "start 7", "reset Gold (metal), 871",
                                        "helper Gold (metal), 871", "select A, B 0", "changed Gloss (x), y",
                                        "set A (b), c 1", "new", "set A (b), c 1", "edit A (b), c",
                                        "delete A (b), c", "deleteCurrent"}));

    // Called without the router the split arguments are joined again.
    processes->calls.clear();
    EXPECT_TRUE(viewer->featuresPort->infoAction("flexoEditorChannelsSelectionChanged", {"A", "B"}));
    // Joining puts a bare comma between the parts, "A,B", whereas the routed action above kept its
    // space, "A, B".
    EXPECT_EQ(processes->calls, std::vector<std::string>{"select A,B 0"});

    test::DebugCapture debug;
    // Without a name nothing is deleted: the action reports the lack and returns false.
    EXPECT_FALSE(viewer->featuresPort->infoAction("deleteFlexoProcess", {}));
    EXPECT_EQ(debug.count("missing arguments"), 1);
    // An action name the panel does not know also returns false. The message was counted before
    // this call, so it has no part in that count.
    EXPECT_FALSE(viewer->featuresPort->infoAction("infoAction", {}));
}

} // namespace
} // namespace orvane
