#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the program's folders come from.
//
// With ORVANE_DATA_ROOT set to R, every folder taken from the system lies under R:
//   common application data   R/ProgramData/
//   user (local app) data     R/LocalAppData/   (the user data root adds "QVL Color Software/")
//   system temporary folder   R/Temp/
//   Downloads                 R/Downloads/
//   colour (ICC) directory    R/icc/
// Unset, they follow the XDG base directories:
//   common application data   $XDG_DATA_HOME/orvane/  (one user's; a shared, writable
//                             all-users folder does not exist on a desktop Linux)
//   user (local app) data     $XDG_DATA_HOME/
//   system temporary folder   $TMPDIR, else /tmp
//   Downloads                 XDG_DOWNLOAD_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Downloads
//   colour (ICC) directory    $XDG_DATA_HOME/icc/
// with $XDG_DATA_HOME defaulting to ~/.local/share and $XDG_CONFIG_HOME to ~/.config.
// The variables are read on every call, so a test may change them.

namespace orvane {

/// Program data root (ends in "/"), or with a `sub` path: root + sub, its
/// folders created; a folder `sub` (isFile false) ends in "/". Colons after
/// the first are replaced (see cleanPath).
void makeProgramDataPath(std::string& out, const char* sub, bool isFile);
std::string getProgramDataPath(const std::string& sub = {}, bool isFile = false);
/// What the program data root is taken from (the environment), as it stands
/// now, and whether it still stands so: with an unchanged stamp the root is
/// where it was. Neither builds a path, so a caller may keep what it made
/// under the root for as long as the stamp holds.
std::string programDataStamp();
bool isProgramDataStamp(const std::string& stamp);

/// User data root + `folderName` + "/", with `sub` as in makeProgramDataPath.
void makeAppDataPath(std::string& out, const std::string& folderName, const char* sub, bool isFile);
std::string getAppDataPath(const std::string& folderName, const std::string& sub = {}, bool isFile = false);
/// The program's temporary work folder: getAppDataPath("tmp", sub, isFile).
std::string getTempFolder(const std::string& sub = {}, bool isFile = false);

/// Downloads root ending in "/", or root + sub + "/" with the folders created.
void getDownloadsFolder(std::string& out, const char* sub);
/// getDownloadsFolder; `flag` is not used.
std::string getDownloadsPath(const std::string& sub = {}, bool flag = false);
/// The colour-profile folder ending in "/".
std::string getSystemColorDirectory();
/// The system's temporary folder (not the program's tmp work folder).
std::string getSystemTempFolder();

/// Resources folders that the client shell sets once at start-up. Any thread
/// may call these at once (a short lock), until the process ends.
void setViewerResourcesFolder(const std::string& folder);
std::string viewerResourcesFolder();
void setAppResourcesFolder(const std::string& folder);
std::string appResourcesFolder();

/// The first readable copy of a profile that comes with the program; the
/// colour folder + name (untested) when none is readable.
std::string findProfileFile(const std::string& name);
/// A standard profile by four-character code: 0 or "OVS ", "Lab ", "RGB ",
/// anything else is CMYK.
std::string getStandardProfilePath(std::uint32_t code);
std::string getLabProfilePath();
std::string getDefaultCmykProfilePath();

/// True when `path` exists or its folder chain (without the last component
/// when isFile) exists after creation.
bool createFolderTree(const char* path, bool isFile);
/// Pieces between separators, empty ones included, no empty last piece;
/// replaces `components`. True when there is at least one.
bool splitPathComponents(const char* text, std::vector<std::string>& components);
/// Every ":" after the first ":" or after a separator becomes "_", so a
/// drive colon survives and a time stamp's colons do not.
void cleanPath(std::string& text);
std::string cleanPath(std::string_view text);

/// A four-character code as a 32-bit value ("Lab " -> 0x4C616220).
constexpr std::uint32_t fourCharCode(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

} // namespace orvane
