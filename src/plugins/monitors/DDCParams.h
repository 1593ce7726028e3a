#pragma once

// What the display-parameter database tells the makers' monitor plug-ins
// about a model: whether gains and LUTs are kept in the monitor, DDC delays,
// brightness and gain limits, the D50 adjustments and the colour mode to
// calibrate in. The database belongs to the calibration run, which installs
// its matcher here; until then nothing matches.
//
// Threads: the lookup is installed between runs and asked from the
// calibrator's threads.

#include <functional>
#include <optional>
#include <string>

namespace orvane {

/// One model's entry; -1 is an unset value.
struct DDCParamsEntry {
    std::string name;               ///< the model name or pattern it was found by
    int gainsInMonitor = -1;        ///< GAINS_IN_MONITOR
    int luminanceLutInMonitor = -1; ///< LUMINANCE_LUT_IN_MONITOR
    int rgbLutsInMonitor = -1;      ///< RGB_LUTS_IN_MONITOR
    int delay = -1;                 ///< DELAY
    int delayBetweenBlocks = -1;    ///< DELAY_BETWEEN_BLOCKS
    int brightnessMax = -1;         ///< BRIGHTNESS_MAX, percent of the range
    int gainStart = -1;             ///< GAIN_START, percent of the range
    int gainEnd = -1;               ///< GAIN_END, percent of the range
    int d50Adjust[2] = {-1, -1};    ///< the two D50 adjustment values
    int colourMode = -1;            ///< 1-10: calibrate in MODE1-MODE10
};

using DDCParamsLookup = std::function<std::optional<DDCParamsEntry>(const std::string& name)>;
void setDDCParamsLookup(DDCParamsLookup lookup);

/// The entry of a display or model name; none without a match or a lookup.
std::optional<DDCParamsEntry> findQuickDDCParamsMatch(const std::string& name);

} // namespace orvane
