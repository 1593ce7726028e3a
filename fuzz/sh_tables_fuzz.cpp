// The reflection-map builder's text tables: a light file ("AngularMap.lsh"),
// the general rotation table ("Cache/dmat.out") and the zonal one
// ("Cache/dphongmat.out"). Whatever the text, a read fails or gives finite
// values, and nothing is read past what the file holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "view3d/SHLighting.h"

namespace {

const std::filesystem::path& root()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() / ("sh_tables_fuzz." + std::to_string(::getpid()));
        std::filesystem::create_directories(made / "Cache");
        return made;
    }();
    return folder;
}

void write(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::filesystem::path& folder = root();
    write(folder / "AngularMap.lsh", data, size);
    orvane::SHLighting sh(folder.string());
    if (sh.readLightFile((folder / "AngularMap.lsh").string())) {
        for (int l = 0; l <= sh.m_nLOrder && l <= 30; ++l)
            for (int m = -l; m <= l; ++m)
                if (!std::isfinite(sh.lightCoefficient(0, l, m))) __builtin_trap();
    }
    // The same text as both rotation tables: present, so never rewritten.
    write(folder / "Cache" / "dmat.out", data, size);
    write(folder / "Cache" / "dphongmat.out", data, size);
    if (sh.loadRotationMatrices())
        for (const double x : {0.0, 0.37, 0.99})
            if (!std::isfinite(sh.rotationElement(3, 1, -2, x))) __builtin_trap();
    return 0;
}
