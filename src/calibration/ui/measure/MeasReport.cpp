/*
 * Turns a finished measuring session into figures, an HTML page on disk and a dialog over the
 * viewer. computeSummary has to run first: the verdict, the page and the dialog read the means it
 * stores in the session. The page is one string, built head first with the swatches and the spots'
 * average appended, then written in one go. The dialog is a set of markup strings handed to the
 * viewer as one group. Page and dialog both take their verdict from certificationPassed, so they
 * agree for the same session.
 */
#include "calibration/ui/measure/MeasReport.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "calibration/run/exports/ReportClock.h"
#include "calibration/run/exports/ReportPage.h"
#include "calibration/ui/DialogFrame.h"
#include "calibration/ui/measure/MeasState.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/NamedLogger.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/UIObjectsLayer.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

const myLogger& reportLog()
{
    static const myLogger channel = detail::namedLogger("qvlMeasPanel");
    return channel;
}

std::string tr(const char* text) { return translateString(text); }

// Joined to the text after it at run time: in a single literal the E of the label would be read as
// one more hex digit of the last escape.
const char* const kDelta = "\xCE\x94"; // U+0394

bool anyNotMeasured(const std::vector<float>& values)
{
    for (float v : values)
        if (isNotMeasured(v)) return true;
    return false;
}

// Builds the cell for patch j. The lists may be shorter than j: a missing colour is drawn black,
// and a missing difference leaves the label empty.
std::string swatchCell(const measSession& s, std::size_t j, std::size_t worst)
{
    const Triple rgb = j < s.displayRGB.size() ? s.displayRGB[j] : Triple{0, 0, 0};
    // Display values are 0 to 255; anything else (a damaged session) is held to that range.
    const auto whole = [](float v) { return std::to_string(std::isfinite(v) ? int(std::clamp(v, 0.0f, 255.0f)) : 0); };
    // Components are cut to whole numbers, so 127.9 is written as 127. A NaN or infinity becomes
    // 0, because std::clamp would let a NaN through to the int cast.
    const std::string css = "rgb(" + whole(rgb[0]) + "," + whole(rgb[1]) + "," + whole(rgb[2]) + ")";
    // The weighted brightness picks the contrast. Yellow (255, 255, 0) gives 225.9, above 200, so
    // its label is dark; blue (0, 0, 255) gives 29.1, so label and border are both light. From
    // just above 50 up to 200 the label is light and the border dark.
    const float y = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
    const std::string text = y > 200 ? "#333333" : "#EEEEEE";
    const std::string frame = y > 50 ? "#333333" : "#CCCCCC";
    // A patch without a difference (not measured) shows no label.
    const bool measured = j < s.deltaE.size() && !isNotMeasured(s.deltaE[j]);
    const std::string label = measured ? std::string(kDelta) + " " + floatToString(s.deltaE[j], 2) : std::string();
    const std::string border = j == worst ? "border: 3px solid " + frame + ";" : std::string("border: 0px solid;");
    return "<td title='" + label + "' style='" + border + " color: " + text + "; background-color:" + css +
           "; text-align: center; vertical-align: middle;' height='60' width='60'>" + label + "</td>";
}

// label and value go into the markup as they are, so callers escape text first; boldRow has the
// same rule.
std::string row(const std::string& label, const std::string& value)
{
    return "<div><table width='750'><tr><td style='font-size:100%; color: black;' width='200'>" + label +
           "</td><td style='font-size:100%; color: black;'>" + value + "</td></tr></table></div>";
}

std::string boldRow(const std::string& label, const std::string& value)
{
    return "<div><table width='750'><tr><td style='border:0px;font-size:100%; font-weight: bold;' width='200'>" +
           label + "</td><td style='border:0px;font-size:100%; font-weight: bold;'>" + value +
           "</td></tr></table></div>";
}

// The classic locale keeps the decimal point a dot whatever the global locale is.
std::string streamed(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string dialogField(int x, int y, const std::string& width, const std::string& align, const std::string& colour,
                        const std::string& text)
{
    return dialogTextField("x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + width +
                               "' height='22' align='" + align + "' color='" + colour +
                               "' fontSize='11' notexture='false'",
                           text);
}

} // namespace

// The exact comparison holds because the mark is stored as this same constant and not computed.
bool isNotMeasured(float deltaE) { return deltaE == kNotMeasured; }

// Differences 1.0, mark, 3.0, 2.0 with a referenceCount of 2 give a mean of 6 / 3 = 2.0, a maximum
// of 3.0 and, from entries 2 and 3, a spot mean of 2.5. With nothing measured these figures stay
// 0.
void computeSummary(measSession& s)
{
    s.meanDeltaE = s.meanSpotDeltaE = s.maxDeltaE = 0;
    float sum = 0, spotSum = 0;
    int count = 0, spotCount = 0;
    for (std::size_t i = 0; i < s.deltaE.size(); ++i) {
        const float d = s.deltaE[i];
        if (isNotMeasured(d)) continue;
        sum += d;
        ++count;
        if (d > s.maxDeltaE) s.maxDeltaE = d;
        // Entries from referenceCount on are the spots. They count in the overall mean as well as
        // in their own.
        if (std::int64_t(i) >= s.referenceCount) {
            spotSum += d;
            ++spotCount;
        }
    }
    if (count > 0) s.meanDeltaE = sum / float(count);
    if (spotCount > 0) s.meanSpotDeltaE = spotSum / float(spotCount);
    s.meanExpectedValue = 0;
    if (!s.expectedValue.empty()) {
        float total = 0;
        for (float v : s.expectedValue) total += v;
        s.meanExpectedValue = total / float(s.expectedValue.size());
    }
}

bool certificationPassed(const measSession& s) { return !anyNotMeasured(s.deltaE) && s.tolerance > s.meanDeltaE; }

// The sign is tested before the cast, since a negative step would become a huge size_t and look
// finished.
bool isRunFinished(const measSession& s) { return s.stopped || (s.step >= 0 && std::size_t(s.step) >= s.displayRGB.size()); }

std::string buildSwatchTable(const measSession& s)
{
    if (s.mediaSetPath.empty()) return {};
    std::string out = "<table class='report' style='font-size:100%; font-weight: bold;'><thead></thead>"
                      "<tbody style='font-size:70%; font-weight:normal;'>";
    // Looks for the patch that gets the thick border. A mark at entry 0 is -1, so the first
    // measured patch replaces it; on a tie the earlier patch keeps the border.
    std::size_t worst = 0;
    for (std::size_t i = 1; i < s.deltaE.size(); ++i)
        if (!isNotMeasured(s.deltaE[i]) && s.deltaE[i] > s.deltaE[worst]) worst = i;
    if (s.deltaE.size() < 2) worst = 0;
    // A negative count is raised to 0 before the cast, and the result is capped at the number of
    // colours. With 50 set patches the rows hold 24, 24 and 2 cells.
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(s.referenceCount, 0)), s.displayRGB.size());
    for (std::size_t first = 0; first < n; first += 24) {
        out += "<tr>";
        for (std::size_t j = first; j < std::min(first + 24, n); ++j) out += swatchCell(s, j, worst);
        out += "</tr>";
    }
    // A spot without a name still gets its row, with an empty name cell.
    for (std::size_t j = n; j < s.displayRGB.size(); ++j) {
        const std::string name = j < s.patchNames.size() ? s.patchNames[j] : std::string();
        out += "<tr>" + swatchCell(s, j, worst) +
               "<td style='vertical-align: middle; text-align: left; font-weight: normal; font-size: 11px; "
               "padding-left: 10px;'>" +
               escapeText(name) + "</td></tr>";
    }
    return out + "</tbody></table>";
}

// The stamp is passed in rather than read here, so the page and the file name carry the same time.
// Names and translated texts are escaped before they enter the markup.
std::string buildCertificationReportHtml(const measSession& s, const std::string& displayName, const std::string& stamp)
{
    std::string t =
        "<style rhead='text/css'>table.test { width: 750px; font-family: Arial; font-weight: normal; font-size: 10px; "
        "text-align: left;\tborder: 1px solid;\tborder-collapse: collapse;\tborder-spacing: 0px; margin-top: 0px;} "
        "table.rhead td { table-layout: fixed; border: 1px solid;} table.rhead th { table-layout: fixed; border: 1px "
        "solid;} table.rhead thead {table-layout: fixed; font-size: 12px; display:table-header-group; color: white; "
        "background-color: black;'} table.rhead div {\tfont-size: 12px;} table.rhead tbody {font-size: 12px; "
        "display:table-row-group;} table.rhead title {font-family: Arial;\tfont-weight: normal;font-size: 10pt; "
        "width: 100%} table.rhead title th {font-size: 100%} div.pagebreakbefore { } div.pagebreakafter {font-size: "
        "10pt;}</style>";
    t += "<div><table width='750'><tr><td style='font-size:140%; font-weight: bold; color: black;'>Orvane "
         "Client</td><td style='font-size:140%; font-weight: bold; color: black;' align='right'>" +
         escapeText(tr("Certification Report")) + "</td></tr></table></div>";
    t += "<div><table width='750'><tr><td style='font-size:100%; font-weight: bold; color: white; background-color: "
         "black;'>" +
         escapeText(tr("General Results")) + "</td></tr></table></div>";
    const bool passed = certificationPassed(s);
    t += "<div><table width='750'><tr><td style='font-size:100%; font-weight: bold; color: black;' width='200'>" +
         escapeText(tr("Report Summary")) + "</td>";
    t += passed ? "<td style='font-size:100%; font-weight: bold; color: green;'>" + escapeText(tr("Passed"))
                : "<td style='font-size:100%; font-weight: bold; color: red;'>" + escapeText(tr("Failed"));
    t += "</td><td align='right'>" + escapeText(stamp) + "</td></tr></table></div>";
    t += row(escapeText(tr("Source Profile")), escapeText(s.sourceProfileName));
    t += row(escapeText(tr("Display:")), escapeText(displayName));
    t += row(escapeText(tr("Measuring device:")), escapeText(s.sensorName));
    t += boldRow(escapeText(translateString(std::string("Average ") + kDelta + "E  ")),
                 formatDecimal(s.meanDeltaE, 2));
    t += boldRow(escapeText(translateString(std::string("Maximum ") + kDelta + "E  ")),
                 formatDecimal(s.maxDeltaE, 2));
    return t;
}

std::string appendResultsHtml(const measSession& s, std::string text)
{
    text += buildSwatchTable(s);
    if (std::int64_t(s.deltaE.size()) > s.referenceCount)
        text += boldRow(escapeText(translateString(std::string("Spots Average ") + kDelta + "E  ")),
                        formatDecimal(s.meanSpotDeltaE, 2));
    return text + "<table class='report' style='font-size:14; font-weight: normal;'><thead></thead><tbody>";
}

void writeCertificationReport(measSession& s, const std::string& displayName)
{
    const std::string stamp = reportClockText();
    // Windows allows no colon in a file name, so a time such as 10:42 becomes 10.42 there; the
    // page keeps the stamp unchanged.
    std::string name = stamp;
    for (char& c : name)
        if (c == ':') c = '.';
    const std::string folder = getProgramDataPath("OV Certification Report", false);
    createFolderTree(folder.c_str(), false);
    // An empty folder gets no separator, as a leading slash would point the name at the root.
    const std::string path = (folder.empty() || folder.back() == '/' ? folder : folder + "/") +
                             "OV_Certification_Report_" + name + ".htm";
    const std::string text = appendResultsHtml(s, buildCertificationReportHtml(s, displayName, stamp));
    if (!writeTextFile(path, text)) {
        // SHOW DETAILS then opens the folder alone.
        reportLog().print("certification report not written: %s\n", path.c_str());
        return;
    }
    s.reportPath = path;
    reportLog().print("certification report: %s mean %s\n", path.c_str(), formatDecimal(s.meanDeltaE, 2).c_str());
}

std::string certificationReportDocument(const measSession& s, std::size_t displayCount)
{
    const std::string X = dialogCentre(displayCount);
    const bool passed = certificationPassed(s);
    // Cuts the mean to three decimals without rounding: 1.9996 shows as 1.999, so a pass under a
    // tolerance of 2 does not read as 2. The 2e6 bound keeps the product within int, beyond which
    // the cast would be undefined; larger or non-finite means are shown uncut.
    const float cut = std::isfinite(s.meanDeltaE) && std::fabs(s.meanDeltaE) < 2e6f
                          ? float(int(s.meanDeltaE * 1000.0f)) / 1000.0f
                          : s.meanDeltaE;
    // X is text, and offsets are appended to it to form positions. A box 500 wide starting at -250
    // is centred on X; the buttons below span -240 to +240 (150 + 90), evenly inside it.
    std::string labels = "<root><VBox visible='true' x='" + X +
                         "-250' y='50%-150' width='500' height='140' shadow='off' color='rgba(0,0,0,0)'/>";
    labels += dialogField(0, 45, "100%", "center", "white", tr("Set: ") + s.mediaSetName);
    labels += dialogField(0, 71, "50%", "right", "white", tr("Delta Average:"));
    labels += dialogField(260, 71, "48", "left", "white", streamed(cut));
    labels += dialogField(310, 71, "100", "left", passed ? "green" : "red", tr(passed ? "(Passed)" : "(Failed)"));
    labels += dialogField(0, 97, "100%", "center", "grey",
                          "[" + tr("Source Profile") + "=" + s.sourceProfileName + "]");
    labels += "</root>";
    const std::string button = "' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
                               "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>";
    const std::string details =
        "<root><VBox x='" + X + "-240' y='50%+120' onClick='showCertificationDetails()' width='130' height='20" +
        button +
        dialogTextField("id='labelShow' y='0' height='15' margin='0' align='center' color='white' fontSize='13' "
                        "notexture='false'",
                        tr("SHOW DETAILS")) +
        "</root>";
    const std::string close =
        "<root><VBox x='" + X +
        "+150' y='50%+120' disableAfterClick='true' onClick='hideReportPane()' width='90' height='20" + button +
        dialogTextField("id='labelClose' y='0' height='15' margin='0' align='center' color='white' fontSize='13' "
                        "notexture='false'",
                        tr("CLOSE")) +
        "</root>";
    std::vector<DialogPiece> pieces;
    pieces.push_back({"mainBox3", dialogMainBoxDocument(X, tr("Certification Report")), "titledObject", true, true});
    pieces.push_back({"ValidatelabelsBox", labels, "rect", false, true});
    pieces.push_back({"calibrateLowButton", dialogLowBarDocument(X), "rect", false, true});
    pieces.push_back({"showDetailsButton", details, "rect", false, true});
    pieces.push_back({"closeButton", close, "rect", false, true});
    // showCertificationReport sets the priority through this group name, so the two have to match.
    return dialogGroupDocument("showValidationReport", "validationReport", dialogBackdropDocument(), pieces);
}

// Does nothing without a layer master or UI layer. The dialog types are registered before the
// group is made, because its markup names them.
void showCertificationReport(qvlViewer& viewer)
{
    const std::shared_ptr<qvlUIObjectsLayer> layer = viewer.getUILayer();
    if (!viewer.layerMaster || !layer) return;
    registerDialogTypes(*layer, {"titledObject", "validationReport", "alertDialog"});
    if (const std::shared_ptr<qvlUIGroup> dialog = viewer.createGroupFromMarkup(
            certificationReportDocument(theMeasSession(), viewer.config.displays.size()), true)) {
        dialog->setVisibleFlag(true);
        viewer.setGroupAttribute("showValidationReport", "priority", "5");
    }
    viewer.requestRedraw();
}

} // namespace orvane
