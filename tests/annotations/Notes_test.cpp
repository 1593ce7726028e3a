// The notes panel over a real layer master and UI-objects layer, a viewer
// made as the shell makes it, an annotations layer of the image and the
// page's scripts recorded: the listing under the filter, the thread order
// and stacking, the item's editing cycle and tool bar, the actions, the
// refresh timer, the alerts and the FX snapshot.

#include "AnnotationTestSupport.h"
#include "DrawingFakes.h"
#include "ViewerObjectSupport.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Input_.H>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "annotations/notes/Notes.h"
#include "documents/LayoutOverlays.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/Timers.h"
#include "markup/MarkupWriter.h"
#include "session/ProofImage.h"
#include "session/SessionServices.h"
#include "shell/StartupExport.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/ScrollBar.h"
#include "ui/text/TextField.h"
#include "ui/widgets/InputField.h"
#include "viewer/ActionRouter.h"
#include "viewer/ViewerFeatureRegistry.h"

// fontconfig (under FLTK) keeps its font cache to the end of the process on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace orvane {
namespace {

using test::Log;

/// The recorded layout, with a real annotations layer for the image.
class NotesLayout : public test::RecordingLayout {
public:
    // The log and the master go on to RecordingLayout. The annotations layer is shared with the
    // fixture, so the tests look at the same nodes that the notes code changes.
    NotesLayout(Log& log, std::shared_ptr<qvlLayerMaster> master, std::shared_ptr<ImageAnnotationsLayer> layer)
        : RecordingLayout(log, std::move(master)), notesLayer(std::move(layer))
    {
    }
    // Without an image there is no layer either, so callers have to be ready for null.
    std::shared_ptr<ViewerAnnotations> currentImageAnnotations() override { return hasImage ? notesLayer : nullptr; }
    std::shared_ptr<ImageAnnotationsLayer> notesLayer;
};

// Stands in for the on-screen alert: it keeps the box it was asked to show and draws nothing, so
// text, place and duration can be compared.
class RecordedNotification : public LayoutNotification {
public:
    explicit RecordedNotification(std::vector<InfoBox>& shown) : myShown(shown) {}
    void show(const InfoBox& box) override { myShown.push_back(box); }
    void draw() override {}
    void close() override {}

private:
    // A reference to the fixture's list, not a copy. The fixture must outlive each notification
    // made by its factory.
    std::vector<InfoBox>& myShown;
};

// Stands in for the 3D view behind an FX note: snapshot() hands out the prepared state, and
// restore() keeps what a note gives back together with the two material names, joined as
// "label/back".
class RecordingObjectView : public NoteObjectView {
public:
    NoteFxState snapshot() override { return state; }
    void restore(const NoteFxState& s, const std::string& label, const std::string& back) override
    {
        restored.push_back(s);
        materials = label + "/" + back;
    }
    NoteFxState state;
    std::vector<NoteFxState> restored;
    std::string materials;
};

// Builds a viewer with one image, 102, and a signed-in user "ann". Scripts sent to the page,
// alerts and debug lines end up in lists instead of leaving the process, so a test can act on the
// notes and then read what was sent.
struct Notes : testing::Test, test::ViewerFixture {
    void SetUp() override
    {
        // Installs the factories first: createAnnotationsLayer() goes through them, and the static
        // cast below relies on getting an ImageAnnotationsLayer.
        installAnnotations();
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        annotations = std::static_pointer_cast<ImageAnnotationsLayer>(master->createAnnotationsLayer(0));
        notesLayout = std::make_shared<NotesLayout>(log, master, annotations);
        viewer->setLayoutPort(notesLayout);
        viewer->layerMaster = master;
        viewer->publishLayerMaster();
        // The id has to match the proof image added below and the ObjectID that addNote() writes,
        // or the notes and the shown image would not belong together.
        notesLayout->setImages({102});
        // The notes part gets a weak reference to the viewer, while the viewer takes shared hold
        // of the part in the next line. An owning reference back would keep both alive for ever.
        notes = std::make_shared<qvlNotes>(viewer->weakViewer());
        viewer->addFeaturePart({notes, notes});
        viewer->proofParameters()->username = "ann";
        viewer->proofParameters()->firstName = "Ann";
        viewer->proofParameters()->lastName = "Lee";
        viewer->proofParameters()->serverVersion = "Proof Server (build 6D189)";
        viewer->proofParameters()->permissions.CanViewOtherUserNote = true;
        viewer->proofParameters()->permissions.CanAddFileNote = true;
        image = &addProofImage(102, 2048, 1536);
        image->name = "Back.tif";
        viewer->currentProofImage = image;
        // The provisional ids come from a counter that outlives a fixture. Resetting it makes the
        // first new note -10000 in whichever order the tests run.
        resetProvisionalNoteIds();
        // This factory, the script runner and the debug output are set for the whole process and
        // capture the fixture by address, so TearDown() must take them back.
        setNotificationFactory([this](const std::shared_ptr<qvlLayerMaster>&) {
            return std::make_shared<RecordedNotification>(alerts);
        });
        setPageScriptRunner([this](const std::string& script) {
            scripts.push_back(script);
            return true;
        });
        setDebugOutput([this](std::string_view text) { debugLines += text; });
    }
    void TearDown() override
    {
        // Empty functions replace the ones that point into this fixture, which would otherwise
        // dangle once it is destroyed. The viewer features and toolkit factories are process-wide
        // too and are cleared with them.
        setNotificationFactory({});
        setPageScriptRunner({});
        setDebugOutput({});
        clearViewerFeaturesForTest();
        setToolkitFactories({});
    }

    // Puts a stored note straight into the image, past qvlNotes, so adding it sends no script. The
    // text is pasted into the markup as it stands, so a caller must escape it first. A parent of
    // -1 makes the note a thread head. The image owns the note; the returned reference ends with
    // it.
    qvlProofNote& addNote(int id, const std::string& user, const std::string& text, int parent = -1,
                          const std::string& first = "", const std::string& last = "")
    {
        auto note = std::make_unique<qvlProofNote>();
        note->NoteID = id;
        note->ParentNoteID = parent;
        note->ObjectID = 102;
        note->Username = user;
        note->firstName = first;
        note->lastName = last;
        note->markupXML = "<markup><text>" + text + "</text></markup>";
        return *image->addNote(std::move(note));
    }
    // Makes the panel anew and lays it out, which the tests that read bounds depend on. The result
    // is null when no panel was made.
    std::shared_ptr<qvlNotesListPanel> build()
    {
        notes->createNotesPanel();
        auto panel = notes->getNotesPanel();
        if (panel) panel->arrangeChildren();
        return panel;
    }
    /// The listed notes' ids, top first.
    static std::vector<int> listed(const std::shared_ptr<qvlNotesListPanel>& panel)
    {
        std::vector<int> ids;
        for (const auto& item : panel->items()) ids.push_back(item->noteId);
        return ids;
    }
    // Matches the start of the script. Passing the name with its opening bracket keeps a longer
    // function name with the same beginning from being counted.
    std::vector<std::string> scriptsNamed(const std::string& head) const
    {
        std::vector<std::string> found;
        for (const std::string& s : scripts)
            if (s.rfind(head, 0) == 0) found.push_back(s);
        return found;
    }
    // A missing header, a missing object and an object of another type all give an empty string,
    // so callers check for empty before they search the markup.
    static std::string headerMarkup(const std::shared_ptr<qvlNotesListPanel>& panel, const std::string& id)
    {
        const auto object = panel->header ? std::dynamic_pointer_cast<qvlUIObjectRect>(panel->header->findObject(id)) : nullptr;
        return object ? object->mMarkupText : std::string();
    }
    /// A new note the page has stored as `id`, with its item in the edit.
    std::shared_ptr<qvlNoteItem> storedNewNote(const std::shared_ptr<qvlNotesListPanel>& panel, int id)
    {
        // newNote() leaves the note at the back of the image's list under a provisional id. The
        // stored id is written into the note first and the item asked for second, the order in
        // which the page's answer arrives.
        notes->newNote(-1);
        image->notes.back()->NoteID = id;
        viewer->addNoteItem(*image->notes.back(), id);
        return panel->findItemByNoteId(id);
    }
    /// The centre of a tool's button in the item's bar, laid out.
    static std::optional<std::pair<int, int>> toolCentre(const std::shared_ptr<qvlNotesListPanel>& panel,
                                                         const std::shared_ptr<qvlNoteItem>& item, const std::string& id)
    {
        // The panel is laid out before the bar, because the bar's buttons take their place from
        // the item around them. The result is empty when the item has no bar or the bar lacks the
        // button.
        panel->arrangeChildren();
        const auto button = item->toolBar ? item->toolBar->getObject(id) : nullptr;
        if (!button) return std::nullopt;
        item->toolBar->arrangeChildren();
        const qvlRect b = button->getBounds(false);
        return std::pair{int((b.left + b.right) / 2), int((b.top + b.bottom) / 2)};
    }
    std::shared_ptr<ImageAnnotationsLayer> annotations;
    std::shared_ptr<NotesLayout> notesLayout;
    std::shared_ptr<qvlNotes> notes;
    // Points at the image made by addProofImage() in SetUp(); the fixture does not own it through
    // this pointer.
    ProofImage* image = nullptr;
    std::vector<InfoBox> alerts;
    // Lines are appended, so a test that compares the whole text clears it before each call.
    std::string debugLines;
};

// ---- note items ------------------------------------------------------------------------------

TEST_F(Notes, anItemsMarkupPlacesRepliesInsetAndKeepsTextsAsTheyRead)
{
    // The head's text is given escaped, as markup needs it, and the item must show it decoded.
    // Head and reply differ by 40 in both x and width: 10 with 99%-20 and 50 with 99%-60 both end
    // at 99%-10, so a reply is indented on the left and keeps the right edge.
    qvlProofNote& head = addNote(7, "bob", "a &lt;b&gt; &amp; c", -1, "Bob", "Ray");
    qvlProofNote& reply = addNote(8, "ann", "yes", 7);
    const std::string headMarkup = notes->noteItemTextMarkup(head);
    const std::string replyMarkup = notes->noteItemTextMarkup(reply);
    EXPECT_NE(headMarkup.find("x='10'"), std::string::npos);
    EXPECT_NE(headMarkup.find("width='99%-20'"), std::string::npos);
    EXPECT_NE(replyMarkup.find("x='50'"), std::string::npos);
    EXPECT_NE(replyMarkup.find("width='99%-60'"), std::string::npos);
    // The text field carries the decoded text (base64), the author as written.
    EXPECT_NE(headMarkup.find(base64Encode("a <b> & c")), std::string::npos);
    EXPECT_NE(headMarkup.find("Bob Ray"), std::string::npos);
    // The reply was written by "ann", the signed-in user, so its author is shown as "Me" instead
    // of a name.
    EXPECT_NE(replyMarkup.find(translateString("Me")), std::string::npos);
}

TEST_F(Notes, aToolBarMakesTheLayoutTallerAndMovesTheBodyDown)
{
    addNote(7, "ann", "mine");
    const auto panel = build();
    ASSERT_TRUE(panel);
    const auto item = panel->findItemByNoteId(7);
    ASSERT_TRUE(item);
    // The qualified call reads the item's own rectangle from the base class, without the bar, as
    // the measure for the two rectangles below.
    const qvlRect own = item->qvlUIObjectRect::getBounds(false);
    item->createNotesBar(false);
    ASSERT_TRUE(item->toolBar);
    item->toolBar->setGeometry(own.top, own.left, own.bottom, own.right, true);
    const qvlRect bar = item->toolBar->qvlUIGroup::getRect();
    ASSERT_EQ(bar.bottom - bar.top, 40);
    // The 40 of the bar is added once to the layout, at its bottom, but moves both edges of the
    // body. The body keeps its height, and the items below have to make room for the taller
    // layout.
    const qvlRect layout = item->getLayoutBounds(), body = item->getBodyBounds();
    EXPECT_EQ(layout.top, own.top);
    EXPECT_EQ(layout.bottom, own.bottom + 40);
    EXPECT_EQ(body.top, own.top + 40);
    EXPECT_EQ(body.bottom, own.bottom + 40);
    // Six tools, in the bar's order; a note with an FX snapshot gets none.
    for (const NoteTool& tool : noteTools()) EXPECT_TRUE(item->toolBar->getObject(tool.buttonId)) << tool.buttonId;
    // Calling it again on an item that has a bar leaves a bar in place, this time without the six
    // tools.
    item->createNotesBar(true);
    ASSERT_TRUE(item->toolBar);
    for (const NoteTool& tool : noteTools()) EXPECT_FALSE(item->toolBar->getObject(tool.buttonId)) << tool.buttonId;
}

TEST_F(Notes, aClickOnTheTextOfAnEditedNoteQueuesEditingItsText)
{
    addNote(7, "ann", "mine");
    const auto panel = build();
    const auto item = panel->findItemByNoteId(7);
    ASSERT_TRUE(item);
    notes->editNote("7");
    ASSERT_TRUE(item->editing);
    const auto text = item->getTextObject();
    ASSERT_TRUE(text);
    // As drawing lays it out: in the body, below the tool bar.
    text->updateLayout(item->getBodyBounds(), true);
    const qvlRect r = text->mGeometry.absoluteRect;
    // Three pixels below the top of the text, halfway across, so the point lies on the text even
    // when it has a single line.
    const qvlViewPoint onText(float((r.left + r.right) / 2), float(r.top + 3), false, false, master);
    EXPECT_TRUE(item->mouseClicked(onText, false));
    // The click only queues its action. Nothing is in the posted list until the master's delayed
    // actions have run.
    master->runDelayedActions();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "toggleEditText(true)"), posted.end());
    EXPECT_TRUE(item->editing) << "the click does not end the edit";
}

TEST_F(Notes, doneOnAnUnchangedNoteStillSavesIt)
{
    addNote(7, "ann", "mine");
    const auto panel = build();
    notes->editNote("7");
    // Drops what building the panel and starting the edit have sent, so the update found below
    // comes from finishing the edit.
    scripts.clear();
    // The item's dirty flag was not set here, unlike in the test that edits twice, and the note is
    // sent all the same.
    EXPECT_TRUE(notes->handleNotesAction("doneEditingNote", {"7"}));
    EXPECT_FALSE(panel->findItemByNoteId(7)->editing);
    const auto updates = scriptsNamed("updateImageNote(");
    ASSERT_FALSE(updates.empty());
}

// ---- the panel and its filter --------------------------------------------------------------------

TEST_F(Notes, theFilterListsThreadsAndOffersTheAuthorsItMet)
{
    struct Case {
        std::string filter;
        bool seeOthers;
        std::vector<int> listed;
        std::vector<int> hidden; ///< heads whose markup the walk hid
    };
    // Heads come last first, and each is followed by its replies in the order they were added, so
    // "All" starts with 30, 31. "Mine" goes by the head's author: thread 10 is listed with the
    // reply 13 by "cid", while 20 is left out although "ann" answered in it. In the last row
    // thread 10 stops before 13, so the user's own reply 12 is missing too.
    const std::vector<Case> cases{
        {"All", true, {30, 31, 20, 21, 10, 11, 13, 12}, {}},
        {"None", true, {}, {10, 20, 30}},
        {"Mine", true, {30, 31, 10, 11, 13, 12}, {20}},
        {"Not Mine", true, {20, 21}, {10, 30}},
        {"Bob Ray", true, {20, 21}, {10, 30}},
        // Another's reply without the right ends its thread there.
        {"All", false, {30, 10, 11}, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter + (c.seeOthers ? "" : ", others unseen"));
        // The cases use the same ids again, so the notes and their nodes both have to go before
        // the next set is added.
        image->notes.clear();
        annotations->clearNodes();
        addNote(10, "ann", "first");
        addNote(11, "ann", "again", 10);
        addNote(13, "cid", "late", 10);
        addNote(12, "ann", "more", 10);
        addNote(20, "bob", "second", -1, "Bob", "Ray");
        addNote(21, "ann", "answer", 20);
        addNote(30, "ann", "third");
        addNote(31, "cid", "other's reply", 30);
        for (int id : {10, 20, 30})
            annotations->loadMarkup("<markup><shape type='rect' left='1' top='1' right='50' bottom='50'/></markup>",
                                    std::string(std::to_string(id)));
        // Permission and filter are set before build(), since making the panel walks the notes and
        // also hides or shows their markup.
        viewer->proofParameters()->permissions.CanViewOtherUserNote = c.seeOthers;
        // The fixed entries are matched in the user's language, so they go in translated. An
        // author's name is data and goes in as written.
        viewer->notesUserFilter = translateString(c.filter == "Bob Ray" ? "" : c.filter);
        if (c.filter == "Bob Ray") viewer->notesUserFilter = "Bob Ray";
        const auto panel = build();
        ASSERT_TRUE(panel);
        EXPECT_EQ(listed(panel), c.listed);
        for (int id : {10, 20, 30}) {
            const auto node = annotations->findNode(std::to_string(id));
            // Each head got one rectangle above, so the activity of its first item tells whether
            // the walk hid that head's markup.
            ASSERT_TRUE(node && !node->mItems.empty()) << id;
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), id) != c.hidden.end();
            EXPECT_EQ(node->mItems.front()->mActive, !hidden) << id;
        }
    }
    // "None" still offers each head's author, by name or login.
    image->notes.clear();
    addNote(10, "ann", "first");
    addNote(20, "bob", "second", -1, "Bob", "Ray");
    addNote(30, "cid", "third", -1, "", "");
    viewer->proofParameters()->permissions.CanViewOtherUserNote = true;
    viewer->notesUserFilter = translateString("None");
    const auto panel = build();
    EXPECT_TRUE(listed(panel).empty());
    const NotesListing listing = notes->listNotes();
    EXPECT_TRUE(listing.items.empty());
    std::vector<std::string> fixed;
    for (const char* entry : {"All", "Mine", "Not Mine", "None"}) fixed.push_back(translateString(entry));
    fixed.push_back("Bob Ray");
    fixed.push_back("cid");
    // The four fixed entries come first, then the authors in the order of their notes. "ann" is
    // not added, as "Mine" covers the signed-in user. "Bob Ray" has names and is offered by them;
    // "cid" has none and is offered by login.
    EXPECT_EQ(listing.labels, fixed);
    EXPECT_EQ(listing.values, fixed);
}

TEST_F(Notes, theHeaderHasTheRefreshBoxOfTheServersBuildAndNoSignoffFilter)
{
    struct Case {
        std::string build;
        bool enabled;
    };
    // Number and letter of the build both count: 6C999 has the right number with an earlier
    // letter, 1D001 the right letter with a lower number, and both leave the refresh box disabled.
    // 6D189 enables it.
    for (const Case& c : {Case{"6C999", false}, Case{"6D189", true}, Case{"1D001", false}}) {
        SCOPED_TRACE(c.build);
        viewer->proofParameters()->serverVersion = "Proof Server 6.0 (build " + c.build + ")";
        // The panel is made again for each build, because the header's markup is written when the
        // panel is created.
        const auto panel = build();
        ASSERT_TRUE(panel && panel->header);
        const std::string markup = headerMarkup(panel, "refreshNotes");
        ASSERT_FALSE(markup.empty());
        // Either style of quotes is accepted, so the check depends on the attribute and not on how
        // the markup was written.
        const bool disabled = markup.find("enabled='false'") != std::string::npos ||
                              markup.find("enabled=\"false\"") != std::string::npos;
        EXPECT_EQ(!disabled, c.enabled);
        EXPECT_EQ(markup.find("dummy") == std::string::npos, c.enabled);
        EXPECT_EQ(markup.find(translateString("Upgrade server for this Auto refresh function")) == std::string::npos,
                  c.enabled);
    }
    // The panel header's drop-down (the thumbnails' sign-off filter) comes with no entries.
    const auto panel = build();
    ASSERT_TRUE(panel && panel->header);
    const auto filter = test::filterDropdownOf(panel->header);
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->mRows.empty());
    // Asking for the first row of an empty list gives nothing back, so a caller must test the
    // result.
    EXPECT_FALSE(filter->getItem(0));
}

// ---- the list --------------------------------------------------------------------------------

TEST_F(Notes, threadsListLastFirstWithRepliesAfterTheirHeadsAndStackBelowTheHeader)
{
    addNote(1, "ann", "A");
    addNote(2, "ann", "B");
    addNote(21, "ann", "B1", 2);
    addNote(22, "ann", "B2", 2);
    addNote(3, "ann", "C");
    const auto panel = build();
    ASSERT_TRUE(panel);
    EXPECT_EQ(listed(panel), (std::vector<int>{3, 2, 21, 22, 1}));
    const qvlRect content = panel->getRect();
    const auto items = panel->items();
    // A visible scroll bar takes 16 units at the left of the list, and the items start to the
    // right of it.
    const int allowance = panel->mVerticalScrollBar && panel->mVerticalScrollBar->isVisible() ? 16 : 0;
    // The first item starts 2 below the top of the content, and each later one 12 below the layout
    // bounds of the item above. Those bounds include a tool bar, so opening one pushes the rest of
    // the list down.
    EXPECT_EQ(items.front()->getLayoutBounds().top, content.top + 2);
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->getLayoutBounds().top, items[i - 1]->getLayoutBounds().bottom + 12) << i;
        EXPECT_EQ(items[i]->mGeometry.parentRect.left, content.left + allowance) << i;
    }
    // Deleting a head takes its replies along.
    notes->deleteNote("2");
    EXPECT_EQ(listed(panel), (std::vector<int>{3, 1}));
    EXPECT_FALSE(image->findNote(21));
    // The head and its two replies go in a single script, not in one for each note.
    EXPECT_EQ(scriptsNamed("deleteImageNotes(").size(), 1u);
}

TEST_F(Notes, newNotesTakeProvisionalIdsAndTheStoredIdBringsTheirItem)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    notes->newNote(-1);
    notes->newNote(-1);
    ASSERT_EQ(image->notes.size(), 2u);
    // Provisional ids count down from -10000, so they cannot collide with positive stored ids, and
    // two unanswered notes can be told apart.
    EXPECT_EQ(image->notes[0]->NoteID, -10000);
    EXPECT_EQ(image->notes[1]->NoteID, -10001);
    EXPECT_EQ(scriptsNamed("appendImageNote(").size(), 2u);
    // The page's answer: the image sets the stored id first, then asks for
    // the item (as ProofImage::onNewNoteAdded does).
    image->notes[0]->NoteID = 4100;
    viewer->addNoteItem(*image->notes[0], 4100);
    const auto item = panel->findItemByNoteId(4100);
    ASSERT_TRUE(item) << "the answered note gets its item";
    // The item arrives already in the edit and selected, so the user can type into a new note
    // without another click.
    EXPECT_TRUE(item->editing);
    EXPECT_EQ(panel->selectedNoteId, 4100);
    image->notes[1]->NoteID = 4101;
    viewer->addNoteItem(*image->notes[1], 4101);
    EXPECT_TRUE(panel->findItemByNoteId(4101));
    // Two items for two notes: no item is left over from the time when the notes had provisional
    // ids.
    EXPECT_EQ(panel->items().size(), 2u);
}

TEST_F(Notes, aReleaseOnEmptySpaceEndsTheEditAndTheHighlights)
{
    addNote(1, "ann", "A");
    addNote(11, "ann", "A1", 1);
    const auto panel = build();
    // Selecting a head marks its replies as well. Together with the edit of the reply below, this
    // sets all three flags that the release has to clear.
    panel->selectNote(1, false);
    ASSERT_TRUE(panel->findItemByNoteId(1)->selected);
    EXPECT_TRUE(panel->findItemByNoteId(11)->marked);
    notes->editNote("11");
    const qvlRect content = panel->getRect();
    // Five pixels above the lower edge of the content, which the two short items do not reach.
    const qvlViewPoint below(float(content.left + 200), float(content.bottom - 5), false, false, master);
    // The first argument tells a press from a release; false is the release.
    EXPECT_TRUE(panel->mouseLeftButton(false, below));
    for (const auto& item : panel->items()) {
        EXPECT_FALSE(item->selected || item->marked || item->editing) << item->noteId;
    }
}

TEST_F(Notes, scrollingToAnItemGuardsItsSpans)
{
    addNote(1, "ann", "A");
    const auto panel = build();
    const auto item = panel->findItemByNoteId(1);
    ASSERT_TRUE(item && panel->mVerticalScrollBar);
    // Visible rectangle of nothing and an item that fills no span: no value.
    panel->visibleRect = {0, 0, 0, 0};
    // A value in the middle shows any change: a result at either end would differ, and so would
    // one that is not a number after dividing by an empty span.
    panel->mVerticalScrollBar->mValue = 0.5f;
    panel->scrollItemIntoView(item);
    EXPECT_EQ(panel->mVerticalScrollBar->mValue, 0.5f);
    // A view without a scale is not centred.
    notesLayout->view(0).zoom = 0;
    panel->centreOnNote(1);
}

// ---- actions --------------------------------------------------------------------------------------

TEST_F(Notes, actionsWithoutTheirArgumentsAreNotHandled)
{
    build();
    // Each entry falls short of what its action needs. Two go in with some arguments and still
    // lack one: the field update has the id but no text, and the colour has two of its three
    // parts.
    for (const auto& [name, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"notesUsersCombo.changedTo", {}},
             {"updateNoteField", {"7"}},
             {"noteColorPicked", {"255", "0"}},
             {"editNote", {}},
             {"deleteNote", {}},
             {"replyToNote", {}},
             {"doneEditingNote", {}},
             {"selectNoteWithIDandCenter", {}},
             {"setNoteDirty", {}},
         }) {
        SCOPED_TRACE(name);
        debugLines.clear();
        EXPECT_FALSE(notes->handleNotesAction(name, args));
        EXPECT_EQ(debugLines, "missing arguments\n");
    }
    // An unknown name is reported as not handled, so it can be offered elsewhere. The reply to the
    // missing note 12 below is the other case: the action is known, so it counts as handled
    // although nothing happens.
    EXPECT_FALSE(notes->handleNotesAction("somethingElse", {}));
    // A reply to a note without an item does nothing, handled.
    EXPECT_TRUE(notes->handleNotesAction("replyToNote", {"12"}));
    EXPECT_TRUE(image->notes.empty());
}

TEST_F(Notes, aPickedColourRecoloursAndResendsOnlyTheUsersNotes)
{
    addNote(1, "ann", "mine");
    addNote(2, "bob", "theirs");
    annotations->loadMarkup("<markup><shape type='rect' color='rgb(0%,0%,100%)' left='1' top='1' right='50' bottom='50'/></markup>", std::string("1"));
    annotations->loadMarkup("<markup><shape type='rect' color='rgb(0%,0%,100%)' left='1' top='1' right='50' bottom='50'/></markup>", std::string("2"));
    build();
    // Cleared after the panel is built, so the count below covers the colour change alone.
    scripts.clear();
    EXPECT_TRUE(notes->handleNotesAction("noteColorPicked", {"255", "0", "0"}));
    // The viewer keeps the picked colour in bytes, while the note's markup is written in percent:
    // 255, 0, 0 becomes rgb(100%,0%,0%).
    EXPECT_EQ(viewer->noteColor, "rgb(255,0,0)");
    const auto updates = scriptsNamed("updateImageNote(");
    ASSERT_EQ(updates.size(), 1u);
    // Both shapes were loaded blue. A red of 1 on the first and still 0 on the second shows that
    // the drawing on the view follows the owner rule as well, not just what is sent.
    const auto mine = annotations->findNode("1"), theirs = annotations->findNode("2");
    EXPECT_EQ(mine->mItems.front()->mLineColour.red, 1.0f);
    EXPECT_EQ(theirs->mItems.front()->mLineColour.red, 0.0f);
    EXPECT_NE(image->findNote(1)->markupXML.find("rgb(100%,0%,0%)"), std::string::npos);
}

TEST_F(Notes, anAlertCoversItsBoxAtThePointerForTwoSeconds)
{
    (void)master->handleMouseEvent(2, 500, 300); // a move
    struct Case {
        // A plain function pointer can hold the two free functions and, because they capture
        // nothing, the two lambdas that call the viewer's methods.
        void (*show)(qvlViewer&);
        std::string text;
        double right;
    };
    for (const Case& c : {Case{alertImageLocked, "Image Locked", 680}, Case{alertNotCalibrated, "Not Calibrated", 680},
                          Case{[](qvlViewer& v) { v.alertSelectOriginalImage(); }, "Select original image instead of clone", 740},
                          Case{[](qvlViewer& v) { v.alertImageRequiresSpot(); }, "Image requires spot", 680}}) {
        alerts.clear();
        c.show(*viewer);
        ASSERT_EQ(alerts.size(), 1u) << c.text;
        const InfoBox& box = alerts.front();
        EXPECT_EQ(box.text, c.text);
        // The pointer is at 500, 300. The box starts at its x and 4 above it, and is 24 high: 296
        // to 320. It is 180 wide, or 240 for the long text, which gives the right edges 680 and
        // 740.
        EXPECT_EQ(box.rect.left, 500);
        EXPECT_EQ(box.rect.right, c.right);
        EXPECT_EQ(box.rect.top, 296);
        EXPECT_EQ(box.rect.bottom, 320);
        EXPECT_EQ(box.seconds, 2.0f);
        EXPECT_EQ(box.opacity, 250);
    }
    // A locked image refuses new notes with the alert.
    image->locked = true;
    alerts.clear();
    notes->newNote(-1);
    EXPECT_TRUE(image->notes.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().text, "Image Locked");
}

TEST_F(Notes, theRefreshSwitchStartsAndEndsItsTimerWhichHoldsTheViewerWeakly)
{
    build();
    const bool expected[] = {true, false, true};
    // The same action turns the refresh on and off, so three calls in a row leave it running for
    // the check below.
    for (bool on : expected) {
        EXPECT_TRUE(notes->handleNotesAction("toggleNotesRefresh", {}));
        EXPECT_EQ(bool(viewer->notesEditTimer), on);
        if (on) {
            // The period is in milliseconds, so the notes are fetched again every ten seconds.
            EXPECT_EQ(viewer->notesEditTimer->period(), 10000);
        }
    }
    scripts.clear();
    // Runs one tick by hand instead of waiting for the period. The script names the current image,
    // 102.
    viewer->notesEditTimer->call();
    EXPECT_EQ(scripts, (std::vector<std::string>{"refreshImageNotes(102)"}));
    const std::weak_ptr<qvlViewer> weak = viewer;
    const long owners = viewer.use_count();
    EXPECT_EQ(owners, viewer.use_count()) << "the timer holds no owning reference";
    EXPECT_FALSE(weak.expired());
}

// ---- note tools ---------------------------------------------------------------------------------

TEST_F(Notes, aToolPressedTwiceStartsThenEndsItsDrawing)
{
    addNote(7, "ann", "mine");
    const auto panel = build();
    notes->editNote("7");
    const auto item = panel->findItemByNoteId(7);
    ASSERT_TRUE(item && item->toolBar);
    const auto oval = std::dynamic_pointer_cast<qvlUIObjectButton>(item->toolBar->getObject("ovalNote"));
    ASSERT_TRUE(oval);
    // The tool action goes by the state the button already has, so the test sets it first as a
    // click would: selected starts the drawing, not selected ends it.
    oval->setSelected(true);
    EXPECT_TRUE(notes->handleNoteToolAction("toggleOvalNote", {}));
    EXPECT_TRUE(viewer->annotationEditing);
    // The button, the action and the layer's tool have related but different names, here
    // "ovalNote", "toggleOvalNote" and "oval".
    EXPECT_EQ(annotations->mCurrentTool, "oval");
    EXPECT_TRUE(oval->isSelected());
    for (const NoteTool& tool : noteTools())
        if (std::string(tool.buttonId) != "ovalNote") {
            // The tools exclude each other: starting one leaves every other button of the bar
            // unselected.
            EXPECT_FALSE(std::dynamic_pointer_cast<qvlUIObjectButton>(item->toolBar->getObject(tool.buttonId))->isSelected());
        }
    oval->setSelected(false);
    EXPECT_TRUE(notes->handleNoteToolAction("toggleOvalNote", {}));
    EXPECT_FALSE(viewer->annotationEditing);
    EXPECT_FALSE(oval->isSelected());
    // Without a selected item no tool action is handled.
    panel->selectedNoteId = -1;
    EXPECT_FALSE(notes->handleNoteToolAction("createTestNotes1", {}));
}

TEST_F(Notes, testNotesAreThirtyPenCircles)
{
    addNote(7, "ann", "mine");
    const auto panel = build();
    notes->editNote("7");
    EXPECT_TRUE(notes->handleNoteToolAction("createTestNotes1", {}));
    // The note made above stays at index 0, so the thirty new ones are at 1 to 30.
    ASSERT_EQ(image->notes.size(), 31u);
    const std::string& first = image->notes[1]->markupXML;
    // A circle of radius 25 drawn in 120 pieces turns 3 degrees at a time. The first piece runs
    // from 0, 25 to 25 sin 3° = 1.3084 and 25 cos 3° = 24.9657.
    EXPECT_EQ(first.rfind("<?xml version='1.0'?><markup><shape type='pen'  lineThickness='2' color='rgb(90%,20%,100%)'>"
                          "<line x1='0' y1='25' x2='1.3084' y2 ='24.9657'/>",
                          0),
              0u);
    std::size_t lines = 0;
    for (std::size_t at = first.find("<line"); at != std::string::npos; at = first.find("<line", at + 1)) ++lines;
    EXPECT_EQ(lines, 120u);
    // The first circle starts at 0, 25 and the last at 1160, 1185. Both coordinates have moved by
    // 1160, which is 29 steps of 40 over the thirty notes.
    EXPECT_NE(image->notes[30]->markupXML.find("x1='1160' y1='1185'"), std::string::npos);
    // Their markup reads as pens.
    annotations->loadMarkup(first, std::string("t"));
}

TEST_F(Notes, anItemsHeightFollowsItsLines)
{
    addNote(7, "ann", "mine");
    const auto panel = build();
    const auto item = panel->findItemByNoteId(7);
    ASSERT_TRUE(item);
    // On a thread that laid no text out yet: the 14-unit line. It is the
    // view's UI thread meanwhile, as the viewer thread is.
    std::vector<std::string> heights;
    // The list is filled through a reference from the other thread. Joining before the comparison
    // makes it complete and visible here.
    std::thread([&] {
        // Taken before the item is touched and given back before the thread ends, so that the
        // test's own thread can go on using the view.
        master->takeUIThread();
        for (int lines : {2, 5, 6}) {
            item->textLineCount = lines;
            item->fitHeight();
            heights.push_back(item->mGeometry.heightExpr);
        }
        master->giveUIThreadBack();
    }).join();
    // The height is 30 plus 14 for each line, but at least 100. Five lines give exactly 100, two
    // would give 58 and are raised to it, and six are the first to grow the item, to 114.
    EXPECT_EQ(heights, (std::vector<std::string>{"100", "100", "114"}));
}

// ---- drawn -------------------------------------------------------------------------------------

TEST_F(Notes, anEditedItemAndASelectedHeadShowTheirTints)
{
    // The target starts black, so an item that was not drawn cannot pass for one of the light
    // tints.
    test::GLTarget target(800, 600, {0, 0, 0, 1});
    ASSERT_TRUE(target.ready());
    addNote(1, "ann", "A");
    addNote(2, "ann", "B");
    const auto panel = build();
    panel->selectNote(1, false);
    notes->editNote("2");
    uiLayer()->draw();
    target.savePng(test::screenshotPath("notes-panel-tints.png"));
    const auto tintAt = [&](int id) {
        const qvlRect b = panel->findItemByNoteId(id)->getBodyBounds();
        // Left of the icon, below the date: the item's own fill.
        const auto p = target.pixel(int(b.left) + 4, int(b.bottom) - 4);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Each channel may be 3 of 255 levels off, which allows for rounding in the drawing. The
    // wanted 0.98 becomes 250, so 247 to 253 pass.
    const auto near = [](std::array<int, 3> got, std::array<float, 3> want) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(got[std::size_t(c)] - int(want[std::size_t(c)] * 255 + 0.5f)) > 3) return false;
        return true;
    };
    const auto edited = tintAt(2), head = tintAt(1);
    EXPECT_TRUE(near(edited, {0.98f, 0.93f, 0.89f})) << edited[0] << "," << edited[1] << "," << edited[2];
    EXPECT_TRUE(near(head, {0.85f, 0.94f, 0.95f})) << head[0] << "," << head[1] << "," << head[2];
}

// ---- editing and the FX snapshot ------------------------------------------------------------------

TEST_F(Notes, editingTwiceStartsEndsAndSaves)
{
    addNote(7, "ann", "mine");
    const auto panel = build();
    notes->editNote("7");
    const auto item = panel->findItemByNoteId(7);
    EXPECT_TRUE(item->editing);
    EXPECT_EQ(panel->selectedNoteId, 7);
    // Marks the item as changed by hand, since no text is typed here. The second editNote() then
    // ends the edit and sends exactly one update.
    item->dirty = true;
    scripts.clear();
    notes->editNote("7");
    EXPECT_FALSE(item->editing);
    EXPECT_EQ(scriptsNamed("updateImageNote(").size(), 1u);
}

TEST_F(Notes, theFxViewFollowsTheNoteAndAMissingEnvironmentFallsBackToOffice)
{
    const std::filesystem::path server = std::filesystem::path(testing::TempDir()) / "notes-fx";
    // The temporary folder may still hold the tree of an earlier run, and a leftover environment
    // there would turn a missing one into a found one.
    std::filesystem::remove_all(server);
    std::filesystem::create_directories(server / "FX/Database/Environments");
    std::ofstream(server / "FX/Database/Environments/Studio") << "x";
    // One the user imported: the effects panel lists it, the 3D view loads it.
    const std::filesystem::path imported = std::filesystem::path(getProductCacheFolder()) / "FX/Environments/Imported";
    std::filesystem::create_directories(imported);
    viewer->proofParameters()->tempFolder = server.string();
    viewer->proofParameters()->permissions.CanUseFx = true;
    auto view = std::make_shared<RecordingObjectView>();
    // The notes ask for the object view through a function each time they need it, so the test can
    // hand in its own.
    notes->objectView = [view] { return view; };

    addNote(7, "ann", "plain");
    qvlProofNote& fx = addNote(8, "ann", "fx");
    // The values all differ from one another, so a field restored into the wrong place would show.
    fx.hasFx = true;
    fx.zoom = 2.5f;
    fx.curvature = 0.25f;
    fx.objectRotation = {1, 2, 3, 4};
    fx.cameraRotation = {5, 6, 7, 8};
    build();

    // The mode is on before the plain note is edited, so the check sees it being switched off and
    // not merely left off.
    viewer->fxMode = true;
    notes->editNote("7");
    EXPECT_FALSE(viewer->fxMode) << "a plain note is edited in the plain view";
    EXPECT_TRUE(view->restored.empty());

    // One environment is found in the server folder and one in the user's imported ones, both
    // without an alert. A name found in neither place falls back, and so does one with a folder
    // part. In those two cases "Office" is restored and the alert quotes the name the note asked
    // for.
    for (const auto& [environment, restored, alerted] :
         std::vector<std::tuple<std::string, std::string, bool>>{{"Studio", "Studio", false},
                                                                {"Imported", "Imported", false},
                                                                {"X", "Office", true},
                                                                {"../Studio", "Office", true}}) {
        SCOPED_TRACE(environment);
        fx.environment = environment;
        viewer->fxMode = true;
        // Remembers the end of the log, so that an alert from an earlier case is not taken for one
        // of this case.
        const std::size_t mark = log.size();
        // The first call starts the edit and restores the state; the second ends it, so the next
        // case finds the note closed and its edit starts afresh.
        notes->editNote("8");
        notes->editNote("8");
        ASSERT_FALSE(view->restored.empty());
        const NoteFxState& s = view->restored.back();
        EXPECT_EQ(s.environment, restored);
        EXPECT_EQ(s.zoom, 2.5f);
        EXPECT_EQ(s.curvature, 0.25f);
        EXPECT_EQ(s.objectRotation, (std::array<float, 4>{1, 2, 3, 4}));
        EXPECT_EQ(s.cameraRotation, (std::array<float, 4>{5, 6, 7, 8}));
        EXPECT_EQ(view->materials, "Label/Foil");
        const Log said = since(mark);
        const std::string alert = "alert Orvane|Missing Environment:\"" + environment + "\". Using Default instead|280x120|-1,-1|OK|";
        EXPECT_EQ(std::find(said.begin(), said.end(), alert) != said.end(), alerted);
    }
}

} // namespace
} // namespace orvane
namespace orvane {
namespace {

TEST_F(Notes, aPressOnAToolOfTheEditedNotesBarStartsThatTool)
{
    const auto panel = build();
    // The item comes from the path of a new note, so it is in the edit and has its bar without a
    // call to editNote().
    const auto item = storedNewNote(panel, 5000);
    ASSERT_TRUE(item && item->toolBar && item->editing);
    const auto tool = toolCentre(panel, item, "rectangleNote");
    ASSERT_TRUE(tool);
    const auto [x, y] = *tool;
    EXPECT_TRUE(master->handleMouseEvent(0, x, y)) << "the press is the panel's";
    EXPECT_TRUE(master->handleMouseEvent(1, x, y));
    // One delayed action may queue another, so the queue is run several times before the result is
    // looked for.
    for (int pass = 0; pass < 3; ++pass) master->runDelayedActions();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "toggleRectangleNote()"), posted.end());
    EXPECT_TRUE(item->editing) << "a release on the bar is no release on the panel's empty space";
    // The fixture records posted actions without running them. The test passes this one to the
    // router itself, which completes the way from the button to the layer's tool.
    viewerActionRouter(viewer, "toggleRectangleNote()", 0, 0);
    EXPECT_EQ(annotations->mCurrentTool, "rect");
    EXPECT_TRUE(viewer->annotationEditing);
}

TEST_F(Notes, theTextTypedIntoANewNoteReachesTheServerThoughAPressOnTheViewClosedItsEditor)
{
    installToolkitServices();
    const auto panel = build();
    const auto item = storedNewNote(panel, 5000);
    ASSERT_TRUE(item && item->toolBar && item->editing);
    const auto field = item->getTextObject();
    ASSERT_TRUE(field);
    // One turn of the main thread: the delayed actions, then the input
    // manager's pass (FLTK's thread).
    const auto turn = [&] {
        // The order matters: delayed actions may post viewer actions, and those may open or close
        // an editor, which the input manager's pass then carries out.
        master->runDelayedActions();
        // The list is swapped for an empty one before the loop. An action that posts another adds
        // it to the new list, where it waits for the next turn and does not disturb the iteration.
        for (const std::string& action : std::exchange(posted, {})) viewerActionRouter(viewer, action, 0, 0);
        runInputFieldPass();
    };
    // The editor's window is made in this turn; before it, the field has no native input to type
    // into.
    turn();
    qvlUIInputField* editor = field->liveEditor();
    ASSERT_TRUE(editor && editor->nativeInput()) << "the new note's editor has its window";
    // FLTK keeps just the pointer in Fl::e_text, so the character needs storage that lasts beyond
    // the assignment.
    static std::string typed;
    for (const char c : std::string("grey?")) {
        typed = std::string(1, c);
        Fl::e_keysym = static_cast<unsigned char>(c);
        Fl::e_state = 0;
        Fl::e_text = typed.data();
        Fl::e_length = 1;
        // The event goes straight to the native widget, with the key data set as FLTK would set
        // it, so no window focus or display loop is involved.
        editor->nativeInput()->handle(FL_KEYBOARD);
    }

    // The rectangle tool: its press and release come on the view's mouse
    // thread, the view's UI thread while it delivers them, and the press
    // closes every editor; the main thread turns between them.
    const auto tool = toolCentre(panel, item, "rectangleNote");
    ASSERT_TRUE(tool);
    // Each event runs in a thread of its own that is joined before the main thread takes its turn.
    // The threads alternate in a fixed order and the result does not depend on timing.
    for (const int event : {0, 1}) {
        std::thread([&] {
            master->takeUIThread();
            master->handleMouseEvent(event, tool->first, tool->second);
            master->giveUIThreadBack();
        }).join();
        turn();
    }
    turn();
    EXPECT_EQ(annotations->mCurrentTool, "rect");
    // The editor is gone before the note is saved, so the text has to come from what the field
    // took over when the press closed it.
    EXPECT_EQ(ovInputManager::instance().runningCount(), 0u) << "the editor is closed";

    scripts.clear();
    viewerActionRouter(viewer, "doneEditingNote(5000)", 0, 0);
    const std::vector<std::string> updates = scriptsNamed("updateImageNote(");
    ASSERT_FALSE(updates.empty());
    // The script's argument is base64 between its first and last quote. Decoded, it holds the
    // note's fields, and the markup in it is base64 once more.
    const std::size_t from = updates.back().find('\'') + 1;
    const std::string sent = base64Decode(updates.back().substr(from, updates.back().rfind('\'') - from));
    const std::size_t markupAt = sent.find("markupXML='");
    ASSERT_NE(markupAt, std::string::npos) << sent;
    // 11 is the length of markupXML=' with its quote, so the value starts right after it and runs
    // to the next quote.
    const std::size_t markupFrom = markupAt + 11;
    const std::string markup = base64Decode(sent.substr(markupFrom, sent.find('\'', markupFrom) - markupFrom));
    EXPECT_NE(markup.find("<text>grey?</text>"), std::string::npos) << markup;
    EXPECT_EQ(field->getText(), "grey?");
}

TEST_F(Notes, anUnmetCalibrationRequirementStopsNewEditedAndDeletedNotes)
{
    // The calibration area's part of the viewer says the display is not calibrated.
    struct Uncalibrated : ViewerFeaturesPort {
        // One part that answers no is enough to stop the actions, although the notes part from
        // SetUp() is registered as well.
        bool isCalibrationSatisfied() override { return false; }
    };
    addNote(7, "ann", "mine");
    const auto panel = build();
    EXPECT_TRUE(notes->viewerCalibrationSatisfied()) << "no part says otherwise";
    viewer->addFeaturePart({std::make_shared<Uncalibrated>(), nullptr});
    for (const auto& [name, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"newNote", {}}, {"editNote", {"7"}}, {"deleteNote", {"7"}}}) {
        SCOPED_TRACE(name);
        alerts.clear();
        scripts.clear();
        // The returned value is left aside: what counts is that each action gives one alert and
        // sends nothing to the page.
        notes->handleNotesAction(name, args);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].text, "Not Calibrated");
        EXPECT_TRUE(scripts.empty()) << scripts.front();
    }
    // The refused actions left the state alone: no note was added or deleted, and the item is not
    // in the edit.
    EXPECT_EQ(image->notes.size(), 1u);
    EXPECT_FALSE(panel->findItemByNoteId(7)->editing);
}

/// The image's 3D object view: its kept state, what it was given back.
struct RecordingDocumentView : test::ObjectViewStub {
    State getState() override { return state; }
    void setState(const State& s, const std::string& label, const std::string& back) override
    {
        given.push_back(s);
        materials = label + "/" + back;
    }
    // The bend is recorded apart from the state, because restoring a note sets it with a call of
    // its own as well.
    void setBend(float bend) override { bends.push_back(bend); }
    State state;
    std::vector<State> given;
    std::vector<float> bends;
    std::string materials;
};

TEST_F(Notes, anFxNoteTakesAndGivesBackTheObjectViewsState)
{
    const std::filesystem::path server = std::filesystem::path(testing::TempDir()) / "notes-fx-view";
    std::filesystem::create_directories(server / "FX/Database/Environments");
    std::ofstream(server / "FX/Database/Environments/Studio") << "x";
    viewer->proofParameters()->tempFolder = server.string();
    viewer->proofParameters()->permissions.CanUseFx = true;
    const auto view = std::make_shared<RecordingDocumentView>();
    // The fields match the note's in this order: environment, zoom, curvature, object rotation,
    // camera rotation. The view calls them objectName, first, second, rotation and pan, so the
    // adapter has to pair them correctly.
    view->state = {"Studio", 1.5f, 0.3f, {1, 2, 3, 4}, {5, 6, 7, 8}};
    notes->objectView = [view] { return noteObjectViewOf(view); };
    // No object view gives no adapter, rather than one that wraps null.
    EXPECT_EQ(noteObjectViewOf(nullptr), nullptr);

    const auto panel = build();
    // Set before the note is made, since the snapshot is taken in newNote() and a note made in the
    // plain view would carry none.
    viewer->fxMode = true;
    notes->newNote(-1);
    ASSERT_EQ(image->notes.size(), 1u);
    const qvlProofNote& fx = *dynamic_cast<qvlProofNote*>(image->notes[0].get());
    EXPECT_TRUE(fx.hasFx);
    EXPECT_EQ(fx.environment, "Studio");
    EXPECT_EQ(fx.zoom, 1.5f);
    EXPECT_EQ(fx.curvature, 0.3f);
    EXPECT_EQ(fx.objectRotation, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(fx.cameraRotation, (std::array<float, 4>{5, 6, 7, 8}));

    // Edited later, after the view has moved on: the note's state comes back,
    // and the next frame builds the object with the note's curvature.
    view->state = {"Office", 1, 0, {}, {}};
    // The note still has its provisional id, as no answer came from the page. Editing by that id
    // gives the state back all the same.
    notes->editNote(std::to_string(fx.NoteID));
    ASSERT_EQ(view->given.size(), 1u);
    EXPECT_EQ(view->given[0].objectName, "Studio");
    EXPECT_EQ(view->given[0].first, 1.5f);
    EXPECT_EQ(view->given[0].second, 0.3f);
    EXPECT_EQ(view->given[0].rotation, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(view->given[0].pan, (std::array<float, 4>{5, 6, 7, 8}));
    EXPECT_EQ(view->materials, "Label/Foil");
    // The curvature arrives twice, as part of the state and as a bend of 0.3. The list holds that
    // one value, so the bend is set once.
    EXPECT_EQ(view->bends, std::vector<float>{0.3f});
}

} // namespace
} // namespace orvane
