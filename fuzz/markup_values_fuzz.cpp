// Markup attribute values come from the server (list rows, labels, colours
// of libraries) and from markup files: every reader must take any bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "CloseStderr.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Unknown colours are reported on standard error, one line each.
    fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The numeric readers take a C string and so see the input only up to its first NUL, while the
    // readers given text get all of its bytes.
    const char* c = text.c_str();

    // 3.4e38 lies just under the largest float, so even doubling it would overflow to infinity;
    // the readers must still return a finite number.
    for (float reference : {0.0f, 400.0f, -3.0f, 3.4e38f}) {
        if (!std::isfinite(parseFloatExpression(c, 1, reference))) __builtin_trap();
        if (!std::isfinite(parseScaledFloatExpression(c, 1, reference))) __builtin_trap();
    }
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    // Both extremes are there for the arithmetic on the reference, and the results are not
    // compared.
    for (int reference : {0, 100, -2147483647 - 1, 2147483647}) {
        (void)parseIntExpression(c, 1, reference);
        (void)parseScaledIntExpression(c, 1, reference);
    }
    const uiColor colour = parseColor(text);
    for (float v : {colour.red, colour.green, colour.blue, colour.alpha})
        if (!std::isfinite(v)) __builtin_trap();
    (void)writeColorRGBA(colour.red, colour.green, colour.blue, colour.alpha);
    (void)getActionName(text);
    (void)splitActionArguments(text);

    std::u16string wide = utf8ToWideString(text);
    setRootAttribute(wide, u"changedSelectionAction", u"f(?*)");
    (void)wideToUtf8String(wide);

    myXmlDoc doc;
    // Follows first children only, one node per level. In <a>t<b/></a> it reads a, then the text
    // node t, and stops there without reaching b. The break comes after the reads, so the readers
    // also meet one node that is not an element.
    if (doc.parse(text, false) && doc.document)
        for (xmlNodePtr e = xmlDocGetRootElement(doc.document); e; e = e->children) {
            (void)readScaledIntAttribute(e, "width", 3, 200);
            (void)readColorAttribute(e, "color", {});
            (void)readTextAttribute(e, "text", "");
            int n = 0;
            (void)getNodeIntContent(n, e, reinterpret_cast<const char*>(e->name));
            if (e->type != XML_ELEMENT_NODE) break;
        }
    return 0;
}
