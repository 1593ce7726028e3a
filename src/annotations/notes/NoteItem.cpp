/*
 * Runs one note in the notes list: its text, tints, extra buttons and, while a top-level note is
 * edited, a tool bar above the body. The item keeps ids and a weak link to its panel, and looks up
 * the viewer and the note record again on each use, so any of them may turn out null. beginEdit
 * and commitEdit frame an edit, and dirty collects whether there is something to save between
 * them. The height follows the text: a new line count goes through fitHeight, which asks the panel
 * for a new layout. getBounds answers differently while drawingBody is set, so that flag is raised
 * only for short stretches.
 */
#include "annotations/notes/NoteItem.h"

#include <algorithm>
#include <cstdio>

#include "annotations/notes/Notes.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "markup/MarkupWriter.h"
#include "markup/WriterRecords.h"
#include "markup/AttributeValues.h"
#include "markup/UIObjectsLayer.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/Buttons.h"
#include "ui/renders/UIImage.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextField.h"
#include "ui/widgets/InputField.h"
#include "viewer/Viewer.h"

namespace orvane {

// The order matters twice: it is the index taken by setTool and retoggleToolAt, and the
// left-to-right order of the buttons in the bar. The second column is passed to
// startImageAnnotation as the annotation kind, so it has to match a name the annotations layer
// knows.
const std::array<NoteTool, 6>& noteTools()
{
    static const std::array<NoteTool, 6> tools{{
        {"pinNote", "bitmap", "Toggle Pin Note", "togglePinNote()", "toolbar/but_pin.png", "toolbar/but_pin_down.png"},
        {"densitoNote", "densitometer", "Toggle Densito Note", "toggleDensitoNote()", "toolbar/but_eyedropper.png",
         "toolbar/but_eyedropper_down.png"},
        {"rectangleNote", "rect", "Toggle Rectangle Note", "toggleRectangleNote()", "toolbar/but_rectangle.png",
         "toolbar/but_rectangle_down.png"},
        {"ovalNote", "oval", "Toggle Oval Note", "toggleOvalNote()", "toolbar/but_oval.png",
         "toolbar/but_oval_down.png"},
        {"handNote", "pen", "Toggle Pencil Note", "~setNeedsDisplay()~toggleHandNote()",
         "toolbar/but_note_pencil.png", "toolbar/but_note_pencil_down.png"},
        {"measureNote2", "measure", "Toggle Measure Note", "toggleMeasureNote2()", "toolbar/but_measure.png",
         "toolbar/but_measure_down.png"},
    }};
    return tools;
}

// While its note lives, the bar reports the note's bounds, which lets draw move the bar along with
// the note. Once the note is gone the weak link fails and the group's own rectangle is used.
qvlRect qvlNotesBar::getRectInView() const
{
    if (const std::shared_ptr<qvlNoteItem> item = mNoteItem.lock()) return item->getBounds(false);
    return qvlUIGroup::getRect();
}

qvlRect qvlNotesBar::getParentRect()
{
    if (const std::shared_ptr<qvlNoteItem> item = mNoteItem.lock()) return item->getBounds(false);
    return qvlUIGroup::getParentRect();
}

qvlNoteItem::~qvlNoteItem() { toolBar.reset(); }

// shared_from_this throws when no shared_ptr holds the item, so this cannot be called from the
// constructor.
std::shared_ptr<qvlNoteItem> qvlNoteItem::self()
{
    return std::static_pointer_cast<qvlNoteItem>(shared_from_this());
}

std::shared_ptr<qvlNotes> qvlNoteItem::notes() const
{
    const std::shared_ptr<qvlNotesListPanel> p = panel.lock();
    return p ? p->notes.lock() : nullptr;
}

// Finds the record afresh by image id and note id. The result is null when the panel, the notes,
// the viewer or the image is missing, or when the found object is no qvlProofNote. The pointer is
// not owned, so fetch it again rather than keep it.
qvlProofNote* qvlNoteItem::note() const
{
    const std::shared_ptr<qvlNotes> n = notes();
    const std::shared_ptr<qvlViewer> viewer = n ? n->viewer() : nullptr;
    ProofImage* image = viewer ? findProofImageById(viewer->proofParameters(), proofImageId) : nullptr;
    return image ? dynamic_cast<qvlProofNote*>(image->findNote(noteId)) : nullptr;
}

// The extra objects are released one by one and the list is emptied before the base class
// releases, so nothing here refers to them afterwards.
void qvlNoteItem::release()
{
    toolBar.reset();
    for (const std::shared_ptr<qvlUIObject>& object : extraObjects)
        if (object) object->release();
    extraObjects.clear();
    qvlUIObjectRect::release();
}

// ---- markup ---------------------------------------------------------------------

bool qvlNoteItem::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    noteId = readIntAttribute(element, "noteID", -1, 0);
    return true;
}

// Buttons are tried first because they belong in extraObjects, which this class draws and sends
// mouse events to itself. Whatever does not become one goes to the base class.
bool qvlNoteItem::createChild(xmlNodePtr element) { return addChildObject(element) || qvlUIObjectRect::createChild(element); }

bool qvlNoteItem::addChildObject(xmlNodePtr element)
{
    const std::shared_ptr<qvlUIObjectsLayer> layer = getLayerMaster() ? getLayerMaster()->getUIObjectsLayer() : nullptr;
    if (!layer) return false;
    const std::shared_ptr<qvlUIObject> object = layer->createObjectFromXml(element, "button", self(), false);
    if (!object) return false;
    extraObjects.push_back(object);
    return true;
}

std::shared_ptr<qvlUITextField> qvlNoteItem::getTextObject() const { return getObjectById("text"); }

// ---- states ---------------------------------------------------------------------

void qvlNoteItem::getStateColors(uiColor& fill, uiColor& border)
{
    qvlUIObjectRect::getStateColors(fill, border);
    if (editing)
        fill = kEditingTint;
    else if (selected)
        fill = kSelectedTint;
    else if (marked)
        fill = kMarkedTint;
}

// Fields that the note's markup does not define are skipped. The text field's callback for grown
// lines is also installed here, so until the item has been tinted once this function has not
// connected line growth to onTextChanged. Each changed background needs setTextureDirty so that
// the field's texture is rebuilt.
void qvlNoteItem::applyTint(const uiColor& tint)
{
    for (const char* id : {"userName", "noteDate"})
        if (const std::shared_ptr<qvlUITextField> field = getObjectById(id)) {
            field->mBackgroundColor = tint;
            field->mColor.alpha = field->mColor.alpha; // the text keeps its colour
            field->setTextureDirty(true);
        }
    if (const std::shared_ptr<qvlUITextField> text = getTextObject()) {
        const std::weak_ptr<qvlNoteItem> weak = self();
        text->setLinesGrownCallback(
            [weak](const std::shared_ptr<void>&) {
                if (const std::shared_ptr<qvlNoteItem> item = weak.lock()) item->onTextChanged();
            },
            nullptr); // the field is the item's: a strong hold would keep both for good
        text->mBackgroundColor = tint;
        text->setTextureDirty(true);
    }
    if (const std::shared_ptr<qvlUITextField> logo = getObjectById("fxLogo")) {
        logo->mBackgroundColor = tint;
        logo->setTextureDirty(true);
    }
}

// The flag is stored even while editing, when the tint does not show it, because commitEdit reads
// it to choose the tint to return to.
void qvlNoteItem::setSelected(bool flag)
{
    selected = flag;
    applyTint(editing ? kEditingTint : flag ? kSelectedTint : kPlainTint);
}

// A control can exist as an extra object, as a render or as both, with its label as a separate
// render, so all three are looked up and missing ones are ignored. A hidden button is also
// disabled.
void qvlNoteItem::setControlVisible(const char* id, const char* label, bool visible)
{
    for (const std::shared_ptr<qvlUIObject>& object : extraObjects)
        if (object && object->mId == id) {
            object->setVisible(visible);
            object->setEnabled(visible);
            break;
        }
    if (const std::shared_ptr<qvlUIRender> render = findRenderById(id)) render->setVisible(visible);
    if (const std::shared_ptr<qvlUIRender> render = findRenderById(label)) render->setVisible(visible);
}

// Done and reply exclude each other: showing one hides the other.
void qvlNoteItem::setDoneVisible(bool visible)
{
    setControlVisible("done", "doneText", visible);
    setReplyVisible(!visible);
}

void qvlNoteItem::setReplyVisible(bool visible) { setControlVisible("reply", "replyText", visible); }

// ---- text -------------------------------------------------------------------------

int qvlNoteItem::getTextLineCount()
{
    const std::shared_ptr<qvlUITextField> text = getTextObject();
    if (!text) return 2;
    // The layout is brought up to date first, because the number of lines depends on the space the
    // text has to wrap in.
    text->updateLayout(getLayoutBounds(), true);
    return std::max(2, text->countLines());
}

void qvlNoteItem::fitHeight()
{
    const int lineHeight = currentLineHeight(); // 14 before any text was laid out
    // With a line height of 14, two lines give 58 and are raised to 100, five lines give exactly
    // 100, and six give 114.
    int height = lineHeight * textLineCount + 30;
    if (height < 100) height = 100;
    // The geometry holds its height as an expression in text form, so the number is stored as a
    // string and then evaluated by update.
    mGeometry.heightExpr = std::to_string(height);
    mGeometry.update(false);
    if (const std::shared_ptr<qvlNotesListPanel> p = panel.lock()) p->requestLayout();
    updateAppearance();
}

void qvlNoteItem::setText(const std::string& text, bool markDirty)
{
    const std::shared_ptr<qvlUITextField> field = getTextObject();
    if (!field) return;
    // dirty only ever goes up here: a call with markDirty false leaves an earlier unsaved change
    // marked.
    if (!dirty) dirty = markDirty;
    field->setText(text);
    textLineCount = getTextLineCount();
    fitHeight();
}

std::string qvlNoteItem::editedText()
{
    // A multi-line editor hands its text to the field only when it ends.
    const std::shared_ptr<qvlUITextField> field = getTextObject();
    return field ? field->typedText() : std::string();
}

void qvlNoteItem::stopTextEditing()
{
    const std::shared_ptr<qvlUITextField> field = getTextObject();
    if (!field || !field->isEditing()) return;
    // Read what was typed before the editor closes. If the field does not hold it afterwards, it
    // is put in through setText, which also marks the note dirty and fits the height.
    const std::string typed = editedText();
    field->stopEditing(true);
    if (typed != field->getText()) setText(typed, true);
}

// Turning editing off goes through stopTextEditing, and turning it on twice does nothing. Before
// the editor opens, the height is fitted and the panel arranged, because the editor's rectangle is
// taken from the body bounds that result.
void qvlNoteItem::toggleEditText(bool on)
{
    const std::shared_ptr<qvlUITextField> field = getTextObject();
    if (!field) return;
    if (!on) {
        stopTextEditing();
        return;
    }
    if (field->isEditing()) return;
    updateToolIcons();
    textLineCount = getTextLineCount();
    fitHeight();
    const std::shared_ptr<qvlNotesListPanel> p = panel.lock();
    if (p) p->arrangeChildren();
    qvlRect rc = getBodyBounds();
    if (const std::shared_ptr<qvlUIGroup> group = getGroup()) {
        const qvlRect box = group->getRect();
        char line[96];
        std::snprintf(line, sizeof line, "qvlNoteItem::toggleEditText rc.y=%f, box.y=%f\n", rc.top, box.top);
        debugOutput(line);
        // Cuts the editor to the part of the note inside the group, with both limits moved down by
        // 3. For a group from 100 to 400, a body from 90 to 420 becomes 103 to 403.
        rc.top = std::max(rc.top, box.top + 3);
        rc.bottom = std::min(rc.bottom, box.bottom + 3);
    }
    field->updateLayout(rc, true);
    field->mCursorPosition = 0;
    field->startEditing(0);
}

// ---- editing ------------------------------------------------------------------------

void qvlNoteItem::beginEdit()
{
    const std::shared_ptr<qvlNotesListPanel> p = panel.lock();
    // The panel commits its notes before this one's editing flag goes up.
    if (p) p->commitAllNotes();
    setDoneVisible(true);
    editing = true;
    // Only a top-level note, whose parent id is -1, gets a bar; a reply is edited without one. For
    // a note with an fx snapshot the bar is made without tool buttons.
    if (const qvlProofNote* n = note(); n && n->ParentNoteID == -1) createNotesBar(n->hasFxSnapshot());
    applyTint(kEditingTint);
    if (p) p->requestLayout();
}

// Ends the edit and saves if anything changed. The order counts: the open editor's text is moved
// into the field first, the save then reads the field, and only after that are the editor and the
// bar closed. Without a viewer it returns at once and the editing state stays as it was.
void qvlNoteItem::commitEdit()
{
    const std::shared_ptr<qvlNotes> n = notes();
    const std::shared_ptr<qvlViewer> viewer = n ? n->viewer() : nullptr;
    if (!viewer) return;
    const std::shared_ptr<qvlNotesListPanel> p = panel.lock();
    // The panel forgets its selected id only if it is this note's, so another note's selection
    // survives.
    if (p && p->selectedNoteId == noteId) p->selectedNoteId = -1;
    // What the open editor holds counts as typed.
    if (const std::shared_ptr<qvlUITextField> field = getTextObject(); field && field->isEditing()) {
        const std::string typed = editedText();
        if (typed != field->getText()) {
            field->setText(typed);
            dirty = true;
        }
    }
    setDoneVisible(false);
    editing = false;
    if (dirty) {
        viewer->deletePendingTimer();
        const std::shared_ptr<qvlUITextField> field = getTextObject();
        // The text is sent only for a note with a positive id, in base64. The record's own updates
        // below do not depend on that check.
        if (noteId > 0 && field) n->updateNoteField(std::to_string(noteId), base64Encode(field->getText()));
        debugOutput("SAVING NOTE\n");
        if (qvlProofNote* record = note()) {
            viewer->endImageNoteEdit(record);
            viewer->updateNoteMarkup(record);
            if (ProofImage* image = p ? p->image() : nullptr) image->sendUpdateImageNote(*record);
        }
        dirty = false;
    }
    if (const std::shared_ptr<qvlUITextField> field = getTextObject(); field && field->isEditing())
        field->stopEditing(true);
    releaseToolBar();
    // editing is already false here, so the tint falls back to selected, then marked, then plain.
    applyTint(selected ? kSelectedTint : marked ? kMarkedTint : kPlainTint);
    if (p) {
        p->requestLayout();
        p->setScrollBarEnabled(true);
    }
}

// ---- note tools ---------------------------------------------------------------------------

void qvlNoteItem::createNotesBar(bool noTools)
{
    releaseToolBar();
    const std::shared_ptr<qvlNotes> n = notes();
    const std::shared_ptr<qvlViewer> viewer = n ? n->viewer() : nullptr;
    if (!viewer) return;
    if (!noTools) noTools = viewer->fxMode;
    uiBuilder builder;
    uiGroupParams params;
    params.id = "notebar";
    params.type = "notesBar";
    assignText(params.box.x, "0");
    assignText(params.box.y, "0");
    params.box.width = "100%";
    params.box.height = "40";
    params.omitStrip = false;
    params.strip.color = "rgba(10%,10%,10%,100%)";
    params.returnTrueIfContainsMouseOnMoveEvent = true;
    // A group box that is not visible draws nothing here: the bar shows.
    params.box.visible = true;
    builder.writeGroup(params);
    if (!noTools) {
        builder.addSpacer("100%", "0", false);
        // Placed one beside the other: the bar's row keeps each where its x puts it.
        int x = 6;
        // Buttons are 32 wide and 38 apart, which leaves a gap of 6: they start at 6, 44, 82, 120,
        // 158 and 196.
        for (const NoteTool& tool : noteTools()) {
            builder.addImageButton(true, tool.buttonId, tool.picture, tool.pressedPicture, tool.pressedPicture,
                                   tool.action, "held()", tool.tooltip, true, std::to_string(x), "3", 32, 32, true,
                                   false, "", "", 0, 0, 0, "", false, false, 0.4f);
            x += 38;
        }
    }
    (void)builder.finish();
    const std::shared_ptr<qvlUIGroup> group = viewer->createGroupFromMarkup(builder.documentText(), false);
    toolBar = std::dynamic_pointer_cast<qvlNotesBar>(group);
    // From here on the bar takes its position from this item, through a link that does not keep
    // the item alive.
    if (toolBar) toolBar->setNoteItem(self());
}

// Deselects every tool button. activateTool relies on this to leave only the newly chosen one
// selected.
void qvlNoteItem::updateToolIcons()
{
    if (!toolBar) return;
    for (const NoteTool& tool : noteTools())
        if (const auto button = std::dynamic_pointer_cast<qvlUIObjectButton>(toolBar->getObject(tool.buttonId)))
            button->setSelected(false);
}

// Switches a tool on or off for this note. Nothing is started unless the bar has the button.
// Switching on marks the note dirty, so commitEdit will save it, and closes the text editor,
// keeping what was typed. Switching off ends the image note edit but leaves dirty set.
void qvlNoteItem::activateTool(bool on, const std::string& buttonId, const std::string& kind)
{
    const std::shared_ptr<qvlNotes> n = notes();
    const std::shared_ptr<qvlViewer> viewer = n ? n->viewer() : nullptr;
    if (!viewer) return;
    if (const std::shared_ptr<qvlNotesListPanel> p = panel.lock()) p->dropSelectedAnnotation();
    const uiColor colour = parseColor(viewer->noteColor);
    const auto button = toolBar ? std::dynamic_pointer_cast<qvlUIObjectButton>(toolBar->getObject(buttonId)) : nullptr;
    if (!button) return;
    if (on) {
        updateToolIcons();
        const std::string id = std::to_string(noteId);
        viewer->startImageAnnotation(kind, id, colour.red, colour.green, colour.blue, 1.0f);
        viewer->setEditedImageNote(id, true);
        button->setSelected(true);
        dirty = true;
        stopTextEditing();
    } else {
        viewer->endImageNoteEdit(note());
        button->setSelected(false);
    }
}

// Starts a tool again only if its button is already selected, so it never turns one on. The
// drawing then uses the viewer's current note colour, which is read anew here.
void qvlNoteItem::retoggleTool(const std::string& buttonId, const std::string& kind)
{
    const std::shared_ptr<qvlNotes> n = notes();
    const std::shared_ptr<qvlViewer> viewer = n ? n->viewer() : nullptr;
    if (!viewer) return;
    const uiColor colour = parseColor(viewer->noteColor);
    const auto button = toolBar ? std::dynamic_pointer_cast<qvlUIObjectButton>(toolBar->getObject(buttonId)) : nullptr;
    if (!button || !button->isSelected()) return;
    const std::string id = std::to_string(noteId);
    viewer->startImageAnnotation(kind, id, colour.red, colour.green, colour.blue, 1.0f);
    viewer->setEditedImageNote(id, true);
    button->setSelected(true);
    dirty = true;
    stopTextEditing();
}

void qvlNoteItem::setTool(std::size_t index, bool on)
{
    // An index past the end of the table is ignored.
    if (index >= noteTools().size()) return;
    activateTool(on, noteTools()[index].buttonId, noteTools()[index].kind);
}

void qvlNoteItem::retoggleToolAt(std::size_t index)
{
    if (index >= noteTools().size()) return;
    retoggleTool(noteTools()[index].buttonId, noteTools()[index].kind);
}

// ---- bounds -------------------------------------------------------------------------------

namespace {
// Measures the group's own rectangle. The bar's getRectInView would not do: it asks the item for
// getBounds, which calls this function again and would never end. Without a bar the height is 0,
// so the bounds below reduce to the plain box.
double barHeight(const std::shared_ptr<qvlNotesBar>& bar)
{
    if (!bar) return 0;
    const qvlRect r = bar->qvlUIGroup::getRect();
    return r.bottom - r.top;
}
} // namespace

// The box moved down by the bar, with its size unchanged. For a box from 0 to 100 and a bar of 40,
// this gives 40 to 140 and getLayoutBounds gives 0 to 140. getBounds gives the first while
// drawingBody is set and the second otherwise.
qvlRect qvlNoteItem::getBodyBounds()
{
    qvlRect r = qvlUIObjectRect::getBounds(false);
    const double h = barHeight(toolBar);
    r.top += h;
    r.bottom += h;
    return r;
}

qvlRect qvlNoteItem::getLayoutBounds()
{
    qvlRect r = qvlUIObjectRect::getBounds(false);
    r.bottom += barHeight(toolBar);
    return r;
}

qvlRect qvlNoteItem::getBounds(bool whole)
{
    // The frame and the contents alike: the body below the bar while it is
    // drawn, the whole stack (bar and body) for the layout.
    qvlRect r = qvlUIObjectRect::getBounds(whole);
    const double h = barHeight(toolBar);
    if (drawingBody) r.top += h;
    r.bottom += h;
    return r;
}

// ---- drawing and the mouse ------------------------------------------------------------------

void qvlNoteItem::draw()
{
    const std::shared_ptr<qvlUIGroup> group = getGroup();
    const bool clip = group && group->mClip;
    if (clip) setClipping(true);
    if (toolBar) {
        // The bar is moved to the item's current place on every draw, so it follows when the list
        // scrolls or the note changes height.
        const qvlRect r = toolBar->getRectInView();
        const qvlRect before = toolBar->qvlUIGroup::getRect();
        toolBar->setGeometry(r.top, r.left, r.bottom, r.right, false);
        const qvlRect after = toolBar->qvlUIGroup::getRect();
        // A new layout is requested only if the rectangle really changed; otherwise every frame
        // would ask for another one.
        if (before.top != after.top || before.left != after.left || before.bottom != after.bottom ||
            before.right != after.right) {
            toolBar->requestLayout();
            if (const std::shared_ptr<qvlNotesListPanel> p = panel.lock()) p->requestLayout();
        }
        toolBar->setAlpha(group ? group->getAlpha() : 255);
        toolBar->draw();
    }
    // While the flag is set, getBounds leaves out the bar's strip, so the box is painted below it.
    // The body rectangle for the extra objects has to be read before the flag is lowered, and the
    // flag must be down again before any layout asks for the whole stack.
    drawingBody = true;
    qvlUIObjectRect::draw();
    const qvlRect body = getBounds(false);
    drawingBody = false;
    for (const std::shared_ptr<qvlUIObject>& object : extraObjects) {
        if (!object) continue;
        object->setParentRect(body, false);
        object->draw();
    }
    if (clip) setClipping(false);
    // Grown text is handled after painting, so the note's height does not change halfway through a
    // frame.
    if (textChanged) {
        textLineCount = getTextLineCount();
        fitHeight();
        textChanged = false;
    }
}

// Offers the event to the visible extra objects first, then to the bar, and last to the box. The
// first taker ends the search. A panel with alpha 0 takes nothing.
bool qvlNoteItem::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    const std::shared_ptr<qvlNotesListPanel> p = panel.lock();
    if (p && p->getAlpha() == 0) return false;
    for (const std::shared_ptr<qvlUIObject>& object : extraObjects)
        if (object && object->isVisible() && object->mouseLeftButton(down, event)) return true;
    if (toolBar && toolBar->mouseLeftButton(down, event)) return true;
    // The bar's own strip is the item's too: a release there that no button
    // took is no release on the panel's empty space.
    if (toolBar) {
        const qvlRect all = getLayoutBounds();
        const double h = barHeight(toolBar);
        // The right and lower limits are exclusive: with the item's top at 0 and a bar of 40, y 39
        // is still the bar's and y 40 goes on to the box.
        if (all.left <= event.x && event.x < all.right && all.top <= event.y && event.y < all.top + h) return true;
    }
    // The box's press and release; its release inside is the click (mouseClicked).
    return qvlUIObjectRect::mouseLeftButton(down, event);
}

bool qvlNoteItem::mouseClicked(const qvlViewPoint& event, bool down)
{
    const std::shared_ptr<qvlNotes> n = notes();
    const std::shared_ptr<qvlViewer> viewer = n ? n->viewer() : nullptr;
    const std::shared_ptr<qvlNotesListPanel> p = panel.lock();
    if (!viewer || (p && p->getAlpha() == 0)) return false;
    if (down) return qvlUIObjectRect::mouseClicked(event, true);
    // Only a click in the body: the box also ends a press that was let go
    // elsewhere (on the tool bar, say) through here.
    drawingBody = true;
    const bool inside = containsEvent(event);
    drawingBody = false;
    if (!inside) return false;
    for (const std::shared_ptr<qvlUIObject>& object : extraObjects)
        if (object && object->isVisible() && object->mouseClicked(event, false)) return true;
    // Selecting comes before the record is looked up, so a click selects the note even when no
    // record is found.
    if (p) p->selectNote(noteId, true);
    const qvlProofNote* record = note();
    if (!record) return true;
    const RolePermissions* role = viewer->getRolePermissions();
    // Editing is allowed for the user's own note, or for any note if the role permits it. Without
    // a role only the first applies.
    const bool mayEdit = n->isOwnNote(*record) || (role && role->CanEditOtherUserNote);
    const std::shared_ptr<qvlUITextField> field = getTextObject();
    bool onText = false;
    if (mayEdit && field && field->containsPoint(event)) {
        (void)field->findCursorPosition(event);
        onText = true;
    } else {
        // A click beside the text, or by someone who may not edit, closes the open input fields.
        ovInputManager::instance().closeAll();
    }
    // Replies are only selected by a click. On a top-level note the first click starts the edit,
    // and a later click on the text opens the text editor. A click beside the text during an edit
    // does nothing more.
    if (mayEdit && record->ParentNoteID == -1) {
        if (editing && onText) {
            // The pending timer is dropped before the new action is queued, so repeated clicks do
            // not pile up delayed calls.
            viewer->deletePendingTimer();
            viewer->addDelayedAction("toggleEditText(true)");
        } else if (!editing) {
            if (p) p->scrollItemIntoView(self());
            n->editNote(std::to_string(noteId));
        }
    }
    return true;
}

bool qvlNoteItem::mouseMoved(const qvlViewPoint& event)
{
    // The extra objects are asked in the order they were added, and the first one that takes the
    // move keeps it from the box.
    for (const std::shared_ptr<qvlUIObject>& object : extraObjects)
        if (object && object->mouseMoved(event)) return true;
    return qvlUIObjectRect::mouseMoved(event);
}

} // namespace orvane
