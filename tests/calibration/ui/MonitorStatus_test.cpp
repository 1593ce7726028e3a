// The Monitor Status dialog: its markup, the rows and controls it shows for
// the selected display, its fields, the EIZO self-calibration labels, and
// its removal and rebuild.

#include <algorithm>

#include "CalibrationUIFixture.h"
#include "calibration/ui/DialogFrame.h"
#include "calibration/ui/MonitorStatusMarkup.h"
#include "ui/objects/Buttons.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Drives the Monitor Status dialog from opening to removal and checks the objects it leaves
// behind. The markup test decodes the generated document on its own, while the others share a
// fixture with two listed displays, an EIZO at index 0 and a plain one at index 1. They set the
// viewer's config first, then open the dialog directly or through a named action, and read
// visibility, text and colour back from the group "calibrateStatus". Because the dialog takes its
// state from the config when it opens, a setting changed later needs a refresh, an action or a new
// opening to show.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The member displays is built after the fixture base but before the constructor body, so the
// named displays exist when the body lists them, and they go away before the base does. The listed
// names end in a number one above the index ("Eizo CG2730 1" is index 0), while the calibrator's
// model table is keyed by the name without it.
struct MonitorStatus : testing::Test, CalibrationUIFixture {
    MonitorStatus()
    {
        listDisplays({"Eizo CG2730 1", "Other 2"});
        calibrator->models["Eizo CG2730"] = "Eizo *";
        viewer->config.lastDisplayPlugin = "Other";
    }
    // A missing field is reported as a test failure and also returns false. Without the report, a
    // row that was never built would pass wherever a hidden row is expected.
    bool labelShown(const std::string& id)
    {
        const auto f = field("calibrateStatus", "CalibratelabelsBox", id);
        EXPECT_TRUE(f) << id;
        return f && f->isVisible();
    }
    // Falls back to a default colour when the field is missing and reports nothing itself, so a
    // missing field shows only through the caller's colour comparison.
    uiColor colourOf(const std::string& id)
    {
        const auto f = field("calibrateStatus", "CalibratelabelsBox", id);
        return f ? f->mColor : uiColor{};
    }
    NamedDisplays displays{{"Eizo CG2730", "Other"}};
};

// Four captions, each followed by the field for its value. The tests expect these eight to appear
// and vanish together.
const std::vector<std::string> kValueRows = {"whitePointLabel", "whitePoint", "dateLabel", "date",
                                             "calibratedWhiteLabel", "calibratedWhite", "averageDeltaLabel",
                                             "averageDelta"};
const std::vector<std::string> kSelfRows = {"selfLabel", "selfText", "selfLastCalibrated", "selfNextSchedule"};

} // namespace

TEST(MonitorStatusMarkup, theDialogIsPlacedFromItsCentreAndNamesItsDisplaysEscaped)
{
    // The centre is pasted in as the start of a position expression. With "25%" the box begins at
    // 25%-250, half its 500 width to the left, and at 50%-150, half its 300 height up, so it stays
    // centred on the given point.
    for (const char* centre : {"50%", "25%"}) {
        MonitorStatusTexts texts;
        texts.centre = centre;
        // The quote in this name would end a single-quoted attribute, and the rest would then read
        // as an onClick of its own. The check on the combo's content looks for exactly that text.
        texts.displayNames = {"x' onClick='cancel", "Other"};
        texts.displayIndexes = {"0", "1"};
        const DecodedGroup g = decodeGroup(monitorStatusDocument(texts));
        const std::string c = centre;
        EXPECT_EQ(g.groupId, "calibrateStatus");
        EXPECT_EQ(g.groupType, "calibrateStatus");
        EXPECT_TRUE(contains(g.pieces.at("mainBox4").content, "x='" + c + "-250' y='50%-150' width='500' height='300'"));
        EXPECT_TRUE(contains(g.pieces.at("mainBox4").content, "text='Monitor Status'"));
        EXPECT_TRUE(contains(g.pieces.at("calibrateStatusCalibrateButton").content, "x='" + c + "+50'"));
        EXPECT_TRUE(contains(g.pieces.at("calibrateStatusValidateButton").content, "onClick='validateSelectedMonitor()'"));
        EXPECT_TRUE(contains(g.pieces.at("calibrateStatusCancelButton").content, "x='" + c + "-50'"));
        EXPECT_TRUE(contains(g.pieces.at("displaysCombo").content, "changedSelectionAction='displaysCombo.changedTo'"));
        EXPECT_EQ(g.pieces.at("desktopConfigButton").type, "button");
        EXPECT_EQ(g.pieces.at("ignoreSelfCalibrationToggle").type, "button");
        EXPECT_TRUE(contains(g.pieces.at("info").content, "onRelease='stopIdentify()'"));
        // The list's row text of the injecting name is one attribute.
        EXPECT_FALSE(contains(g.pieces.at("displaysCombo").content, "onClick='cancel"));
    }
}

TEST_F(MonitorStatus, theComboListsTheAttachedDisplaysAndSelectsTheLastOne)
{
    // The stored selection and the viewer's current display disagree on purpose. Opening must take
    // index 1 from the config and also write it to currentDisplayIndex, which the later check
    // would miss if both began at 1.
    viewer->config.lastSelectedDisplayIndex = 1;
    viewer->currentDisplayIndex = 0;
    viewer->panels().perform("openMonitorStatusDialog", {});
    ASSERT_TRUE(group("calibrateStatus"));
    EXPECT_TRUE(std::dynamic_pointer_cast<qvlCalibrateStatusDialog>(group("calibrateStatus")));
    EXPECT_EQ(rows("calibrateStatus", "displaysCombo"), (std::vector<std::string>{"0", "1"}));
    // The item is dereferenced next, so a missing selection has to stop the test here.
    ASSERT_TRUE(combo("calibrateStatus", "displaysCombo")->getSelectedItem());
    EXPECT_EQ(combo("calibrateStatus", "displaysCombo")->getSelectedItem()->getData(), "1");
    EXPECT_EQ(viewer->currentDisplayIndex, 1);
    EXPECT_EQ(group("calibrateStatus")->mPriority, 5);
    // The status row shows the display's state at once.
    EXPECT_EQ(field("calibrateStatus", "CalibratelabelsBox", "status")->getText(),
              "Not Calibrated - Profile for the proof target does not exist");
}

TEST_F(MonitorStatus, theRowsFollowTheDisplaysState)
{
    // The flags after setUp are expectations in this order: status row, self rows, value rows,
    // toggle shown, toggle selected, CALIBRATE enabled. The toggle is shown in each case since
    // display 0 is an EIZO, and only the "self" case expects it unselected.
    const struct {
        const char* name;
        std::function<void(qvlViewer&)> setUp;
        bool status, self, values, toggle, toggleSelected, calibrate;
    } cases[] = {
        // An unmanaged EIZO: its status row, its toggle selected; the viewer's
        // only display unmanaged leaves nothing to calibrate.
        {"unmanaged", [](qvlViewer& v) { v.config.unmanagedDisplays = {"Eizo CG2730 1"}; }, true, false, false, true,
         true, false},
        // An EIZO under its own calibration: the self rows, CALIBRATE off.
        {"self", [](qvlViewer& v) { v.config.eizoSelfCalibration.eizoSelfEnabled = true; }, false, true, false, true,
         false, false},
        {"native", [](qvlViewer& v) { v.config.lastDisplayPlugin = "Native"; }, true, false, false, true, true, true},
        {"plain", [](qvlViewer&) {}, true, false, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one viewer, so the previous case's settings are undone first. Otherwise
        // display 0 would still be unmanaged from the first case when "self" runs, and the self
        // rows could not be judged on their own.
        viewer->config.unmanagedDisplays.clear();
        viewer->config.eizoSelfCalibration = {};
        viewer->config.lastDisplayPlugin = "Other";
        viewer->config.lastSelectedDisplayIndex = 0;
        // The setup runs before the dialog is opened, so the checks cover what opening alone
        // produces, without a later refresh.
        c.setUp(*viewer);
        ui().openMonitorStatusDialog();
        EXPECT_EQ(labelShown("statusLabel"), c.status);
        EXPECT_EQ(labelShown("status"), c.status);
        for (const std::string& id : kSelfRows) EXPECT_EQ(labelShown(id), c.self) << id;
        for (const std::string& id : kValueRows) EXPECT_EQ(labelShown(id), c.values) << id;
        EXPECT_EQ(shown("calibrateStatus", "ignoreSelfCalibrationToggle"), c.toggle);
        EXPECT_EQ(object("calibrateStatus", "ignoreSelfCalibrationToggle")->getProperty("selected"),
                  c.toggleSelected ? "true" : "false");
        EXPECT_EQ(object("calibrateStatus", "calibrateStatusCalibrateButton")->isEnabled(), c.calibrate);
        // Removing the dialog makes the next case build a new one instead of finding rows left by
        // this one.
        ui().removeCalibrateStatusDialog();
        EXPECT_FALSE(group("calibrateStatus"));
    }

    // A calibrated display: the value rows, unless the plug-in is Native.
    for (const bool native : {false, true}) {
        viewer->config.lastDisplayPlugin = native ? "Native" : "Other";
        viewer->config.lastSelectedDisplayIndex = 1;
        ui().openMonitorStatusDialog();
        // The status is written straight into the table entry of display 1, so no profile has to
        // exist. The open dialog does not follow that by itself here; the controls are updated
        // next, and the value rows then depend on the plug-in alone.
        ui().statusTable().update(1, [](calibrationStatusEntry& e) { e.statusText = "Calibrated"; });
        ui().updateSelfCalibrationControls();
        for (const std::string& id : kValueRows) EXPECT_EQ(labelShown(id), !native) << id;
        EXPECT_FALSE(shown("calibrateStatus", "ignoreSelfCalibrationToggle")) << "not an EIZO";
    }
}

TEST_F(MonitorStatus, withoutTheRightToCalibrateCalibrateIsGreyedOut)
{
    viewer->proofParameters()->permissions.CanCalibrateMonitor = false;
    ui().openMonitorStatusDialog();
    EXPECT_FALSE(object("calibrateStatus", "calibrateStatusCalibrateButton")->isEnabled());
    // The button's caption is a child object of the rectangle, so its colour can be read only
    // through the rectangle type.
    const auto rect =
        std::dynamic_pointer_cast<qvlUIObjectRect>(object("calibrateStatus", "calibrateStatusCalibrateButton"));
    const uiColor label = rect->getObjectById("label")->mColor;
    // Greying out changes the caption's colour to mid grey and leaves it opaque; alpha stays at 1.
    EXPECT_FLOAT_EQ(label.red, 0.5f);
    EXPECT_FLOAT_EQ(label.green, 0.5f);
    EXPECT_FLOAT_EQ(label.blue, 0.5f);
    EXPECT_FLOAT_EQ(label.alpha, 1.0f);

    viewer->proofParameters()->permissions.CanCalibrateMonitor = true;
    // Opened again without removing the first dialog: the button must follow the restored right
    // and not keep its disabled state.
    ui().openMonitorStatusDialog();
    EXPECT_TRUE(object("calibrateStatus", "calibrateStatusCalibrateButton")->isEnabled());
}

TEST_F(MonitorStatus, theFieldsShowTheEntryInItsColours)
{
    ui().openMonitorStatusDialog();
    const struct {
        const char* colour;
        // The entry's "grey" is drawn as full white, not as a grey, so this table spells out the
        // expected components instead of parsing the colour name.
        uiColor shown;
    } cases[] = {{"red", {1, 0, 0, 1}}, {"green", {0, 1, 0, 1}}, {"grey", {1, 1, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        calibrationStatusEntry e;
        e.color = c.colour;
        e.statusText = "Not Calibrated - Failed White Point.";
        e.targetText = "D50 (standard proofing)/160";
        e.dateText = "Today";
        // Each number is right-aligned in seven characters, the chromaticities with four decimals
        // and the luminance with none. That gives 160 four leading blanks besides the separating
        // one in the expected text.
        e.whiteText = whiteTextOf(0.3457f, 0.3585f, 160);
        e.averageDeltaE = 0.523412f;
        ui().fillCalibrateStatusFields(e);
        const uiColor got = colourOf("status");
        EXPECT_FLOAT_EQ(got.red, c.shown.red);
        EXPECT_FLOAT_EQ(got.green, c.shown.green);
        EXPECT_FLOAT_EQ(got.blue, c.shown.blue);
    }
    // These texts come from the last of the three fills, which differ only in colour.
    EXPECT_EQ(field("calibrateStatus", "CalibratelabelsBox", "status")->getText(), "Not Calibrated - Failed White Point.");
    EXPECT_EQ(field("calibrateStatus", "CalibratelabelsBox", "whitePoint")->getText(), "D50 (standard proofing)/160");
    EXPECT_EQ(field("calibrateStatus", "CalibratelabelsBox", "calibratedWhite")->getText(),
              " 0.3457,  0.3585,     160 (xyY)");
    EXPECT_EQ(field("calibrateStatus", "CalibratelabelsBox", "averageDelta")->getText(), "0.523412");
}

TEST_F(MonitorStatus, theSelfCalibrationLabelsTakeTheirColourFromTheDisplaysState)
{
    viewer->config.lastSelectedDisplayIndex = 0;
    ui().openMonitorStatusDialog();
    // In these cases the last flag gives orange, either of the first two gives green, and none set
    // gives red. The third case shows that green does not need a known time.
    const struct {
        SelfCalibrationState state;
        const char* colour;
    } cases[] = {
        {{"Self calibration running now...", "", false, false, true}, "orange"},
        {{"October 7, 2025 at 2:05 PM", "daily at 3:00 AM", true, false, false}, "green"},
        {{"Time of last self calibration unknown", "", false, true, false}, "green"},
        {{"Failed last self calibration", "", false, false, false}, "red"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.lastCalibration);
        // The scripted state is replaced before the action runs, because the action takes a new
        // reading from it each time.
        selfCalibration->state = c.state;
        viewer->panels().perform("fillSelfCalibrationLabels", {});
        EXPECT_EQ(field("calibrateStatus", "CalibratelabelsBox", "selfLastCalibrated")->getText(),
                  c.state.lastCalibration);
        const uiColor got = colourOf("selfLastCalibrated"), want = parseColor(c.colour);
        EXPECT_FLOAT_EQ(got.red, want.red);
        EXPECT_FLOAT_EQ(got.green, want.green);
        EXPECT_FLOAT_EQ(got.blue, want.blue);
        EXPECT_EQ(field("calibrateStatus", "CalibratelabelsBox", "selfNextSchedule")->getText(), c.state.nextSchedule);
        // The schedule label keeps light grey whatever colour the last calibration has.
        EXPECT_FLOAT_EQ(colourOf("selfNextSchedule").red, parseColor("light grey").red);
    }
    // Each reading made its temporary widget and took it out again.
    EXPECT_EQ(selfCalibration->calls.size(), 4u);
    EXPECT_EQ(selfCalibration->calls[0], "read 0 Eizo CG2730; removeWidget");
}

TEST_F(MonitorStatus, theIgnoreToggleIsStoredAndTheStatusFollowsIt)
{
    viewer->config.eizoSelfCalibration.eizoSelfEnabled = true;
    viewer->config.lastSelectedDisplayIndex = 0;
    viewer->currentDisplayIndex = 0;
    ui().openMonitorStatusDialog();
    // No profile was made for the display, so "Calibrated" comes from the self-calibration alone.
    // Once that is ignored, the missing profile decides the status.
    EXPECT_EQ(ui().findCalibrationStatus(0)->statusText, "Calibrated");
    // The action is called without arguments, so the toggle's new state has to be on the object
    // before the action is performed.
    object("calibrateStatus", "ignoreSelfCalibrationToggle")->setProperty("selected", "true");
    viewer->panels().perform("setIgnoreSelfCalibration", {});
    EXPECT_TRUE(viewer->config.eizoSelfCalibration.ignoreSelfCalibrationOption);
    EXPECT_TRUE(viewer->calibrationLightsDirty);
    EXPECT_EQ(ui().findCalibrationStatus(0)->statusText,
              "Not Calibrated - Profile for the proof target does not exist");
    // The rows swap in the dialog that is already open; it is not opened again in between.
    EXPECT_TRUE(labelShown("status"));
    EXPECT_FALSE(labelShown("selfText"));
}

TEST_F(MonitorStatus, theRoutersActionsReachTheDialog)
{
    ui().openMonitorStatusDialog();
    // This is the action name the combo's markup carries, with the chosen row's data as its
    // argument.
    ASSERT_TRUE(viewer->topLevelActions("displaysCombo.changedTo", {"1"}));
    EXPECT_EQ(viewer->config.lastSelectedDisplayIndex, 1);
    EXPECT_EQ(viewer->currentDisplayIndex, 1);
    EXPECT_TRUE(ui().findCalibrationStatus(1));

    // A changed window builds a shown dialog again.
    const auto before = group("calibrateStatus");
    ui().showCalibrateStatus();
    ASSERT_TRUE(group("calibrateStatus"));
    // The pointer held from before keeps the old group alive, so the new one cannot reuse its
    // address and the comparison truly tells them apart.
    EXPECT_NE(group("calibrateStatus"), before);

    ASSERT_TRUE(viewer->commandActions("cancelCalibrateStatus", {}));
    EXPECT_FALSE(group("calibrateStatus"));
    // Closed, a changed window builds nothing.
    ui().showCalibrateStatus();
    EXPECT_FALSE(group("calibrateStatus"));

    // The names cross over: the command "calibrate" opens the group "calibrateStatus", while
    // validateSelectedMonitor opens the group "calibrate" and turns validate mode on.
    ASSERT_TRUE(viewer->commandActions("calibrate", {}));
    EXPECT_TRUE(group("calibrateStatus"));
    ASSERT_TRUE(viewer->commandActions("validateSelectedMonitor", {}));
    EXPECT_TRUE(group("calibrate"));
    EXPECT_TRUE(ui().validateMode);
}
