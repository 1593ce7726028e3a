#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "calibration/engine/CalibratorRecords.h"
#include "colour/DisplayList.h"
#include "foundation/Logger.h"

namespace orvane {

class ovCalibrator;

/// Where the measurement patch goes on a display.
struct PatchPlacement {
    DisplayRect display;
    DisplayRect patch;
    bool atTop = false;
};

/// Places a patch of `width` x `height` on `display` by a sensor position
/// text ("up", "down_left", "x,y", ...); unknown texts centre it.
PatchPlacement placePatchOn(const DisplayRect& display, const std::string& position, float width, float height);

/// One display's calibration session: the display's identity, its database
/// facts and where its sensor sits. Runs on the calling thread; no lock.
class qvlDisplaySession : public qvlDisplay {
public:
    explicit qvlDisplaySession(std::int32_t number);
    ~qvlDisplaySession() override;

    /// Model, brand and sensor positions from the display-parameter database;
    /// without a match the model is the display name.
    void readDisplayParams();
    /// The patch on this session's display (by its display-list index).
    PatchPlacement placePatch(float width, float height) const;
    /// Keeps at most 511 characters.
    int setHistoryFolder(const std::string& folder);
    const std::string& historyFolder() const { return myHistoryFolder; }

    std::int32_t displayIndex = 0;  ///< in the display list
    std::string modelName;
    std::string brand;
    ovCalibrator* engine = nullptr;  ///< not owned
    bool ddcEnabled = true;
    std::string systemProfilePath;
    std::string monitorPluginUIName;
    std::string controlFolder;
    std::string sensorPositionLandscape;
    std::string sensorPositionPortrait;
    bool connected = false;
    bool localStatistics = false;
    bool greyPassComplete = false;

private:
    myLogger myLog;
    std::string myHistoryFolder;
};

} // namespace orvane
