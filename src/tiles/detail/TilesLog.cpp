/*
 * Gives the tile engine its shared log channel, a bounded formatter for debugger lines and two
 * path checks: one judges the text alone, the other asks the file system.
 */
#include "tiles/detail/TilesLog.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/Path.h"

namespace orvane::detail {

const LogChannel& tilesLog()
{
    static const LogChannel log("tiles");
    return log;
}

void printDiagnostic(const char* format, ...)
{
    // vsnprintf cuts a longer line to 1023 characters and ends it with NUL.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debugOutput(text);
}

bool isSafeRelativePath(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos || text.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // "a/../b" splits into "a" and "..", which fails; "a..b" is one part and passes.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool isReadable(const std::string& path) { return !path.empty() && fileAccessUtf8(path.c_str(), 4) == 0; }

} // namespace orvane::detail
