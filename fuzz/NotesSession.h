// A session for the notes targets made from a fuzz input, its fields split
// at NUL bytes: the user, a permissions byte (1: see others' notes, 2: edit
// them, 4: delete them), the server version, the author filter, the note
// colour and the image's name, then notes of five fields each: author, first
// and last name, text, and a flags byte (1: answers the note before, 2: an
// FX note).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "viewer/Viewer.h"

namespace orvane::fuzz {

/// Gives the viewer new parameters with one image, 102, holding at most
/// `mostNotes` notes, and makes it the current image.
inline ProofImage& loadNotesSession(qvlViewer& viewer, const std::uint8_t* data, std::size_t size, int mostNotes)
{
    const std::vector<std::string> f = inputParts(data, size);
    const auto at = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    const char permissions = at(1).empty() ? 0 : at(1)[0];
    viewer.setParameters(std::make_shared<ViewerParameters>());
    viewer.proofParameters()->username = at(0);
    viewer.proofParameters()->permissions.CanViewOtherUserNote = permissions & 1;
    viewer.proofParameters()->permissions.CanEditOtherUserNote = permissions & 2;
    viewer.proofParameters()->permissions.CanDeleteOtherUserNote = permissions & 4;
    viewer.proofParameters()->serverVersion = at(2);
    viewer.notesUserFilter = at(3);
    viewer.noteColor = at(4);
    auto image = std::make_unique<ProofImage>();
    image->proofImageID = 102;
    image->name = at(5);
    ProofImage& shown = *image;
    viewer.proofParameters()->images.push_back(std::move(image));
    viewer.currentProofImage = &shown;
    int id = 1;
    for (std::size_t i = 6; i + 4 < f.size() && id <= mostNotes; i += 5, ++id) {
        auto note = std::make_unique<qvlProofNote>();
        const char flags = f[i + 4].empty() ? 0 : f[i + 4][0];
        note->NoteID = id;
        note->ParentNoteID = flags & 1 ? id - 1 : -1;
        note->Username = f[i];
        note->firstName = f[i + 1];
        note->lastName = f[i + 2];
        note->setMarkupText(f[i + 3]);
        note->hasFx = flags & 2;
        (void)shown.addNote(std::move(note));
    }
    return shown;
}

} // namespace orvane::fuzz
