#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/run/MeasurementStatus.h"
#include "foundation/Logger.h"

namespace orvane {

/// A LUT as the engine and the monitor plug-ins hand it over: `channels`
/// tables of `entries` values each, `stride` bytes apart, up to `maximum`;
/// no data means the identity.
struct qvlLutRecord {
    std::int32_t channels = 3;
    std::int32_t entries = 256;
    std::int32_t stride = 2;
    std::int32_t maximum = 255;
    const std::uint16_t* data = nullptr;
};

/// One row of the calibrator's LUT tables: index, r, g, b (0 to 255).
using qvlLutRow = std::array<std::int32_t, 4>;

/// The LUT as 256 rows; values are scaled to 0-255 and clamped there.
std::vector<qvlLutRow> lutToTable(const qvlLutRecord& lut);

/// The calibrator object: its folders, patch geometry, run options and the
/// status snapshot. One per program.
class QVLCalibratorPrivate {
public:
    explicit QVLCalibratorPrivate(const std::string& resourcesPath);

    const std::string& resourcesFolder() const { return myResourcesFolder; }
    const std::string& dataFolder() const { return myDataFolder; }
    const std::string& historyFolder() const { return myHistoryFolder; }
    const std::string& profilesFolder() const { return myProfilesFolder; }
    bool noBackgroundMarker() const { return myNoBackground; }

    /// Sensor user interface on the patch: the patch becomes 200 wider than high.
    bool enableUIOnPatch();
    void setPatchUIFlag(bool on) { mySensorUIOnPatch = on; }
    bool sensorUIOnPatch() const { return mySensorUIOnPatch; }
    std::int32_t patchHeight() const { return myPatchHeight; }
    std::int32_t patchWidth() const { return myPatchWidth; }
    void setPatchHeight(std::int32_t height) { myPatchHeight = height; }
    std::int32_t measurementRetries() const { return myMeasurementRetries; }

    std::string buildNumber() const { return "221"; }
    std::string versionString() const { return "1.3.7 (1D221)"; }

    const std::vector<qvlLutRow>& lutTable() const { return myLutTable; }
    /// Keeps the table of a LUT (the calibration or hardware LUT of a display).
    const std::vector<qvlLutRow>& takeLut(const qvlLutRecord& lut);

    qvlMeasurementStatus& statusSnapshot() { return myStatusSnapshot; }

private:
    myLogger myLog;
    std::string myResourcesFolder;
    std::string myDataFolder;
    std::string myHistoryFolder;
    std::string myProfilesFolder;
    bool myNoBackground = false;
    bool mySensorUIOnPatch = true;
    std::int32_t myPatchHeight = 400;
    std::int32_t myPatchWidth = 600;
    std::int32_t myMeasurementRetries = 3;
    std::vector<qvlLutRow> myLutTable;
    qvlMeasurementStatus myStatusSnapshot;
};

/// Deletes the log file when it was last written `days` or more days ago by
/// the engine's clock.
void deleteLogOlderThan(const std::string& fileName, int days);

} // namespace orvane
