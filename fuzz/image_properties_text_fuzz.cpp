// The image description and spot definitions come from the proof server and
// are edited as text in the image's cache folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/ImagePropertiesText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"SPP", "ISCMYK", "CHANNELNAMES", "CHANNELCOLORS"}) {
        const std::string edited = orvane::setAttributeValue(text, key, "4");
        if (edited != text && orvane::getAttributeValue(edited, key) != "4") __builtin_trap();
    }
    std::string cmyk = text;
    orvane::describeCMYKTiles(cmyk);
    std::string rgb = text;
    orvane::describeRGBTiles(rgb);
    // The rewrites change characters, never the length.
    if (orvane::rewriteAttributeSlashes(text).size() != size) __builtin_trap();
    if (orvane::rewriteSlashesBeforeEnd(text).size() != size) __builtin_trap();
    return 0;
}
