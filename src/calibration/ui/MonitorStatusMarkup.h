#pragma once

// The markup of the Monitor Status dialog, apart from the viewer so a test
// or a fuzz target can write it.

#include <string>
#include <vector>

namespace orvane {

struct MonitorStatusTexts {
    std::string centre = "50%";
    /// The attached displays: names (written escaped) and their indexes.
    std::vector<std::string> displayNames;
    std::vector<std::string> displayIndexes;
};
/// The group document of "calibrateStatus".
std::string monitorStatusDocument(const MonitorStatusTexts& texts);

} // namespace orvane
