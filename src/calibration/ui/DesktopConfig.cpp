// The Desktop Configuration dialog (its classes and markup) and the viewer's
// operations on it: opening, the managed toggles, APPLY.

#include "calibration/ui/DesktopConfig.h"

#include <algorithm>
#include <cmath>

#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/CalibrationUI.h"
#include "calibration/ui/DialogFrame.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/NamedLogger.h"
#include "foundation/TextConv.h"
#include "foundation/Timers.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ViewerParameters.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/Buttons.h"
#include "ui/text/TextField.h"
#include "viewer/DisplayArrangement.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// Builds the Desktop Configuration dialog from markup, draws its display boxes, turns pointer
// events into a selection, and stores that selection in the viewer's configuration.
// openDesktopConfigDialog adds the pieces to the group "topLevel", then has the dialog build one
// box per arranged display and select those in use. Presses change only the boxes' selected state,
// which applyDesktopConfig reads, whereas a managed toggle edits the configuration's unmanaged
// list at once through desktopConfigDisplayState. That is why the list is copied on opening.
const myLogger& configLog()
{
    static const myLogger channel = detail::namedLogger("desktopConfig");
    return channel;
}

// The dialog's markup below spells out the same 500 and 300, so a change of size has to be made in
// both places.
constexpr int kAreaWidth = 500, kAreaHeight = 300;

// The action and the label are escaped because they land inside single-quoted attributes; x and y
// go in unescaped and must be plain position expressions.
std::string buttonDocument(const std::string& x, const std::string& y, bool aligned,
                           const std::string& action, const std::string& label)
{
    return std::string("<root><VBox") + (aligned ? " needsAlignment='true'" : "") + " align='absolute' x='" +
           x + "' y='" + y + "' onClick='" + escapeAttribute(action) +
           "' width='95' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
           "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>"
           "<textField id='label' y='0' height='15' margin='0' width='100%' align='center' color='white' "
           "fontSize='13' notexture='false' text='" +
           escapeAttribute(" " + label) + "'/></root>";
}

// The object markup of a toggle the writer makes (its object64 content).
std::string toggleMarkup(const uiToggleButtonParams& toggle)
{
    // The builder is used only for its markup: the document it writes is parsed again, and the
    // first object64 element's content is decoded. A failed parse or a document without such an
    // element gives an empty string.
    uiBuilder builder;
    builder.addToggleButton(toggle);
    builder.finish();
    // The writer's elements without a group: "<object64 .../></root>".
    myXmlDoc doc;
    if (!doc.parse("<root>" + builder.documentText(), false)) return {};
    for (xmlNodePtr node = xmlDocGetRootElement(doc.document)->children; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST "object64")) {
            // xmlGetProp returns a copy that the caller must free, so the text is decoded before
            // the release. A missing attribute gives an empty text.
            xmlChar* content = xmlGetProp(node, BAD_CAST "content");
            const std::string text =
                content ? base64Decode(reinterpret_cast<const char*>(content)) : std::string();
            xmlFree(content);
            return text;
        }
    return {};
}

std::shared_ptr<qvlUIObjectButton> buttonOf(const std::shared_ptr<qvlUIObject>& object)
{
    // Null for a null object as well as for one that is not a button.
    return std::dynamic_pointer_cast<qvlUIObjectButton>(object);
}

// The calibrator's name of a display number, and the number it is listed
// under (0 past the list).
std::int32_t listedNumber(std::int32_t index, std::size_t listed)
{
    return index >= 0 && std::size_t(index) < listed ? index : 0;
}

} // namespace

// Maps fractions to dialog units. The largest shift any display asks for applies to all boxes,
// which keeps their arrangement. Two equal displays side by side, both with top 0, give shift 35,
// hshift 58 and H 230: the boxes start at x 39 and 289, y 39, each 206 wide and 210 high, so the
// right one ends at 495 of 500.
std::vector<DesktopBoxRect> desktopBoxRects(const std::vector<DisplayRect>& fractions)
{
    int shift = 0;
    for (const DisplayRect& r : fractions)
        if (r.top * kAreaHeight < 34) shift = std::max(shift, int(std::trunc(35 - r.top)));
    // 5/3 is the area's width to height, so the sideways inset grows in proportion to the downward
    // one. Integer division makes 35 into 58, and half of that is 29.
    const int hshift = shift * 5 / 3;
    const int H = shift > 0 ? kAreaHeight - (shift + 35) : kAreaHeight;
    std::vector<DesktopBoxRect> boxes;
    for (const DisplayRect& r : fractions) {
        DesktopBoxRect b;
        b.x = int(std::trunc(r.left * kAreaWidth + hshift / 2 + 10));
        b.y = int(std::trunc(H * r.top + shift + 4));
        b.width = int(std::trunc((r.right - r.left) * (kAreaWidth - (hshift + 30))));
        b.height = int(std::trunc((r.bottom - r.top) * (H - 20)));
        boxes.push_back(b);
    }
    return boxes;
}

// X is pasted in front of offsets such as "-250", half the dialog's width, so it must be a bare
// position like "50%". The low bar starts at +116 and is 34 high, ending at +150 exactly on the
// dialog's lower edge. The 95-wide buttons cover +30 to +125 and +130 to +225, leaving 5 units
// between them.
DesktopConfigDocuments desktopConfigDocuments(const std::string& X)
{
    DesktopConfigDocuments d;
    d.dialog =
        "<root><HBox x='" + X +
        "-250' y='50%-150' width='500' height='300' needsAlignment='true' align='absolute' spacing='4' "
        "cornerSize='0' shadow='on' shadowSize='10' color='rgba(20%,20%,20%,100%)' fadeEffect='true'> </HBox>"
        "<titleBar hideButton='false' draggable='false' text='" +
        escapeAttribute(translateString("Desktop Configuration")) +
        "' x='0' y='0' width='500' height='28' align='left' spacing='4' background='rgba(10%,10%,10%,100%)' "
        "color='rgba(90%,90%,90%,100%)'></titleBar></root>";
    d.lowBorder =
        "<root><HBox needsAlignment='true' align='absolute' x='" + X +
        "-250' y='50%+116' width='500' height='34' shadow='off' color='rgba(15%,15%,15%,100%)'/></root>";
    d.save = buttonDocument(X + "+130", "50%+120", false, "saveDesktopConfig()", translateString("APPLY"));
    d.cancel = buttonDocument(X + "+30", "50%+120", true, "cancelDesktopConfig()", translateString("CANCEL"));
    return d;
}

void drawOverlayText(const std::string& text, const std::shared_ptr<qvlUIObject>& owner, float x, float y)
{
    // Without an owner or its layer master there is nothing to draw on, and the call does nothing.
    const std::shared_ptr<qvlLayerMaster> master = owner ? owner->getLayerMaster() : nullptr;
    if (!master) return;
    auto field = std::make_shared<qvlUITextField>(master, owner);
    field->setTextColor(1, 1, 1, 1);
    field->mFontSize = 30;
    field->mAlign = "left";
    field->setText(text);
    assignText(field->mGeometry.xExpr, "0");
    assignText(field->mGeometry.yExpr, "0");
    field->mGeometry.widthExpr = field->mGeometry.heightExpr = "100%";
    // The rectangle is given as top, left, bottom, right. Its 100 by 1000 size is just room for
    // the text, which the field fills at 100%.
    field->updateLayout({double(y), double(x), double(y) + 100, double(x) + 1000}, true);
    field->draw();
    // The field lives for this one call, so its texture is given back as soon as it is drawn.
    field->releaseTexture();
}

// ---- the display box -------------------------------------------------------------

qvlDesktopDisplay::qvlDesktopDisplay(const std::shared_ptr<qvlLayerMaster>& master,
                                     const std::shared_ptr<qvlUIObject>& owner, const DesktopBoxRect& rect,
                                     int index)
    : qvlUIColorSwatch(master, owner), displayIndex(index), box(rect)
{
    // The geometry gets the rectangle as plain numbers, placed later against the dialog's
    // rectangle. The integers also stay in box, where the dialog compares them to tell whether all
    // displays are of one size.
    mGeometry.xExpr = std::to_string(rect.x);
    mGeometry.yExpr = std::to_string(rect.y);
    mGeometry.widthExpr = std::to_string(rect.width);
    mGeometry.heightExpr = std::to_string(rect.height);
    mColor = {0.7f, 0.7f, 0.7f, 1};
    mBorderColor = mColor;
    makeBox();
}

bool qvlDesktopDisplay::mouseLeftButton(bool down, const qvlViewPoint& point)
{
    if (toggle && toggle->mouseLeftButton(down, point)) return true;
    return qvlUIColorSwatch::mouseLeftButton(down, point);
}

bool qvlDesktopDisplay::mouseClicked(const qvlViewPoint& point, bool down)
{
    // The toggle comes first, so a click on it never selects the box beneath. The swatch's own
    // result is dropped and false returned, which lets the dialog go on to the remaining boxes and
    // settle the selection itself.
    if (toggle && toggle->mouseLeftButton(down, point)) return true;
    (void)qvlUIColorSwatch::mouseClicked(point, down);
    return false;
}

void qvlDesktopDisplay::layOutIn(const qvlRect& dialog)
{
    updateLayout(dialog, false);
    // The toggle is laid out against the dialog, not the box, because buildDisplayBoxes has
    // already added the box's position to the toggle's.
    if (toggle) toggle->setParentRect(dialog, false);
}

void qvlDesktopDisplay::drawBox()
{
    // The colour is derived afresh from the selected state at every draw, so changing the
    // selection needs no colour update, only a redraw.
    mColor = mSelected ? uiColor{0.7f, 0, 0, 1} : uiColor{0.7f, 0.7f, 0.7f, 1};
    drawThroughBox(mGeometry.absoluteRect, mColor, mColor, 0, 0, kDrawFill);
}

// ---- the dialog ------------------------------------------------------------------

qvlDesktopConfigDialog::~qvlDesktopConfigDialog()
{
    // A pending timer must not fire for a dialog that is gone.
    if (myIdentifyEnd) myIdentifyEnd->cancel();
}

void qvlDesktopConfigDialog::release()
{
    if (myIdentifyEnd) myIdentifyEnd->cancel();
    // The layer does not keep the toggles, so they are released here along with the boxes.
    // Clearing the list also lets buildDisplayBoxes build again.
    for (const std::shared_ptr<qvlDesktopDisplay>& b : boxes) {
        if (b->toggle) b->toggle->release();
        b->releaseTexture();
    }
    boxes.clear();
    qvlUIObjectDialog::release();
}

void qvlDesktopConfigDialog::layOutBoxes()
{
    const qvlRect rect = getBounds(false);
    for (const std::shared_ptr<qvlDesktopDisplay>& b : boxes)
        b->layOutIn(rect);
}

void qvlDesktopConfigDialog::draw()
{
    if (!isVisible()) return;
    qvlUIObjectDialog::draw();
    // Boxes are not children the base class places, so they are laid out against the dialog's
    // current bounds before each drawing.
    layOutBoxes();
    const std::shared_ptr<qvlUIObject> self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
    bool any = false;
    for (const std::shared_ptr<qvlDesktopDisplay>& b : boxes) {
        // The boxes take over the dialog's opacity, so they fade together with it.
        b->setOpacity(mOpacity);
        b->drawBox();
        const qvlRect& r = b->mGeometry.absoluteRect;
        // The number shown is the display index plus one, so display 0 reads "1". The offset of 15
        // is half the 30-point text size and roughly centres a single digit.
        drawOverlayText(std::to_string(b->displayIndex + 1), self, float(r.left + r.width() / 2 - 15),
                        float(r.top + r.height() / 2 - 15));
        if (b->toggle) b->toggle->draw();
        any = any || b->isSelected();
    }
    // APPLY is visible only while a box is selected. Its visibility is set only on a change, not
    // at every draw.
    if (const std::shared_ptr<qvlUIGroup> top = getParentObject())
        if (const std::shared_ptr<qvlUIObject> save = top->getObject("desktopConfigSave"))
            if (save->isVisible() != any) save->setVisible(any);
}

bool qvlDesktopConfigDialog::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    if (containsEvent(event)) {
        if (down)
            press();
        else
            unpress();
        if (mouseClicked(event, down)) return true;
    } else {
        unpress();
    }
    // A press that no toggle took ends here. A release goes on to the boxes even when the pointer
    // has left the dialog.
    if (down) return false;
    return mouseClicked(event, false);
}

// Works in two passes. The first notes each box's earlier state, offers it the click and compares
// sizes; the second applies the selection rule to the box under the pointer. A toggle that takes
// the click ends the call before the second pass.
bool qvlDesktopConfigDialog::mouseClicked(const qvlViewPoint& point, bool pressed)
{
    // Hit tests use the boxes' rectangles, so these must match the dialog's present place first.
    layOutBoxes();
    // A single box does not count as "same", so it follows the rule for unlike displays: one
    // selection, with the identification picture.
    bool same = boxes.size() >= 2;
    int selected = 0;
    std::vector<bool> was;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        qvlDesktopDisplay& b = *boxes[i];
        // The state has to be read before the box gets the click, since a press selects it and the
        // second pass needs to know what it was.
        was.push_back(b.isSelected());
        if (b.mouseClicked(point, pressed)) return true;
        if (b.isSelected()) ++selected;
        if (i > 0 && (b.box.width != boxes[0]->box.width || b.box.height != boxes[0]->box.height))
            same = false;
    }
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    int clicked = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        qvlDesktopDisplay& b = *boxes[i];
        if (!b.containsPoint(point)) continue;
        if (pressed) {
            clicked = int(i);
            // The count includes the box just pressed. With A selected, pressing B counts 2 and B,
            // unselected before, becomes selected; pressing A then counts 2 and clears A. Pressing
            // B now counts 1, so B stays selected: a press cannot clear the last one.
            if (same && selected > 1) {
                b.setSelected(!was[i]);
            } else {
                b.setSelected(true);
                if (!same && master) {
                    // An end still pending from an earlier release would take away the new
                    // picture, so it is cancelled first.
                    if (myIdentifyEnd) myIdentifyEnd->cancel();
                    master->drawIdImage(b.displayIndex, true);
                }
            }
        } else if (!same && b.isSelected() && master) {
            // The picture stays a moment after the release, without holding
            // up the view's thread.
            if (!myIdentifyEnd) myIdentifyEnd = std::make_shared<qvlTimerTrigger>();
            myIdentifyEnd->configure(false, identifyHold);
            // The timer holds the layer master weakly: it does not keep the view alive, and does
            // nothing if the view is gone when it fires.
            const std::weak_ptr<qvlLayerMaster> weak = master;
            myIdentifyEnd->trigger(
                reinterpret_cast<TimerWindow>(static_cast<std::uintptr_t>(master->viewWindowHandle())),
                nullptr, [weak](std::shared_ptr<void>) {
                    if (const auto m = weak.lock()) m->deleteOwnedObjects();
                });
        }
    }
    // Unlike displays cannot be used together, so the pressed box becomes the only selected one. A
    // press that hits no box leaves the selection alone.
    if (!same && pressed && clicked >= 0)
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (int(i) != clicked) boxes[i]->setSelected(false);
    if (master) master->setNeedsDisplay();
    return false;
}

void qvlDesktopConfigDialog::buildDisplayBoxes()
{
    // Boxes are built once; a second call keeps the present ones and their selection.
    if (!boxes.empty()) return;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::shared_ptr<qvlUIObjectsLayer> layer = master ? master->getUIObjectsLayer() : nullptr;
    const std::shared_ptr<qvlViewer> owner = viewer.lock();
    if (!layer) return;
    const displayArrangement arrangement = getDisplayArrangement();
    const std::vector<DesktopBoxRect> rects =
        desktopBoxRects(displayRectsToView(arrangement, kAreaWidth, kAreaHeight));
    const std::vector<std::string> names = uiCalibrator()->displayNames();
    const std::shared_ptr<qvlUIObject> self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
    // Rectangles and arrangement entries run in parallel, so position k describes the same display
    // in both.
    for (std::size_t k = 0; k < rects.size() && k < arrangement.entries.size(); ++k) {
        const std::int32_t index = arrangement.entries[k].index;
        auto b = std::make_shared<qvlDesktopDisplay>(master, self, rects[k], index);
        const std::int32_t n = listedNumber(index, names.size());
        const std::string name = names.empty() ? "unknown" : names[std::size_t(n)];
        // Without a viewer to ask, a display counts as managed.
        const bool managed = !owner || owner->config.isDisplayManaged(name);
        uiToggleButtonParams t;
        t.selected = managed;
        t.id = "setManageDisplayToggle" + std::to_string(n);
        // The action carries the number the name was looked up under, so that the toggle and the
        // unmanaged list speak of the same display.
        t.onClick = "setManageDisplayToggle(" + std::to_string(n) + ")";
        // The position is in the dialog's units: a box at 39, 39 puts its toggle at 44, 42, just
        // inside the corner.
        t.x = std::to_string(rects[k].x + 5);
        t.y = std::to_string(rects[k].y + 3);
        t.needsAlignment = false;
        t.hasLabel = true;
        t.labelId = "label";
        // Only the unmanaged state is spelled out; desktopConfigDisplayState keeps to the same
        // rule when the toggle changes.
        t.labelText = managed ? std::string() : translateString("Unmanaged");
        t.labelX = 36;
        t.labelColor = "black";
        // Kept by its box, not by the layer: it goes with the dialog.
        b->toggle =
            layer->addObject("button", "calibrationToggle" + std::to_string(k), toggleMarkup(t), self, false);
        b->setOpacity(mOpacity);
        configLog().print("desktop configuration: display %d box %d %d %d %d%s\n", int(index), rects[k].x, rects[k].y,
                          rects[k].width, rects[k].height, managed ? "" : " unmanaged");
        boxes.push_back(b);
    }
}

std::vector<int> qvlDesktopConfigDialog::selectedDisplays() const
{
    std::vector<int> out;
    for (const std::shared_ptr<qvlDesktopDisplay>& b : boxes)
        if (b->isSelected()) out.push_back(b->displayIndex);
    return out;
}

void qvlDesktopConfigDialog::selectDisplays(const std::vector<std::int32_t>& indexes)
{
    // Every box is set one way or the other, so the earlier selection is replaced. Listed indexes
    // that have no box are ignored.
    for (const std::shared_ptr<qvlDesktopDisplay>& b : boxes)
        b->setSelected(std::find(indexes.begin(), indexes.end(), b->displayIndex) != indexes.end());
}

// ---- the viewer's operations -------------------------------------------------------

namespace {

std::shared_ptr<qvlDesktopConfigDialog> dialogOf(qvlViewer& viewer)
{
    // Null when the group is missing, or when the object of that id is missing or of another kind.
    const std::shared_ptr<qvlUIGroup> top = viewer.findUIGroup("topLevel");
    return top ? std::dynamic_pointer_cast<qvlDesktopConfigDialog>(top->getObject("desktopConfig")) : nullptr;
}

} // namespace

void CalibrationUI::openDesktopConfigDialog()
{
    // The toggles edit the unmanaged list directly, so the copy has to be taken before the first
    // of them can be used.
    myViewer.config.unmanagedDisplaysBackup = myViewer.config.unmanagedDisplays;
    const std::shared_ptr<qvlUIObjectsLayer> layer = myViewer.getUILayer();
    const std::shared_ptr<qvlUIGroup> top = myViewer.findUIGroup("topLevel");
    if (!myViewer.layout().layerMaster() || !layer || !top) return;
    // The kind must be registered before the layer is asked to make an object of it.
    registerTypes({"desktopConfig"});
    const DesktopConfigDocuments docs = desktopConfigDocuments(centre());
    // Pieces left from an earlier opening go first, so that no id stands twice in the group.
    myViewer.removeDesktopConfigButtons();
    // Its pieces stand where their own positions put them.
    top->mAlignment = qvlUIGroup::kAlignAbsolute;
    top->mArranged = false;
    // Makes one piece and puts it into the group. A piece that could not be made is left out and
    // returned as null, which only matters for the dialog itself.
    const auto add = [&](const std::string& type, const std::string& id, const std::string& markup) {
        const std::shared_ptr<qvlUIObject> object = layer->addObject(type, id, markup, nullptr, true);
        if (object) top->addObject(object, layer);
        return object;
    };
    const auto dialog =
        std::dynamic_pointer_cast<qvlDesktopConfigDialog>(add("desktopConfig", "desktopConfig", docs.dialog));
    add("rect", "desktopConfigLowBorder", docs.lowBorder);
    add("rect", "desktopConfigCancel", docs.cancel);
    add("rect", "desktopConfigSave", docs.save);
    top->arrangeChildren();
    if (!dialog) return;
    // The order counts here: the boxes read the managed state through the viewer, and displays can
    // be selected only once their boxes exist.
    dialog->viewer = myViewer.sharedViewer();
    dialog->buildDisplayBoxes();
    dialog->selectDisplays(myViewer.config.displays);
    // Sets the same state draw keeps up later, so APPLY does not show for a moment when nothing is
    // selected.
    if (const auto save = top->getObject("desktopConfigSave"))
        save->setVisible(!dialog->selectedDisplays().empty());
    top->setNeedsDisplay();
}

void CalibrationUI::desktopConfigDisplayState(std::int32_t n)
{
    const std::string name = calibratorNameOf(n);
    // Managed is the default: without an open dialog or a matching box, the name is taken off the
    // unmanaged list.
    bool managed = true;
    if (const std::shared_ptr<qvlDesktopConfigDialog> dialog = dialogOf(myViewer)) {
        for (const std::shared_ptr<qvlDesktopDisplay>& b : dialog->boxes) {
            const std::shared_ptr<qvlUIObjectButton> toggle = buttonOf(b->toggle);
            if (b->displayIndex != n || !toggle) continue;
            managed = toggle->isSelected();
            toggle->setLabelText(managed ? std::string() : translateString("Unmanaged"));
        }
        dialog->setNeedsDisplay();
    }
    // This is the configuration's own list, changed in place. Nothing is saved here;
    // applyDesktopConfig does that.
    std::vector<std::string>& unmanaged = myViewer.config.unmanagedDisplays;
    const auto at = std::find(unmanaged.begin(), unmanaged.end(), name);
    // A name is added only if absent and removed only if present, so repeating the same state
    // changes nothing.
    if (!managed && at == unmanaged.end()) unmanaged.push_back(name);
    if (managed && at != unmanaged.end()) unmanaged.erase(at);
    configLog().print("desktop configuration: display %d (%s) %s\n", int(n), name.c_str(),
                      managed ? "managed" : "unmanaged");
}

void CalibrationUI::applyDesktopConfig()
{
    std::string action;
    const std::shared_ptr<qvlDesktopConfigDialog> dialog =
        myViewer.layout().layerMaster() ? dialogOf(myViewer) : nullptr;
    if (dialog) {
        const std::vector<int> chosen = dialog->selectedDisplays();
        if (chosen.empty()) {
            // The viewer needs a display: an empty list is never stored.
            configLog().print("desktop configuration: no display selected, nothing applied\n");
            registerTypes({"titledObject", "alertDialog"});
            (void)myViewer.showAlertDialogWithActions(
                "desktopConfigAlert",
                translateString("Select the display the viewer should use, then APPLY."), "", "?", "Orvane",
                350, 180, -1, -1, translateString("OK"));
            return;
        }
        // Reached only with at least one display chosen, which front() below relies on.
        myViewer.config.displays.assign(chosen.begin(), chosen.end());
        // A floating viewer, or one given a single display, restarts. Choosing display 1 gives
        // "~restartViewer(1)~calibrate()"; a floating viewer with two chosen passes -1. A viewer
        // that is not floating and has several chosen stores them without a restart.
        if (myViewer.config.floating || chosen.size() <= 1) {
            const int d = chosen.size() <= 1 ? chosen.front() : -1;
            myViewer.config.lastSelectedDisplayIndex = d;
            action = "~restartViewer(" + std::to_string(d) + ")~calibrate()";
        }
    }
    configLog().print("desktop configuration applied: %s\n", action.empty() ? "no restart" : action.c_str());
    if (const ViewerParameters* proof = myViewer.proofParameters()) myViewer.config.layoutProofId = proof->proofID;
    // The new settings are saved before the restart is queued, so they are in place when it runs.
    myViewer.config.save(false, false);
    myViewer.removeDesktopConfigButtons();
    updateCalibrateButtonLight();
    // The restart is queued as the last step instead of being run here, so this function finishes
    // its work on the viewer first.
    if (!action.empty()) myViewer.addLayoutDelayedAction(action);
}

} // namespace orvane
