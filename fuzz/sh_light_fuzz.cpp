// An environment's light file ("AngularMap.lsh"): whatever the text, a read
// fails and keeps the light it had, or gives the order it names with finite
// coefficients, and never takes memory for lines the file does not hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "FuzzInputFile.h"
#include "view3d/SHLighting.h"

namespace {

const char* const kStem = "sh_light";

// A light of order 1 whose coefficient (0, 0) of each channel is 1, 2 and 3.
const char kKnownLight[] = "1\n0 0 1 2 3\n1 -1 0 0 0\n1 0 0 0 0\n1 1 0 0 0\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    const std::string known = orvane::fuzz::runFolder(kStem) + "/known.lsh";
    if (!orvane::fuzz::writeInputFile(known, reinterpret_cast<const std::uint8_t*>(kKnownLight), sizeof kKnownLight - 1))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    static const std::string known = orvane::fuzz::runFolder(kStem) + "/known.lsh";
    const std::string& path = orvane::fuzz::inputFilePath(kStem);
    if (!orvane::fuzz::writeInputFile(path, data, size)) return 0;
    orvane::SHLighting sh(orvane::fuzz::runFolder(kStem));
    if (!sh.readLightFile(known)) __builtin_trap();
    if (!sh.readLightFile(path)) {
        // A failed read leaves the light as it was.
        if (sh.m_nLOrder != 1 || sh.lightCoefficient(0, 0, 0) != 1 || sh.lightCoefficient(2, 0, 0) != 3) __builtin_trap();
        return 0;
    }
    if (sh.m_nLOrder < 0 || sh.m_nLOrderMax != sh.m_nLOrder) __builtin_trap();
    for (int c = 0; c < 3; ++c)
        for (int l = 0; l <= sh.m_nLOrder && l <= 40; ++l)
            for (int m = -l; m <= l; ++m)
                if (!std::isfinite(sh.lightCoefficient(c, l, m))) __builtin_trap();
    // Nothing is read outside the light's order.
    if (sh.lightCoefficient(0, sh.m_nLOrder + 1, 0) != 0 || sh.lightCoefficient(3, 0, 0) != 0) __builtin_trap();
    return 0;
}
