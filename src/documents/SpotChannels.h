#pragma once

// Which channels of a proof image are spot colours, the one rule the
// channels panels, the print-process curves and the measurement panel share,
// and the part of a spot channel's name that names the colour.
//
// Threads: any; the document overload reads the document's fields without a
// lock, as its callers (the view's UI thread's actions, the set-up) do.

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class qvlImg;

/// False for the process colour of its position ("cyan" or "red" at 0,
/// "magenta" or "green" at 1, "yellow" or "blue" at 2, "black" at 3, names
/// compared without case) and for a position among the first `processCount`
/// of `processPositions`; true otherwise.
bool isSpotChannel(int position, const std::string& name, int processCount, const std::vector<int>& processPositions);

/// The document's channel at that position against its own channel tables:
/// channels that carry no colorant of the profile never count as spots.
bool isImageSpotChannel(const qvlImg& image, int position, const std::string& name);

/// The name up to its first "_++_" (the whole name without one).
std::string nameBeforeSeparator(std::string_view name);

} // namespace orvane
