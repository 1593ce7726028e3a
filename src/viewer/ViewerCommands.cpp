/*
 * Turns a command name and its argument texts into calls on the host, and answers whether the name
 * was handled. Commands that follow one common pattern are rows of a constant table, which is
 * searched first; those that read host state, compute a value or choose between calls are branches
 * of an if chain behind it. No state is kept here beyond the host reference, so each toggle reads
 * the current value from the host and writes back its opposite. A proof refresh makes a round
 * trip: the request carries a return action naming updateProofCallback, and that command later
 * hands the answer to the host.
 */
#include "viewer/ViewerCommands.h"

#include <array>

#include "foundation/Base64.h"

namespace orvane {

namespace {

// A command that hands its arguments (or a fixed one) to one or two viewer
// operations.
struct Row {
    // Matched by its full text, case included. A name listed here never reaches the if chain in
    // commandActions, so a command belongs in one place or the other.
    const char* name;
    bool reset;             // unselects the measure tool first
    int minArgs;            // fewer: reported, and the router goes on
    bool waitsForEditor;    // nothing while the curve editor is open
    const char* pre;        // runs before the editor check
    const char* operation;
    const char* then;
    const char* fixedArg;
};

// The columns follow the order of the fields in Row. A row may leave the operation null, as "mail"
// does: the command then unselects the measure tool and still counts as handled.
constexpr Row kRows[] = {
    {"magnificationFieldEdited", true, 2, false, nullptr, "magnificationFieldEdited", nullptr, nullptr},
    {"toggleMeasureNote", false, 0, false, nullptr, "toggleMeasureNote", nullptr, nullptr},
    {"measureUnitsChanged", false, 1, false, nullptr, "measureUnitsChanged", nullptr, nullptr},
    {"goToPage", true, 1, false, nullptr, "goToPage", nullptr, nullptr},
    {"fit", true, 0, false, nullptr, "scaleToFit", nullptr, nullptr},
    {"lifeSize", true, 0, false, nullptr, "scaleToLifeSize", nullptr, nullptr},
    {"actualPixels", true, 0, false, nullptr, "setScale", "setZoomSlider", "1"},
    {"zoomSlider", true, 0, false, nullptr, "zoomSliderMoved", nullptr, nullptr},
    {"LSlider", false, 0, false, nullptr, "applyLSliderValue", nullptr, nullptr},
    {"calibrate", true, 0, true, nullptr, "openMonitorStatusDialog", nullptr, nullptr},
    {"openPrintDialog", true, 0, false, nullptr, "createPrintDialog", nullptr, nullptr},
    {"download4Print", true, 0, false, nullptr, "createDownload4PrintDialog", nullptr, nullptr},
    {"openEmailDialog", true, 0, false, nullptr, "createEmailDialog", nullptr, nullptr},
    {"calibrateSelectedMonitor", true, 0, true, "releaseMeasurementSensor", "openCalibrateDialog", nullptr,
     "calibration"},
    {"validateSelectedMonitor", true, 0, true, "releaseMeasurementSensor", "openCalibrateDialog", nullptr,
     "validation"},
    {"checkSelfCalibrationResultInMonitor", false, 0, false, nullptr, "fillSelfCalibrationLabels", nullptr, nullptr},
    {"toggleIgnoreSelfCalibration", false, 0, false, nullptr, "setIgnoreSelfCalibration", nullptr, nullptr},
    {"cancelCalibrate", false, 0, false, nullptr, "removeCalibrateDialog", nullptr, nullptr},
    {"cancelValidate", false, 0, false, nullptr, "hideCalibrateDialog", nullptr, nullptr},
    {"cancelCalibrateSensor", false, 0, false, nullptr, "cancelCalibrateSensor", "refreshDisplayPlacement",
     nullptr},
    {"cancelCalibrateStatus", false, 0, false, nullptr, "removeCalibrateStatusDialog", "refreshDisplayPlacement",
     nullptr},
    {"queryDisplayDevicesList", false, 0, false, nullptr, "queryDisplayDevicesList", nullptr, nullptr},
    {"querySensorDevicesList", false, 0, false, nullptr, "querySensorDevicesList", nullptr, nullptr},
    {"closeReportPane", false, 0, false, nullptr, "closeValidationReport", nullptr, nullptr},
    {"toggleSwitchProofWhitePointAndStartCalibration", false, 0, false, nullptr,
     "switchProofWhitePointAndCalibrate", nullptr, nullptr},
    {"closeCalibration", false, 0, false, nullptr, "closeCalibrateDialog", nullptr, nullptr},
    {"continueCalibration", false, 0, false, nullptr, "sensorCalibratedLabel", nullptr, nullptr},
    {"createSensorPositionPane", false, 0, false, nullptr, "openCalibrateSensorDialog", nullptr, nullptr},
    {"createReportPane", false, 0, false, nullptr, "showValidationReport", nullptr, "0"},
    {"hideReportPane", false, 0, false, nullptr, "hideValidationReport", "refreshDisplayPlacement", nullptr},
    {"initializeViewbooth", true, 0, false, nullptr, "checkViewBoothSelection", nullptr, nullptr},
    {"showValidationDetails", false, 0, false, nullptr, "showValidationDetails", nullptr, nullptr},
    {"startCompareMode", true, 0, false, nullptr, "enterCompareMode", nullptr, nullptr},
    {"compareFlash", false, 0, false, nullptr, "compareFlashClicked", nullptr, nullptr},
    {"compareDiff", false, 0, false, nullptr, "compareDiffClicked", nullptr, nullptr},
    {"compareSimilar", false, 0, false, nullptr, "compareSimilarClicked", nullptr, nullptr},
    {"goBack", false, 0, false, nullptr, "goBack", nullptr, nullptr},
    {"toggleLock", true, 0, false, nullptr, "toggleLock", nullptr, nullptr},
    {"toggleLinkImages", true, 0, false, nullptr, "toggleLinkImages", nullptr, nullptr},
    {"adjustDockedGroups", false, 0, false, nullptr, "layoutPanels", nullptr, nullptr},
    {"panelsLock", false, 0, false, nullptr, "setPanelsLock", nullptr, nullptr},
    {"boothBright", true, 0, false, nullptr, "setBoothBright", nullptr, nullptr},
    {"boothDim", true, 0, false, nullptr, "setBoothDim", nullptr, nullptr},
    {"boothProof", true, 0, false, nullptr, "setBoothProof", nullptr, nullptr},
    {"toggleUV", true, 0, false, nullptr, "toggleUV", nullptr, nullptr},
    {"setTopLevel", false, 0, false, nullptr, "setTopLevel", nullptr, nullptr},
    {"setNormalLevel", false, 0, false, nullptr, "setNormalLevel", nullptr, nullptr},
    {"mail", true, 0, false, nullptr, nullptr, nullptr, nullptr},
    {"startDragResize", false, 0, true, nullptr, "forwardViewSize", nullptr, nullptr},
};

// Compares the name with each row in turn and gives the first match. The pointer leads into the
// constant table, so it stays valid and the caller frees nothing.
const Row* findRow(const std::string& name)
{
    for (const Row& row : kRows)
        if (name == row.name)
            return &row;
    // Null is not yet a refusal: commandActions goes on to its if chain.
    return nullptr;
}

} // namespace

// Shared by the refreshProof and toggle4k commands and open to outside callers, so the editor
// check sits here and not in the branches.
void ViewerCommands::refreshProof()
{
    if (myHost.isSplineEditorOpen())
        return;
    myHost.deleteSomeCachedFilesAtStartup();
    // Returns without the proof: the answer arrives later as a command of its own, with the proof
    // as its first argument.
    myHost.requestCompleteProof(myHost.proofId(), kRefreshReturnAction);
}

void ViewerCommands::refreshImageNotes(int imageId)
{
    if (myHost.annotationEditing())
        return;
    // The id is written into the script as a plain decimal number: 42 gives refreshImageNotes(42).
    myHost.callJavaScript("refreshImageNotes(" + std::to_string(imageId) + ")");
}

// Reselects the sensor plug-in, then starts the thread last, so that a display plug-in picked in
// the dialog is already stored when the calibration begins. A validation leaves the stored display
// plug-in as it is, and so does a calibration whose combo gives no text.
void ViewerCommands::launchCalibration(bool validation)
{
    myHost.reselectSensorPlugin();
    if (!validation)
        if (const std::optional<std::string> plugin = myHost.displayPluginComboText())
            myHost.storeLastDisplayPlugin(*plugin);
    myHost.startCalibrationThread(validation);
}

bool ViewerCommands::commandActions(const std::string& name, const std::vector<std::string>& args)
{
    // Reports and gives false in one step, so a branch can end with "return missing()".
    auto missing = [this] {
        myHost.reportMissingArguments();
        return false;
    };

    if (const Row* row = findRow(name)) {
        if (row->reset)
            myHost.resetMeasureButton();
        // Comes after the reset: goToPage without an argument is refused, yet the measure tool is
        // already unselected.
        if (int(args.size()) < row->minArgs)
            return missing();
        // The sensor is released even when the open curve editor then stops the dialog from
        // opening.
        if (row->pre)
            myHost.perform(row->pre, {});
        // True although nothing was opened: the name was recognised, and the editor only holds the
        // action back. The follow-up operation is skipped too.
        if (row->waitsForEditor && myHost.isSplineEditorOpen())
            return true;
        // A fixed argument replaces whatever the caller sent. For actualPixels, setScale gets "1"
        // and the follow-up setZoomSlider gets an empty list.
        const std::vector<std::string> passed = row->fixedArg ? std::vector<std::string>{row->fixedArg} : args;
        if (row->operation)
            myHost.perform(row->operation, passed);
        if (row->then)
            myHost.perform(row->then, {});
        return true;
    }

    if (name == "refreshProof") {
        myHost.removeGroup("alertDialogLast");
        myHost.resetMeasureButton();
        refreshProof();
    } else if (name == "refreshNotesCurrentImage") {
        myHost.removeGroup("alertDialogLast");
        myHost.resetMeasureButton();
        // Without a current proof image there is nothing to ask for, and the command still answers
        // true.
        if (const std::optional<int> id = myHost.currentProofImageId())
            refreshImageNotes(*id);
    } else if (name == "untoggleMeasureTool") {
        myHost.resetMeasureButton();
        myHost.requestRedraw();
    } else if (name == "showMeasureUnits") {
        myHost.setObjectAttribute("measureUnits", "visible", "true");
    } else if (name == "showCompareDiffColorPicker") {
        myHost.setObjectAttribute("colorDiffPicker", "visible", "true");
    } else if (name == "showCompareSimilarColorPicker") {
        myHost.setObjectAttribute("colorSimilarPicker", "visible", "true");
    } else if (name == "rotate") {
        myHost.resetMeasureButton();
        const int r = myHost.imageRotation();
        // Keeps the angle below a full turn: 180 becomes 270, and 270 becomes 0 because 270 + 90
        // is not under 360.
        myHost.setImageRotation(r + 90 < 360 ? r + 90 : r - 270);
    } else if (name == "gamut") {
        myHost.resetMeasureButton();
        myHost.setGamutWarning(!myHost.gamutWarning());
    } else if (name == "tic") {
        myHost.resetMeasureButton();
        myHost.setTicWarning(!myHost.ticWarning());
        // The flag has to be switched first, since the operation is given no argument telling it
        // the new state.
        myHost.perform("applyTicWarning", {});
    } else if (name == "colorDiffPicked" || name == "colorSimilarPicked") {
        if (args.size() < 3)
            return missing();
        const bool diff = name == "colorDiffPicked";
        // Joins the three texts into a single argument: "255", "0", "10" become rgb(255,0,10). The
        // colour is set before the comparison is shown.
        myHost.perform(diff ? "setCompareDiffColor" : "setCompareSimilarColor",
                       {"rgb(" + args[0] + "," + args[1] + "," + args[2] + ")"});
        myHost.perform(diff ? "showCompareDifferences" : "showCompareSimilarities", {});
    } else if (name == "toggleContextMenu") {
        // Places the menu 20 pixels left of and above the image's centre. A rectangle from 100 to
        // 500 across and 50 to 250 down gives x = 280 and y = 130.
        if (const std::optional<qvlRect> r = myHost.currentImageRect())
            myHost.buildImageContextMenu(int(r->left + (r->right - r->left) * 0.5 - 20),
                                         int(r->top + (r->bottom - r->top) * 0.5 - 20));
    } else if (name == "launchCalibration" || name == "launchValidation") {
        launchCalibration(name == "launchValidation");
    } else if (name == "updateProofCallback") {
        if (args.empty())
            return missing();
        myHost.applyUpdatedProof(args.front());
    } else if (name == "updateReadOnlyProofCallback") {
        if (args.empty())
            return missing();
        myHost.reloadViewerParameters(args.front());
    } else if (name == "updateNotesCallback") {
        if (args.empty())
            return missing();
        // The notes are decoded here, while the two proof callbacks above pass their base64 text
        // on as it came.
        myHost.reloadImageNotes(base64Decode(args.front()));
    } else if (name == "toggle4k") {
        myHost.setHighDPIMode(!myHost.highDPIMode());
        // The mode is switched before the proof is requested. With the curve editor open the
        // switch still happens, but no proof is asked for.
        refreshProof();
    } else if (name == "toggleFX") {
        if (!myHost.isSplineEditorOpen())
            myHost.setShowPanel(!myHost.fxMode(), true);
    } else {
        // No host call has been made for an unknown name, so the router can offer it elsewhere.
        return false;
    }
    return true;
}

} // namespace orvane
