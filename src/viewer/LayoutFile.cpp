// Each proof's image arrangement: layout.<server key> .<proof id>.xml.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include <libxml/tree.h>

#include "foundation/ApplicationServices.h"
#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/Handle.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "viewer/ViewerConfig.h"
#include "viewer/detail/SettingsText.h"

namespace orvane {

using namespace viewer_detail;

namespace {

// Older versions kept the whole arrangement of a proof in 40 entries.
constexpr std::size_t kKeptPositions = 40;

using XmlDocHandle = Handle<xmlDoc, xmlFreeDoc>;

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool named(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, xml(name)) == 0;
}

void setAttribute(xmlNodePtr element, const char* name, const std::string& value)
{
    // xmlNewProp takes the value as it stands; the serialiser escapes it.
    xmlNewProp(element, xml(name), xml(value.c_str()));
}

// Six significant digits as elsewhere, but never an exponent: the length
// reader that reads these files back takes "1e+06" for 0.
std::string layoutReal(float value)
{
    const std::string text = realText(value);
    if (text.find('e') == std::string::npos || !std::isfinite(value)) return text;
    const int magnitude = int(std::floor(std::log10(std::fabs(value))));
    const int decimals = std::max(0, 5 - magnitude);
    char buffer[160];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string fixed(buffer, result.ptr);
    if (fixed.find('.') != std::string::npos) {
        while (fixed.back() == '0') fixed.pop_back();
        if (fixed.back() == '.') fixed.pop_back();
    }
    return fixed;
}

const char* flagText(bool value) { return value ? "true" : "false"; }

std::unique_ptr<imagePositionEntry> readImagePosition(xmlNodePtr element)
{
    auto entry = newImagePosition();
    entry->proofImageID = readIntAttribute(element, "proofImageID", 0, 1);
    entry->url = withoutForbiddenControls(readTextAttribute(element, "url", ""));
    entry->zoomFactor = readFloatAttribute(element, "zoomFactor", 1.0f, 1.0f);
    entry->x = readFloatAttribute(element, "x", 0.0f, 1.0f);
    entry->y = readFloatAttribute(element, "y", 0.0f, 1.0f);
    entry->rotation = truncToInt(readFloatAttribute(element, "rotation", 0.0f, 1.0f));
    entry->indexInLayout = readIntAttribute(element, "indexInLayout", -1, 1);
    entry->indexInList = readIntAttribute(element, "indexInList", 0, 1);
    entry->row = readIntAttribute(element, "row", 0, 1);
    entry->column = readIntAttribute(element, "column", 0, 1);
    entry->optimizedCaching = readBoolAttribute(element, "optimizedCaching", false);
    entry->preemptiveOptimizedCaching = readBoolAttribute(element, "preemptiveOptimizedCaching", false);
    return entry;
}

void writeImagePosition(xmlNodePtr layout, const imagePositionEntry& entry)
{
    xmlNodePtr element = xmlNewChild(layout, nullptr, xml("imagePos"), nullptr);
    setAttribute(element, "url", entry.url);
    setAttribute(element, "proofImageID", std::to_string(entry.proofImageID));
    setAttribute(element, "zoomFactor", layoutReal(entry.zoomFactor));
    setAttribute(element, "x", layoutReal(entry.x));
    setAttribute(element, "y", layoutReal(entry.y));
    setAttribute(element, "rotation", std::to_string(entry.rotation));
    setAttribute(element, "indexInLayout", std::to_string(entry.indexInLayout));
    setAttribute(element, "indexInList", std::to_string(entry.indexInList));
    setAttribute(element, "row", std::to_string(entry.row));
    setAttribute(element, "column", std::to_string(entry.column));
    setAttribute(element, "optimizedCaching", flagText(entry.optimizedCaching));
    setAttribute(element, "preemptiveOptimizedCaching", flagText(entry.preemptiveOptimizedCaching));
}

} // namespace

std::string layoutFileName(const std::string& serverKey, std::int32_t proofId)
{
    // The key comes from the server's address: nothing in it may reach
    // another folder, so the file stays in Configs whatever the key holds.
    return "layout." + replaceChars(serverKey, "/\\:", '_') + " ." + std::to_string(proofId) + ".xml";
}

std::string viewerConfig::layoutFilePath() const
{
    return getTempFolder("Configs") + layoutFileName(layoutServerKey, layoutProofId);
}

void viewerConfig::setImagePosition(std::unique_ptr<imagePositionEntry> entry)
{
    if (!entry) return;
    for (auto it = imagePositions.rbegin(); it != imagePositions.rend(); ++it) {
        if ((*it)->proofImageID == entry->proofImageID) {
            imagePositions.erase(std::next(it).base());
            break;
        }
    }
    imagePositions.push_back(std::move(entry));
}

void viewerConfig::readLayout()
{
    const std::string path = layoutFilePath();
    if (!fileExists(path)) return;
    std::string text;
    if (!readTextFile(path, text)) return;
    const myXmlDoc doc(text);
    // A damaged file gives nothing rather than a part of an arrangement
    // mixed into the session's.
    if (!doc.document || doc.isRecovered()) return;
    const xmlNodePtr root = xmlDocGetRootElement(doc.document);
    if (!root) return;

    std::vector<xmlNodePtr> positions;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (named(child, "layout")) {
            for (xmlNodePtr pos = child->children; pos; pos = pos->next)
                if (named(pos, "imagePos")) positions.push_back(pos);
        } else if (named(child, "layoutState")) {
            imagesSynchEnabled = readBoolAttribute(child, "imagesSynchEnabled", true);
        }
    }
    // The file lists the newest first: taken from its end, the list runs
    // oldest to newest again, and of two elements for one image the first
    // in the file, the newer, is stored last and stays.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) setImagePosition(readImagePosition(*it));
}

void viewerConfig::writeLayout()
{
    const std::string text = layoutText();
    // The helper logs a failure; the old file stays whole.
    if (!text.empty()) (void)replaceFileAtomically(layoutFilePath(), text);
}

std::string viewerConfig::layoutText() const
{
    XmlDocHandle doc(xmlNewDoc(xml("1.0")));
    xmlNodePtr root = xmlNewNode(nullptr, xml("root"));
    xmlDocSetRootElement(doc.get(), root);
    xmlNodePtr layout = xmlNewNode(nullptr, xml("layout"));
    std::size_t written = 0;
    for (auto it = imagePositions.rbegin(); it != imagePositions.rend() && written < kKeptPositions; ++it, ++written)
        writeImagePosition(layout, **it);
    xmlAddChild(root, layout);
    xmlNodePtr state = xmlNewChild(root, nullptr, xml("layoutState"), nullptr);
    setAttribute(state, "imagesSynchEnabled", flagText(imagesSynchEnabled));

    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &bytes, &size, "UTF-8");
    if (!bytes) return {};
    const std::string text(reinterpret_cast<const char*>(bytes), std::size_t(std::max(size, 0)));
    xmlFree(bytes);
    return text;
}

} // namespace orvane
