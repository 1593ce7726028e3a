#pragma once

// The calibration and validation report page in its least form: the
// calibration report and the display parameters as one table, a row per
// validation patch, and the three summary numbers the quick report takes.
// The calibration UI will give the page its full layout.
//
// The values exportReport sets (the profile name and whether it is a real
// profile) and the summary numbers stay until the next report; they are
// guarded, so a report built on another thread sees whole values.

#include <string>

namespace orvane {

/// What building the page leaves behind.
struct ReportSummary {
    float averageDelta = 0;  ///< over the patches the page counts
    float maximumDelta = 0;
    float lastMeasuredY = 0; ///< the last "MeasuredY" read
};

/// Set by exportReport before it builds the page.
void setReportProfileName(const std::string& name);
void setReportUsesOwnProfile(bool realProfile);
std::string reportProfileName();
bool reportUsesOwnProfile();

/// The page from the calibrator's current results (getCalibrationReport,
/// getValidationReport, displayParameters); every outside text escaped.
std::string buildReportPage();
/// The numbers of the page built last.
ReportSummary reportSummary();

} // namespace orvane
