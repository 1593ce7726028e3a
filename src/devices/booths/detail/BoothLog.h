#pragma once

// The booths' log lines: the debugger output, the database log (dbLog) and
// the SLS booth's own file, "calibrator2.log".

#include "foundation/Logger.h"

namespace orvane::booth {

/// A formatted line to the debugger output.
void debug(const char* format, ...) ORVANE_PRINTF(1, 2);
/// The same line to the debugger output and the database log.
void debugAndDb(const char* format, ...) ORVANE_PRINTF(1, 2);
/// A line to "calibrator2.log".
void sls(const char* format, ...) ORVANE_PRINTF(1, 2);
/// The same line to "calibrator2.log" and the debugger output.
void slsAndDebug(const char* format, ...) ORVANE_PRINTF(1, 2);

} // namespace orvane::booth
