// The displays widget's video lookup table, white-point correction and OMI
// toggle, the editor's and the self-calibration controls' states, and the
// last validation's figures.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "foundation/ApplicationServices.h"
#include "markup/UIGroup.h"
#include "session/SessionState.h"
#include "ui/text/TextField.h"
#include "viewer/WhitePointSimulation.h"
#include "widgets/WhitePointWheel.h"
#include "widgets/displays/DisplayControls.h"
#include "widgets/displays/EizoWidget.h"

namespace orvane {

// Loads the table of the display's system profile and, on request, puts the stored white point
// back to neutral. The reset touches the configuration entry in memory only, and a display without
// an entry has nothing to reset. setOMIToggle passes false so that the stored gains survive for
// the correction it applies next.
void eizoWidget::reloadDisplayProfileLut(bool resetWhitePoint)
{
    const std::string path = profileManager().getSystemProfilePath(displayIndex);
    openProfileVcgt(displayIndex, path.c_str());
    if (!resetWhitePoint) return;
    if (displayConfigEntry* entry = config.findDisplay(getLoggedInUsername(), displayName)) {
        // Gains are kept on a 0 to 255 scale, so 255 leaves a channel at full. applyWhitePoint
        // stores them on the same scale.
        for (float& gain : entry->whiteGains) gain = 255.0f;
        entry->whiteLab[0] = 100.0f;
        entry->whiteLab[1] = 0.0f;
        entry->whiteLab[2] = 0.0f;
    }
}

bool eizoWidget::applyWhitePointToVideoLut(float red, float green, float blue, bool apply)
{
    // The qualified name picks the free function; unqualified, the member's own name would hide it
    // and the call would come back here.
    return ::orvane::applyWhitePointToVideoLut(displayIndex, red, green, blue, apply);
}

// The caller must hand over at least 768 readable entries, because the loop runs to the table's
// size and has no length to check against. A null pointer leaves the display as it is.
void eizoWidget::writeGammaRamp(const std::uint16_t* values, bool swapBytes)
{
    if (!values) return;
    // The display layer takes the table big-endian.
    std::vector<std::uint16_t> table(768);
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::uint16_t v = values[i];
        // Swapping comes before the big-endian store. An entry 0x1234 goes out as the bytes 12 34,
        // and as 34 12 with swapBytes set.
        if (swapBytes) v = std::uint16_t(v >> 8 | v << 8);
        const std::uint8_t bytes[2] = {std::uint8_t(v >> 8), std::uint8_t(v)};
        std::memcpy(&table[i], bytes, 2);
    }
    setDisplayGammaRamp(displayIndex, table.data());
}

// Brings both the toggle and the display's table in line with the given state. The stored setting
// is not changed here; that is toggleOMI's part.
void eizoWidget::setOMIToggle(bool on)
{
    if (control(rootGroup, "OMIToggle")) {
        setControlEnabled(rootGroup, "OMIToggle", true);
        setToggleSelected(rootGroup, "OMIToggle", on);
    }
    // A display chosen during a run: its table is the run's until the end.
    if (displayRunUnderWay()) return;
    // The profile's own table is loaded first in both cases. Switching off needs no more than
    // that, and switching on then starts from a table without an earlier correction.
    reloadDisplayProfileLut(false);
    if (!on) return;
    if (const displayConfigEntry* entry = config.findDisplay(getLoggedInUsername(), displayName))
        applyDisplayWhitePointCorrection(*entry, displayIndex);
}

// Reads the state from the control, then stores it in the user's entry for this display. A new
// entry is added only after the lookup has failed, so repeated toggling does not pile up entries.
void eizoWidget::toggleOMI()
{
    const bool state = isToggleSelected(rootGroup, "OMIToggle");
    omiEnabled = state;
    setOMIToggle(state);
    if (displayConfigEntry* entry = config.findDisplay(getLoggedInUsername(), displayName)) {
        entry->correctionEnabled = state;
        return;
    }
    displayConfigEntry entry;
    entry.userName = getLoggedInUsername();
    entry.displayName = viewerConfig::normalizeDisplayName(displayName);
    entry.correctionEnabled = state;
    config.metamerismTargets.push_back(entry);
}

// The wheel gets the current white on hiding as well as on showing, so callers that need the
// wheel's values must copy them before they hide the editor, as applyWhitePoint does.
void eizoWidget::showWhitePointEditor(bool show)
{
    if (const auto wheel = findWhitePointWheel(rootGroup))
        wheel->setWhitePoint(show, whitePointLab[0], whitePointLab[1], whitePointLab[2]);
    setControlVisible(rootGroup, "applyWP", show);
    setControlVisible(rootGroup, "cancelWP", show);
}

// The two flags are separate because an EIZO display with self-calibration off must still offer
// the toggle that turns it on: selectDisplay then passes false for controls and true for toggle.
void eizoWidget::enableSelfCalibrationControls(bool controls, bool toggle)
{
    setControlEnabled(rootGroup, "selfCalibrationToggle", toggle);
    setToggleSelected(rootGroup, "selfCalibrationToggle", selfCalibrationEnabled);
    for (const char* id : {"illuminantsCombo", "dayOfWeekCombo", "timeCombo"}) setControlEnabled(rootGroup, id, controls);
    if (const auto field = fieldInBox(rootGroup, "luminanceTargetBox", "luminanceTarget")) field->setEnabled(controls);
    setControlEnabled(rootGroup, "startCalibrationToggle", controls);
    setToggleSelected(rootGroup, "startCalibrationToggle", startCalibrationOnClose);
    setControlEnabled(rootGroup, "calibrateNow", controls);
    // Shown and enabled on every display: hiding it left VALIDATE DISPLAY out
    // of reach everywhere, and a validation needs no self-calibration. Off
    // only while a validation runs.
    setControlEnabled(rootGroup, "validate", !validationRunning);
    setControlVisible(rootGroup, "validate", true);
    setControlEnabled(rootGroup, "editWhitePoint", true);
}

// Uses the same frame as addWhitePointWheel, so the wheel keeps its margins when setSize gives the
// widget another height.
void eizoWidget::layoutWhitePointWheel()
{
    const std::array<double, 2> frame = wheelFrame();
    if (const auto wheel = findWhitePointWheel(rootGroup)) placeObjectPercent(*wheel, frame[0], 0.0, frame[1], 100.0);
}

// Works out both texts and verdicts before touching any control; with show false it only hides the
// result controls.
void eizoWidget::showValidationResults(bool show)
{
    std::string grey, luminance;
    bool greyPassed = false, luminancePassed = false;
    if (show) {
        const DisplaysWidgetPorts ports = displaysWidgetPorts();
        const ValidationFigures figures =
            readValidationFigures(ports.validationReport ? ports.validationReport(8) : std::vector<std::string>{});
        char text[64];
        // Cut, not rounded, to three decimals: 0.9996 shows as 0.999. The verdict below uses the
        // uncut average.
        std::snprintf(text, sizeof text, "%g", std::trunc(double(figures.average) * 1000.0) / 1000.0);
        grey = text;
        greyPassed = figures.average < 1.0f;
        // Without a positive target there is nothing to divide by, so the deviation counts as 0
        // and passes.
        if (luminanceTarget <= 0) {
            luminance = "0% Y";
            luminancePassed = true;
        } else {
            // Deviation in percent of the target. A target of 120 with a measured 100 gives
            // 16.666..., shown as 16.666% Y, which passes because it is below 20.
            const double d = std::fabs(double(luminanceTarget) - double(figures.whiteLuminance)) * 100.0 /
                             double(luminanceTarget);
            const double cut = std::trunc(d * 1000.0) / 1000.0;
            std::snprintf(text, sizeof text, "%g", cut);
            luminance = std::string(text) + "% Y";
            luminancePassed = cut < 20.0;
        }
    }
    for (const char* id : {"greyAverageLabel", "greyAverageResult", "greyAverageText", "lumiDeltaLabel",
                           "lumAverageResult", "lumiAverageText", "findValidationReport"})
        setControlVisible(rootGroup, id, show);
    if (!show) return;
    if (const auto field = firstField(rootGroup, "greyAverageResult")) field->setText(grey);
    if (const auto field = firstField(rootGroup, "lumAverageResult")) field->setText(luminance);
    const auto status = [&](const char* id, bool passed) {
        const auto field = firstField(rootGroup, id);
        if (!field) return;
        field->setText(translateString(passed ? "(Passed)" : "(Failed)"));
        if (passed)
            field->setTextColor(0, 1, 0, 1);
        else
            field->setTextColor(1, 0, 0, 1);
    };
    status("greyAverageText", greyPassed);
    status("lumiAverageText", luminancePassed);
}

} // namespace orvane
