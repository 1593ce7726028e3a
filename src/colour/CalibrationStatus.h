#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "foundation/Logger.h"

namespace orvane {

/// The calibration record that the calibrator writes into a display
/// profile's private 'pQVL' tag as "key = value" lines.
struct pQVLRecord {
    std::int32_t version;
    double dateTime;
    char dateTimeUTC[64];
    char displayName[256];
    char displaySerialNumber[128];
    char monitorPlugin[128];
    std::int32_t whiteGammaCode;
    float whiteGammaValue;
    std::int32_t whiteColTempCode;
    char whiteTargetBooth[256];
    char whiteTargetLamp[256];
    bool whiteDoMaxLuminance;
    float whiteTargetx, whiteTargety, whiteTargetY;
    float whiteOriginR, whiteOriginG, whiteOriginB;
    float lutEndPointR, lutEndPointG, lutEndPointB;
    float whiteAdjustR, whiteAdjustG, whiteAdjustB;
    float whiteBeforeCalibX, whiteBeforeCalibY, whiteBeforeCalibZ;
    float whiteAfterCalibX, whiteAfterCalibY, whiteAfterCalibZ;
    bool blackDoRelative, blackUseContrast;
    float blackContrastRatio;
    bool blackDoMinLuminance;
    float blackTargetx, blackTargety, blackTargetY;
    float blackBeforeCalibX, blackBeforeCalibY, blackBeforeCalibZ;
    float blackAfterCalibX, blackAfterCalibY, blackAfterCalibZ;
    std::int32_t DDC_brightness, DDC_contrast, DDC_redGain, DDC_greenGain, DDC_blueGain;
    std::int32_t DDC_hasSpecialFeatures, DDC_useSpecialFeatures;
    float lastMeasuredWhiteX, lastMeasuredWhiteY;
    char lastValidationDateTimeUTC[64];
    float averageDeltaE, maximumDeltaE;
};

/// The calibration run's map from a viewing-booth name (as stored under
/// whiteTargetBooth) to the booth's short name. Until one is installed a
/// booth has no short name, so no "dStandard: <booth>" description matches.
using BoothShortNameMap = std::function<std::string(const std::string& boothName)>;
void setDisplayParamsBoothNames(BoothShortNameMap map);
std::string displayParamsBoothNames(const std::string& boothName);

/// The calibration status of a display, read from the private 'pQVL' tag of
/// its system profile or of any profile file. A short-lived value: built,
/// asked, dropped; one thread.
class pQVLTag {
public:
    /// The system profile of the display with this id.
    explicit pQVLTag(std::int32_t displayID);
    explicit pQVLTag(const std::string& profilePath);

    /// Reads the tag's lines into `values`; false (status 3 or 5) when the
    /// profile does not open or has no tag.
    bool load();
    /// Sets the status and its texts; a problem is logged once.
    void setStatus(std::int32_t code);

    /// The value of a key; false when nothing is loaded or the key is missing.
    /// A lookup of a loaded tag clears the status first.
    bool lookup(const std::string& key, std::string& value);
    /// Typed lookups: false, with `missingStatus` set, when the key is missing.
    bool getInt(const std::string& key, std::int32_t& out, std::int32_t missingStatus);
    bool getFloat(const std::string& key, float& out, std::int32_t missingStatus);
    bool getDouble(const std::string& key, double& out, std::int32_t missingStatus);
    bool getBool(const std::string& key, bool& out, std::int32_t missingStatus);
    /// At most `capacity` - 1 characters, always terminated.
    bool getText(const std::string& key, char* out, std::size_t capacity, std::int32_t missingStatus);
    bool getText(const std::string& key, std::string& out, std::int32_t missingStatus);

    /// Fills the record; 1 when nothing was loaded (the record untouched), else 0.
    int parse(pQVLRecord& record);

    bool checkCalibration(const std::string& expectedWhitePoint, float maxDays, float minLuminance,
                          float maxLuminance, float maxAverageDeltaE, float maxMaximumDeltaE, std::string& message);
    bool checkWhitePoint(const std::string& expected);
    bool isValidatedWithinDays(std::int32_t days);
    std::int32_t getSecondsSinceCalibration();
    bool checkAverageDeltaE(float limit);
    bool checkMaximumDeltaE(float limit);

    std::map<std::string, std::string> values;
    std::string profilePath;
    std::int32_t displayID = 0;
    std::int32_t status = 0;
    std::string statusText;
    std::string statusDetail;
    bool loaded = false;

private:
    /// lookup, setting `missingStatus` when it answers false.
    bool lookupOr(const std::string& key, std::string& value, std::int32_t missingStatus);

    myLogger myLog;
};

} // namespace orvane
