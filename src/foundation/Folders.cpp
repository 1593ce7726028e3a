/*
 * Works out where program data, application data, temporary files, downloads and colour profiles
 * live. ORVANE_DATA_ROOT, when set, replaces the XDG, home and system temp locations; otherwise
 * the environment decides on each call. The path makers take such a root, end it with a slash and
 * let appendSubPath clean the caller's part, create its missing folders and append it. Profile
 * look-ups go through a fixed list of places, among them two resource folders that the program
 * sets at run time and that share one lock.
 */
#include "foundation/Folders.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include <pwd.h>
#include <unistd.h>

#include "foundation/Path.h"

namespace orvane {

namespace {

// Declared ahead for appendSubPath. It takes the path as spelled, so whatever needs cleaning must
// be cleaned before the call.
bool createCleanTree(const std::string& cleaned, bool isFile);

// An unset variable and an empty one look the same to the callers.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Stops at one character so that "/" survives; "/srv/q//" becomes "/srv/q".
std::string withoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string homeFolder()
{
    std::string home = environment("HOME");
    if (!home.empty()) return withoutTrailingSlash(home);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry, leaving `found` null, so both are
    // tested. The entry's texts lie in `buffer`, hence the copy before returning.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return withoutTrailingSlash(found->pw_dir);
    return {};
}

// XDG asks to ignore relative values.
std::string xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const std::string value = environment(variable);
    if (!value.empty() && value.front() == '/') return withoutTrailingSlash(value);
    return homeFolder() + fallbackUnderHome;
}

std::string dataRoot() { return withoutTrailingSlash(environment("ORVANE_DATA_ROOT")); }

std::string xdgDataHome() { return xdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string commonAppDataFolder()
{
    const std::string root = dataRoot();
    return root.empty() ? xdgDataHome() + "/orvane" : root + "/ProgramData";
}

// Unlike commonAppDataFolder, adds no program folder under the XDG data home, because
// makeAppDataPath puts its own below this one.
std::string localAppDataFolder()
{
    const std::string root = dataRoot();
    return root.empty() ? xdgDataHome() : root + "/LocalAppData";
}

// XDG_DOWNLOAD_DIR="$HOME/Downloads" in user-dirs.dirs: only "$HOME/" or an
// absolute path are allowed there.
std::string xdgDownloadFolder()
{
    std::ifstream dirs(xdgFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOWNLOAD_DIR=";
    while (std::getline(dirs, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // Dropping five characters keeps the slash: "$HOME/Downloads" leaves "/Downloads", which
        // follows the home folder directly. A value of neither allowed form is passed over and the
        // reading goes on.
        if (value.compare(0, 6, "$HOME/") == 0) return homeFolder() + value.substr(5);
        if (!value.empty() && value.front() == '/') return withoutTrailingSlash(value);
    }
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/Downloads";
}

std::string downloadsFolder()
{
    const std::string root = dataRoot();
    return root.empty() ? xdgDownloadFolder() : root + "/Downloads";
}

// An empty folder comes back as "/", the root of the file system, which is why getDownloadsFolder
// tests for empty before it calls this.
std::string withSlash(std::string folder)
{
    replaceSeparators(folder, '/');
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Only the program's own part is cleaned: a root such as /srv/a:b is the
// system's name and must stay as it is, or we would write somewhere else. The
// part always follows a separator, so all of its colons go.
void appendSubPath(std::string& out, const char* sub, bool isFile)
{
    // Without a sub path `out` stays the bare root with its slash, and no folder is created.
    if (!sub || !*sub) return;
    std::string part = std::string("/") + sub;
    cleanPath(part);
    out += part.substr(1);
    // The result is not looked at: the path is handed out even when its folders could not be made,
    // and the caller finds out on using it.
    createCleanTree(out, isFile);
    if (!isFile) out += '/';
}

// The lock guards both texts; the setters and getters below are the way to them.
struct ResourceFolders {
    std::mutex lock;
    std::string viewer;
    std::string app;
};

ResourceFolders& resourceFolders()
{
    // Lives as long as the process: the detached viewer thread still asks
    // for the folders while the exit handlers run.
    static auto* folders = new ResourceFolders;
    return *folders;
}

bool readable(const std::string& path) { return fileAccessUtf8(path.c_str(), 4) == 0; }

// Profiles named for Windows may differ in case from the file on disk.
std::string readableIgnoringCase(const std::string& path)
{
    if (readable(path)) return path;
    const std::string found = findFileIgnoringCase(path);
    return !found.empty() && readable(found) ? found : std::string();
}

} // namespace

// Keeps a colon only when no colon or separator came before it, as in a drive letter: "C:\a:b"
// becomes "C:\a_b", while "/a:b" becomes "/a_b". The length never changes, so callers can prepend
// a slash and cut it off again afterwards.
void cleanPath(std::string& text)
{
    bool seen = false;
    for (char& c : text) {
        if (c == ':') {
            if (seen) c = '_';
            seen = true;
        } else if (c == '/' || c == '\\') {
            seen = true;
        }
    }
}

std::string cleanPath(std::string_view text)
{
    std::string copy(text);
    cleanPath(copy);
    return copy;
}

// A leading separator gives an empty first component and a trailing one gives nothing extra:
// "/a/b/" yields "", "a", "b". createCleanTree relies on that empty piece to rebuild an absolute
// path.
bool splitPathComponents(const char* text, std::vector<std::string>& components)
{
    components.clear();
    if (!text) return false;
    std::string piece;
    for (const char* c = text; *c; ++c) {
        if (*c == '/' || *c == '\\') {
            components.push_back(piece);
            piece.clear();
        } else {
            piece += *c;
        }
    }
    if (!piece.empty()) components.push_back(piece);
    return !components.empty();
}

// Cleans the whole path, root included, so "/srv/a:b/x" makes "/srv/a_b/x". appendSubPath calls
// createCleanTree directly to keep the root's own colons.
bool createFolderTree(const char* path, bool isFile)
{
    if (!path) return false;
    return createCleanTree(cleanPath(std::string_view(path)), isFile);
}

namespace {

bool createCleanTree(const std::string& cleaned, bool isFile)
{
    if (fileAccessUtf8(cleaned.c_str(), 0) == 0) return true;
    std::vector<std::string> components;
    if (!splitPathComponents(cleaned.c_str(), components)) return false;
    // For a file the last component is left out: "/a/b/f.txt" splits into four and three levels
    // are built, "", "/a" and "/a/b". The split gave at least one component, so the subtraction
    // cannot wrap.
    const std::size_t levels = components.size() - (isFile ? 1 : 0);
    std::string built;
    for (std::size_t i = 0; i < levels; ++i) {
        const std::string piece = (i > 0 ? "/" : "") + components[i];
        built += piece;
        if (!piece.empty()) makeDirUtf8(built.c_str()); // existing levels fail harmlessly
    }
    FileStatus status;
    // The deepest level decides, since a failed creation above may just mean that the folder was
    // there already.
    return fileStatUtf8(built.c_str(), &status) == 0;
}

} // namespace

namespace {

// The variables commonAppDataFolder() reads, up to the one that decides it:
// a data root, else an absolute XDG_DATA_HOME, else HOME.
int programDataSources(const char* values[3])
{
    values[0] = std::getenv("ORVANE_DATA_ROOT");
    if (values[0] && *values[0]) return 1;
    values[1] = std::getenv("XDG_DATA_HOME");
    if (values[1] && values[1][0] == '/') return 2;
    values[2] = std::getenv("HOME");
    return 3;
}

} // namespace

// Records the variables that decide the program data folder, each closed by a NUL, which no
// environment value can contain, so neighbouring values cannot run together. With no data root and
// XDG_DATA_HOME at /x, the stamp is a NUL, then "/x" and a NUL.
std::string programDataStamp()
{
    const char* values[3] = {};
    const int count = programDataSources(values);
    std::string stamp;
    for (int i = 0; i < count; ++i) {
        if (values[i]) stamp += values[i];
        stamp += '\0';
    }
    return stamp;
}

// Compares a stamp with the present environment piece by piece, without building a second one;
// unset and empty count as equal, as they do in programDataStamp.
bool isProgramDataStamp(const std::string& stamp)
{
    const char* values[3] = {};
    const int count = programDataSources(values);
    std::string_view rest = stamp;
    for (int i = 0; i < count; ++i) {
        const std::string_view now = values[i] ? values[i] : "";
        // The size test comes first: it guarantees that a character follows the value, so the look
        // at the closing NUL stays in range.
        if (rest.size() <= now.size() || rest.compare(0, now.size(), now) != 0 || rest[now.size()] != '\0')
            return false;
        rest.remove_prefix(now.size() + 1);
    }
    return rest.empty();
}

void makeProgramDataPath(std::string& out, const char* sub, bool isFile)
{
    out = withSlash(commonAppDataFolder());
    appendSubPath(out, sub, isFile);
}

std::string getProgramDataPath(const std::string& sub, bool isFile)
{
    std::string out;
    makeProgramDataPath(out, sub.c_str(), isFile);
    return out;
}

void makeAppDataPath(std::string& out, const std::string& folderName, const char* sub, bool isFile)
{
    // The folder name may come from a Windows-1252 source; the file system
    // wants UTF-8.
    // The leading "/" makes cleanPath treat every colon of the name as one after a separator.
    std::string name = "/";
    name += wideToUtf8(toWideString(folderName));
    cleanPath(name);
    out = withSlash(localAppDataFolder());
    out += "QVL Color Software/";
    out.append(name, 1, std::string::npos);
    out += '/';
    // With an empty sub path the application's folder is named but not created.
    appendSubPath(out, sub, isFile);
}

std::string getAppDataPath(const std::string& folderName, const std::string& sub, bool isFile)
{
    std::string out;
    makeAppDataPath(out, folderName, sub.c_str(), isFile);
    return out;
}

// These temporary files live under the application data as "tmp", apart from the folder
// getSystemTempFolder gives.
std::string getTempFolder(const std::string& sub, bool isFile) { return getAppDataPath("tmp", sub, isFile); }

void getDownloadsFolder(std::string& out, const char* sub)
{
    const std::string folder = downloadsFolder();
    if (folder.empty()) {
        out.clear();
        return;
    }
    out = withSlash(folder);
    // The sub path is taken as a folder: it is created, and the result ends in a slash.
    appendSubPath(out, sub, false);
}

std::string getDownloadsPath(const std::string& sub, bool /*flag*/)
{
    std::string out;
    getDownloadsFolder(out, sub.c_str());
    return out;
}

std::string getSystemColorDirectory()
{
    const std::string root = dataRoot();
    return withSlash(root.empty() ? xdgDataHome() + "/icc" : root + "/icc");
}

std::string getSystemTempFolder()
{
    const std::string root = dataRoot();
    if (!root.empty()) return withSlash(root + "/Temp");
    const std::string tmp = environment("TMPDIR");
    return withSlash(!tmp.empty() && tmp.front() == '/' ? tmp : std::string("/tmp"));
}

void setViewerResourcesFolder(const std::string& folder)
{
    auto& folders = resourceFolders();
    std::lock_guard<std::mutex> hold(folders.lock);
    folders.viewer = folder;
}

std::string viewerResourcesFolder()
{
    auto& folders = resourceFolders();
    std::lock_guard<std::mutex> hold(folders.lock);
    // The copy is made before the lock is released, so a caller's text is unaffected by a later
    // set.
    return folders.viewer;
}

void setAppResourcesFolder(const std::string& folder)
{
    auto& folders = resourceFolders();
    std::lock_guard<std::mutex> hold(folders.lock);
    folders.app = folder;
}

std::string appResourcesFolder()
{
    auto& folders = resourceFolders();
    std::lock_guard<std::mutex> hold(folders.lock);
    return folders.app;
}

std::string findProfileFile(const std::string& name)
{
    const std::string viewer = viewerResourcesFolder();
    const std::string app = appResourcesFolder();
    // Order matters, as the first readable file wins. The first entry depends on the working
    // folder, which pickFolderDialog can change.
    const std::string candidates[] = {
        "./Support/Profiles/Default/" + name,
        viewer + "/" + name,
        viewer + "/Support/Profiles/" + name,
        app + "/" + name,
        app + "/Support/Profiles/" + name,
    };
    for (const std::string& candidate : candidates)
        if (const std::string found = readableIgnoringCase(candidate); !found.empty()) return found;
    // Asking for this path also creates the QVL/Profiles folder when it is missing.
    const std::string shared = readableIgnoringCase(getProgramDataPath("QVL/Profiles/" + name, true));
    if (!shared.empty()) return shared;
    const std::string system = getSystemColorDirectory() + name;
    const std::string found = findFileIgnoringCase(system);
    // The last resort is returned even if no such file exists, so a result that is not empty does
    // not mean the profile was found.
    return found.empty() ? system : found;
}

std::string getStandardProfilePath(std::uint32_t code)
{
    // This pair serves each code the tests below do not name.
    const char* first = "CGATS21_CRPC6.icc";
    const char* second = "SWOP2006_Coated3v2.icc";
    if (code == 0 || code == fourCharCode("OVS ")) {
        first = "OVS.icc";
        second = "OVS.icm";
    } else if (code == fourCharCode("Lab ")) {
        first = "QVL Lab.icc";
        second = "QVL Lab.icm";
    } else if (code == fourCharCode("RGB ")) {
        first = "QVL RGB.icc";
        second = "QVL RGB.icm";
    }
    const std::string path = findProfileFile(first);
    // findProfileFile may name a missing file, so the first name is checked before falling back;
    // the second is returned unchecked.
    if (fileAccessUtf8(path.c_str(), 0) == 0) return path;
    return findProfileFile(second);
}

std::string getLabProfilePath()
{
    const std::string path = findProfileFile("QVL Lab.icc");
    if (readable(path)) return path;
    return findProfileFile("QVL Lab.icm");
}

// There is no second name to fall back on, so the path may lead to no file.
std::string getDefaultCmykProfilePath() { return findProfileFile("CGATS21_CRPC6.icc"); }

} // namespace orvane
