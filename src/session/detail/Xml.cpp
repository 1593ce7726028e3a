#include "session/detail/Xml.h"

#include <climits>
#include <cstdlib>

namespace orvane::session_detail {
namespace {

std::string fromXmlChar(const xmlChar* text)
{
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace

XmlDocHandle parseXml(std::string_view text)
{
    // The start-up has done it; a test that parses without the start-up
    // still gets libxml2 set up once.
    initXmlLibrary();
    if (text.empty() || text.size() > std::size_t(INT_MAX)) return {};
    XmlDocHandle doc{xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8",
                                   XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
    if (doc && !xmlDocGetRootElement(doc.get())) doc.reset();
    return doc;
}

xmlNode* rootOf(const XmlDocHandle& doc)
{
    return doc ? xmlDocGetRootElement(doc.get()) : nullptr;
}

bool isElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::optional<std::string> attribute(const xmlNode* node, const char* name)
{
    if (!node || node->type != XML_ELEMENT_NODE) return std::nullopt;
    xmlNode* mutableNode = const_cast<xmlNode*>(node);
    if (!xmlHasProp(mutableNode, reinterpret_cast<const xmlChar*>(name))) return std::nullopt;
    xmlChar* value = xmlGetProp(mutableNode, reinterpret_cast<const xmlChar*>(name));
    std::string result = fromXmlChar(value);
    xmlFree(value);
    return result;
}

std::string textAttribute(const xmlNode* node, const char* name, const std::string& fallback)
{
    auto value = attribute(node, name);
    return value ? *value : fallback;
}

bool boolAttribute(const xmlNode* node, const char* name, bool fallback)
{
    auto value = attribute(node, name);
    if (!value) return fallback;
    return *value == "true" || *value == "1";
}

int intAttribute(const xmlNode* node, const char* name, int fallback, int reference)
{
    auto value = attribute(node, name);
    if (!value || value->empty()) return fallback;
    const std::string& text = *value;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (number > INT_MAX) number = INT_MAX;
    if (number < INT_MIN) number = INT_MIN;
    if (end && *end == '%') {
        long long scaled = (long long)reference * number / 100 + leadingInt(end + 1);
        if (scaled > INT_MAX) scaled = INT_MAX;
        if (scaled < INT_MIN) scaled = INT_MIN;
        return int(scaled);
    }
    return int(number);
}

std::string textContent(const xmlNode* node)
{
    if (!node) return {};
    xmlChar* content = xmlNodeGetContent(node);
    std::string result = fromXmlChar(content);
    xmlFree(content);
    return result;
}

std::string dumpDocument(const XmlDocHandle& doc)
{
    if (!doc) return {};
    xmlChar* buffer = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc.get(), &buffer, &size);
    std::string result = buffer ? std::string(reinterpret_cast<const char*>(buffer), std::size_t(size)) : std::string();
    xmlFree(buffer);
    return result;
}

} // namespace orvane::session_detail
