/*
 * Reads a folder in one pass and turns each kept entry into a record of text fields. Whether an
 * entry is a folder is settled first, because the extension filter drops only what does not count
 * as one. The tile flag goes by the name alone.
 */
#include "foundation/FolderListing.h"

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

#include "foundation/Handle.h"
#include "foundation/Path.h"

namespace orvane {

namespace {

using FolderHandle = Handle<DIR, closedir>;

const char* flag(bool value) { return value ? "true" : "false"; }

bool isDirectory(const std::string& systemFolder, const dirent* entry)
{
    if (entry->d_type == DT_DIR) return true;
    // Some file systems report no type, and a link reports itself; stat settles both and follows
    // links, so a link to a folder counts as one and a broken link does not.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    struct stat info {};
    return ::stat((systemFolder + "/" + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::vector<FolderEntry> listFolder(const std::string& folder, const std::vector<std::string>* extensions,
                                    bool includeFolders)
{
    std::vector<FolderEntry> result;
    // Long names were cut to 512 characters where this came from; we take the
    // folder whole, since a cut path would list another folder.
    const std::string systemFolder = fileSystemName(folder.c_str());
    FolderHandle dir{::opendir(systemFolder.empty() ? "." : systemFolder.c_str())};
    if (!dir) return result;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const bool directory = includeFolders && isDirectory(systemFolder, entry);
        const std::size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        const bool isTof = dot != std::string::npos && extension == "tiles";
        bool matched = false;
        // With only "tif" listed, b.tif stays, c.png goes and a folder old.png stays unmatched;
        // README has no dot and skips the test.
        if (dot != std::string::npos && extensions) {
            matched = std::find(extensions->begin(), extensions->end(), extension) != extensions->end();
            if (!matched && !directory) continue;
        }
        FolderEntry record;
        record["filename"] = name;
        record["isDir"] = flag(directory);
        record["isTOF"] = flag(isTof);
        // A file that got this far passed the filter or met none; a folder has to match by its own
        // extension.
        record["isAMatch"] = directory ? flag(matched) : "true";
        if (isTof) {
            const std::string icon = folder + "/" + name + "/Icon.jpg";
            if (fileExists(icon)) record["iconPath"] = icon;
        }
        result.push_back(std::move(record));
    }
    return result;
}

} // namespace orvane
