// The sensor calibration dialog (the group "calibrateSensor"): what to do
// with the chosen instrument before the run measures, CONTINUE and CANCEL.

#include "calibration/ui/CalibrationDialogs.h"
#include "calibration/ui/CalibrationUI.h"
#include "calibration/ui/DialogFrame.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Path.h"
#include "foundation/NamedLogger.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

const myLogger& desktopConfigLog()
{
    static const myLogger channel = detail::namedLogger("DesktopConfig");
    return channel;
}

} // namespace

// Matches the plug-in name exactly, case included, and returns the text together with the flag
// that asks for the dial picture. A name in neither list, an empty one too, falls through to the
// flat-surface instruction.
SensorInstruction sensorInstructionFor(const std::string& sensorName)
{
    // The plug-in list names the i1Studio by its long name; it has the dial too.
    for (const char* dial : {"i1Studio", "ColorMunki Photo", "X-rite i1 Studio / Calibrite ColorChecker Studio"})
        if (sensorName == dial) return {translateString("Turn the sensor dial into calibration mode position."), true};
    // Because the comparison takes the whole string, a plain "i1Pro" does not match here and gets
    // the flat-surface text.
    for (const char* tile : {"i1Pro 2", "i1Pro 3", "i1Pro 3 Plus", "new i1Pro 2"})
        if (sensorName == tile) return {translateString("Position the sensor onto the white calibration tile."), false};
    return {translateString("Position the sensor on the table or other flat, solid surface to block out the ambient "
                            "light."),
            false};
}

// Builds the dialog's markup from the given texts alone and touches no viewer state. The piece
// names end in 2, and removal goes by the group name "calibrateSensor", so that name has to stay
// the same here and in removeCalibrateSensorDialog.
std::string calibrateSensorDocument(const SensorDialogTexts& t)
{
    const std::string& C = t.centre;
    const std::string mainBox = dialogMainBoxDocument(C, t.title);
    // The three lines sit 26 apart (45, 71, 97), and each is 22 high, so the last ends at 119
    // inside the 140 high box.
    const auto line = [](int y, const std::string& text) {
        return dialogTextField("x='0' y='" + std::to_string(y) +
                                   "' width='100%' height='22' align='center' color='white' fontSize='11' "
                                   "notexture='false'",
                               text);
    };
    const std::string labels = "<root><VBox visible='true' x='" + C +
                               "-250' y='50%-150' width='500' height='140' shadow='off' color='rgba(0,0,0,0)'/>" +
                               line(45, translateString("Sensor Calibration")) + line(71, t.instruction.text) +
                               line(97, translateString("When ready, click Continue")) + "</root>";
    std::vector<DialogPiece> pieces;
    pieces.push_back({"mainBox2", mainBox, "titledObject", true, true});
    pieces.push_back({"labelsBox2", labels, "rect", false, true});
    // Added for the dial instruments only. The offset of -64 is half the 128 width, which centres
    // the picture. The path is escaped because it stands inside a quoted attribute.
    if (t.instruction.picture)
        pieces.push_back({"imageBox2",
                          "<root><VBox visible='true' x='" + C +
                              "-64' y='50%-32' width='128' height='128' shadow='off' color='rgba(0,0,0,0)'/>"
                              "<image x='0' y='0' width='128' height='128' source='" +
                              escapeAttribute(t.picturePath) + "'/></root>",
                          "rect", false, true});
    pieces.push_back({"calibrateLowButton2", dialogLowBarDocument(C), "rect", false, true});
    // The action is carried as text, so the compiler will not notice if a renamed handler no
    // longer agrees with it.
    pieces.push_back({"calibrateContinueButton2",
                      dialogButtonDocument(C, "+150", "continueCalibration()", translateString("CONTINUE")), "rect",
                      false, true});
    pieces.push_back({"calibrateCancelButton2",
                      dialogButtonDocument(C, "+50", "cancelCalibrateSensor()", translateString("CANCEL")), "rect",
                      false, true});
    return dialogGroupDocument("calibrateSensor", "calibrateSensor", dialogBackdropDocument(), pieces);
}

// Hides the calibration dialog and queues its cancel as a delayed action, then builds the sensor
// dialog for the current display and the last sensor plug-in used.
void CalibrationUI::openCalibrateSensorDialog()
{
    hideGroup("calibrate");
    myViewer.addLayoutDelayedAction("cancelCalibrate()");
    registerTypes({"titledObject", "calibrateSensor", "alertDialog"});

    SensorDialogTexts texts;
    texts.centre = centre();
    texts.title = translateString("Monitor Calibration:") + " " + displayNameOf(myViewer.currentDisplayIndex);
    texts.instruction = sensorInstructionFor(myViewer.config.lastSensorPlugin);
    const std::shared_ptr<qvlLayerMaster> master = myViewer.layout().layerMaster();
    // Without a layer master the folder is empty and the path begins at "/assets", so the check
    // below is what reports a picture that cannot be found.
    texts.picturePath = (master ? master->resourcesFolder() : std::string()) + "/assets/calibrate_i1Studio.png";
    // A missing picture is only logged. The dialog still opens, since the instruction text is
    // enough to go on.
    if (texts.instruction.picture && !fileExists(texts.picturePath))
        desktopConfigLog().print("---ERROR: unable to locate widget image %s\n", texts.picturePath.c_str());

    // If the markup yields no group, nothing is shown, though the redraw is still requested.
    if (const std::shared_ptr<qvlUIGroup> dialog =
            myViewer.createGroupFromMarkup(calibrateSensorDocument(texts), true))
        dialog->setVisibleFlag(true);
    myViewer.requestRedraw();
}

void CalibrationUI::removeCalibrateSensorDialog()
{
    hideGroup("calibrateSensor");
    myViewer.removeGroup("calibrateSensor");
}

// Passes the user's answer on as text in calibrationRun. The dialog is taken down first, so the
// run's lock is held only for the assignment and not during work on the layout.
void CalibrationUI::continueCalibration()
{
    removeCalibrateSensorDialog();
    myMutexLock hold(myViewer.calibrationRun.lock);
    myViewer.calibrationRun.text = "sensor calibrated";
}

// Same order as continueCalibration, with the other answer. The two strings are what tells the
// outcomes apart, so they must stay distinct.
void CalibrationUI::cancelCalibrateSensor()
{
    removeCalibrateSensorDialog();
    myMutexLock hold(myViewer.calibrationRun.lock);
    myViewer.calibrationRun.text = "cancelled";
}

} // namespace orvane
