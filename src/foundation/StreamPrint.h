#pragma once

#include <cstdio>

#include "foundation/Logger.h"

namespace orvane {

/// Writes the formatted text to the stream (standard error or output, as a
/// message's reader expects it) and copies it to the debugger output, where
/// the log file and tests see it. A null stream: the debugger output only.
void streamPrint(std::FILE* stream, const char* format, ...) ORVANE_PRINTF(2, 3);

} // namespace orvane
