// Shared set-up of the session fuzz targets.
#pragma once

#include <cstdlib>
#include <string>

#include "foundation/Logger.h"

namespace orvane::fuzz {

// The readers log unknown names to a file: keep that inside a private data
// root and the channels quiet, so fuzzing never touches the user's folders.
inline void quietSession()
{
    static std::string root = [] {
        char pattern[] = "/tmp/orvane-session-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    ::setenv("ORVANE_DATA_ROOT", root.c_str(), 1);
    logLevel = 0;
    disableLogFile("errors.log");
}

} // namespace orvane::fuzz
