/*
 * Formats each line on the stack and passes it to debugOutput, dropping it when vsnprintf reports
 * failure.
 */
#include "calibration/engine/detail/EngineDebug.h"

#include <cstdarg>
#include <cstdio>

namespace orvane {

void engineDebug(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    debugOutput(line);
}

} // namespace orvane
