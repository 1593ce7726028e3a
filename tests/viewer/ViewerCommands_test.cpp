/*
 * Runs viewer commands by name against a host that records what it is asked to do, and compares
 * the recorded calls, in order, with the expected ones. Tests set the host's state, such as an
 * open curve editor or a current image, then send a command through run, which clears the log,
 * calls commandActions and returns the new entries. The command logic reads that state back
 * through the host interface and acts through it as well. State other than the log lasts for the
 * whole test, so later steps build on earlier ones.
 */
#include "viewer/ViewerCommands.h"

#include <gtest/gtest.h>

#include "foundation/Base64.h"

namespace orvane {
namespace {

// Stands in for the viewer. Getters return plain fields that a test sets beforehand; most actions
// add one line of text to the log. The setters for rotation, tic and high DPI change their field
// without logging, so tests check those fields directly.
class RecordingCommandHost : public ViewerCommandHost {
public:
    std::vector<std::string> log;
    bool editorOpen = false;
    bool editing = false;
    int rotation = 0;
    bool gamut = false, tic = false, highDPI = false, fx = false;
    // Empty optionals mean no current image, no image rectangle and no plugin choice, which are
    // the starting conditions of each test.
    std::optional<int> imageId;
    std::optional<qvlRect> imageRect;
    std::optional<std::string> comboText;

    void perform(const std::string& operation, const std::vector<std::string>& args) override
    {
        // Joins the operation and its arguments with single spaces: setScale with the argument 1
        // becomes "setScale 1", and an operation without arguments is logged as its bare name.
        std::string entry = operation;
        for (const std::string& a : args)
            entry += " " + a;
        log.push_back(entry);
    }
    void reportMissingArguments() override { log.push_back("missing arguments"); }
    void removeGroup(const std::string& id) override { log.push_back("remove " + id); }
    void resetMeasureButton() override { log.push_back("reset"); }
    void requestRedraw() override { log.push_back("redraw"); }
    bool isSplineEditorOpen() override { return editorOpen; }
    bool annotationEditing() override { return editing; }
    std::optional<int> currentProofImageId() override { return imageId; }
    int imageRotation() override { return rotation; }
    // Stores the angle unchanged, so keeping it below a full turn is left to the command under
    // test.
    void setImageRotation(int degrees) override { rotation = degrees; }
    bool gamutWarning() override { return gamut; }
    void setGamutWarning(bool on) override
    {
        gamut = on;
        log.push_back(on ? "gamut on" : "gamut off");
    }
    bool ticWarning() override { return tic; }
    void setTicWarning(bool on) override { tic = on; }
    bool highDPIMode() override { return highDPI; }
    void setHighDPIMode(bool on) override { highDPI = on; }
    bool fxMode() override { return fx; }
    // Logs the request but leaves fx alone, so a test that needs the other mode has to set the
    // field itself.
    void setShowPanel(bool on, bool open) override
    {
        log.push_back(std::string("showPanel ") + (on ? "fx" : "2d") + (open ? " open" : ""));
    }
    void setObjectAttribute(const std::string& object, const std::string& name, const std::string& value) override
    {
        log.push_back(object + "." + name + "=" + value);
    }
    std::optional<qvlRect> currentImageRect() override { return imageRect; }
    void buildImageContextMenu(int x, int y) override
    {
        log.push_back("menu " + std::to_string(x) + "," + std::to_string(y));
    }
    void deleteSomeCachedFilesAtStartup() override { log.push_back("delete cached"); }
    std::string proofId() override { return "P9"; }
    void requestCompleteProof(const std::string& id, const std::string& action) override
    {
        log.push_back("complete proof " + id + " " + action);
    }
    void callJavaScript(const std::string& call) override { log.push_back("js " + call); }
    void applyUpdatedProof(const std::string& text) override { log.push_back("applyUpdatedProof " + text); }
    void reloadViewerParameters(const std::string& text) override { log.push_back("reloadParameters " + text); }
    void reloadImageNotes(const std::string& text) override { log.push_back("notes " + text); }
    void reselectSensorPlugin() override { log.push_back("reselect sensor"); }
    std::optional<std::string> displayPluginComboText() override { return comboText; }
    void storeLastDisplayPlugin(const std::string& name) override { log.push_back("store plugin " + name); }
    void startCalibrationThread(bool validation) override
    {
        log.push_back(validation ? "thread validation" : "thread calibration");
    }
};

class ViewerCommandsTest : public ::testing::Test {
protected:
    // Must be declared before commands: members are initialised in declaration order, and commands
    // is constructed from this host.
    RecordingCommandHost host;
    ViewerCommands commands{host};

    // Returns a copy of the entries from this one command, as the log is cleared first. The
    // expected flag is the answer of commandActions: true when the command was handled, false for
    // an unknown name or too few arguments.
    std::vector<std::string> run(const std::string& name, const std::vector<std::string>& args = {},
                                 bool expected = true)
    {
        host.log.clear();
        EXPECT_EQ(commands.commandActions(name, args), expected) << name;
        return host.log;
    }
    using Log = std::vector<std::string>;
};

TEST_F(ViewerCommandsTest, RotateStepsRoundToZero)
{
    for (int expected : {90, 180, 270, 0}) {
        run("rotate");
        EXPECT_EQ(host.rotation, expected);
    }
    // 300 + 90 = 390, and a full turn less gives 30. A check for exactly 360 would miss this case.
    host.rotation = 300; // an odd angle still stays below a full turn
    run("rotate");
    EXPECT_EQ(host.rotation, 30);
}

TEST_F(ViewerCommandsTest, MissingArgumentsAreReportedAndPassedOn)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Log log;
    };
    // A known name with too few arguments still returns false, after the complaint is logged. Some
    // need more than one: a single argument is too few for magnificationFieldEdited and two are
    // too few for colorDiffPicked. The first two commands reset the measure button before they
    // look at their arguments.
    for (const Case& c : {Case{"goToPage", {}, {"reset", "missing arguments"}},
                          Case{"magnificationFieldEdited", {"zoomField"}, {"reset", "missing arguments"}},
                          Case{"measureUnitsChanged", {}, {"missing arguments"}},
                          Case{"colorDiffPicked", {"1", "2"}, {"missing arguments"}},
                          Case{"colorSimilarPicked", {}, {"missing arguments"}},
                          Case{"updateProofCallback", {}, {"missing arguments"}},
                          Case{"updateReadOnlyProofCallback", {}, {"missing arguments"}},
                          Case{"updateNotesCallback", {}, {"missing arguments"}}}) {
        EXPECT_EQ(run(c.name, c.args, false), c.log) << c.name;
    }
    // With enough arguments the page text is passed on exactly as received, while the three colour
    // values are combined into one rgb(...) argument before the differences are shown.
    EXPECT_EQ(run("goToPage", {"Mg=="}), (Log{"reset", "goToPage Mg=="}));
    EXPECT_EQ(run("colorDiffPicked", {"1", "2", "3"}), (Log{"setCompareDiffColor rgb(1,2,3)", "showCompareDifferences"}));
}

TEST_F(ViewerCommandsTest, UnknownNamesGoToTheNextHandler)
{
    // Names match exactly: other case, a trailing space or an extra character is a different name.
    // An argument is supplied so that false cannot come from a lack of arguments, and the empty
    // log shows that not even the reset happens.
    for (const char* name : {"toggleNotes", "", "Rotate", "rotate ", "tic2"})
        EXPECT_TRUE(run(name, {"x"}, false).empty()) << name;
}

TEST_F(ViewerCommandsTest, CurveEditorHoldsBackItsCommands)
{
    host.editorOpen = true;
    struct Case {
        const char* name;
        Log log;
    };
    // The editor blocks the main action, not the preparation. The measure button is still reset
    // and the sensor released where the log says so, but no dialog opens, no panel switches and no
    // proof is requested.
    for (const Case& c : {Case{"calibrate", {"reset"}}, Case{"calibrateSelectedMonitor", {"reset", "releaseMeasurementSensor"}},
                          Case{"validateSelectedMonitor", {"reset", "releaseMeasurementSensor"}},
                          Case{"startDragResize", {}}, Case{"toggleFX", {}}, Case{"refreshProof", {"remove alertDialogLast", "reset"}},
                          Case{"toggle4k", {}}}) {
        EXPECT_EQ(run(c.name), c.log) << c.name;
    }
    // The same commands go through once the editor is closed, which shows that the editor alone
    // held them back.
    host.editorOpen = false;
    EXPECT_EQ(run("calibrate"), (Log{"reset", "openMonitorStatusDialog"}));
    EXPECT_EQ(run("validateSelectedMonitor"), (Log{"reset", "releaseMeasurementSensor", "openCalibrateDialog validation"}));
    // FX mode is on, so the toggle asks for the 2D panel.
    host.fx = true;
    EXPECT_EQ(run("toggleFX"), (Log{"showPanel 2d open"}));
}

TEST_F(ViewerCommandsTest, RowsOfOneOperation)
{
    struct Case {
        const char* name;
        Log log;
    };
    // Commands that need no arguments and no special host state. The rows also fix which of them
    // reset the measure button first, and the order of the steps: actualPixels sets the scale
    // before the zoom slider.
    for (const Case& c : {Case{"mail", {"reset"}}, Case{"fit", {"reset", "scaleToFit"}},
                          Case{"actualPixels", {"reset", "setScale 1", "setZoomSlider"}},
                          Case{"closeReportPane", {"closeValidationReport"}},
                          Case{"hideReportPane", {"hideValidationReport", "refreshDisplayPlacement"}},
                          Case{"createReportPane", {"showValidationReport 0"}},
                          Case{"untoggleMeasureTool", {"reset", "redraw"}},
                          Case{"showMeasureUnits", {"measureUnits.visible=true"}},
                          Case{"adjustDockedGroups", {"layoutPanels"}},
                          Case{"setNormalLevel", {"setNormalLevel"}},
                          Case{"boothDim", {"reset", "setBoothDim"}}}) {
        EXPECT_EQ(run(c.name), c.log) << c.name;
    }
}

TEST_F(ViewerCommandsTest, WarningsToggle)
{
    // The setting is read from the host and inverted, so the same command gives on, then off.
    EXPECT_EQ(run("gamut"), (Log{"reset", "gamut on"}));
    EXPECT_EQ(run("gamut"), (Log{"reset", "gamut off"}));
    run("tic");
    EXPECT_TRUE(host.tic);
    // The second run turns the warning off again, yet applyTicWarning is still performed: the
    // change has to be applied in both directions.
    EXPECT_EQ(run("tic"), (Log{"reset", "applyTicWarning"}));
    EXPECT_FALSE(host.tic);
}

TEST_F(ViewerCommandsTest, NotesRefreshWaitsForTheEdit)
{
    // Without a current image there is no id to send, so the command ends after closing the alert
    // and resetting, and still counts as handled.
    EXPECT_EQ(run("refreshNotesCurrentImage"), (Log{"remove alertDialogLast", "reset"}));
    host.imageId = 7;
    EXPECT_EQ(run("refreshNotesCurrentImage"), (Log{"remove alertDialogLast", "reset", "js refreshImageNotes(7)"}));
    // The image id is still 7 here, so only the running edit can suppress the script call.
    host.editing = true;
    EXPECT_EQ(run("refreshNotesCurrentImage"), (Log{"remove alertDialogLast", "reset"}));
}

TEST_F(ViewerCommandsTest, ProjectRefreshAndTheAnswers)
{
    // Cached files are deleted before the complete proof is requested. The request carries the
    // host's proof id and the callbacks to run with the answer.
    EXPECT_EQ(run("refreshProof"), (Log{"remove alertDialogLast", "reset", "delete cached",
                                        "complete proof P9 ~stopEverything()~updateProofCallback()"}));
    host.highDPI = false;
    run("toggle4k");
    EXPECT_TRUE(host.highDPI);
    // The two answers are treated differently: the proof text is handed over untouched, while the
    // notes are base64 decoded before they reach the host.
    EXPECT_EQ(run("updateProofCallback", {")(QUJD"}), (Log{"applyUpdatedProof )(QUJD"}));
    EXPECT_EQ(run("updateNotesCallback", {base64Encode("<notes/>")}), (Log{"notes <notes/>"}));
}

TEST_F(ViewerCommandsTest, ContextMenuAtTheImageCentre)
{
    // With no image rectangle the command is handled but opens no menu.
    EXPECT_TRUE(run("toggleContextMenu").empty());
    // The centre is (100 + 401) / 2 = 250 across and (10 + 211) / 2 = 110 down, fractions dropped.
    // The menu opens 20 pixels left of and above it, at 230,90. The odd sums and unequal sides
    // expose a rounding change or swapped axes.
    host.imageRect = qvlRect{10, 100, 211, 401}; // top, left, bottom, right
    EXPECT_EQ(run("toggleContextMenu"), (Log{"menu 230,90"}));
}

TEST_F(ViewerCommandsTest, CalibrationLaunch)
{
    // With no text in the plugin box nothing is stored, but the calibration starts all the same.
    EXPECT_EQ(run("launchCalibration"), (Log{"reselect sensor", "thread calibration"}));
    host.comboText = "Eizo";
    // The plugin name is stored before the thread starts.
    EXPECT_EQ(run("launchCalibration"), (Log{"reselect sensor", "store plugin Eizo", "thread calibration"}));
    // The box still holds a name, yet validation does not store it.
    EXPECT_EQ(run("launchValidation"), (Log{"reselect sensor", "thread validation"}));
}

} // namespace
} // namespace orvane
