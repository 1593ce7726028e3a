/*
 * Finds, installs and loads the ICC profile of each display. Installing goes from the given path
 * through a copy in the colour directory, a record in the association store and the root window
 * property to the video lookup table, and lookup later goes back through the same store. No store
 * object is kept between calls: each one is built from the text file in the colour directory, so a
 * change counts only after save(). While the profile manager's useLocalProfileFolder is set, the
 * store and the root property are bypassed and only the lookup table is loaded.
 */
#include "colour/SystemProfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "colour/DisplayDevices.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "colour/detail/Lcms.h"
#include "colour/detail/Vcgt.h"
#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "platform/Displays.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kVcgtSignature = 0x76636774; // 'vcgt'
/// Tags below this size are refused before they are read, as the tag of
/// one formula or of a few entries is no table the loader takes.
constexpr std::uint32_t kVcgtMinimumSize = 101;
// Entries per channel on the display side; curves of any other length are resampled to this before
// they are handed on.
constexpr int kRampEntries = 256;

const myLogger& log()
{
    return detail::lcmsLog();
}

// The buffer must hold 260 bytes: a longer path is cut to 259 characters plus the terminating
// zero.
void copyPath(char* buffer, const std::string& path)
{
    std::snprintf(buffer, 260, "%s", path.c_str());
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    // The size test comes first because std::equal takes its length from `a` alone and would run
    // past the end of a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char above 127 can
               // be, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The first display has no number in its atom name: 0 gives "_ICC_PROFILE", 1 gives
// "_ICC_PROFILE_1".
std::string rootAtomName(int displayNumber)
{
    return displayNumber <= 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(displayNumber);
}

// A file that cannot be opened and an empty file both give an empty vector; SetSystemProfile takes
// either as a failure.
std::vector<std::uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Copies whole or not at all, so a reader of the colour directory never
/// sees half a profile.
bool copyInto(const std::string& source, const std::string& target)
{
    std::vector<std::uint8_t> bytes;
    // The source is read completely before the target is touched, so an unreadable source leaves
    // an existing target as it was.
    if (!detail::readWholeFile(source, bytes)) return false;
    return bool(detail::replaceFile(target, bytes));
}

struct PathParts {
    std::string folder, baseName, extension, fileName;
};

/// Splits at the last "/" and the last "." of the file name; no extension
/// leaves `extension` empty.
PathParts splitPath(const std::string& path)
{
    PathParts parts;
    auto slash = path.find_last_of('/');
    // The folder keeps its final "/" so that it can be compared with colorDirectory() and joined
    // to a name directly. "/a/b.icc" gives "/a/", "b" and ".icc"; a bare "b.icc" gives an empty
    // folder.
    parts.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    parts.fileName = path.substr(parts.folder.size());
    // Only the file name is searched, so a dot in a folder does not count: "/a.b/c" has no
    // extension. The extension keeps its dot.
    auto dot = parts.fileName.find_last_of('.');
    parts.baseName = dot == std::string::npos ? parts.fileName : parts.fileName.substr(0, dot);
    parts.extension = dot == std::string::npos ? std::string() : parts.fileName.substr(dot);
    return parts;
}

} // namespace

DisplayProfileServices systemDisplayServices()
{
    DisplayProfileServices services;
    services.displayIndexFromId = [](int id) { return getDisplayIndexFromID(id); };
    services.systemProfilePath = [](int number, std::string& path) {
        // The size is the one lcms_GetSystemProfilePath writes up to through copyPath; the two
        // must change together.
        char buffer[260];
        int result = lcms_GetSystemProfilePath(number, buffer);
        path = buffer;
        return result;
    };
    services.setSystemProfile = [](int number, const std::string& path, bool linear) {
        return SetSystemProfile(number, path.c_str(), linear);
    };
    services.displayAtRect = [](int top, int left, int bottom, int right) {
        // The match is exact on all four edges. Converting int to double loses nothing, so
        // whole-number edges compare reliably; a rectangle that merely overlaps a display gives
        // -1.
        const DisplayRect wanted{double(top), double(left), double(bottom), double(right)};
        for (const DisplayInfo& display : getDisplayList().displays())
            if (display.rect == wanted) return int(display.index);
        return -1;
    };
    return services;
}

namespace detail {

// Decodes the table form of a raw 'vcgt' tag, header included, into three curves of 256 entries.
// All fields are big-endian: form at byte 8, channels at 12, entries at 14, bytes per entry at 16,
// data from 18. Every check comes before the first write to `ramp`, so a false result leaves it
// unchanged.
bool vcgtRamp(const std::vector<std::uint8_t>& tag, platform::GammaRamp& ramp)
{
    if (tag.size() < 18 || detail::getBE32(tag.data()) != kVcgtSignature) return false;
    if (detail::getBE32(tag.data() + 8) != 0) return false; // 1 is the formula form
    const unsigned channels = detail::getBE16(tag.data() + 12);
    const unsigned entries = detail::getBE16(tag.data() + 14);
    const unsigned entrySize = detail::getBE16(tag.data() + 16);
    if ((channels != 1 && channels != 3) || entries < 2 || (entrySize != 1 && entrySize != 2)) return false;
    // The counts come from the file, so they are checked against the real length before the loop
    // reads by them. Three channels of 256 two-byte entries need 18 + 1536 = 1554 bytes; extra
    // bytes at the end are accepted.
    if (tag.size() < 18 + std::size_t(channels) * entries * entrySize) return false;
    std::vector<std::uint16_t> table[3];
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < entries; ++i) {
            // Channels are stored one after the other, not interleaved. With 256 two-byte entries
            // the second channel starts at 18 + 512 = 530.
            const std::uint8_t* at = tag.data() + 18 + (std::size_t(c) * entries + i) * entrySize;
            // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0 stays 0, 128 becomes
            // 32896 and 255 becomes 65535. A factor of 256 would stop at 65280 and dim the white.
            table[c].push_back(entrySize == 2 ? detail::getBE16(at) : std::uint16_t(*at * 257));
        }
    // A single-channel table drives red, green and blue alike.
    if (channels == 1) table[1] = table[2] = table[0];
    ramp.red = platform::resampleTable(table[0], kRampEntries);
    ramp.green = platform::resampleTable(table[1], kRampEntries);
    ramp.blue = platform::resampleTable(table[2], kRampEntries);
    return true;
}

} // namespace detail

std::string colorDirectory()
{
    std::string folder = profileManager().useLocalProfileFolder ? profileManager().getProfileFolder(-1)
                                                                : getSystemColorDirectory();
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (folder.size() > 254) folder.resize(254);
    return folder;
}

int getColorDirectory(char* buffer)
{
    // The limit of 255 counts the terminating zero, which matches the 254 characters
    // colorDirectory() allows.
    std::snprintf(buffer, 255, "%s", colorDirectory().c_str());
    return 0;
}

std::string defaultDisplayProfilePath()
{
    return viewerResourcesFolder() + "/Support/Profiles/DefaultDisplayProfile" + ".icm";
}

int lcms_GetSystemProfilePath(int displayNumber, char* buffer)
{
    ProfileManager& manager = profileManager();
    if (manager.useLocalProfileFolder) {
        // Numbers outside 0 to 7 share slot 0, so display 9 gets the path stored for display 0.
        int slot = displayNumber >= 0 && displayNumber <= 7 ? displayNumber : 0;
        std::string path = manager.displayProfilePaths[slot].get();
        logToFile("viewer.log", "lcms_GetSystemProfilePath while ignoring system profile=%s\n", path.c_str());
        copyPath(buffer, fileExists(path) ? path : defaultDisplayProfilePath());
        return 0;
    }
    std::string path;
    DisplayDevice adapter, monitor;
    if (getDisplayDevice(displayNumber, adapter, monitor)) {
        const std::string folder = colorDirectory();
        // The store is read afresh on each call, so an association saved by SetSystemProfile is
        // seen without any notification.
        DisplayProfileStore store(folder);
        store.load();
        std::string file = store.associated(monitor.deviceKey);
        // An association can outlive its file; when the file is gone, `path` stays empty and the
        // default profile is used below.
        if (!file.empty() && fileExists(folder + file)) path = folder + file;
    }
    if (path.empty()) path = defaultDisplayProfilePath();
    logToFile("viewer.log", "lcms_GetSystemProfilePath is system profile=%s\n", path.c_str());
    copyPath(buffer, path);
    return 0;
}

int SetSystemProfile(int displayNumber, const char* path, bool linear)
{
    // Counted once the profile is in place (or the attempt is over): a
    // reader that looks between the count and the copy would keep the old one.
    struct NoteAtEnd {
        ~NoteAtEnd() { noteDisplayProfilesChanged(); }
    } noteAtEnd;
    const std::string given = path ? path : "";
    log().print("lcms_SetSystemProfile (%s) %s\n", given.c_str(), linear ? "linerar" : "normal");
    // In this mode nothing is copied, associated or published; the result is that of loading the
    // curves alone, so a profile without 'vcgt' gives 0.
    if (profileManager().useLocalProfileFolder) {
        log().print("VIDEO LUT ONLY\n");
        return openProfileVcgt(displayNumber, given.c_str());
    }
    log().print("AS SYSTEM PROFILE\n");
    DisplayDevice adapter, monitor;
    if (!getDisplayDevice(displayNumber, adapter, monitor)) {
        log().print("SetSystemProfile: error: Unable to properly set the system profile for display #%d !\n",
                    displayNumber + 1);
        log().print("SetSystemProfile: error: Unable to identify the display from registry enumeration\n");
        return 1;
    }
    // The name is checked before any file or store is touched, so a refusal here leaves the
    // installation as it was.
    const PathParts parts = splitPath(given);
    if (given.empty() || parts.extension.empty()) return 1;
    // The association store keeps one record a line, fields split by tabs: a
    // name holding either would write records of its own (one could mark a
    // foreign profile as ours, and so deletable).
    if (parts.fileName.find_first_of("\t\r\n") != std::string::npos) {
        log().print("SetSystemProfile: error: profile name refused: %s\n", given.c_str());
        return 1;
    }

    // Logs the common error line, then the reason, and yields the 1 that the caller returns.
    auto failed = [&](const char* why) {
        log().print("SetSystemProfile: error: Unable to properly set the system profile \"%s\" for display #%d !\n",
                    given.c_str(), displayNumber + 1);
        log().print("%s", why);
        return 1;
    };

    const std::string folder = colorDirectory();
    DisplayProfileStore store(folder);
    store.load();
    // Compared without case, so a path that differs from the colour directory only in case is used
    // in place rather than copied. A bare file name has an empty folder and counts as coming from
    // elsewhere.
    const bool inside = equalsIgnoringCase(parts.folder, folder);

    // A profile from elsewhere is copied in under a per-display name. The
    // caller's file stays where and as it is, and a file of that name that
    // the program did not install is left alone: the copy takes a free name.
    std::string target = parts.fileName;
    if (!inside) {
        // "/home/p/screen.icc" for display 0 becomes "screen_1.icc". If a file of that name exists
        // that is not marked as installed, "screen_1-2.icc" is tried next, then "screen_1-3.icc".
        // A name marked as installed is reused and its file replaced.
        const std::string stem = parts.baseName + "_" + std::to_string(displayNumber + 1);
        target = stem + parts.extension;
        for (int k = 2; fileExists(folder + target) && !store.isInstalledHere(target); ++k)
            target = stem + "-" + std::to_string(k) + parts.extension;
    }
    const std::string installed = folder + target;
    if (!inside) {
        // The error code is not examined; the result of the copy that follows decides.
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (!copyInto(given, installed)) return failed("SetSystemProfile: error: InstallColorProfile() failed\n");
        store.markInstalled(target);
    } else if (!fileExists(installed)) {
        return failed("SetSystemProfile: error: InstallColorProfile() failed\n");
    }

    // The display's previous profile loses the association; the file goes
    // only when the program installed it and no other display uses it.
    const std::string previous = store.associated(monitor.deviceKey);
    store.associate(monitor.deviceKey, target);
    // inUse() is asked after associate(), when this display no longer counts as a user of the old
    // file. The comparison without case keeps a file whose name differs from the new one only in
    // case, since both names may mean the same file.
    const bool dropPrevious = !previous.empty() && !equalsIgnoringCase(previous, target) &&
                              store.isInstalledHere(previous) && !store.inUse(previous);
    if (dropPrevious) store.forgetInstalled(previous);
    // Deleted only once the new association is stored: until then the store
    // on disk still names the previous file.
    if (!store.save()) return failed("SetSystemProfile: error: AssociateColorProfileWithDevice() failed\n");
    if (dropPrevious) deleteFileSilently(folder + previous);

    // Read from the installed file, not from the caller's, so the published bytes are those the
    // association points to. A failure from here on returns 1 but leaves the saved association in
    // place.
    const std::vector<std::uint8_t> bytes = readAll(installed);
    auto published = platform::displayBackend().setRootProperty(rootAtomName(displayNumber), bytes);
    if (bytes.empty() || !published)
        return failed("SetSystemProfile: error: AssociateColorProfileWithDevice() failed\n");

    log().print("SetSystemProfile: system profile \"%s\" successfully set for display #%d !\n", given.c_str(),
                displayNumber + 1);
    log().print("SetSystemProfile: the installed profile is now copied to \"%s\"\n", installed.c_str());
    return openProfileVcgt(displayNumber, installed.c_str());
}

// Reads the raw tag, decodes it with detail::vcgtRamp, packs the curves as big-endian words and
// passes them to setDisplayGammaRamp. That function's separate error codes are reduced to 1 here.
int openProfileVcgt(int displayNumber, const char* path)
{
    ProfileManager& manager = profileManager();
    cmsHPROFILE profile = manager.openProfileFile(path);
    if (!profile) {
        log().print("GammaRamp(system): error: Unable to properly set Video LUTs!, Unable to open profile: %s\n", path);
        return 1;
    }
    // Each return after the open goes through this, so the profile handle is released on every
    // path.
    auto close = [&](int result) {
        manager.closeProfile(profile);
        return result;
    };
    if (!cmsIsTag(profile, cmsTagSignature(kVcgtSignature))) {
        log().print("GammaRamp(system): error: Unable to properly set Video LUTs! No vcgt tag in profile: %s !\n", path);
        return close(0);
    }
    // With a null buffer lcms returns the tag's size without copying; the second call then has to
    // deliver exactly that many bytes.
    const cmsUInt32Number size = cmsReadRawTag(profile, cmsTagSignature(kVcgtSignature), nullptr, 0);
    platform::GammaRamp ramp;
    std::vector<std::uint8_t> tag(size);
    if (size < kVcgtMinimumSize ||
        cmsReadRawTag(profile, cmsTagSignature(kVcgtSignature), tag.data(), size) != size || !detail::vcgtRamp(tag, ramp)) {
        log().print("GammaRamp(system): unsupported vcgt curve in profile: %s !\n", path);
        return close(1);
    }
    std::vector<std::uint16_t> values(3 * kRampEntries);
    auto* out = reinterpret_cast<std::uint8_t*>(values.data());
    const std::vector<std::uint16_t>* channels[3] = {&ramp.red, &ramp.green, &ramp.blue};
    // Red fills bytes 0 to 511, green 512 to 1023 and blue 1024 to 1535. Big-endian is what
    // setDisplayGammaRamp decodes, whatever the byte order of the host.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kRampEntries; ++i) detail::putBE16(out + 2 * (c * kRampEntries + i), (*channels[c])[std::size_t(i)]);
    int written = setDisplayGammaRamp(getDisplayIDFromIndex(displayNumber), values.data());
    return close(written == 0 ? 0 : 1);
}

int setDisplayGammaRamp(int display, const std::uint16_t* values)
{
    DisplayDevice adapter, monitor;
    if (!values || !getDisplayDevice(display, adapter, monitor)) return 1;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values);
    platform::GammaRamp ramp;
    std::vector<std::uint16_t>* channels[3] = {&ramp.red, &ramp.green, &ramp.blue};
    // Read byte by byte, because `values` holds big-endian data despite its type. A table from
    // getDisplayGammaRamp is in host order and cannot be passed in unchanged on a little-endian
    // machine: 0x0100 would arrive as 0x0001.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kRampEntries; ++i) channels[c]->push_back(detail::getBE16(bytes + 2 * (c * kRampEntries + i)));
    auto result = platform::displayBackend().setGammaRamp(adapter.head, ramp);
    if (!result) {
        // The added 1 keeps an error whose code is 0 apart from success.
        int code = int(result.error().code) + 1;
        log().print("GammaRamp(PlugIn): error: Unable to properly set Video LUTs!, Error Code: %d\n", code);
        return code;
    }
    return 0;
}

int getDisplayGammaRamp(int display, std::uint16_t* values)
{
    DisplayDevice adapter, monitor;
    if (!values || !getDisplayDevice(display, adapter, monitor)) return 1;
    auto result = platform::displayBackend().getGammaRamp(adapter.head);
    if (!result) return int(result.error().code) + 1;
    const platform::GammaRamp& ramp = result.value();
    const std::vector<std::uint16_t>* channels[3] = {&ramp.red, &ramp.green, &ramp.blue};
    // Channels are copied in turn, so a return of 1 for a short green or blue curve leaves the
    // earlier ones already written to `values`.
    for (int c = 0; c < 3; ++c) {
        // The backend resamples to 256 entries; a short answer is no table.
        if (channels[c]->size() != std::size_t(kRampEntries)) return 1;
        std::copy(channels[c]->begin(), channels[c]->end(), values + c * kRampEntries);
    }
    return 0;
}

bool deleteFileSilently(const std::string& path)
{
    std::error_code ec;
    // fs::remove gives false without an error when the file does not exist, so a missing file and
    // a failed removal look the same to the caller.
    return fs::remove(path, ec) && !ec;
}

DisplayProfileStore::DisplayProfileStore(std::string folder) : myFolder(std::move(folder)) {}

bool DisplayProfileStore::load()
{
    // Cleared before the file is opened, so a missing file gives an empty store and false. Callers
    // here ignore that result: on a first installation an empty store is the right start.
    myAssociations.clear();
    myInstalled.clear();
    std::ifstream in(myFolder + kFileName);
    if (!in) return false;
    // One record a line, tab-separated: "associate" key file, or "installed" file.
    std::string line;
    while (std::getline(in, line)) {
        // Accepts a file saved with CR LF line ends; otherwise the CR would become part of the
        // file name and no lookup would match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto tab = line.find('\t');
        // Lines without a tab, of an unknown kind, or with an "associate" that lacks its second
        // tab are skipped, and save() does not write them back. When a key appears twice, the
        // later line wins.
        if (tab == std::string::npos) continue;
        const std::string kind = line.substr(0, tab), rest = line.substr(tab + 1);
        if (kind == "installed") {
            myInstalled.insert(rest);
        } else if (kind == "associate") {
            auto second = rest.find('\t');
            if (second != std::string::npos) myAssociations[rest.substr(0, second)] = rest.substr(second + 1);
        }
    }
    return true;
}

bool DisplayProfileStore::save() const
{
    // Nothing is escaped, so keys and names must be free of tabs and line breaks; SetSystemProfile
    // refuses such file names before they get here. Both containers are sorted, so equal contents
    // give equal text.
    std::string text;
    for (const auto& [key, name] : myAssociations) text += "associate\t" + key + '\t' + name + '\n';
    for (const auto& name : myInstalled) text += "installed\t" + name + '\n';
    return bool(replaceFileAtomically(myFolder + kFileName, text));
}

std::string DisplayProfileStore::associated(const std::string& deviceKey) const
{
    auto it = myAssociations.find(deviceKey);
    return it == myAssociations.end() ? std::string() : it->second;
}

void DisplayProfileStore::associate(const std::string& deviceKey, const std::string& fileName)
{
    // A monitor has at most one profile; an earlier entry for the key is replaced.
    myAssociations[deviceKey] = fileName;
}

void DisplayProfileStore::disassociate(const std::string& deviceKey)
{
    myAssociations.erase(deviceKey);
}

bool DisplayProfileStore::isInstalledHere(const std::string& fileName) const
{
    // Names are matched exactly, case included, so a name has to be looked up as it was marked.
    return myInstalled.count(fileName) != 0;
}

void DisplayProfileStore::markInstalled(const std::string& fileName)
{
    myInstalled.insert(fileName);
}

void DisplayProfileStore::forgetInstalled(const std::string& fileName)
{
    myInstalled.erase(fileName);
}

bool DisplayProfileStore::inUse(const std::string& fileName) const
{
    // Walks all associations, as the map is keyed by monitor and not by file; several monitors may
    // name the same one.
    return std::any_of(myAssociations.begin(), myAssociations.end(),
                       [&](const auto& entry) { return entry.second == fileName; });
}

} // namespace orvane
