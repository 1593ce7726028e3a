#include "foundation/Logger.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/Mutex.h"
#include "foundation/Path.h"
#include "foundation/StaticInit.h"
#include "foundation/TextConv.h"
#include "platform/TimerService.h"

namespace orvane {

std::atomic<int> logLevel{-1};

namespace {

std::atomic<bool> dbLogSwitch{false};

std::string formatText(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

double nowSeconds()
{
    return platform::tickMilliseconds() / 1000.0;
}

// Sinks live as long as the program: a static object's destructor may log.
struct DebugSinks {
    std::mutex lock;
    DebugOutputSink debug;
    LogObserver observer;
};
DebugSinks& sinks()
{
    static DebugSinks* s = new DebugSinks();
    return *s;
}

void writeDebugFile(std::string_view text)
{
    const char* target = std::getenv("ORVANE_DEBUG_OUTPUT");
    if (!target || !*target) return;
    if (FILE* f = std::fopen(target, "a")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// The folder is made before the lock is taken, so nothing that folder code
// might log can come back for the lock this thread holds.
std::string logFilePath(const std::string& fileName)
{
    return joinPath(getLogFolder(), fileName);
}

// One time-stamped line; with no file to append to, standard error. Never
// reopen with a truncating mode: that would empty a log we failed to append to.
void writeStampedLine(const std::string& path, const std::string& message)
{
    FILE* file = std::fopen(path.c_str(), "a");
    FILE* out = file ? file : stderr;
    std::fprintf(out, "%s: ", currentTimeStamp().c_str());
    std::fwrite(message.data(), 1, message.size(), out);
    if (file)
        std::fclose(file);
    else
        std::fflush(stderr);
}

void appendAllLogText(const std::string& tag, const std::string& message)
{
    if (logLevel.load() < 2) return;
    const std::string path = getAllLogPath();
    myMutexLock hold(statics::logFileMutex());
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return; // the combined copy is dropped, not sent to stderr
    std::fprintf(file, "%s:[%s] ", currentTimeStamp().c_str(), tag.c_str());
    std::fwrite(message.data(), 1, message.size(), file);
    std::fclose(file);
}

bool isDisabledLocked(const std::string& fileName)
{
    const auto& names = statics::disabledLogFiles();
    return std::find(names.begin(), names.end(), fileName) != names.end();
}

// The birth time where the file system records one, else the last change.
bool creationTime(const std::string& path, std::time_t& created)
{
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return false;
    created = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    return true;
}

} // namespace

// --- channel ---------------------------------------------------------------

myLogger::myLogger() : myName("ovwiz") {}

myLogger::myLogger(myLoggerSettings settings)
    : myName(std::move(settings.name)),
      myTag(settings.tag.empty() ? myName + "-->" : std::move(settings.tag)),
      myEnabled(settings.enabled),
      myColour(std::move(settings.colour)),
      myColoured(settings.coloured >= 1)
{
}

void myLogger::setColor(const std::string& colour, int coloured)
{
    myColour = colour.empty() ? "black" : colour;
    myColoured = coloured >= 1;
}

bool myLogger::maySpeak() const
{
    const int level = logLevel.load();
    if (level == 0) return false;
    if (level < 2 && !myEnabled) return false;
    return true;
}

void myLogger::speak(std::string_view text) const
{
    std::string line;
    line.reserve(myTag.size() + text.size());
    line.append(myTag).append(text);
    debugOutput(line);
    appendAllLogText(myTag, std::string(text));
}

void myLogger::vprint(const char* marker, const char* format, va_list args) const
{
    if (!maySpeak()) return;
    if (marker) std::fputs(marker, stderr);
    speak(formatText(format, args));
    std::fputs("$e[0;30m", stderr);
}

#define ORVANE_PRINT_WITH(marker)          \
    va_list args;                          \
    va_start(args, format);                \
    vprint(marker, format, args);          \
    va_end(args)

void myLogger::print(const char* format, ...) const
{
    ORVANE_PRINT_WITH(nullptr);
}
void myLogger::printBlue(const char* format, ...) const
{
    ORVANE_PRINT_WITH("$e[1;34m");
}
void myLogger::printGreen(const char* format, ...) const
{
    ORVANE_PRINT_WITH("$e[1;32m");
}
void myLogger::printMagenta(const char* format, ...) const
{
    ORVANE_PRINT_WITH("$e[1;35m");
}
void myLogger::printYellow(const char* format, ...) const
{
    ORVANE_PRINT_WITH("$e[1;33m");
}
void myLogger::printRed(const char* format, ...) const
{
    ORVANE_PRINT_WITH("$e[1;31m");
}

#undef ORVANE_PRINT_WITH

void myLogger::printToFile(const char* format, ...) const
{
    if (!myEnabled) return;
    va_list args;
    va_start(args, format);
    const std::string message = formatText(format, args);
    va_end(args);
    const std::string fileName = myName + ".log";
    writeStampedLine(logFilePath(fileName), message);
    appendAllLogText(fileName, message);
}

void myLogger::startStopwatch(std::string label)
{
    myStopwatchLabel = std::move(label);
    myStopwatchStart = nowSeconds();
}

double myLogger::elapsedSeconds() const
{
    return nowSeconds() - myStopwatchStart;
}

double myLogger::printElapsed(bool toConsole, const std::string& text, bool toFile) const
{
    const std::string composed = myStopwatchLabel + text;
    if (toConsole) print("%s=%f seconds\n", composed.c_str(), elapsedSeconds());
    if (toFile) printToFile("%s=%f seconds\n", composed.c_str(), elapsedSeconds());
    return elapsedSeconds();
}

// --- debugger output -------------------------------------------------------

void setDebugOutput(DebugOutputSink sink)
{
    std::lock_guard hold(sinks().lock);
    sinks().debug = std::move(sink);
}

void debugOutput(std::string_view text)
{
    DebugOutputSink sink;
    {
        std::lock_guard hold(sinks().lock);
        sink = sinks().debug;
    }
    if (sink)
        sink(text);
    else
        writeDebugFile(text);
}

// --- log files -------------------------------------------------------------

std::string getLogFolder()
{
    const std::string folder = normalizeFolderPath(getProgramDataPath("OV/logs", false));
    createFolderTree(folder.c_str(), false);
    return folder;
}

std::string getAllLogPath()
{
    return joinPath(getLogFolder(), "ALL.log");
}

void vlogToFile(const std::string& fileName, const char* format, va_list args)
{
    const std::string path = logFilePath(fileName);
    std::string message;
    {
        myMutexLock hold(statics::logFileMutex());
        if (isDisabledLocked(fileName)) return;
        message = formatText(format, args);
        writeStampedLine(path, message);
    }
    appendAllLogText(fileName, message);
}

void logToFile(const std::string& fileName, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogToFile(fileName, format, args);
    va_end(args);
}

void appendAllLog(const std::string& tag, const char* format, va_list args)
{
    if (logLevel.load() < 2) return;
    appendAllLogText(tag, formatText(format, args));
}

bool isLogFileDisabled(const std::string& fileName)
{
    myMutexLock hold(statics::logFileMutex());
    return isDisabledLocked(fileName);
}

void disableLogFile(const std::string& fileName)
{
    {
        myMutexLock hold(statics::logFileMutex());
        if (isDisabledLocked(fileName)) return;
        statics::disabledLogFiles().push_back(fileName);
    }
    deleteOldLogFile(fileName, 0);
}

void deleteOldLogFile(const std::string& fileName, int days)
{
    const std::string path = joinPath(getLogFolder(), fileName);
    std::time_t created = 0;
    if (!creationTime(path, created)) return;
    // time() reads the coarse clock, which can lag a fresh file's fine-grained
    // time stamp by a tick; the fine clock never does.
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const long long age = now - static_cast<long long>(created);
    if (age >= static_cast<long long>(days) * 86400) std::remove(path.c_str());
}

void checkLogSwitchFile()
{
    dbLogSwitch = myPath(joinPath(getProgramDataPath(), "LOG.txt")).isFile();
}

bool isDbLogOn()
{
    return dbLogSwitch.load();
}

void dbLog(const char* format, ...)
{
    if (!dbLogSwitch.load()) return;
    va_list args;
    va_start(args, format);
    const std::string message = formatText(format, args);
    va_end(args);
    writeStampedLine(logFilePath("DBLOG.log"), message);
}

// --- error channel ---------------------------------------------------------

LogChannel::LogChannel(std::string name) : myLog(myLoggerSettings{std::move(name), {}, true, {}, 0}) {}

void LogChannel::warn(std::string_view text) const
{
    LogObserver observer;
    {
        std::lock_guard hold(sinks().lock);
        observer = sinks().observer;
    }
    if (observer) observer(myLog.name(), text);
    if (!myLog.maySpeak()) return;
    std::string line(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    myLog.speak(line);
}

Error LogChannel::fail(Errc code, std::string text) const
{
    warn(text);
    return Error{code, std::move(text)};
}

void setLogObserver(LogObserver observer)
{
    std::lock_guard hold(sinks().lock);
    sinks().observer = std::move(observer);
}

} // namespace orvane
