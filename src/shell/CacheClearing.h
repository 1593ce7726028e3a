#pragma once

#include <string>
#include <vector>

#include "shell/ShellBrowser.h"

namespace orvane {

/// The browser's cache and profile folder "ovClientcache" in the client
/// folder (created when missing).
std::string getCefCachePath();

/// Before the browser starts: deletes the cache folders of the profile and
/// the session log.
void clearCacheAtStartup();

/// The page's clearCache: the running browser drops its cache through its own
/// protocol; profile files are never deleted under a running browser.
void clearCache();

/// Empties the temporary folder except "Profiles" and "Configs".
void clearProfilesAndConfigs();

/// Deletes the session log when it exists.
void deleteSessionLog();
std::string sessionLogPath();

/// Deletes a folder with everything in it; true on success.
bool shellDeleteFolder(const std::string& path);

} // namespace orvane
