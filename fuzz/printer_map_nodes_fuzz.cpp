// What the tile engine builds from a printer profile: the colorimetric and
// spectral maps of every grid node (a CMYK map alone is 65536 nodes through
// the colour engine, whatever the profile) and the paper white (its tag,
// else a spectrum searched for from the white point). Fixed costs of tens of
// milliseconds an input: the fast reading of the same profiles is
// printer_maps's. The input is the profile.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInputFile.h"
#include "TilesFuzzSupport.h"
#include "colour/detail/Lcms.h"
#include "tiles/PrinterMaps.h"

namespace {

std::string theWorkFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::fuzz::boundedForPrinterMaps();
    orvane::detail::setLcmsMessagesPrinted(false);
    orvane::logLevel = 0;
    orvane::fuzz::useOwnDisplayProfile("printer-map-nodes");
    theWorkFolder = orvane::fuzz::runSubfolder("printer-map-nodes", "work");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18)) return -1;
    orvane::fuzz::MemoryFile file(data, size);
    if (file.path().empty()) return 0;
    orvane::SpectrumRecord white, second;
    orvane::readWhiteSpectrum(file.path(), white, second);
    for (bool spectral : {false, true}) {
        int channels = 0, points = 0;
        std::uint16_t status = 0;
        auto map = orvane::GetDataFromPrinterProfile(file.path(), 1, nullptr, spectral, channels, points, status,
                                                     theWorkFolder);
        if (map && status != 0) __builtin_trap(); // a map comes with success only
    }
    return 0;
}
