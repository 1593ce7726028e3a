#pragma once

// The markup of the calibrate and validate dialog and of its plug-in lists,
// apart from the viewer so a test or a fuzz target can write it.

#include <string>
#include <vector>

namespace orvane {

/// What the dialog shows; every text is written escaped.
struct CalibrateDialogTexts {
    std::string centre = "50%";
    std::string title;
    std::string targetLine;
    std::string reportOption;
    std::string launchAction;
    std::string cancelAction;
    std::string boothText;
    std::string luminanceText;
    bool showReport = false;
    bool maskOver = false;
    /// 500: the centred target line spans the dialog (at 120 it was cut).
    int labelsWidth = 500;
};
/// The translated texts and actions of the mode (the title without the
/// display's name).
CalibrateDialogTexts calibrateDialogTexts(bool validate);
/// The group document of "calibrate".
std::string calibrateDialogDocument(const CalibrateDialogTexts& texts);

/// The rows of a plug-in combo: one listItem per name, text and data the
/// name, between "<root>" and "</root>".
std::string pluginListItems(const std::vector<std::string>& names);

} // namespace orvane
