/*
 * Names error codes and writes trace lines to the debug output, prefixed with the current plugin's
 * name. report looks up a name and hands it to print, which drops the text unless the shared trace
 * level is 2 or 3. The level is atomic and the plugin name has its own mutex.
 */
#include "plugins/framework/UUError.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "colour/UUBase.h"
#include "foundation/Logger.h"

namespace orvane::plugins {

namespace {

std::atomic<std::int16_t> theTraceLevel{0};

std::mutex& nameMutex()
{
    // Never destroyed, so tracing still works while other statics are torn down.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::string& nameText()
{
    static std::string* name = new std::string;
    return *name;
}

const char* nameOf(int code)
{
    switch (code) {
// Each list entry becomes one case, with its word appended to "kUUERR_"; a number listed twice
// would not compile.
#define ORVANE_UU_ERROR_NAME(number, word) \
    case number:                           \
        return "kUUERR_" #word;
        ORVANE_UU_ERROR_CODES(ORVANE_UU_ERROR_NAME)
#undef ORVANE_UU_ERROR_NAME
    default:
        return nullptr;
    }
}

constexpr std::size_t kLongestTrace = 8191;

} // namespace

int UUError_Common::errorName(int, std::string& text)
{
    text.clear();
    return 0;
}

void UUError_Common::setTraceLevel(std::int16_t level) { theTraceLevel = level; }

std::int16_t UUError_Common::traceLevel() { return theTraceLevel; }

void UUError_Common::print(const char* text)
{
    std::fprintf(stderr, "%s\n", text ? text : "");
}

int UUError::errorName(int code, std::string& text)
{
    if (code == 7000) {
        text = "7000";
        return 1;
    }
    if (const char* name = nameOf(code)) {
        text = name;
        return 1;
    }
    text.clear();
    return 0;
}

void UUError::print(const char* text)
{
    // Read once, so both comparisons see the same level even if another thread changes it.
    const int level = traceLevel();
    if (level != 2 && level != 3) return;
    std::string body = text ? text : "";
    if (body.size() > kLongestTrace) body.resize(kLongestTrace);
    debugOutput(currentPluginName() + " notime: " + body + "\n");
}

int UUError::report(int code)
{
    if (code == 0) return 0;
    std::string name;
    // A code without a name is traced as its digits.
    if (!errorName(code, name)) name = std::to_string(code);
    print(("ERROR: " + name).c_str());
    return code;
}

void traceText(const char* text)
{
    if (!text) return;
    UUError error;
    error.print(text);
}

void traceFormat(const char* format, ...)
{
    // One byte more than the longest trace, for the terminator; longer output is cut.
    char line[kLongestTrace + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    traceText(line);
}

std::string setCurrentPluginName(const std::string& name)
{
    std::lock_guard lock(nameMutex());
    // The old name is returned so that a caller can restore it later.
    std::string old = nameText();
    nameText() = name.substr(0, 255);
    return old;
}

std::string currentPluginName()
{
    std::lock_guard lock(nameMutex());
    return nameText();
}

} // namespace orvane::plugins
