// Shared set-up of the session fuzz targets.
#pragma once

#include "FuzzInputFile.h"
#include "foundation/Logger.h"

namespace orvane::fuzz {

// The readers log unknown names to a file: keep that inside a private data
// root of the run and the channels quiet, so fuzzing never touches the
// user's folders.
inline void quietSession()
{
    useRunDataRoot("orvane-session");
    logLevel = 0;
    disableLogFile("errors.log");
}

} // namespace orvane::fuzz
