// The markup document a note or sign-off carries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "session/ProofNotes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The limit is 1 MiB.
    if (size > (1u << 20)) return -1;
    const std::string markup(reinterpret_cast<const char*>(data), size);
    orvane::qvlProofNote note;
    note.markupXML = markup;
    // Reads the markup held in the note, so markupXML has to be set first.
    orvane::parseFxData(note);
    (void)note.getStatusColor();
    (void)note.getMarkupText();
    // The '<' would break the markup if it were written unescaped.
    note.setMarkupText("a<b");
    orvane::qvlProofSignoff signoff;
    signoff.markupXML = markup;
    (void)signoff.getSignoffComments();
    signoff.setVoid();
    return 0;
}
