/*
 * Reduces the channels to 0..255, then derives lightness from the largest and smallest channel and
 * saturation and hue from their spread.
 */
#include "spectral/RgbToHLS.h"

#include <algorithm>

namespace orvane {

void rgbToHLS(std::uint16_t red, std::uint16_t green, std::uint16_t blue, std::uint16_t* hue,
              std::uint16_t* lightness, std::uint16_t* saturation)
{
    const int r = red / 257, g = green / 257, b = blue / 257;
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int l = (max + min) / 2;
    int h = 0, s = 0;
    if (max != min) {
        const int range = max - min;
        // Neither divisor can be 0 here, because max and min differ.
        s = l <= 127 ? range * 255 / (max + min) : range * 255 / (510 - max - min);
        if (r == max) h = ((g - b) * 85 + 1) / (2 * range);
        else if (g == max) h = ((b - r) * 85 + 1) / (2 * range) + 85;
        else h = ((r - g) * 85 + 1) / (2 * range) + 170;
        // Red 255, green 0, blue 128 gives -10879 / 510 = -21, then -22, which wraps to 234.
        if (h < 0) h -= 1;
        h = ((h % 256) + 256) % 256;
    }
    *hue = std::uint16_t(h * 257);
    *lightness = std::uint16_t(l * 257);
    *saturation = std::uint16_t(s * 257);
}

} // namespace orvane
