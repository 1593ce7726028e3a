#pragma once

// The BenQ plug-in's log channels, its log files ("BenQ.log", "QA.log"),
// the display-control library's result lines, and its waits and profiling
// lines, which go through the engine clock.

#include <string>

#include "foundation/Logger.h"

namespace orvane {

/// The "BenQ" channel.
const myLogger& benqLog();
/// The "BenQErrors" channel (red).
const myLogger& benqErrorsLog();

/// The reason text of a library status ("" for 0, "unknown error" for a code it does not know).
std::string dnaErrorText(int status);
/// Logs a library call's result under its label (the "BenQ" channel in
/// red or blue, and "BenQ.log"); true on success.
bool dnaSucceeded(const char* label, int status);

/// Appends a formatted line to "BenQ.log"; the first use in a process
/// deletes "BenQMeas.log" first.
void benqMeasLog(const char* format, ...) ORVANE_PRINTF(1, 2);

/// A fixed wait between device steps.
void benqWait(int milliseconds);
/// Seconds on the engine clock, for the profiling lines.
double benqSeconds();
/// "[Profiling] <label>=<seconds since start> seconds" to standard error.
void benqProfile(const char* label, double startSeconds);

} // namespace orvane
