// Markup and server XML reach the wrapper as text; damaged text must give a
// document or none, and the repair walk must never crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include <libxml/parser.h>

#include "foundation/Logger.h"
#include "foundation/XmlDoc.h"

namespace {

void quiet(void*, const char*, ...) {}

// What a markup walker does with every child.
void walk(xmlNodePtr element, orvane::myXmlDoc& doc, int depth)
{
    if (depth > 64) return;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        const xmlNodePtr use = orvane::repairPartialXmlElement(child, &doc);
        if (!use) continue;
        if (use->type != XML_ELEMENT_NODE) __builtin_trap();
        (void)orvane::cleanProofXmlText(use, "name", "", false);
        if (use == child) walk(use, doc, depth + 1);
        orvane::checkFreeFixElementNode(use, child, &doc);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    orvane::setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // we fuzz the parse and the repair, not libxml2's size limits
    const std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    xmlDocPtr document = nullptr;
    bool touched = false;
    {
        orvane::myXmlDoc doc(text);
        document = doc.document;
        if (const xmlNodePtr root = document ? xmlDocGetRootElement(document) : nullptr) walk(root, doc, 0);
        touched = doc.repairTouched;
    }
    // The wrapper keeps a repaired document alive for its walkers; free it here.
    if (touched && document) xmlFreeDoc(document);
    return 0;
}
