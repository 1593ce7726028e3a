#pragma once

#include <ctime>
#include <string>

#include "foundation/Export.h"

namespace orvane {

/// "jan" to "dec" for 1 to 12, "ukn" for anything else.
std::string monthAbbreviation(int month);

/// The name a log takes when its month's content moves aside:
/// "<base>-<year>-<mon><ext>" ("QA.log" from November 2026: "QA-2026-nov.log").
std::string rotatedLogName(const std::string& fileName, int year, int month);

/// The dated separator line block a persistent log gets at the first start
/// of a day ("\n\n-----...\n\n mar 5, 09:04:07Z\n\n-----...\n").
std::string sessionLogHeader(const std::tm& now);

/// Writes the header into the log file unless it already has today's; a
/// file last written in an earlier month moves aside first. `now` is local
/// time (tests fix it).
void writeSessionLogHeader(const std::string& fileName);
void writeSessionLogHeaderAt(const std::string& fileName, const std::tm& now);

/// The splash fade: 2 s, then 255 steps of at least 2 ms, then the window goes.
int splashThreadMain();
/// Waits for a fade that showSplash started (tests, and the end of the program).
void joinSplashThread();
/// Starts the fade on a thread of its own.
void startSplashThread();

/// "<program data>/Orvane/Cache/", made when missing.
std::string getProductCacheFolder();

} // namespace orvane

ORVANE_EXPORTS_BEGIN
/// Starts the native side (a "Splash" instance, the calibrator, the log
/// headers) unless a viewer instance is current. Always true.
ORVANE_EXPORT bool create(const char* folder);
ORVANE_EXPORTS_END
