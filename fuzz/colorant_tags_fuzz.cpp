// The colorant tags of a source profile come from the proof server: the
// first byte picks the tag kind, the rest are the tag's bytes.
#include <cstddef>
#include <cstdint>

#include "documents/ProfileColorants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 20)) return -1;
    const std::uint32_t signature = (data[0] & 1) ? 0x6E636C32u /* ncl2 */ : 0x636C7274u /* clrt */;
    const auto names = orvane::readColorantNames(signature, data + 1, size - 1);
    // Every entry takes at least 38 bytes of the tag.
    if (names && names->size() * 38 > size) __builtin_trap();
    if (names) (void)orvane::orderChannelsByColorants({"Cyan", "Magenta", "Yellow", "Black"}, *names);
    return 0;
}
