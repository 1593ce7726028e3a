#pragma once

// What the calibration dialogs ask of the displays widget, which lies above
// them: the self-calibration status of an EIZO display and the linear profile
// of a display that calibrated itself. The widgets' start-up installs both;
// until then they answer nothing.
//
// Threads: installed at start-up; called on the main thread.

#include <functional>
#include <string>

namespace orvane {

struct DisplaySelfCalibrationStatus {
    bool read = false; ///< false: no EIZO monitor, or its colour mode could not be set
    std::string status, schedule;
    bool lastRunOk = true, timeUnknown = false, running = false;
};

struct DisplaySelfCalibrationPorts {
    /// The status and schedule texts of the display (index, name without number).
    std::function<DisplaySelfCalibrationStatus(int displayIndex, const std::string& displayName)> readStatus;
    /// Linear table, linear "self_" profile with the record, installed; its path.
    std::function<std::string(int displayIndex, const std::string& whitePoint, int luminanceTarget,
                              const std::string& displayName, const std::string& monitorPlugin)>
        writeRecord;
};
void setDisplaySelfCalibrationPorts(DisplaySelfCalibrationPorts ports);
DisplaySelfCalibrationPorts displaySelfCalibrationPorts();

} // namespace orvane
