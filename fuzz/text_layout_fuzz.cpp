// Text fields show texts from the server and from markup files: a field must
// read any "textField" element and lay any bytes out (broken UTF-8, control
// characters, endless words) at any width, down to none, without OpenGL.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "foundation/XmlDoc.h"
#include "shell/ViewerInstance.h"
#include "ui/text/TextField.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextLayout.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Unknown colours are reported on standard error.
    orvane::fuzz::closeTargetStderr(argc, argv);
    viewerModeSwitches().viewerModeFlag = true; // regular and bold faces apart
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4 || size > (1u << 14)) return -1; // layout is per line quadratic in its words
    // The first bytes choose the field's box; the rest is markup or text.
    const double width = double(data[0]) * 2.0;
    const double height = double(data[1]);
    const char* const aligns[] = {"left", "right", "center", "centerBoth", "relative", "other"};
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);

    auto field = std::make_shared<qvlUITextField>(nullptr, nullptr);
    field->mLayoutRect = {0, 0, height, width};
    myXmlDoc doc;
    if (!text.empty() && text[0] == '<' && doc.parse(text, false) && doc.document) {
        field->parseAttributes(xmlDocGetRootElement(doc.document));
    } else {
        field->mText = text;
        field->mSpacing = data[2] % 8;
        field->mAlign = aligns[data[3] % 6];
        field->mMaskText = data[3] & 0x80;
        field->updateLayout(field->mLayoutRect, true);
    }
    // Fonts are kept for the process, one per size: a few sizes keep the
    // run's memory bounded (the refusal of huge sizes has its own test).
    if (field->mFontSize <= qvlUITextField::kLargestFontSize) field->mFontSize = 6 + (field->mFontSize & 15);
    field->mWidthAdjust = data[2];
    (void)field->layoutText();
    (void)field->countLines();
    (void)field->countLines(text);

    std::string full, label;
    (void)fitTextWithEllipsis(text, width - 40, 12, data[3] & 1, data[3] & 2, full, label);
    TextMeasure measure(getCachedFont(9, false, false));
    std::vector<TextLine> lines;
    layoutLinesLeft(layoutCharacters(text), 0, 0, float(width) - 100, 1e9f, float(data[2] % 4), 12, measure, lines);
    return 0;
}
