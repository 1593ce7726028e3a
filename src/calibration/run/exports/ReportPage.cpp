/*
 * Turns the calibration and validation lists into the HTML report and keeps its figures for later
 * readers. buildReportPage fetches both lists and reportPageFrom drives the rest: patchTableFrom
 * parses the patches and stores the average, the maximum and the achieved white, then
 * loadCalibrationTargetsFrom stores the targets. The header and the test table take no arguments
 * for these figures but read them back from the shared state, so they show whatever was stored
 * last. State access goes through one mutex, held only for short copies and assignments.
 */
#include "calibration/run/exports/ReportPage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <mutex>
#include <sstream>
#include <vector>

#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ReportClock.h"
#include "calibration/run/exports/ReportExports.h"
#include "foundation/ApplicationServices.h"
#include "foundation/XmlDoc.h"

namespace orvane {
namespace {

// One instance serves the process, and its lock guards the other three members. The mutex is not
// recursive, so code that holds it must not call the getters, the setters or changeSummary.
struct ReportState {
    std::mutex lock;
    // Shown on pages built before a profile name has been set.
    std::string profileName = "[Profile Name here]";
    bool usesOwnProfile = true;
    ReportSummary summary;
};

ReportState& state()
{
    static ReportState* s = new ReportState;
    return *s;
}

// Runs the change with the lock held, so fields set in one call become visible together. The
// change should only assign values computed beforehand and must not call back into the state
// functions.
template <class Change>
void changeSummary(Change change)
{
    std::lock_guard hold(state().lock);
    change(state().summary);
}

// The calibrator's translation, escaped for the page.
std::string T(const char* text) { return escapeText(::translate(text)); }

// As a text stream writes a float: six significant digits, no trailing zeros.
std::string streamed(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Strict, so a figure of 1.0 against a limit of 1.0 fails. A NaN compares false and fails too.
bool passes(float value, float limit) { return value < limit; }

// The key and value of a "key:value" entry; no key without a ':'.
struct Entry {
    std::string key, value;
};
Entry splitEntry(const std::string& text)
{
    // Splits at the first colon, so a time such as 10:20:30 stays whole in the value. Text without
    // a colon gives an empty key, which matches none of the keys looked for and is thereby
    // skipped.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return {};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

// The eight texts of a style block; `rules` names the classes from the
// second text on, `first` the class of the first rule.
std::string styleBlock(const std::string& opening, const std::string& first, const std::string& rules,
                       const std::string& headBackground, const std::string& divSize, const std::string& bodySize)
{
    return opening + "table." + first +
           " { width: 750px; font-family: Arial; font-weight: normal; font-size: 10px; text-align: left;\tborder: "
           "1px solid;\tborder-collapse: collapse;\tborder-spacing: 0px; margin-top: 0px;}"
           " table." + rules + " td { table-layout: fixed; border: 1px solid;}"
           " table." + rules + " th { table-layout: fixed; border: 1px solid;}"
           " table." + rules + " thead {table-layout: fixed; font-size: 12px; display:table-header-group; color: white; " +
           headBackground + "'}"
           " table." + rules + " div {\tfont-size: " + divSize + ";}"
           " table." + rules + " tbody {font-size: " + bodySize + "; display:table-row-group;}"
           " table." + rules + " title {font-family: Arial;\tfont-weight: normal;font-size: 10pt; width: 100%}"
           " table." + rules + " title th {font-size: 100%} div.pagebreakbefore { } div.pagebreakafter {font-size: "
           "10pt;}</style>";
}

std::string reportStyle()
{
    return styleBlock("<style type='text/css'>", "report", "report", "background-color: rgb(90,90,90);", "11px",
                      "10px");
}
std::string testStyle()
{
    return styleBlock("<style type='text/css'>", "test", "test", "background-color: black;", "12px", "12px");
}
std::string headerStyle()
{
    return styleBlock("<style rhead='text/css'>", "test", "rhead", "background-color: black;", "12px", "12px");
}

// One validation patch as the list gives it; a key missing from a record
// keeps the previous record's value.
struct Patch {
    int index = 0, red = 0, green = 0, blue = 0;
    float target[3]{}, measured[3]{}, x = 0, y = 0, Y = 0, delta = 0;
};

// Exact match on full 255 with the other two at 0; 254,0,0 or white 255,255,255 is an ordinary
// patch.
bool isPrimary(const Patch& p)
{
    return (p.red == 255 && p.green == 0 && p.blue == 0) || (p.red == 0 && p.green == 255 && p.blue == 0) ||
           (p.red == 0 && p.green == 0 && p.blue == 255);
}

// One row of seven cells, in the order and widths of the column heads in patchTableFrom: colour
// swatch, index, RGB, target Lab, measured Lab, xyY and delta. A column changed here must change
// there as well.
std::string patchRow(const Patch& p)
{
    const std::string gap = " &nbsp;&nbsp;";
    const auto lab = [&](const float (&v)[3]) {
        return formatDecimal(v[0], 2) + gap + formatDecimal(v[1], 2) + gap + formatDecimal(v[2], 2);
    };
    const std::string rgb = std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue);
    std::string row = "<tr>";
    row += "<td style='border:1px solid; color: white; background-color: rgb(" + rgb +
           ");' height='10' width='58'>     </td>";
    row += "<td width='68' style='font-size:12px; border:1px solid;'>" + std::to_string(p.index) + "</td>";
    row += "<td width='108' style='font-size:12px; border:1px solid;'>" + std::to_string(p.red) + gap +
           std::to_string(p.green) + gap + std::to_string(p.blue) + "</td>";
    row += "<td width='148' style='font-size:12px; border:1px solid;'>" + lab(p.target) + "</td>";
    row += "<td width='148' style='font-size:12px; border:1px solid; background-color: rgb(240,240,240);'>" +
           lab(p.measured) + "</td>";
    row += "<td width='163' style='font-size:12px; border:1px solid; background-color: rgb(240,240,240);'>" +
           formatDecimal(p.x, 4) + gap + formatDecimal(p.y, 4) + gap + formatDecimal(p.Y, 2) + "</td>";
    row += "<td width='45' style='font-size:12px; border:1px solid; background-color: rgb(240,240,240);'>" +
           formatDecimal(p.delta, 2);
    return row + "</tr>";
}

std::string headCell(const std::string& border, const std::string& background, const std::string& width,
                     const std::string& text)
{
    return "<td style='border:" + border + " solid; color:white; background-color:" + background + "' width=" +
           width + ">" + text + "</td>";
}

// The current display's brand and model, "" without a calibrator or display.
std::string displayLabel()
{
    // The index and the display list are read from the private interface, so a calibrator that
    // does not implement it gives the empty label. The shared pointer is held to the end, while
    // the entries are in use.
    const auto c = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator());
    if (!c) return {};
    const std::int32_t index = c->currentDisplayIndex();
    const std::vector<qvlDisplayEntry>& entries = c->displayEntries();
    // A negative index or one beyond the list gives the empty label instead of a read outside the
    // vector.
    if (index < 0 || std::size_t(index) >= entries.size()) return {};
    const qvlDisplayEntry& entry = entries[std::size_t(index)];
    return entry.brand + " " + entry.displayName;
}

// Inserts both texts as they are; callers must escape anything that comes from outside, as T and
// escapeText do.
std::string valueRow(const std::string& label, const std::string& value)
{
    return "<div><table width='750'><tr><td style='font-size:100%; color: black;' width='200'>" + label +
           "</td><td style='font-size:100%; color: black;'>" + value + "</td></tr></table></div>";
}

} // namespace

void setReportProfileName(const std::string& name)
{
    std::lock_guard hold(state().lock);
    state().profileName = name;
}

void setReportUsesOwnProfile(bool realProfile)
{
    std::lock_guard hold(state().lock);
    state().usesOwnProfile = realProfile;
}

// Returns a copy made under the lock, since a reference could be changed by another thread while
// it is read.
std::string reportProfileName()
{
    std::lock_guard hold(state().lock);
    return state().profileName;
}

bool reportUsesOwnProfile()
{
    std::lock_guard hold(state().lock);
    return state().usesOwnProfile;
}

// A copy of all the figures at one moment. Callers that print a figure and judge it should use one
// copy for both, as testTableHtml does.
ReportSummary reportSummary()
{
    std::lock_guard hold(state().lock);
    return state().summary;
}

std::string formatDecimal(double value, int decimals)
{
    const char* format = nullptr;
    // The number of characters kept after rounding, counting the point. With 4 decimals 12.34567
    // is rounded to 12.3457 and then cut to six characters, 12.345.
    std::size_t keep = 0;
    std::size_t least = 0;
    switch (decimals) {
    case 6: format = "%.06f", keep = 8, least = 4; break;
    case 4: format = "%.04f", keep = 6, least = 4; break;
    case 2: format = "%.02f", keep = 6, least = 2; break;
    default: return {};
    }
    // The first call only measures; the second writes into a buffer with one extra place for the
    // terminator, which the resize then drops.
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return {};
    std::string text(std::size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(std::size_t(length));
    // The minus sign gets its own place, so it costs no digit: -12.3456 with 4 decimals becomes
    // -12.345, as its positive twin becomes 12.345.
    if (value < 0) ++keep;
    if (text.size() > keep) text.resize(keep);
    // Zeros are dropped only behind a decimal point, so whole numbers keep theirs. With 6 decimals
    // 0.3127 is printed as 0.312700 and loses two zeros, down to the least count of 4.
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos)
        while (text.size() - dot - 1 > least && text.back() == '0') text.pop_back();
    return text;
}

std::string cctStringFromXY(double x, double y)
{
    // For x 0.3127 and y 0.3290, n is -0.0193 / -0.1432, about 0.1348. The polynomial gives about
    // 6505.1, and the added 0.5 makes the cast below round to the nearest whole number: 6505K.
    const double n = (x - 0.332) / (0.1858 - y);
    const double t = 449.0 * n * n * n + 3525.0 * n * n + 6823.3 * n + 5520.33 + 0.5;
    // A white on the formula's pole, or far off the locus, has no temperature.
    if (!std::isfinite(t) || std::fabs(t) > 2e9) return "K";
    return std::to_string(static_cast<long long>(t)) + "K";
}

// Fetches through the exported function, so each call also writes the calibration block to the
// logs.
void loadCalibrationTargets() { loadCalibrationTargetsFrom(::getCalibrationReport()); }

void loadCalibrationTargetsFrom(const std::vector<std::string>& calibration)
{
    std::string temperature;
    int luminance = 0;
    bool haveLuminance = false;
    for (const std::string& text : calibration) {
        const Entry e = splitEntry(text);
        // The whole key is compared, so targetTemperaturex and targetTemperaturey, which hold
        // coordinates, are passed over.
        if (e.key == "targetTemperature")
            temperature = e.value;
        else if (e.key == "targetLuminance") {
            const float value = float(std::atof(e.value.c_str()));
            // Converting NaN or a float outside int's range is undefined, so such values become 0;
            // the bound 2e9 lies just below the int maximum of 2147483647. The fraction is cut
            // off, 120.5 to 120, and -1 survives for the header, which shows it as Maximum.
            luminance = std::isfinite(value) && std::fabs(value) < 2e9f ? int(value) : 0;
            haveLuminance = true;
        }
    }
    // Parsing is done before the lock is taken. The temperature is stored even when the list had
    // none, so an empty list clears it.
    changeSummary([&](ReportSummary& s) {
        s.targetTemperature = temperature;
        // Without a target in the data the last one stays.
        if (haveLuminance) s.targetLuminance = luminance;
    });
}

std::string patchTableHtml(bool skipPrimaries, bool primariesUncounted)
{
    // Eight digits keep the channel values whole for atoi. With one digit 255 would be written as
    // 3e+02 and read back as 3.
    return patchTableFrom(::getValidationReport(8), skipPrimaries, primariesUncounted);
}

// Walks the flat list once, collecting values into one Patch until Delta ends the record, then
// decides whether that patch gets a row and whether it counts. Row and count are separate choices:
// with primariesUncounted, a white patch of delta 0.5 and a red one of 3.0 give two rows, but
// average and maximum are both 0.5. Entries with unknown keys are ignored. The figures reach the
// shared state only after the loop.
std::string patchTableFrom(const std::vector<std::string>& validation, bool skipPrimaries, bool primariesUncounted)
{
    std::string html = reportStyle();
    html += "<table class='report' style='font-size:100%; font-weight: bold;'><thead>";
    // A band above the real columns: 388 roughly covers the first four (58 + 68 + 108 + 148 = 382)
    // and 360 the last three (148 + 163 + 45 = 356).
    html += "<td style='border:0px solid; color:white; background-color:rgb(90,90,90)' width='388'>" + T("Target") +
            "</td>";
    html += "<td style='border:0px solid; color:white; background-color:rgb(90,90,90)' width='360'>" + T("Measured") +
            "</td>";
    html += "</thead><tbody></tbody></table>";

    const std::string grey = "rgb(90,90,90)";
    html += "<table class='report' style='font-size:100%; font-weight: bold;'><thead>";
    html += headCell("1px", grey, "58", T("Color"));
    html += headCell("1px", grey, "68", T("Index"));
    html += headCell("1px", grey, "108", "RGB");
    html += headCell("1px", grey, "148", "L*a*b*");
    html += headCell("1px", grey, "148", "L*a*b*");
    html += headCell("1px", grey, "163", "xyY");
    // The literal is split because a hex escape takes in every hex digit that follows, and E is
    // one. Joined, the letter would become part of the escape.
    html += headCell("1px", grey, "45", "\xCE\x94"
                                        "E");
    html += "</thead><tbody>";

    float maximum = 0, sum = 0;
    int count = 0;
    bool firstLuminance = false;
    float achievedLuminance = 0;
    std::string achievedTemperature;
    // Lives outside the loop because a record is spread over many entries.
    Patch p;
    for (const std::string& text : validation) {
        const Entry e = splitEntry(text);
        const std::string& k = e.key;
        const char* v = e.value.c_str();
        if (k == "Index") p.index = std::atoi(v);
        else if (k == "Red") p.red = std::atoi(v);
        else if (k == "Green") p.green = std::atoi(v);
        else if (k == "Blue") p.blue = std::atoi(v);
        else if (k == "TargetL") p.target[0] = float(std::atof(v));
        else if (k == "Targeta") p.target[1] = float(std::atof(v));
        else if (k == "Targetb") p.target[2] = float(std::atof(v));
        else if (k == "MeasuredL") p.measured[0] = float(std::atof(v));
        else if (k == "Measureda") p.measured[1] = float(std::atof(v));
        else if (k == "Measuredb") p.measured[2] = float(std::atof(v));
        else if (k == "Measuredx") p.x = float(std::atof(v));
        else if (k == "Measuredy") p.y = float(std::atof(v));
        else if (k == "MeasuredY") {
            p.Y = float(std::atof(v));
            // The first record's, whatever its colour.
            if (!firstLuminance) {
                achievedLuminance = p.Y;
                // Uses the x and y collected so far, so Measuredx and Measuredy must come before
                // MeasuredY in the record, as getValidationReport writes them.
                achievedTemperature = cctStringFromXY(p.x, p.y);
                firstLuminance = true;
            }
        } else if (k == "Delta") {
            // The last key of a record, and the only place where a row is written; values that
            // came after it would land in the next patch.
            p.delta = float(std::atof(v));
            // Black gets no row and does not count, though as the first record it still supplies
            // the achieved luminance above.
            if (p.red == 0 && p.green == 0 && p.blue == 0) continue;
            const bool primary = isPrimary(p);
            // A skipped primary is left out of the figures as well, whatever primariesUncounted
            // says.
            if (primary && skipPrimaries) continue;
            html += patchRow(p);
            if (primary && primariesUncounted) continue;
            sum += p.delta;
            ++count;
            // A NaN delta never becomes the maximum, but it turns the sum and so the average into
            // NaN, which passes() rejects.
            if (p.delta > maximum) maximum = p.delta;
        }
    }
    changeSummary([&](ReportSummary& s) {
        s.maximumDeltaE = maximum;
        // With no counted patch the average is 0 instead of the NaN of 0 / 0.
        s.averageDeltaE = count ? sum / float(count) : 0.0f;
        // A list without a luminance keeps the last list's figures.
        if (firstLuminance) {
            s.achievedLuminance = achievedLuminance;
            s.achievedTemperature = achievedTemperature;
        }
    });
    return html + "</tbody></table>";
}

std::string testTableHtml()
{
    // One copy feeds both rows, so the number shown and its verdict belong to the same table even
    // if another thread stores new figures meanwhile.
    const ReportSummary s = reportSummary();
    std::string html = testStyle();
    html += "<table class='test' style='font-size:100%; font-weight: bold;'><thead>";
    html += "<td style='border:0px solid; color:white; background-color:black' width='448'>" + T("Test") + "</td>";
    html += "<td style='border:0px solid; color:white; background-color:black' width='148'>" + T("Measured") + "</td>";
    html += "<td style='border:0px solid; color:white; background-color:black' width='150'>" + T("Status") + "</td>";
    html += "</thead><tbody>";

    const std::string label = "<td style='border:0px;font-size:11px; font-weight: bold;' width='448'>";
    const std::string value = "<td style='border:0px;font-size:11px; font-weight: bold;' width='150'>";
    // The limit is tested on the unrounded figure: 0.999 passes a limit of 1.0 although its cell
    // shows 1.00.
    const bool average = passes(s.averageDeltaE, reportAverageDeltaELimit.load());
    html += "<tr>" + label + T("Average \xCE\x94"
                               "E") +
            "</td>" + value + formatDecimal(s.averageDeltaE, 2) + "</td>";
    html += average ? "<td style='border:0px; font-size:11px; font-weight: bold; color: green;' width='148'>" + T("Passed")
                    : "<td style='border:0px; font-size:11px; font-weight: bold; color: red;' width='148'>" + T("Failed");
    html += "</td></tr>";

    const bool maximum = passes(s.maximumDeltaE, reportMaximumDeltaELimit.load());
    html += "<tr>" + label + T("Maximum \xCE\x94"
                               "E") +
            "</td>" + value + formatDecimal(s.maximumDeltaE, 2) + "</td>";
    html += maximum ? "<td style='border:0px; font-size:11px; font-weight: bold; color: green; width='150''>" + T("Passed")
                    : "<td style='border:0px; font-size:11px; font-weight: bold; color: red; width='150''>" + T("Failed");
    html += "</td></tr>";
    return html + "</tbody></table>";
}

std::string reportHeaderHtml()
{
    // Refreshes the targets only. The average and the achieved values are those of the patch table
    // built last, so that table has to be built before this header.
    loadCalibrationTargets();
    return reportHeaderOfTargets();
}

std::string reportHeaderOfTargets()
{
    // The device name is stored before the copy below is taken, so this header already shows it.
    // Without a calibrator or sensor parameters the last known name stays.
    if (const std::shared_ptr<QVLCalibrator> c = exportsCalibrator())
        if (const qvlSensorParams* sensor = c->sensorParameters())
            changeSummary([&](ReportSummary& s) { s.measuringDevice = sensor->pluginName; });
    const ReportSummary s = reportSummary();

    std::string html = headerStyle();
    html += "<div><table width='750'><tr><td style='font-size:140%; font-weight: bold; color: black;'>Orvane "
            "Client</td><td style='font-size:140%; font-weight: bold; color: black;' align='right'>" +
            T("Validation Report") + "</td></tr></table></div>";
    html += "<div><table width='750'><tr><td style='font-size:100%; font-weight: bold; color: white; "
            "background-color: black;'>" +
            T("General Results") + "</td></tr></table></div>";
    html += "<div><table width='750'><tr><td style='font-size:100%; font-weight: bold; color: black;' width='200'>" +
            T("Report Summary") + "</td>";
    // The summary verdict rests on the average alone. With the limits 1.0 and 2.0, an average of
    // 0.8 and a maximum of 3.0 show Passed here and Failed in the maximum row of the test table.
    html += passes(s.averageDeltaE, reportAverageDeltaELimit.load())
                ? "<td style='font-size:100%; font-weight: bold; color: green;'>" + T("Passed") + "</td>"
                : "<td style='font-size:100%; font-weight: bold; color: red;'>" + T("Failed") + "</td>";
    // The clock is read again here, so this time can be later than the one in the file name that
    // exportReport formed before the build.
    html += "<td align='right'>" + escapeText(reportClockText()) + "</td></tr></table></div>";

    html += valueRow(T("Target Temperature"), escapeText(s.targetTemperature));
    html += valueRow(T("Achieved Temperature"), escapeText(s.achievedTemperature));
    html += valueRow(T("Target Luminance"),
                     s.targetLuminance == -1 ? T("Maximum") : std::to_string(s.targetLuminance));
    html += valueRow(T("Achieved Luminance"), streamed(s.achievedLuminance));
    // The display is looked up at this moment and is not part of the stored summary.
    html += valueRow(T("Display:"), escapeText(displayLabel()));
    html += valueRow(T("Measuring device:"), escapeText(s.measuringDevice));
    html += valueRow(T("Profile Name:"), escapeText(reportProfileName()));
    return html;
}

// The language does not fix which of the two calls runs first, so the blocks they log can come in
// either order.
std::string buildReportPage() { return reportPageFrom(::getCalibrationReport(), ::getValidationReport(8)); }

std::string reportPageFrom(const std::vector<std::string>& calibration, const std::vector<std::string>& validation)
{
    // Primaries lose their rows for the internal profile or when the setting is off. Where they do
    // get rows, the last argument keeps them out of the average and the maximum.
    const std::string patches = patchTableFrom(validation, !reportUsesOwnProfile() || !reportIncludesPrimaries.load(), true);
    loadCalibrationTargetsFrom(calibration);
    // The header and the test table may be evaluated in either order. That is harmless, since the
    // header stores only the device name, which the test table does not read.
    return "<div align='left'>" + reportHeaderOfTargets() + testTableHtml() + patches + "</div>";
}

} // namespace orvane
