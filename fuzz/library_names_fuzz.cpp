// Library names and colours from the server and the keyboard through the
// colour-library widgets' key, suffix and swatch rules.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "widgets/libraries/ColorLibraryWidgets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string stripped = orvane::stripLibrarySuffix(name);
    if (stripped.size() > name.size() || name.compare(0, stripped.size(), stripped) != 0) __builtin_trap();
    if (orvane::stripLibrarySuffix(stripped + "__paperLib") != stripped) __builtin_trap();
    std::uint32_t colour = 0;
    if (size) std::memcpy(&colour, data, size < sizeof colour ? size : sizeof colour);
    const std::string tag = orvane::swatchTagOfColor(colour);
    if (tag.rfind("swatchTag:rgb(", 0) != 0 || tag.back() != ')') __builtin_trap();
    return 0;
}
