// The validation report dialog (the group "showValidationReport"): the grey
// balance's average difference and the white's luminance against their
// limits, the targets, SHOW DETAILS and CLOSE.

#include <cmath>
#include <locale>
#include <sstream>

#include "calibration/run/exports/ReportPage.h"
#include "calibration/ui/CalibrationDialogs.h"
#include "calibration/ui/CalibrationUI.h"
#include "calibration/ui/DialogFrame.h"
#include "foundation/ApplicationServices.h"
#include "foundation/NamedLogger.h"
#include "foundation/TextConv.h"
#include "session/ViewerParameters.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

const myLogger& desktopConfigLog()
{
    static const myLogger channel = detail::namedLogger("desktopConfig");
    return channel;
}

// Formats with the classic locale, so the decimal sign is a point whatever the user's settings.
// The stream's default format drops trailing zeros: 0.5 gives "0.5" and 2 gives "2".
std::string streamed(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// A float cut toward zero at `scale` (1000: three decimals), kept in range.
float cut(float value, float scale)
{
    // Converting a float outside the range of int is undefined, so such values, NaN and infinity
    // come back uncut. For example 1.2345 at scale 1000 becomes 1234.5, then 1234, then 1.234.
    const float scaled = value * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) > 2e9f) return value;
    return float(int(scaled)) / scale;
}

// Cuts toward zero like cut(), but answers 0 for NaN, infinity and values too large for an int.
int wholeOf(float value)
{
    return std::isfinite(value) && std::fabs(value) < 2e9f ? int(value) : 0;
}

std::string field(int x, int y, const std::string& width, const std::string& align, const std::string& colour,
                  const std::string& text)
{
    return dialogTextField("x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + width +
                               "' height='22' align='" + align + "' color='" + colour +
                               "' fontSize='11' notexture='false'",
                           text);
}

// The label takes the left half of the 500 wide box and is right-aligned, so it ends at 250. The
// value starts at 260 and the coloured verdict at 310.
std::string row(int y, const std::string& label, const std::string& value, bool passed)
{
    return field(0, y, "50%", "right", "white", label) + field(260, y, "48", "left", "white", value) +
           field(310, y, "100", "left", passed ? "green" : "red",
                 translateString(passed ? " (Passed)" : " (Failed)"));
}

} // namespace

// Turns the raw figures into the texts and verdicts of the dialog. The verdicts use the uncut
// values, so a text can look better than its verdict: an average of 1.0004 is shown as "1" and
// fails, while 0.9996 is shown as "0.999" and passes. A NaN average fails, as the comparison is
// then false.
ValidationFigures validationFiguresOf(float averageDeltaE, std::int32_t luminance, float whiteLuminance)
{
    ValidationFigures f;
    f.present = true;
    f.greyText = streamed(cut(averageDeltaE, 1000));
    f.greyPassed = averageDeltaE < 1.0f;
    f.targetText = joinText({"[", translateString("Target"), "="});
    // Zero or a negative luminance means there is no target to compare with. The text then says
    // maximum, the difference is given as 0% and the row passes. The test also keeps the division
    // below from dividing by zero.
    if (luminance > 0) {
        // The division is between integers, so the calibrated luminance is shown as a whole
        // number: 118.9 becomes 1189 and then 118.
        f.targetText += std::to_string(luminance) + "/" + translateString("Calibrated") + "=" +
                        std::to_string(wholeOf(whiteLuminance * 10) / 10) + "]";
        // Difference in percent of the target, in either direction. With a target of 120, a white
        // of 114 gives 5 and passes; a white of 96 gives exactly 20 and fails, because the limit
        // itself is excluded.
        const float d = std::fabs(float(luminance) - whiteLuminance) * 100.0f / float(luminance);
        f.whiteText = streamed(cut(d, 100)) + "% Y";
        f.whitePassed = d < 20.0f;
    } else {
        f.targetText += translateString("Maximum") + "]";
        f.whiteText = "0% Y";
        f.whitePassed = true;
    }
    return f;
}

// Lays out the report from ready-made texts. Rows are placed by a running y, so a native display,
// which has no grey balance row, moves the later rows up by 26 instead of leaving a gap.
std::string validationReportDocument(const ValidationReportTexts& t)
{
    const std::string& X = t.centre;
    const std::string mainBox = dialogMainBoxDocument(X, t.title);
    std::string labels = "<root><VBox visible='true' x='" + X +
                         "-250' y='50%-150' width='500' height='140' shadow='off' color='rgba(0,0,0,0)'/>";
    labels += field(0, 45, "100%", "center", "white", translateString("Monitor Calibration Report"));
    int y = 71;
    if (!t.native) {
        labels += row(y, translateString("Grey Balance Delta Average:"), t.figures.greyText, t.figures.greyPassed);
        y += 26;
    }
    labels += row(y, translateString("White Point Luminance Delta:"), t.figures.whiteText, t.figures.whitePassed);
    y += 26;
    // Starts at 260 like the values above it, so the targets line up under them.
    labels += field(260, y, "200", "left", "grey", t.figures.targetText);
    labels += "</root>";

    // The two buttons are placed evenly about the centre: this one starts at -240, and CLOSE
    // starts at +150 and is 90 wide, ending at +240.
    const std::string details =
        "<root><VBox x='" + X +
        "-240' y='50%+120' onClick='showValidationDetails()' width='130' height='20' shadow='on' shadowSize='4' "
        "color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>" +
        dialogTextField("id='labelShow' y='0' height='15' margin='0' align='center' color='white' fontSize='13' "
                        "notexture='false'",
                        translateString("SHOW DETAILS")) +
        "</root>";
    // Unlike SHOW DETAILS, this button is disabled after a click, so closing is asked for once.
    const std::string close =
        "<root><VBox x='" + X +
        "+150' y='50%+120'  disableAfterClick='true' onClick='hideReportPane()' width='90' height='20' shadow='on' "
        "shadowSize='4' color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' "
        "clickHighlight='rgba(0%,0%,90%,100%)'/>" +
        dialogTextField("id='labelClose' y='0' height='15' margin='0' align='center' color='white' fontSize='13' "
                        "notexture='false'",
                        translateString("CLOSE")) +
        "</root>";
    std::vector<DialogPiece> pieces;
    pieces.push_back({"mainBox3", mainBox, "titledObject", true, true});
    pieces.push_back({"ValidatelabelsBox", labels, "rect", false, true});
    pieces.push_back({"calibrateLowButton", dialogLowBarDocument(X), "rect", false, true});
    pieces.push_back({"showDetailsButton", details, "rect", false, true});
    pieces.push_back({"closeButton", close, "rect", false, true});
    return dialogGroupDocument("showValidationReport", "validationReport", dialogBackdropDocument(), pieces);
}

// Opens the report from the stored calibration status. If that status has no white point yet, its
// figures are first taken from the report data and saved, so the dialog and the status show the
// same numbers.
void CalibrationUI::showValidationReport(bool selfCalibrated)
{
    registerTypes({"titledObject", "validationReport", "alertDialog"});
    ValidationReportTexts texts;
    texts.centre = centre();
    texts.title = translateString("Monitor Calibration:") + " " + displayNameOf(myViewer.currentDisplayIndex);
    texts.native = isNativeDisplayPlugin();

    // A negative index, meaning no current display, falls back to display 0 for the status lookup.
    // The title above is made from the index as it stands.
    const std::int32_t index = myViewer.currentDisplayIndex < 0 ? 0 : myViewer.currentDisplayIndex;
    if (std::optional<calibrationStatusEntry> entry = myStatus.find(index)) {
        // A white of exactly 0, 0 is taken as a status whose figures are not filled in. The update
        // below leaves whiteX and whiteY alone.
        if (entry->whiteX == 0 && entry->whiteY == 0) {
            (void)patchTableHtml(false, selfCalibrated);
            // Read after patchTableHtml, whose return value is dropped: that call is made for its
            // effect, so keep the two in this order.
            const ReportSummary report = reportSummary();
            // The self-calibration target wins when enabled, then the proof's. With neither, -1
            // reaches validationFiguresOf, which reports it as the maximum.
            const std::int32_t luminance = myViewer.config.eizoSelfCalibration.eizoSelfEnabled
                                               ? myViewer.config.eizoSelfCalibration.eizoSelfLuminance
                                           : myViewer.proofParameters() ? myViewer.proofParameters()->getLuminanceTarget()
                                                                 : -1;
            myStatus.update(index, [&](calibrationStatusEntry& e) {
                e.averageDeltaE = report.averageDeltaE;
                e.maximumDeltaE = report.maximumDeltaE;
                e.whiteLuminance = report.achievedLuminance;
                e.luminance = luminance;
            });
            // The optional holds its own copy of the entry, so it has to be fetched again to see
            // the update.
            entry = myStatus.find(index);
        }
        texts.figures = validationFiguresOf(entry->averageDeltaE, entry->luminance, entry->whiteLuminance);
    }

    if (const std::shared_ptr<qvlUIGroup> dialog =
            myViewer.createGroupFromMarkup(validationReportDocument(texts), true)) {
        dialog->setVisibleFlag(true);
        myViewer.setGroupAttribute("showValidationReport", "priority", "5");
    }
    myViewer.requestRedraw();
}

// Closing takes two steps: the group is hidden at once, and the action that closes the pane is
// queued for later, so the group is not removed while its own button click may still be handled.
void CalibrationUI::hideValidationReport()
{
    desktopConfigLog().print("HIDE REPORT\n");
    hideGroup("showValidationReport");
    myViewer.addLayoutDelayedAction("closeReportPane()");
}

// The second step: removes the group that hideValidationReport has hidden.
void CalibrationUI::closeValidationReport()
{
    desktopConfigLog().print("CLOSE REPORT\n");
    myViewer.removeGroup("showValidationReport");
}

} // namespace orvane
