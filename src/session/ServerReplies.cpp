/*
 * Turns server answers into plain values: two readers walk a parsed XML tree and copy out what
 * they find, while serverPrefsPart cuts its piece by text search without parsing.
 */
#include "session/ServerReplies.h"

#include <cstdlib>
#include <memory>

#include "foundation/Base64.h"
#include "session/ViewerParmsReader.h"
#include "session/detail/Xml.h"

namespace orvane {

using namespace session_detail;

namespace {

// A null parent gives null, so a lookup can be chained on a result that may be missing.
const xmlNode* firstChildElement(const xmlNode* parent, const char* name)
{
    if (!parent) return nullptr;
    for (const xmlNode* child = parent->children; child; child = child->next)
        if (isElement(child, name)) return child;
    return nullptr;
}

} // namespace

std::vector<ProofProfile> readProfilesReply(const std::string& base64Reply)
{
    std::vector<ProofProfile> out;
    std::vector<std::unique_ptr<ProofProfile>> read;
    (void)parseProofProfilesOf(base64Decode(base64Reply), "profiles", read);
    out.reserve(read.size());
    for (const auto& profile : read) out.push_back(*profile);
    return out;
}

std::vector<companyEntry> readCompaniesReply(const std::string& xml)
{
    std::vector<companyEntry> out;
    const XmlDocHandle doc = parseXml(xml);
    const xmlNode* body = firstChildElement(rootOf(doc), "Body");
    if (!body) return out;
    for (const xmlNode* entry = body->children; entry; entry = entry->next) {
        if (!isElement(entry, "multiRef")) continue;
        // An entry lacking a child is still listed, with id 0 or an empty name. atoi also gives 0
        // for text that does not start with a number.
        companyEntry company;
        if (const xmlNode* id = firstChildElement(entry, "id")) company.id = std::atoi(textContent(id).c_str());
        if (const xmlNode* name = firstChildElement(entry, "name")) company.name = textContent(name);
        out.push_back(std::move(company));
    }
    return out;
}

std::string serverPrefsPart(const std::string& text)
{
    static const std::string open = "<xmlPrefs>", close = "</xmlPrefs>";
    const std::size_t from = text.find(open);
    if (from == std::string::npos) return {};
    const std::size_t to = text.find(close, from + open.size());
    if (to == std::string::npos) return text.substr(from);
    // With two characters before the opening tag and one between the tags, `from` is 2 and `to`
    // 13, so 13 + 11 - 2 = 22 characters are returned.
    return text.substr(from, to + close.size() - from);
}

} // namespace orvane
