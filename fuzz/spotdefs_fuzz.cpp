// Spot-definition files are .CIE files from the server or the user's disk:
// the reader, the tint sets of each spot and its solid on a substrate. The
// curves and spectra built from the rows cost tens of milliseconds a spot
// whatever the input: the spot_curves target takes them.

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
    if (size > (1u << 14)) return -1; // a few spots of a few dozen rows
    if (!orvane::fuzz::writeInputFile(inputPath, data, size)) return 0;

    std::int16_t status = 0;
    orvane::SpotDefinitionSet set(inputPath, &status);
    if (status != 0) return 0;
    (void)set.readTintSets();
    for (std::size_t s = 0; s < set.spotNames.size(); ++s) {
        std::vector<orvane::SpectrumRecord> out;
        orvane::SpectrumRecord substrate = set.table.patches[0].spectrum;
        int count = 1;
        (void)set.getSpotProcess(set.spotNames[s], &substrate, nullptr, out, &count);
    }
    return 0;
}
