/*
 * Files an image's notes and sign-offs and tells the page about most changes through script calls
 * whose XML payload is Base64 text. A record appended here has no server id yet: it is queued as a
 * plain pointer, and onNewNoteAdded takes the front of the queue when the page answers. The queue
 * owns nothing, so code that removes a record first blanks its entry. The viewer is reached
 * through a weak pointer that is locked for each use, and work that needs it is skipped once it is
 * gone. Channel lists and XML messages are built by free functions that hold no state.
 */
#include "session/ProofImage.h"

#include <algorithm>

#include "foundation/Base64.h"
#include "foundation/TextConv.h"
#include "session/ViewerParameters.h"
#include "session/detail/Xml.h"

namespace orvane {

using namespace session_detail;

namespace {

// The leading blank lets calls be chained directly behind a tag name: attr("zoom", "2") gives "
// zoom='2'".
std::string attr(const char* name, const std::string& value)
{
    return std::string(" ") + name + "='" + escapeAttribute(value) + "'";
}

std::string attr(const char* name, std::int32_t value)
{
    return attr(name, std::to_string(value));
}

} // namespace

ProofImage::ProofImage(std::weak_ptr<SessionViewerInstance> imageOwner) : owner(std::move(imageOwner))
{
}

bool ProofImage::appendNote(std::unique_ptr<qvlProofNote> note)
{
    // Filing comes first because it decides whether the parent exists; a rejected note must be
    // neither queued nor sent, or the next answer would go to the wrong record.
    qvlProofNote* filed = addNote(std::move(note));
    if (!filed) return false;
    // Queued before the message goes out, so the record is already waiting whenever its answer
    // comes.
    myPending.push_back(filed);
    sendAppendImageNote(*filed);
    return true;
}

void ProofImage::appendSignoff(std::unique_ptr<qvlProofSignoff> signoff)
{
    if (!signoff) return;
    // The address is taken before the move empties the pointer. It stays good while the vector
    // grows, since only the owning pointers move, not the records.
    qvlProofSignoff* filed = signoff.get();
    signoffs.push_back(std::move(signoff));
    myPending.push_back(filed);
    sendAppendImageNote(*filed);
}

qvlProofNote* ProofImage::addNote(std::unique_ptr<qvlProofNote> note)
{
    if (!note) return nullptr;
    qvlProofNote* filed = note.get();
    if (note->ParentNoteID == -1) {
        notes.push_back(std::move(note));
        return filed;
    }
    // Only top-level notes are tried as parents, so threads are one level deep. If note 5 has
    // reply 8, a note with parent 8 finds no place and is destroyed when this returns.
    for (auto& parent : notes) {
        if (parent->NoteID == note->ParentNoteID) {
            parent->replies.push_back(std::move(note));
            return filed;
        }
    }
    return nullptr;
}

void ProofImage::addSignoff(std::unique_ptr<qvlProofSignoff> signoff)
{
    if (signoff) signoffs.push_back(std::move(signoff));
}

// Replies are searched right after their own note. The result still belongs to the image and is
// valid only until that record is deleted or exchanged.
qvlProofNoteBase* ProofImage::findNote(std::int32_t id) const
{
    for (const auto& note : notes) {
        if (note->NoteID == id) return note.get();
        for (const auto& reply : note->replies)
            if (reply->NoteID == id) return reply.get();
    }
    return nullptr;
}

qvlProofSignoff* ProofImage::findSignoff(std::int32_t id) const
{
    for (const auto& signoff : signoffs)
        if (signoff->NoteID == id) return signoff.get();
    return nullptr;
}

void ProofImage::deleteNotes(std::int32_t id)
{
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        qvlProofNote& note = **it;
        if (note.NoteID == id) {
            // The message lists the ids of the note and its replies, and the queue is matched by
            // address, so both steps must come before the erase that destroys the records.
            sendDeleteImageNotes(note);
            forgetPendingNote(note);
            notes.erase(it);
            // The erase invalidates the loop's iterator, so the search must end here.
            return;
        }
        for (auto reply = note.replies.begin(); reply != note.replies.end(); ++reply) {
            if ((*reply)->NoteID == id) {
                sendDeleteImageNotes(**reply);
                forgetPendingNote(**reply);
                note.replies.erase(reply);
                return;
            }
        }
    }
}

// Unlike deleteNotes this sends nothing to the page; it only drops the record and blanks its queue
// entry.
void ProofImage::removeSignoff(std::int32_t id)
{
    for (auto it = signoffs.begin(); it != signoffs.end(); ++it) {
        if ((*it)->NoteID == id) {
            forgetPending(it->get());
            signoffs.erase(it);
            return;
        }
    }
}

std::string ProofImage::getTotalSignoffStatus() const
{
    // The value is cut out by text search, not parsed. From "<totalSignoffStatus status='Open'
    // statusV62='Done'/>" the usual key yields "Open" and the "6.2" model yields "Done". Without a
    // viewer or its parameters the usual key is used.
    std::string key = "<totalSignoffStatus status='";
    if (auto viewer = owner.lock())
        if (ViewerParameters* params = viewer->viewerParameters())
            if (params->serverPrefs.signoffModel == "6.2") key = " statusV62='";
    const std::size_t at = xmlSignoffStatus.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    const std::size_t end = xmlSignoffStatus.find('\'', start);
    // If the closing quote is missing, the rest of the text is returned.
    return xmlSignoffStatus.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool isChannelInList(const std::string& list, const std::string& channel)
{
    // Whole parts are compared, so "Cyan" is not found in "Light Cyan|Black".
    for (const std::string& part : splitString(list, '|'))
        if (part == channel) return true;
    return false;
}

void setChannelInList(std::string& list, const std::string& channel, bool flag)
{
    // Leaving early when the state already fits keeps a name from being added twice.
    if (isChannelInList(list, channel) == flag) return;
    if (flag) {
        if (!list.empty()) list += "|";
        list += channel;
        return;
    }
    // Removal drops each occurrence and keeps the order of the others: "C|M|Y" without "M" becomes
    // "C|Y".
    std::string rebuilt;
    for (const std::string& part : splitString(list, '|')) {
        if (part == channel) continue;
        if (!rebuilt.empty()) rebuilt += "|";
        rebuilt += part;
    }
    list = rebuilt;
}

bool ProofImage::isHiddenChannel(const std::string& channel) const { return isChannelInList(hiddenChannels, channel); }
bool ProofImage::isOpaqueChannel(const std::string& channel) const { return isChannelInList(opaqueChannels, channel); }
bool ProofImage::isFxChannel(const std::string& channel) const { return isChannelInList(fxChannels, channel); }
void ProofImage::setHiddenChannel(const std::string& channel, bool flag) { setChannelInList(hiddenChannels, channel, flag); }
void ProofImage::setOpaqueChannel(const std::string& channel, bool flag) { setChannelInList(opaqueChannels, channel, flag); }
void ProofImage::setFxChannel(const std::string& channel, bool flag) { setChannelInList(fxChannels, channel, flag); }

std::string newNoteElement(const qvlProofNoteBase& note)
{
    // The markup is XML itself, so it travels as Base64 inside the attribute; sendAppendImageNote
    // then encodes the whole element once more, and a reader has to decode twice.
    return "<note" + attr("ParentNoteID", note.ParentNoteID) + attr("ObjectID", note.ObjectID) +
           attr("noteType", note.noteType) + attr("markupXML", base64Encode(note.markupXML)) +
           attr("signoffStatus", note.signoffStatus) + "/>";
}

std::string changedNoteElement(const qvlProofNoteBase& note)
{
    // An existing note is identified by its own id, so NoteID must have been assigned before this
    // is sent.
    return "<note" + attr("NoteID", note.NoteID) + attr("ObjectID", note.ObjectID) + attr("noteType", note.noteType) +
           attr("markupXML", base64Encode(note.markupXML)) + attr("signoffStatus", note.signoffStatus) + "/>";
}

std::string deletedNotesElement(const qvlProofNote& note)
{
    // Note 5 with replies 8 and 9 gives "<root><id value='5'/><id value='8'/><id
    // value='9'/></root>".
    std::string xml = "<root><id value='" + std::to_string(note.NoteID) + "'/>";
    for (const auto& reply : note.replies) xml += "<id value='" + std::to_string(reply->NoteID) + "'/>";
    return xml + "</root>";
}

std::string imageUpdateMessage(std::int32_t proofID, std::int32_t proofImageID,
                               const std::vector<std::pair<std::string, std::string>>& fields)
{
    // Fields keep the caller's order. Proof 3, image 7 and one field a=b give "<updateProofImage
    // proofID='3' proofImageID='7'><field name='a' value='b'/></updateProofImage>".
    std::string xml = "<updateProofImage" + attr("proofID", proofID) + attr("proofImageID", proofImageID) + ">";
    for (const auto& [name, value] : fields) xml += "<field" + attr("name", name) + attr("value", value) + "/>";
    return xml + "</updateProofImage>";
}

// Base64 has no quote or backslash, so the encoded element can stand inside the script's quoted
// argument whatever the note contains. The other senders rely on this too.
void ProofImage::sendAppendImageNote(const qvlProofNoteBase& note) const
{
    (void)runPageScript("appendImageNote(" + std::to_string(proofID) + ",'" + base64Encode(newNoteElement(note)) +
                        "');");
}

void ProofImage::sendUpdateImageNote(const qvlProofNoteBase& note) const
{
    (void)runPageScript("updateImageNote(" + std::to_string(proofID) + ",'" +
                        base64Encode(changedNoteElement(note)) + "');");
}

void ProofImage::sendDeleteImageNotes(const qvlProofNote& note) const
{
    (void)runPageScript("deleteImageNotes(" + std::to_string(proofID) + ",'" +
                        base64Encode(deletedNotesElement(note)) + "');");
}

void ProofImage::checkLocked() const
{
    (void)runPageScript("checkImageIsLocked(" + std::to_string(proofImageID) + ");");
}

void ProofImage::onNewNoteAdded(std::int32_t id)
{
    // The page answers appends in the order they were sent, so the oldest
    // waiting record is the one this id belongs to. A record deleted while it
    // waited left a null entry that takes its answer.
    if (!myPending.empty()) {
        // For a null entry both casts below give null, so the answer is used up without touching a
        // record.
        qvlProofNoteBase* record = myPending.front();
        myPending.pop_front();
        if (auto* signoff = dynamic_cast<qvlProofSignoff*>(record)) {
            auto viewer = owner.lock();
            // The viewer gets the new id as an argument while the record still carries its old
            // one; in the note branch the id is stored first.
            if (viewer) viewer->addSignoffItem(*signoff, id);
            signoff->NoteID = id;
            signoffAdded = true;
        } else if (auto* note = dynamic_cast<qvlProofNote*>(record)) {
            note->NoteID = id;
            if (auto viewer = owner.lock()) viewer->addNoteItem(*note, id);
        }
    }
    (void)runPageScript("calculateSignoffsAndUpdate(" + std::to_string(proofID) + ");");
}

void ProofImage::forgetPending(const qvlProofNoteBase* record)
{
    // The entry is blanked, not erased, because answers are matched by position. With A, B and C
    // waiting and B deleted, the ids 11, 12 and 13 must still give 11 to A and 13 to C.
    for (qvlProofNoteBase*& entry : myPending)
        if (entry == record) entry = nullptr;
}

void ProofImage::forgetPendingNote(const qvlProofNote& note)
{
    forgetPending(&note);
    // Replies die with their note, so their entries have to be blanked as well.
    for (const auto& reply : note.replies) forgetPending(reply.get());
}

void ProofImage::takeNotes(std::vector<std::unique_ptr<qvlProofNote>>& other)
{
    // Must run before the swap, while notes still holds the records that leave. Waiting sign-offs
    // are not affected.
    for (const auto& note : notes) forgetPendingNote(*note);
    notes.swap(other);
}

void ProofImage::updateProofImage(const std::string& message) const
{
    (void)runPageScript("updateProofImage('" + base64Encode(message) + "');");
}

void ProofImage::updateViewedBy() const
{
    auto viewer = owner.lock();
    ViewerParameters* params = viewer ? viewer->viewerParameters() : nullptr;
    if (!params) return;
    // Nothing is sent when the name is already there. The viewedBy member itself is not changed
    // here, only the page is told.
    if (viewedBy.find(params->username) != std::string::npos) return;
    updateProofImage(imageUpdateMessage(proofID, proofImageID, {{"viewedBy", params->username}}));
    (void)runPageScript("calculateSignoffsAndUpdate(" + std::to_string(proofID) + ");");
}

void ProofImage::updatePrintProcesses() const
{
    // The value is written from the printProcess object as it is now; the printProcesses text
    // member stays unchanged.
    updateProofImage(
        imageUpdateMessage(proofID, proofImageID, {{"printProcesses", writePrintProcessesXml({&printProcess})}}));
}

void loadImageNotes(const ProofImage& image, AnnotationsLayer& layer)
{
    // Clearing first lets this be called repeatedly without piling up the same annotations.
    clearImageAnnotations(layer);
    for (const auto& note : image.notes) {
        if (note->markupXML.empty()) continue;
        // loadMarkup takes no id, so the id text has to be set before each call.
        layer.setCurrentIdText(std::to_string(note->NoteID));
        layer.loadMarkup(note->markupXML);
    }
    layer.deselectAll();
}

void clearImageAnnotations(AnnotationsLayer& layer)
{
    layer.dropCurrentNode();
    layer.clearNodes();
}

} // namespace orvane
