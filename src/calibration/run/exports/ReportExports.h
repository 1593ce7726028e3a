#pragma once

// The calibration and validation report exports: the calibrator's latest
// results as key:value lists (which the report page and the displays widget
// read), the same results as text blocks in the calibration logs, and the
// HTML report with its three-line quick report in the "OV Report" folder.
//
// Threads: the caller's. exportReport's result lives in a buffer of the
// calling thread, valid until that thread's next call.

#include <optional>
#include <string>
#include <vector>

#include "foundation/Export.h"

namespace orvane {

class QVLCalibrator;

/// The calibrator's report of the current display: its calibration record,
/// the achieved white of the report block and the white target.
struct CalibrationReportValues {
    std::string dateTimeUTC;
    double targetLuminance = 0, achievedLuminance = 0;
    double targetX = 0, targetY = 0, achievedX = 0, achievedY = 0;
    std::string targetTemperature;
};
/// None when the calibrator has no readable report.
std::optional<CalibrationReportValues> calibrationReportOf(QVLCalibrator& calibrator);

} // namespace orvane

ORVANE_EXPORTS_BEGIN
/// Eight entries from "dateTimeUTC:"; empty without a calibrator or report.
/// Also writes the calibration block to Tarnello.log, BenQ.log and QA.log.
ORVANE_EXPORT std::vector<std::string> getCalibrationReport();
/// Fourteen entries per validation patch from "Index:", numbers with
/// `precision` significant digits; empty without a calibrator. Also writes
/// the validation block to Tarnello.log.
ORVANE_EXPORT std::vector<std::string> getValidationReport(int precision);
/// Writes the report page and the quick report; the page's full path. The
/// first flag is not used.
ORVANE_EXPORT const char* exportReport(bool first, bool validation, const char* profileName);
ORVANE_EXPORTS_END
