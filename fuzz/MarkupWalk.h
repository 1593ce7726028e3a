// Walks a markup document as the UI reads it: its elements and, depth first,
// those of the Base64 pieces its "content" attributes hold, for targets that
// check what names from outside do to the markup they are written into.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"

namespace orvane::fuzz {

/// Calls `visit` with every element of the document and of its pieces;
/// false when the document or a piece does not parse (or, `strict`, parses
/// only by recovery).
inline bool walkMarkup(const std::string& document, const std::function<void(xmlNodePtr)>& visit, bool strict = false)
{
    myXmlDoc doc;
    if (!doc.parse(document, false) || !doc.document || (strict && doc.isRecovered())) return false;
    std::vector<std::string> pieces;
    const std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr node) {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            visit(node);
            if (xmlHasProp(node, reinterpret_cast<const xmlChar*>("content")))
                pieces.push_back(base64Decode(readTextAttribute(node, "content", "")));
            walk(node->children);
        }
    };
    walk(xmlDocGetRootElement(doc.document));
    for (const std::string& piece : pieces)
        if (!piece.empty() && !walkMarkup(piece, visit, strict)) return false;
    return true;
}

/// Whether an attribute of that name holds an action the UI posts.
inline bool isActionAttribute(std::string_view name)
{
    static const char* const kActions[] = {"onClick",     "onHold",       "onRelease",     "onRightClick",
                                           "onChanged",   "onReturn",     "onTab",         "onSelect",
                                           "onSelected",  "onMoved",      "onVisible",     "changedSelectionAction",
                                           "editCallback", "changedCallback", "maximizeActionCallback"};
    for (const char* action : kActions)
        if (name == action) return true;
    return false;
}

/// The actions of a document and its pieces, in the order they are met;
/// a document or piece that does not parse adds "<unreadable>".
inline std::vector<std::string> markupActions(const std::string& document, bool strict = false)
{
    std::vector<std::string> actions;
    const bool read = walkMarkup(
        document,
        [&](xmlNodePtr node) {
            for (xmlAttrPtr a = node->properties; a; a = a->next) {
                const char* name = reinterpret_cast<const char*>(a->name);
                if (isActionAttribute(name)) actions.push_back(readTextAttribute(node, name, ""));
            }
        },
        strict);
    if (!read) actions.emplace_back("<unreadable>");
    return actions;
}

/// A text as the markup gives it back once written into an attribute:
/// control characters XML cannot hold are left out.
inline std::string asWritten(std::string_view text) { return unescapeXml(escapeAttribute(text)); }

} // namespace orvane::fuzz
