// The Monitor Status dialog (the group "calibrateStatus"), the controls it
// shows for the selected display, and the toolbar's calibrate light.

#include "calibration/ui/MonitorStatusMarkup.h"

#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/CalibrationUI.h"
#include "calibration/ui/DialogFrame.h"
#include "foundation/ApplicationServices.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "session/ViewerParameters.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "viewer/DisplayArrangement.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// A caption in the left column, 0 to 120, right-aligned towards the values that start at 125. The
// text is translated here, so pass the untranslated wording. An empty id leaves the attribute out,
// for a caption that is never looked up.
std::string labelRow(const std::string& id, int y, const std::string& text)
{
    std::string attributes;
    if (!id.empty()) attributes += "id='" + id + "' ";
    attributes += "x='0' y='" + std::to_string(y) +
                  "' width='120' height='22' align='right' color='white' fontSize='11' notexture='false'";
    return dialogTextField(attributes, translateString(text));
}

// Unlike labelRow this writes the text untranslated, so callers translate fixed wording first. The
// visible attribute appears only for a row that starts hidden.
std::string valueRow(const std::string& id, int y, const std::string& colour, bool visible, const std::string& text)
{
    return dialogTextField("id='" + id + "' x='125' y='" + std::to_string(y) +
                               "' width='340' height='22' align='left' color='" + colour + "' fontSize='11'" +
                               (visible ? "" : " visible='false'") + " notexture='false'",
                           text);
}

// Unlike dialogButtonDocument, this takes a free position, width and visibility, translates the
// label itself and sets no disableAfterClick. Passing it a translated label would translate twice.
std::string buttonBox(const std::string& x, const std::string& y, int width, const std::string& action,
                      const std::string& label, bool visible)
{
    return "<root><VBox x='" + x + "' y='" + y + "'" + (visible ? "" : " visible='false'") + " onClick='" +
           escapeAttribute(action) + "' width='" + std::to_string(width) +
           "' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
           "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>"
           "<textField id='label' y='0' height='15' margin='0' width='100%' align='center' color='white' "
           "fontSize='13' notexture='false' text='" +
           escapeAttribute(translateString(label)) + "'/></root>";
}

// The writer's own object64 elements (the toggle and the toolbar-style
// button), without the document around them.
std::string writerObjects(const std::function<void(uiBuilder&)>& write)
{
    uiBuilder builder;
    write(builder);
    builder.finish();
    std::string text = builder.documentText();
    const std::string end = "</root>";
    // The closing tag must go because dialogGroupDocument adds its own at the end, and one left in
    // the middle would close the group early. The size test comes first: for a shorter text the
    // subtraction would wrap and compare would throw.
    if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
        text.resize(text.size() - end.size());
    return text;
}

} // namespace

// Builds each piece as a string, then lists them in one group document. The rows of both the
// ordinary and the self-calibration view are written at once; afterwards the dialog only changes
// their text and visibility, so the ids here must match those used by the operations below.
std::string monitorStatusDocument(const MonitorStatusTexts& t)
{
    const std::string& X = t.centre;
    const std::string mainBox = "<root><HBox x='" + X +
                                "-250' y='50%-150' width='500' height='300' align='top' spacing='4' shadow='on' "
                                "shadowSize='10' color='rgba(20%,20%,20%,90%)' fadeEffect='false'></HBox>" +
                                dialogTitleBar(translateString("Monitor Status")) + "</root>";

    std::string labels = "<root><VBox visible='true' x='" + X +
                         "-250' y='50%-150' width='500' height='140' shadow='off' color='rgba(0,0,0,0)'/>";
    // Rows are 22 high and step by 26 from 45: 71, 97, 123, 149 and 175.
    labels += labelRow("", 45, "Monitor:");
    labels += labelRow("statusLabel", 71, "Current Status:");
    labels += valueRow("status", 71, "white", true, "");
    labels += labelRow("whitePointLabel", 97, "Project White Point:");
    labels += valueRow("whitePoint", 97, "white", true, "");
    labels += labelRow("dateLabel", 123, "Calibration Date:");
    labels += valueRow("date", 123, "white", true, "");
    labels += labelRow("calibratedWhiteLabel", 149, "Calibrated White:");
    labels += valueRow("calibratedWhite", 149, "white", true, "");
    labels += labelRow("averageDeltaLabel", 175, "Average Delta:");
    labels += valueRow("averageDelta", 175, "white", true, "");
    // The self-calibration rows take the status rows' places.
    labels += dialogTextField("id='selfLabel' x='0' y='71' width='120' height='22' align='right' color='white' "
                              "fontSize='11' visible='false' notexture='false'",
                              translateString("Current Status:"));
    // These three share the heights of the status, white point and date rows, so the two sets must
    // not show together. They start hidden, and updateSelfCalibrationControls switches between the
    // sets.
    labels += valueRow("selfText", 71, "green", false, translateString("Self Calibrated"));
    labels += valueRow("selfLastCalibrated", 97, "green", false, "");
    labels += valueRow("selfNextSchedule", 123, "green", false, "");
    labels += "</root>";

    // The combo box is placed against the view, not inside the labels box, yet lines up with the
    // "Monitor:" row: the main box starts at -250 and -150, and adding the value column's 125 and
    // the row's 45 gives -125 and -105.
    const std::string comboMarkup = dialogComboBox("displaysCombo", "calibrateStatus", X + "-125", "50%-105", 300, 120,
                                                   "displaysCombo.changedTo", t.displayNames, t.displayIndexes);

    // The combo box ends at -125 + 300 = 175, which leaves a gap of 5 before this icon at +180.
    // Pressing it starts the identification and releasing it stops it, so both actions are needed.
    const std::string info =
        "<root><VBox x='" + X + "+180' y='50%-106' width='22' height='22' shadow='off' color='rgba(0,0,0,0)'/>"
        "<image id='info' x='0' y='0' width='22' height='22' source='toolbar/small_but_info.png' "
        "down='toolbar/small_but_info_down.png' disabled='toolbar/small_but_info_down.png' tooltip='" +
        escapeAttribute(translateString("monitor location")) +
        "' onClick='identifySelectedDisplay()' onRelease='stopIdentify()' transferAction='false'/></root>";

    std::vector<DialogPiece> pieces;
    pieces.push_back({"mainBox4", mainBox, "titledObject", true, true});
    pieces.push_back({"CalibratelabelsBox", labels, "rect", false, true});
    pieces.push_back({"selfCalibrationCheckButton",
                      buttonBox("50%-240", "50%+50", 250, "checkSelfCalibrationResultInMonitor()", "CHECK MONITOR STATUS",
                                true),
                      "rect", false, true});
    pieces.push_back({"info", info, "rect", false, true});
    pieces.push_back({"displaysCombo", comboMarkup, "comboBox", false, true});
    pieces.push_back({"calibrateStatusLowButton", dialogLowBarDocument(X), "rect", false, true});
    // The three low buttons start at -50, +50 and +150. Each is 95 wide, so 5 remains between them
    // and the last ends at 245, inside the box's edge at 250.
    pieces.push_back({"calibrateStatusCalibrateButton",
                      dialogButtonDocument(X, "+50", "calibrateSelectedMonitor()", translateString("CALIBRATE")),
                      "rect", false, true});
    pieces.push_back({"calibrateStatusValidateButton",
                      dialogButtonDocument(X, "+150", "validateSelectedMonitor()", translateString("VALIDATE")),
                      "rect", false, true});
    pieces.push_back({"calibrateStatusCancelButton",
                      dialogButtonDocument(X, "-50", "cancelCalibrateStatus()", translateString("CANCEL")), "rect",
                      false, true});
    // Only raw is set, as the writer's elements are complete already and would be wrapped a second
    // time as a document.
    DialogPiece writer;
    writer.raw = writerObjects([&](uiBuilder& b) {
        b.addImageButton(true, "desktopConfigButton", "toolbar/desktop.png", "toolbar/desktop_down.png",
                         "toolbar/desktop_lit.png", "openDesktopConfig()", "held()",
                         translateString("Configure Desktop"), false, X + "-240", "50%+115", 24, 24, true, true,
                         "label", translateString("Configuration"), 28, 4, 11, "white", false, false, 0.4f);
        uiToggleButtonParams toggle;
        toggle.id = "ignoreSelfCalibrationToggle";
        toggle.onClick = "toggleIgnoreSelfCalibration()";
        toggle.x = "50%-240";
        toggle.y = "50%+80";
        toggle.width = 32;
        toggle.height = 24;
        // Hidden until updateSelfCalibrationControls has found that the selected display is an
        // Eizo one.
        toggle.visible = false;
        toggle.needsAlignment = false;
        toggle.hasLabel = true;
        toggle.labelId = "label";
        toggle.labelText = translateString("Ignore Self Calibration Options");
        toggle.labelX = 36;
        toggle.labelColor = "white";
        b.addToggleButton(toggle);
    });
    pieces.push_back(writer);
    return dialogGroupDocument("calibrateStatus", "calibrateStatus", dialogBackdropDocument(), pieces);
}

// ---- the dialog's operations ---------------------------------------------------

namespace {

// Null if the group, the labels box or the field is absent or of another class, so callers need a
// single check.
std::shared_ptr<qvlUITextField> labelOf(const std::shared_ptr<qvlUIGroup>& group, const std::string& id)
{
    const auto rect = group ? std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject("CalibratelabelsBox"))
                            : nullptr;
    return rect ? std::dynamic_pointer_cast<qvlUITextField>(rect->findRenderById(id)) : nullptr;
}

void showLabels(const std::shared_ptr<qvlUIGroup>& group, const std::vector<std::string>& ids, bool visible)
{
    for (const std::string& id : ids)
        if (const auto field = labelOf(group, id)) field->setVisible(visible);
}

// The caption of a button box (its "label" field).
std::shared_ptr<qvlUITextField> captionOf(const std::shared_ptr<qvlUIGroup>& group, const std::string& id)
{
    const auto rect = group ? std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject(id)) : nullptr;
    return rect ? rect->getObjectById("label") : nullptr;
}

} // namespace

// Builds the dialog, sets a first state, then lets the refresh and the self-calibration update
// fill it for the display selected last. The types have to be registered before the markup is
// built, and the group must exist before the later steps look up its objects.
void CalibrationUI::openMonitorStatusDialog()
{
    registerTypes({"titledObject", "desktopConfig", "calibrateStatus", "alertDialog"});

    MonitorStatusTexts texts;
    texts.centre = centre();
    // Name and index are added together because the combo box pairs its labels and data by
    // position.
    for (const DisplayLayoutEntry& display : getDisplayArrangement().entries) {
        texts.displayNames.push_back(display.name);
        texts.displayIndexes.push_back(std::to_string(display.index));
    }
    const std::shared_ptr<qvlUIGroup> status = myViewer.createGroupFromMarkup(monitorStatusDocument(texts), true);
    myViewer.setGroupAttribute("calibrateStatus", "priority", "5");
    if (status) {
        // The markup leaves the check button visible, so it is hidden here until
        // updateSelfCalibrationControls decides.
        setObjectsVisible(*status, {"selfCalibrationCheckButton", "ignoreSelfCalibrationToggle"}, false);
        const bool managed = myViewer.hasManagedDisplay();
        if (const auto calibrate = status->getObject("calibrateStatusCalibrateButton")) calibrate->setEnabled(managed);
        // Disabling the button and dimming its caption are separate steps: white when a managed
        // display exists, half grey otherwise.
        if (const auto caption = captionOf(status, "calibrateStatusCalibrateButton"))
            caption->setTextColor(managed ? 1.0f : 0.5f, managed ? 1.0f : 0.5f, managed ? 1.0f : 0.5f, 1.0f);
        if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(status->getObject("displaysCombo"))) {
            combo->updateList();
            // The id is the display's index as text, as in displayIndexes, and not the row's
            // position in the list.
            combo->selectItemById(std::to_string(myViewer.config.lastSelectedDisplayIndex), false);
        }
    }
    // Done once per viewer, and before updateSelfCalibrationControls, which asks whether the
    // display plugin is a native one.
    if (myViewer.firstMonitorStatusOpen) {
        selectDisplayPluginForDisplay();
        myViewer.firstMonitorStatusOpen = false;
    }
    refreshCalibrateStatus(myViewer.config.lastSelectedDisplayIndex);
    updateSelfCalibrationControls();
    // setIgnoreSelfCalibration refreshes the status by this index, so it has to follow the display
    // shown.
    myViewer.currentDisplayIndex = myViewer.config.lastSelectedDisplayIndex;
    myViewer.requestRedraw();
}

void CalibrationUI::openValidateDialog()
{
    myViewer.resetMeasureButton();
    openCalibrateDialog(true);
}

// Chooses between the ordinary and the self-calibration view. A managed Eizo display with selfOn
// true and ignore false gives standard false and selfActive true: the green rows show, the check
// button works and CALIBRATE is disabled. With ignore true, standard is true, the ordinary rows
// return and CALIBRATE depends only on there being a managed display.
void CalibrationUI::updateSelfCalibrationControls()
{
    const std::shared_ptr<qvlUIGroup> status = group("calibrateStatus");
    if (!status) return;
    const std::int32_t d = myViewer.config.lastSelectedDisplayIndex;
    const std::vector<CalibratorDisplay> entries = uiCalibrator()->displayEntries();
    // The remembered index may be negative or past the present displays, so it is checked before
    // it is used. An index out of range does not count as unmanaged.
    const bool unmanaged = d >= 0 && d < std::int32_t(entries.size()) &&
                           !myViewer.config.isDisplayManaged(entries[std::size_t(d)].sessionName);
    // These starting values stand for the ordinary view: no Eizo display and self-calibration
    // ignored.
    bool isEizo = false, selfOn = false, ignore = true;
    getEizoSelfCalibrationState(d, isEizo, selfOn, ignore);
    const bool standard = unmanaged || ignore;
    // A negative index, such as -1 for no selection, reads the entry of display 0.
    const std::optional<calibrationStatusEntry> entry = myStatus.find(d < 0 ? 0 : d);
    const bool calibrated = entry && entry->isCalibrated();
    const bool native = isNativeDisplayPlugin();
    const bool selfActive = isEizo && selfOn && !standard;

    if (const auto toggle = status->getObject("ignoreSelfCalibrationToggle")) {
        toggle->setVisible(isEizo);
        toggle->setEnabled(selfOn);
        // The property is text, and setIgnoreSelfCalibration compares it with "true" when it reads
        // it back.
        toggle->setProperty("selected", standard ? "true" : "false");
    }
    if (const auto check = status->getObject("selfCalibrationCheckButton")) {
        check->setVisible(isEizo);
        check->setEnabled(selfOn && !standard);
    }
    if (const auto calibrate = status->getObject("calibrateStatusCalibrateButton"))
        calibrate->setEnabled(!selfActive && myViewer.hasManagedDisplay());
    // The button is built as CANCEL; the update at the end of opening already turns it into CLOSE.
    if (const auto cancel = captionOf(status, "calibrateStatusCancelButton")) cancel->setText(translateString("CLOSE"));
    // This call and the next use opposite flags, which keeps the rows that share a height from
    // showing together.
    showLabels(status, {"selfLabel", "selfText", "selfLastCalibrated", "selfNextSchedule"}, !standard);
    showLabels(status, {"statusLabel", "status"}, standard);
    // The detail rows need a calibrated entry and a plugin that is not native as well. An
    // uncalibrated display in the ordinary view shows its status row alone.
    showLabels(status,
               {"whitePointLabel", "whitePoint", "dateLabel", "date", "calibratedWhiteLabel", "calibratedWhite",
                "averageDeltaLabel", "averageDelta"},
               standard && calibrated && !native);
    status->setNeedsDisplay();
}

// Takes the setting from the toggle, then refreshes, so the new value must be stored first.
// Without the dialog or the toggle the stored value stays and the refresh still runs. The dirty
// flag marks the toolbar light as out of date.
void CalibrationUI::setIgnoreSelfCalibration()
{
    if (const std::shared_ptr<qvlUIGroup> status = group("calibrateStatus"))
        if (const auto toggle = status->getObject("ignoreSelfCalibrationToggle"))
            myViewer.config.eizoSelfCalibration.ignoreSelfCalibrationOption = toggle->getProperty("selected") == "true";
    refreshCalibrateStatus(myViewer.currentDisplayIndex);
    myViewer.calibrationLightsDirty = true;
    updateSelfCalibrationControls();
}

// True means that calibration holds nothing up. It is true at once when calibration is not
// required, the plugin is native, no display is managed or the role may bypass it. Missing proof
// parameters mean not required; a missing role gives no bypass.
bool CalibrationUI::isCalibrationSatisfied()
{
    const RolePermissions* role = myViewer.getRolePermissions();
    const ViewerParameters* proof = myViewer.proofParameters();
    const bool required = proof && proof->requireCalibration;
    if (!required || isNativeDisplayPlugin() || !myViewer.hasManagedDisplay() || (role && role->CanBypassCalibration))
        return true;
    const std::vector<std::int32_t>& displays = myViewer.config.displays;
    // The second argument is the answer for a display without a status entry. The calls below pass
    // true, so an unknown display does not count as uncalibrated.
    const auto calibratedOr = [&](std::int32_t index, bool missing) {
        const std::optional<calibrationStatusEntry> entry = myStatus.find(index);
        return entry ? entry->isCalibrated() : missing;
    };
    if (displays.size() == 1) return calibratedOr(displays[0], true);
    // Both displays the viewer occupies must be calibrated.
    if (!myStatus.contains(displays[0])) return true;
    if (!calibratedOr(displays[0], true)) return false;
    return calibratedOr(displays[1], true);
}

// Reduces one or two displays to a primary and a second colour, lets calibrateLightOf combine
// them, and puts the result on the toolbar button. The status entries are filled before they are
// read.
void CalibrationUI::updateCalibrateButtonLight()
{
    const bool managed = myViewer.hasManagedDisplay();
    std::string primary, second;
    // Stays -1 unless the primary display is green, so no other colour carries a countdown.
    std::int32_t hoursLeft = -1;
    if (managed) {
        const std::vector<std::int32_t> displays = myViewer.config.displays;
        const std::int32_t a = displays.front();
        fillupCalibrationStatus(a);
        std::optional<std::int32_t> primaryIndex = a, secondIndex;
        if (displays.size() >= 2) {
            const std::int32_t b = displays[1];
            fillupCalibrationStatus(b);
            // With two displays each counts only if it is managed itself. If a is unmanaged and b
            // managed, the primary is empty and the swap below makes b the primary with no second.
            // A single display needs no such test, as managed has answered it.
            primaryIndex = myViewer.config.isDisplayManaged(calibratorNameOf(a)) ? std::optional(a) : std::nullopt;
            secondIndex = myViewer.config.isDisplayManaged(calibratorNameOf(b)) ? std::optional(b) : std::nullopt;
            if (!primaryIndex) std::swap(primaryIndex, secondIndex);
        }
        if (primaryIndex)
            if (const std::optional<calibrationStatusEntry> entry = myStatus.find(*primaryIndex)) {
                primary = entry->color;
                if (primary == "green") {
                    hoursLeft = hoursLeftFor(*primaryIndex, entry->intervalDays);
                    // The entry found above is a local copy, so the new figure reaches myStatus
                    // only through update.
                    myStatus.update(*primaryIndex, [hoursLeft](calibrationStatusEntry& e) { e.daysLeft = hoursLeft; });
                }
            }
        // The second display adds its colour only; the countdown comes from the primary.
        if (secondIndex)
            if (const std::optional<calibrationStatusEntry> entry = myStatus.find(*secondIndex)) second = entry->color;
    }
    const CalibrateLight light = calibrateLightOf(managed, primary, second, hoursLeft);

    const std::shared_ptr<qvlUIGroup> toolbar = group("toolbar");
    const auto button = toolbar ? std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar->getObject("calibrate")) : nullptr;
    // Cleared before the button is checked, so a layout without that button does not keep the flag
    // set.
    myViewer.calibrationLightsDirty = false;
    if (!button) return;
    const std::string folder =
        myViewer.layout().layerMaster() ? myViewer.layout().layerMaster()->resourcesFolder() : std::string();
    // The list may be empty and its first image null, so both are tested before the normal and the
    // pressed picture are replaced.
    if (!button->mImages.empty() && button->mImages.front()) {
        button->mImages.front()->setSource(folder + "/assets/toolbar/but_calib_" + light.colour + ".png");
        button->mImages.front()->mDownImage = folder + "/assets/toolbar/but_calib_" + light.lit + ".png";
    }
    if (const auto count = button->getObjectById("countDown")) {
        count->setText(light.count);
        count->setTextureDirty(true);
    }
    toolbar->setNeedsDisplay();
}

} // namespace orvane
