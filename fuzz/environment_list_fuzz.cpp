// Folder names (lines of the input) through the environment list's markup
// and back through the markup reader: every name must come back as one row
// with its text, whatever it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "channels/effects/FxPanel.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names, paths;
    std::size_t at = 0;
    for (std::size_t end; (end = input.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(input.substr(at, end - at));
    names.push_back(input.substr(at));
    for (const std::string& name : names) paths.push_back("/data/FX/Database/Environments/" + name);

    const std::string markup = comboListItems(names, paths);
    myXmlDoc document;
    if (!document.parse(markup, false) || document.isRecovered()) std::abort();
    const xmlNodePtr root = xmlDocGetRootElement(document.document);
    std::size_t rows = 0;
    for (xmlNodePtr node = root ? root->children : nullptr; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (rows >= names.size()) std::abort();
        // The reader may turn bytes that are not UTF-8 into others; the row stays one row.
        // No name holds a line break, so it cannot pass for the missing value.
        if (readTextAttribute(node, "text", "\n") == "\n") std::abort();
        ++rows;
    }
    if (rows != names.size()) std::abort();
    return 0;
}
