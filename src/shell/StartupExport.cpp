/*
 * Brings up the native side once per process run and keeps the persistent logs split by day and
 * month. The exported entry point returns early when a viewer instance is current; otherwise it
 * creates one, hands the resources folder to the calibrator and, if a calibrator then exists,
 * opens the day in four logs. A log's modification time is the only record of when it was last
 * used, so it decides both whether a header is due and whether the old content moves to a monthly
 * file. The splash fade runs apart from this on one shared thread, whose handle is touched under a
 * mutex.
 */
#include "shell/StartupExport.h"

#include <sys/stat.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "colour/ProfileManager.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "foundation/ThreadCensus.h"
#include "shell/ViewerInstance.h"
#include "shell/detail/ShellText.h"

namespace orvane {

namespace {

// Guards the thread handle, not the fade: it is held across the join, so a second start or a join
// blocks its caller until the running fade ends.
std::mutex theSplashMutex;
// Never destroyed: a fade still running at exit must not end the program.
std::thread& splashThread()
{
    static std::thread* thread = new std::thread;
    return *thread;
}

// Local date of a time stamp.
struct Date {
    int year = 0, month = 0, day = 0;
    // The defaulted comparison goes through the members in declaration order, so year must stay
    // before month and month before day: 2026-01-31 sorts before 2026-02-01.
    auto operator<=>(const Date&) const = default;
};

Date dateOf(const std::tm& t) { return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}; }

// Appends the whole old file to the rotated one (which a clock set back could
// have made already), and deletes the old file only once that has worked.
bool moveLogAside(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::app);
    if (!out) return false;
    // Inserting an empty buffer sets the fail bit, so an empty log returns false below and stays
    // where it is.
    out << in.rdbuf();
    // Pushes buffered bytes out now, so that a write failure shows in the check before the old
    // file is deleted.
    out.flush();
    if (!out) return false;
    out.close();
    in.close();
    return std::remove(from.c_str()) == 0;
}

// Compares year and month only once the day is known to be past: a log from 3 March stays in place
// on 5 March, but moves aside on 1 April. If the move fails, the old content simply stays and the
// new header follows it.
void rotateLogIfOld(const std::string& path, const std::string& fileName, const std::tm& now)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    std::tm written{};
    const std::time_t stamp = info.st_mtime;
    localtime_r(&stamp, &written);
    const Date was = dateOf(written);
    const Date today = dateOf(now);
    if (was >= today) return;
    // The year counts too: a December log moves aside in January, and last
    // year's file of a month is never overwritten by this year's.
    if (std::pair(was.year, was.month) < std::pair(today.year, today.month)) {
        const std::string rotated = joinPath(myPath(path).folder, rotatedLogName(fileName, was.year, was.month));
        if (lowerAscii(rotated) != lowerAscii(path)) moveLogAside(path, rotated);
    }
}

} // namespace

std::string monthAbbreviation(int month)
{
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    // Also keeps the array index in range: 0 and 13 both end here.
    if (month < 1 || month > 12) return "ukn";
    return names[month - 1];
}

std::string rotatedLogName(const std::string& fileName, int year, int month)
{
    const myPath name(fileName);
    std::string rotated = name.baseName();
    rotated += '-';
    rotated += std::to_string(year);
    rotated += '-';
    rotated += monthAbbreviation(month);
    rotated += name.extension();
    return rotated;
}

// The month in `now` counts from 0, hence the + 1: tm_mon 2 gives "mar".
std::string sessionLogHeader(const std::tm& now)
{
    const std::string rule(59, '-');
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:%02dZ", now.tm_hour, now.tm_min, now.tm_sec);
    std::string header = "\n\n";
    header += rule;
    header += "\n\n ";
    header += monthAbbreviation(now.tm_mon + 1);
    header += ' ';
    header += std::to_string(now.tm_mday);
    header += ", ";
    header += time;
    header += "\n\n";
    header += rule;
    header += '\n';
    return header;
}

// The time stamp has to be read before anything is logged, because the write renews it. A file
// touched today, or dated in the future, gets no header; a missing file gets one straight away.
void writeSessionLogHeaderAt(const std::string& fileName, const std::tm& now)
{
    const std::string path = joinPath(getLogFolder(), fileName);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        std::tm written{};
        const std::time_t stamp = info.st_mtime;
        localtime_r(&stamp, &written);
        if (dateOf(written) >= dateOf(now)) return;
        rotateLogIfOld(path, fileName, now);
    } else if (errno != ENOENT) {
        return;   // there is a file, but its status cannot be read
    }
    logToFile(fileName, "%s\n", sessionLogHeader(now).c_str());
}

void writeSessionLogHeader(const std::string& fileName)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    writeSessionLogHeaderAt(fileName, local);
}

int splashThreadMain()
{
    // One copy of the services serves the whole fade, which takes at least 2000 + 255 * 2 = 2510
    // ms.
    const ViewerServices services = viewerServices();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    // Stops at 1; the hide call after the loop takes the window away.
    for (int alpha = 255; alpha >= 1; --alpha) {
        if (services.splashSet) services.splashSet(alpha);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (services.splashHide) services.splashHide();
    return 0;
}

void startSplashThread()
{
    std::lock_guard lock(theSplashMutex);
    // One fade at a time: a second showSplash waits for the first to end.
    if (splashThread().joinable()) splashThread().join();
    // Assigning to a std::thread that is still joinable would terminate the program, so the join
    // above has to come first.
    splashThread() = std::thread([] {
        const ThreadCensusMember counted("splash");
        splashThreadMain();
    });
}

void joinSplashThread()
{
    std::lock_guard lock(theSplashMutex);
    // After a join the handle is no longer joinable, so repeated calls return at once.
    if (splashThread().joinable()) splashThread().join();
}

std::string getProductCacheFolder() { return getProgramDataPath("Orvane/Cache", false); }

} // namespace orvane

bool create(const char* folder)
{
    using namespace orvane;
    if (getCurrentViewerInstance()) return true;
    const ViewerInstancePtr splash = createViewerInstance("Splash");
    setWebServiceViewerInstance(getCurrentViewerInstance());
    const SessionModelServices session = sessionModelServices();
    if (session.forgetDefaultServerPrefs) session.forgetDefaultServerPrefs();
    // A null folder counts as an empty one, since building a std::string from null is undefined.
    const std::string resources = std::string(folder ? folder : "") + "/Resources";
    setAppResourcesFolder(resources);
    const CalibratorServices calibrator = calibratorServices();
    if (calibrator.create) calibrator.create(splash, resources, "");
    // Asked only after the create call, so it tells whether that call left a calibrator behind.
    if (calibrator.exists && calibrator.exists()) {
        profileManager().useLocalProfileFolder = false;
        viewerModeSwitches().updateProfileRecord = true;
        for (const char* name : {"font.log", "calibrator.log", "calibrator2.log", "IE.log", "loadProfileTest.log",
                                 "server.log", "viewer.log", "viewer2.log", "errors.log"})
            disableLogFile(name);
        for (const char* name : {"Tarnello.log", "QA.log", "BenQ.log", "Debug.log"}) writeSessionLogHeader(name);
    }
    return true;
}
