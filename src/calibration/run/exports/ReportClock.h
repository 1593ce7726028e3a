#pragma once

#include <functional>
#include <string>

namespace orvane {

/// Where report files take their UTC stamp ("YYYY-MM-DDTHH:MM:SSZ"); none
/// restores the system clock. For tests that fix the time.
void setReportClock(std::function<std::string()> clock);
/// The stamp of that clock, colons kept.
std::string reportClockText();

} // namespace orvane
