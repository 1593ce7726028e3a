#include "shell/CacheClearing.h"

#include <cstdio>
#include <filesystem>

#include "foundation/FolderListing.h"
#include "foundation/Path.h"
#include "shell/ClientStore.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"
#include "shell/detail/ShellFolders.h"
#include "shell/detail/ShellText.h"

namespace fs = std::filesystem;

namespace orvane {

namespace {

const char* const kDeletableExtensions[] = {"tif", "txt", "icc", "csv", "cie", "bin"};


bool hasDeletableExtension(const std::string& name)
{
    const std::string lower = lowerAscii(name);
    const std::size_t dot = lower.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = lower.substr(dot + 1);
    for (const char* allowed : kDeletableExtensions)
        if (extension == allowed) return true;
    return false;
}

std::string field(const FolderEntry& entry, const char* name)
{
    const auto it = entry.find(name);
    return it == entry.end() ? std::string() : it->second;
}

void deleteFile(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(file, ec))) fs::remove(file, ec);
}

// What chromium's profile keeps of the addresses it loaded, query and
// fragment included (a session's login ticket is in its address): history,
// the sessions it would restore, icons and predictions by page, the HTTP
// cache keyed by address, and the metrics store keyed by address next to the
// profile. Cookies, local storage and preferences stay: the web app relies on
// them.
const char* const kAddressEntriesBesideProfile[] = {"Cache", "segmentation_platform"};
const char* const kAddressDatabases[] = {"History",   "Archived History", "Top Sites",
                                         "Favicons",  "Shortcuts",        "Network Action Predictor",
                                         "Media History"};
const char* const kAddressEntries[] = {"Visited Links", "History Provider Cache", "Current Session", "Current Tabs",
                                       "Last Session",  "Last Tabs",              "Sessions",        "Sessions_Encrypted",
                                       "Cache",         "Code Cache"};
const char* const kDatabaseCompanions[] = {"", "-journal", "-wal", "-shm"};

void removeAll(const fs::path& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

} // namespace

std::string getCefCachePath()
{
    const fs::path folder = shellClientFolder() / "ovClientcache";
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::fprintf(stderr, "Cache Location:%s\n", folder.c_str());
    return folder.string();
}

std::string sessionLogPath() { return (shellProgramDataFolder() / "OVSession" / "session.log").string(); }

void deleteSessionLog()
{
    std::error_code ec;
    const fs::path log = sessionLogPath();
    if (fs::exists(log, ec)) fs::remove(log, ec);
}

bool shellDeleteFolder(const std::string& path) { return shellFileOperation(path); }

void clearVisitedAddresses()
{
    const fs::path cache = getCefCachePath();
    for (const char* entry : kAddressEntriesBesideProfile) removeAll(cache / entry);
    const fs::path profile = cache / "Default";
    for (const char* database : kAddressDatabases)
        for (const char* companion : kDatabaseCompanions) removeAll(profile / (std::string(database) + companion));
    for (const char* entry : kAddressEntries) removeAll(profile / entry);
}

void clearCacheAtStartup()
{
    // The browser is not running yet, so its profile files may go now; a
    // client that crashed left its visited addresses behind.
    clearVisitedAddresses();
    debugPrint(stderr, "Clearing session logs\n");
    deleteSessionLog();
}

void clearCache()
{
    if (ShellBrowserRef browser = theFacade().browser()) {
        // Deleting files under a running chromium corrupts its profile: it
        // drops its cache itself.
        browser->clearBrowserCache();
    } else {
        const std::string cache = getCefCachePath();
        shellDeleteFolder(cache + "/Code Cache");
        shellDeleteFolder(cache + "/Cache");
        for (const FolderEntry& entry : listFolder(cache, nullptr, true)) deleteFile(cache + "/" + field(entry, "filename"));
    }
    debugPrint(stderr, "Clearing session logs\n");
    deleteSessionLog();
}

void clearProfilesAndConfigs()
{
    const std::string temp = shellTempFolder().string();
    if (temp.empty()) return;
    const std::vector<FolderEntry> entries = listFolder(temp, nullptr, true);
    for (const FolderEntry& entry : entries) {
        const std::string name = field(entry, "filename");
        if (field(entry, "isDir") != "true") continue;
        if (name == "Profiles" || name == "Configs" || name == "." || name == "..") continue;
        const std::string path = temp + "/" + name;
        std::fprintf(stderr, "folder to delete: %s\n", path.c_str());
        shellDeleteFolder(path);
    }
    for (const FolderEntry& entry : entries)
        if (hasDeletableExtension(field(entry, "filename"))) deleteFile(temp + "/" + field(entry, "filename"));
}

} // namespace orvane
