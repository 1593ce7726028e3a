// Spot-definition files are .CIE files from the server or the user's disk;
// on top of the reader, their tint and angle rows build curves and spectra.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "foundation/Logger.h"
#include "spectral/SpotDefinitions.h"

namespace {

std::string inputPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    inputPath = orvane::fuzz::inputFilePath("spotdefs");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 14)) return -1; // each spot builds hundreds of curves: big inputs only measure time
    if (!orvane::fuzz::writeInputFile(inputPath, data, size)) return 0;

    std::int16_t status = 0;
    orvane::SpotDefinitionSet set(inputPath, &status);
    if (status != 0) return 0;
    (void)set.readTintSets();
    // A few spots are enough to reach every path; all of them only cost time.
    for (std::size_t s = 0; s < set.spotNames.size() && s < 3; ++s) {
        std::vector<orvane::SpectrumRecord> out;
        orvane::SpectrumRecord substrate = set.table.patches[0].spectrum;
        int count = 1;
        (void)set.getSpotProcess(set.spotNames[s], &substrate, nullptr, out, &count);
        count = 0;
        (void)set.getSpotCurves(set.spotNames[s], nullptr, nullptr, out, &count, 30.0f);
    }
    for (int b = 0; b < set.brdfCount && b < 3; ++b) {
        std::string name;
        orvane::SpectrumRecord angles[4];
        (void)set.getBrdfSet(b, &name, angles, 4);
    }
    return 0;
}
