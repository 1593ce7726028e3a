#pragma once

#include <atomic>
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/Result.h"

#define ORVANE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace orvane {

/// What a channel is built from.
struct myLoggerSettings {
    std::string name;
    std::string tag;      ///< empty: the name followed by "-->"
    bool enabled = true;
    std::string colour;
    int coloured = 0;     ///< 1 or more: coloured
};

/// A named log channel. Its prints go to the debugger output (see
/// setDebugOutput) and, around each message, write the colour markers to
/// standard error; file lines come from logToFile. Fields are unguarded: a
/// channel's setters and stopwatch belong to one thread, its prints may run
/// on any.
class myLogger {
public:
    /// The default channel: "ovwiz", empty tag, enabled, no colour.
    myLogger();
    explicit myLogger(myLoggerSettings settings);

    void setColor(const std::string& colour, int coloured);
    void setName(std::string name) { myName = std::move(name); }
    void setTag(std::string tag) { myTag = std::move(tag); }
    void setEnabled(bool enabled) { myEnabled = enabled; }

    const std::string& name() const { return myName; }
    const std::string& tag() const { return myTag; }
    const std::string& colour() const { return myColour; }
    bool isEnabled() const { return myEnabled; }
    bool isColoured() const { return myColoured; }

    /// Whether print and its coloured forms write anything at the current logLevel.
    bool maySpeak() const;

    void print(const char* format, ...) const ORVANE_PRINTF(2, 3);
    void printBlue(const char* format, ...) const ORVANE_PRINTF(2, 3);
    void printGreen(const char* format, ...) const ORVANE_PRINTF(2, 3);
    void printMagenta(const char* format, ...) const ORVANE_PRINTF(2, 3);
    void printYellow(const char* format, ...) const ORVANE_PRINTF(2, 3);
    void printRed(const char* format, ...) const ORVANE_PRINTF(2, 3);
    void vprint(const char* marker, const char* format, va_list args) const;

    /// Appends a time-stamped line to "<name>.log" in the log folder when enabled.
    void printToFile(const char* format, ...) const ORVANE_PRINTF(2, 3);

    void startStopwatch(std::string label);
    double elapsedSeconds() const;
    double printElapsed(bool toConsole, const std::string& text, bool toFile) const;

    /// The tagged text to the debugger output and the ALL.log copy, without
    /// markers or formatting: what LogChannel uses.
    void speak(std::string_view text) const;

private:
    std::string myName;
    std::string myTag;
    std::string myStopwatchLabel;
    double myStopwatchStart = 0.0;
    bool myEnabled = true;
    std::string myColour;
    bool myColoured = false;
};

/// Program-wide verbosity: 0 silences every channel, below 2 only enabled
/// channels speak, 2 or more every channel speaks and everything is copied
/// into ALL.log. Starts at -1; nothing in the program changes it.
extern std::atomic<int> logLevel;

/// Where debugger output goes. Standard error carries only the channels'
/// colour markers, so the text goes elsewhere: by default to the file named by
/// ORVANE_DEBUG_OUTPUT (appended) when that is set, else nowhere. A sink set
/// here replaces that (tests, or a later console); an empty one restores it.
using DebugOutputSink = std::function<void(std::string_view text)>;
void setDebugOutput(DebugOutputSink sink);
/// Sends text to the debugger output as it stands.
void debugOutput(std::string_view text);

/// Appends "YYYY-MM-DD HH:MM:SS: message" to fileName in the log folder
/// (created with its parents), unless the name was disabled; then the ALL.log
/// copy. One open-write-close per line under logFileMutex; any thread.
void logToFile(const std::string& fileName, const char* format, ...) ORVANE_PRINTF(2, 3);
void vlogToFile(const std::string& fileName, const char* format, va_list args);
void appendAllLog(const std::string& tag, const char* format, va_list args);
std::string getAllLogPath();
/// The log folder with a trailing "/", created when missing.
std::string getLogFolder();
bool isLogFileDisabled(const std::string& fileName);
/// Adds the name to the disabled list (once) and deletes the file.
void disableLogFile(const std::string& fileName);
/// Deletes the log file when it is at least days old.
void deleteOldLogFile(const std::string& fileName, int days);
/// DBLOG.log is written while "LOG.txt" exists in the common data folder.
void checkLogSwitchFile();
bool isDbLogOn();
void dbLog(const char* format, ...) ORVANE_PRINTF(1, 2);

/// The error channel of one area of ours: `const LogChannel kLog{"tiles"};`.
/// Messages go through a myLogger of that name (enabled, default tag) to the
/// debugger output, without the colour markers, so standard error stays quiet.
class LogChannel {
public:
    explicit LogChannel(std::string name);

    void warn(std::string_view text) const;
    /// Logs once and returns the same message as the error value.
    Error fail(Errc code, std::string text) const;

    const myLogger& logger() const { return myLog; }

private:
    myLogger myLog;
};

/// Sees every LogChannel warning and failure (channel name, text), so a test
/// can fail on one it did not expect. Empty: none. Any thread may call it.
using LogObserver = std::function<void(std::string_view channel, std::string_view text)>;
void setLogObserver(LogObserver observer);

} // namespace orvane
