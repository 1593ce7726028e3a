#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "colour/DisplayList.h"
#include "shell/ShellBrowser.h"

namespace orvane {

/// Path of a file in the client folder (created when missing).
std::string getClientFolderFile(std::string_view name);
/// Path of a file directly in the common application-data folder.
std::string programDataFile(std::string_view name);

/// Reads a whole client-folder file; empty when it is missing.
std::string readClientFile(std::string_view name);
/// Replaces a whole client-folder file (replaceFileAtomically); false when it
/// could not be written, and the old file then stays whole. The login list
/// ("startup_creds.txt") is created readable by the user alone.
bool writeClientFile(std::string_view name, std::string_view text);

/// The "|"-joined one-line list in a client-folder file.
std::vector<std::string> readStoredList(std::string_view fileName);
/// Puts `entry` first and drops the entries it replaces: with `keySeparator` 0
/// those of the same normalised address, else those with the same key (the
/// text before the separator). False when nothing was stored (an empty entry,
/// a failed write).
bool writeStoredListEntry(const std::string& entry, std::string_view fileName, char keySeparator);

std::string normalizeHttpScheme(std::string_view text);
std::string normalizeServerAddress(std::string_view text);
std::string normalizeLocalhost(std::string_view text);
std::string normalizeStoredKey(std::string_view text);

/// Adds an address to "startup.txt"; an address holding "|" (which would
/// split into two entries) is refused. Returns whether it was stored.
bool saveServerAddress(const std::string& address);

/// "user*password" of the server's saved entry, or "".
std::string loadCredentialForIP(std::string_view address);
/// Stores or replaces the server's entry with the password protected. A user
/// name with "*" or "|", or a key with "|", would corrupt the list: refused.
bool saveCredentialForIP(std::string_view address, std::string_view userName, std::string_view password);

/// The attached displays' rectangles (the viewer side's display arrangement).
using DisplayRectsProvider = std::function<std::vector<DisplayRect>()>;
void setDisplayRectsProvider(DisplayRectsProvider provider);
/// The desktop arrangement from the process-wide display list: one entry per
/// attached display and their outer bounds; empty when no display is known.
void registerDisplay(DisplayLayout& out);
/// The rectangles of registerDisplay's entries: the program's provider.
std::vector<DisplayRect> attachedDisplayRects();

/// Reads "last_position.txt"; true when the window lies on a display.
bool loadWindowPosition(int& left, int& top, int& width, int& height);
void writeWindowPosition(bool maximized, int left, int top, int width, int height);

/// True when "HIDE.txt" exists in the common application-data folder.
bool hideFileExists();

/// After a passed server check: loads the address and remembers it.
void storeVerifiedUrl(const ShellBrowserRef& browser, const std::string& url);

} // namespace orvane
