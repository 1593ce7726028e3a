// The proof server's notes as the notes panel lists them, with no view,
// layer or GL (notes_panel builds the panel and runs its actions): any
// authors, names, texts and thread shapes, under any user, filter and
// permissions. Every listed item's markup parses as it is, and its text
// field carries the note's text as the note holds it; the filter's entries
// are its four own and each other author once.
#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "NotesSession.h"
#include "annotations/notes/Notes.h"
#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerStartup.h"

using namespace orvane;

namespace {

/// The first element, depth first, whose attribute `name` is `value` (any
/// value when `value` is empty); none when there is none.
xmlNodePtr elementWith(xmlNodePtr node, const char* name, const std::string& value)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) && (value.empty() || readTextAttribute(node, name, "") == value))
            return node;
        if (xmlNodePtr found = elementWith(node->children, name, value)) return found;
    }
    return nullptr;
}

const qvlProofNote* noteOf(const ProofImage& image, int id)
{
    for (const auto& head : image.notes) {
        if (!head) continue;
        if (head->NoteID == id) return head.get();
        for (const auto& reply : head->replies)
            if (reply && reply->NoteID == id) return reply.get();
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    installViewerArea();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    static const std::shared_ptr<qvlViewer> viewer =
        std::dynamic_pointer_cast<qvlViewer>(viewerServices().makeSharedViewer(makeSharedViewerInstance("fuzz")));
    if (!viewer) __builtin_trap();
    const ProofImage& shown = fuzz::loadNotesSession(*viewer, data, size, 39);

    const auto notes = std::make_shared<qvlNotes>(viewer->weakViewer());
    const NotesListing listing = notes->listNotes();
    if (listing.labels.size() < 4 || listing.labels != listing.values) __builtin_trap();
    for (std::size_t i = 4; i < listing.labels.size(); ++i)
        if (std::count(listing.labels.begin(), listing.labels.end(), listing.labels[i]) != 1) __builtin_trap();
    for (const std::string& markup : listing.items) {
        myXmlDoc doc;
        if (!doc.parse(markup, false) || !doc.document || doc.isRecovered()) __builtin_trap();
        const xmlNodePtr root = xmlDocGetRootElement(doc.document);
        const xmlNodePtr item = elementWith(root, "noteID", ""), text = elementWith(root, "id", "text");
        const qvlProofNote* note = item ? noteOf(shown, std::atoi(readTextAttribute(item, "noteID", "").c_str())) : nullptr;
        if (!note || !text || base64Decode(readTextAttribute(text, "text64", "")) != note->getMarkupText()) __builtin_trap();
    }
    viewer->currentProofImage = nullptr;
    viewer->setParameters(nullptr);
    return 0;
}
