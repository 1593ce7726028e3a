#pragma once

#include <libxml/tree.h>

#include "foundation/XmlDoc.h"

namespace orvane {

/// Hands `visit` every element child of the document's root, each passed
/// through the partial-element repair first (children that give nothing
/// back are skipped) and freed after when it was a repaired copy.
template <class Visit>
void forEachChildElement(myXmlDoc& document, Visit&& visit)
{
    const xmlNodePtr root = document.document ? xmlDocGetRootElement(document.document) : nullptr;
    if (!root) return;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        const xmlNodePtr element = repairPartialXmlElement(child, &document);
        if (!element) continue;
        visit(element);
        checkFreeFixElementNode(element, child, &document);
    }
    // The repair keeps a document it handed copies of from being freed, for
    // walkers that may still hold its nodes; this walk is over and its copies
    // are gone, so the document is freed with its owner as usual.
    document.repairTouched = false;
}

} // namespace orvane
