// The calibrate and validate dialog: its markup, its plug-in lists, the
// Native layout, the pulse, and its frame's factories.

#include <algorithm>
#include <filesystem>

#include "CalibrationUIFixture.h"
#include "calibration/ui/CalibrateDialogMarkup.h"
#include "calibration/ui/DialogFrame.h"
#include "foundation/ApplicationServices.h"
#include "ui/objects/UIScale.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct CalibrateDialog : testing::Test, CalibrationUIFixture {
    // Display 0 is the BenQ and display 1 the Eizo, the reverse of the plug-in lists used below,
    // so a match by position cannot pass for a match by name.
    NamedDisplays displays{{"BenQ SW271", "Eizo CG2730"}};
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

// The document is built from the texts and decoded again, so the checks see the pieces as a reader
// of the markup would. Both modes run through the same checks, and only the texts and actions that
// depend on the mode branch on it.
TEST(CalibrateDialogMarkup, theModeChoosesTextsAndActionsAndTheCheckBoxesStartHidden)
{
    for (const bool validate : {false, true}) {
        SCOPED_TRACE(validate);
        CalibrateDialogTexts texts = calibrateDialogTexts(validate);
        texts.centre = "50%";
        const DecodedGroup g = decodeGroup(calibrateDialogDocument(texts));
        EXPECT_EQ(g.groupId, "calibrate");
        EXPECT_EQ(g.groupType, "calibrate");
        EXPECT_TRUE(contains(g.backdrop, "mouseEventsOnInvisible='true'"));
        // The whole list is compared, so a piece that is added, removed or moved in the markup has
        // to change here too.
        EXPECT_EQ(g.order, (std::vector<std::string>{"mainBox1", "calibrateLabelsBox", "showReport", "maskOver",
                                                      "pluginWarning", "calibrateLowButton1",
                                                      "calibrateContinueButton1", "closeButton1",
                                                      "calibrateCancelButton1", "sensorPluginsCombo",
                                                      "displayPluginsCombo"}));
        // These stay hidden in the markup and are shown later by the dialog's code. A missing
        // piece makes at() throw instead of passing as hidden.
        for (const char* hidden : {"showReport", "maskOver", "pluginWarning"}) EXPECT_FALSE(g.pieces.at(hidden).visible);
        EXPECT_TRUE(g.pieces.at("closeButton1").visible);
        EXPECT_EQ(g.pieces.at("mainBox1").type, "titledObject");
        EXPECT_EQ(g.pieces.at("showReport").type, "checkbox");
        EXPECT_EQ(g.pieces.at("displayPluginsCombo").type, "comboBox");

        const std::string& cont = g.pieces.at("calibrateContinueButton1").content;
        const std::string& cancel = g.pieces.at("calibrateCancelButton1").content;
        EXPECT_TRUE(contains(cont, validate ? "onClick='launchValidation()'" : "onClick='launchCalibration()'"));
        EXPECT_TRUE(contains(cancel, validate ? "onClick='cancelValidate()'" : "onClick='cancelCalibrate()'"));
        EXPECT_TRUE(contains(g.pieces.at("closeButton1").content, "onClick='closeCalibration()'"));
        // CONTINUE and CLOSE share their place; CANCEL stands left of them.
        EXPECT_TRUE(contains(cont, "x='50%+150'") && contains(g.pieces.at("closeButton1").content, "x='50%+150'"));
        EXPECT_TRUE(contains(cancel, "x='50%+50'") && contains(cancel, "disableAfterClick='true'"));
        EXPECT_TRUE(contains(g.pieces.at("mainBox1").content,
                             validate ? "text='Monitor Validation:'" : "text='Monitor Calibration:'"));
        EXPECT_TRUE(contains(g.pieces.at("showReport").content, validate ? "after validation" : "after calibration"));
        EXPECT_TRUE(contains(g.pieces.at("displayPluginsCombo").content,
                             "changedSelectionAction='displayPluginsCombo.changedTo'"));
        // Only the display list reports a change of selection; the sensor list carries no such
        // action.
        EXPECT_FALSE(contains(g.pieces.at("sensorPluginsCombo").content, "changedSelectionAction"));
    }
}

// The strings are compared literally, so expressions such as 500-10 and 50%--47 must reach the
// markup unevaluated.
TEST(CalibrateDialogMarkup, theLabelsBoxKeepsItsFieldsAndThePluginWarningItsDoubleMinus)
{
    const DecodedGroup g = decodeGroup(calibrateDialogDocument(calibrateDialogTexts(false)));
    const std::string& labels = g.pieces.at("calibrateLabelsBox").content;
    EXPECT_TRUE(contains(labels, "<VBox visible='true' x='50%-245' y='50%-176' width='500' height='140'"));
    for (const char* id : {"status", "displayDriver", "calibrationSensor", "calibrationSetupText"})
        EXPECT_TRUE(contains(labels, std::string("id='") + id + "'")) << id;
    EXPECT_TRUE(contains(labels, "id='colorNavigatorWarning' tooltip='Make sure that ColorNavigator is disabled' "
                                 "visible='false'"));
    EXPECT_TRUE(contains(labels, "width='500-10' height='22' align='center' color='cyan' fontSize='14' notexture='true'"));
    EXPECT_TRUE(contains(g.pieces.at("pluginWarning").content, "y='50%--47'"));
}

TEST(CalibrateDialogMarkup, oneDisplayCentresTheBoxesTwoPutThemInTheLeftHalf)
{
    // No display counts like one. With two, 25% of the joint width is the middle of the left half.
    EXPECT_EQ(dialogCentre(0), "50%");
    EXPECT_EQ(dialogCentre(1), "50%");
    EXPECT_EQ(dialogCentre(2), "25%");
    // The same offsets are expected from either centre, which fails if a piece has a fixed 50%
    // written into its x.
    for (const char* centre : {"50%", "25%"}) {
        SCOPED_TRACE(centre);
        CalibrateDialogTexts texts = calibrateDialogTexts(false);
        texts.centre = centre;
        const DecodedGroup g = decodeGroup(calibrateDialogDocument(texts));
        const std::string c = centre;
        // The box spans 500 from centre-250; every piece is placed from the centre.
        EXPECT_TRUE(contains(g.pieces.at("mainBox1").content, "x='" + c + "-250' y='50%-176' width='500'"));
        EXPECT_TRUE(contains(g.pieces.at("calibrateLowButton1").content, "x='" + c + "-250' y='50%+114' width='500'"));
        EXPECT_TRUE(contains(g.pieces.at("calibrateContinueButton1").content, "x='" + c + "+150'"));
        EXPECT_TRUE(contains(g.pieces.at("displayPluginsCombo").content, "x='" + c + "-125'"));
        EXPECT_TRUE(contains(g.pieces.at("showReport").content, "x='" + c + "-245'"));
    }
}

TEST(CalibrateDialogMarkup, outsideTextsStayOneAttribute)
{
    // A display named to inject an action, and a plug-in named the same way.
    CalibrateDialogTexts texts = calibrateDialogTexts(false);
    // Attributes are written in single quotes, so an unescaped apostrophe would end the text here
    // and turn the rest into an onClick attribute.
    texts.title = "Monitor Calibration: x' onClick='cancel";
    texts.boothText = "D50' onClick='cancelCalibrate()";
    const std::string document = calibrateDialogDocument(texts);
    const DecodedGroup g = decodeGroup(document);
    myXmlDoc main;
    // The piece is parsed again because a search in the text alone would not show whether the
    // onClick became an attribute.
    ASSERT_TRUE(main.parse(g.pieces.at("mainBox1").content, false));
    // The title bar is the second child of the root; a child placed before it would break this
    // step.
    const xmlNodePtr bar = xmlDocGetRootElement(main.document)->children->next;
    ASSERT_TRUE(bar);
    EXPECT_STREQ(reinterpret_cast<const char*>(bar->name), "titleBar");
    EXPECT_FALSE(xmlHasProp(bar, reinterpret_cast<const xmlChar*>("onClick")));
    EXPECT_TRUE(contains(g.pieces.at("mainBox1").content, "x&apos; onClick=&apos;cancel"));
    EXPECT_TRUE(contains(g.pieces.at("calibrateLabelsBox").content, "D50&apos; onClick=&apos;cancelCalibrate()"));

    const std::string items = pluginListItems({"x' onClick='cancel"});
    myXmlDoc list;
    ASSERT_TRUE(list.parse(items, false));
    const xmlNodePtr item = xmlDocGetRootElement(list.document)->children;
    ASSERT_TRUE(item);
    xmlChar* text = xmlGetProp(item, reinterpret_cast<const xmlChar*>("text"));
    // The parser turns the escaped quotes back, so the row shows the name exactly as it was given.
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "x' onClick='cancel");
    // xmlGetProp returns a copy that belongs to the caller.
    xmlFree(text);
    EXPECT_FALSE(xmlHasProp(item, reinterpret_cast<const xmlChar*>("onClick")));
}

TEST(CalibrateDialogMarkup, pluginRowsAreWrittenAsTheListExpectsThem)
{
    // Text and data carry the same name, which lets a stored plug-in name find its row. The
    // comparison is exact, down to the two spaces before data.
    EXPECT_EQ(pluginListItems({"Eizo", "BenQ"}),
              "<root><listItem color='dark grey' height='22' text='Eizo'  data='Eizo' textColor='white'></listItem>"
              "<listItem color='dark grey' height='22' text='BenQ'  data='BenQ' textColor='white'></listItem></root>");
    EXPECT_EQ(pluginListItems({}), "<root></root>");
}

TEST_F(CalibrateDialog, openingTwiceLeavesOneFactoryPerNameAndOneGroup)
{
    // The second call runs while the first dialog is still open, so it has to replace the group
    // and must not register the factories again.
    ui().openCalibrateDialog(false);
    ui().openCalibrateDialog(false);
    const auto layer = uiLayer();
    for (const auto& names : {layer->groupTypeNames(), layer->objectTypeNames()})
        for (const std::string& name : names)
            EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    const auto groups = layer->groupTypeNames();
    EXPECT_NE(std::find(groups.begin(), groups.end(), "calibrate"), groups.end());
    EXPECT_NE(std::find(groups.begin(), groups.end(), "alertDialog"), groups.end());
    const auto listed = layer->groups();
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const auto& g) { return g->mId == "calibrate"; }),
              1);
    // The cast succeeds only if the dialog's own factory built the group, not one for a plain
    // group.
    EXPECT_TRUE(std::dynamic_pointer_cast<qvlCalibrateDialog>(group("calibrate")));
    EXPECT_TRUE(group("calibrate")->isVisible());
    // Opening asked the status dialog to go.
    const std::vector<std::string> queued = master->delayedActions();
    EXPECT_NE(std::find(queued.begin(), queued.end(), "cancelCalibrateStatus()"), queued.end());
}

// The dialog is opened for a calibration and then reopened for a validation without closing it, so
// the second opening must override what the first one showed. The hidden display list is still
// filled.
TEST_F(CalibrateDialog, validationDisablesAndHidesTheDisplayDriverRow)
{
    for (const bool validate : {false, true}) {
        SCOPED_TRACE(validate);
        ui().openCalibrateDialog(validate);
        EXPECT_EQ(ui().validateMode, validate);
        ASSERT_TRUE(combo("calibrate", "displayPluginsCombo"));
        EXPECT_EQ(combo("calibrate", "displayPluginsCombo")->isEnabled(), !validate);
        EXPECT_EQ(shown("calibrate", "displayPluginsCombo"), !validate);
        EXPECT_EQ(field("calibrate", "calibrateLabelsBox", "displayDriver")->isVisible(), !validate);
        EXPECT_EQ(rows("calibrate", "displayPluginsCombo"), (std::vector<std::string>{"Eizo", "BenQ", "Other"}));
        EXPECT_EQ(rows("calibrate", "sensorPluginsCombo"), (std::vector<std::string>{"i1Display Pro", "SpyderX"}));
    }
}

// Native is matched as a prefix: NativeX counts, Nativ does not. The reduced layout needs both a
// Native plug-in and a calibration, so Native with validate keeps the measuring controls.
TEST_F(CalibrateDialog, aNativePluginLeavesOnlyCloseForACalibrationAndHidesNothingForAValidation)
{
    const struct {
        const char* plugin;
        bool validate;
        bool measuring; // sensor row, check boxes and CONTINUE shown; CLOSE hidden
    } cases[] = {
        {"Other", false, true}, {"NativeX", false, false}, {"Nativ", false, true}, {"Native", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        // Set before opening, since the layout follows the stored plug-in.
        viewer->config.lastDisplayPlugin = c.plugin;
        EXPECT_EQ(ui().isNativeDisplayPlugin(), std::string(c.plugin).rfind("Native", 0) == 0);
        ui().openCalibrateDialog(c.validate);
        for (const char* id : {"sensorPluginsCombo", "showReport", "maskOver", "calibrateContinueButton1"})
            EXPECT_EQ(shown("calibrate", id), c.measuring) << id;
        EXPECT_EQ(field("calibrate", "calibrateLabelsBox", "calibrationSensor")->isVisible(), c.measuring);
        // CLOSE is the exact opposite of CONTINUE, because the two share one place in the box.
        EXPECT_EQ(shown("calibrate", "closeButton1"), !c.measuring);
        // Removed so that the next case does not start from the visibility this one left behind.
        ui().removeCalibrateDialog();
    }
}

// Each new list refills its combo, switches the warning and then selects the plug-in named in the
// settings.
TEST_F(CalibrateDialog, thePluginListsFillTheCombosAndAnEmptyOneShowsTheWarning)
{
    ui().openCalibrateDialog(false);
    EXPECT_FALSE(shown("calibrate", "pluginWarning"));
    ui().setDisplayPlugins({});
    EXPECT_TRUE(shown("calibrate", "pluginWarning"));
    EXPECT_TRUE(rows("calibrate", "displayPluginsCombo").empty());
    // Stored before the list arrives, because filling the list is what selects the row. BenQ
    // stands second, so falling back to the first row would fail.
    viewer->config.lastDisplayPlugin = "BenQ";
    ui().setDisplayPlugins({"Eizo", "BenQ"});
    EXPECT_FALSE(shown("calibrate", "pluginWarning"));
    ASSERT_TRUE(combo("calibrate", "displayPluginsCombo")->getSelectedItem());
    EXPECT_EQ(combo("calibrate", "displayPluginsCombo")->getSelectedItem()->getData(), "BenQ");

    viewer->config.lastSensorPlugin = "SpyderX";
    ui().setSensorPlugins({"i1Display Pro", "SpyderX"});
    EXPECT_EQ(combo("calibrate", "sensorPluginsCombo")->getSelectedItem()->getData(), "SpyderX");

    // Closed, the lists change nothing but the stored names.
    ui().cancelValidateDialog();
    // With the dialog gone there is no combo to fill, and a new list must not bring the group
    // back.
    ui().setDisplayPlugins({"Other"});
    EXPECT_FALSE(group("calibrate"));
}

TEST_F(CalibrateDialog, theDisplaysMakerNamePicksItsPluginUnlessNativeIsChosen)
{
    // Starts without names, so the match below can come only from the list passed in.
    viewer->displayPluginNames.clear();
    viewer->config.lastSelectedDisplayIndex = 0;
    viewer->config.lastDisplayPlugin = "";
    // Eizo comes first in the list, so the expected BenQ shows that the display's name decided and
    // not the order.
    ui().setDisplayPlugins({"Eizo", "BenQ"});
    EXPECT_EQ(viewer->config.lastDisplayPlugin, "BenQ") << "display 0 is a BenQ SW271";

    viewer->config.lastSelectedDisplayIndex = 1;
    // The BenQ chosen a moment ago gives way to Eizo: a stored plug-in other than Native does not
    // hold against a matching display.
    ui().selectDisplayPluginForDisplay();
    EXPECT_EQ(viewer->config.lastDisplayPlugin, "Eizo");

    // Display 0 would match BenQ, yet Native stays because it is not tied to a maker.
    viewer->config.lastDisplayPlugin = "Native";
    viewer->config.lastSelectedDisplayIndex = 0;
    ui().selectDisplayPluginForDisplay();
    EXPECT_EQ(viewer->config.lastDisplayPlugin, "Native");

    viewer->config.lastDisplayPlugin = "Other";
    // Two displays are attached, so 2 is the first index with no name to match, and the stored
    // plug-in stays.
    viewer->config.lastSelectedDisplayIndex = 2; // past the attached displays
    ui().selectDisplayPluginForDisplay();
    EXPECT_EQ(viewer->config.lastDisplayPlugin, "Other");
}

// Each change moves the last plug-in to previous and then stores the selected one, without asking
// whether they differ. From Other, picking Eizo gives Other and Eizo; the same pick again gives
// Eizo and Eizo.
TEST_F(CalibrateDialog, pickingAPluginTwiceMakesThePreviousOneTheLast)
{
    viewer->config.lastDisplayPlugin = "Other";
    ui().openCalibrateDialog(false);
    const auto list = combo("calibrate", "displayPluginsCombo");
    // Selecting the row is not enough to update the settings here; the change handler on the next
    // line does that.
    list->selectItemById("Eizo", false);
    ui().onDisplayPluginChanged();
    EXPECT_EQ(viewer->config.previousDisplayPlugin, "Other");
    EXPECT_EQ(viewer->config.lastDisplayPlugin, "Eizo");
    ui().onDisplayPluginChanged();
    EXPECT_EQ(viewer->config.previousDisplayPlugin, "Eizo");

    // The router's change action takes the same way.
    list->selectItemById("BenQ", false);
    viewer->featuresPort->fillDisplayPluginsCombo(0);
    EXPECT_EQ(viewer->config.lastDisplayPlugin, "BenQ");
}

TEST_F(CalibrateDialog, closeKeepsTheChoiceAndCancelLeavesItButBothRemoveTheGroup)
{
    viewer->config.lastDisplayPlugin = "Other";
    ui().openCalibrateDialog(false);
    // The change handler is not called, so the BenQ found in the settings below was taken from the
    // list by the close itself.
    combo("calibrate", "displayPluginsCombo")->selectItemById("BenQ", false);
    viewer->panels().perform("closeCalibrateDialog", {});
    EXPECT_FALSE(group("calibrate"));
    EXPECT_EQ(viewer->config.lastDisplayPlugin, "BenQ");
    EXPECT_TRUE(std::filesystem::exists(viewerConfig::settingsFilePath())) << "the settings are saved";

    ui().openCalibrateDialog(false);
    viewer->config.lastDisplayPlugin = "Eizo";
    // The empty list removes the selection while the settings still say Eizo. Closing must then
    // keep that name and not overwrite it with an empty one.
    ui().setDisplayPlugins({}); // nothing to select
    ui().closeCalibrateDialog();
    EXPECT_EQ(viewer->config.lastDisplayPlugin, "Eizo") << "no selection keeps the plug-in";

    for (const char* cancel : {"removeCalibrateDialog", "hideCalibrateDialog"}) {
        // The first action is tried on a calibration and the second on a validation; either one
        // has to remove the group.
        ui().openCalibrateDialog(std::string(cancel) == "hideCalibrateDialog");
        viewer->panels().perform(cancel, {});
        EXPECT_FALSE(group("calibrate")) << cancel;
    }
}

TEST_F(CalibrateDialog, theSetUpTextPulsesEvery400Milliseconds)
{
    ui().openCalibrateDialog(false);
    ui().setCalibrationSetupText("Checking Sensor Connection...");
    const auto dialog = std::dynamic_pointer_cast<qvlCalibrateDialog>(group("calibrate"));
    ASSERT_TRUE(dialog);
    const auto text = field("calibrate", "calibrateLabelsBox", "calibrationSetupText");
    EXPECT_EQ(text->getText(), "Checking Sensor Connection...");
    // Times are counted from the dialog's own last flip, so the test neither waits nor depends on
    // the real clock.
    const std::uint32_t start = dialog->pulseTime;
    EXPECT_TRUE(dialog->pulseOn);
    dialog->updatePlacementAt(start + 400);
    EXPECT_TRUE(dialog->pulseOn) << "400 ms is not more than 400";
    // A flip also moves pulseTime to the time given, so the next one is due after start + 801.
    // That is why start + 802, again 401 ms later, flips it back.
    dialog->updatePlacementAt(start + 401);
    EXPECT_FALSE(dialog->pulseOn);
    // The pulse is seen as a change of font size: 13 while off and 14 while on, both scaled.
    EXPECT_EQ(text->mFontSize, ui::uiScaleInt(13));
    dialog->updatePlacementAt(start + 802);
    EXPECT_TRUE(dialog->pulseOn);
    EXPECT_EQ(text->mFontSize, ui::uiScaleInt(14));
    // A clock that went back flips as well, and so does one across the wrap.
    dialog->updatePlacementAt(start + 802 - 401);
    EXPECT_FALSE(dialog->pulseOn);
    // This is 256 ms before the 32-bit counter wraps, and 0x100 is 256 ms after it. Unsigned
    // subtraction gives 0x200, or 512, which is more than 400; a signed or wider difference would
    // come out negative.
    dialog->pulseTime = 0xFFFFFF00u;
    dialog->updatePlacementAt(0x00000100u);
    EXPECT_TRUE(dialog->pulseOn) << "512 ms across the wrap";
}

TEST_F(CalibrateDialog, reportDetailsOpenTheReportFolderAsOneWord)
{
    viewer->panels().perform("showValidationDetails", {});
    // Asserted and not only expected, because the lines below read the first element.
    ASSERT_EQ(shellCommands.size(), 1u);
    EXPECT_EQ(shellCommands[0].rfind("dos openurl \"", 0), 0u);
    // The folder's name contains a space, so the path has to stand between the double quotes
    // checked before and after this line, or it would split into two words.
    EXPECT_NE(shellCommands[0].find("OV Report"), std::string::npos);
    EXPECT_EQ(shellCommands[0].back(), '"');
}
