#pragma once

#include <string>
#include <vector>

#include "shell/ShellBrowser.h"

namespace orvane {

/// The browser's cache and profile folder "ovClientcache" in the client
/// folder (created when missing).
std::string getCefCachePath();

/// Deletes what the profile records of the addresses the browser loaded
/// (history, sessions, icons by page, the HTTP cache), keeping cookies, local
/// storage and preferences. Only while no browser runs on the profile.
void clearVisitedAddresses();

/// Before the browser starts: clearVisitedAddresses() and deletes the
/// session log.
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
