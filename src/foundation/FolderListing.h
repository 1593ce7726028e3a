#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvane {

/// One folder entry: "filename", "isDir", "isTOF", "isAMatch" and, for a tile
/// folder with an icon, "iconPath"; flags are "true" or "false".
using FolderEntry = std::map<std::string, std::string>;

/// The entries of `folder` in file-system order, without "." and "..". With
/// `extensions` (no dots, case-sensitive), files with a dot whose extension is
/// not listed are left out; names without a dot stay. With `includeFolders`
/// false, folders count as files. A missing or unreadable folder gives none.
std::vector<FolderEntry> listFolder(const std::string& folder, const std::vector<std::string>* extensions,
                                    bool includeFolders);

} // namespace orvane
