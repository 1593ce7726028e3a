#pragma once

// The engine's lines for the debugger output (foundation's debugOutput):
// printf-formatted into a 512-byte buffer, longer lines cut.

#include "foundation/Logger.h"

namespace orvane {

void engineDebug(const char* format, ...) ORVANE_PRINTF(1, 2);

} // namespace orvane
