/*
 * Keeps server addresses, logins and the window placement as small text files in the client
 * folder. A list is one text of entries parted by '|'; a change reads the whole list, drops the
 * entries with the same key, puts the new entry first and replaces the file. Addresses are
 * compared in a reduced form, so several spellings share one entry, while a login is keyed by the
 * host before its first '*' and has its password sealed on the way in and opened on the way out. A
 * stored window placement counts only when the installed display provider shows it on a display,
 * so the provider has to be set before the placement is loaded.
 */
#include "shell/ClientStore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "foundation/ApplicationServices.h"
#include "foundation/AtomicFile.h"
#include "foundation/TextConv.h"
#include "shell/CredentialProtection.h"
#include "shell/ServerAddress.h"
#include "shell/detail/ShellFolders.h"
#include "shell/detail/ShellText.h"

namespace orvane {

namespace {

constexpr std::string_view kLoginsFile = "startup_creds.txt";

std::mutex theDisplayMutex;
DisplayRectsProvider theDisplayRects;


std::string_view keyOf(std::string_view entry, char separator)
{
    const std::size_t at = entry.find(separator);
    return at == std::string_view::npos ? entry : entry.substr(0, at);
}

} // namespace

// The path join lets an absolute name replace the folder, so callers pass a bare file name.
std::string getClientFolderFile(std::string_view name)
{
    return (shellClientFolder() / std::filesystem::path(std::string(name))).string();
}

std::string programDataFile(std::string_view name)
{
    return (shellProgramDataFolder() / std::filesystem::path(std::string(name))).string();
}

std::string readClientFile(std::string_view name)
{
    std::string text;
    readTextFile(getClientFolderFile(name), text);
    return text;
}

bool writeClientFile(std::string_view name, std::string_view text)
{
    // The login list is the user's alone from its first write.
    const FileAccess access = name == kLoginsFile ? FileAccess::ownerOnly : FileAccess::shared;
    // The bytes as given: the records end in "\n" alone.
    return bool(replaceFileAtomically(getClientFolderFile(name), text, access));
}

std::vector<std::string> readStoredList(std::string_view fileName)
{
    shellMigrationTrace("lets get the saved URLs");
    return splitString(readClientFile(fileName), '|');
}

std::string normalizeHttpScheme(std::string_view text)
{
    const std::string lower = lowerAscii(text);
    const std::size_t scheme = text.find("://");
    // A text that starts with "http" but has no "://" counts as having no scheme.
    if (lower.size() > 3 && lower.compare(0, 4, "http") == 0 && scheme != std::string_view::npos)
        return std::string(text.substr(0, scheme + 3));
    return "http://";
}

std::string normalizeServerAddress(std::string_view text)
{
    const std::string lower = lowerAscii(text);
    std::string_view rest = text;
    if (const std::size_t www = lower.find("://www."); www != std::string::npos)
        rest = text.substr(www + 7);
    else if (const std::size_t scheme = lower.find("://"); scheme != std::string::npos)
        rest = text.substr(scheme + 3);
    return std::string(rest.substr(0, rest.find('/')));
}

std::string normalizeLocalhost(std::string_view text)
{
    if (text == "localhost") return std::string(text);
    return normalizeHttpScheme(text) + normalizeServerAddress(text);
}

std::string normalizeStoredKey(std::string_view text) { return normalizeLocalhost(lowerAscii(text)); }

bool writeStoredListEntry(const std::string& entry, std::string_view fileName, char keySeparator)
{
    if (entry.empty()) return false;
    std::vector<std::string> kept;
    const std::string newKey = keySeparator ? std::string(keyOf(entry, keySeparator)) : normalizeStoredKey(entry);
    for (std::string& stored : readStoredList(fileName)) {
        const bool same = keySeparator ? keyOf(stored, keySeparator) == newKey : normalizeStoredKey(stored) == newKey;
        if (!same) kept.push_back(std::move(stored));
    }
    std::string text = entry;
    if (!kept.empty()) {
        text += '|';
        text += joinStoredList(kept);
    }
    return writeClientFile(fileName, text);
}

bool saveServerAddress(const std::string& address)
{
    // A '|' inside the address would be read back as two entries.
    if (address.find('|') != std::string::npos) {
        std::fprintf(stderr, "saveURL: refused an address holding '|'\n");
        return false;
    }
    const bool stored = writeStoredListEntry(address, "startup.txt", 0);
    allowBridgeForAddress(address);
    return stored;
}

// Answers "user*password", or an empty text when no entry has this host. The host must match whole
// and in the same letter case, and if several entries match, the last one wins.
std::string loadCredentialForIP(std::string_view address)
{
    const std::string key = normalizeServerAddress(address);
    std::string answer;
    for (const std::string& entry : readStoredList(kLoginsFile)) {
        const std::size_t star = entry.find('*');
        if (star == std::string::npos || entry.compare(0, star, key) != 0 || star != key.size()) continue;
        const std::string rest = entry.substr(star + 1);
        const std::size_t second = rest.find('*');
        // An entry with only one '*' has no separate password field, so what follows the host is
        // returned unopened.
        if (second == std::string::npos) {
            answer = rest;
            continue;
        }
        const std::string stored = rest.substr(second + 1);
        // Entries written before protection hold the password as it is; a sealed
        // one that no longer opens (key file lost or replaced) gives no password,
        // never the sealed text as if it were one.
        const std::optional<std::string> clear = unprotectSecret(stored);
        answer = rest.substr(0, second + 1) + (clear ? *clear : isProtectedSecret(stored) ? std::string() : stored);
    }
    return answer;
}

bool saveCredentialForIP(std::string_view address, std::string_view userName, std::string_view password)
{
    const std::string key = normalizeServerAddress(address);
    // '*' parts the fields and '|' the entries, so either one in the host or user name would shift
    // what loadCredentialForIP reads.
    if (key.find('|') != std::string::npos || key.find('*') != std::string::npos ||
        userName.find('*') != std::string_view::npos || userName.find('|') != std::string_view::npos) {
        std::fprintf(stderr, "saveCredentialForIP: refused a server or user name holding '*' or '|'\n");
        return false;
    }
    const std::optional<std::string> sealed = protectSecret(password);
    if (!sealed) {
        // Never fall back to storing the password in clear.
        std::fprintf(stderr, "saveCredentialForIP: the password could not be protected; nothing stored\n");
        return false;
    }
    return writeStoredListEntry(key + "*" + std::string(userName) + "*" + *sealed, kLoginsFile, '*');
}

void setDisplayRectsProvider(DisplayRectsProvider provider)
{
    std::lock_guard lock(theDisplayMutex);
    theDisplayRects = std::move(provider);
}

void registerDisplay(DisplayLayout& out) { out = getDisplayList().getLayout(); }

std::vector<DisplayRect> attachedDisplayRects()
{
    DisplayLayout layout;
    registerDisplay(layout);
    std::vector<DisplayRect> rects;
    for (const DisplayLayoutEntry& entry : layout.entries) rects.push_back(entry.rect);
    return rects;
}

// False with an empty text leaves the arguments untouched; false from the display test comes after
// they were overwritten, so the caller must go by the result.
bool loadWindowPosition(int& left, int& top, int& width, int& height)
{
    const std::string text = readClientFile("last_position.txt");
    if (text.empty()) return false;
    std::istringstream in(text);
    int maximized = 0;
    // Starting from the caller's values means a file that ends early keeps them for the missing
    // numbers.
    int values[4] = {left, top, width, height};
    if (in >> maximized)
        for (int& v : values)
            if (!(in >> v)) break;
    left = values[0];
    top = values[1];
    width = std::max(values[2], 1200);
    height = std::max(values[3], 750);

    std::vector<DisplayRect> displays;
    {
        // The provider runs with the lock held, so it must not call setDisplayRectsProvider.
        // Without a provider the list stays empty and every placement is turned down.
        std::lock_guard lock(theDisplayMutex);
        if (theDisplayRects) displays = theDisplayRects();
    }
    // Right and bottom edges lie outside, so a point on the border of two adjoining displays
    // belongs to one.
    auto onDisplay = [&](double x, double y) {
        for (const DisplayRect& d : displays)
            if (d.left <= x && x < d.right && d.top <= y && y < d.bottom) return true;
        return false;
    };
    // The top left corner must show, and one neighbouring corner with it. On a 1920x1080 display
    // at 0,0, a stored 1000 100 800 600 is widened to 1200x750: the right corner at 2200 is off,
    // the lower one at 850 is on, so it is accepted. The sums are made in double because damaged
    // numbers could overflow an int.
    return onDisplay(left, top) && (onDisplay(double(left) + width, top) || onDisplay(left, double(top) + height));
}

void writeWindowPosition(bool maximized, int left, int top, int width, int height)
{
    // The order of the five numbers is the one loadWindowPosition reads; it steps over the first
    // without handing it back.
    writeClientFile("last_position.txt", std::to_string(maximized ? 1 : 0) + " " + std::to_string(left) + " " +
                                             std::to_string(top) + " " + std::to_string(width) + " " +
                                             std::to_string(height) + "\n");
}

bool hideFileExists()
{
    // With the error code, a folder that cannot be examined answers false instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(programDataFile("HIDE.txt"), ec);
}

void storeVerifiedUrl(const ShellBrowserRef& browser, const std::string& url)
{
    if (!browser) return;
    // Drops the path, so the browser loads the server's root and both lists hold the same short
    // form.
    const std::string address = normalizeLocalhost(url);
    allowBridgeForAddress(address);
    browser->loadUrl(address);
    writeStoredListEntry(address, "startup_verify_2.txt", 0);
    writeStoredListEntry(address, "startup.txt", 0);
}

} // namespace orvane
