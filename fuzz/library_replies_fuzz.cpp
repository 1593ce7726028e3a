// The server's replies to the colour-library widgets as they are read, with
// no widget, window or GL (widget_replies takes the whole path through the
// widgets): the libraries manifest, each library's colour list and the
// substrates manifest, Base64 or as they come (first byte chooses). Whatever
// the reply, every library and substrate read has a name and every colour
// fits 24 bits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Base64.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 16)) return -1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string reply = (data[0] & 0x80) ? text : base64Encode(text);

    for (const auto& [name, list] : readSpotLibrariesReply(reply)) {
        if (name.empty()) __builtin_trap();
        for (const auto& colour : readLibraryColours(list))
            if (colour.second > 0xFFFFFFu) __builtin_trap();
    }
    for (const auto& colour : readLibraryColours(reply))
        if (colour.second > 0xFFFFFFu) __builtin_trap();
    for (const substrateEntry& entry : readSubstratesReply(reply))
        if (entry.name.empty()) __builtin_trap();
    return 0;
}
