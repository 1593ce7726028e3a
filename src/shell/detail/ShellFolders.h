#pragma once

#include <cstdarg>
#include <filesystem>
#include <string>

namespace orvane {

// The folders of the shell, taken from the program's folder roots.
std::filesystem::path shellClientFolder();
std::filesystem::path shellProgramDataFolder();
std::filesystem::path shellTempFolder();
std::filesystem::path shellDownloadsFolder();
/// Where the per-user credential key lives.
std::filesystem::path shellUserKeyFolder();

// Traces: the "Migration" and "ovPlugin" channels, and the debugger output.
void shellMigrationTrace(const char* text);
void facadeTraceV(const char* format, va_list args);
void debugOutputV(const char* format, va_list args);

} // namespace orvane
