#pragma once

// The calibrator's plain value records: the white target, the calibration
// targets, the sensor settings, the requested measurement process and one
// entry of the display list. The records own their texts, hold no locks and
// are copied whole where a caller needs a snapshot; the calibrator embeds one
// of each and keeps a vector of display entries.

#include <cstdint>
#include <string>

namespace orvane {

class UUPluginMonitor;

/// What a display entry reads of a display's calibration session; the
/// calibration run derives its session from it and fills these fields.
class qvlDisplay {
public:
    virtual ~qvlDisplay() = default;

    std::int32_t displayNumber = 0;
    double rect[4] = {};              ///< top, left, bottom, right
    float pixelDensity = 0;           ///< the session's own pixels per inch
    std::string displayName;          ///< with its display number
    UUPluginMonitor* monitorPlugin = nullptr; ///< not owned
};

/// The widened single-precision standard whites: every comparison and
/// report uses these values.
inline constexpr double kD50x = double(0.3457f), kD50y = double(0.3585f);
inline constexpr double kD65x = double(0.3127f), kD65y = double(0.3290f);
inline constexpr double kP3x = double(0.314f), kP3y = double(0.351f);

struct qvlWhiteTarget {
    /// 4 D50, 6 D65, 8 P3, 10 no chromaticity for the engine, 11 colour
    /// temperature, 12 custom chromaticity.
    std::int16_t kind = 6;
    std::int32_t temperature = 0;
    double x = 0;
    double y = 0;
    std::string illuminantName;

    void init() { *this = qvlWhiteTarget{}; }
    void setD50();
    void setD65();
    void setP3();
    void setTemperature(int kelvin);
    void setCustomXY(double newX, double newY);
    /// D50 with the booth illuminant's name; a name starting "D65" gives D65.
    /// Sets the booth-target flag when the name is not empty, clears it else.
    void setFromBoothIlluminant(const std::string& name);

    bool isD50() const { return kind == 4; }
    bool isD65() const { return kind == 6; }
    bool isP3() const { return kind == 8; }
    bool isTemperature() const { return kind == 11; }
    bool isCustomXY() const { return kind == 12; }
    bool isNamedD50() const { return kind == 4 && !illuminantName.empty(); }
    bool equals(const qvlWhiteTarget& other) const;
};

/// The text of the report's "targetTemperature:" line.
std::string calibrationReportText(const qvlWhiteTarget& target);
/// McCamy's correlated colour temperature, as "6505K".
std::string xyToKelvinText(double x, double y);

struct qvlCalibrationParams {
    /// 1 matrix-only, 0 16-bit tables, other 8-bit tables.
    std::int32_t profileType = 1;
    qvlWhiteTarget whiteTarget;
    double luminanceTarget = 0;     ///< cd/m2; 0 drives the display to its maximum
    double gammaTarget = 0;         ///< 0 L*; -2 the sRGB curve
    double gammaSettingCopy = 0;
    bool absoluteBlack = true;      ///< the engine's relative black is its negation
    bool version4 = true;
    std::string rgbPrimaries;       ///< empty or "Panel Native": the panel's own
    double blackLuminance = 0;
    double contrastTarget = 0;

    void init() { *this = qvlCalibrationParams{}; }
    double luminance() const { return luminanceTarget; }
    double gamma() const { return gammaTarget; }
    double gammaSetting() const { return gammaSettingCopy; }
    bool absoluteBlackPoint() const { return absoluteBlack; }
    double contrast() const { return contrastTarget; }
    bool iccVersion4() const { return version4; }
    std::string primariesText() const { return rgbPrimaries; }
};

struct qvlSensorParams {
    std::string pluginName;
    std::string status;
    bool sound = true;

    void init() { *this = qvlSensorParams{}; }
    bool measurementSound() const { return sound; }
};

struct qvlMeasurementProcess {
    /// 1 or 4 a calibration, 2 a validation, 5 a native measurement, 6
    /// primaries; the run interprets the others.
    std::int32_t processKind = 0;
    bool validate = true;
    bool processFlag = false;
    bool skipPrimaries = true;

    void init() { *this = qvlMeasurementProcess{}; }
    std::int32_t kind() const { return processKind; }
    bool validateAfter() const { return validate; }
    bool measurePrimaries() const { return !skipPrimaries; }
    void setProcess(std::int32_t kind, bool validateAfterwards, bool flag);
    void setSkipPrimaries(bool skip) { skipPrimaries = skip; }
};

struct qvlDisplayEntry {
    std::string uiName;
    std::string displayName;
    std::string brand;
    std::string monitorPluginName;
    bool current = false;
    qvlDisplay* displaySession = nullptr; ///< not owned

    void init() { *this = qvlDisplayEntry{}; }
    qvlDisplay* session() const { return displaySession; }
    bool isCurrent() const { return current; }
    std::int32_t displayNumber() const;
    int width() const;
    int height() const;
    /// The database's density for the session's display, else the session's.
    float ppi() const;
    std::string serialText() const;
};

} // namespace orvane
