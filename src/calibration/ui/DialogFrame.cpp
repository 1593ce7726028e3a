/*
 * Writes the markup for the calibration dialogs' shared frame and gives the dialog groups built
 * from it their behaviour. Backdrop, boxes and buttons come back as root documents of their own,
 * which dialogGroupDocument packs in base64 into one group document; title bars and text fields
 * are bare elements to embed. registerDialogTypes has to run on the layer before such a document
 * is built, so that its type names find their classes. Once shown, a modal group takes presses
 * inside its rectangle, and the calibrate dialog steps its pulse after a draw.
 */
#include "calibration/ui/DialogFrame.h"

#include "calibration/ui/DesktopConfig.h"

#include "foundation/Base64.h"
#include "foundation/TimerService.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"

namespace orvane {

// Zero displays count as one. The result is the start of a position expression to which callers
// add an offset: "25%" becomes "25%-250", the left edge of a 500-wide box centred there.
std::string dialogCentre(std::size_t displayCount) { return displayCount <= 1 ? "50%" : "25%"; }

std::string dialogBackdropDocument()
{
    return "<root><HBox align='absolute' backgroundVisible='false' mouseEventsOnInvisible='true' x='0' y='0' "
           "width='100%' height='100%' color='rgba(0%,0%,0%,0%)' fadeEffect='false' "
           "returnTrueIfContainsMouseOnMoveEvent='true'></HBox></root>";
}

std::string dialogTitleBar(const std::string& title)
{
    // Attribute values stand in single quotes, so an unescaped apostrophe in a title would end the
    // text early and turn the rest into markup.
    return "<titleBar hideButton='false' draggable='false' text='" + escapeAttribute(title) +
           "' x='0' y='0' width='500' height='28' align='left' spacing='4' background='rgba(10%,10%,10%,90%)' "
           "color='rgba(90%,90%,90%,100%)'></titleBar>";
}

std::string dialogMainBoxDocument(const std::string& centre, const std::string& title)
{
    // The offsets are half the size: 250 of 500 and 150 of 300. A change of width or height needs
    // the matching offset changed, or the box leaves its centre.
    return "<root><HBox x='" + centre +
           "-250' y='50%-150' width='500' height='300' align='top' spacing='4' cornerSize='12' shadow='on' "
           "shadowSize='0' color='rgba(20%,20%,20%,90%)' fadeEffect='false'></HBox>" +
           dialogTitleBar(title) + "</root>";
}

std::string dialogLowBarDocument(const std::string& centre)
{
    // 114 + 36 = 150, so the bar's lower edge meets the lower edge of the 300-high main box.
    return "<root><HBox x='" + centre +
           "-250' y='50%+114' width='500' height='36' shadow='off' color='rgba(15%,15%,15%,100%)'/></root>";
}

std::string dialogButtonDocument(const std::string& centre, const std::string& offset, const std::string& action,
                                 const std::string& label)
{
    // The offset is pasted straight after the centre and must carry its sign: "50%" and "+150"
    // give "50%+150". At 120 to 140 the button sits inside the low bar's 114 to 150. The label is
    // escaped but not translated here.
    return "<root><VBox x='" + centre + offset + "' y='50%+120' disableAfterClick='true' onClick='" +
           escapeAttribute(action) +
           "' width='95' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
           "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>"
           "<textField id='label' y='0' height='15' margin='0' width='100%' align='center' color='white' "
           "fontSize='13' notexture='false' text='" +
           escapeAttribute(label) + "'/></root>";
}

std::string dialogTextField(const std::string& attributesBeforeText, const std::string& text)
{
    // Only the text is escaped. The attributes go in raw, so the caller must quote them and escape
    // any outside text in them.
    return "<textField " + attributesBeforeText + " text='" + escapeAttribute(text) + "'/>";
}

std::string dialogComboBox(const std::string& id, const std::string& groupName, const std::string& x,
                           const std::string& y, int width, int height, const std::string& action,
                           const std::vector<std::string>& labels, const std::vector<std::string>& data)
{
    uiComboBoxParams combo;
    combo.id = id;
    combo.groupName = groupName;
    combo.x = x;
    combo.y = y;
    combo.width = std::to_string(width);
    combo.height = std::to_string(height);
    combo.labelBoxHeight = 20;
    combo.itemHeight = 20;
    // The writer takes fill, combo, border and label colours, then the rows'.
    combo.color = "grey";
    combo.comboColor = "grey";
    combo.borderColor = "black";
    combo.labelColor = "white";
    combo.labels = labels;
    combo.data = data;
    combo.itemColor = "grey";
    combo.itemColorAlt = "grey";
    combo.textColor = "white";
    combo.changedSelectionAction = action;
    uiBuilder builder;
    return builder.writeComboBox(combo);
}

std::string dialogGroupDocument(const std::string& groupId, const std::string& groupType,
                                const std::string& backdrop, const std::vector<DialogPiece>& pieces)
{
    // Base64 keeps the nested document's tags and quotes out of this one, so the content attribute
    // needs no escaping.
    std::string doc = "<root><groupBox id='" + escapeAttribute(groupId) + "' content='" + base64Encode(backdrop) +
                      "' type='" + escapeAttribute(groupType) + "'/>";
    for (const DialogPiece& piece : pieces) {
        // A piece with raw text is written as that text alone; its id, document, type and flags
        // are ignored.
        if (!piece.raw.empty()) {
            doc += piece.raw;
            continue;
        }
        doc += "<object64 id='" + escapeAttribute(piece.id) + "' needsAlignment='" +
               (piece.needsAlignment ? "true" : "false") + "' visible='" + (piece.visible ? "true" : "false") +
               "' content='" + base64Encode(piece.document) + "' type='" + escapeAttribute(piece.type) + "'/>";
    }
    return doc + "</root>";
}

namespace {

// Wraps a dialog class as a layer factory. The class needs a constructor that takes just the layer
// master, and the result is handed on as its base, qvlUIGroup.
template <class Group>
qvlUIObjectsLayer::GroupFactory groupFactory()
{
    return [](const std::shared_ptr<qvlLayerMaster>& master) -> std::shared_ptr<qvlUIGroup> {
        return std::make_shared<Group>(master);
    };
}

} // namespace

// The first two names make objects, the others groups. A name without a branch here is passed over
// silently, so a new dialog type needs its own branch.
void registerDialogTypes(qvlUIObjectsLayer& layer, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (name == "titledObject")
            layer.registerObjectType(name, [](const std::shared_ptr<qvlLayerMaster>& m) {
                return std::make_shared<qvlUIObjectTitle>(m, nullptr);
            });
        else if (name == "desktopConfig")
            layer.registerObjectType(name, [](const std::shared_ptr<qvlLayerMaster>& m) {
                return std::make_shared<qvlDesktopConfigDialog>(m, nullptr);
            });
        else if (name == "alertDialog")
            layer.registerGroupType(name, groupFactory<qvlAlertDialog>());
        else if (name == "calibrate")
            layer.registerGroupType(name, groupFactory<qvlCalibrateDialog>());
        else if (name == "calibrateSensor")
            layer.registerGroupType(name, groupFactory<qvlCalibrateSensorDialog>());
        else if (name == "calibrateStatus")
            layer.registerGroupType(name, groupFactory<qvlCalibrateStatusDialog>());
        else if (name == "validationReport")
            layer.registerGroupType(name, groupFactory<qvlValidationReportDialog>());
    }
}

// ---- the classes ---------------------------------------------------------------

namespace {

// The backdrop covers the view: while the dialog shows, a press the dialog's
// objects did not take stops here.
bool swallows(const qvlUIGroup& group, const qvlViewPoint& point)
{
    // A hidden or fully transparent dialog must let presses through, or it would block the view
    // unseen.
    if (!group.isVisible() || group.getAlpha() == 0) return false;
    // Left and top edges belong to the rectangle, right and bottom do not: from 0 to 100, x = 0
    // and 99 are inside and 100 is outside.
    const qvlRect r = group.getRect();
    return r.left <= point.x && point.x < r.right && r.top <= point.y && point.y < r.bottom;
}

} // namespace

bool qvlModalDialogGroup::mouseLeftButton(bool pressed, const qvlViewPoint& point)
{
    // The base class goes first so that the dialog's own buttons get the press; the rectangle is
    // tested only if they refuse it. Releases are swallowed like presses, as the flag is not
    // looked at.
    return qvlUIGroupDialog::mouseLeftButton(pressed, point) || swallows(*this, point);
}

bool qvlModalDialogGroup::mouseRightButton(bool flag, const qvlViewPoint& point)
{
    return qvlUIGroupDialog::mouseRightButton(flag, point) || swallows(*this, point);
}

qvlCalibrateDialog::qvlCalibrateDialog(const std::shared_ptr<qvlLayerMaster>& master)
    : qvlModalDialogGroup(master), pulseTime(platform::tickMilliseconds())
{
}

qvlCalibrateDialog::~qvlCalibrateDialog() = default;
qvlCalibrateSensorDialog::~qvlCalibrateSensorDialog() = default;
qvlCalibrateStatusDialog::~qvlCalibrateStatusDialog() = default;
qvlValidationReportDialog::~qvlValidationReportDialog() = default;
qvlCertificationReportDialog::~qvlCertificationReportDialog() = default;

void qvlCalibrateDialog::updatePlacement() { updatePlacementAt(platform::tickMilliseconds()); }

void qvlCalibrateDialog::updatePlacementAt(std::uint32_t now)
{
    // Either way round: the tick count wraps, and a clock set back must not
    // stop the pulse for 49 days.
    const std::uint32_t ahead = now - pulseTime, behind = pulseTime - now;
    // The smaller of the two unsigned distances is the real gap. With pulseTime 4294967200 and now
    // 400, ahead wraps to 496 and the pulse steps; a clock set back by 1000 gives behind = 1000
    // and steps too. Exactly 400 still waits.
    if (std::min(ahead, behind) <= 400) return;
    pulseTime = now;
    pulseOn = !pulseOn;
    // Time and phase have moved on already, so a missing box or text skips just the font change
    // and the rhythm holds.
    if (const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(getObject("calibrateLabelsBox")))
        if (const auto text = std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("calibrationSetupText"))) {
            text->mFontSize = ui::uiScaleInt(pulseOn ? 14 : 13);
            text->setTextureDirty(true);
        }
    setNeedsDisplay();
}

void setObjectsVisible(qvlUIGroup& group, const std::vector<std::string>& ids, bool visible)
{
    for (const std::string& id : ids)
        if (const std::shared_ptr<qvlUIObject> object = group.getObject(id)) object->setVisible(visible);
}

} // namespace orvane
