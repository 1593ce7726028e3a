#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "session/PrintProcess.h"
#include "session/ProofNotes.h"
#include "session/SessionServices.h"

namespace orvane {

/// One image (page) of a proof: the server's attributes, the reviewers'
/// channel state, its print process, its notes and sign-offs. Owned by its
/// session record; one thread at a time.
class ProofImage {
public:
    explicit ProofImage(std::weak_ptr<SessionViewerInstance> owner = {});
    ProofImage(const ProofImage&) = delete;
    ProofImage& operator=(const ProofImage&) = delete;

    /// Files a new note, remembers it as waiting for its id and sends it to
    /// the page. False (nothing sent) when it answers a note this image lacks.
    bool appendNote(std::unique_ptr<qvlProofNote> note);
    void appendSignoff(std::unique_ptr<qvlProofSignoff> signoff);
    /// Files a note without a message: top level for ParentNoteID -1, else a
    /// reply of the top-level note of that id; null when there is none (the
    /// note is then discarded).
    qvlProofNote* addNote(std::unique_ptr<qvlProofNote> note);
    void addSignoff(std::unique_ptr<qvlProofSignoff> signoff);
    qvlProofNoteBase* findNote(std::int32_t id) const;
    qvlProofSignoff* findSignoff(std::int32_t id) const;
    /// Announces the note (with its replies) to the page, then destroys it.
    void deleteNotes(std::int32_t id);
    void removeSignoff(std::int32_t id);
    /// The image's sign-off summary for the server's sign-off model.
    std::string getTotalSignoffStatus() const;

    bool isHiddenChannel(const std::string& channel) const;
    bool isOpaqueChannel(const std::string& channel) const;
    bool isFxChannel(const std::string& channel) const;
    void setHiddenChannel(const std::string& channel, bool flag);
    void setOpaqueChannel(const std::string& channel, bool flag);
    void setFxChannel(const std::string& channel, bool flag);
    void setImageLocked(bool flag) { locked = flag; }

    // Messages to the page.
    void sendAppendImageNote(const qvlProofNoteBase& note) const;
    void sendUpdateImageNote(const qvlProofNoteBase& note) const;
    void sendDeleteImageNotes(const qvlProofNote& note) const;
    void checkLocked() const;
    /// The page's answer to an append: the oldest record still waiting gets
    /// the id; then the page recomputes the sign-off summary.
    void onNewNoteAdded(std::int32_t id);
    /// The records waiting for their ids, oldest first (null: deleted meanwhile).
    const std::deque<qvlProofNoteBase*>& pendingRecords() const { return myPending; }

    // Field updates.
    void updateProofImage(const std::string& message) const;
    void updateViewedBy() const;
    void updatePrintProcesses() const;

    std::weak_ptr<SessionViewerInstance> owner;
    std::int32_t proofID = 0;
    std::int32_t imageID = 0;
    std::int32_t proofImageID = 0;
    std::int32_t parentFileID = 0;
    std::int32_t parentFileVersion = 0;
    std::string name;
    std::string description;
    std::string imageLocation;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t dpi = 0;
    std::int32_t samplesPerPixel = 0;
    std::int32_t numChannels = 0;
    std::int32_t bitsPerChannel = 0;
    std::int32_t pageNumber = 0;
    std::int32_t totalPages = 0;
    std::int32_t srcProfID = 0;
    std::int32_t customProfID = 0;
    std::int32_t simProfID = 0;
    std::int32_t renderingIntent = 0;
    bool isClone = false;
    std::int32_t folderID = 0;
    std::string printProcesses;
    std::string substrateName;
    std::string substrateURL;
    std::string paperColorName;
    std::string paperColorData;
    std::string hiddenChannels;
    std::string opaqueChannels;
    std::string fxChannels;
    bool locked = false;
    bool requiresSignoff = false;
    std::string xmlSignoffStatus;
    std::string viewedBy;
    PrintProcess printProcess;
    std::vector<std::unique_ptr<qvlProofNote>> notes;
    std::vector<std::unique_ptr<qvlProofSignoff>> signoffs;
    bool signoffAdded = false;
    std::string outputIntent;

    /// Exchanges the notes (and forgets waiting records that leave).
    void takeNotes(std::vector<std::unique_ptr<qvlProofNote>>& other);

private:
    void forgetPending(const qvlProofNoteBase* record);
    void forgetPendingNote(const qvlProofNote& note);

    std::deque<qvlProofNoteBase*> myPending;
};

/// "<note ParentNoteID=.. ObjectID=.. noteType=.. markupXML=(Base64) signoffStatus=../>"
std::string newNoteElement(const qvlProofNoteBase& note);
/// The same with NoteID in place of ParentNoteID.
std::string changedNoteElement(const qvlProofNoteBase& note);
/// "<root><id value='..'/>...</root>": the note, then its replies.
std::string deletedNotesElement(const qvlProofNote& note);
/// "<updateProofImage ...><field name value/>...</updateProofImage>"
std::string imageUpdateMessage(std::int32_t proofID, std::int32_t proofImageID,
                               const std::vector<std::pair<std::string, std::string>>& fields);

/// Channel lists: names joined by "|", compared exactly.
bool isChannelInList(const std::string& list, const std::string& channel);
void setChannelInList(std::string& list, const std::string& channel, bool flag);

/// What the image's view draws its notes with (the annotation layer).
class AnnotationsLayer {
public:
    virtual ~AnnotationsLayer() = default;
    virtual void dropCurrentNode() = 0;
    virtual void clearNodes() = 0;
    virtual void setCurrentIdText(const std::string& id) = 0;
    virtual void loadMarkup(const std::string& markup) = 0;
    virtual void deselectAll() = 0;
};
/// Rebuilds the layer's annotations from the image's top-level notes.
void loadImageNotes(const ProofImage& image, AnnotationsLayer& layer);
/// Removes every annotation of the layer.
void clearImageAnnotations(AnnotationsLayer& layer);

} // namespace orvane
