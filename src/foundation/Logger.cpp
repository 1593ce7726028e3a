#include "foundation/Logger.h"
#include "foundation/StreamPrint.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/Mutex.h"
#include "foundation/Path.h"
#include "foundation/StaticInit.h"
#include "foundation/TextConv.h"
#include "foundation/TimerService.h"

namespace orvane {

std::atomic<int> logLevel{-1};

namespace {

std::atomic<bool> dbLogSwitch{false};

// Most lines fit the stack buffer, so they are formatted once.
void appendFormatted(std::string& out, const char* format, va_list args)
{
    char small[512];
    va_list first;
    va_copy(first, args);
    const int size = std::vsnprintf(small, sizeof small, format, first);
    va_end(first);
    if (size <= 0) return;
    if (static_cast<std::size_t>(size) < sizeof small) {
        out.append(small, static_cast<std::size_t>(size));
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(size) + 1, format, args);
}

std::string formatText(const char* format, va_list args)
{
    std::string text;
    appendFormatted(text, format, args);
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

// The log folder and the paths of its files, kept until the data root
// changes: making the folder anew for every line cost four system calls
// more than the line itself. The environment is read for every line, so a
// test (or a new ORVANE_DATA_ROOT) still moves the logs.
struct LogPaths {
    std::mutex lock;
    std::string environment; // programDataStamp() the paths were made under
    std::unordered_map<std::string, std::string> files;
};
LogPaths& logPaths()
{
    static LogPaths* paths = new LogPaths();
    return *paths;
}

// A program with many log names (one per channel, say) would grow the list
// without end.
constexpr std::size_t kKeptLogPaths = 256;

// The folder is made before the lock is taken, so nothing that folder code
// might log can come back for the lock this thread holds.
std::string logFilePath(const std::string& fileName)
{
    LogPaths& paths = logPaths();
    {
        std::lock_guard hold(paths.lock);
        if (isProgramDataStamp(paths.environment)) {
            const auto found = paths.files.find(fileName);
            if (found != paths.files.end()) return found->second;
        }
    }
    const std::string environment = programDataStamp();
    std::string path = joinPath(getLogFolder(), fileName);
    std::lock_guard hold(paths.lock);
    if (paths.environment != environment || paths.files.size() >= kKeptLogPaths) {
        paths.files.clear();
        paths.environment = environment;
    }
    paths.files.emplace(fileName, path);
    return path;
}

// The folder went away under us (a clean-up): the next line makes it again.
void forgetLogPaths()
{
    LogPaths& paths = logPaths();
    std::lock_guard hold(paths.lock);
    paths.files.clear();
}

enum class Appended { yes, noFolder, failed };

// One open-append-close with the whole line in one write, so lines of other
// threads or processes never land inside it.
Appended appendLine(const std::string& path, std::string_view line)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENOENT ? Appended::noFolder : Appended::failed;
    while (!line.empty()) {
        const ssize_t n = ::write(fd, line.data(), line.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        line.remove_prefix(std::size_t(n));
    }
    ::close(fd);
    return Appended::yes;
}

bool isDisabledLocked(const std::string& fileName)
{
    const auto& names = statics::disabledLogFiles();
    return std::find(names.begin(), names.end(), fileName) != names.end();
}

enum class LogLock { none, held, heldAndDisabledChecked };
enum class Logged { written, disabled, failed };

// Appends to the log file `fileName`, making its folder again once when it
// is gone. With a lock, the open-write-close runs under logFileMutex, and
// the disabled list is read there too when asked.
Logged appendToLog(const std::string& fileName, std::string_view line, LogLock lock)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string path = logFilePath(fileName);
        Appended result;
        if (lock == LogLock::none) {
            result = appendLine(path, line);
        } else {
            myMutexLock hold(statics::logFileMutex());
            if (lock == LogLock::heldAndDisabledChecked && isDisabledLocked(fileName)) return Logged::disabled;
            result = appendLine(path, line);
        }
        if (result == Appended::yes) return Logged::written;
        if (result == Appended::failed) break;
        forgetLogPaths();
    }
    return Logged::failed;
}

// The line's time stamp and ": "; the message follows it.
std::string lineStart()
{
    std::string line = currentTimeStamp();
    line.reserve(line.size() + 64);
    line += ": ";
    return line;
}

void toStandardError(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// One time-stamped line; with no file to append to, standard error. Never
// reopen with a truncating mode: that would empty a log we failed to append to.
void writeStampedLine(const std::string& fileName, std::string_view message)
{
    std::string line = lineStart();
    line += message;
    if (appendToLog(fileName, line, LogLock::none) == Logged::failed) toStandardError(line);
}

void appendAllLogText(const std::string& tag, std::string_view message)
{
    if (logLevel.load() < 2) return;
    std::string line = currentTimeStamp();
    line += ":[";
    line += tag;
    line += "] ";
    line += message;
    // The combined copy is dropped, not sent to stderr, when it can't be written.
    (void)appendToLog("ALL.log", line, LogLock::held);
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
    appendAllLogText(myTag, text);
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
    writeStampedLine(fileName, message);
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

void streamPrint(std::FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    if (stream) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
    }
    debugOutput(text);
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
    std::string line = lineStart();
    const std::size_t messageAt = line.size();
    appendFormatted(line, format, args);
    const Logged logged = appendToLog(fileName, line, LogLock::heldAndDisabledChecked);
    if (logged == Logged::disabled) return;
    if (logged == Logged::failed) toStandardError(line);
    appendAllLogText(fileName, std::string_view(line).substr(messageAt));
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
    writeStampedLine("DBLOG.log", message);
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
