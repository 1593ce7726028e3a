#pragma once

// The desktop viewer's lasting settings (viewer.cfg, still reading the older
// viewer.xml) and each proof's image arrangement (its layout file), both in
// the "Configs" folder of the program's temporary data folder.
//
// Ownership and threads: a record belongs to its owner (the viewer object, or
// the displays widget with a copy of its own) and is used on that owner's
// thread only; it has no lock. Two copies in one process meet only through
// the file: save(true, ...) takes the calibration section the other copy
// last wrote, and for the rest the last writer wins. Every file is replaced
// whole (replaceFileAtomically); a failed write leaves the old file and is
// logged on the "files" channel, never reported to the caller.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

/// One metamerism target: the white-point correction one user chose for one display.
struct displayConfigEntry {
    std::string userName;
    /// Normalised as viewerConfig::normalizeDisplayName does.
    std::string displayName;
    /// R, G, B scaled to 0..255 (a gain of 1 is 255).
    float whiteGains[3] = {255.0f, 255.0f, 255.0f};
    /// The corrected white as CIELAB.
    float whiteLab[3] = {100.0f, 0.0f, 0.0f};
    bool correctionEnabled = false;
};

/// EIZO monitors' built-in self-calibration.
struct eizoSelfCalibrationSettings {
    bool eizoSelfEnabled = false;
    std::string eizoSelfIlluminant = "D50";
    std::int32_t eizoSelfLuminance = 160; ///< luminance target, cd/m2
    std::string eizoSelfScheduleDay = "Daily";
    std::string eizoSelfScheduleTime = "Midnight";
    bool ignoreSelfCalibrationOption = false;
};

/// The remembered place, zoom and order of one proof image, keyed by proofImageID.
struct imagePositionEntry {
    std::string url;
    std::int32_t proofImageID = 0;
    std::int32_t rotation = 0;
    float zoomFactor = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t indexInLayout = -1; ///< -1: not shown
    std::int32_t indexInList = 0;
    std::int32_t row = 0;
    std::int32_t column = 0;
    bool optimizedCaching = false;
    bool preemptiveOptimizedCaching = false;
};

/// A new entry with the initial values above.
std::unique_ptr<imagePositionEntry> newImagePosition();

/// "layout.<key> .<id>.xml" with every "/", "\" and ":" of the key turned
/// into "_", so the file always lies directly in the Configs folder.
std::string layoutFileName(const std::string& serverKey, std::int32_t proofId);

/// What one save of a record writes, composed on the record's owner's thread
/// (viewerConfig::composeFiles). It holds copies only: any thread may write
/// it, at any moment (the saves kept for the end, foundation/EndSaves.h).
struct viewerConfigFiles {
    std::string settingsPath;
    /// viewer.cfg's keys before the calibration section, as the record holds them.
    std::string viewerSection;
    /// The calibration section as the record holds it.
    std::string calibrationSection;
    /// Written with the calibration section that viewer.cfg holds as it is
    /// written, where one reads (as save(true, ...) writes it), else with
    /// the record's own.
    bool refreshCalibration = false;
    /// No path: no layout file is written.
    std::string layoutPath;
    std::string layoutText;
    bool operator==(const viewerConfigFiles&) const = default;
};

/// Writes the files, each replaced whole (replaceFileAtomically); a failed
/// write leaves the old file and is logged on the "files" channel. Any
/// thread: it reads and writes only these files, takes no lock but theirs
/// and makes no window-system call.
void writeViewerConfigFiles(const viewerConfigFiles& files);

class viewerConfig {
public:
    viewerConfig();
    ~viewerConfig();
    viewerConfig(const viewerConfig&) = delete;
    viewerConfig& operator=(const viewerConfig&) = delete;

    /// Reads viewer.cfg (or, when it is missing, viewer.xml) into the record
    /// and marks it loaded. calibrationOnly takes only the calibration
    /// section, and only from viewer.cfg; withLayout reads the layout file
    /// after viewer.cfg. Never writes a file.
    void load(bool calibrationOnly, bool withLayout);
    /// Writes the whole record to viewer.cfg; refreshCalibration first takes
    /// the calibration section from viewer.cfg as it now stands (without a
    /// readable viewer.cfg the record's own values stay), withLayout writes
    /// the layout file too. Refused, with a debug line, before any load.
    /// What it writes is composeFiles', through writeViewerConfigFiles.
    void save(bool refreshCalibration, bool withLayout);
    /// What a save would write now, reading and writing no file: with
    /// refreshCalibration the calibration section is taken from viewer.cfg
    /// as the files are written, the record left as it is. None before any
    /// load, as save refuses then.
    std::optional<viewerConfigFiles> composeFiles(bool refreshCalibration, bool withLayout);

    /// The layout file of layoutServerKey and layoutProofId into
    /// imagePositions and imagesSynchEnabled; a missing or malformed file
    /// changes nothing. Entries read replace those of the same image.
    void readLayout();
    /// The 40 most recently stored entries, newest first, and imagesSynchEnabled.
    void writeLayout();
    /// The text writeLayout writes; empty when it cannot be made.
    std::string layoutText() const;
    /// Takes the entry, replacing the one of the same proofImageID, as the
    /// most recently stored.
    void setImagePosition(std::unique_ptr<imagePositionEntry> entry);

    bool isFloating() const { return floating; }
    void setFloating(bool value) { floating = value; }
    void setThumbSearchText(const std::string& text) { thumbSearchText = text; }

    /// True when displays is empty; otherwise false exactly when
    /// unmanagedDisplays holds the name.
    bool isDisplayManaged(const std::string& displayName) const;
    /// The first target of the user and the (normalised) display name, or null.
    /// The pointer lives until metamerismTargets changes.
    displayConfigEntry* findDisplay(const std::string& userName, const std::string& displayName);
    const displayConfigEntry* findDisplay(const std::string& userName, const std::string& displayName) const;
    /// Overwrites the target findDisplay gives for the entry's names, or appends it.
    void setDisplayEntry(const displayConfigEntry& entry);
    static bool stringListContains(const std::vector<std::string>& list, const std::string& text);
    /// "Monitor 2" becomes "Monitor": a blank and one digit 1 to 9 at the end
    /// of a name of three or more characters go; "Monitor 0", "Monitor 12" stay.
    static std::string normalizeDisplayName(const std::string& name);

    /// Lookups in keyValues; a missing key gives the default. Numbers are read
    /// as atoi and atof read them (the leading number; "2.5" is 2 as an int),
    /// a flag is true exactly when the number is 1.
    std::int32_t getInt(const std::string& key, std::int32_t defaultValue) const;
    float getFloat(const std::string& key, float defaultValue) const;
    bool getBool(const std::string& key, bool defaultValue) const;
    std::string getText(const std::string& key, const std::string& defaultValue) const;

    /// viewer.cfg, viewer.xml and the current layout file; the Configs folder
    /// is made when missing.
    static std::string settingsFilePath();
    static std::string legacySettingsFilePath();
    std::string layoutFilePath() const;

    std::vector<std::int32_t> displays{0};
    std::map<std::int32_t, std::string> systemProfiles;
    /// In the order stored, the most recently stored last.
    std::vector<std::unique_ptr<imagePositionEntry>> imagePositions;
    bool floating = true;
    std::string panelSelected = "infos";
    bool panelLocked = true;
    bool toolbarLocked = true;
    bool navigationObjectEnabled = true;
    bool thumbnailsBarEnabled = true;
    bool tilesDownloadProgressEnabled = true;
    bool imgHighlightEnabled = true;
    bool imgBackgroundWhitePoint = true;
    std::string lastDisplayPlugin;
    std::string previousDisplayPlugin;
    std::string lastSensorPlugin;
    std::int32_t lastSelectedDisplayIndex = 0;
    bool showReport = true;
    bool recalibrate = false;
    bool maskOver = true;
    double lastFloatingTop = 0.0;
    double lastFloatingLeft = 0.0;
    double lastFloatingBottom = 0.0;
    double lastFloatingRight = 0.0;
    std::string thumbSearchText;
    std::string thumbSignoffFilter;
    std::int32_t channelsListLimit = -1;
    bool imagesSynchEnabled = true;
    std::string layoutServerKey;
    std::int32_t layoutProofId = 0;
    bool autoNotesRefresh = false;
    bool uvOn = true;
    float lastCorrelationFactor = 0.6f;
    eizoSelfCalibrationSettings eizoSelfCalibration;
    std::vector<displayConfigEntry> metamerismTargets;
    std::vector<std::string> unmanagedDisplays;
    std::vector<std::string> unmanagedDisplaysBackup;
    /// Every key=value pair of the last viewer.cfg read.
    std::map<std::string, std::string> keyValues;
    /// Set by the first load; save writes nothing before.
    bool loaded = false;

private:
    void readLegacySettings();
};

} // namespace orvane
