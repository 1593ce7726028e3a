#pragma once

// The calibration and validation report page: a header with the verdict and
// the targets and results, the table of the two colour-difference tests and
// a row per validation patch, as one HTML fragment (no html, head or body
// element; UTF-8). Building it also leaves the figures other screens show
// (the validation report dialog, the calibration status, the quick report).
//
// The report state lives as long as the process and is never reset between
// reports; it is guarded, so a report built on the calibration run's thread
// and a dialog reading the figures on the main thread see whole values.
// Every outside text (display label, sensor, profile and target names,
// translations) enters the page escaped.

#include <atomic>
#include <string>
#include <vector>

namespace orvane {

/// The page's process-wide settings: a figure passes when it is strictly
/// below its limit (NaN fails); without the primaries the patch table writes
/// no row for the pure red, green and blue. The displays widget's validation
/// changes them for its run; atomic, since the run's thread writes them
/// while another may build a page.
inline std::atomic<float> reportAverageDeltaELimit{1.0f};
inline std::atomic<float> reportMaximumDeltaELimit{2.0f};
inline std::atomic<bool> reportIncludesPrimaries{true};

/// The report state.
struct ReportSummary {
    float averageDeltaE = 0;     ///< over the patches the table counts
    float maximumDeltaE = 0;
    float achievedLuminance = 0; ///< the first "MeasuredY" of the list read last
    std::string achievedTemperature = "[Achieved Temperature]";
    int targetLuminance = 0;
    std::string targetTemperature = "[Target]";
    std::string measuringDevice;
};

/// Set by exportReport before it builds the page.
void setReportProfileName(const std::string& name);
void setReportUsesOwnProfile(bool realProfile);
std::string reportProfileName();
/// False for the self-calibration's internal profile: the page then skips
/// the primaries' rows.
bool reportUsesOwnProfile();

/// The whole page (validationReportHtml): the patch table is built first,
/// since it computes the figures the header and the tests show.
std::string buildReportPage();
std::string reportHeaderHtml();
/// The patch table; sets the figures. `skipPrimaries` writes no row for the
/// three primaries; `primariesUncounted` writes them but leaves them out of
/// the average and the maximum.
std::string patchTableHtml(bool skipPrimaries, bool primariesUncounted);
std::string testTableHtml();
/// The target temperature and luminance from the calibration report data.
void loadCalibrationTargets();
/// The same from given calibration and validation lists ("key:value").
std::string reportPageFrom(const std::vector<std::string>& calibration, const std::vector<std::string>& validation);
std::string patchTableFrom(const std::vector<std::string>& validation, bool skipPrimaries, bool primariesUncounted);
void loadCalibrationTargetsFrom(const std::vector<std::string>& calibration);
/// The header of the targets loaded last.
std::string reportHeaderOfTargets();
/// The figures left by the page or the table built last.
ReportSummary reportSummary();

/// sprintf's rounding, then a plain cut: 6 decimals to 8 characters, 4 and
/// 2 to 6 (one more for a negative value), trailing zeros dropped down to
/// 4 (2) decimals; any other count gives "".
std::string formatDecimal(double value, int decimals);
/// McCamy's colour temperature of x, y: "6505K".
std::string cctStringFromXY(double x, double y);

} // namespace orvane
