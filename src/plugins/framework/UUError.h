#pragma once

// Names of the plug-in framework's status codes and its debug trace. The
// trace level and the name of the plug-in whose main procedure is running are
// process-wide; they may be read and set from any thread.

#include <cstdint>
#include <string>

namespace orvane::plugins {

/// The common part: names nothing, prints to standard error.
class UUError_Common {
public:
    virtual ~UUError_Common() = default;
    virtual int reserved1() { return 0; }
    virtual int reserved2() { return 0; }
    /// The code's name into `text`: 1 when it has one, else 0 and an empty text.
    virtual int errorName(int code, std::string& text);
    virtual void setTraceLevel(std::int16_t level);
    virtual std::int16_t traceLevel();
    /// The text and a line feed to standard error.
    virtual void print(const char* text);
};

/// Names 7000-7098 ("kUUERR_..."; 7000 as its number) and prints traces to
/// the debugger output, only at trace levels 2 and 3.
class UUError : public UUError_Common {
public:
    int errorName(int code, std::string& text) override;
    /// "<plug-in name> notime: <text>" when the trace level is 2 or 3.
    void print(const char* text) override;
    /// 0 gives 0; otherwise prints "ERROR: <name>" (the number when unnamed)
    /// and returns the code.
    virtual int report(int code);
};

/// UUError's print of a non-null text.
void traceText(const char* text);
/// printf-style traceText.
void traceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The name printed before every trace line: the plug-in being called.
/// Returns the name it replaces, so a caller can put it back.
std::string setCurrentPluginName(const std::string& name);
std::string currentPluginName();

} // namespace orvane::plugins
