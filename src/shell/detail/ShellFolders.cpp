/*
 * Resolves the shell's folders and carries its trace output. The folder getters pass their path
 * through madeFolder, which strips trailing slashes and creates what is missing. The two trace
 * functions print through loggers built on first use, while debugOutputV formats its text itself
 * and bypasses them.
 */
#include "shell/detail/ShellFolders.h"

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/Logger.h"

namespace orvane {

namespace {

// The shell's folders are made when missing.
std::filesystem::path madeFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // A failed creation lands in ec and is dropped, so the path comes back even when the folder
    // does not exist.
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    return folder;
}

myLoggerSettings channel(const char* name)
{
    myLoggerSettings settings;
    settings.name = name;
    return settings;
}

// Never destroyed: the facade prints from its own destructor at exit.
const myLogger& migrationLogger()
{
    static const myLogger* logger = new myLogger(channel("Migration"));
    return *logger;
}

const myLogger& facadeLogger()
{
    static const myLogger* logger = new myLogger(channel("ovPlugin"));
    return *logger;
}

} // namespace

std::filesystem::path shellClientFolder() { return madeFolder(getAppDataPath("OV Sivane Desktop")); }
std::filesystem::path shellProgramDataFolder() { return madeFolder(getProgramDataPath()); }
std::filesystem::path shellTempFolder() { return madeFolder(getTempFolder()); }
std::filesystem::path shellDownloadsFolder() { return madeFolder(getDownloadsPath()); }
std::filesystem::path shellUserKeyFolder() { return shellClientFolder(); }

void shellMigrationTrace(const char* text) { migrationLogger().printBlue("%s", text); }

void facadeTraceV(const char* format, va_list args) { facadeLogger().vprint(nullptr, format, args); }

void debugOutputV(const char* format, va_list args)
{
    va_list copy;
    // The measuring pass uses up its list, so it gets the copy and args stays fresh for the second
    // pass.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0) return;
    // One char more for the terminator: a text of 5 characters needs 6, and the view passes on 5.
    std::vector<char> text(std::size_t(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    debugOutput(std::string_view(text.data(), std::size_t(size)));
}

} // namespace orvane
