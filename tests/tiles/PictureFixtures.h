#pragma once

// Pictures the colour tests write themselves with libpng and the tiles
// writers (no picture made elsewhere).

#include <cstdint>
#include <vector>

#include "support/PngFile.h"

namespace orvane::test {

/// An RGB picture whose every pixel differs: (x * 7, y * 11, x + y).
inline std::vector<std::uint8_t> rgbPattern(int width, int height)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(std::uint8_t(x * 7));
            pixels.push_back(std::uint8_t(y * 11));
            pixels.push_back(std::uint8_t(x + y));
        }
    return pixels;
}

} // namespace orvane::test
