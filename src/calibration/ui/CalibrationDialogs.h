#pragma once

// The markup of the sensor calibration dialog and of the validation report
// dialog, and the validation figures' texts and verdicts, apart from the
// viewer so a test or a fuzz target can write them. Every outside or
// translated text is written escaped.

#include <cstdint>
#include <string>

namespace orvane {

/// What the user does with the instrument before it is calibrated.
struct SensorInstruction {
    std::string text;
    bool picture = false; ///< the dial's picture is shown
};
/// By the whole, case-sensitive sensor plug-in name.
SensorInstruction sensorInstructionFor(const std::string& sensorName);

struct SensorDialogTexts {
    std::string centre = "50%";
    std::string title;
    SensorInstruction instruction;
    std::string picturePath;
};
/// The group document of "calibrateSensor".
std::string calibrateSensorDocument(const SensorDialogTexts& texts);

/// The report dialog's texts of a display's figures.
struct ValidationFigures {
    bool present = false; ///< the display has a status entry
    std::string greyText, whiteText, targetText;
    bool greyPassed = false, whitePassed = false;
};
/// The average cut to three decimals (passed below 1.0), the white's
/// luminance deviation from the target (passed below 20 %), the target
/// line; a luminance of 0 or less is the display's maximum.
ValidationFigures validationFiguresOf(float averageDeltaE, std::int32_t luminance, float whiteLuminance);

struct ValidationReportTexts {
    std::string centre = "50%";
    std::string title;
    ValidationFigures figures;
    bool native = false; ///< no grey row
};
/// The group document of "showValidationReport".
std::string validationReportDocument(const ValidationReportTexts& texts);

} // namespace orvane
