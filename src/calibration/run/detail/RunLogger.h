#pragma once

#include "foundation/Logger.h"

namespace orvane::detail {

/// An enabled channel of the run with the given name and the default tag.
inline myLogger runLogger(const char* name)
{
    myLoggerSettings settings;
    settings.name = name;
    return myLogger(settings);
}

} // namespace orvane::detail
