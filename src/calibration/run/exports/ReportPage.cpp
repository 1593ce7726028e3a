#include "calibration/run/exports/ReportPage.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ReportExports.h"
#include "foundation/XmlDoc.h"

namespace orvane {
namespace {

struct ReportState {
    std::mutex lock;
    std::string profileName = "[Profile Name here]";
    bool usesOwnProfile = true;
    ReportSummary summary;
};

ReportState& state()
{
    static ReportState* s = new ReportState;
    return *s;
}

// The key and value of a "key:value" entry; no key without a ':'.
struct Entry {
    std::string key, value;
};
Entry splitEntry(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return {};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

std::string cell(const std::string& text) { return "<td>" + escapeText(text) + "</td>"; }

void appendEntries(std::string& html, const char* title, const std::vector<std::string>& entries)
{
    html += "<tr><th colspan='2'>";
    html += title;
    html += "</th></tr>";
    for (const std::string& text : entries) {
        const Entry e = splitEntry(text);
        if (e.key.empty()) continue;
        html += "<tr>" + cell(e.key) + cell(e.value) + "</tr>";
    }
}

// One validation patch as the list gives it; a key missing from a record
// keeps the previous record's value.
struct Patch {
    int index = 0, red = 0, green = 0, blue = 0;
    std::string target[3], measured[3], xyY[3], delta;
    float deltaValue = 0;
};

bool isPrimary(const Patch& p)
{
    return (p.red == 255 && p.green == 0 && p.blue == 0) || (p.red == 0 && p.green == 255 && p.blue == 0) ||
           (p.red == 0 && p.green == 0 && p.blue == 255);
}

std::string patchRow(const Patch& p)
{
    const auto joined = [](const std::string (&v)[3]) { return v[0] + " " + v[1] + " " + v[2]; };
    return "<tr>" + cell(std::to_string(p.index)) +
           cell(std::to_string(p.red) + " " + std::to_string(p.green) + " " + std::to_string(p.blue)) +
           cell(joined(p.target)) + cell(joined(p.measured)) + cell(joined(p.xyY)) + cell(p.delta) + "</tr>";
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

ReportSummary reportSummary()
{
    std::lock_guard hold(state().lock);
    return state().summary;
}

std::string buildReportPage()
{
    const std::string profileName = reportProfileName();
    // An internal profile has no primaries of its own to show.
    const bool skipPrimaries = !reportUsesOwnProfile();

    std::string html = "<div align='left'>";
    html += "<table class='report'>";
    appendEntries(html, "Calibration Report", ::getCalibrationReport());
    appendEntries(html, "Display", ::displayParameters());
    html += "<tr>" + cell("Profile Name:") + cell(profileName) + "</tr>";
    html += "</table>";

    html += "<table class='report'><tr><th>Index</th><th>RGB</th><th>Target L*a*b*</th>"
            "<th>Measured L*a*b*</th><th>xyY</th><th>\xCE\x94"
            "E</th></tr>";
    ReportSummary summary;
    float sum = 0;
    int count = 0;
    Patch p;
    for (const std::string& text : ::getValidationReport(8)) {
        const Entry e = splitEntry(text);
        const std::string& k = e.key;
        if (k == "Index") p.index = std::atoi(e.value.c_str());
        else if (k == "Red") p.red = std::atoi(e.value.c_str());
        else if (k == "Green") p.green = std::atoi(e.value.c_str());
        else if (k == "Blue") p.blue = std::atoi(e.value.c_str());
        else if (k == "TargetL") p.target[0] = e.value;
        else if (k == "Targeta") p.target[1] = e.value;
        else if (k == "Targetb") p.target[2] = e.value;
        else if (k == "MeasuredL") p.measured[0] = e.value;
        else if (k == "Measureda") p.measured[1] = e.value;
        else if (k == "Measuredb") p.measured[2] = e.value;
        else if (k == "Measuredx") p.xyY[0] = e.value;
        else if (k == "Measuredy") p.xyY[1] = e.value;
        else if (k == "MeasuredY") {
            p.xyY[2] = e.value;
            summary.lastMeasuredY = float(std::atof(e.value.c_str()));
        } else if (k == "Delta") {
            p.delta = e.value;
            p.deltaValue = float(std::atof(e.value.c_str()));
            // Black has no colour difference worth showing; the primaries are
            // shown but the average is of the greys and mixtures.
            if (p.red == 0 && p.green == 0 && p.blue == 0) continue;
            if (isPrimary(p)) {
                if (!skipPrimaries) html += patchRow(p);
                continue;
            }
            html += patchRow(p);
            sum += p.deltaValue;
            ++count;
            if (p.deltaValue > summary.maximumDelta) summary.maximumDelta = p.deltaValue;
        }
    }
    summary.averageDelta = count ? sum / float(count) : 0.0f;
    html += "</table>";
    html += "</div>";

    std::lock_guard hold(state().lock);
    state().summary = summary;
    return html;
}

} // namespace orvane
