// The calibrate and validate dialog (the group "calibrate"): its markup, the
// plug-in lists, the Native layout, and its closing.

#include <algorithm>
#include <chrono>
#include <thread>

#include "calibration/ui/CalibrateDialogMarkup.h"
#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/CalibrationUI.h"
#include "calibration/ui/DialogFrame.h"
#include "colour/DisplayList.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/NamedLogger.h"
#include "foundation/Timers.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "session/ViewerParameters.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

const myLogger& viewerLog()
{
    static const myLogger channel = detail::namedLogger("qvlViewer");
    return channel;
}

// Coordinates are relative to the box that holds the field. The width is text because callers pass
// "100%" as well as plain numbers; an empty id leaves the attribute out.
std::string textField(const std::string& id, int x, int y, const std::string& width, const std::string& align,
                      const std::string& text)
{
    std::string attributes;
    if (!id.empty()) attributes += "id='" + id + "' ";
    attributes += "x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + width +
                  "' height='22' align='" + align + "' color='white' fontSize='11' notexture='false'";
    return dialogTextField(attributes, text);
}

// The x and y are expressions for the layout, not numbers: y 50 becomes "50%+50". Starting 245
// left of the centre with a width of 490 puts the box evenly around it.
std::string checkBox(const std::string& id, const std::string& label, const std::string& centre, int y,
                     bool selected)
{
    uiCheckboxParams box;
    box.id = id;
    box.labelText = label;
    box.labelColor = "white";
    box.onClick = "ClickIt()";
    box.x = centre + "-245";
    box.y = "50%+" + std::to_string(y);
    box.width = "490";
    box.height = 20;
    uiBuilder builder;
    std::string markup = builder.writeCheckbox(box);
    // The box's own element carries its state.
    if (selected) {
        // Relies on the builder writing exactly this attribute; if its spelling changes, nothing
        // is replaced and the box shows as not selected.
        const std::string off = " selected='false'";
        if (const std::size_t at = markup.find(off); at != std::string::npos)
            markup.replace(at, off.size(), " selected='true'");
    }
    return markup;
}

// Null when the group is missing, the id is unknown or the object is no combo box, so callers need
// only one test.
std::shared_ptr<qvlUIObjectComboBox> comboOf(const std::shared_ptr<qvlUIGroup>& group, const std::string& id)
{
    return group ? std::dynamic_pointer_cast<qvlUIObjectComboBox>(group->getObject(id)) : nullptr;
}

// The row of that id, when the list has one: the list's own look-up would
// take its first row for a missing id and post it as the user's choice.
void selectListed(qvlUIObjectComboBox& combo, const std::vector<std::string>& names, const std::string& id)
{
    if (std::find(names.begin(), names.end(), id) != names.end()) combo.selectItemById(id, false);
}

// A list's rows in their order for the debug output, "|" between them: the
// names themselves hold blanks and slashes.
std::string listedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : "|") + name;
    return text;
}

// The labels box's text field of that id.
std::shared_ptr<qvlUITextField> labelField(const std::shared_ptr<qvlUIGroup>& group, const std::string& box,
                                           const std::string& id)
{
    // The field is no member of the group itself: the box is looked up first, then the field among
    // what the box draws. Null if either step finds nothing.
    const auto rect = group ? std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject(box)) : nullptr;
    return rect ? std::dynamic_pointer_cast<qvlUITextField>(rect->findRenderById(id)) : nullptr;
}

} // namespace

// ---- markup ---------------------------------------------------------------------

std::string pluginListItems(const std::vector<std::string>& names)
{
    // Names are escaped because they land inside quoted attributes. An empty list still gives a
    // valid document, "<root></root>", which empties the combo.
    std::string items = "<root>";
    for (const std::string& name : names)
        items += "<listItem color='dark grey' height='22' text='" + escapeAttribute(name) + "'  data='" +
                 escapeAttribute(name) + "' textColor='white'></listItem>";
    return items + "</root>";
}

// Builds the markup of each control as a piece of its own and joins them into one group document.
// The piece ids are the names by which the operations below show, hide and look up controls, so a
// renamed id must change there too.
std::string calibrateDialogDocument(const CalibrateDialogTexts& t)
{
    const std::string& C = t.centre;

    const std::string mainBox = "<root><HBox x='" + C +
                                "-250' y='50%-176' width='500' height='326' align='top' spacing='4' cornerSize='0' "
                                "shadow='on' shadowSize='10' color='rgba(20%,20%,20%,90%)' fadeEffect='false'></HBox>" +
                                dialogTitleBar(t.title) + "</root>";

    // The label rows line up with the combo boxes, which are placed on their own: the box starts
    // at 50%-176, so the driver label at y 127 sits at 50%-49 and the sensor label at y 153 at
    // 50%-23. Likewise -245 plus the label width of 120 gives the combos' x of -125. Move a label
    // and its combo together.
    std::string labels = "<root><VBox visible='true' x='" + C + "-245' y='50%-176' width='" +
                         std::to_string(t.labelsWidth) + "' height='140' shadow='off' color='rgba(0,0,0,0)'/>";
    labels += textField("", 0, 45, "100%", "center", t.targetLine);
    labels += textField("", 0, 75, "120", "right", translateString("Color Temperature:"));
    labels += textField("", 120, 75, "340", "left", t.boothText);
    labels += textField("", 0, 101, "120", "right", translateString("Luminance: "));
    labels += textField("status", 120, 101, "340", "left", t.luminanceText);
    labels += textField("displayDriver", 0, 127, "120", "right", translateString("Display Driver: "));
    labels += "<image id='colorNavigatorWarning' tooltip='" +
              escapeAttribute(translateString("Make sure that ColorNavigator is disabled")) +
              "' visible='false' align='absolute' margin='0' x='-3' y='127' width='16' height='16' "
              "source='warning.tif' down='warning.tif' disabled='warning.tif'/>";
    labels += textField("calibrationSensor", 0, 153, "120", "right", translateString("Calibration Sensor: "));
    // Starts empty; setCalibrationSetupText fills it, and the pulse redraws the dialog only while
    // it holds text.
    labels += dialogTextField("id='calibrationSetupText' x='10' y='188' width='500-10' height='22' align='center' "
                              "color='cyan' fontSize='14' notexture='true'",
                              "");
    labels += "</root>";

    const std::string warning =
        "<root><VBox visible='false' x='" + C +
        "-245' y='50%--47' width='500' height='20' shadow='off' color='rgba(0,0,0,0)'/>" +
        dialogTextField("id='warning' x='0' y='0' width='100%' height='20' align='center' color='yellow' "
                        "fontSize='14' notexture='false'",
                        translateString("Restart the Application and try again (Weak signal)")) +
        "</root>";

    std::vector<DialogPiece> pieces;
    pieces.push_back({"mainBox1", mainBox, "titledObject", true, true});
    pieces.push_back({"calibrateLabelsBox", labels, "rect", false, true});
    pieces.push_back({"showReport", checkBox("showReport", t.reportOption, C, 50, t.showReport), "checkbox", false,
                      false});
    pieces.push_back({"maskOver", checkBox("maskOver", translateString("Set Mask Over Display"), C, 76, t.maskOver),
                      "checkbox", false, false});
    pieces.push_back({"pluginWarning", warning, "rect", false, false});
    pieces.push_back({"calibrateLowButton1", dialogLowBarDocument(C), "rect", false, true});
    // CONTINUE and CLOSE share the place at +150. setNativeCalibrationMode always shows one and
    // hides the other, so they never cover each other once it has run.
    pieces.push_back({"calibrateContinueButton1",
                      dialogButtonDocument(C, "+150", t.launchAction, translateString("CONTINUE")), "rect", false,
                      true});
    pieces.push_back({"closeButton1", dialogButtonDocument(C, "+150", "closeCalibration()", translateString("CLOSE")),
                      "rect", false, true});
    pieces.push_back({"calibrateCancelButton1",
                      dialogButtonDocument(C, "+50", t.cancelAction, translateString("CANCEL")), "rect", false, true});
    pieces.push_back({"sensorPluginsCombo",
                      dialogComboBox("sensorPluginsCombo", "calibrate", C + "-125", "50%-23", 300, 300, ""),
                      "comboBox", false, true});
    pieces.push_back({"displayPluginsCombo",
                      dialogComboBox("displayPluginsCombo", "calibrate", C + "-125", "50%-49", 300, 200,
                                     "displayPluginsCombo.changedTo"),
                      "comboBox", false, true});
    return dialogGroupDocument("calibrate", "calibrate", dialogBackdropDocument(), pieces);
}

// Fills only the texts that depend on the mode. The centre, the booth and luminance texts and the
// check box states are left for the caller to add.
CalibrateDialogTexts calibrateDialogTexts(bool validate)
{
    CalibrateDialogTexts t;
    t.title = translateString(validate ? "Monitor Validation:" : "Monitor Calibration:");
    t.targetLine = translateString(validate ? "Validate this monitor to the following targets:"
                                            : "Calibrate this monitor to the following targets:");
    t.reportOption = translateString(validate ? "Show validation report after validation"
                                              : "Show validation report after calibration");
    t.launchAction = validate ? "launchValidation()" : "launchCalibration()";
    t.cancelAction = validate ? "cancelValidate()" : "cancelCalibrate()";
    return t;
}

// ---- the dialog's operations -------------------------------------------------

void CalibrationUI::openCalibrateDialog(bool validate)
{
    // Set before anything else, since setNativeCalibrationMode and the list set-up below read the
    // mode from this member.
    validateMode = validate;
    viewerLog().print("HIDE calibrateStatus\n");
    hideGroup("calibrateStatus");
    myViewer.addLayoutDelayedAction("cancelCalibrateStatus()");
    // Blocks the calling thread for a tenth of a second between hiding the status group and
    // building the dialog.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    registerTypes({"titledObject", "calibrate", "alertDialog"});

    CalibrateDialogTexts texts = calibrateDialogTexts(validate);
    texts.title += " " + displayNameOf(myViewer.currentDisplayIndex);
    texts.centre = centre();
    // Without proof parameters the booth and luminance texts keep their defaults and the dialog
    // opens all the same.
    if (const ViewerParameters* proof = myViewer.proofParameters()) {
        texts.boothText = proof->getViewBooth();
        texts.luminanceText = proof->getLuminanceTargetText();
    }
    texts.showReport = myViewer.config.showReport;
    texts.maskOver = myViewer.config.maskOver;

    const std::shared_ptr<qvlUIGroup> dialog = myViewer.createGroupFromMarkup(calibrateDialogDocument(texts), true);
    if (dialog) {
        // Kept hidden until the lists are filled and the mode is applied, so that a half-built
        // dialog is not shown. The three parts hidden here are decided later: the warning by
        // setDisplayPlugins, the two check boxes by setNativeCalibrationMode.
        dialog->setVisibleFlag(false);
        setObjectsVisible(*dialog, {"showReport", "maskOver", "pluginWarning"}, false);
    }

    const std::vector<std::string> names = uiCalibrator()->displayPlugins();
    myViewer.displayPluginNames = names;
    setDisplayPlugins(names);
    querySensorPlugins();

    if (const auto combo = comboOf(dialog, "displayPluginsCombo"); combo && validateMode)
        combo->setEnabled(false);
    // A validation keeps the current driver, so the list is disabled and also hidden with its
    // label.
    showDisplayPluginChoice(!validateMode);
    // Has to follow setDisplayPlugins, which may change the lastDisplayPlugin this looks at.
    setNativeCalibrationMode(isNativeDisplayPlugin());
    if (dialog) {
        dialog->setVisibleFlag(true);
        startPulse();
    }
    myViewer.requestRedraw();
}

// Also works while no dialog is open: the names can still be stored and a driver picked for the
// display, and only the filling of the list is left out.
void CalibrationUI::setDisplayPlugins(const std::vector<std::string>& names)
{
    viewerLog().print("calibrate dialog display drivers: %s\n", listedNames(names).c_str());
    if (myViewer.displayPluginNames.empty()) {
        myViewer.displayPluginNames = names;
        selectDisplayPluginForDisplay();
    }
    const std::shared_ptr<qvlUIGroup> dialog = group("calibrate");
    if (!dialog) return;
    // The warning shows exactly when the list is empty and goes away again when a later query
    // finds names.
    setObjectsVisible(*dialog, {"pluginWarning"}, names.empty());
    if (const auto combo = comboOf(dialog, "displayPluginsCombo")) {
        // New rows first, then the rebuild, then the selection, which has to find its row among
        // the new ones. A remembered driver that is not listed leaves the list without a choice
        // from here.
        combo->setText(pluginListItems(names));
        combo->updateList();
        selectListed(*combo, names, myViewer.config.lastDisplayPlugin);
    }
}

// Unlike the display drivers, the sensor names are not kept in the viewer; with no dialog open
// they are only logged.
void CalibrationUI::setSensorPlugins(const std::vector<std::string>& names)
{
    viewerLog().print("calibrate dialog sensors: %s\n", listedNames(names).c_str());
    const std::shared_ptr<qvlUIGroup> dialog = group("calibrate");
    if (!dialog) return;
    if (const auto combo = comboOf(dialog, "sensorPluginsCombo")) {
        combo->setText(pluginListItems(names));
        combo->updateList();
        selectListed(*combo, names, myViewer.config.lastSensorPlugin);
    }
}

// The stored names are replaced even by an empty answer, so the viewer does not keep drivers that
// are gone.
void CalibrationUI::queryDisplayPlugins()
{
    const std::vector<std::string> names = uiCalibrator()->displayPlugins();
    myViewer.displayPluginNames = names;
    setDisplayPlugins(names);
}

void CalibrationUI::querySensorPlugins() { setSensorPlugins(uiCalibrator()->sensorPlugins()); }

// Picks the driver whose name begins the display's name: "ABC" fits a display called "ABC 27". The
// first fit in list order wins, so "AB" listed before "ABC" would be taken, and an empty name
// would fit every display. A native choice is kept, and an index outside the display list or no
// fit leaves the setting as it was.
void CalibrationUI::selectDisplayPluginForDisplay()
{
    if (isNativeDisplayPlugin()) return;
    const std::int32_t index = myViewer.config.lastSelectedDisplayIndex;
    const std::vector<DisplayInfo> displays = getDisplayList().displays();
    if (index < 0 || index >= std::int32_t(displays.size())) return;
    const std::string& name = displays[std::size_t(index)].name;
    for (const std::string& plugin : myViewer.displayPluginNames)
        if (name.compare(0, plugin.size(), plugin) == 0 && name.size() >= plugin.size()) {
            myViewer.config.lastDisplayPlugin = plugin;
            return;
        }
}

bool CalibrationUI::isNativeDisplayPlugin() const { return isNativePluginName(myViewer.config.lastDisplayPlugin); }

// Hides the measuring controls when a calibration uses a native driver and offers CLOSE in place
// of CONTINUE. A validation shows them whatever the driver: validateMode true gives show true even
// for native true.
void CalibrationUI::setNativeCalibrationMode(bool native)
{
    const std::shared_ptr<qvlUIGroup> dialog = group("calibrate");
    if (!dialog) return;
    const bool show = validateMode || !native;
    setObjectsVisible(*dialog, {"sensorPluginsCombo", "showReport", "maskOver", "calibrateContinueButton1"}, show);
    setObjectsVisible(*dialog, {"closeButton1"}, !show);
    if (const auto label = labelField(dialog, "calibrateLabelsBox", "calibrationSensor")) label->setVisible(show);
}

// The combo belongs to the group and its label to the labels box, so they take two look-ups;
// changing one alone would leave a label without a list or the reverse.
void CalibrationUI::showDisplayPluginChoice(bool visible)
{
    const std::shared_ptr<qvlUIGroup> dialog = group("calibrate");
    if (!dialog) return;
    setObjectsVisible(*dialog, {"displayPluginsCombo"}, visible);
    if (const auto label = labelField(dialog, "calibrateLabelsBox", "displayDriver")) label->setVisible(visible);
}

void CalibrationUI::setCalibrationSetupText(const std::string& text)
{
    const std::shared_ptr<qvlUIGroup> dialog = group("calibrate");
    if (!dialog) return;
    if (const auto field = labelField(dialog, "calibrateLabelsBox", "calibrationSetupText")) {
        field->setText(text);
        // The text is drawn from a texture, which has to be marked as outdated for the new words
        // to appear.
        field->setTextureDirty(true);
    }
    dialog->setNeedsDisplay();
}

void CalibrationUI::onDisplayPluginChanged()
{
    const std::shared_ptr<qvlUIGroup> dialog = group("calibrate");
    if (!dialog) return;
    std::string text;
    bool selected = false;
    if (const auto combo = comboOf(dialog, "displayPluginsCombo"))
        if (const auto item = combo->getSelectedItem()) {
            text = item->getText();
            selected = true;
        }
    if (selected) {
        // Uses the text just read, not isNativeDisplayPlugin(), because lastDisplayPlugin still
        // names the old driver at this point.
        setNativeCalibrationMode(isNativePluginName(text));
        // The old value must be copied before the next line overwrites it: going from "A" to "B"
        // leaves previous "A" and last "B". The change stays in memory until the settings are
        // saved, as closeCalibrateDialog does.
        myViewer.config.previousDisplayPlugin = myViewer.config.lastDisplayPlugin;
        myViewer.config.lastDisplayPlugin = text;
    }
    myViewer.requestRedraw();
}

void CalibrationUI::closeCalibrateDialog()
{
    // The choice is read while the group still exists and before the save, or the saved settings
    // would miss it. With nothing selected the remembered driver stays.
    if (const std::shared_ptr<qvlUIGroup> dialog = group("calibrate")) {
        if (const auto combo = comboOf(dialog, "displayPluginsCombo"))
            if (const auto item = combo->getSelectedItem()) myViewer.config.lastDisplayPlugin = item->getText();
    }
    myViewer.config.save(false, false);
    stopPulse();
    myViewer.removeGroup("calibrate");
    refreshCalibrateStatus(myViewer.config.lastSelectedDisplayIndex);
    updateCalibrateButtonLight();
}

// Closes without reading the list or saving. A driver already taken over by onDisplayPluginChanged
// still stays in the settings in memory.
void CalibrationUI::removeCalibrateDialog()
{
    stopPulse();
    myViewer.removeGroup("calibrate");
    refreshCalibrateStatus(myViewer.config.lastSelectedDisplayIndex);
    updateCalibrateButtonLight();
}

// Leaves the status display and the button light as they are, unlike the other two ways of
// closing.
void CalibrationUI::cancelValidateDialog()
{
    stopPulse();
    myViewer.removeGroup("calibrate");
}

// The group stays in the viewer with its contents and can be shown again, and the pulse is not
// stopped.
void CalibrationUI::hideCalibrateGroup()
{
    hideGroup("calibrate");
    myViewer.requestRedraw();
}

void CalibrationUI::openReportFolder()
{
    // Worked out on the first call and kept for the life of the program.
    static const std::string folder = getProgramDataPath("OV Report", false);
    myViewer.minimizeWindow();
    // Comes before the opener so that the folder is there to show. A path holding a double quote
    // would break the quoted word, so then nothing is opened, though the window is already
    // minimized.
    createFolderTree(folder.c_str(), false);
    // The folder path has blanks: the opener gets it as one quoted word.
    if (folder.find('"') == std::string::npos) calibrationUIServices().shellCommand("dos openurl \"" + folder + "\"");
}

// ---- the pulse ------------------------------------------------------------------

namespace {

// Holds the viewer weakly, so a running timer does not keep a closed viewer alive.
struct PulseTarget {
    std::weak_ptr<qvlViewer> viewer;
};

} // namespace

void CalibrationUI::startPulse()
{
    // On the thread that started the old timer this leaves the pointer null. If it is still set,
    // another thread owns the timer, and release() gives it up without running its destructor
    // here.
    stopPulse();
    // One another thread started stays with that thread's timers.
    if (myPulseTimer) (void)myPulseTimer.release();
    auto target = std::make_shared<PulseTarget>(PulseTarget{myViewer.weakViewer()});
    // The dialog flips its text's size when it is drawn; the timer makes
    // sure it is drawn while a set-up text shows.
    myPulseTimer = std::make_unique<TimerRecord>(
        myViewer.layout().window(), 400,
        [](const std::shared_ptr<PulseTarget>& t) {
            // Locked for the whole tick, so the viewer cannot go away halfway through. Once it is
            // gone, or the dialog has been removed, the tick does nothing.
            const std::shared_ptr<qvlViewer> viewer = t->viewer.lock();
            if (!viewer) return;
            const std::shared_ptr<qvlUIGroup> dialog = viewer->findUIGroup("calibrate");
            const auto field = labelField(dialog, "calibrateLabelsBox", "calibrationSetupText");
            if (dialog && dialog->isVisible() && field && !field->getText().empty()) dialog->setNeedsDisplay();
        },
        target);
    myPulseTimer->start();
    // Remembered for stopPulse, which acts only on this thread; it must always describe the timer
    // now held.
    myPulseThread = std::this_thread::get_id();
}

void CalibrationUI::stopPulse()
{
    // The timers belong to the thread that started them; elsewhere the tick
    // stays and finds no dialog.
    if (!myPulseTimer || std::this_thread::get_id() != myPulseThread) return;
    // Stopped before it is destroyed. The null pointer left behind makes a further stopPulse
    // return at once, so calling it twice does no harm.
    myPulseTimer->stop();
    myPulseTimer.reset();
}

} // namespace orvane
