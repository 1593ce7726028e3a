// A material map's folder holds "texscale.txt" and "bumpscale.txt": numbers
// the maps scale their texture coordinates and bumps by.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "view3d/MaterialMaps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::array<float, 4> params{1, 1, 0, 0};
    orvane::readTexScale(text, params);
    for (const float p : params)
        if (!std::isfinite(p)) __builtin_trap();
    if (!std::isfinite(orvane::readBumpScale(text))) __builtin_trap();
    return 0;
}
