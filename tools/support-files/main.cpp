// Makes the support files the viewer's tile engine reads from its resources
// folder: the single-channel, RGB and Lab working profiles ("QVL Gray.icc",
// "QVL RGB.icc", "QVL Lab.icc", with lcms2) and the placeholder for a tile the
// server does not have ("missing_tile.tif": 256 x 256 CMYK without ink).
//
// Usage: orvane-support-files <resources folder>

#include <lcms2.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tiles/Bitmap.h"
#include "tiles/TIFFOutput.h"

namespace {

void describe(cmsHPROFILE profile, const char* text)
{
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
}

// Written beside the result and renamed: a failed run never leaves half a
// profile where the program looks for it.
bool save(cmsHPROFILE profile, const std::filesystem::path& file, const char* text)
{
    if (!profile) return false;
    cmsSetProfileVersion(profile, 2.1);
    describe(profile, text);
    const std::string partial = file.string() + ".part";
    const bool saved = cmsSaveProfileToFile(profile, partial.c_str());
    cmsCloseProfile(profile);
    std::error_code failed;
    if (saved) std::filesystem::rename(partial, file, failed);
    if (!saved || failed) {
        std::filesystem::remove(partial, failed);
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

cmsHPROFILE grayProfile()
{
    // Gamma 2.2 over the D50 white: the look of one separation shown alone.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return profile;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argc > 0 ? argv[0] : "orvane-support-files");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = save(grayProfile(), folder / "QVL Gray.icc", "QVL Gray");
    ok = save(cmsCreate_sRGBProfile(), folder / "QVL RGB.icc", "QVL RGB") && ok;
    ok = save(cmsCreateLab2Profile(cmsD50_xyY()), folder / "QVL Lab.icc", "QVL Lab") && ok;

    orvane::Bitmap blank(256, 256, 4, 8);
    blank.fill(0);
    blank.colorModel = orvane::kColorCMYK;
    orvane::TIFFOutput tile;
    tile.path = (folder / "missing_tile.tif").string();
    if (!tile.write(blank, 5, 72.0f)) {
        std::fprintf(stderr, "cannot write %s\n", tile.path.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
