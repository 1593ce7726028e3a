// "cacheDefaults.txt" sits in the colour support folder, where anyone who
// can write there sets the tile caches' limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "TilesFuzzSupport.h"
#include "tiles/QVLImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::quietAndBounded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orvane::CacheLimits limits = orvane::limitsForDisplayWidth(orvane::parseCacheDefaults(text), 3840);
    // Whatever the file says, the caches keep at least the wide display's floor.
    if (limits.tiles < 1000 || limits.inputMegabytes < 500 || limits.outputMegabytes < 500) __builtin_trap();
    return 0;
}
