#pragma once

// A proof for the drawing tests: a CMYK TIFF of flat patches written with
// libtiff, the build's printer profile, Debian's Adobe RGB (1998) as the
// display's profile, and lcms2's own colours for the patches.

#include <lcms2.h>
#include <tiffio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/SystemProfile.h"
#include "foundation/Folders.h"

namespace orvane::test {

inline const std::string kAdobeRGB = "/usr/share/color/icc/colord/AdobeRGB1998.icc";

inline std::string viewerResources()
{
#ifdef ORVANE_VIEWER_RESOURCES
    setViewerResourcesFolder(ORVANE_VIEWER_RESOURCES);
    return ORVANE_VIEWER_RESOURCES;
#else
    return {};
#endif
}

/// The printer profile the build makes from Debian's FOGRA39 data.
inline std::string printerProfile() { return viewerResources() + "/OVS.icc"; }

using Cmyk = std::array<std::uint8_t, 4>;

/// Paper, the four solids and two mixes.
inline const std::vector<Cmyk> kPatches = {
    {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}, {153, 77, 0, 0}, {0, 128, 204, 51},
};
inline constexpr int kPatchSize = 64;

/// One row of the patches, each kPatchSize square, as an 8-bit CMYK TIFF.
inline bool writePatchTiff(const std::filesystem::path& path, const std::vector<Cmyk>& patches = kPatches)
{
    TIFF* tiff = TIFFOpen(path.string().c_str(), "w");
    if (!tiff) return false;
    const int width = kPatchSize * int(patches.size()), height = kPatchSize;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c) row[std::size_t(x) * 4 + std::size_t(c)] = patches[std::size_t(x / kPatchSize)][std::size_t(c)];
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) ok = TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) >= 0;
    TIFFClose(tiff);
    return ok;
}

/// lcms2's colours of the patches from the printer profile to Adobe RGB
/// (1998), relative colorimetric.
inline std::vector<std::array<int, 3>> referenceColours(const std::string& printer)
{
    std::vector<std::array<int, 3>> colours;
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(printer.c_str(), "r");
    cmsHPROFILE rgb = cmsOpenProfileFromFile(kAdobeRGB.c_str(), "r");
    if (cmyk && rgb) {
        cmsHTRANSFORM transform =
            cmsCreateTransform(cmyk, TYPE_CMYK_8, rgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        for (const Cmyk& patch : kPatches) {
            std::uint8_t out[3] = {0, 0, 0};
            if (transform) cmsDoTransform(transform, patch.data(), out, 1);
            colours.push_back({out[0], out[1], out[2]});
        }
        if (transform) cmsDeleteTransform(transform);
    }
    if (cmyk) cmsCloseProfile(cmyk);
    if (rgb) cmsCloseProfile(rgb);
    return colours;
}

/// Makes Adobe RGB (1998) display 0's profile, as the program installs one.
inline bool useAdobeRGBForDisplay0() { return SetSystemProfile(0, kAdobeRGB.c_str(), false) == 0; }

} // namespace orvane::test
