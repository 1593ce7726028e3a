#pragma once

// The certification report: the swatch table of a run's patches, the
// report page's head and results, the report file under "OV Certification
// Report" and the report dialog over the proof (SHOW DETAILS, CLOSE).
//
// A run whose measurement failed keeps a "not measured" mark in its lists
// (kNotMeasured), so entry i stays patch i; the figures skip the marks, a
// run with any mark fails, and its swatch shows no label.
//
// Threads: the view's UI thread (LayerMaster.h), the finishing step of a
// certification run.

#include <string>

namespace orvane {

class qvlViewer;
struct measSession;

/// The colour difference and XYZ of a step whose measurement failed.
inline constexpr float kNotMeasured = -1.0f;
bool isNotMeasured(float deltaE);

/// meanDeltaE, meanSpotDeltaE, maxDeltaE and meanExpectedValue, marks left out.
void computeSummary(measSession& session);
/// Passed: no mark, and the tolerance strictly above the mean.
bool certificationPassed(const measSession& session);
/// stopped, or step at the number of patches.
bool isRunFinished(const measSession& session);

/// The swatches of the set's patches (24 a row) and a row per spot; "" without a set.
std::string buildSwatchTable(const measSession& session);
/// Style block, title, summary and the information and value rows.
std::string buildCertificationReportHtml(const measSession& session, const std::string& displayName,
                                         const std::string& stamp);
/// The swatch table, the spots' average when spots were measured, an open table.
std::string appendResultsHtml(const measSession& session, std::string text);
/// "OV_Certification_Report_" + the stamp with "." for ":" + ".htm" in the
/// report folder; reportPath names it only once it is written.
void writeCertificationReport(measSession& session, const std::string& displayName);

/// The markup of the report dialog ("showValidationReport").
std::string certificationReportDocument(const measSession& session, std::size_t displayCount);
void showCertificationReport(qvlViewer& viewer);

} // namespace orvane
