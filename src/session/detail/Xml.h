#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>

#include "foundation/Handle.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"

namespace orvane::session_detail {

using XmlDocHandle = Handle<xmlDoc, xmlFreeDoc>;

/// Parses server XML from memory as UTF-8 in recovery mode, with no network
/// access and no entity expansion. Null when nothing usable (no root) results.
XmlDocHandle parseXml(std::string_view text);

/// The document element of a parsed document (never null for parseXml's result).
xmlNode* rootOf(const XmlDocHandle& doc);

bool isElement(const xmlNode* node, const char* name);
/// The attribute's value, or nothing when the element lacks it.
std::optional<std::string> attribute(const xmlNode* node, const char* name);
std::string textAttribute(const xmlNode* node, const char* name, const std::string& fallback = {});
/// "true" or "1" is true, any other value false, a missing attribute `fallback`.
bool boolAttribute(const xmlNode* node, const char* name, bool fallback = false);
/// Missing or empty gives `fallback`; otherwise the leading integer as the C
/// runtime reads it, and "n%" is n per cent of `reference` plus what follows.
int intAttribute(const xmlNode* node, const char* name, int fallback = 0, int reference = 1);
/// The element's text content (entities decoded).
std::string textContent(const xmlNode* node);
/// The whole document as libxml2 dumps it (with the XML declaration).
std::string dumpDocument(const XmlDocHandle& doc);

using orvane::escapeAttribute;
using orvane::escapeText;
using orvane::unescapeXml;

} // namespace orvane::session_detail
