// CxF3 colour files come from colour libraries, instruments and other programs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/Logger.h"
#include "spectral/CxF.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18)) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orvane::CxFColorList list;
    // The length's parity sets the last argument, so one byte more, such as a trailing space, runs
    // nearly the same text the other way.
    const bool read = orvane::readCxFText(list, text, "Default", size % 2 == 1);
    // A failed read must leave both lists empty, with no half-read colours.
    if (!read && (!list.colors.empty() || !list.characterisations.empty())) __builtin_trap();
    // A colour may carry colour values or a spectrum, not both.
    for (const orvane::CxFColor& color : list.colors)
        if (color.hasColorValues && !color.spectrum.empty()) __builtin_trap();
    return 0;
}
