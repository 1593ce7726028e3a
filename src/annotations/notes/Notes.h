#pragma once

// The notes side panel and the viewer's notes operations. The panel lists
// the current image's notes as threads (a note, then its replies), with the
// author filter, the colour of new annotations, the new-note button and the
// refresh switch in its header; its items are edited in place and carry the
// note's tool bar while edited. qvlNotes is the notes part of one viewer:
// it builds the panel, answers the notes and note-tool actions, creates,
// stores, edits and deletes notes and runs the periodic refresh. It is the
// viewer's notes feature (its features and panels halves).
//
// Ownership: the UI-objects layer holds the panel and its header; the panel
// sees the viewer and its notes part weakly and keeps the image's id, not
// the image. The viewer's feature list holds qvlNotes, which sees the
// viewer weakly.
// Threads: its view's UI thread's (LayerMaster.h): actions, the page's
// answers, drawing and input.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "annotations/notes/NoteItem.h"
#include "markup/Panel.h"
#include "viewer/ViewerFeatures.h"
#include "viewer/ViewerSeams.h"

namespace orvane {

class ObjectDocumentView;
class ProofImage;
class qvlAnnotationsLayer;
class qvlNotesListPanel;
class qvlProofNote;
class qvlViewer;

class qvlNotesHeader : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    std::weak_ptr<qvlNotesListPanel> panel;
};

class qvlNotesListPanel : public qvlPanel {
public:
    explicit qvlNotesListPanel(const std::shared_ptr<qvlLayerMaster>& master);
    ~qvlNotesListPanel() override;

    void setParentWidth(int width) override { forwardParentWidth(width); }

    // -- list behaviour
    void addObject(const std::shared_ptr<qvlUIObject>& object, const std::shared_ptr<qvlUIObjectsLayer>& layer,
                   int index = -1) override;
    void arrangeChildren() override;
    void draw() override;
    bool mouseLeftButton(bool pressed, const qvlViewPoint& point) override;
    bool mouseMoved(const qvlViewPoint& point) override;
    bool adjustDockedGroups() override;

    std::vector<std::shared_ptr<qvlNoteItem>> items() const;
    std::shared_ptr<qvlNoteItem> findItemByNoteId(int id) const;
    std::vector<std::shared_ptr<qvlNoteItem>> findReplyItems(int id) const;
    std::shared_ptr<qvlNoteItem> getSelectedItem() const;
    void selectNote(int id, bool centre);
    void clearSelection();
    void commitAllNotes();
    void removeNoteItems(int id);
    void scrollItemIntoView(const std::shared_ptr<qvlNoteItem>& item);
    void centreOnNote(int id);
    void dropSelectedAnnotation();
    void setScrollBarEnabled(bool enabled);
    /// The current image of the panel's viewer, when it is still the panel's.
    ProofImage* image() const;
    std::shared_ptr<qvlViewer> getViewer() const { return viewer.lock(); }
    std::shared_ptr<qvlAnnotationsLayer> annotations() const;

    int selectedNoteId = -1;
    std::weak_ptr<qvlViewer> viewer;
    std::weak_ptr<qvlNotes> notes;
    int imageId = 0;
    bool needsRearrange = false;
    int scrollToNoteId = 0;
    qvlRect visibleRect;
    int scrollOffset = 0;
    int scrollExtent = 0;
    int scrollMargin = 100;
};

/// The snapshot of the material view a note is written in.
struct NoteFxState {
    std::string environment;
    float zoom = 1.0f;
    float curvature = 0.0f;
    std::array<float, 4> objectRotation{};
    std::array<float, 4> cameraRotation{};
};

/// The 3D object view of the current image as the notes see it.
class NoteObjectView {
public:
    virtual ~NoteObjectView() = default;
    virtual NoteFxState snapshot() = 0;
    /// Environment, zoom, curvature and the two rotation states, the label
    /// and back materials by name; then the object is made again.
    virtual void restore(const NoteFxState& state, const std::string& labelMaterial,
                         const std::string& backMaterial) = 0;
};

/// The notes' view of a 3D object view: the snapshot is the view's kept
/// state (environment, scene scale, bend, object and camera rotation); a
/// restore gives it back and has the next frame build the object again with
/// the note's curvature (GL work stays on the view's thread). Null for none.
std::shared_ptr<NoteObjectView> noteObjectViewOf(const std::shared_ptr<ObjectDocumentView>& view);

/// What the panel lists under the filter: the filter's entries (labels and
/// values) and the listed notes' item markups, in the image's order.
struct NotesListing {
    std::vector<std::string> labels, values, items;
};

class qvlNotes : public ViewerFeaturesPort, public ViewerPanelsPort, public std::enable_shared_from_this<qvlNotes> {
public:
    explicit qvlNotes(std::weak_ptr<qvlViewer> viewer) : myViewer(std::move(viewer)) {}

    // -- the viewer's feature halves
    bool notesAction(const std::string& name, const Args& args) override { return handleNotesAction(name, args); }
    bool noteToolAction(const std::string& name, const Args& args) override
    {
        return handleNoteToolAction(name, args);
    }
    void buildPanel(const std::string& name) override;
    bool hasPanel(const std::string& name) override { return name == "notes"; }
    void finishPanelTextEditing() override;
    void perform(const std::string& operation, const std::vector<std::string>& args) override;

    std::shared_ptr<qvlViewer> viewer() const { return myViewer.lock(); }

    // -- the panel
    void createNotesPanel();
    NotesListing listNotes();
    std::shared_ptr<qvlNotesListPanel> getNotesPanel() const;
    std::string noteItemTextMarkup(const qvlProofNote& note);
    void setNoteColor(const std::string& colour, bool applyToOwnNotes);
    void applyNoteColorToOwnNotes();
    std::string displayName(const qvlProofNoteBase& note) const;
    bool isOwnNote(const qvlProofNoteBase& note) const;

    // -- the list
    std::shared_ptr<qvlNoteItem> findNoteItem(const std::string& id);
    void newNote(int parentId);
    void addNoteItem(int storedId);
    void deleteNote(const std::string& id);
    void checkMarkupsChanged(const std::string& id);

    // -- actions and alerts
    bool handleNotesAction(const std::string& name, const Args& args);
    void setUsersComboVisible(bool visible);
    void updateNoteField(const std::string& id, const std::string& base64Text);
    void selectNoteWithIDandCenter(const std::string& id);
    void syncNoteColorFromAnnotations();
    void startNotesRefreshTimer();
    static void notesRefreshTimerFired(const std::shared_ptr<qvlViewer>& viewer);
    bool notesAutoRefresh = false;

    // -- note tools
    bool handleNoteToolAction(const std::string& name, const Args& args);
    void deselectAllNoteTools();
    void createTestNotes(int count);

    // -- editing and the FX snapshot
    void editNote(const std::string& id);
    bool hasFxEnvironment(const std::string& name);
    /// The current image's object view; none without one.
    std::function<std::shared_ptr<NoteObjectView>()> objectView;
    /// The calibration requirement, as the viewer's calibration part answers it.
    bool viewerCalibrationSatisfied() const;

private:
    std::weak_ptr<qvlViewer> myViewer;
};

/// The next provisional id of a note made here: -10000, then down. Ids the
/// server gives are positive, so the two never meet.
int takeProvisionalNoteId();
/// The counter back at -10000 (tests).
void resetProvisionalNoteIds();

/// The short alerts at the pointer, for the notes and the other panels.
void alertImageLocked(qvlViewer& viewer);
void alertNotCalibrated(qvlViewer& viewer);

/// Puts the notes part into every viewer the program makes.
void installNotesFeature();

} // namespace orvane
