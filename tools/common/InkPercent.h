#pragma once

// The one conversion of an ink percentage to an 8-bit sample for the demo's
// tools: the sample proof stores its charts with it, and the demo's colour
// check converts the chart's percentages with it, so its expectation is for
// the colour the chart holds.

#include <algorithm>
#include <cstdint>

namespace orvane::tools {

/// percent x 255 / 100, truncated: 30 % is 76, 10 % is 25, 100 % is 255.
inline std::uint8_t inkPercentToSample(double percent)
{
    return static_cast<std::uint8_t>(std::clamp(percent, 0.0, 100.0) * 255.0 / 100.0);
}

} // namespace orvane::tools
