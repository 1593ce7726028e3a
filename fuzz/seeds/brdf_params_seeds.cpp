// Writes the brdf_params target's seeds into the folder given: inputs larger
// than the fuzzer makes on its own, so that it starts past the sizes the
// readers ask for. McCool maps (choice 3) of 256 x 256 RGB bytes, and the
// CUReT coefficients (choice 4) of all 61 samples.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../FuzzInputFile.h"
#include "SeedFolder.h"

namespace {

bool writeSeed(const std::filesystem::path& path, const std::string& bytes)
{
    return orvane::fuzz::writeInputFile(path.string(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = orvane::fuzz::seedFolder(argc, argv);

    std::string maps(1, '\3');
    for (int i = 0; i < 256 * 256 * 3; ++i) maps += char((i * 7 + i / 768) & 0xFF);

    // Sample 12, then 61 x 3 x 55 small numbers, a line each.
    std::string curet = "\4\14";
    for (int i = 0; i < 61 * 3 * 55; ++i) curet += std::to_string((i % 13 - 4) / 100.0) + "\n";

    const bool made = writeSeed(folder / "mccool-maps", maps) && writeSeed(folder / "curet-coefficients", curet);
    if (!made) std::fprintf(stderr, "seeds: cannot write into %s\n", folder.c_str());
    return made ? 0 : 1;
}
