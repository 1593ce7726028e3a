// The reflection-map builder's rotation tables: the general one
// ("Cache/dmat.out") and the zonal one ("Cache/dphongmat.out"). Whatever the
// text, a read fails or gives finite values, and nothing is read past what
// the file holds. (The light file has a target of its own, sh_light.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CloseStderr.h"
#include "FuzzInputFile.h"
#include "view3d/SHLighting.h"

namespace {

const char* const kStem = "sh_tables";

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    static const std::string cache = orvane::fuzz::runSubfolder(kStem, "Cache");
    orvane::SHLighting sh(orvane::fuzz::runFolder(kStem));
    // The same text as both tables: present, so never rewritten.
    if (!orvane::fuzz::writeInputFile(cache + "/dmat.out", data, size) ||
        !orvane::fuzz::writeInputFile(cache + "/dphongmat.out", data, size))
        return 0;
    if (sh.loadRotationMatrices()) {
        for (const double x : {0.0, 0.37, 0.99})
            if (!std::isfinite(sh.rotationElement(3, 1, -2, x))) __builtin_trap();
        sh.m_bRadial = true;
        if (!std::isfinite(sh.rotationElement(60, 4, 0, 0.5))) __builtin_trap();
        sh.m_bRadial = false;
    }
    return 0;
}
