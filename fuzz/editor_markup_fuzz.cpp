// Editors read the markup their text field writes from the field's text and
// settings (which the server sends): any root element must configure an
// editor (bad base64, huge sizes, odd colours) without a window, and any
// text must map a caret index to a byte offset inside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "foundation/XmlDoc.h"
#include "ui/text/TextField.h"
#include "ui/widgets/InputField.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // libxml2 and unknown colours complain on standard error.
    orvane::fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    myXmlDoc doc;
    if (!text.empty() && text[0] == '<' && doc.parse(text, false) && doc.document) {
        qvlUIInputField editor(nullptr, nullptr);
        editor.parseAttributes(xmlDocGetRootElement(doc.document));
        if (editor.mWidth < 0 || editor.mHeight < 0 || editor.mFontSize < 1) __builtin_trap();
        if (editor.mSecret && editor.mMultiline) __builtin_trap(); // a secret is never shown
        (void)cursorByteOffset(editor.mInitialText, editor.mCursorPosition);
    }
    for (int position : {-1, 0, 1, 5, int(size), int(size) * 5 + 1})
        if (cursorByteOffset(text, position) > text.size()) __builtin_trap();
    return 0;
}
