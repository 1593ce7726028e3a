// The demo's colour check (tools/demo-colour) against the sample proof's
// chart (tools/sample-proof): the colour it expects for the chart's inks is
// lcms2's colour of the samples the chart's tiles hold, on the demo's
// display profile.

#include <lcms2.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tiles/TIFFInput.h"

namespace orvane {
namespace {

const std::string kProof = ORVANE_SAMPLE_PROOF;
const std::string kPress = kProof + "/Profiles/12.icc";
const std::string kDisplay = "/usr/share/color/icc/colord/AdobeRGB1998.icc";

// What the demo prints as lcms2's colour of the inks (relative colorimetric, as it asks).
std::string expectation(const std::array<double, 4>& inks)
{
    std::string command = std::string("'") + ORVANE_DEMO_COLOUR + "' expect '" + kPress + "' '" + kDisplay + "' 1";
    for (const double ink : inks) command.append(" ").append(std::to_string(ink));
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    std::size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    if (pipe) {
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return output;
}

std::string lcms2Colour(const std::uint8_t* ink)
{
    cmsHPROFILE press = cmsOpenProfileFromFile(kPress.c_str(), "r");
    cmsHPROFILE display = cmsOpenProfileFromFile(kDisplay.c_str(), "r");
    cmsHTRANSFORM transform = press && display ? cmsCreateTransform(press, TYPE_CMYK_8, display, TYPE_RGB_8,
                                                                    INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                                               : nullptr;
    std::uint8_t rgb[3] = {};
    if (transform) cmsDoTransform(transform, ink, rgb, 1);
    if (transform) cmsDeleteTransform(transform);
    if (press) cmsCloseProfile(press);
    if (display) cmsCloseProfile(display);
    EXPECT_TRUE(transform) << "no transform from " << kPress << " to " << kDisplay;
    return std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]) + "\n";
}

// The chart's level-0 pixel, from the tile that holds it.
std::array<std::uint8_t, 4> chartPixel(int x, int y)
{
    char name[64];
    std::snprintf(name, sizeof name, "L00_Q0_Y%05d_X%05d.tif", y / 256 * 256, x / 256 * 256);
    TIFFInput tile(kProof + "/Images/32.tiles/TIF/" + name);
    const std::unique_ptr<Bitmap> bitmap = tile.readImage(0);
    EXPECT_TRUE(bitmap && bitmap->samplesPerPixel == 4) << name;
    if (!bitmap || bitmap->samplesPerPixel != 4) return {};
    const std::uint8_t* p = bitmap->pixel(x % 256, y % 256);
    return {p[0], p[1], p[2], p[3]};
}

TEST(DemoColourCheck, expectsTheColourTheChartHolds)
{
    ASSERT_TRUE(std::filesystem::exists(kDisplay)) << "colord-data is missing (scripts/setup installs it)";
    struct Patch {
        const char* what;
        int x, y; ///< inside the patch
        std::array<double, 4> inks;
    };
    // Percentages whose 8-bit samples fall between two values (30, 10, 90,
    // 25, 75 %) as well as exact ones.
    const Patch patches[] = {
        {"the flat patch the demo checks", 1024, 1152, {40, 30, 30, 10}},
        {"cyan 10 %", 144, 328, {10, 0, 0, 0}},
        {"magenta 25 %", 392, 424, {0, 25, 0, 0}},
        {"yellow 90 %", 1632, 520, {0, 0, 90, 0}},
        {"black 75 %", 1384, 616, {0, 0, 0, 75}},
        {"black 40 %", 640, 616, {0, 0, 0, 40}},
        {"the red overprint", 1632, 144, {0, 100, 100, 0}},
    };
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.what);
        const std::array<std::uint8_t, 4> held = chartPixel(patch.x, patch.y);
        EXPECT_EQ(expectation(patch.inks), lcms2Colour(held.data()))
            << "the chart holds " << int(held[0]) << "/" << int(held[1]) << "/" << int(held[2]) << "/"
            << int(held[3]);
    }
}

} // namespace
} // namespace orvane
