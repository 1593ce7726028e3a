// Writes the spectral_model target's seeds into the folder given: standard
// printer profiles made by our own maker from Debian's profiles on small
// grids, in both layouts of their target, so that the fuzzer starts past
// the reading of the target and into the model.
#include <cstdio>
#include <filesystem>
#include <string>

#include "SeedFolder.h"
#include "spectral/StandardProfile.h"

int main(int argc, char** argv)
{
    const std::filesystem::path folder = orvane::fuzz::seedFolder(argc, argv);
    std::error_code failed;
    std::filesystem::create_directories(folder / "work", failed);
    // What the maker writes on the way stays in the work folder.
    ::setenv("ORVANE_DATA_ROOT", (folder / "work").c_str(), 1);
    struct Seed {
        const char* name;
        const char* source;
        bool separate;
    };
    const Seed seeds[] = {
        {"rgb-targ.icc", "/usr/share/color/icc/sRGB.icc", false},
        {"rgb-cied.icc", "/usr/share/color/icc/sRGB.icc", true},
        {"cmyk-targ.icc", "/usr/share/color/icc/ghostscript/default_cmyk.icc", false},
    };
    int made = 0;
    for (const Seed& seed : seeds) {
        orvane::StandardProfileGrid grid;
        grid.levels = {0, 100};
        grid.blacks = {0, 100};
        grid.separateDeviceValues = seed.separate;
        if (orvane::makeStandardPrinterProfile(seed.source, (folder / seed.name).string(), grid) == 0) ++made;
        else std::fprintf(stderr, "seeds: no %s from %s\n", seed.name, seed.source);
    }
    std::filesystem::remove_all(folder / "work", failed);
    return made > 0 ? 0 : 1;
}
