// The calibrator's display profiles: where a run's profile goes, whether it
// is already the display's system profile, and loading display profiles back.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "calibration/run/Calibrator.h"
#include "colour/CalibrationStatus.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "foundation/ApplicationServices.h"
#include "foundation/ThreadCensus.h"
#include "foundation/TimeText.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {
namespace {

// A run's profile path is built from the targets and the display's name, joined to the display's
// local folder or the colour folder, and kept in the destination setting unless a custom path is
// in force. Names from the page go through safeProfileFileName() before they are joined to a
// folder. Reloads run either on the caller's thread or on one of two workers, one for the current
// display and one for all. A worker's own lock guards its start, arguments and end, while the
// reload itself holds the writers' lock; the outcome is published through
// setLoadedProfileStatus().
bool fileExists(const std::string& path)
{
    // With an error code the test answers false for a path it cannot examine, where the other
    // overload would throw.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

bool folderExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

std::string folderForm(std::string folder)
{
    // An empty folder stays empty, since a lone "/" would turn it into the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string fileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

bool endsInBlankDigit(const std::string& name)
{
    const std::size_t n = name.size();
    // "Panel 2" qualifies, "Panel 12" does not, because the character before its last digit is no
    // blank. The cast is needed since isdigit() is undefined for negative char values.
    return n >= 2 && name[n - 2] == ' ' && std::isdigit(static_cast<unsigned char>(name[n - 1]));
}

/// A profile name from the page as one file name of the colour or managed
/// folder; empty when it would name a folder or reach outside it.
std::string safeProfileFileName(const std::string& name)
{
    // The last test catches names made of dots alone, such as "." and "..", and "a.icc" passes all
    // three.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find_first_not_of('.') == std::string::npos) {
        logToFile("calibrator.log", "Refused profile name: %s\n", name.c_str());
        return {};
    }
    return safeFolderName(name);
}

} // namespace

std::string QVLCalibratorPrivate::settingText(const std::string&, const std::string& fallback)
{
    // The key is not looked at: whatever is asked for, the caller gets its own fallback.
    return fallback;
}

std::string QVLCalibratorPrivate::defaultProfileName(const qvlDisplayEntry& entry)
{
    std::string name = entry.displayName;
    // A name that already ends in a blank and a digit is left alone. Otherwise the display's
    // number is added, counted from one, so display 0 gets 1.
    if (!endsInBlankDigit(name)) appendDisplayNumber(name, entry.displayNumber() + 1);
    std::lock_guard lock(mySettingsLock);
    std::string base = profileNameOfTargets(myCalibrationParams, name);
    if (myUseProfileNameText) {
        // The stamp is made once and then reused while the text is not empty. A fresh stamp per
        // call would give each call another path. A time part such as 12:30:05 becomes 12.30.05.
        if (myProfileNameText.empty()) {
            // ":" is no file-name character on every system the profile may travel to.
            myProfileNameText = utcTimeStamp();
            std::replace(myProfileNameText.begin(), myProfileNameText.end(), ':', '.');
        }
        base += "_" + myProfileNameText;
    }
    return base;
}

std::string QVLCalibratorPrivate::profileDestinationPath()
{
    // The destination is a setting the path's computation keeps up to date.
    const auto change = changeSettings();
    {
        std::lock_guard lock(mySettingsLock);
        // A custom path wins outright, before any name is built or folder created.
        if (myCustomDestination && !myDestinationProfilePath.empty()) return myDestinationProfilePath;
    }
    qvlDisplayEntry* entry = currentDisplayEntry();
    if (!entry) return {};
    // defaultProfileName() takes the settings lock itself, so it is called while this method does
    // not hold it.
    const std::string name = defaultProfileName(*entry);
    std::string folder;
    if (profileManager().useLocalProfileFolder) {
        folder = folderForm(profileManager().getProfileFolder(entry->displayNumber()));
        std::error_code error;
        // A failure to create the folder is not reported here; the path is returned all the same.
        std::filesystem::create_directories(folder, error);
    } else {
        // The fallback "?" turns into "?/", and unless a folder of that name exists the colour
        // directory is used.
        folder = folderForm(settingText("/App/LastProfileLocation", "?"));
        if (!folderExists(folder)) folder = colorDirectoryPath();
    }
    // The name is joined directly, so the folder must already end in a separator.
    const std::string candidate = folder + name + ".icc";
    std::lock_guard lock(mySettingsLock);
    // Stored and logged only when it differs, so repeated calls do not fill the log.
    if (candidate != myDestinationProfilePath) {
        myDestinationProfilePath = candidate;
        myLog.print("profile path will be = %s\n", candidate.c_str());
        logToFile("calibrator.log", "The destination profile will be: %s\n", candidate.c_str());
    }
    return myDestinationProfilePath;
}

std::string QVLCalibratorPrivate::customProfileName()
{
    return myCustomProfileName;
}

bool QVLCalibratorPrivate::setCustomProfileName(const std::string& name)
{
    if (!currentDisplaySession()) {
        myLog.print("No selected display currently\n");
        return false;
    }
    const std::string fileName = safeProfileFileName(name);
    if (fileName.empty()) return false;
    const auto change = changeSettings();
    std::lock_guard lock(mySettingsLock);
    // The name is kept as the page gave it, while the path uses the file name derived from it, so
    // the two can differ.
    myCustomProfileName = name;
    myDestinationProfilePath = colorFolderFilePath(fileName);
    // Without this mark the next profileDestinationPath() would replace the path with a computed
    // one.
    myCustomDestination = true;
    return true;
}

bool QVLCalibratorPrivate::setCustomValidationProfileName(const std::string& name)
{
    myLog.print("## setCustomValidationProfileName:%s\n", name.c_str());
    logToFile("debug.log", "## setCustomValidationProfileName:%s\n", name.c_str());
    qvlDisplayEntry* entry = currentDisplayEntry();
    if (!entry || !entry->session()) {
        myLog.print("No selected display currently\n");
        return false;
    }
    const std::string fileName = safeProfileFileName(name);
    if (fileName.empty()) return false;
    std::string path;
    if (profileManager().useLocalProfileFolder) {
        const std::string folder = folderForm(profileManager().getProfileFolder(entry->displayNumber()));
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        path = folder + fileName;
    } else {
        path = colorFolderFilePath(fileName);
    }
    // The setter takes the locks itself, and the run's destination is left as it was.
    setValidationProfilePath(path);
    myLog.print("## full path:%s\n", path.c_str());
    return true;
}

bool QVLCalibratorPrivate::matchingProfileExists()
{
    qvlDisplaySession* session = currentDisplaySession();
    if (!session) {
        myLog.print("no current display\n");
        calibratorErrorText(13);
        return false;
    }
    const std::string destination = profileDestinationPath();
    myLog.print("===Looking for matching profile of name: %s\n", destination.c_str());
    if (!fileExists(destination)) return false;
    myLog.print("===matching profile exists: %s\n", destination.c_str());
    // The system's choice can change outside this program, so it is read again before the
    // comparison.
    session->refreshSystemProfilePath();
    // File names alone are compared, not folders: /a/x.icc and /b/x.icc count as the same profile.
    if (fileNameOf(destination) == fileNameOf(session->systemProfilePath)) return true;
    myLog.print("===BUT the currently set profile does not match: %s\n", session->systemProfilePath.c_str());
    return false;
}

bool QVLCalibratorPrivate::onReloadProfile(bool useMatching)
{
    logToFile("loadProfileTest.log", "Entering onReloadProfile with matching parameters set to:%s\n",
              useMatching ? "true" : "false");
    // Refused before the writers' lock is taken, so a reload requested during a run does not wait
    // for it here.
    if (busy()) return false;
    // The session's plug-in and profile change as a setter changes them
    // (the reload workers come here): under the writers' lock.
    const auto change = changeSettings();
    qvlDisplaySession* session = currentDisplaySession();
    if (!session) {
        calibratorErrorText(13);
        return false;
    }
    logToFile("loadProfileTest.log", "This display is: %s\n\n", session->displayName.c_str());
    if (!onCheckCurrentMonitorConnection(false)) {
        myLog.print("no display connection\n");
        logToFile("loadProfileTest.log", "Leaving onReloadProfile: no valid plugin\n\n");
        return false;
    }
    session->refreshSystemProfilePath();
    // The display's present system profile is the starting choice. The run's destination replaces
    // it if matching is asked for and that file exists.
    std::string path = session->systemProfilePath;
    if (useMatching) {
        const std::string destination = profileDestinationPath();
        if (fileExists(destination))
            path = destination;
        else
            logToFile("loadProfileTest.log",
                      "--the matching profile does not exist, lets load a default display profile\n");
    }
    if (session->setSystemProfile(path, true)) {
        logToFile("viewer.log", "Display profile loaded\n");
        logToFile("loadProfileTest.log", "Leaving onReloadProfile: we have just set and loaded the profile\n\n");
        return true;
    }
    logToFile("loadProfileTest.log", "---we have failed to set the profile, lets try the current system profile\n");
    logToFile("viewer.log", "Display profile loaded\n");
    logToFile("loadProfileTest.log", "Leaving onReloadProfile: we have just set the current system profile\n\n");
    return false;
}

bool QVLCalibratorPrivate::reloadDisplayProfileNow(bool useMatching)
{
    // Works on the calling thread and returns the real outcome, unlike reloadDisplayProfile(),
    // which only starts a worker.
    return onReloadProfile(useMatching);
}

bool QVLCalibratorPrivate::reloadAllDisplayProfilesNow(bool useMatching)
{
    // Each display is made current in turn and the first made current
    // again: no other writer's choice of display comes in between.
    const auto change = changeSettings();
    const std::int32_t remembered = currentDisplayIndex();
    bool all = true;
    for (std::size_t i = 0; i < myDisplays.size(); ++i) {
        (void)markCurrentDisplay(std::int32_t(i));
        // The reload stands before the && so that it still runs after an earlier display has
        // failed; the other way round, one failure would skip the rest.
        all = onReloadProfile(useMatching) && all;
    }
    myLog.print("**seSelected(%d) back from reloadAllDisplayProfiles\n", int(remembered));
    (void)markCurrentDisplay(remembered);
    return all;
}

bool QVLCalibratorPrivate::reloadDisplayProfile(bool useMatching)
{
    // True means that the worker was started, not that a profile was loaded; the outcome arrives
    // later as the profile status.
    return startReloadWorker(myReloadOne, useMatching);
}

bool QVLCalibratorPrivate::reloadAllDisplayProfiles(bool useMatching)
{
    return startReloadWorker(myReloadAll, useMatching);
}

bool QVLCalibratorPrivate::startReloadWorker(ReloadWorker& worker, bool useMatching)
{
    {
        // The busy test, the start and the arguments under one lock: two
        // requests at once start one worker.
        std::lock_guard lock(worker.lock);
        if (worker.running) {
            setLoadedProfileStatus("busy");
            return false;
        }
        if (myStopping) {
            setLoadedProfileStatus("error");
            return false;
        }
        // A finished worker has left the lock for good: joining here cannot wait on it.
        if (worker.joinable) pthread_join(worker.thread, nullptr);
        // Cleared before the new thread is created. If creation fails, no later call tries to join
        // the thread that was just joined.
        worker.joinable = false;
        setLoadedProfileStatus("loading");
        worker.calibrator = this;
        worker.useMatching = useMatching;
        // The worker's address decides the operation, so both kinds share this method and one
        // thread function.
        worker.all = &worker == &myReloadAll;
        if (pthread_create(&worker.thread, nullptr, reloadWorkerThread, &worker) != 0) {
            setLoadedProfileStatus("error");
            return false;
        }
        // Set after the thread exists but still under the lock. The worker needs the same lock to
        // clear the flag, so even a very quick reload cannot have its end overwritten here.
        worker.running = true;
        worker.joinable = true;
    }
    // The pause comes after the lock is released, so the worker can read its arguments and get
    // going meanwhile.
    engineClock().sleepMilliseconds(100);
    return true;
}

void* QVLCalibratorPrivate::reloadWorkerThread(void* argument)
{
    const ThreadCensusMember counted("profile reload");
    auto& worker = *static_cast<ReloadWorker*>(argument);
    bool useMatching = false, all = false;
    QVLCalibratorPrivate* calibrator = nullptr;
    {
        // Waits until startReloadWorker() has left its locked block, by which time the arguments
        // and flags are complete.
        std::lock_guard lock(worker.lock);
        useMatching = worker.useMatching;
        all = worker.all;
        calibrator = worker.calibrator;
    }
    // The reload runs without the worker's lock, so a second request meanwhile is answered "busy"
    // at once and does not block.
    const bool loaded =
        all ? calibrator->reloadAllDisplayProfilesNow(useMatching) : calibrator->onReloadProfile(useMatching);
    // The status and the flag change in one hold, so a new request cannot put "loading" in place
    // before this result is written over it.
    std::lock_guard lock(worker.lock);
    calibrator->setLoadedProfileStatus(loaded ? "loaded" : "error");
    worker.running = false;
    return nullptr;
}

bool QVLCalibratorPrivate::reloadWorkerRunning(int operation)
{
    // Operation 0 asks about the single reload, any other number about the reload of all displays.
    ReloadWorker& worker = operation == 0 ? myReloadOne : myReloadAll;
    std::lock_guard lock(worker.lock);
    return worker.running;
}

void QVLCalibratorPrivate::joinReloadWorkers()
{
    for (ReloadWorker* worker : {&myReloadOne, &myReloadAll}) {
        bool joinable = false;
        pthread_t thread{};
        {
            std::lock_guard lock(worker->lock);
            // The swap takes the right to join under the lock, so two callers cannot join the same
            // thread, which pthreads leaves undefined.
            std::swap(joinable, worker->joinable);
            thread = worker->thread;
        }
        // Joined with the lock released: the worker needs it to record its end, and holding it
        // here would deadlock.
        if (joinable) pthread_join(thread, nullptr);
    }
}

bool QVLCalibratorPrivate::isValidSystemProfile(std::int32_t index)
{
    // An index outside the list, or a display without a session, counts as valid; false is kept
    // for a display whose profile could be looked at and failed.
    if (index < 0 || std::size_t(index) >= myDisplays.size()) return true;
    auto* session = static_cast<qvlDisplaySession*>(myDisplays[std::size_t(index)].session());
    if (!session) return true;
    session->refreshSystemProfilePath();
    if (!fileExists(session->systemProfilePath)) return false;
    return profileHasCalibrationRecord(session->systemProfilePath);
}

bool QVLCalibratorPrivate::profileHasCalibrationRecord(const std::string& profilePath)
{
    pQVLTag tag(profilePath);
    // A profile that cannot be loaded counts as having no record. After that parse() decides, with
    // 0 as its success value.
    if (!tag.load()) return false;
    pQVLRecord record;
    return tag.parse(record) == 0;
}

std::string QVLCalibratorPrivate::defaultOrNamedProfile()
{
    return "use default";
}

} // namespace orvane
