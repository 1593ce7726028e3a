#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace orvane {

struct DisplayProfileServices;

/// The display services of this system (display ids, system profile paths
/// and installation) that the profile manager starts with.
DisplayProfileServices systemDisplayServices();

/// The colour directory ending in "/": the system's (the user's ICC folder),
/// or the manager's profile folder while useLocalProfileFolder is set. At
/// most 254 characters are written into `buffer`; 0.
int getColorDirectory(char* buffer);
std::string colorDirectory();

/// The resources folder + "/Support/Profiles/DefaultDisplayProfile.icm".
std::string defaultDisplayProfilePath();

/// The path of the display's system profile into a 260-byte buffer: the
/// profile associated with the display's monitor, else the default display
/// profile. While useLocalProfileFolder is set, the stored per-display path
/// when its file exists. Always 0.
int lcms_GetSystemProfilePath(int displayNumber, char* buffer);

/// Installs a profile as the display's system profile: copies it into the
/// colour directory (a profile from elsewhere as base name + "_" + display
/// number + 1 + extension), associates the copy with the display's monitor,
/// publishes its bytes as the root window's "_ICC_PROFILE" ("_ICC_PROFILE_n"
/// for display n > 0) and loads its curves into the video lookup table. The
/// caller's file is never moved or changed; only profiles installed here are
/// ever removed. 0 on success; 1 for an empty path or one without an
/// extension, an unknown display, or a failed installation.
int SetSystemProfile(int displayNumber, const char* path, bool linear);

/// Loads the profile's 'vcgt' table into the display's video lookup table.
/// 0 when loaded, and when the profile has no 'vcgt' (nothing to load); 1
/// when the profile cannot be opened, the tag cannot be read or is no usable
/// table, or the display refuses the table.
int openProfileVcgt(int displayNumber, const char* path);

/// Writes 3 x 256 big-endian 16-bit values (red, green, blue) into the
/// display's gamma table. 0 on success; 1 when the display is not found;
/// else the window system's error code (at least 1).
int setDisplayGammaRamp(int display, const std::uint16_t* values);
/// Reads the display's gamma table as 3 x 256 16-bit values in host order
/// (red, green, blue), as GetDeviceGammaRamp fills its 768 bytes. 0 on
/// success; 1 when the display is not found or `values` is null; else the
/// window system's error code (at least 1).
int getDisplayGammaRamp(int display, std::uint16_t* values);

/// Deletes one file; false when it is not there or cannot be removed.
bool deleteFileSilently(const std::string& path);

/// Which profile of the colour directory belongs to which monitor, and
/// which files there the program installed (only those may be removed
/// again). Kept as a text file in the colour directory.
class DisplayProfileStore {
public:
    /// The store of the colour directory `folder` (ending in "/").
    explicit DisplayProfileStore(std::string folder);

    /// The store file's name in the colour directory.
    static constexpr const char* kFileName = "orvane-display-profiles.txt";

    bool load();
    /// Replaces the file whole (written beside it, then renamed).
    bool save() const;

    /// The file name associated with a monitor key, empty when none.
    std::string associated(const std::string& deviceKey) const;
    void associate(const std::string& deviceKey, const std::string& fileName);
    void disassociate(const std::string& deviceKey);
    bool isInstalledHere(const std::string& fileName) const;
    void markInstalled(const std::string& fileName);
    void forgetInstalled(const std::string& fileName);
    /// Whether any monitor still uses the file.
    bool inUse(const std::string& fileName) const;

private:
    std::string myFolder;
    std::map<std::string, std::string> myAssociations;
    std::set<std::string> myInstalled;
};

} // namespace orvane
