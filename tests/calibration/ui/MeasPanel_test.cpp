// The measurement panel in a viewer: its factories and header, the builder
// and its rebuilds, the control states, the sensor choice, the actions, the
// pointer read-out and the panel's life.

#include "MeasPanelFixture.h"
#include "calibration/ui/CalibrationParts.h"
#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/measure/MeasMarkup.h"
#include "TestImageView.h"
#include "documents/ImageDocument.h"
#include "documents/ImageViews.h"
#include "documents/ProgressObjects.h"
#include "viewer/WhitePointSimulation.h"
#include "support/DebugCapture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// GoogleTest makes a new object for each test, so the fixture's constructor and destructor serve
// as set-up and tear-down.
struct MeasPanelTest : testing::Test, MeasPanelFixture {};

} // namespace

TEST_F(MeasPanelTest, aNewPanelStartsWithoutReferenceAndResetsTheSpot)
{
    // Stands for a choice left by an earlier panel; the factory has to put it back to -1.
    theMeasSettings().selectedSpotIndex = 4;
    auto made = std::dynamic_pointer_cast<qvlMeasPanel>(makeMeasPanelGroup(master));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->referenceLab, (std::array<float, 3>{100, 0, 0}));
    EXPECT_FALSE(made->hasMeasurement);
    EXPECT_EQ(theMeasSettings().selectedSpotIndex, -1);
    EXPECT_EQ(made->getHeader(), nullptr);
    // A panel without header goes without its header steps.
    EXPECT_NO_FATAL_FAILURE(made.reset());

    // A master without a viewer behind it makes neither group.
    MasterFixture bare;
    // The factories answer null both for a master that leads to no viewer and for no master at
    // all.
    EXPECT_EQ(makeMeasPanelGroup(bare.master), nullptr);
    EXPECT_EQ(makeMeasHeaderGroup(bare.master), nullptr);
    EXPECT_EQ(makeMeasPanelGroup(nullptr), nullptr);
}

TEST_F(MeasPanelTest, aHeaderWithoutPanelMovesToTheTopEdge)
{
    qvlMeasHeader header(master);
    // The order is top, left, bottom, right. The header is 118 - 40 = 78 high, so at the top edge
    // it spans 0 to 78 and keeps its left side at 10.
    header.mGeometry.absoluteRect = {40, 10, 118, 460};
    const qvlRect rect = header.getRectInView();
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.bottom, 78);
    EXPECT_EQ(rect.left, 10);
}

TEST_F(MeasPanelTest, rebuildsLeaveOnePanelAndOneHeaderAndRestoreTheControls)
{
    theMeasSession().mediaSetPath = "/sets/A.cie";
    // The first panel is there to be replaced; leftovers of it would show in the group counts
    // below.
    build();
    const auto panel = build();
    ASSERT_TRUE(panel);
    EXPECT_EQ(groupsOfType("measPanel"), 1);
    EXPECT_EQ(groupsOfType("measHeader"), 1);
    // The session and the header's weak back pointer must both name the new panel, not the one the
    // rebuild removed.
    EXPECT_EQ(theMeasSession().panelGroup, panel);
    ASSERT_TRUE(panel->getHeader());
    EXPECT_EQ(std::dynamic_pointer_cast<qvlMeasHeader>(panel->getHeader())->panel.lock(), panel);
    // The header's filter drop-down comes with no entries.
    const auto filter = test::filterDropdownOf(panel->getHeader());
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->mRows.empty());
    EXPECT_FALSE(filter->getItem(0));

    std::vector<std::string> ids;
    for (const auto& child : panel->children()) ids.push_back(child->mId);
    // The comparison covers order as well as content: the mode radio first, then the ids in the
    // order measPanelObjectIds() lists them.
    std::vector<std::string> expected{"MeasTypeRadio"};
    for (const std::string& id : measPanelObjectIds()) expected.push_back(id);
    EXPECT_EQ(ids, expected);

    // Certification mode: its set restored, its selectors shown, the spot's hidden.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "chooseMediaSet '/sets/A.cie'"), calls.end());
    // The state reset in the fixture leaves certification mode on, so these are the controls of a
    // first build.
    EXPECT_TRUE(shown("mediaSetsCombo") && shown("certifyButton") && shown("sensorsCombo"));
    EXPECT_FALSE(shown("spotColorsCombo") || shown("adaptAndApplyButton") || shown("measureButton"));
    EXPECT_EQ(theMeasSession().stripWidth, 410);
    EXPECT_EQ(viewer->clickTarget.lock(), panel) << "the pointer read-out is installed";

    // The empty choice shows its prompt.
    EXPECT_EQ(combo("sensorsCombo")->mSubstituteFrom, "None");
    EXPECT_EQ(combo("sensorsCombo")->mSubstituteTo, "Select Instrument...");

    // Spot adjustment after a rebuild: the spot's controls.
    theMeasSettings().certificationMode = false;
    build();
    EXPECT_TRUE(shown("spotColorsCombo") && shown("adaptAndApplyButton") && shown("adaptedBox"));
    EXPECT_FALSE(shown("mediaSetsCombo") || shown("certifyButton") || shown("cancelAdaptButton"));
}

TEST_F(MeasPanelTest, noProofImageBuildsNothing)
{
    viewer->currentProofImage = nullptr;
    // A null lookup and a group count of 0 together show that the builder stops before it adds a
    // group to the layer.
    EXPECT_EQ(build(), nullptr);
    EXPECT_EQ(groupsOfType("measPanel"), 0);
}

TEST_F(MeasPanelTest, theMeasureAndCertifyButtonsFollowTheSensorTheSetAndTheMode)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    // Without a sensor nothing measures, and CANCEL stays hidden.
    panel->setMeasureControls(true, true);
    EXPECT_FALSE(button("measureButton")->isEnabled());
    EXPECT_FALSE(button("certifyButton")->isEnabled());
    EXPECT_FALSE(shown("cancelMeasureButton"));

    auto driver = std::make_shared<SetInstrument>();
    // Put straight into the settings, past chooseSensor(), so no connection is tried. The test
    // keeps its own pointer to change the driver's answers later.
    theMeasSettings().currentInstrument = driver;
    theMeasSettings().currentSensorName = "i1Display Pro";
    theMeasSession().mediaSetPath = "/sets/A.cie";
    // A set without patches does not certify.
    panel->setMeasureControls(true, false);
    EXPECT_FALSE(button("certifyButton")->isEnabled());
    theMeasSession().referenceCount = 24;
    panel->setMeasureControls(true, true);
    EXPECT_TRUE(button("certifyButton")->isEnabled());
    EXPECT_TRUE(shown("cancelMeasureButton") && button("cancelMeasureButton")->isEnabled());
    EXPECT_FALSE(shown("measureButton")) << "certification mode hides MEASURE";

    // A sensor that wants its calibration shows CALIBRATE, even here.
    driver->wantsCalibration = true;
    panel->setMeasureControls(true, false);
    EXPECT_TRUE(shown("measureButton"));
    EXPECT_EQ(caption("measureButton"), "CALIBRATE");
    EXPECT_FALSE(button("certifyButton")->isEnabled());
    // The driver still wants calibration, but being calibrated settles it: the caption goes back
    // to MEASURE and the button is enabled.
    driver->calibrated = true;
    panel->setCertificationMode(false);
    panel->setMeasureControls(true, false);
    EXPECT_EQ(caption("measureButton"), "MEASURE");
    EXPECT_TRUE(shown("measureButton") && button("measureButton")->isEnabled());

    // Every switch hides MEASURE AND ADAPT; a spot must be chosen to adapt.
    for (bool on : {true, false}) {
        // Shown again by hand on each turn, so switching on and switching off must each hide it by
        // themselves.
        button("measureAdaptButton")->setVisible(true);
        panel->setCertificationMode(on);
        EXPECT_FALSE(shown("measureAdaptButton"));
    }
    // No spot is chosen, so the request to enable and to show CANCEL is refused, just as measuring
    // was without a sensor.
    panel->setAdaptControls(true, true);
    EXPECT_FALSE(button("adaptAndApplyButton")->isEnabled());
    EXPECT_FALSE(shown("cancelAdaptButton"));
    // Both are entries of the spot list that name no spot colour, so they must count as no choice.
    for (const char* name : {"None", "SHOW PROOF"}) {
        theMeasSettings().currentSpotName = name;
        panel->setAdaptControls(true, false);
        EXPECT_FALSE(button("checkButton")->isEnabled()) << name;
    }
    theMeasSettings().currentSpotName = "Orange";
    // With a real spot the first argument decides: false keeps the button off, while the second
    // still brings up CANCEL.
    panel->setAdaptControls(false, true);
    EXPECT_FALSE(button("adaptAndApplyButton")->isEnabled());
    EXPECT_TRUE(shown("cancelAdaptButton"));
}

TEST_F(MeasPanelTest, certificationModeSelectsTheToleranceWithoutItsAction)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    // Building the panel may have posted actions and recorded calls of its own; the checks below
    // are about the switch alone.
    posted.clear();
    calls.clear();
    theMeasSession().tolerance = 3.0f;
    panel->setCertificationMode(true);
    EXPECT_EQ(combo("mediaSetsToleranceCombo")->getText(false), "3.0");
    // Selecting the row from code must not post the drop-down's change action. The text after <<
    // is evaluated on failure alone, when the list has a first entry.
    EXPECT_TRUE(posted.empty()) << posted.front();
    EXPECT_EQ(calls, (std::vector<std::string>{"fillMediaSetsList '' 1"}));
    // A tolerance the list lacks selects nothing (not its first row).
    theMeasSession().tolerance = 2.5f;
    // The drop-down still reads "3.0" from the switch before, which shows that an unlisted 2.5
    // leaves the selection as it was.
    panel->setCertificationMode(true);
    EXPECT_EQ(combo("mediaSetsToleranceCombo")->getText(false), "3.0");
    calls.clear();
    panel->setCertificationMode(false);
    // Leaving certification takes the patch strip away and does not fill the list of sets again.
    EXPECT_EQ(calls, (std::vector<std::string>{"removePatchStrip"}));
}

TEST_F(MeasPanelTest, choosingASensorConnectsItOrSaysWhy)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    // The lower-case name and the one with a trailing blank check that the name is stored exactly
    // as given, even when connecting fails.
    for (const char* name : {"i1Pro 2", "spyderx", "SpyderX ", "i1Display Pro"}) {
        calls.clear();
        panel->chooseSensor(name, false);
        EXPECT_EQ(calls, (std::vector<std::string>{"box Sensor connection error|Connect the sensor properly\nand select "
                                                   "it again."}))
            << name;
        EXPECT_EQ(theMeasSettings().currentSensorName, name) << "the name is kept";
        EXPECT_FALSE(button("measureButton")->isEnabled());
    }
    EXPECT_EQ(theMeasSession().sensorName, "i1Display Pro");

    // Kept across a rebuild: no new driver, no box.
    auto driver = std::make_shared<SetInstrument>();
    // The sensor name is still the loop's last one, now with a driver beside it. The rebuild must
    // keep this very object, since a new one would have to connect again.
    theMeasSettings().currentInstrument = driver;
    calls.clear();
    build();
    EXPECT_EQ(theMeasSettings().currentInstrument, driver);
    // The build records other calls too, so this looks for message boxes alone instead of
    // expecting an empty list.
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("box"); }));
    EXPECT_EQ(combo("sensorsCombo")->getText(false), "i1Display Pro");

    // "None" lets the sensor go, as before a display calibration.
    releaseMeasPanelSensor(*viewer);
    EXPECT_EQ(theMeasSettings().currentSensorName, "");
    // The test's own pointer keeps the driver alive after the panel lets go, so its connection can
    // still be asked about.
    EXPECT_FALSE(driver->checkConnection());
}

TEST_F(MeasPanelTest, actionsReachTheirOperationsAndOnlyTheReportAnswersTrue)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    calls.clear();
    // The answer stays false although the action is carried out, so a caller cannot take false to
    // mean that nothing happened.
    EXPECT_FALSE(action("mediaSetToleranceCombo.changedTo", {"2.5"}));
    EXPECT_EQ(theMeasSession().tolerance, 2.5f);
    EXPECT_FALSE(action("mediaSetToleranceCombo.changedTo", {"3"}));
    EXPECT_EQ(theMeasSession().tolerance, 3.0f);

    EXPECT_FALSE(action("certifyMeasPanel", {"true", "true", "false"}));
    EXPECT_FALSE(action("correlateMeasPanel", {"false", "true"}));
    EXPECT_FALSE(action("measureColorMeasPanel", {"true"}));
    EXPECT_FALSE(action("spotColorsCombo.changedTo", {"Orange"}));
    EXPECT_FALSE(action("mediaSetCombo.changedTo", {"/sets/B.cie"}));
    theMeasSettings().certificationMode = false;
    EXPECT_FALSE(action("mediaSetCombo.changedTo", {"/sets/C.cie"})) << "outside certification: nothing";
    // Six actions leave five lines: the set chosen outside certification mode is missing. The
    // flags true, true, false arrive as "110".
    EXPECT_EQ(calls, (std::vector<std::string>{"certifyStep 110", "correlateStep 01", "measureColor 1",
                                               "chooseSpot 'Orange'", "chooseMediaSet '/sets/B.cie'"}));

    // The adaptation: the adapted rows, its controls, the result shown there.
    calls.clear();
    // The chosen index is what the request for the spot's colour must carry, hence
    // "updateSpotColor 5" below.
    theMeasSettings().selectedSpotIndex = 5;
    EXPECT_FALSE(action("adaptColorMeasPanel", {"true"}));
    EXPECT_TRUE(theMeasSettings().adaptedColorUpload.applyWanted);
    // This flag picks the rows the result goes to: false for the adapted rows here, true after
    // measureAdaptColorMeasPanel below.
    EXPECT_FALSE(theMeasSettings().measureIntoMeasured);
    EXPECT_EQ(calls, (std::vector<std::string>{"updateSpotColor 5"}));
    ASSERT_TRUE(showValues);
    // These values test the number format: 12.345 must show as 12.34 and not 12.35, -0.005 as 0
    // without a minus sign, and 3 without decimals.
    showValues(12.345f, -0.005f, 3);
    EXPECT_EQ(panel->findFieldById("adaptedLAB")->getText(), "L (12.34) A (0) B (3)");
    EXPECT_EQ(panel->findFieldById("adaptedDeltaE")->getText(), "");

    // A search with a step pending stands for an adaptation under way. Cancelling has to drop that
    // step as well as the wanted upload, so nothing is left to carry it on.
    theMeasSettings().adaptSearch = std::make_unique<adaptSearchRecord>(false);
    theMeasSettings().adaptSearch->stepPending = true;
    EXPECT_FALSE(action("cancelAdaptColorMeasPanel"));
    EXPECT_FALSE(theMeasSettings().adaptedColorUpload.applyWanted);
    EXPECT_EQ(theMeasSettings().adaptSearch->phase, 7);
    EXPECT_FALSE(theMeasSettings().adaptSearch->stepPending);
    EXPECT_FALSE(action("measureAdaptColorMeasPanel"));
    EXPECT_TRUE(theMeasSettings().measureIntoMeasured);

    // The colour patch: three values show it, two or SHOW PROOF clear it.
    EXPECT_FALSE(action("labColorsCombo.changedTo", {"60", "10", "-20"}));
    EXPECT_EQ(viewer->colorPatchLab(), (std::array<float, 3>{60, 10, -20}));
    EXPECT_FALSE(action("labColorsCombo.changedTo", {"60", "10"}));
    // -1 marks "no patch"; as a lightness it lies outside 0 to 100, so it cannot be mistaken for a
    // colour.
    EXPECT_EQ(viewer->colorPatchLab(), (std::array<float, 3>{-1, -1, -1}));

    // A run's cancel ends it.
    theMeasSession().beginRun(false);
    EXPECT_FALSE(action("cancelCertifyMeasPanel"));
    EXPECT_TRUE(theMeasSession().stopped && !theMeasSession().running);

    // Missing arguments change nothing and say so.
    {
        // The inner block limits the capture to this one call, so output from earlier actions
        // cannot satisfy the check.
        DebugCapture output;
        EXPECT_FALSE(action("mediaSetToleranceCombo.changedTo"));
        EXPECT_TRUE(output.has("missing arguments"));
    }
    // Still the value of the "3" sent near the top: the call without arguments did not overwrite
    // it.
    EXPECT_EQ(theMeasSession().tolerance, 3.0f);

    calls.clear();
    // This action answers true with or without a report, so true does not mean that something was
    // opened.
    EXPECT_TRUE(action("showCertificationDetails"));
    EXPECT_TRUE(calls.empty()) << "no report yet";
    theMeasSession().reportPath = "/data/OV Certification Report/r.htm";
    EXPECT_TRUE(action("showCertificationDetails"));
    // The folder is opened first, then the report. Both paths are quoted because they contain
    // blanks, and the folder is the report's path up to its last slash.
    EXPECT_EQ(calls, (std::vector<std::string>{"shell dos openurl \"/data/OV Certification Report\"",
                                               "shell dos openurl \"/data/OV Certification Report/r.htm\""}));
    EXPECT_FALSE(action("notAMeasurementAction"));
}

TEST_F(MeasPanelTest, aPressOnALockedProofImageShowsTheAlert)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    // The children are arranged first because the press point is worked out from the panel's
    // rectangle, which must have a width by then.
    panel->arrangeChildren();
    const qvlRect content = panel->getRect();
    ASSERT_GT(content.width(), 0);
    // Taken from the panel's real rectangle, 100 in from the left and 10 above the bottom, so it
    // stays inside wherever the layout puts the panel.
    const qvlViewPoint point(float(content.left + 100), float(content.bottom - 10), false, false, master);
    viewer->currentProofImage->locked = true;
    calls.clear();
    EXPECT_TRUE(panel->mouseLeftButton(true, point));
    EXPECT_EQ(calls, (std::vector<std::string>{"alertImageLocked"}));
    viewer->currentProofImage->locked = false;
    calls.clear();
    (void)panel->mouseLeftButton(true, point);
    // What matters here is that no alert appears; what an unlocked panel answers to the press is
    // left open.
    EXPECT_TRUE(calls.empty());
}

TEST_F(MeasPanelTest, theAreasStartUpGivesTheLockedProofsPanelTheViewersAlert)
{
    // The panel's own slots as the program installs them, not the recording ones.
    setMeasPanelSeams({});
    // Both sets of services are saved before installCalibrationUI() puts the program's own in
    // their place; the end of the test needs them.
    const CalibrationUIServices keptServices = calibrationUIServices();
    const CalibratorServices keptCalibrator = calibratorServices();
    installCalibrationUI();
    viewer->layerMaster = master;
    viewer->publishLayerMaster();
    const auto panel = build();
    ASSERT_TRUE(panel);
    panel->arrangeChildren();
    const qvlRect content = panel->getRect();
    const qvlViewPoint point(float(content.left + 100), float(content.bottom - 10), false, false, master);
    viewer->currentProofImage->locked = true;
    // Emptied so that the count of 1 below belongs to this press alone.
    viewer->notifications.clear();
    EXPECT_TRUE(panel->mouseLeftButton(true, point));
    ASSERT_EQ(viewer->notifications.size(), 1u) << "the press shows the alert";
    const auto alert = std::dynamic_pointer_cast<qvlQuickNotification>(viewer->notifications.front());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->getText(), "Image Locked");
    // The panel took the press, so it also takes the release, and the release must not raise a
    // second alert.
    EXPECT_TRUE(panel->mouseLeftButton(false, point)) << "the release is the panel's too";
    EXPECT_EQ(viewer->notifications.size(), 1u) << "one alert a press";
    viewer->dismissNotifications();

    // The fixture's destructor does not restore the calibration services, so the test does it
    // here, or later tests would run with the program's own.
    setManagedDisplayProfiles(nullptr);
    setCalibratorServices(keptCalibrator);
    setCalibrationUIServices(keptServices);
    clearViewerFeaturesForTest();
}

TEST_F(MeasPanelTest, thePointerReadOutAsksForTheColourAndFindsTheExpectedLab)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    const auto image = makeSharedImg(viewer);
    image->imageView = std::make_shared<TestImageView>();
    image->layerMaster = master;
    std::string info;
    ImageViewCallbacks callbacks = imageViewCallbacks();
    // Saved before the change and put back at the end, because the replacement refers to the local
    // `info`.
    const ImageViewCallbacks kept = callbacks;
    // Reads `info` by reference, so each later assignment changes what the next pointer event
    // finds under the pointer.
    callbacks.pixelInfo = [&info](const std::shared_ptr<void>&, int, int, bool) { return info; };
    setImageViewCallbacks(callbacks);
    qvlColorReadout& readout = viewer->colorReadouts[0];
    // Set beforehand as the answer to the request, so the panel has a text to show as soon as it
    // asks.
    readout.texts = {"L(50) A(1) B(2)"};

    // A window 600 high with a 50-unit bottom inset: the request's row counts from the bottom.
    viewer->gridInsets = {0, 0, 50, 0};
    // The inner area is 550 high and the inset adds 50, which makes the 600 used below; row 40
    // from the top is then asked for as 600 - 40 - 2 = 558.
    viewer->innerArea = {0, 0, 550, 800};
    // One channel carries ink, and the last three numbers of its name are the expected Lab: 43,
    // -5, -58. The 300 belongs to the name, and Cyan at 0 does not count.
    info = "Cyan=0\nSpot 300 C 43 -5 -58=40\n";
    qvlMeasPanel::onImagePointer(panel, image, 30, 40);
    ASSERT_EQ(readout.points.size(), 1u) << "a request for the point";
    EXPECT_EQ(readout.points[0], (std::array<float, 2>{30, 600 - 40 - 2}));
    EXPECT_TRUE(readout.showDeltaE);
    EXPECT_EQ(readout.referenceLab, (std::array<float, 3>{43, -5, -58}));
    EXPECT_EQ(panel->findFieldById("lab")->getText(), "Lab: L(50) A(1) B(2)");

    // With 40 and 10 there is no single spot to take the expected colour from, so the difference
    // is switched off.
    info = "Spot 50 10 -20=40\nOrange=10\n";
    qvlMeasPanel::onImagePointer(panel, image, 30, 40);
    EXPECT_FALSE(readout.showDeltaE) << "two inked channels";

    // A shown patch is the expected colour wherever the pointer is.
    viewer->setColorPatch({60, 10, -20, -1, -1, -1, -1, ""});
    qvlMeasPanel::onImagePointer(panel, image, 300, 10);
    EXPECT_TRUE(readout.showDeltaE);
    EXPECT_EQ(readout.referenceLab, (std::array<float, 3>{60, 10, -20}));

    // Without a view nothing is asked.
    image->imageView.reset();
    qvlMeasPanel::onImagePointer(panel, image, 1, 1);
    // The three earlier events asked for one point each; the one without a view adds none.
    EXPECT_EQ(readout.points.size(), 3u);
    setImageViewCallbacks(kept);
}

TEST_F(MeasPanelTest, theKeptPanelGoesWithTheViewersUI)
{
    build();
    // A weak pointer, so the test does not keep the panel alive itself.
    std::weak_ptr<qvlMeasPanel> panel = theMeasSession().panelGroup;
    ASSERT_FALSE(panel.expired());
    viewer->releaseUI();
    EXPECT_EQ(theMeasSession().panelGroup, nullptr);
    // Expiry proves more than the cleared session entry: no other owner, such as the header or the
    // layer, still holds the panel.
    EXPECT_TRUE(panel.expired());
    EXPECT_EQ(viewer->clickCallback, nullptr) << "its pointer read-out withdrawn";
}

TEST_F(MeasPanelTest, theHeadersLockButtonLocksThePanel)
{
    viewer->config.panelLocked = false;
    const auto panel = build();
    ASSERT_TRUE(panel && panel->getHeader());
    viewer->togglePanel("meas", true);
    ASSERT_EQ(viewer->config.panelSelected, "meas");
    // Looked up again in case the toggle has built a new panel, which would leave the earlier
    // pointer on an old one.
    const auto panelNow = findMeasPanel(*viewer);
    // The command below is sent without arguments, so the button's selected state is set before
    // it.
    panelNow->getHeader()->setObjectProperty("panelsLockButton", "selected", "true");
    // The header's button sends "panelsLock()".
    EXPECT_TRUE(viewer->commandActions("panelsLock", {}));
    EXPECT_TRUE(viewer->config.panelLocked);
    // A locked panel must not fade. It is looked up once more because the command may have
    // replaced it.
    EXPECT_FALSE(findMeasPanel(*viewer)->mFadeEffect);
}
