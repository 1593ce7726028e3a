/*
 * Formats printf-style booth messages into a string once, then hands the finished text to the
 * debugger output, the database log or the SLS file.
 */
#include "devices/booths/detail/BoothLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace orvane::booth {

namespace {

std::string format(const char* text, va_list args)
{
    va_list again;
    // The sizing pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, text, args);
    std::string out;
    if (size > 0) {
        // vsnprintf also writes a terminating null: "ab" measures 2, gets 3 bytes and is cut back
        // to 2.
        out.resize(std::size_t(size) + 1);
        std::vsnprintf(out.data(), out.size(), text, again);
        out.resize(std::size_t(size));
    }
    va_end(again);
    return out;
}

} // namespace

void debug(const char* text, ...)
{
    va_list args;
    va_start(args, text);
    debugOutput(format(text, args));
    va_end(args);
}

void debugAndDb(const char* text, ...)
{
    va_list args;
    va_start(args, text);
    const std::string line = format(text, args);
    va_end(args);
    debugOutput(line);
    // Passed as an argument, so a percent sign in the line isn't formatted again.
    dbLog("%s", line.c_str());
}

void sls(const char* text, ...)
{
    va_list args;
    va_start(args, text);
    const std::string line = format(text, args);
    va_end(args);
    logToFile("calibrator2.log", "%s", line.c_str());
}

void slsAndDebug(const char* text, ...)
{
    va_list args;
    va_start(args, text);
    const std::string line = format(text, args);
    va_end(args);
    logToFile("calibrator2.log", "%s", line.c_str());
    debugOutput(line);
}

} // namespace orvane::booth
