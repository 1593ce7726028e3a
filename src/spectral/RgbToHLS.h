#pragma once

// Hue, lightness and saturation of a 16-bit RGB triple, computed on 8-bit
// values in integer arithmetic with hue in units of 85 per third of the
// circle. The calibration engine and the hue table of a measurement table
// share it.

#include <cstdint>

namespace orvane {

/// Each output is the 8-bit result times 257.
void rgbToHLS(std::uint16_t red, std::uint16_t green, std::uint16_t blue, std::uint16_t* hue,
              std::uint16_t* lightness, std::uint16_t* saturation);

} // namespace orvane
