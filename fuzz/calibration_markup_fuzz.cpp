// Display, plug-in and booth names reach the calibration dialogs' documents
// from the displays, the calibrator and the server. Whatever they hold, the
// documents and their decoded pieces parse, and every name stays one
// attribute value: a name never adds an action, and each plug-in name comes
// back as its own row's data. No layer, no GL (calibration_dialogs builds
// the groups).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "CalibrationTexts.h"
#include "foundation/Base64.h"
#include "foundation/Logger.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"

using namespace orvane;

namespace {

void quiet(void*, const char*, ...) {}

xmlNodePtr rootOf(const myXmlDoc& doc) { return doc.document ? xmlDocGetRootElement(doc.document) : nullptr; }

// The onClick attributes of the elements of a document and of its decoded
// pieces; a piece that does not parse ends the run.
std::size_t actionCount(const std::string& document)
{
    myXmlDoc doc(document);
    if (!doc.document) std::abort();
    std::size_t found = 0;
    std::vector<std::string> pieces;
    const auto walk = [&](auto& self, xmlNodePtr node) -> void {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            if (xmlHasProp(node, reinterpret_cast<const xmlChar*>("onClick"))) ++found;
            if (xmlHasProp(node, reinterpret_cast<const xmlChar*>("content")))
                pieces.push_back(base64Decode(readTextAttribute(node, "content", "")));
            self(self, node->children);
        }
    };
    walk(walk, rootOf(doc));
    for (const std::string& piece : pieces)
        if (!piece.empty()) found += actionCount(piece);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 14)) return -1;
    const fuzz::CalibrationTexts t = fuzz::calibrationTexts(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string>& parts = t.names;

    // The names add no action to those the dialog writes with plain texts.
    static const std::size_t plainActions[2] = {actionCount(calibrateDialogDocument(calibrateDialogTexts(false))),
                                                actionCount(calibrateDialogDocument(calibrateDialogTexts(true)))};
    if (actionCount(calibrateDialogDocument(t.calibrate)) != plainActions[size & 1]) std::abort();

    static const std::size_t plainMonitorActions = actionCount(monitorStatusDocument({}));
    if (actionCount(monitorStatusDocument(t.status)) != plainMonitorActions) std::abort();

    // The plug-in names as the combo's rows: one row a name, its data the name.
    myXmlDoc rows(pluginListItems(parts));
    std::size_t row = 0;
    for (xmlNodePtr node = rootOf(rows) ? rootOf(rows)->children : nullptr; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        // Control characters XML cannot hold are left out of the markup.
        if (row >= parts.size() || readTextAttribute(node, "data", "") != unescapeXml(escapeAttribute(parts[row]))) std::abort();
        ++row;
    }
    if (row != parts.size()) std::abort();
    return 0;
}
