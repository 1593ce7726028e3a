// Colour texts come from the proof server's data and from saved views.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "spectral/ColorValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1; // a colour is a few dozen characters; longer inputs only cost time
    const std::string text(reinterpret_cast<const char*>(data), size);
    orvane::ColorValue value;
    value.parse(text);
    // Whatever the text, the colour stays a number a renderer can use.
    for (float v : value.XYZ)
        if (!std::isfinite(v)) __builtin_trap();
    for (float v : value.Lab)
        if (!std::isfinite(v)) __builtin_trap();
    return 0;
}
