// The standard printer profile carries a characterisation target from which
// the spectral model of image colours is built; a replaced or damaged
// profile file must give a failure code, never a crash. The input is the
// profile.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzInputFile.h"
#include "colour/detail/Lcms.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "spectral/SpectralPrediction.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::useRunDataRoot("spectral-model");
    // The target is read through a copy in the temporary folder, which the program makes at its start.
    std::error_code ignored;
    std::filesystem::create_directories(orvane::getTempFolder(), ignored);
    orvane::setDebugOutput([](std::string_view) {});
    orvane::detail::setLcmsMessagesPrinted(false);
    orvane::logLevel = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18)) return -1; // small grids' targets; the shipped one is bigger but no different
    const std::string& path = orvane::fuzz::inputFilePath("OVS.icc");
    if (!orvane::fuzz::writeInputFile(path, data, size)) return 0;
    // White, a mid grey, a red and black, as 16-bit XYZ (value x 32767.5 / 100), four samples apart.
    const std::uint16_t colours[] = {31594, 32768, 27030, 0, 6748, 7100, 5855, 0,
                                     13500, 7000, 700,   0, 0,    0,    0,    0};
    float spectra[4 * 32];
    if (orvane::loadSpectralParameters(colours, 4, 4, 0, path, spectra) == 0)
        for (float v : spectra)
            if (!std::isfinite(v)) __builtin_trap();
    return 0;
}
