#include "session/ViewerParameters.h"
#include "session/detail/NoteReading.h"
#include "session/detail/Xml.h"

namespace orvane {

using namespace session_detail;

namespace {

bool sameFields(const qvlProofNoteBase& a, const qvlProofNoteBase& b)
{
    return a.NoteID == b.NoteID && a.ParentNoteID == b.ParentNoteID && a.ObjectID == b.ObjectID &&
           a.noteNumber == b.noteNumber && a.modDate == b.modDate && a.deleted == b.deleted &&
           a.markupXML == b.markupXML && a.signoffStatus == b.signoffStatus;
}

bool sameNotes(const std::vector<std::unique_ptr<qvlProofNote>>& a, const std::vector<std::unique_ptr<qvlProofNote>>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameFields(*a[i], *b[i]) || a[i]->replies.size() != b[i]->replies.size()) return false;
        for (std::size_t r = 0; r < a[i]->replies.size(); ++r)
            if (!sameFields(*a[i]->replies[r], *b[i]->replies[r])) return false;
    }
    return true;
}

} // namespace

bool parseImageNotes(ViewerParameters& session, const std::string& xml, orvane::CallPlace where)
{
    session.checkOwner(where);
    XmlDocHandle doc = parseXml(xml);
    if (!doc) return false;
    bool changed = false;
    // Each image element updates its own image, so a list covering several
    // images never mixes their notes.
    for (xmlNode* imageNode = rootOf(doc)->children; imageNode; imageNode = imageNode->next) {
        if (!isElement(imageNode, "image")) continue;
        ProofImage* target = findProofImageById(&session, intAttribute(imageNode, "proofImageID"));
        if (!target) continue;
        ProofImage collected;
        for (xmlNode* notesNode = imageNode->children; notesNode; notesNode = notesNode->next) {
            if (!isElement(notesNode, "notes")) continue;
            for (xmlNode* noteNode = notesNode->children; noteNode; noteNode = noteNode->next) {
                if (!isElement(noteNode, "note")) continue;
                auto note = std::make_unique<qvlProofNote>();
                readNoteAttributes(noteNode, *note);
                parseFxData(*note);
                collected.addNote(std::move(note));
            }
        }
        if (sameNotes(target->notes, collected.notes)) continue;
        target->takeNotes(collected.notes);
        changed = true;
    }
    return changed;
}

} // namespace orvane
