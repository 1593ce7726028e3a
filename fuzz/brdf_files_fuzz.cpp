// The reflection-map builder's BRDF files: "BRDF_params.txt", Lafortune
// lobes, a depth file and the McCool maps (first byte chooses), read and
// tabulated. Whatever the bytes, a read fails or gives a finite table, and
// never reads past what the file holds. (brdf_params reads them without the
// tabulation, many times faster.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzInputFile.h"
#include "view3d/BrdfModels.h"

namespace {

const std::filesystem::path& root()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made = orvane::fuzz::runFolder("brdf_files");
        (void)orvane::fuzz::runSubfolder("brdf_files", "Cache");
        (void)orvane::fuzz::runSubfolder("brdf_files", "brdffiles/mccool/M");
        return made;
    }();
    return folder;
}

void write(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    (void)orvane::fuzz::writeInputFile(path.string(), data, size);
}

void checkGrid()
{
    for (const double v : orvane::modelGrid())
        if (!std::isfinite(v)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 18)) return -1;
    const std::filesystem::path& folder = root();
    const std::string r = folder.string();
    const std::uint8_t choice = data[0] % 4;
    ++data;
    --size;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    switch (choice) {
    case 0:
        // The lobes a parameter file names live beside it.
        write(folder / "lobes.lafortune", data, size);
        if (orvane::selectBrdfModel(r, text, "Fuzz") != 0) checkGrid();
        break;
    case 1:
        write(folder / "x.lafortune", data, size);
        if (orvane::loadLafortuneFile(r, "Fuzz", (folder / "x.lafortune").string()) != 0) checkGrid();
        break;
    case 2: {
        write(folder / "Cache/x.RGB.depth.txt", data, size);
        const int blocks = orvane::readBrdfDepthFile((folder / "Cache/x.RGB.tif").string());
        if (blocks < 1) __builtin_trap();
        break;
    }
    default:
        for (const char* name : {"p.ppm", "q.ppm", "h.ppm"}) write(folder / "brdffiles/mccool/M" / name, data, size);
        if (orvane::selectBrdfModel(r, "1 mccool M 1 1 1 0.5", "Fuzz") != 0) checkGrid();
        break;
    }
    return 0;
}
