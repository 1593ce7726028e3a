#pragma once

// The calibration status the viewer keeps for every display it has looked
// at (calibrationStatusEntry), the table that holds them, and the small
// rules the status, the Monitor Status dialog and the toolbar's light share.
//
// Threads: the table, any; every read and write takes its one lock and
// readers get copies, so a refresh on one thread never tears an entry
// another reads.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orvane {

struct calibrationStatusEntry {
    std::int32_t displayIndex = 0;
    std::string color = "green";
    std::string statusText = "Calibrated";
    std::int32_t whiteKind = 4;
    std::int32_t luminance = 160;
    std::string targetText;
    std::string calibratedTargetText;
    std::string dateText;
    float whiteX = 0, whiteY = 0, whiteLuminance = 0;
    std::string whiteText;
    float averageDeltaE = 0, maximumDeltaE = 0;
    std::string desiredProfilePath;
    /// Hours until the next calibration is due, written by the light.
    std::int32_t daysLeft = 0;
    std::int32_t intervalDays = 7;
    bool selfCalibrated = false;

    /// The status text begins with "Calibrated" ("Calibrated (Native)" counts).
    bool isCalibrated() const { return statusText.rfind("Calibrated", 0) == 0; }
};

class CalibrationStatusTable {
public:
    std::optional<calibrationStatusEntry> find(std::int32_t index) const;
    /// Runs `change` on the entry of the index, made first when missing.
    void update(std::int32_t index, const std::function<void(calibrationStatusEntry&)>& change);
    bool contains(std::int32_t index) const;

private:
    mutable std::mutex myLock;
    std::map<std::int32_t, calibrationStatusEntry> myEntries;
};

/// The profile path the calibration session builds for a display index;
/// only indexes 0 to 7 are kept, others are dropped (and read as "").
void setDesiredProfilePath(std::int32_t index, const std::string& path);
std::string desiredProfilePath(std::int32_t index);

/// The luminance range a calibration must have reached for a target of L
/// cd/m2 (-1 or less: the display's maximum, 50 to 10000).
struct LuminanceRange {
    float minimum = 0, maximum = 0;
    std::int32_t tolerancePercent = 0;
};
LuminanceRange luminanceRange(std::int32_t targetLuminance);

/// x, y and Y cut to four decimals, each right-aligned in 7 places, then
/// " (xyY)": " 0.3456,  0.3585,     120 (xyY)".
std::string whiteTextOf(float x, float y, float Y);

/// 2.2 for the display's maximum (0 or less) and above 200 cd/m2, else -1
/// (the calibrator takes the target's own gamma).
float gammaForLuminanceTarget(float luminance);
/// The file name of the profile a target wants on a display: the name
/// without its maker word, the booth's code (when there is one) in place of
/// the white point, "_G22" only where the gamma is 2.2; ".icc".
std::string desiredProfileFileName(const std::string& displayName, std::int32_t illuminantCode,
                                   std::int32_t luminance, const std::string& boothCode);

/// The plug-in name begins with the six letters "Native".
bool isNativePluginName(const std::string& name);

/// The toolbar's light for the entries the viewer's displays have.
struct CalibrateLight {
    std::string colour, lit, count;
};
/// `managed` false gives "info"; `primary` and `second` are the entries'
/// colour names (empty: no entry); `hoursLeft` is the primary's.
CalibrateLight calibrateLightOf(bool managed, const std::string& primary, const std::string& second,
                                std::int32_t hoursLeft);

} // namespace orvane
