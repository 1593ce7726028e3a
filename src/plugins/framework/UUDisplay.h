#pragma once

// One attached display as the calibrator sees it: which display it is, a
// stable numeric identity, its rectangle and resolution, its serial number,
// the calibration target chosen for it, the folders and files that keep its
// calibrations, the summary of its last calibration and its colour worlds.
// The calibration run's display session does not derive from it: the session
// keeps its own record (the engine's qvlDisplay).
//
// Files of a display, under the data folder the run sets:
//   <identity>.txt       two lines ended by "\r": folder name, display name
//   <folder>/Settings    the 704-byte display record
//   <folder>/<target>/   "OVD3.txt" (the last run), "Profile.icm", "GamutCheck.icc"
// with <target> "Max" or the luminance, "_", the illuminant, "_", width "x" height.
//
// One object, one thread (the calibrator's).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "colour/UUBase.h"
#include "colour/UUProfile.h"
#include "plugins/framework/UUSound.h"

namespace orvane {


/// The display record, stored raw as "Settings" (704 bytes).
struct UUDisplayRecord {
    double dpiOverride[2];          ///< the user's resolution, 0 = measured
    std::int32_t sizeOverride[2];   ///< the user's pixel size, 0 = measured
    std::uint8_t reserved24[232];
    std::int32_t illuminantIndex;   ///< 256
    std::int32_t reserved260;
    double luminance;               ///< 264
    double calibrationDate;         ///< 272
    double profileDate;             ///< 280
    double maximumDeltaE;           ///< 288
    double reserved296;
    double averageDeltaE;           ///< 304
    double certificationDate;       ///< 312
    /// 320: 1 when no "Settings" file existed. 16 bits, so that it and the
    /// text behind it no longer write over each other.
    std::int16_t newRecord;
    char text[286];                 ///< 322: setRecordText
    double whitePoint[2];           ///< 608: x, y
    std::uint8_t reserved624[80];
};
static_assert(sizeof(UUDisplayRecord) == 704, "the Settings file keeps its size");
static_assert(offsetof(UUDisplayRecord, illuminantIndex) == 256 && offsetof(UUDisplayRecord, newRecord) == 320 &&
                  offsetof(UUDisplayRecord, text) == 322 && offsetof(UUDisplayRecord, whitePoint) == 608,
              "the Settings file keeps its layout");

/// The process of an "OVD3.txt" file.
enum class DisplayDataProcess { none = 0, calibrate = 1, profile = 2, certify = 3 };

class UUDisplay_Common : public UUBase {
public:
    UUDisplay_Common();
    int init(std::int16_t keepBase) override;
};

class UUDisplay : public UUDisplay_Common {
public:
    UUDisplay();
    ~UUDisplay() override;

    /// The display-list index and the device-id hash (the session's own).
    virtual std::int32_t displayID();
    virtual std::uint32_t displayIDHash();

    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;

    /// 1 when the resolution in use changed; 0, 0 goes back to the measured one.
    virtual int setDpi(double x, double y);
    /// Names the display's folder (identity file, folder renamed). A name
    /// that is no single folder name is refused with 7042.
    virtual int renameDisplay(const char* name);
    /// 1 when the pixel size in use changed; 0 keeps the measured side.
    virtual int setPixelSize(std::int32_t width, std::int32_t height);
    virtual int setRecordText(const char* text);
    /// The lookup folder's file of that name; empty when there is none.
    virtual std::string resolveFile(const char* name);
    virtual int illuminantName(std::int32_t index, std::string& text);
    virtual void setDataFolder(const char* folder);
    virtual void setFurtherText1(const char* text);
    virtual void setFurtherText2(const char* text);
    virtual void setLookupFolder(const char* folder);
    virtual int buildFolders();
    virtual int saveRecord();
    /// Into `record`, or the display's own record when null: 7015 (and the
    /// new-record flag) when there is no "Settings" file.
    virtual int loadRecord(UUDisplayRecord* record);
    virtual int systemProfileName(std::string& path);
    virtual std::unique_ptr<UUProfile> openSystemProfile();
    /// Through the world of `kind` (0, 1 or 3; `alternative` its second
    /// world), else world 0; 7008 when neither is built.
    virtual int transformColors(std::uint16_t* colours, std::uint32_t count, std::int32_t kind, bool alternative);
    virtual int transformColorsOfKind(std::uint16_t* colours, std::uint32_t count, std::int32_t kind);
    virtual int transformColors(std::uint16_t* colours, std::uint32_t count);
    /// Parses an "OVD3.txt" into `record`: 7015 when it cannot be read.
    virtual int readDataFile(const char* path, UUDisplayRecord& record, DisplayDataProcess* process = nullptr);
    virtual int refreshRecord();
    virtual int selectDisplayByName(const char* name);
    /// 7022 for -1 or a display without a device context, 7005 for an
    /// unknown display.
    virtual int selectDisplay(std::int32_t index);
    virtual std::string profilePath();
    virtual std::string gamutCheckPath();
    /// The user's serial, else the display's unless it is "00000000", else "Unknown".
    virtual std::string serialText();
    virtual void setSerialOverride(const char* text);

    static constexpr int kWorlds = 7;

    std::uint8_t useMaxLuminance = 1;
    double luminance = 120.0;
    std::int32_t illuminantIndex = 6;
    UUDisplayRecord record{};
    std::string serialOverride;
    double rect[4] = {};            ///< top, left, bottom, right
    double defaultRect[4] = {};
    std::int32_t displayIndex = 0;
    std::string displayName;
    std::string displayFolderName;
    double dpi[2] = {72.0, 72.0};
    double defaultDpi[2] = {72.0, 72.0};
    std::unique_ptr<UUColorWorld> worlds[kWorlds];
    std::int32_t worldKind = 1;
    std::string dataFolder;
    std::string displayFolder;
    std::string targetFolder;
    std::string furtherText1, furtherText2;
    std::string lookupFolder;
    std::string resolvedPath;
    std::string settingsPath;
    std::string serialNumber;
    std::int32_t selectedIndex = 0;
    std::uint32_t identity = 0;
    std::uint8_t selected = 0;

private:
    void applyOverrides();
};

/// The identity of a display: the sum of the 128 bytes of its monitor's
/// device id (signed, zero-padded) weighted 128 down to 1.
std::uint32_t displayIdentity(const std::string& deviceId);

} // namespace orvane
