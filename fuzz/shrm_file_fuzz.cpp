// A reflection-map file as the SHRM maps read it: whatever the bytes, the
// read fails or gives a face whose data fill res x res x 3 x K finite values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "view3d/ShrmFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18)) return -1;
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("shrm_file_fuzz." + std::to_string(::getpid()) + ".shrm")).string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    orvane::ShrmFace face;
    if (orvane::loadShrmFile(face, path, 0)) {
        const std::size_t K = std::size_t(face.coefficients());
        if (face.res <= 0 || face.data.size() != std::size_t(face.res) * std::size_t(face.res) * 3 * K) __builtin_trap();
        for (const float v : face.data)
            if (!std::isfinite(v)) __builtin_trap();
    }
    return 0;
}
