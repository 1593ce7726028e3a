// Spot-ink characterisations arrive inside CxF3 files from outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <libxml/parser.h>

#include "spectral/CxF.h"

// Parses the bytes as XML in memory and hands the root element to the characterisation reader,
// trapping when a result breaks a rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs over 262144 bytes return -1, which keeps them out of libFuzzer's corpus; the bound
    // also keeps the int cast of size below lossless.
    if (size > (1u << 18)) return -1;
    // Recovery mode lets malformed XML still yield a partial tree, so the reader meets damaged
    // documents too.
    orvane::XmlDocHandle document(xmlReadMemory(reinterpret_cast<const char*>(data), int(size), nullptr, nullptr,
                                                XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                    XML_PARSE_NOWARNING));
    xmlNodePtr root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!root) return 0;
    std::vector<orvane::SpotInkCharacterisation> list;
    // False is a failure here whatever the root element is, even one unrelated to CxF.
    if (!orvane::readSpotInkCharacterisationSet(root, list)) __builtin_trap();
    for (const auto& ink : list)
        for (const auto& set : ink.measurementSets)
            if (!set.colors.empty()) __builtin_trap();
    return 0;
}
