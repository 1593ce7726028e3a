/*
 * Reads the calibrator's latest results and gives them out as key:value lists, as text blocks in
 * the logs and as report files. calibrationReportOf gathers the calibration values, which
 * getCalibrationReport formats; getValidationReport does the same for the patch rows. exportReport
 * stores the profile choice in the report page's shared state, has the page built, which calls
 * back into both list functions here, and then reads the summary that the build left. The
 * replaceable clock is shared between threads behind a mutex.
 */
#include "calibration/run/exports/ReportExports.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <locale>
#include <mutex>
#include <optional>
#include <sstream>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/CalibratorRecords.h"
#include "calibration/run/QVLCalibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ReportClock.h"
#include "calibration/run/exports/ReportPage.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/TimeText.h"

namespace orvane {
namespace {

// Numbers as a default text stream writes them, whatever the locale.
template <typename T>
std::string number(T value, int precision = 6)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << value;
    return out.str();
}

// More digits than a double holds say nothing, and a host's huge count
// would only cost memory.
int clampedPrecision(int precision) { return std::clamp(precision, 1, 17); }

} // namespace

// The text record must exist and parse, or there is no report. The report block and the parameters
// are optional: without them the achieved figures stay 0 and the target temperature stays empty,
// yet the caller still gets a value.
std::optional<CalibrationReportValues> calibrationReportOf(QVLCalibrator& c)
{
    const std::string text = c.calibrationReport();
    if (text.empty()) return std::nullopt;
    calibrationRecord record{};
    if (readCalibrationRecord(text.c_str(), std::int32_t(text.size()), record) != 0) return std::nullopt;
    CalibrationReportValues v;
    // strnlen stops at the array's size, so a field filled to its last byte without a terminator
    // is not read past its end.
    v.dateTimeUTC = std::string(record.dateTimeUTC, strnlen(record.dateTimeUTC, sizeof record.dateTimeUTC));
    v.targetLuminance = record.whiteTargetY;
    v.targetX = record.whiteTargetx;
    v.targetY = record.whiteTargety;
    if (const qvlCalibrationReport* block = c.calibrationReportData()) {
        v.achievedLuminance = block->whiteY;
        v.achievedX = block->achievedX;
        v.achievedY = block->achievedY;
    }
    if (const qvlCalibrationParams* params = c.calibrationParameters())
        v.targetTemperature = calibrationReportText(params->whiteTarget);
    return v;
}

namespace {

// The thirteen values of a validation record, in the report's order.
std::array<double, 13> validationValues(const qvlGamutRow& row)
{
    return {double(row.r), double(row.g), double(row.b), row.targetLab[0], row.targetLab[1], row.targetLab[2],
            row.measuredLab[0], row.measuredLab[1], row.measuredLab[2], row.xyY[0], row.xyY[1], row.xyY[2],
            row.deltaE};
}

// Paired by position with validationValues, so both must change together. Measuredy and MeasuredY
// differ only in case: the first is xyY[1], the second the luminance xyY[2].
constexpr const char* kValidationKeys[13] = {"Red:",       "Green:",     "Blue:",      "TargetL:",   "Targeta:",
                                             "Targetb:",   "MeasuredL:", "Measureda:", "Measuredb:", "Measuredx:",
                                             "Measuredy:", "MeasuredY:", "Delta:"};

std::string validationLine(const std::array<double, 13>& v)
{
    // Joins three neighbouring values, so the offsets 0, 3, 6 and 9 below follow the order of
    // validationValues. The log line keeps four significant digits whatever precision the caller
    // of getValidationReport asked for: 0.31271 is logged as 0.3127.
    const auto group = [&](std::size_t first) {
        return number(v[first], 4) + " " + number(v[first + 1], 4) + " " + number(v[first + 2], 4);
    };
    return "RGB    " + group(0) + "\t    Target Lab    " + group(3) + "\t    Measured Lab    " + group(6) +
           "\t    Measured xyY    " + group(9) + "\t    Delta    " + number(v[12], 4) + "\n";
}

std::mutex& clockLock()
{
    // Allocated once and not destroyed, so a call late in process shutdown still finds a live
    // mutex. The same holds for the slot below.
    static std::mutex* lock = new std::mutex;
    return *lock;
}
// Callers hold clockLock while they use the returned reference.
std::function<std::string()>& clockSlot()
{
    static auto* slot = new std::function<std::string()>;
    return *slot;
}

std::string reportStamp()
{
    // Windows file names cannot hold a colon, so 10:20:30 becomes 10.20.30.
    std::string stamp = reportClockText();
    std::replace(stamp.begin(), stamp.end(), ':', '.');
    return stamp;
}

} // namespace

std::string reportClockText()
{
    std::function<std::string()> clock;
    {
        // The clock is copied under the lock and called after it is released. A clock that itself
        // calls setReportClock would otherwise block on this non-recursive mutex.
        std::lock_guard hold(clockLock());
        clock = clockSlot();
    }
    return clock ? clock() : utcTimeStamp();
}

void setReportClock(std::function<std::string()> clock)
{
    std::lock_guard hold(clockLock());
    clockSlot() = std::move(clock);
}

} // namespace orvane

using namespace orvane;

std::vector<std::string> getCalibrationReport()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return {};
    const std::optional<CalibrationReportValues> report = calibrationReportOf(*c);
    if (!report) return {};
    // The page finds these entries by key, so renaming one here silently drops it there. The
    // target luminance has four significant digits, the other numbers six: a target of 120.46 is
    // given as 120.5.
    const std::vector<std::string> entries = {
        "dateTimeUTC:" + report->dateTimeUTC,
        "targetLuminance:" + number(report->targetLuminance, 4),
        "achievedLuminance:" + number(report->achievedLuminance),
        "targetTemperaturex:" + number(report->targetX),
        "targetTemperaturey:" + number(report->targetY),
        "targetTemperature:" + report->targetTemperature,
        "achievedTemperaturex:" + number(report->achievedX),
        "achievedTemperaturey:" + number(report->achievedY),
    };
    std::string block = "\nCALIBRATION COMPLETED!\n\nCALIBRATION REPORT----------------------------\n";
    for (const std::string& entry : entries) block += entry + "\n";
    block += "------------------------------------------------\n";
    // The block is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    for (const char* log : {"Tarnello.log", "BenQ.log", "QA.log"}) logToFile(log, "%s", block.c_str());
    return entries;
}

std::vector<std::string> getValidationReport(int precision)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return {};
    const int digits = clampedPrecision(precision);
    std::vector<std::string> entries;
    std::string block;
    // Without result rows the list is empty and the log call below still runs, with an empty text.
    if (const std::vector<qvlGamutRow>* rows = c->gamutResultRows(false)) {
        block = "VALIDATION REPORT\n";
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const std::array<double, 13> v = validationValues((*rows)[i]);
            // Index opens a record and Delta closes it. patchTableFrom relies on this order, since
            // it writes a row when it meets Delta.
            entries.push_back("Index:" + std::to_string(i));
            for (std::size_t k = 0; k < v.size(); ++k) entries.push_back(kValidationKeys[k] + number(v[k], digits));
            block += validationLine(v);
        }
        block += "\n";
    }
    logToFile("Tarnello.log", "%s", block.c_str());
    return entries;
}

// The validation flag only picks the file name; the page is built the same way for both. The
// pointer returned refers to this thread's buffer, so it must not be used after the thread ends.
const char* exportReport(bool, bool validation, const char* profileName)
{
    thread_local std::string buffer;
    const std::string name = exportText(profileName);
    const std::string folder = getProgramDataPath("OV Report", false);
    const std::string path =
        folder + (validation ? "OV_Validation_Report_" : "OV_Calibration_Report_") + reportStamp() + ".htm";
    // The internal profile is recognised by its translated text, so the caller has to pass the
    // name in the language in use.
    const bool internalProfile = name == translateString("Self Calibrated / Internal Profile");
    // Both settings must be stored before buildReportPage, which reads them for the choice of rows
    // and for the header.
    setReportUsesOwnProfile(!internalProfile);
    setReportProfileName(name);
    // Unwritable files are not reported: the path is the answer either way.
    (void)writeTextFile(path, buildReportPage());
    // Read after the build, because building the patch table is what computes these figures.
    const ReportSummary summary = reportSummary();
    (void)writeTextFile(folder + "OV_Quick_Report.txt", number(summary.averageDeltaE) + "\n" +
                                                            number(summary.maximumDeltaE) + "\n" +
                                                            number(summary.achievedLuminance));
    return keepInBuffer(buffer, path);
}
