// The calibration dialogs' texts made from a fuzz input: its names (split at
// NUL bytes and line ends) as the title's addition, the booth and luminance
// lines and up to eight display names; the input's size picks the variant
// and the number of displays the dialogs are centred for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "calibration/ui/CalibrateDialogMarkup.h"
#include "calibration/ui/DialogFrame.h"
#include "calibration/ui/MonitorStatusMarkup.h"
#include "foundation/TextConv.h"

namespace orvane::fuzz {

struct CalibrationTexts {
    std::vector<std::string> names;
    CalibrateDialogTexts calibrate;
    MonitorStatusTexts status;
    /// The i-th name, counting round.
    const std::string& name(std::size_t i) const { return names[i % names.size()]; }
};

inline CalibrationTexts calibrationTexts(const std::string& input)
{
    CalibrationTexts t;
    t.names.emplace_back();
    for (char c : input) {
        if (c == '\0' || c == '\n')
            t.names.emplace_back();
        else
            t.names.back() += c;
    }
    t.calibrate = calibrateDialogTexts(input.size() & 1);
    t.calibrate.title += joinText({" ", t.name(0)});
    t.calibrate.boothText = t.name(1);
    t.calibrate.luminanceText = t.name(2);
    t.calibrate.centre = dialogCentre(input.size() % 3);
    t.status.centre = t.calibrate.centre;
    for (std::size_t i = 0; i < t.names.size() && i < 8; ++i) {
        t.status.displayNames.push_back(t.names[i]);
        t.status.displayIndexes.push_back(std::to_string(i));
    }
    return t;
}

} // namespace orvane::fuzz
