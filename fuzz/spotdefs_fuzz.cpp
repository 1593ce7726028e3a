// Spot-definition files are .CIE files from the server or the user's disk;
// on top of the reader, their tint and angle rows build curves and spectra.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Logger.h"
#include "spectral/SpotDefinitions.h"

namespace {

std::string inputPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/spotdefs-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    ::close(fd);
    inputPath = pattern;
    std::atexit([] { std::remove(inputPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 14)) return -1; // each spot builds hundreds of curves: big inputs only measure time
    std::FILE* file = std::fopen(inputPath.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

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
