#pragma once

// The profile of a display that calibrated itself in hardware: its video
// lookup table linear, and a linear profile of the self-calibration's white
// and luminance, carrying the program's calibration record, installed as the
// display's system profile ("self_<display>_<white>_L<luminance>.icc").

#include <string>

namespace orvane {

/// The record's text: fifteen "key = value" lines, no final line end.
std::string selfCalibrationRecord(const std::string& whitePoint, int luminanceTarget, const std::string& displayName,
                                  const std::string& monitorPlugin);
/// The profile's file name without extension, one safe file-name component.
std::string selfCalibrationProfileName(int displayIndex, const std::string& whitePoint, int luminanceTarget,
                                       const std::string& displayName);
/// Resets the display's table to linear, writes and installs the profile;
/// the profile's full path.
std::string writeDisplayCalibrationSettings(int displayIndex, const std::string& whitePoint, int luminanceTarget,
                                            const std::string& displayName, const std::string& monitorPlugin);

} // namespace orvane
