#pragma once

// The one maker of a plain named log channel, for the areas whose files each
// keep a channel of their own name.

#include "foundation/Logger.h"

namespace orvane::detail {

/// An enabled channel of the given name with the default tag.
inline myLogger namedLogger(const char* name)
{
    myLoggerSettings settings;
    settings.name = name;
    return myLogger(settings);
}

} // namespace orvane::detail
