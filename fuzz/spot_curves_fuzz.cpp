// What a spot-definition file's rows build: the tint curves and spectra of a
// spot and the resampled angle sets. Each spot builds about a thousand
// curves and each angle set one 65536-entry curve a wavelength, whatever the
// input, so one spot and one angle set are built an input: the length picks
// which.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "foundation/Logger.h"
#include "spectral/SpotDefinitions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 12)) return -1; // the rows of a spot or two
    const std::string& path = orvane::fuzz::inputFilePath("spot-curves.CIE");
    if (!orvane::fuzz::writeInputFile(path, data, size)) return 0;

    std::int16_t status = 0;
    orvane::SpotDefinitionSet set(path, &status);
    if (status != 0) return 0;
    (void)set.readTintSets();
    if (!set.spotNames.empty()) {
        const std::string& spot = set.spotNames[size % set.spotNames.size()];
        std::vector<orvane::SpectrumRecord> out;
        orvane::SpectrumRecord substrate = set.table.patches[0].spectrum;
        int count = 0;
        (void)set.getSpotProcess(spot, &substrate, nullptr, out, &count);
        out.clear();
        count = 0;
        (void)set.getSpotCurves(spot, nullptr, nullptr, out, &count, float(size % 101));
    }
    if (set.brdfCount > 0) {
        std::string name;
        orvane::SpectrumRecord angles[4];
        (void)set.getBrdfSet(int(size % unsigned(set.brdfCount)), &name, angles, 4);
    }
    return 0;
}
