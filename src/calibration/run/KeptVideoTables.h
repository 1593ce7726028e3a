#pragma once

// The video tables the calibration runs found on their displays, where a
// quit reaches them. A run keeps its display's table as it begins
// (qvlDisplaySession::keepVideoTable) and puts it back itself when it ends
// without a new profile, at its own pace: a quit cannot wait for that, and a
// run left behind never does it. So each kept table is also listed here,
// until the run has put it back or its display has the new profile's.
//
// Threads: any thread; the list has its own short lock, never held for a
// window-system call.

#include <cstdint>
#include <vector>

namespace orvane {

/// The table (3 x 256 values, red, green, blue, in host order) a run found
/// on the display, under the run's key; replaces what the key had.
void keepRunVideoTable(const void* key, int displayId, std::vector<std::uint16_t> table);
/// Nothing is kept for the key from now on: its table is back, or its
/// display has another that belongs there.
void forgetRunVideoTable(const void* key);
/// Puts every kept table back on its display. They stay listed: a run still
/// under way may change its display's table again before its cancel
/// reaches it. Returns how many the displays took.
int restoreRunVideoTables();

/// Writes the table (host order, as above) into the display's video table
/// (colour/SystemProfile.h setDisplayGammaRamp: 0 on success).
int putVideoTable(int displayId, const std::vector<std::uint16_t>& table);

} // namespace orvane
