#pragma once

// Drawn pictures against golden PNGs kept beside the tests. A picture may
// differ from its golden image by `tolerance` in any channel on up to
// `share` of its pixels (font hinting, llvmpipe rounding); a failure writes
// the picture and a diff (differing pixels red, others dimmed) under
// ORVANE_GOLDEN_FAILURES for a person to look at. ORVANE_UPDATE_GOLDEN=1
// writes the picture as the new golden image instead.

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "support/PngFile.h"

namespace orvane::test {

/// Empty when the target's picture matches the golden image `name`.png,
/// else what differs.
inline std::string compareWithGolden(const GLTarget& target, int width, int height, const std::string& name,
                                     int tolerance = 24, double share = 0.01)
{
    const std::filesystem::path golden = std::filesystem::path(ORVANE_GOLDEN_DIR) / (name + ".png");
    const std::vector<std::uint8_t> rgba = target.pixels();
    std::vector<std::uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
    if (const char* update = std::getenv("ORVANE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        writePng(golden, width, height, 3, rgb);
        return {};
    }
    int goldenWidth = 0, goldenHeight = 0;
    std::vector<std::uint8_t> expected;
    std::string problem;
    std::vector<std::uint8_t> diff(rgb.size());
    if (!readPngRgb(golden, goldenWidth, goldenHeight, expected)) {
        problem = "no golden image " + golden.string();
    } else if (goldenWidth != width || goldenHeight != height) {
        problem = "golden image " + golden.string() + " is " + std::to_string(goldenWidth) + " x " +
                  std::to_string(goldenHeight);
    } else {
        std::size_t differing = 0;
        for (std::size_t p = 0; p < rgb.size(); p += 3) {
            bool off = false;
            for (std::size_t c = 0; c < 3; ++c)
                off = off || std::abs(int(rgb[p + c]) - int(expected[p + c])) > tolerance;
            differing += off;
            for (std::size_t c = 0; c < 3; ++c)
                diff[p + c] = off ? (c == 0 ? 255 : 0) : std::uint8_t(expected[p + c] / 4);
        }
        const std::size_t allowed = std::size_t(share * double(width) * double(height));
        if (differing > allowed)
            problem = std::to_string(differing) + " pixels differ from " + golden.string() + " (at most " +
                      std::to_string(allowed) + ")";
    }
    if (problem.empty()) return {};
    const std::filesystem::path out = std::filesystem::path(ORVANE_GOLDEN_FAILURES);
    writePng(out / (name + ".png"), width, height, 3, rgb);
    writePng(out / (name + "-diff.png"), width, height, 3, diff);
    return problem + "; see " + (out / (name + ".png")).string() + " and its -diff.png";
}

} // namespace orvane::test
