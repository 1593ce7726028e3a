#include "foundation/XmlDoc.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <libxml/parser.h>
#include <libxml/xmlstring.h>

#include "foundation/Handle.h"
#include "foundation/Path.h"

namespace orvane {

namespace {

using XmlDocHandle = Handle<xmlDoc, xmlFreeDoc>;

void freeXmlText(xmlChar* text) { xmlFree(text); }
using XmlTextHandle = Handle<xmlChar, freeXmlText>;

xmlDocPtr readRecovering(const char* text)
{
    if (!text) return nullptr;
    // libxml2 keeps bytes that are no UTF-8 as they are when it recovers, and
    // its serializer later writes them as whatever characters it decodes them
    // to (a value read and saved changes): each becomes U+FFFD before the parse.
    if (!xmlCheckUTF8(reinterpret_cast<const xmlChar*>(text))) {
        std::string valid;
        for (const char32_t cp : utf8ToUtf32(text)) appendUtf8(valid, cp);
        return xmlReadDoc(reinterpret_cast<const xmlChar*>(valid.c_str()), nullptr, "UTF-8", XML_PARSE_RECOVER);
    }
    return xmlReadDoc(reinterpret_cast<const xmlChar*>(text), nullptr, "UTF-8", XML_PARSE_RECOVER);
}

const myLogger& repairLog()
{
    static const myLogger* log = new myLogger(myLoggerSettings{"BADXML fix attempt", "", true, "", 0});
    return *log;
}

} // namespace

myXmlDoc::myXmlDoc() = default;

myXmlDoc::myXmlDoc(const char* text) : document(readRecovering(text)) {}

myXmlDoc::myXmlDoc(const std::string& text) : myXmlDoc(text.c_str()) {}

myXmlDoc::~myXmlDoc() { release(); }

void myXmlDoc::release()
{
    if (keepDocument || !document) return;
    // After a repair the markup walkers may still hold nodes of this
    // document, so it is left alone.
    if (!repairTouched) xmlFreeDoc(document);
    document = nullptr;
}

bool myXmlDoc::parse(const char* text, bool keep)
{
    release();
    document = readRecovering(text);
    keepDocument = keep;
    return document != nullptr;
}

bool myXmlDoc::isRecovered() const { return document && !(document->properties & XML_DOC_WELLFORMED); }

std::string cleanProofXmlText(xmlNodePtr element, const char* attribute, const std::string& defaultText, bool clean)
{
    if (!element || !attribute) return defaultText;
    XmlTextHandle value(xmlGetProp(element, reinterpret_cast<const xmlChar*>(attribute)));
    if (!value) return defaultText;
    const std::string text(reinterpret_cast<const char*>(value.get()));
    if (!clean) return text;
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7f)
            kept += c;
        else
            std::fprintf(stderr, "skipped illegal character (%d) in proof from:%s\n", int(byte), text.c_str());
    }
    return kept;
}

xmlNodePtr repairPartialXmlElement(xmlNodePtr node, myXmlDoc* doc)
{
    if (!node) return nullptr;
    if (node->type == XML_ELEMENT_NODE) return node;
    if (node->type != XML_TEXT_NODE || !node->content) return nullptr;

    std::string text(reinterpret_cast<const char*>(node->content));
    if (!text.empty() && text.front() == '\n') text.erase(0, 1);
    if (text.compare(0, 3, "/>\n") == 0) text.erase(0, 3); // the tail of the element before
    if (text.size() < 2) return nullptr;
    // Indentation between elements: "<" and blanks are never an element, and
    // every indented file would be logged and kept for nothing.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return nullptr;

    repairLog().print("partial element=%s\n", text.c_str());
    const std::string markup = "<" + text;
    XmlDocHandle parsed(readRecovering(markup.c_str()));
    const xmlNodePtr root = parsed ? xmlDocGetRootElement(parsed.get()) : nullptr;
    if (!root || root->type != XML_ELEMENT_NODE) return nullptr;
    // A copy made without a target document owns its strings, so the parsed
    // document can go at once.
    const xmlNodePtr copy = xmlCopyNode(root, 1);
    if (copy && doc) doc->repairTouched = true;
    return copy;
}

myXmlDoc* checkFreeFixElementNode(xmlNodePtr returned, xmlNodePtr passed, myXmlDoc* doc)
{
    if (returned && returned != passed) {
        std::fprintf(stderr, "checkFreeFixElementNode...\n");
        xmlFreeNode(returned);
        if (doc) doc->repairTouched = true;
    }
    return doc;
}

void initXmlLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

namespace {

const char* markupReference(char c, bool inAttribute)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: break;
    }
    if (!inAttribute) return nullptr;
    switch (c) {
    case '\'': return "&apos;";
    case '"': return "&quot;";
    // A raw line break or tab in an attribute is normalised to a blank by any
    // reader; the references keep them.
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    case '\t': return "&#9;";
    default: return nullptr;
    }
}

// The length of the well-formed UTF-8 sequence that starts at `i`, 0 when
// none does.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    const unsigned b0 = at(0), b1 = at(1);
    const auto tail = [&](std::size_t k) { return (at(k) & 0xC0u) == 0x80u; };
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return tail(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const bool second = b0 == 0xE0 ? (b1 >= 0xA0 && b1 <= 0xBF) : b0 == 0xED ? (b1 >= 0x80 && b1 <= 0x9F) : tail(1);
        return second && tail(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const bool second = b0 == 0xF0 ? (b1 >= 0x90 && b1 <= 0xBF) : b0 == 0xF4 ? (b1 >= 0x80 && b1 <= 0x8F) : tail(1);
        return second && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

std::string escapeMarkup(std::string_view text, bool inAttribute)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // XML 1.0 has no form for the other control characters, nor for
        // U+FFFE, U+FFFF and the surrogates, not even a reference: one would
        // make the whole document unreadable.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        if (i + 2 < text.size()) {
            const auto b0 = static_cast<unsigned char>(c), b1 = static_cast<unsigned char>(text[i + 1]),
                       b2 = static_cast<unsigned char>(text[i + 2]);
            const bool noncharacter = b0 == 0xEF && b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF);
            const bool surrogate = b0 == 0xED && b1 >= 0xA0 && b1 <= 0xBF && (b2 & 0xC0) == 0x80;
            if (noncharacter || surrogate) {
                i += 2;
                continue;
            }
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A byte that is no UTF-8 is written as U+FFFD, as the reader
            // takes it: what is written is what reads back.
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(text.substr(i, length));
                i += length - 1;
            }
            continue;
        }
        if (const char* reference = markupReference(c, inAttribute))
            out += reference;
        else
            out += c;
    }
    return out;
}

} // namespace

std::string escapeAttribute(std::string_view text) { return escapeMarkup(text, true); }

std::string escapeText(std::string_view text) { return escapeMarkup(text, false); }

std::string unescapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const std::size_t semi = text.find(';', i);
        if (semi == std::string_view::npos || semi - i > 12) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        bool known = true;
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "apos") out += '\'';
        else if (name == "quot") out += '"';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            const unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            if (digits.empty() || !end || *end != '\0' || digits[0] == '-' || digits[0] == '+') known = false;
            // NUL and values past Unicode are no characters.
            else appendUtf8(out, code == 0 || code > 0x10FFFF ? char32_t(0xFFFD) : char32_t(code));
        } else {
            known = false;
        }
        if (known) {
            i = semi + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace orvane
