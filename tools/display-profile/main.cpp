// Makes the default display profile the program ships
// ("Support/Profiles/DefaultDisplayProfile.icm"): the sRGB primaries and
// white with the sRGB tone curve tabulated ('curv'), so that a display
// without a profile of its own (a virtual display, say) still has one.
//
// Usage: orvane-display-profile <output.icm>

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.icm>\n", argc > 0 ? argv[0] : "orvane-display-profile");
        return 2;
    }
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    // 1024 entries: a table, not a parametric curve, as most display profiles carry.
    std::vector<cmsUInt16Number> table(1024);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double v = double(i) / double(table.size() - 1);
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        table[i] = cmsUInt16Number(std::lround(linear * 65535.0));
    }
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data());
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (!profile) return 1;
    cmsSetProfileVersion(profile, 2.1);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Default Display Profile");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);

    const std::filesystem::path output = argv[1];
    std::error_code failed;
    if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path(), failed);
    const std::string partial = output.string() + ".part";
    const bool saved = cmsSaveProfileToFile(profile, partial.c_str());
    cmsCloseProfile(profile);
    if (!saved) {
        std::filesystem::remove(partial, failed);
        return 1;
    }
    std::filesystem::rename(partial, output, failed);
    return failed ? 1 : 0;
}
