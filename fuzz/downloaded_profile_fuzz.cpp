// Arbitrary bytes arrive as the server profile a white point is taken from;
// the update writes a copy with a new white point and name and hands it on
// only when lcms2 reads both back as written.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <lcms2.h>

#include "colour/LcmsDirect.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    static const std::string path = "downloaded-profile-" + std::to_string(::getpid()) + ".icc";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    {
        // What the arrival reads: the white point and the description.
        orvane::lcms_direct profile;
        if (profile.open(path.c_str())) {
            float x = 0, y = 0, z = 0;
            profile.getWhitePoint(x, y, z);
            (void)profile.getDescription();
        }
    }
    if (orvane::writeUpdatedProfile(path, {95.5f, 1.25f, -2.5f}, "Fuzz Paper")) {
        cmsHPROFILE check = cmsOpenProfileFromFile(path.c_str(), "r");
        if (!check) __builtin_trap();
        if (!cmsReadTag(check, cmsSigMediaWhitePointTag)) __builtin_trap();
        cmsCloseProfile(check);
    }
    std::remove(path.c_str());
    return 0;
}
