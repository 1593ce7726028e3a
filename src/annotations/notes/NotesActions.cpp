// The notes actions the panel, its header and its items post, the notes'
// viewer operations (new, stored, deleted, edited, saved), the periodic
// refresh, the note tools' actions and the short alerts at the pointer.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "annotations/notes/Notes.h"
#include "documents/LayoutOverlays.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "foundation/Timers.h"
#include "markup/UIObjectsLayer.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/Buttons.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// Holds the id the next note takes. Counting down from -10000 also keeps clear of -1, which
// newNote takes as the parent id of a top-level note.
std::atomic<int> theNextNoteId{-10000};

// Actions carry note ids as text. Lookups here go through this one conversion, so the same text
// gives the same id for the image and for the panel.
int idOf(const std::string& text) { return leadingInt(text); }

// The image hands out base notes; the cast gives null for a note of another kind, so callers test
// one pointer for no image, no such note and wrong kind alike.
qvlProofNote* noteOf(ProofImage* image, int id)
{
    return image ? dynamic_cast<qvlProofNote*>(image->findNote(id)) : nullptr;
}

/// A note of the session's user on the image, with the next provisional id.
std::unique_ptr<qvlProofNote> newSessionNote(const qvlViewer& viewer, const ProofImage& image, int parentId)
{
    auto note = std::make_unique<qvlProofNote>();
    note->NoteID = takeProvisionalNoteId();
    note->ParentNoteID = parentId;
    note->ObjectID = image.proofImageID;
    // Without session parameters the note is still made, and its three name fields stay as
    // constructed.
    if (const ViewerParameters* proof = viewer.proofParameters()) {
        note->Username = proof->username;
        note->firstName = proof->firstName;
        note->lastName = proof->lastName;
    }
    return note;
}

// The refresh timer's hold on its viewer: weak, so a closed viewer goes.
struct RefreshTarget {
    std::weak_ptr<qvlViewer> viewer;
};

} // namespace

// fetch_sub returns the value before the subtraction: the first call gives -10000, the second
// -10001. Being one atomic step, it never gives two callers the same id.
int takeProvisionalNoteId() { return theNextNoteId.fetch_sub(1); }
// After a reset the ids already handed out come round again, so a note still holding one would
// share it with a new note.
void resetProvisionalNoteIds() { theNextNoteId = -10000; }

void alertImageLocked(qvlViewer& viewer) { viewer.alertImageLocked(); }
void alertNotCalibrated(qvlViewer& viewer) { viewer.alertNotCalibrated(); }

// ---- the list's viewer operations -------------------------------------------------------

std::shared_ptr<qvlNoteItem> qvlNotes::findNoteItem(const std::string& id)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    // An id the current image does not know gives null even if the panel still lists an item for
    // it. Callers can therefore take a found item as proof that the note exists.
    if (!v || !panel || !v->currentProofImage || !v->currentProofImage->findNote(idOf(id))) return nullptr;
    return panel->findItemByNoteId(idOf(id));
}

// Makes a note, top-level for parentId -1 or else a reply to that note, and hands it to the
// current image. No list item is made here: addNoteItem does that once the note has its stored id.
void qvlNotes::newNote(int parentId)
{
    debugOutput("newNote\n");
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    // The selection goes before the checks below, so it is cleared even when the image is locked
    // or not calibrated and no note is made.
    if (panel) {
        panel->dropSelectedAnnotation();
        panel->clearSelection();
    }
    v->resetMeasureButton();
    ProofImage* image = v->currentProofImage;
    if (!image) return;
    v->deletePendingTimer();
    // The lock is tested before the calibration, so a user who fails both sees one alert, not two.
    if (image->locked) {
        alertImageLocked(*v);
        return;
    }
    if (!viewerCalibrationSatisfied()) {
        alertNotCalibrated(*v);
        return;
    }
    auto note = newSessionNote(*v, *image, parentId);
    // A snapshot needs FX mode, a provider and a view from it. If one is lacking, the note is
    // still appended, only without hasFx.
    if (v->fxMode && objectView)
        if (const std::shared_ptr<NoteObjectView> view = objectView()) {
            const NoteFxState state = view->snapshot();
            note->environment = state.environment;
            note->zoom = state.zoom;
            note->curvature = state.curvature;
            note->objectRotation = state.objectRotation;
            note->cameraRotation = state.cameraRotation;
            note->hasFx = true;
            // Written last, when the snapshot fields and hasFx are all in place, and before the
            // note is moved into the image, after which the local pointer is empty.
            note->writeMarkup();
        }
    (void)image->appendNote(std::move(note));
    if (panel) {
        panel->requestLayout();
        panel->setScrollBarEnabled(true);
    }
}

void qvlNotes::addNoteItem(int storedId)
{
    // The page's answer names the note by the id it now has (the image set
    // it before asking): one item per note.
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    v->deletePendingTimer();
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    // A repeated answer for the same id ends here, which keeps the rule of one item per note.
    if (!panel || panel->findItemByNoteId(storedId)) return;
    // Asks the panel for its image, not the viewer: that is null once the viewer shows a different
    // image from the panel's, so a late answer adds nothing to the wrong list.
    const qvlProofNote* note = noteOf(panel->image(), storedId);
    const std::shared_ptr<qvlUIObjectsLayer> layer = v->getUILayer();
    if (!note || !layer) return;
    // The layer returns a general UI object; the cast gives null when no note item came back, and
    // the method then stops before touching the panel's list.
    const auto item = std::dynamic_pointer_cast<qvlNoteItem>(
        layer->addObject("noteItem", "note" + std::to_string(storedId), noteItemTextMarkup(*note), nullptr, true));
    if (!item) return;
    // The id must be on the item before it is selected and edited, because the item finds its note
    // by this id each time it needs it.
    item->noteId = storedId;
    panel->addObject(item, layer);
    item->panel = panel;
    item->setText("", true);
    panel->selectNote(storedId, true);
    item->beginEdit();
    // Arranged at once instead of waiting for the requested layout, since the text field below is
    // laid out in the item's body bounds.
    panel->arrangeChildren();
    // The offset is the negated scroll position: with the list scrolled by 250, the item gets
    // -250.
    item->setOffsetY(float(-panel->scrollOffset));
    if (const std::shared_ptr<qvlUITextField> field = item->getTextObject()) {
        field->updateLayout(item->getBodyBounds(), true);
        field->mCursorPosition = 0;
        field->startEditing(0);
    }
    // The direct arrangement above served the text field; the panel is still left with the note to
    // select and scroll to, and a full rearrangement to do.
    panel->selectedNoteId = storedId;
    panel->scrollToNoteId = storedId;
    panel->needsRearrange = true;
    panel->requestLayout();
    v->requestRedraw();
}

// Deletes a note through its list item: with no item for the id, for instance when the panel is
// closed, nothing is deleted. The checks come first, so a refusal leaves item and note untouched.
void qvlNotes::deleteNote(const std::string& id)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    ProofImage* image = v->currentProofImage;
    if (image && image->locked) {
        alertImageLocked(*v);
        return;
    }
    if (!viewerCalibrationSatisfied()) {
        alertNotCalibrated(*v);
        return;
    }
    const std::shared_ptr<qvlNoteItem> item = findNoteItem(id);
    if (!item || !image) return;
    // An open edit is closed while the note still exists, because the item looks its note up in
    // the image and would not find it after deleteNotes.
    item->commitEdit();
    if (const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel()) {
        panel->removeNoteItems(idOf(id));
        panel->requestLayout();
        panel->setScrollBarEnabled(true);
        v->requestRedraw();
    }
    // The viewer's delete runs while the image still holds the note; the image drops it last.
    v->deleteCurrentImageNote(id);
    image->deleteNotes(idOf(id));
}

// Ends the editing of a note: annotations and tools are let go first, then the markup is brought
// up to date, and commitEdit comes last so that it sees the item marked dirty.
void qvlNotes::checkMarkupsChanged(const std::string& id)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v || !v->layerMaster) return;
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    if (panel) panel->dropSelectedAnnotation();
    v->deselectCurrentImageAnnotations();
    // Must come before clearSelection: it works on the panel's selected item, and with none
    // selected it would return without switching a tool off.
    deselectAllNoteTools();
    if (panel) panel->clearSelection();
    const std::shared_ptr<qvlNoteItem> item = findNoteItem(id);
    if (!item) return;
    if (qvlProofNote* note = item->note()) {
        debugOutput("CHECK MARKUPS CHANGED\n");
        v->updateNoteMarkup(note);
        debugOutput("assume MARKUPS CHANGED\n");
        // Set without comparing old and new markup, so finishing an edit counts as a change even
        // if nothing was drawn.
        item->dirty = true;
    }
    if (const std::shared_ptr<qvlUITextField> field = item->getTextObject()) field->setRendersToTexture(false);
    item->commitEdit();
}

// ---- the actions --------------------------------------------------------------------------

bool qvlNotes::handleNotesAction(const std::string& name, const Args& args)
{
    // This shared pointer keeps the viewer alive for the whole action, as the handlers take it by
    // plain reference.
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return false;
    // Each action with the arguments it needs at least; fewer is reported, not run.
    using Run = void (*)(qvlNotes&, qvlViewer&, const Args&);
    struct Action {
        std::string_view name;
        std::size_t arguments;
        Run run;
    };
    // The lambdas capture nothing and so convert to plain function pointers. That lets one static
    // table serve all viewers, with the notes part and viewer passed in at each call.
    static const Action actions[] = {
        {"toggleNotesRefresh", 0,
         [](qvlNotes& notes, qvlViewer& viewer, const Args&) {
             // The flag is flipped first and the timer then follows its new value.
             notes.notesAutoRefresh = !notes.notesAutoRefresh;
             if (notes.notesAutoRefresh)
                 notes.startNotesRefreshTimer();
             else
                 viewer.deletePendingTimer();
         }},
        {"newNote", 0, [](qvlNotes& notes, qvlViewer&, const Args&) { notes.newNote(-1); }},
        // A swatch passes its red, green and blue: fewer is no colour.
        {"noteColorPicked", 3,
         [](qvlNotes& notes, qvlViewer&, const Args& a) {
             // The parts are joined as text, unchecked for range: "10", "20" and "30" give
             // rgb(10,20,30).
             notes.setNoteColor("rgb(" + a[0] + "," + a[1] + "," + a[2] + ")", true);
         }},
        {"notesUsersCombo.changedTo", 1,
         [](qvlNotes& notes, qvlViewer& viewer, const Args& a) {
             // The filter is stored before the panel is rebuilt, because the new list is made
             // under it.
             viewer.notesUserFilter = a[0];
             viewer.deselectCurrentImageAnnotations();
             notes.createNotesPanel();
         }},
        {"notesUsersCombo.hide", 0, [](qvlNotes& notes, qvlViewer&, const Args&) { notes.setUsersComboVisible(false); }},
        {"updateNoteField", 2, [](qvlNotes& notes, qvlViewer&, const Args& a) { notes.updateNoteField(a[0], a[1]); }},
        {"setNoteDirty", 1,
         [](qvlNotes& notes, qvlViewer& viewer, const Args& a) {
             // Leaves the item's dirty flag as it is and only asks for a redraw, provided the id
             // has an item.
             if (notes.findNoteItem(a[0]) && notes.getNotesPanel() && viewer.layerMaster)
                 viewer.layerMaster->setNeedsDisplay();
         }},
        {"editNote", 1, [](qvlNotes& notes, qvlViewer&, const Args& a) { notes.editNote(a[0]); }},
        {"deleteNote", 1, [](qvlNotes& notes, qvlViewer&, const Args& a) { notes.deleteNote(a[0]); }},
        {"replyToNote", 1,
         [](qvlNotes& notes, qvlViewer&, const Args& a) {
             // The parent must have an item in the list; otherwise no reply is started.
             if (notes.findNoteItem(a[0])) notes.newNote(idOf(a[0]));
         }},
        {"doneEditingNote", 1, [](qvlNotes& notes, qvlViewer&, const Args& a) { notes.checkMarkupsChanged(a[0]); }},
        {"selectNoteWithIDandCenter", 1,
         [](qvlNotes& notes, qvlViewer&, const Args& a) { notes.selectNoteWithIDandCenter(a[0]); }},
    };
    for (const Action& action : actions) {
        if (name != action.name) continue;
        // This check is what allows the handlers to index their arguments directly. Surplus
        // arguments are ignored; too few give false, the same answer as an unknown name.
        if (args.size() < action.arguments) {
            qvlViewer::reportMissingArguments();
            return false;
        }
        // The result says that the action was found and run, not that it had an effect: deleteNote
        // on a locked image still yields true.
        action.run(*this, *v, args);
        return true;
    }
    return false;
}

void qvlNotes::setUsersComboVisible(bool visible)
{
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    if (!panel || !panel->header) return;
    if (const std::shared_ptr<qvlUIObject> combo = panel->header->findObject("usersListCombo"))
        combo->setVisible(visible);
}

// Puts text sent as base64 into the note first, then into its item if one is listed. The note thus
// gets the text even with the panel closed.
void qvlNotes::updateNoteField(const std::string& id, const std::string& base64Text)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    qvlProofNoteBase* note = v && v->currentProofImage ? v->currentProofImage->findNote(idOf(id)) : nullptr;
    if (!note) return;
    const std::string text = base64Decode(base64Text);
    note->setMarkupText(text);
    if (const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel())
        if (const std::shared_ptr<qvlNoteItem> item = panel->findItemByNoteId(idOf(id))) item->setText(text, true);
}

void qvlNotes::selectNoteWithIDandCenter(const std::string& id)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    if (!panel) {
        // The notes tab chosen before but its panel gone: built again.
        v->togglePanel("notes", v->config.panelSelected == "notes");
        panel = getNotesPanel();
    }
    if (!panel) return;
    // Selected without centring, since scrollItemIntoView below does the scrolling.
    panel->selectNote(idOf(id), false);
    if (const std::shared_ptr<qvlNoteItem> item = panel->findItemByNoteId(idOf(id))) panel->scrollItemIntoView(item);
}

void qvlNotes::startNotesRefreshTimer()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    // The earlier timer goes before a new one is made, so starting twice does not leave two
    // running.
    v->deletePendingTimer();
    auto target = std::make_shared<RefreshTarget>(RefreshTarget{v});
    // The viewer owns this timer, so a strong pointer to the viewer in the target would form a
    // cycle that keeps both alive. The callback locks the weak one and does nothing if the viewer
    // has gone.
    v->notesEditTimer = std::make_unique<TimerRecord>(
        v->layout().window(), 10000,
        [](const std::shared_ptr<RefreshTarget>& t) {
            if (const std::shared_ptr<qvlViewer> owner = t->viewer.lock()) notesRefreshTimerFired(owner);
        },
        target);
    v->notesEditTimer->start();
}

void qvlNotes::notesRefreshTimerFired(const std::shared_ptr<qvlViewer>& viewer)
{
    // Refreshes the image that is current when the timer fires, which may differ from the one
    // shown when it was started.
    if (viewer && viewer->currentProofImage) viewer->refreshImageNotes(viewer->currentProofImage->proofImageID);
}

// ---- the note tools -----------------------------------------------------------------------

bool qvlNotes::handleNoteToolAction(const std::string& name, const Args& /*args*/)
{
    // Note tools act on the panel's selected item. Without one every name gives false, including
    // createTestNotes1, which does not use the item.
    const std::shared_ptr<qvlViewer> v = viewer();
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    const std::shared_ptr<qvlNoteItem> item = panel ? panel->getSelectedItem() : nullptr;
    if (!v || !item) return false;
    const std::size_t count = noteTools().size();
    if (name == "untoggleAllNoteIcons") {
        item->toggleEditText(false);
        for (std::size_t i = 0; i < count; ++i) item->setTool(i, false);
        v->requestRedraw();
        return true;
    }
    if (name == "untoggleOrRetoggleNoteIcons") {
        for (std::size_t i = 0; i < count; ++i) item->retoggleToolAt(i);
        v->requestRedraw();
        return true;
    }
    if (name == "toggleEditText") {
        item->toggleEditText(true);
        v->requestRedraw();
        return true;
    }
    // These names pair by index with noteTools(): entry 0 is the pin in both, entry 5 the measure
    // tool. The loop runs to that table's size, so a tool added or moved there needs the same
    // change here.
    static const char* const toggles[] = {"togglePinNote",  "toggleDensitoNote", "toggleRectangleNote",
                                          "toggleOvalNote", "toggleHandNote",    "toggleMeasureNote2"};
    for (std::size_t i = 0; i < count; ++i) {
        if (name != toggles[i]) continue;
        if (item->toolBar)
            if (const auto button =
                    std::dynamic_pointer_cast<qvlUIObjectButton>(item->toolBar->getObject(noteTools()[i].buttonId)))
                item->setTool(i, button->isSelected());
        return true;
    }
    if (name == "createTestNotes1") {
        createTestNotes(30);
        return true;
    }
    return false;
}

// Does the same as untoggleAllNoteIcons but requests no redraw, leaving that to the caller.
void qvlNotes::deselectAllNoteTools()
{
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    const std::shared_ptr<qvlNoteItem> item = panel ? panel->getSelectedItem() : nullptr;
    if (!item) return;
    item->toggleEditText(false);
    for (std::size_t i = 0; i < noteTools().size(); ++i) item->setTool(i, false);
}

void qvlNotes::createTestNotes(int count)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    ProofImage* image = v ? v->currentProofImage : nullptr;
    if (!image || count <= 0) return;
    const float pi = 3.1415927f;
    for (int k = 0; k < count; ++k) {
        auto note = newSessionNote(*v, *image, -1);
        std::ostringstream out;
        out << "<?xml version='1.0'?><markup><shape type='pen'  lineThickness='2' color='rgb(90%,20%,100%)'>";
        // The centre is used for both x and y, so the circles run down a diagonal: note 2 is
        // centred at (80, 80). Neighbours lie about 56.6 apart, more than the diameter of 50, and
        // do not overlap.
        const float centre = float(40 * k);
        for (int j = 0; j < 120; ++j) {
            // Each segment spans 3 degrees, so 120 of them make the full 360. Segment 0 runs from
            // 0 to 3 degrees and segment 119 from 357 to 360, closing the circle.
            const float a = float(3 * j) * pi / 180.0f, b = float(3 * j + 3) * pi / 180.0f;
            out << "<line x1='" << 25.0f * std::sin(a) + centre << "' y1='" << 25.0f * std::cos(a) + centre
                << "' x2='" << 25.0f * std::sin(b) + centre << "' y2 ='" << 25.0f * std::cos(b) + centre << "'/>";
        }
        out << "</shape></markup>";
        note->markupXML = out.str();
        (void)image->appendNote(std::move(note));
    }
}

// ---- editing and the FX snapshot ------------------------------------------------------------

bool qvlNotes::hasFxEnvironment(const std::string& name)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    return v && v->fxEnvironmentExists(name);
}

bool qvlNotes::viewerCalibrationSatisfied() const
{
    const std::shared_ptr<qvlViewer> v = viewer();
    // Without a viewer the requirement counts as met, so no alert is raised; newNote, deleteNote
    // and editNote have tested for a viewer before they ask.
    return !v || v->featuresPort->isCalibrationSatisfied();
}

// Switches a note's editing on or off. The material view is matched to the note before the lock
// and calibration checks, so a note on a locked image can still be viewed as it was written.
void qvlNotes::editNote(const std::string& id)
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    if (ProofImage* image = v->currentProofImage) {
        if (qvlProofNote* note = noteOf(image, idOf(id))) {
            // Acts only when note and viewer disagree: a note with a snapshot outside FX mode asks
            // for panel 1, one without a snapshot in FX mode asks for panel 0. With no FX database
            // the mode stays and an alert is shown.
            if (note->hasFxSnapshot() != v->fxMode) {
                if (v->fxDatabasePath())
                    v->setShowPanel(v->fxMode ? 0 : 1, false);
                else
                    v->layout().showAlertDialog("User Role does not allow FX viewing", "Orvane", 280, 120, -1, -1, "OK",
                                                "");
            }
            // The mode is read again here, after the switch above, not remembered from before it.
            if (v->fxMode && objectView)
                if (const std::shared_ptr<NoteObjectView> view = objectView()) {
                    // A copy of the note's values, so the replacement environment below changes
                    // only what is shown and the note keeps its own name.
                    NoteFxState state{note->environment, note->zoom, note->curvature, note->objectRotation,
                                      note->cameraRotation};
                    if (!hasFxEnvironment(state.environment)) {
                        v->layout().showAlertDialog("Missing Environment:\"" + state.environment +
                                                        "\". Using Default instead",
                                                    "Orvane", 280, 120, -1, -1, "OK", "");
                        state.environment = "Office";
                    }
                    view->restore(state, "Label", "Foil");
                }
        }
        if (image->locked) {
            alertImageLocked(*v);
            return;
        }
    }
    if (!viewerCalibrationSatisfied()) {
        alertNotCalibrated(*v);
        return;
    }
    v->resetMeasureButton();
    const std::shared_ptr<qvlNoteItem> item = findNoteItem(id);
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    if (!item || !panel) return;
    // The item's own flag decides the direction: a first call begins the edit and a second one
    // commits it. The viewer is told after the item in both cases.
    if (item->editing) {
        item->commitEdit();
        v->setEditedImageNote(id, false);
    } else {
        item->beginEdit();
        panel->selectedNoteId = idOf(id);
        v->setEditedImageNote(id, true);
        // The list's scroll bar is off while a note is edited; newNote and deleteNote switch it on
        // again.
        panel->setScrollBarEnabled(false);
    }
}

} // namespace orvane
