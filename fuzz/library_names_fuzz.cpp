// Library names, colours and replies from the server and the keyboard
// through the colour-library widgets' key, suffix, swatch and escaping rules,
// the Lab and companies replies and the list rows the names become.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "markup/MarkupWriter.h"
#include "session/ServerReplies.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string stripped = orvane::stripLibrarySuffix(name);
    if (stripped.size() > name.size() || name.compare(0, stripped.size(), stripped) != 0) __builtin_trap();
    if (!stripped.empty() && orvane::stripLibrarySuffix(stripped + "__paperLib") != stripped) __builtin_trap();
    std::uint32_t colour = 0;
    if (size) std::memcpy(&colour, data, size < sizeof colour ? size : sizeof colour);
    const std::string tag = orvane::swatchTagOfColor(colour);
    if (tag.rfind("swatchTag:rgb(", 0) != 0 || tag.back() != ')') __builtin_trap();

    // Typed names lose every apostrophe, "&" and "?".
    const std::string escaped = orvane::escapeNameForServer(name);
    if (escaped.find_first_of("'&?") != std::string::npos) __builtin_trap();
    (void)orvane::colorDefinition(escaped, 55.5f, -37.25f, -50);

    std::array<float, 3> lab{100, 0, 0};
    if (!orvane::readLabReply(name, lab) && lab != std::array<float, 3>{100, 0, 0}) __builtin_trap();
    (void)orvane::readCompaniesReply(name);

    orvane::ForceNoTextureScope noTextures;
    orvane::uiBuilder builder;
    const std::string rows = builder.listItemCollection({name, stripped}, {name, escaped}, {tag, ""}, "100%", 20,
                                                        "grey", "grey", "white", 12);
    if (rows.empty()) __builtin_trap();
    return 0;
}
