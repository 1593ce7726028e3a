#pragma once

// The private calibration record of a display profile: a fixed structure in
// memory and "key = value" lines as text, carried in the profile's 'pQVL'
// tag and in the calibration history. The colour area's pQVLTag reads the
// same text, so key names, line layout and number forms are fixed.
//
// The record is a plain value; the writer and reader keep no state. The
// booth source is read by the writer and installed by the calibration run.

#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

struct calibrationRecord {
    std::uint32_t version;
    double dateTime;          ///< local time as the number YYYYMMDDhhmmss
    char dateTimeUTC[64];
    char displayName[256];
    char displaySerialNumber[128];
    std::int32_t whiteGammaCode;
    float whiteGammaValue;
    std::int32_t whiteColTempCode;
    bool whiteDoMaxLuminance;
    float whiteTargetx, whiteTargety, whiteTargetY;
    float chromaticityCorrectionX, chromaticityCorrectionY; ///< not carried in the text
    float whiteOriginR, whiteOriginG, whiteOriginB;
    float whiteAdjustR, whiteAdjustG, whiteAdjustB;
    float whiteBeforeCalibX, whiteBeforeCalibY, whiteBeforeCalibZ;
    float whiteAfterCalibX, whiteAfterCalibY, whiteAfterCalibZ;
    bool blackDoRelative;
    bool blackUseContrast;
    float blackContrastRatio;
    bool blackDoMinLuminance;
    float blackTargetx, blackTargety, blackTargetY;
    float blackBeforeCalibX, blackBeforeCalibY, blackBeforeCalibZ;
    float blackAfterCalibX, blackAfterCalibY, blackAfterCalibZ;
    std::int32_t DDC_brightness, DDC_contrast;
    std::int32_t DDC_redGain, DDC_greenGain, DDC_blueGain;
    std::int32_t DDC_hasSpecialFeatures, DDC_useSpecialFeatures;
    char lastValidationDateTimeUTC[64];
    float averageDeltaE, maximumDeltaE;
    char whiteTargetBooth[256];
    char whiteTargetLamp[256];
    char monitorPlugin[128];
    float lastMeasuredWhiteX, lastMeasuredWhiteY;
    float lutEndPointR, lutEndPointG, lutEndPointB;
};

/// Writes the record's text into a new NUL-terminated buffer that the
/// caller releases with std::free; `length` is the text length + 1. A
/// version 0 becomes 1 and a dateTime of 0 gets fresh stamps (the engine
/// clock); the booth names are copied in when their lines are written. Line
/// breaks inside text values are written as blanks. 0, or 7003 (text null,
/// length 0) when the buffer cannot be allocated.
int writeCalibrationRecord(calibrationRecord& record, char** text, std::int32_t* length);

/// Reads a record text; `length` bytes, or up to the terminator when it is
/// 0 or less. The record is cleared first; keys count only at line starts,
/// missing ones take their defaults. 0; 7004 for a null text; 7003 when the
/// text cannot be copied.
int readCalibrationRecord(const char* text, std::int32_t length, calibrationRecord& record);

/// The viewing booth whose illuminant gave the white target.
struct BoothTarget {
    std::string boothName;
    std::string lampName;
    bool boothTargetFlag = false;
};
/// Installed by the calibration run; until then no booth lines are written.
void setBoothTargetSource(std::function<BoothTarget()> source);
std::string currentBoothName();
std::string currentBoothLampName();
/// Whether the white target came from a booth's illuminant: the run's source
/// says so once installed, or the flag setBoothTargetFlag last set.
bool boothTargetFlag();
void setBoothTargetFlag(bool on);

} // namespace orvane
