#pragma once

#include <libxml/tree.h>

#include "session/ProofNotes.h"

namespace orvane::session_detail {

/// The attributes a note or sign-off element of the server carries.
void readNoteAttributes(const xmlNode* node, qvlProofNoteBase& note);

} // namespace orvane::session_detail
