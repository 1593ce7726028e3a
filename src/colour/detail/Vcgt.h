#pragma once

#include <cstdint>
#include <vector>

#include "platform/Displays.h"

namespace orvane::detail {

/// The 3 x 256 ramp of a 'vcgt' table (the tag's big-endian bytes),
/// resampled when the table has another entry count; a single channel serves
/// all three. False for the formula form and for a table the tag cannot hold.
bool vcgtRamp(const std::vector<std::uint8_t>& tag, platform::GammaRamp& ramp);

} // namespace orvane::detail
