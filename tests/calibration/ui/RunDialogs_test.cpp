// The sensor calibration dialog, the validation report dialog and the
// profile each display should have for the proof.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CalibrationUIFixture.h"
#include "calibration/ui/CalibrationDialogs.h"
#include "calibration/ui/CalibrationStatus.h"
#include "colour/ProfileManager.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "session/ViewerParameters.h"
#include "viewer/DisplaySelfCalibration.h"

namespace orvane {
namespace {

using test::CalibrationUIFixture;
using test::decodeGroup;
using test::NamedDisplays;

// Runs each sensor name through the instruction lookup, the document builder and the decoder, so a
// change in any of the three shows up here. The dialog's pieces are compared by id and order,
// their attributes by exact substrings.
TEST(SensorDialogMarkup, theInstructionFollowsTheWholeSensorName)
{
    struct Case {
        const char* sensor;
        const char* instruction;
        bool picture;
    };
    const char* dial = "Turn the sensor dial into calibration mode position.";
    const char* tile = "Position the sensor onto the white calibration tile.";
    const char* surface =
        "Position the sensor on the table or other flat, solid surface to block out the ambient light.";
    // The lookup is case-sensitive: "i1Studio" gets the dial text and a picture, while "I1Studio"
    // gets the flat-surface text, as do "SpyderX" and an empty name. "i1Pro 3" is sent to the
    // white tile and has no picture.
    for (const Case& c : std::vector<Case>{{"i1Studio", dial, true},
                                           {"X-rite i1 Studio / Calibrite ColorChecker Studio", dial, true},
                                           {"ColorMunki Photo", dial, true},
                                           {"I1Studio", surface, false},
                                           {"SpyderX", surface, false},
                                           {"i1Pro 3", tile, false},
                                           {"", surface, false}}) {
        SensorDialogTexts texts;
        texts.centre = "25%";
        // The apostrophes would end the quoted attribute if they were written raw and turn the
        // rest of the title into an onClick of its own. The check further down expects both as
        // &apos;.
        texts.title = "Monitor Calibration: x' onClick='cancel";
        texts.instruction = sensorInstructionFor(c.sensor);
        // Set for every sensor, so a missing imageBox2 comes from the instruction chosen and not
        // from an empty path.
        texts.picturePath = "/res/assets/calibrate_i1Studio.png";
        EXPECT_EQ(texts.instruction.text, c.instruction) << c.sensor;
        const test::DecodedGroup g = decodeGroup(calibrateSensorDocument(texts));
        EXPECT_EQ(g.groupId, "calibrateSensor");
        EXPECT_EQ(g.groupType, "calibrateSensor");
        EXPECT_EQ(g.pieces.count("imageBox2"), c.picture ? 1u : 0u) << c.sensor;
        // The picture sits between the labels and the buttons; without it the other pieces keep
        // their order.
        const std::vector<std::string> order =
            c.picture ? std::vector<std::string>{"mainBox2", "labelsBox2", "imageBox2", "calibrateLowButton2",
                                                 "calibrateContinueButton2", "calibrateCancelButton2"}
                      : std::vector<std::string>{"mainBox2", "labelsBox2", "calibrateLowButton2",
                                                 "calibrateContinueButton2", "calibrateCancelButton2"};
        EXPECT_EQ(g.order, order);
        // The centre is pasted into the position as text: "25%" gives 25%-250, a left edge 250
        // units before the centre.
        EXPECT_NE(g.pieces.at("mainBox2").content.find("x='25%-250'"), std::string::npos);
        EXPECT_NE(g.pieces.at("mainBox2").content.find("x&apos; onClick=&apos;cancel"), std::string::npos);
        EXPECT_NE(g.pieces.at("calibrateContinueButton2").content.find("onClick='continueCalibration()'"),
                  std::string::npos);
        EXPECT_NE(g.pieces.at("calibrateContinueButton2").content.find("disableAfterClick='true'"),
                  std::string::npos)
            << "CONTINUE posts once";
        EXPECT_NE(g.pieces.at("calibrateCancelButton2").content.find("cancelCalibrateSensor()"), std::string::npos);
    }
}

TEST(ValidationFigures, theVerdictsAndTheirTexts)
{
    struct Case {
        float average;
        int luminance;
        float white;
        const char *grey, *whiteText, *target;
        bool greyPassed, whitePassed;
    };
    // The grey average passes below 1: 0.9994 does, 1.0 does not. The white delta is the distance
    // from the target as a share of it: (120 - 100) / 120 is 16.666 %, cut to 16.66 rather than
    // rounded up, and passes, while 96 gives 20 % and fails. The calibrated figure is cut as well,
    // 119.7 to 119. A target of -1 or 0 means maximum, where there is nothing to miss: a white of
    // 250 gives a delta of 0 and passes.
    for (const Case& c : std::vector<Case>{
             {0.9994f, 120, 100, "0.999", "16.66% Y", "[Target=120/Calibrated=100]", true, true},
             {1.0f, 120, 96, "1", "20% Y", "[Target=120/Calibrated=96]", false, false},
             {0.5f, 120, 119.7f, "0.5", "0.25% Y", "[Target=120/Calibrated=119]", true, true},
             {0.5f, -1, 250, "0.5", "0% Y", "[Target=Maximum]", true, true},
             {0.5f, 0, 250, "0.5", "0% Y", "[Target=Maximum]", true, true}}) {
        const ValidationFigures f = validationFiguresOf(c.average, c.luminance, c.white);
        EXPECT_EQ(f.greyText, c.grey) << c.average;
        EXPECT_EQ(f.whiteText, c.whiteText) << c.white;
        EXPECT_EQ(f.targetText, c.target);
        EXPECT_EQ(f.greyPassed, c.greyPassed) << c.average;
        EXPECT_EQ(f.whitePassed, c.whitePassed) << c.white;
    }
}

TEST(ValidationReportMarkup, aNativePluginDropsTheGreyRow)
{
    for (const bool native : {false, true}) {
        ValidationReportTexts texts;
        texts.title = "Monitor Calibration: <Display>";
        texts.native = native;
        texts.figures = validationFiguresOf(0.5f, 120, 100);
        const test::DecodedGroup g = decodeGroup(validationReportDocument(texts));
        EXPECT_EQ(g.groupId, "showValidationReport");
        EXPECT_EQ(g.groupType, "validationReport");
        // The pieces are the same for both kinds of plugin, because the grey row is text inside
        // ValidatelabelsBox and not a piece of its own.
        EXPECT_EQ(g.order, (std::vector<std::string>{"mainBox3", "ValidatelabelsBox", "calibrateLowButton",
                                                     "showDetailsButton", "closeButton"}));
        const std::string& labels = g.pieces.at("ValidatelabelsBox").content;
        EXPECT_EQ(labels.find("Grey Balance Delta Average:") != std::string::npos, !native);
        // Without the grey row the rows below move up by 26 to close the gap: the white point
        // label from 97 to 71, and the grey text checked next from 123 to 97.
        const std::string whiteAt = native ? "y='71'" : "y='97'";
        EXPECT_NE(labels.find("<textField x='0' " + whiteAt + " width='50%' height='22' align='right' color='white' "
                              "fontSize='11' notexture='false' text='White Point Luminance Delta:'/>"),
                  std::string::npos);
        EXPECT_NE(labels.find(std::string("x='260' y='") + (native ? "97" : "123") +
                              "' width='200' height='22' align='left' color='grey'"),
                  std::string::npos);
        // The match is literal, down to the two spaces before disableAfterClick, so a change of
        // spacing in the markup fails here too.
        EXPECT_NE(g.pieces.at("closeButton").content.find("y='50%+120'  disableAfterClick='true' "
                                                          "onClick='hideReportPane()'"),
                  std::string::npos);
        EXPECT_NE(g.pieces.at("mainBox3").content.find("&lt;Display&gt;"), std::string::npos);
    }
}

struct RunDialogs : testing::Test, CalibrationUIFixture {
    // One configured display and a fixed target of 120, with the maximum switched off so that
    // lumValue counts. The tests below expect this 120 in the status entry and in the settings
    // written for each display.
    RunDialogs()
    {
        viewer->config.displays = {0};
        viewer->proofParameters()->lumValue = 120;
        viewer->proofParameters()->useMaxLum = false;
    }
};

TEST_F(RunDialogs, theSensorDialogTakesThePlaceOfTheCalibrateDialogAndContinueLetsTheRunGoOn)
{
    NamedDisplays displays({"BenQ SW271C"});
    // Opened first, so that the sensor dialog has a calibrate dialog to replace.
    ui().openCalibrateDialog(false);
    // The sensor dialog takes its instruction from this name; "i1Studio" is one with a picture,
    // which the imageBox2 check relies on.
    viewer->config.lastSensorPlugin = "i1Studio";
    viewer->panels().perform("openCalibrateSensorDialog", {});
    ASSERT_TRUE(group("calibrateSensor"));
    EXPECT_TRUE(group("calibrateSensor")->isVisible());
    EXPECT_FALSE(group("calibrate")->isVisible()) << "hidden, its removal queued";
    EXPECT_TRUE(object("calibrateSensor", "imageBox2"));

    {
        // The text is shared with the run and is touched under its lock. The braces release the
        // lock before the next action, which changes the same text itself.
        myMutexLock hold(viewer->calibrationRun.lock);
        viewer->calibrationRun.text = "position sensor";
    }
    // Continuing removes the sensor dialog at once, where the calibrate dialog above was first
    // hidden, and moves the text from "position sensor" to "sensor calibrated".
    viewer->panels().perform("sensorCalibratedLabel", {});
    EXPECT_FALSE(group("calibrateSensor"));
    myMutexLock hold(viewer->calibrationRun.lock);
    EXPECT_EQ(viewer->calibrationRun.text, "sensor calibrated");
}

TEST_F(RunDialogs, theReportDialogRecomputesAnUnfilledEntryAndCloseRemovesItOnTheNextPass)
{
    NamedDisplays displays({"Legacy Display"});
    // A white point of 0, 0 marks the entry as unfilled, which makes opening the report compute it
    // again.
    ui().statusTable().update(0, [](calibrationStatusEntry& e) { e.whiteX = e.whiteY = 0; });
    viewer->panels().perform("showValidationReport", {"0"});
    ASSERT_TRUE(group("showValidationReport"));
    EXPECT_TRUE(group("showValidationReport")->isVisible());
    // Looked up after the report has opened, so it shows the recomputed entry.
    const std::optional<calibrationStatusEntry> entry = ui().findCalibrationStatus(0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->luminance, 120) << "the session's target";

    // Hiding leaves the group in place, invisible, and queues its removal as a delayed action.
    viewer->panels().perform("hideValidationReport", {});
    ASSERT_TRUE(group("showValidationReport"));
    EXPECT_FALSE(group("showValidationReport")->isVisible());
    const std::vector<std::string> queued = master->delayedActions();
    EXPECT_NE(std::find(queued.begin(), queued.end(), "closeReportPane()"), queued.end());
    // Nothing runs the queue in this test, so the queued action is performed by hand. The queue
    // holds it as a call with brackets, while commandActions takes the name and the arguments
    // apart.
    viewer->commandActions("closeReportPane", {});
    EXPECT_FALSE(group("showValidationReport"));
}

TEST_F(RunDialogs, theDesiredProfileIsNamedFromTheModelAndTheTarget)
{
    NamedDisplays displays({"BenQ SW271C", "Eizo CG2730"});
    profileManager().useLocalProfileFolder = true;
    struct Case {
        int display;
        int luminance;
        bool maximum;
        std::string booth;
        std::string file;
    };
    // The name is model, white, luminance and, for some targets, gamma. "BenQ SW271C" loses its
    // maker, but "Unknown Display" stays whole. A booth takes the place of D50. _G22 is added at
    // 250 and at maximum, not at 120 or 160.
    for (const Case& c : std::vector<Case>{{0, 160, false, "", "SW271C_D50_L160.icc"},
                                           {0, 250, false, "", "SW271C_D50_L250_G22.icc"},
                                           {1, 0, true, "", "CG2730_D50_LMax_G22.icc"},
                                           {0, 120, false, "JL50", "SW271C_JL50_L120.icc"},
                                           {7, 120, false, "", "Unknown Display_D50_L120.icc"}}) {
        // Set before either name is asked for: both depend on the session's target, so display 0
        // has a different file at 160 than at 250.
        viewer->proofParameters()->lumValue = c.luminance;
        viewer->proofParameters()->useMaxLum = c.maximum;
        const std::string file =
            desiredProfileFileName(c.display == 7 ? "Unknown Display" : c.display == 0 ? "BenQ SW271C" : "Eizo CG2730",
                                   4, viewer->proofParameters()->getLuminanceTarget(), c.booth);
        EXPECT_EQ(file, c.file);
        // desiredProfileForDisplay takes no booth, so it is compared for the rows without one.
        // Display 7 is beyond the two named displays and has to arrive at "Unknown Display" by
        // itself.
        if (c.booth.empty()) {
            EXPECT_EQ(ui().desiredProfileForDisplay(c.display),
                      joinPath(profileManager().getProfileFolder(c.display), c.file));
        }
    }
    EXPECT_FLOAT_EQ(gammaForLuminanceTarget(-1), 2.2f);
    EXPECT_FLOAT_EQ(gammaForLuminanceTarget(250), 2.2f);
    // -1 as a result means no gamma to name, which is why the L120 files above carry no _G22.
    EXPECT_FLOAT_EQ(gammaForLuminanceTarget(120), -1.0f);
    // Put back by hand. The checks above are EXPECTs, which do not leave the test early, so a
    // failed one still gets here.
    profileManager().useLocalProfileFolder = false;
}

TEST_F(RunDialogs, onlyTheFirstTwoSelfCalibratingDisplaysGetTheirSettings)
{
    NamedDisplays displays({"Eizo CG1", "Eizo CG2", "Eizo CG3"});
    // All three displays match a self-calibrating model, so the third is left out because of the
    // limit of two and not for its name.
    for (const char* name : {"Eizo CG1", "Eizo CG2", "Eizo CG3"}) calibrator->models[name] = "Eizo *";
    std::vector<std::string> written;
    DisplaySelfCalibrationPorts ports;
    // Records each write as index, luminance and plugin in place of reaching a display: "0 120
    // Eizo" is display 0 at the session's target of 120.
    ports.writeRecord = [&](int index, const std::string&, int luminance, const std::string&,
                            const std::string& plugin) {
        written.push_back(std::to_string(index) + " " + std::to_string(luminance) + " " + plugin);
        return std::string();
    };
    setDisplaySelfCalibrationPorts(ports);
    viewer->config.displays = {0, 1, 2};
    viewer->config.eizoSelfCalibration.eizoSelfEnabled = true;
    viewer->config.eizoSelfCalibration.ignoreSelfCalibrationOption = false;
    EXPECT_TRUE(ui().prepareSelfCalibratedProfiles());
    EXPECT_EQ(written, (std::vector<std::string>{"0 120 Eizo", "1 120 Eizo"}));

    // Emptied so that the last check covers both refusals: neither may write anything.
    written.clear();
    viewer->config.eizoSelfCalibration.ignoreSelfCalibrationOption = true;
    EXPECT_FALSE(ui().prepareSelfCalibratedProfiles()) << "the options ignored";
    viewer->config.eizoSelfCalibration.eizoSelfEnabled = false;
    EXPECT_FALSE(ui().prepareSelfCalibratedProfiles()) << "self-calibration off";
    EXPECT_TRUE(written.empty());
    // The recording port refers to this test's own vector, so it must be replaced before the test
    // returns.
    setDisplaySelfCalibrationPorts({});
}

} // namespace
} // namespace orvane
