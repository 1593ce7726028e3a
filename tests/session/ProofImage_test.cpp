/*
 * Exercises a ProofImage from channel lists to note handling and checks what it sends to the page.
 * Notes come from makeNote and go in either through addNote, which only files them, or through
 * appendNote, which also sends a statement. A ScriptRecorder catches those statements, so it has
 * to be alive before the image acts; decodedArgument unpacks their Base64 XML. Tests that need
 * session data hang a ViewerParameters on a FakeViewerInstance. The last tests cover drawing the
 * notes on a layer and merging a server's notes list into several images.
 */
#include <gtest/gtest.h>

#include "SessionFakes.h"
#include "foundation/Base64.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"

namespace orvane {
namespace {

using test::FakeViewerInstance;
using test::ScriptRecorder;

// An id of 0 stands for a note the server has not numbered yet, and a parent of -1 for a top-level
// note.
std::unique_ptr<qvlProofNote> makeNote(int id, int parent, const std::string& markup = {})
{
    auto note = std::make_unique<qvlProofNote>();
    note->NoteID = id;
    note->ParentNoteID = parent;
    note->markupXML = markup;
    return note;
}

// The Base64 argument of a page statement such as appendImageNote(5,'...');
std::string decodedArgument(const std::string& statement)
{
    // Base64 has no single quote in its alphabet, so the outermost quotes bound the argument. For
    // f(5,'QUI='); open is 4 and close is 9, so four characters from position 5 are decoded,
    // giving "AB".
    const std::size_t open = statement.find('\'');
    const std::size_t close = statement.rfind('\'');
    return base64Decode(statement.substr(open + 1, close - open - 1));
}

TEST(ChannelLists, addAndRemoveByExactName)
{
    ProofImage image;
    image.setHiddenChannel("Cyan", true);
    EXPECT_EQ(image.hiddenChannels, "Cyan");
    image.hiddenChannels = "Black";
    image.setHiddenChannel("Cyan", true);
    // Adding a name that is already listed changes nothing, so the result holds Cyan once, joined
    // to Black by a bar.
    image.setHiddenChannel("Cyan", true);
    EXPECT_EQ(image.hiddenChannels, "Black|Cyan");
    // Removal takes out every occurrence, not just the first: Cyan|Black|Cyan shrinks to Black.
    image.opaqueChannels = "Cyan|Black|Cyan";
    image.setOpaqueChannel("Cyan", false);
    EXPECT_EQ(image.opaqueChannels, "Black");
    image.fxChannels = "Cyan";
    EXPECT_FALSE(image.isFxChannel("cyan"));
    EXPECT_TRUE(image.isFxChannel("Cyan"));
    // Leading and trailing bars count as empty names, which is why "" is found here. Removing ""
    // takes both away and leaves the bare name.
    image.fxChannels = "|Spot 1|";
    EXPECT_TRUE(image.isFxChannel(""));
    image.setFxChannel("", false);
    EXPECT_EQ(image.fxChannels, "Spot 1");
}

TEST(SignoffSummary, keyFollowsTheServerModel)
{
    auto viewer = std::make_shared<FakeViewerInstance>();
    ViewerParameters session;
    // The fake only borrows this pointer, so the session has to outlive every call made through
    // the viewer.
    viewer->params = &session;
    ProofImage image(viewer);
    image.xmlSignoffStatus = "<totalSignoffStatus status='Approved' statusV62='Rejected'/>";
    EXPECT_EQ(image.getTotalSignoffStatus(), "Approved");
    // The image reads the model at each call: "6.2" switches the lookup from the status attribute
    // to statusV62 without the XML being set again.
    session.serverPrefs.signoffModel = "6.2";
    EXPECT_EQ(image.getTotalSignoffStatus(), "Rejected");
    image.xmlSignoffStatus = "<other/>";
    EXPECT_EQ(image.getTotalSignoffStatus(), "");
    // Without a viewer there is no model to ask, and the plain status attribute is used. The value
    // is taken by scanning the text, so one without a closing quote runs to the end of the string.
    ProofImage orphan;
    orphan.xmlSignoffStatus = "<totalSignoffStatus status='Open";
    EXPECT_EQ(orphan.getTotalSignoffStatus(), "Open");
}

TEST(NoteFiling, repliesHangBelowTheirParent)
{
    ProofImage image;
    EXPECT_EQ(image.addNote(makeNote(5, 3)), nullptr);   // its parent is not there (yet)
    image.addNote(makeNote(3, -1));
    image.addNote(makeNote(4, 3));
    ASSERT_EQ(image.notes.size(), 1u);
    EXPECT_EQ(image.notes[0]->replies.size(), 1u);
    EXPECT_EQ(image.findNote(4), image.notes[0]->replies[0].get());
    // Note 5 was refused and not kept for later: the arrival of its parent 3 does not bring it
    // back. Callers must add parents before replies.
    EXPECT_EQ(image.findNote(5), nullptr);
}

TEST(NoteMessages, appendedReplyIsSentWithItsEscapedElement)
{
    ScriptRecorder recorder;
    ProofImage image;
    image.proofID = 900;
    image.addNote(makeNote(17, -1));
    auto reply = makeNote(0, 17, "<markup><text>hi</text></markup>");
    // Copied before the move below, because reply is null afterwards.
    const std::string markup = reply->markupXML;
    ASSERT_TRUE(image.appendNote(std::move(reply)));
    // One statement only: filing note 17 with addNote sent nothing.
    ASSERT_EQ(recorder.count(), 1u);
    const std::string statement = recorder.last();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(statement.rfind("appendImageNote(900,'", 0), 0u) << statement;
    EXPECT_EQ(statement.substr(statement.size() - 3), "');");
    // A new note is described by its parent's id and carries no NoteID. The markup is encoded
    // twice, once as an attribute value and again with the whole element.
    EXPECT_EQ(decodedArgument(statement), "<note ParentNoteID='17' ObjectID='0' noteType='pageNote' markupXML='" +
                                              base64Encode(markup) + "' signoffStatus=''/>");

    qvlProofSignoff signoff;
    signoff.NoteID = 8;
    signoff.signoffStatus = "It's <ok>";
    // A changed record, unlike a new one, is named by its NoteID. Attributes are written in single
    // quotes, so an apostrophe in the value has to become an entity along with the angle brackets.
    EXPECT_EQ(changedNoteElement(signoff), "<note NoteID='8' ObjectID='0' noteType='pageSignoff' markupXML='' "
                                           "signoffStatus='It&apos;s &lt;ok&gt;'/>");
    EXPECT_EQ(imageUpdateMessage(1, 2, {{"paperColorName", "a'b&c"}}),
              "<updateProofImage proofID='1' proofImageID='2'><field name='paperColorName' value='a&apos;b&amp;c'/>"
              "</updateProofImage>");
}

TEST(NoteMessages, deletingANoteAnnouncesItsReplies)
{
    ScriptRecorder recorder;
    ProofImage image;
    // A seven-digit id has to appear in the message as plain digits, without grouping.
    image.addNote(makeNote(1234567, -1));
    image.addNote(makeNote(20, 1234567));
    image.addNote(makeNote(21, 1234567));
    image.deleteNotes(21);
    EXPECT_EQ(decodedArgument(recorder.last()), "<root><id value='21'/></root>");
    image.deleteNotes(1234567);
    // The parent comes first, then the replies it still has. Reply 21 went with the earlier call
    // and is not announced again.
    EXPECT_EQ(decodedArgument(recorder.last()), "<root><id value='1234567'/><id value='20'/></root>");
    EXPECT_TRUE(image.notes.empty());
    // An unknown id sends nothing, so the count stays at two.
    image.deleteNotes(99);
    EXPECT_EQ(recorder.count(), 2u);
}

// Answers carry only the new id, so they are matched to waiting records in the order these were
// sent. Notes and signoffs share that one queue, and a record deleted meanwhile still uses up its
// answer; otherwise later ids would land on the wrong records.
TEST(NoteMessages, eachPendingRecordGetsItsOwnId)
{
    ScriptRecorder recorder;
    auto viewer = std::make_shared<FakeViewerInstance>();
    ProofImage image(viewer);
    image.proofID = 3;
    image.appendNote(makeNote(0, -1));
    image.appendNote(makeNote(0, -1));
    auto signoff = std::make_unique<qvlProofSignoff>();
    // Ownership moves to the image below; this pointer stays usable as long as the image keeps the
    // signoff.
    qvlProofSignoff* signoffPtr = signoff.get();
    image.appendSignoff(std::move(signoff));
    auto doomed = makeNote(0, -1);
    doomed->ObjectID = 66;
    image.appendNote(std::move(doomed));
    // The other waiting notes also have id 0, so 0 could not single this one out.
    image.notes.back()->NoteID = -5;   // not yet known to the server; delete it by this mark
    image.deleteNotes(-5);

    image.onNewNoteAdded(101);
    image.onNewNoteAdded(102);
    image.onNewNoteAdded(103);
    image.onNewNoteAdded(104);   // the deleted note's answer goes nowhere
    image.onNewNoteAdded(105);   // nothing waits any more
    EXPECT_EQ(image.notes[0]->NoteID, 101);
    EXPECT_EQ(image.notes[1]->NoteID, 102);
    EXPECT_EQ(signoffPtr->NoteID, 103);
    EXPECT_TRUE(image.signoffAdded);
    // Only 101 and 102 reached a note. The deleted one gets no item in the viewer, and the signoff
    // is reported through its own list.
    ASSERT_EQ(viewer->noteItems.size(), 2u);
    EXPECT_EQ(viewer->noteItems[1].second, 102);
    ASSERT_EQ(viewer->signoffItems.size(), 1u);
    EXPECT_EQ(recorder.last(), "calculateSignoffsAndUpdate(3);");
}

TEST(NoteMessages, everyStatementRunsInThePage)
{
    ScriptRecorder recorder;
    auto viewer = std::make_shared<FakeViewerInstance>();
    ViewerParameters session;
    session.username = "ann";
    viewer->params = &session;
    ProofImage image(viewer);
    image.proofID = 12;
    image.proofImageID = 34;
    image.viewedBy = "bob";
    // Apostrophes in the name would end a quoted script argument early if they went out unescaped;
    // running the scripts below would show that.
    image.printProcess.name = "Press 'A'";
    image.printProcess.curves["All"] = "1|2|";
    image.addNote(makeNote(1, -1));
    image.appendNote(makeNote(0, 1, "<markup><text>x</text></markup>"));
    image.sendUpdateImageNote(*image.notes[0]);
    image.checkLocked();
    image.onNewNoteAdded(9);
    image.updateViewedBy();
    image.updatePrintProcesses();
    image.deleteNotes(1);
    image.viewedBy = "joanna";
    session.username = "ann";
    const std::size_t before = recorder.count();
    image.updateViewedBy();   // "ann" is part of "joanna": nothing is sent
    EXPECT_EQ(recorder.count(), before);

    // All recorded scripts run in one Node context. A failed run yields an object with "error"
    // instead of an exception, so the presence of "events" is checked before anything is read from
    // it.
    const nlohmann::json page = test::runInNode(recorder.scripts());
    ASSERT_TRUE(page.contains("events")) << page.dump();
    std::vector<std::string> calls;
    for (const auto& e : page["events"]) {
        ASSERT_FALSE(e.contains("error")) << e.dump();
        calls.push_back(e["page"]);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"appendImageNote", "updateImageNote", "checkImageIsLocked",
                                               "calculateSignoffsAndUpdate", "updateProofImage",
                                               "calculateSignoffsAndUpdate", "updateProofImage", "deleteImageNotes"}));
    // The field holds just the session's user; the earlier "bob" is not part of what is sent.
    EXPECT_EQ(page["events"][4]["xml"], "<updateProofImage proofID='12' proofImageID='34'><field name='viewedBy' "
                                        "value='ann'/></updateProofImage>");
    // Reply 9 is the note appended with id 0 above, numbered by onNewNoteAdded(9), so deleting its
    // parent can name it.
    EXPECT_EQ(page["events"][7]["xml"], "<root><id value='1'/><id value='9'/></root>");
}

// Writes each call down as text in one list, so a test can compare order and arguments together.
struct FakeLayer : AnnotationsLayer {
    void dropCurrentNode() override { calls.push_back("drop"); }
    void clearNodes() override { calls.push_back("clear"); }
    void setCurrentIdText(const std::string& id) override { calls.push_back("id " + id); }
    void loadMarkup(const std::string& markup) override { calls.push_back("load " + markup); }
    void deselectAll() override { calls.push_back("deselect"); }
    std::vector<std::string> calls;
};

TEST(NoteAnnotations, topLevelNotesWithMarkupAreDrawn)
{
    ProofImage image;
    image.addNote(makeNote(1, -1, "<markup a='1'/>"));
    image.addNote(makeNote(2, 1, "<markup reply='1'/>"));
    image.addNote(makeNote(3, -1));
    image.addNote(makeNote(4, -1, "<markup a='4'/>"));
    FakeLayer layer;
    loadImageNotes(image, layer);
    // The layer is emptied first, each id is set before its markup is loaded, and the selection is
    // cleared last. Note 2 is skipped as a reply and note 3 for having no markup.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"drop", "clear", "id 1", "load <markup a='1'/>", "id 4",
                                                     "load <markup a='4'/>", "deselect"}));
}

TEST(NotesList, eachImageTakesItsOwnNotes)
{
    ViewerParameters session;
    for (int id : {10, 11}) {
        auto image = std::make_unique<ProofImage>();
        image->proofImageID = id;
        session.images.push_back(std::move(image));
    }
    session.images[0]->addNote(makeNote(1, -1));
    session.images[0]->notes[0]->modDate = "m1";
    // Image 12 is not in the session, and note 7 names a parent that is nowhere in the list;
    // neither adds anything.
    const std::string list =
        "<root><image proofImageID='10'><notes><note NoteID='1' ParentNoteID='-1' modDate='m1' createDate='other' "
        "Username='x'/></notes></image>"
        "<image proofImageID='11'><notes><note NoteID='5' ParentNoteID='-1' modDate='m5'/>"
        "<note NoteID='6' ParentNoteID='5'/><note NoteID='7' ParentNoteID='99'/></notes></image>"
        "<image proofImageID='12'><notes><note NoteID='8' ParentNoteID='-1'/></notes></image></root>";
    EXPECT_TRUE(parseImageNotes(session, list));
    ASSERT_EQ(session.images[0]->notes.size(), 1u);
    EXPECT_EQ(session.images[0]->notes[0]->Username, "");   // only createDate/Username differ: kept as it was
    ASSERT_EQ(session.images[1]->notes.size(), 1u);
    EXPECT_EQ(session.images[1]->notes[0]->NoteID, 5);
    EXPECT_EQ(session.images[1]->notes[0]->replies.size(), 1u);
    // Note 7 is still without its parent and does not count as a change either.
    EXPECT_FALSE(parseImageNotes(session, list));   // nothing new the second time
    // A different modDate is enough to have the note taken over again, m1 giving way to m2.
    EXPECT_TRUE(parseImageNotes(session, "<root><image proofImageID='10'><notes><note NoteID='1' ParentNoteID='-1' "
                                         "modDate='m2'/></notes></image></root>"));
    EXPECT_EQ(session.images[0]->notes[0]->modDate, "m2");
    EXPECT_FALSE(parseImageNotes(session, "<root><image proofImageID='77'/></root>"));
    EXPECT_FALSE(parseImageNotes(session, "garbage"));
}

} // namespace
} // namespace orvane
