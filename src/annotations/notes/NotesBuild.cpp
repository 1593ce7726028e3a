// The notes panel built from markup: which notes are listed under the
// author filter, the panel's and its header's markup, the note colour.

#include <algorithm>

#include "annotations/notes/Notes.h"
#include "documents/ImageDocument.h"
#include "documents/ImageViews.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "foundation/TimeText.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupSnippets.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "session/ProofImage.h"
#include "session/RolePermissions.h"
#include "session/ViewerParameters.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatureRegistry.h"

namespace orvane {

namespace {

// UTF-8 in and UTF-16 out: the control builders here take wide strings while listing and group
// markup are narrow, so text crosses over through this pair.
std::u16string w(const std::string& text) { return utf8ToWideString(text); }
std::string u8(const std::u16string& text) { return wideToUtf8String(text); }

// Wraps one control's markup as a child entry of a group. The content is Base64, so its own quotes
// and angle brackets cannot end the single-quoted attribute around it; id and type are plain text
// and are escaped instead. Pass content in unencoded, or it ends up encoded twice.
std::string object64(const std::string& id, const std::string& type, const std::string& content)
{
    return "<object64 id='" + escapeAttribute(id) + "' content='" + base64Encode(content) + "' type='" +
           escapeAttribute(type) + "'/>";
}

/// Hides the note's markup for the filter, or shows it.
void setMarkupVisible(const std::shared_ptr<qvlAnnotationsLayer>& layer, int id, bool visible)
{
    if (layer) layer->setMarkupVisible(std::to_string(id), visible);
}

} // namespace

// ---- who wrote a note ----------------------------------------------------------------

bool qvlNotes::isOwnNote(const qvlProofNoteBase& note) const
{
    // Ownership is decided by user name alone, against the name in the viewer's parameters. With
    // no viewer or no parameters the answer is false, so the note then counts as someone else's
    // for deleting, recolouring and filtering.
    const std::shared_ptr<qvlViewer> v = viewer();
    const ViewerParameters* proof = v ? v->proofParameters() : nullptr;
    return proof && note.Username == proof->username;
}

// The result is used as a key as well as a caption: listNotes compares it with the translated "Me"
// and with the filter text. Two empty name parts join to a single space, and that case falls back
// to the user name.
std::string qvlNotes::displayName(const qvlProofNoteBase& note) const
{
    if (isOwnNote(note)) return translateString("Me");
    const std::string name = note.firstName + " " + note.lastName;
    return name == " " ? note.Username : name;
}

// ---- the item markup ---------------------------------------------------------------------

std::string qvlNotes::noteItemTextMarkup(const qvlProofNote& note)
{
    // Without a viewer the result is an empty string. Having a viewer but no parameters is allowed
    // and only changes the icon to the default one.
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return {};
    const std::string icon = v->getBaseURL() + (v->proofParameters() ? v->proofParameters()->getUserIconURL(note.Username)
                                                              : std::string("/UsersIcon/default.png"));
    // modDate is converted from UTC to local time before the friendly wording is made, so that the
    // wording is based on the reader's clock.
    const std::string date = friendlyTimeStamp(utcToLocalTimeString(note.modDate));
    // What the note says, decoded: the markup keeps it escaped.
    const std::string text = note.getMarkupText();
    // A ParentNoteID of -1 marks a note that opens a thread; any other value makes it a reply. The
    // listing and the panel's ordering rely on the same convention.
    const bool reply = note.ParentNoteID != -1;
    const RolePermissions* role = v->getRolePermissions();
    const bool own = isOwnNote(note);
    // A user may delete their own notes whatever the role says. Other people's notes need the
    // role's permission, and a missing role grants nothing.
    const bool mayDelete = own || (role && role->CanDeleteOtherUserNote);
    uiBuilder builder;
    // Replies are indented by 40 yet end at the same right edge as opening notes: 10 + (99% - 20)
    // and 50 + (99% - 60) both come to 99% - 10. Change x and width together to keep the edges
    // aligned.
    return builder.writeNoteItem(note.NoteID, reply ? 50 : 10, 10, reply ? "99%-60" : "99%-20", 30, text, date, icon,
                                 displayName(note), reply, mayDelete, note.hasFxSnapshot());
}

// ---- the panel ---------------------------------------------------------------------------

std::shared_ptr<qvlNotesListPanel> qvlNotes::getNotesPanel() const
{
    // The panel is looked up by its group id on each call and not kept, so the result is null
    // before the panel is built or after the group is removed. Callers have to test it.
    const std::shared_ptr<qvlViewer> v = viewer();
    return v ? std::dynamic_pointer_cast<qvlNotesListPanel>(v->findUIGroup("notes")) : nullptr;
}

// Builds the filter choices and the item markup in one pass over the current image's notes. It is
// not a pure query: on the way it also shows or hides notes' markup on the image, so calling it
// changes what is drawn there.
NotesListing qvlNotes::listNotes()
{
    NotesListing out;
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return out;
    std::vector<std::string>& labels = out.labels;
    std::vector<std::string>& values = out.values;
    std::vector<std::string>& itemMarkups = out.items;
    // The order matters: indexes 0 to 3 are compared with the filter below, and index 0 is also
    // the caption used when no filter is set. The entries are translated, so the stored filter
    // must hold the translated text to match.
    for (const char* entry : {"All", "Mine", "Not Mine", "None"}) labels.push_back(translateString(entry));
    values = labels;
    const std::string me = translateString("Me");
    const std::string& filter = v->notesUserFilter;
    const std::shared_ptr<qvlAnnotationsLayer> annotations =
        std::dynamic_pointer_cast<qvlAnnotationsLayer>(v->layout().currentImageAnnotations());
    const RolePermissions* role = v->getRolePermissions();
    const bool seeOthers = role && role->CanViewOtherUserNote;

    if (ProofImage* image = v->currentProofImage) {
        for (const std::unique_ptr<qvlProofNote>& head : image->notes) {
            if (!head) continue;
            // A thread is flattened with its opening note first and its replies after it, in
            // stored order. The raw pointers are only borrowed from the image's note list for this
            // iteration.
            std::vector<const qvlProofNote*> thread{head.get()};
            for (const std::unique_ptr<qvlProofNote>& reply : head->replies)
                if (reply) thread.push_back(reply.get());
            for (const qvlProofNote* note : thread) {
                // The name is collected before the filter is applied, so an author whose thread is
                // filtered out still appears in the combo. The user's own name is left out because
                // "Mine" covers it, and an author with several notes is added once.
                const std::string name = displayName(*note);
                if (name != me && std::find(values.begin(), values.end(), name) == values.end()) {
                    labels.push_back(name);
                    values.push_back(name);
                }
                bool hidden = false;
                // The filter is tested on the opening note only; replies stay with their thread
                // whoever wrote them. With the filter on "Mine", for example, a thread the user
                // opened still lists another person's reply if the role may see it. An empty
                // filter hides nothing.
                if (note->ParentNoteID == -1) {
                    if (filter == labels[0])
                        hidden = false;
                    else if (filter == labels[1])
                        hidden = name != me;
                    else if (filter == labels[2])
                        hidden = name == me;
                    else if (filter == labels[3])
                        hidden = true;
                    else
                        hidden = !filter.empty() && filter != name;
                }
                // Permission is checked for each note, replies included. The break ends the thread
                // at its first unlisted note, so a hidden opening note takes its replies out of
                // the list with it.
                if (hidden || !(isOwnNote(*note) || seeOthers)) {
                    setMarkupVisible(annotations, note->NoteID, false);
                    break;
                }
                itemMarkups.push_back(noteItemTextMarkup(*note));
                setMarkupVisible(annotations, note->NoteID, true);
            }
        }
    }

    return out;
}

void qvlNotes::createNotesPanel()
{
    // Rebuilds the panel from nothing. The order is fixed: drop the old group, register the types
    // the markup names, create the panel, create its header, then lay both out and read the note
    // colour back.
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    v->removeGroup("notes");
    const std::shared_ptr<qvlUIObjectsLayer> layer = v->getUILayer();
    if (!layer) return;

    // The factories stay registered with the layer, so they hold only a weak reference and do not
    // keep this object alive. weak_from_this gives a usable reference only when the object is
    // owned by a shared_ptr, as installNotesFeature arranges; otherwise the two factories that
    // lock it return null.
    const std::weak_ptr<qvlNotes> weakNotes = weak_from_this();
    layer->registerObjectType("noteItem", [](const std::shared_ptr<qvlLayerMaster>& m) -> std::shared_ptr<qvlUIObject> {
        return std::make_shared<qvlNoteItem>(m, nullptr);
    });
    layer->registerGroupType("notesHeader", [weakNotes](const std::shared_ptr<qvlLayerMaster>& m) -> std::shared_ptr<qvlUIGroup> {
        const std::shared_ptr<qvlNotes> notes = weakNotes.lock();
        if (!notes || !notes->viewer()) return nullptr;
        auto header = std::make_shared<qvlNotesHeader>(m);
        header->panel = notes->getNotesPanel();
        return header;
    });
    // The panel is tied to the image that is current when the factory runs, by id and not by
    // pointer. An id of 0 stands for no current image.
    layer->registerGroupType("notesPanel", [weakNotes](const std::shared_ptr<qvlLayerMaster>& m) -> std::shared_ptr<qvlUIGroup> {
        const std::shared_ptr<qvlNotes> notes = weakNotes.lock();
        const std::shared_ptr<qvlViewer> owner = notes ? notes->viewer() : nullptr;
        if (!owner) return nullptr;
        auto panel = std::make_shared<qvlNotesListPanel>(m);
        panel->viewer = owner;
        panel->notes = notes;
        panel->imageId = owner->currentProofImage ? owner->currentProofImage->proofImageID : 0;
        return panel;
    });
    layer->registerGroupType("notesBar", [](const std::shared_ptr<qvlLayerMaster>& m) -> std::shared_ptr<qvlUIGroup> {
        return std::make_shared<qvlNotesBar>(m);
    });

    // Taken before any markup is written, because the items go into the panel's group and the
    // labels and values into the header's combo. The references below point into this local
    // object.
    const NotesListing listing = listNotes();
    const std::vector<std::string>& labels = listing.labels;
    const std::vector<std::string>& values = listing.values;
    const std::vector<std::string>& itemMarkups = listing.items;
    const std::string& filter = v->notesUserFilter;
    const RolePermissions* role = v->getRolePermissions();
    const std::string panelMarkup =
        "<root><VBox x='100%-450' y='0' width='450' height='100%-0' cornerSize='10' clip='true' visible='true' "
        "shadow='on' shadowSize='8' color='" +
        escapeAttribute(getThemeColor(1)) +
        "' fadeEffect='true'/><scrollBar x='0' y='0' width='16' height='100%' sticky='true' orientation='vertical' "
        "range='10000' align='center' cursor='rgba(60%,60%,60%,100%)' color='rgba(20%,20%,20%,100%)' body='box' "
        "barThickness='16' minusButton='toolbar/arrow_up_small.png' minusButtonDown='toolbar/arrow_up_small_lit.png' "
        "plusButton='toolbar/arrow_down_small.png' plusButtonDown='toolbar/arrow_down_small_lit.png'/></root>";
    // The group box carries the panel's own look as encoded content, and the notes follow as its
    // sibling entries under the same root.
    std::string groupMarkup = "<root><groupBox id='notes' content='" + base64Encode(panelMarkup) + "' type='notesPanel'/>";
    // Item ids count positions from 1 ("note1", "note2") and are not note ids. To find an item for
    // a note, use findItemByNoteId.
    for (std::size_t i = 0; i < itemMarkups.size(); ++i)
        groupMarkup += object64("note" + std::to_string(i + 1), "noteItem", itemMarkups[i]);
    groupMarkup += "</root>";
    // Creation can yield nothing or a group of another type; the cast covers both, and the method
    // then stops before the header is built.
    const auto panel = std::dynamic_pointer_cast<qvlNotesListPanel>(v->createGroupFromMarkup(groupMarkup, true));
    if (!panel) return;
    debugOutput("notes panel: " + std::to_string(itemMarkups.size()) + " notes listed\n");

    // The header's controls.
    const bool mayAdd = role && role->CanAddFileNote;
    const std::string newNote = u8(toolbarButtonMarkup(
        mayAdd, u"newNote", u"toolbar/but_add.png", u"toolbar/but_add_down.png", u"toolbar/but_add_down.png",
        u"newNote()", u"held()", u"Create a new Note", false, u"10", u"84", 32, 32, true, false, u"", u"", 0, 0, 0,
        u"black", false, false));

    // Without viewer parameters the build is a default-constructed string, which sorts before the
    // threshold, so the server is treated as an old one and auto refresh is not offered.
    const ViewerParameters* proof = v->proofParameters();
    const std::string build = proof ? proof->getServerBuild() : std::string();
    const bool oldServer = build < "6D189";
    // On an old server the checkbox is still shown, but with a placeholder action, an explaining
    // tooltip and the disabled attribute. The selected state is set only in the other case, so a
    // disabled box never appears ticked.
    std::u16string refresh =
        checkboxMarkup(u"refreshNotes", u"", oldServer ? u"dummy" : u"toggleNotesRefresh()", u"100%-48", u"89", 24, 24,
                       false, false);
    setRootAttribute(refresh, u"tooltip",
                     w(translateString(oldServer ? "Upgrade server for this Auto refresh function" : "Refresh Notes")));
    if (oldServer)
        setRootAttribute(refresh, u"enabled", u"false");
    else if (notesAutoRefresh)
        setRootAttribute(refresh, u"selected", u"true");

    const std::string usersLabel =
        "<root><HBox x='100%-250' y='87' width='50' height='25' color='rgba(20%,20%,20%,80%)'/><textField x='0' "
        "y='0' width='100%' height='100%' align='right' color='white' fontSize='12' text='" +
        escapeAttribute(translateString("Filter") + ": ") + "'/></root>";

    uiComboBoxParamsW combo;
    combo.id = u"usersCombo";
    combo.groupName = u"notes";
    combo.changedSelectionAction = u"notesUsersCombo.changedTo";
    combo.x = u"100%-200";
    combo.y = u"87";
    combo.width = u"140";
    combo.height = u"300";
    combo.labelBoxHeight = 24;
    combo.itemHeight = 24;
    combo.color = u"white";
    combo.comboColor = u"black";
    combo.borderColor = u"dark grey";
    combo.labelColor = u"grey";
    combo.itemColor = u"white";
    combo.itemColorAlt = u"dark grey";
    combo.textColor = u"dark grey";
    // Labels and data are filled from lists that listNotes extends together, so the same index
    // means the same choice in both. Adding an entry to only one of them would shift the
    // selection.
    for (const std::string& label : labels) combo.labels.push_back(w(label));
    for (const std::string& value : values) combo.data.push_back(w(value));
    std::u16string comboMarkup = comboBoxMarkup(combo);
    setRootAttribute(comboMarkup, u"needsAlignment", u"false");

    const std::string swatch =
        "<root type='colorSwatch'><HBox x='40' y='87' width='150' height='25' color='rgba(20%,20%,20%,80%)' "
        "colorPicker='noteColorPicker'/><textField x='0' y='0' width='83' height='100%' align='right' "
        "color='white' fontSize='12' text='" +
        escapeAttribute(translateString("Shape Color") + ":") +
        "'/><colorSwatch x='88' y='2' width='57' height='21' cornerSize='0' borderColor='black' color='" +
        escapeAttribute(v->noteColor) + "'/></root>";
    std::string picker =
        "<root type='colorPicker'><HBox id='noteColor' visible='false' onVisible='notesUsersCombo.hide()' x='187' "
        "y='86' width='208' height='28' cornerSize='6' color='rgba(20%,20%,20%,80%)'/>";
    // Ten swatches, 16 wide and placed 20 apart, start at 6; the last starts at 186 and ends at
    // 202, which leaves the same margin of 6 inside the box width of 208. Another colour needs a
    // wider box.
    int x = 6;
    for (const char* colour : {"red", "green", "blue", "cyan", "magenta", "yellow", "orange", "white", "black", "grey"}) {
        picker += "<colorSwatch x='" + std::to_string(x) + "' y='6' width='16' height='16' borderColor='black' color='" +
                  std::string(colour) + "' onSelected='noteColorPicked(?*)'/>";
        x += 20;
    }
    picker += "</root>";

    const std::string title = v->currentProofImage ? v->currentProofImage->name : std::string("Loading...");
    const std::string headerGroup = "<root>" + object64("newNoteButton", "button", newNote) +
                                    object64("refreshNotes", "checkbox", u8(refresh)) +
                                    object64("usersLabel", "rect", usersLabel) +
                                    object64("usersListCombo", "comboBox", u8(comboMarkup)) +
                                    object64("noteColor", "colorSwatch", swatch) +
                                    object64("noteColorPicker", "colorPicker", picker) +
                                    v->buildPanelHeader("notesHeader", 450, 125, title, "notes") + "</root>";
    // The header is a separate group that the panel keeps. The panel draws it and offers it mouse
    // input first, so it has to be stored here and not merely created.
    panel->header = v->createGroupFromMarkup(headerGroup, true);
    if (const auto header = std::dynamic_pointer_cast<qvlNotesHeader>(panel->header)) header->panel = panel;
    if (panel->header) panel->header->mAllowMouseEventsOutsideContainer = true;
    // The header's drop-down is the thumbnails' sign-off filter: the users' combo filters here.
    v->clearFilterDropdown(panel->header);
    // Set before the layout request, because arrangeChildren measures text and fits item heights
    // only while this flag is on.
    panel->needsRearrange = true;
    panel->requestLayout();

    // A locked panel is fully opaque and does not fade; an unlocked one has fading switched on.
    // The lock button in the header is set from the same setting below so that the two agree.
    v->setGroupAttribute("notes", "fadeEffect", v->config.panelLocked ? "false" : "true");
    v->setGroupAttribute("notes", "opacity", v->config.panelLocked ? "255" : "0");
    panel->setAlpha(255);
    if (panel->header)
        panel->header->setObjectProperty("panelsLockButton", "selected", v->config.panelLocked ? "true" : "false");
    if (panel->header)
        if (const std::shared_ptr<qvlUIObject> users = panel->header->findObject("usersListCombo")) {
            // An empty filter is shown as the first label, the translated "All". The caption is
            // shortened to the combo's current width, while the stored filter keeps its full text
            // for comparing.
            const std::string shown = filter.empty() ? labels[0] : filter;
            std::string full, label = shown;
            const qvlRect box = users->getBounds(false);
            (void)fitTextWithEllipsis(shown, box.right - box.left, 12, false, false, full, label);
            (void)users->showFixedTitle(label);
        }
    panel->createBackground();
    v->layoutPanels();
    // Runs last because it needs the panel's items to match annotations to notes, and the header's
    // swatch to display the colour it finds.
    syncNoteColorFromAnnotations();
    if (notesAutoRefresh) startNotesRefreshTimer();
}

// ---- the note colour ---------------------------------------------------------------------

void qvlNotes::setNoteColor(const std::string& colour, bool applyToOwnNotes)
{
    // Stores the colour as text on the viewer, where a rebuilt panel picks it up again, and then
    // updates the swatch if there is a header. Existing notes are recoloured only when
    // applyToOwnNotes is set.
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    v->noteColor = colour;
    if (const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel(); panel && panel->header)
        panel->header->setObjectProperty("noteColor", "color", colour);
    setUsersComboVisible(true);
    if (applyToOwnNotes) applyNoteColorToOwnNotes();
}

// Recolours the user's own notes on the current image, using the colour held by the viewer.
// Annotations are matched to notes through the panel's items, so a note that is not listed, for
// instance because of the filter, keeps its colour.
void qvlNotes::applyNoteColorToOwnNotes()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const uiColor colour = parseColor(v->noteColor);
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    const std::shared_ptr<qvlAnnotationsLayer> layer =
        std::dynamic_pointer_cast<qvlAnnotationsLayer>(v->layout().currentImageAnnotations());
    if (!layer || !panel) return;
    for (const std::shared_ptr<qvlAnnotationNode>& node : layer->mNodes) {
        if (!node) continue;
        const std::shared_ptr<qvlNoteItem> item = panel->findItemByNoteId(leadingInt(node->mMarkupId));
        qvlProofNote* note = item ? item->note() : nullptr;
        if (!note || !isOwnNote(*note)) continue;
        bool changed = false;
        for (const std::shared_ptr<qvlAnnotationBase>& annotation : node->mItems) {
            if (!annotation) continue;
            const uiColor& c = annotation->mLineColour;
            // Only real differences count, so a note already in this colour is neither rewritten
            // nor sent. A line that is not fully opaque counts as different and becomes opaque.
            if (c.red != colour.red || c.green != colour.green || c.blue != colour.blue || c.alpha != 1.0f) {
                annotation->mLineColour = uiColor{colour.red, colour.green, colour.blue, 1.0f};
                annotation->updateAppearance();
                changed = true;
            }
        }
        if (!changed) continue;
        item->mColor = colour;
        // The note's markup is refreshed from the changed annotations before the note is sent; in
        // the reverse order the update would go out with the old markup.
        v->updateNoteMarkup(note);
        if (ProofImage* image = panel->image()) image->sendUpdateImageNote(*note);
    }
}

// Takes the colour from the first listed note of the user's own whose first annotation exists,
// then stops. If there is none, the viewer's colour stays as it is.
void qvlNotes::syncNoteColorFromAnnotations()
{
    const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel();
    const std::shared_ptr<qvlViewer> v = viewer();
    const std::shared_ptr<qvlLayerMaster> master = v ? v->layout().currentImageLayerMaster() : nullptr;
    if (!panel || !master) return;
    const std::shared_ptr<qvlAnnotationsLayer> layer = master->getAnnotationsLayer();
    if (!layer) return;
    for (const std::shared_ptr<qvlAnnotationNode>& node : layer->mNodes) {
        if (!node || node->mItems.empty() || !node->mItems.front()) continue;
        const std::shared_ptr<qvlNoteItem> item = panel->findItemByNoteId(leadingInt(node->mNoteId));
        const qvlProofNote* note = item ? item->note() : nullptr;
        if (!note || !isOwnNote(*note)) continue;
        const uiColor& c = node->mItems.front()->mLineColour;
        // Channels from 0 to 1 become whole numbers by truncation: 1.0 gives 255 and 0.5 gives
        // 127. Passing false matters, as true would go on to recolour the user's other notes and
        // send them merely because a panel was built.
        setNoteColor("rgb(" + std::to_string(truncToInt(c.red * 255.0)) + "," +
                         std::to_string(truncToInt(c.green * 255.0)) + "," +
                         std::to_string(truncToInt(c.blue * 255.0)) + ")",
                     false);
        return;
    }
}

// ---- the viewer's feature ------------------------------------------------------------------

void qvlNotes::buildPanel(const std::string& name)
{
    if (name == "notes") createNotesPanel();
}

void qvlNotes::finishPanelTextEditing()
{
    if (const std::shared_ptr<qvlNotesListPanel> panel = getNotesPanel()) panel->commitAllNotes();
}

// Entry point for operations given by name. Unknown names are ignored, and so is "addNoteItem"
// without an argument.
void qvlNotes::perform(const std::string& operation, const std::vector<std::string>& args)
{
    if (operation == "commitAllNotes") {
        finishPanelTextEditing();
    } else if (operation == "addNoteItem" && !args.empty()) {
        addNoteItem(leadingInt(args.front()));
    }
}

namespace {

// Adapts an object view to the interface the notes use. Both state structures are filled by
// position, so a change in the field order of either one has to be mirrored here. The wrapped view
// must not be null, because the methods use it unchecked.
class DocumentNoteObjectView : public NoteObjectView {
public:
    explicit DocumentNoteObjectView(std::shared_ptr<ObjectDocumentView> view) : myView(std::move(view)) {}
    NoteFxState snapshot() override
    {
        const ObjectDocumentView::State state = myView->getState();
        return {state.objectName, state.first, state.second, state.rotation, state.pan};
    }
    void restore(const NoteFxState& state, const std::string& labelMaterial, const std::string& backMaterial) override
    {
        myView->setState({state.environment, state.zoom, state.curvature, state.objectRotation, state.cameraRotation},
                         labelMaterial, backMaterial);
        // The bend is applied in a call of its own after the state is set, although the curvature
        // is already part of that state.
        myView->setBend(state.curvature);
    }

private:
    const std::shared_ptr<ObjectDocumentView> myView;
};

} // namespace

// The null test here keeps the adapter's precondition: no object view gives no adapter.
std::shared_ptr<NoteObjectView> noteObjectViewOf(const std::shared_ptr<ObjectDocumentView>& view)
{
    return view ? std::make_shared<DocumentNoteObjectView>(view) : nullptr;
}

void installNotesFeature()
{
    registerViewerFeature("notes", [](qvlViewer& viewer) {
        // One object fills both slots of the returned part, so they share its state. It must be
        // made as a shared_ptr for weak_from_this to work in createNotesPanel.
        auto part = std::make_shared<qvlNotes>(viewer.weakViewer());
        // The selected image's 3D object view, when it has one.
        part->objectView = [weak = viewer.weakViewer()]() -> std::shared_ptr<NoteObjectView> {
            const std::shared_ptr<qvlViewer> v = weak.lock();
            const std::shared_ptr<qvlImg> image = v ? v->getSelected() : nullptr;
            return image ? noteObjectViewOf(image->getObjectView()) : nullptr;
        };
        return ViewerFeaturePart{part, part};
    });
}

} // namespace orvane
