#pragma once

#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "foundation/Logger.h"

namespace orvane {

/// The owner of one parsed libxml2 document. Parsing runs in libxml2's
/// recovery mode, so damaged markup still gives a document where it can.
/// Belongs to one owner and its thread.
class myXmlDoc {
public:
    /// No document.
    myXmlDoc();
    /// Parses the text (null: no document).
    explicit myXmlDoc(const char* text);
    explicit myXmlDoc(const std::string& text);
    /// Frees the document unless keepDocument or repairTouched is set.
    virtual ~myXmlDoc();
    myXmlDoc(const myXmlDoc&) = delete;
    myXmlDoc& operator=(const myXmlDoc&) = delete;

    /// Parses into the document and stores the keep flag; true when a
    /// document was produced. A document parsed before is released first
    /// under the destructor's rule.
    bool parse(const char* text, bool keep);
    bool parse(const std::string& text, bool keep) { return parse(text.c_str(), keep); }

    /// libxml2 had to recover from damage: there is a document, but the text
    /// was not well-formed.
    bool isRecovered() const;

    xmlDocPtr document = nullptr;
    /// The markup loaders keep the document beyond the wrapper.
    bool keepDocument = false;
    /// repairPartialXmlElement handed out a repaired copy of a node of this
    /// document; the document is then no longer freed here.
    bool repairTouched = false;
    myLogger log;

private:
    void release();
};

/// The attribute's value, or `defaultText` when the element lacks it. With
/// `clean`, only bytes 0x20 to 0x7F are kept; each dropped byte is reported
/// on standard error.
std::string cleanProofXmlText(xmlNodePtr element, const char* attribute, const std::string& defaultText, bool clean);

/// The element to use for a child node: an element itself; for a text node
/// that holds an element which lost its opening "<", a repaired copy that
/// belongs to no document (release it with checkFreeFixElementNode); else null.
/// `doc` (may be null) is the wrapper of the node's document.
xmlNodePtr repairPartialXmlElement(xmlNodePtr node, myXmlDoc* doc);

/// Frees `returned` when it is a repaired copy (it differs from `passed`) and
/// marks the wrapper; returns the wrapper.
myXmlDoc* checkFreeFixElementNode(xmlNodePtr returned, xmlNodePtr passed, myXmlDoc* doc);

/// libxml2's process-wide set-up (xmlInitParser): its parsers' shared
/// tables, dictionaries and locks, which two threads' first parses would
/// make at once, and the thread it takes for its main one (the others get
/// global state of their own). The program's start-up calls it on the main
/// thread before any other thread starts; a later call does nothing. Any
/// thread.
void initXmlLibrary();

/// Escapes a value for an attribute between single or double quotes.
std::string escapeAttribute(std::string_view text);
/// Escapes element text ("<", "&" and ">").
std::string escapeText(std::string_view text);
/// Decodes the five predefined entities and numeric character references;
/// anything else stays as written.
std::string unescapeXml(std::string_view text);

} // namespace orvane
