// The calibrator's start-up and shutdown, its display list and its plug-in
// lists.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "calibration/engine/CalibratorApi.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/CalibrationTask.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/DisplayParams.h"
#include "calibration/run/RunEngine.h"
#include "devices/booths/BoothSelfCalibration.h"
#include "devices/booths/ViewBooth.h"
#include "devices/drivers/InstrumentDefinitions.h"
#include "devices/instruments/InstrumentPlugins.h"
#include "foundation/NamedLogger.h"
#include "foundation/Path.h"
#include "platform/KeepAwake.h"
#include "plugins/framework/UUPlugin.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/MonitorPlugins.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {
namespace {

// Brings the calibrator up and down: plug-in managers, sensor names, display sessions, and one
// engine for each display. initialize() sets the folders, then loads monitor plug-ins, instruments
// and displays in that order, and enumerateDisplays() ends by opening the engines. An entry in
// myDisplays, its session in mySessions and its engine in myEngines share one index, and entries
// hold plain pointers to sessions, so the lists are rebuilt and cleared together. stopRuns() ends
// work still under way within a time limit, while shutdown() takes everything apart, with users
// going before what they use.
constexpr int kMaxDisplays = 8;

/// The copyright notice the engines write into their profiles (65 characters).
constexpr const char kCopyright[] = "Copyright (c) Orvane Client contributors. All rights reserved....";
// sizeof counts the closing null, hence the minus one; a reworded notice of another length stops
// the build here.
static_assert(sizeof kCopyright - 1 == 65);

/// A folder path with exactly one trailing "/".
std::string folderForm(const std::string& folder, const std::string& name)
{
    // folderForm("/opt/app", "Support") gives "/opt/app/Support/". An empty name just closes the
    // folder with its slash, as is done for the profiles folder; two empty strings give "/".
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// A null plug-in, or one without data, gives an empty name, so the listing loops need no check of
// their own.
std::string listedName(const UUPlugin_Common* plugin)
{
    return plugin && plugin->data ? std::string(plugin->data->uiName) : std::string();
}

// Shorter names are compared whole: "LG" equals only another "LG", and two empty names are equal.
bool firstFourEqual(const std::string& a, const std::string& b) { return a.substr(0, 4) == b.substr(0, 4); }

} // namespace

// Removes one character after a space or underscore: "Alpha 2" becomes "Alpha", while "Alpha 12"
// stays, its last but one character being "1". The removed character need not be a digit, and
// texts of two characters or fewer are left alone.
std::string stripDisplayNumber(const std::string& text)
{
    if (text.size() > 2 && (text[text.size() - 2] == ' ' || text[text.size() - 2] == '_'))
        return text.substr(0, text.size() - 2);
    return text;
}

// ---- start-up and shutdown ---------------------------------------------------

bool QVLCalibratorPrivate::initialize()
{
    myLog.print("initialize\n");
    // The flag pairs this request with the one in shutdown(), so the system is asked once and
    // released once.
    if (!myKeepsAwake) {
        myKeepsAwake = true;
        platform::keepSystemAwake(true);
    }
    myIlluminants.push_back("D50");
    myIlluminants.push_back("D65");
    // Both folders must be set before loadPluginsAndDisplays(), whose plug-in searches read them.
    myInstrumentFolder = folderForm(myResourcesFolder, "Instruments");
    myMonitorFolder = folderForm(myResourcesFolder, "Monitors");
    myLog.print("sensorPath=%s\n", myInstrumentFolder.c_str());
    myLog.print("monitorPath=%s\n", myMonitorFolder.c_str());
    (void)loadPluginsAndDisplays();
    {
        std::lock_guard lock(mySettingsLock);
        // The first listed sensor becomes the selection; drivers are listed before plug-ins, so a
        // driver wins if there is one. With an empty list the field holds a message instead of a
        // plug-in name.
        mySensorParams.pluginName =
            mySensorNames.empty() ? translateText("No sensor plugin available") : mySensorNames.front();
    }
    setDefaultMonitorPlugin();
    myDriver.reset();
    myPlugin = nullptr;
    myDisplaysChanging = false;
    myMeasurementTypeCode = 0;
    // The current display's folder and plug-in, and the first sensor; the answer does not matter.
    (void)onChangedParameters(true, true, true);
    return true;
}

// Passes each session the plug-in name that enumerateDisplayList() stored in its entry. The object
// from changeSettings() is held until the loop is over. A switch that fails does not stop the
// loop, so the remaining displays still get theirs.
void QVLCalibratorPrivate::setDefaultMonitorPlugin()
{
    myLog.print("setDefaultMonitorPlugin\n");
    const auto change = changeSettings();
    for (const qvlDisplayEntry& entry : myDisplays) {
        myLog.print("switchMonitorPlugin in switchMonitorPlugin() to: %s\n", entry.monitorPluginName.c_str());
        if (auto* session = static_cast<qvlDisplaySession*>(entry.session()))
            (void)session->switchMonitorPlugin(entry.monitorPluginName);
    }
}

// Works in two passes: every engine is created and registered under its index first, then each is
// opened with its session's data. The answer of the opening call is not used, so a display whose
// engine did not open does not keep the others from being set up, and the method returns true.
bool QVLCalibratorPrivate::initializeCalibrators()
{
    myLog.print("QVLCalibratorPrivate::initializeCalibrators\n");
    const std::string support = folderForm(myResourcesFolder, "Support");
    const std::string legacy = support + "DDCParams.txt";
    // Only this calibrator's own: an earlier one left behind still drives
    // its engines in a call that has not returned.
    releaseEngines();
    // Two displays give engines 0 and 1; the cap is the same as the loop bound in
    // enumerateDisplayList().
    const std::size_t engines = std::min<std::size_t>(myDisplays.size(), kMaxDisplays);
    for (std::size_t i = 0; i < engines; ++i) {
        myEngines.push_back(std::make_shared<ovCalibrator>(orvane::measurementStatus()));
        setCalibratorEngine(int(i), myEngines.back());
    }
    readDisplayParamsAt(legacy);
    for (std::size_t i = 0; i < engines; ++i) {
        auto* session = static_cast<qvlDisplaySession*>(myDisplays[i].session());
        auto* engine = dynamic_cast<ovCalibrator*>(myEngines[i].get());
        // Skipping leaves the engine in its slot unopened, so the indices of the later displays
        // still match.
        if (!session || !engine) continue;
        qvlEngineOpenRequest request;
        request.displayIndex = session->displayNumber;
        // rect begins with top, then left, not x before y.
        request.top = std::int32_t(session->rect[0]);
        request.left = std::int32_t(session->rect[1]);
        request.copyright = kCopyright;
        request.displayName = session->modelName;
        request.profileDescription = "my profile";
        request.profilePath = support + "ProfDetails.txt";
        request.displayControlFile = support + "DisplayControl.CIE";
        request.ddcControlFile = support + "DisplayControl.DDC";
        request.displayDatabaseFile = legacy;
        request.scale = 1.0f;
        myLog.print("calling QVL_OpenWithDisplay\n");
        (void)openCalibratorEngine(*engine, request);
        // The session gets a plain pointer; myEngines keeps the engine alive. Sessions therefore
        // have to go before the engines, as in shutdown().
        session->engine = engine;
        engine->displayIndex = session->displayNumber;
        engine->profileId = session->displayId;
        (void)engine->setDataFilePaths((support + "DisplayControl.CIE").c_str(), nullptr, nullptr, nullptr);
        // An engine without a name leaves the session's own in place, whereas the serial text is
        // taken over even when empty. The entry's copy of the display name is not updated.
        if (engine->displayName[0]) session->displayName = engine->displayName;
        session->serialText = engine->displaySerial;
        session->refreshSystemProfilePath();
    }
    // No settings store: the integer and boolean readers answer 0 and false.
    setWhiteRepeatInterval(0);
    setUseAverageWhite(false);
    return true;
}

// Runs once; a repeated call returns at once. What the whole process shares, such as the booth,
// the measuring path's sensor and the drivers' list, is reset only by the latest calibrator, while
// an earlier one gives back just its own parts.
void QVLCalibratorPrivate::shutdown()
{
    if (myShutDown) return;
    myShutDown = true;
    // Asked once, so that all the branches in this method agree even if another calibrator is made
    // meanwhile.
    const bool latest = this->latest();
    if (myKeepsAwake) {
        myKeepsAwake = false;
        platform::keepSystemAwake(false);
    }
    // The plug-in keeps our progress function in its own cells: take it back.
    if (myMonitorCallbacks.progressFunctionCell) *myMonitorCallbacks.progressFunctionCell = nullptr;
    if (myMonitorCallbacks.progressContextCell) *myMonitorCallbacks.progressContextCell = nullptr;
    // Forgetting the addresses as well keeps later code from writing into cells that belong to the
    // plug-in.
    myMonitorCallbacks.progressFunctionCell = nullptr;
    myMonitorCallbacks.progressContextCell = nullptr;
    // The booth is the latest calibrator's, whose run may be lighting it
    // (and a hold on it ends a self-calibration under way).
    if (latest) {
        if (const ViewBoothHold booth = holdViewBooth()) booth->setLightLum(0, true);
    }
    // The measuring path keeps plain pointers: this calibrator's instrument
    // goes with it, a later calibrator's stays.
    measurementSensor& path = measurementSensor::instance();
    // Needs both instrument pointers, so it has to come before they are cleared below.
    path.release(myPlugin, myDriver.get());
    if (latest) {
        path.setSensor(nullptr);
        path.setDriver(nullptr);
    }
    myPlugin = nullptr;
    myDriver.reset();
    // The drivers' list is the latest calibrator's; an earlier one's drivers
    // left it as the later one listed its own.
    if (latest) {
        deleteAllInstruments();
    } else {
        for (const std::shared_ptr<instrument>& driver : myDriversListed)
            driver->release();
    }
    myDriversListed.clear();
    myInstrumentManager.reset();
    for (qvlDisplayEntry& entry : myDisplays)
        if (auto* session = static_cast<qvlDisplaySession*>(entry.session())) session->monitorPluginUIName.clear();
    const myLogger terminate = detail::namedLogger("SDK terminate");
    terminate.printRed("calling destroyMeasurementTask()\n");
    // The task goes before the sessions and engines, which a run may be using.
    tearDownTask();
    // A patch made without a task (a set-up that went no further) closes
    // while this calibrator is whole: its close reaches back into it.
    closeColorPatch();
    // Sessions hold plain pointers to engines, so they are destroyed first and none is left
    // pointing at a released engine.
    clearDisplayEntries();
    // The engines drive the plug-ins that go with the managers.
    releaseEngines();
    myMonitorManager.reset();
}

// Passes the index together with this calibrator's own pointer, so that a slot a later calibrator
// has filled can be told apart. Clearing the vector then drops this calibrator's shares; an engine
// shared elsewhere lives until that share ends too.
void QVLCalibratorPrivate::releaseEngines()
{
    for (std::size_t i = 0; i < myEngines.size(); ++i)
        (void)clearCalibratorEngine(int(i), myEngines[i].get());
    myEngines.clear();
}

// Has two routes. The latest calibrator, or one whose task is unfinished or already being torn
// down, goes through destroyMeasurementTask(). Only an earlier calibrator with a finished,
// unclaimed task ends it here.
void QVLCalibratorPrivate::tearDownTask()
{
    std::shared_ptr<ovCalibrateThread> ended;
    if (!latest()) {
        std::lock_guard hold(myTaskLock);
        // A default thread id means that no thread has begun the teardown. Moving the pointer out
        // under the lock claims the task, and exitThread() is then called with the lock released.
        if (myTask && myTask->finished() && myTaskTeardown == std::thread::id()) ended = std::move(myTask);
    }
    if (!ended) {
        destroyMeasurementTask();
        return;
    }
    // Its run() has returned and nothing else tears it down: without its
    // calibrator the release touches nothing of the process's (the path's
    // sensor, the status report); the patch closes with the calibrator.
    ended->calibrator = nullptr;
    ended->exitThread();
}

// Asks all runs to end, waits for at most the bound, and tells whether they did. It may be called
// repeatedly: only the first call sends the cancel, later ones go on waiting. On false the task
// and workers stay in place; teardown and joins happen only on the way to true.
bool QVLCalibratorPrivate::stopRuns(std::chrono::milliseconds bound)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    const auto until = [](Clock::time_point when) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
        // Rounds up, so 0.4 ms left waits 1 ms instead of spinning at 0; a moment already past
        // gives 0, not a negative wait.
        return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    };
    std::shared_ptr<ovCalibrateThread> task;
    bool first = false;
    {
        // Under the task lock: a set-up making its task meanwhile either
        // has it here, or is refused one.
        std::lock_guard hold(myTaskLock);
        // exchange() returns the old value, so just one caller finds false and becomes the first.
        first = !myStopping.exchange(true);
        // The shared copy keeps the task alive for the waits below, after the lock is gone.
        task = myTask;
    }
    if (first) {
        // Kept in a member so that the one-second grace counts from the first request, over
        // repeated calls.
        myStopAsked = Clock::now();
        // A booth calibrating itself measures with this calibrator's
        // instrument, through calls that hold the calibrator.
        stopBoothSelfCalibration();
        // A set-up under way stops at its next step, the task at its next patch.
        requestCancel();
    }
    // The task's own thread cannot wait for itself to finish; it would use up the whole bound, so
    // the task counts as ended for it.
    const bool ownThread = task && task->onOwnThread();
    const auto taskEnded = [&] { return !task || ownThread || task->finished(); };
    if (!taskEnded()) {
        // As destroyMeasurementTask does: the task sees the cancel at its
        // next step, its device calls at once; only one still stuck has the
        // patch closed under it. That flag is the process's, and a later
        // calibrator's run reads it.
        const auto stuck = myStopAsked + std::chrono::seconds(1);
        // With a bound of 3000 ms, a first call waits up to 1000 ms, closes the patch if the task
        // is still stuck, then waits out the rest. With 200 ms the grace has not passed and the
        // patch stays open; a call made after the full second can close it. myReadingCancelled
        // keeps this from happening twice.
        if (!task->waitUntilFinished(until(std::min(deadline, stuck))) && !myReadingCancelled && latest() &&
            Clock::now() >= stuck) {
            myReadingCancelled = true;
            setPatchClosing(true);
            cancelRun();
        }
        (void)task->waitUntilFinished(until(deadline));
    }
    // The workers tell nobody as they end: they are looked at until the bound.
    const auto workersRunning = [this] {
        return connectionCheckActive() || reloadWorkerRunning(0) || reloadWorkerRunning(1);
    };
    // A bound of zero skips the loop, as the deadline has already passed.
    while (workersRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::string running;
    const auto add = [&running](const char* what) {
        running += (running.empty() ? "" : ", ") + std::string(what);
    };
    if (!taskEnded()) add("the calibration task");
    if (connectionCheckActive()) add("the display connection check");
    if (reloadWorkerRunning(0) || reloadWorkerRunning(1)) add("a profile reload");
    if (!running.empty()) {
        // A zero bound is a mere look at the state, so still running is no event worth logging.
        if (bound.count() > 0)
            detail::namedLogger("SDK terminate")
                .printRed("the calibrator's runs have not ended after %lld ms: %s still running\n",
                          static_cast<long long>(bound.count()), running.c_str());
        return false;
    }
    tearDownTask();
    // The joins come only after the workers were seen idle, so they do not wait for work in
    // progress.
    joinCheckWorker();
    joinReloadWorkers();
    return true;
}

// ---- displays ----------------------------------------------------------------

bool QVLCalibratorPrivate::enumerateDisplayList(std::vector<std::unique_ptr<qvlDisplaySession>>& sessions, bool fill)
{
    // Probes display numbers from 0 until monitorCaps() answers non-zero or the limit is reached.
    // With fill set it also appends to myDisplays and may set myEqualNames; without it only the
    // passed list grows, which lets onDisplaysChanged() compare before replacing anything.
    std::string previous;
    for (int i = 0; i < kMaxDisplays; ++i) {
        // The list size serves as the session's index and equals i, because both callers pass an
        // empty list.
        auto session = std::make_unique<qvlDisplaySession>(std::int32_t(sessions.size()));
        session->displayNumber = std::int32_t(sessions.size());
        session->host = &myHost;
        session->controlFolder = folderForm(myResourcesFolder, "Support");
        session->dataFolder = myDataFolder;
        session->profilesFolder = folderForm(myProfilesFolder, "");
        session->labProfilePath = session->profilesFolder + "QVL Lab.icm";
        session->defaultProfilePath = session->profilesFolder + "DefaultDisplayProfile.icm";
        if (session->monitorCaps(i) != 0) break;
        if (fill) {
            myLog.print("DISPLAY:%s\n", session->displayName.c_str());
            if (i > 0) {
                myLog.print("COMPARING:'%s','%s' to determine if we have a dual display setup with equal names\n",
                            previous.substr(0, 4).c_str(), session->displayName.substr(0, 4).c_str());
                // previous is set only for display 0, so each later display is compared with the
                // first one. Four characters decide: "Wide 24" and "Wide 27" count as equal names.
                if (firstFourEqual(previous, session->displayName)) {
                    myLog.print("EQUAL\n");
                    myEqualNames = true;
                }
            } else {
                previous = session->displayName;
            }
        }
        // The display list numbers every name: an unnamed display is "Legacy Display <n>".
        if (!myLegacyDisplayName.empty() && stripDisplayNumber(session->displayName) == "Legacy Display")
            session->displayName = myLegacyDisplayName;
        session->readDisplayParams();
        session->modelName = stripMonitorMaker(session->modelName);
        session->displayName = stripMonitorMaker(session->displayName);
        if (fill) {
            (void)session->setHistoryFolder(myHistoryFolder);
            qvlDisplayEntry entry;
            entry.uiName = session->modelName;
            entry.displayName = session->displayName;
            entry.brand = session->brand;
            entry.monitorPluginName = defaultMonitorPluginName();
            // Moving the unique_ptr into the list below does not move the session itself, so this
            // plain pointer stays good until the list is cleared.
            entry.displaySession = session.get();
            myLog.print("Display found: uiname=%s, name=%s, fname=%s\n", entry.uiName.c_str(),
                        entry.displayName.c_str(), session->displayName.c_str());
            // Taken only for the append, since currentDisplayIndex() walks myDisplays under the
            // same lock.
            std::lock_guard lock(mySettingsLock);
            myDisplays.push_back(entry);
        }
        sessions.push_back(std::move(session));
    }
    return true;
}

// Rebuilds everything from scratch. Old entries are cleared before the search because
// enumerateDisplayList() appends, and the engines come last because they are made from the
// finished list. Display 0 is marked current each time, whatever was selected before.
std::int32_t QVLCalibratorPrivate::enumerateDisplays()
{
    myLog.print("Enumerating displays....\n");
    myEqualNames = false;
    mySharedBaseName = false;
    readDisplayParamsAt(folderForm(myResourcesFolder, "Support") + "DDCParams.txt");
    myLog.print("parsed....\n");
    clearDisplayEntries();
    (void)enumerateDisplayList(mySessions, true);
    myLog.print("**seSelected(0) from enumerateDisplays\n");
    markCurrentDisplay(0);
    return initializeCalibrators();
}

// Pointers, entries and sessions go under one lock, so a reader holding it never finds an entry
// whose session has been destroyed.
void QVLCalibratorPrivate::clearDisplayEntries()
{
    std::lock_guard lock(mySettingsLock);
    for (qvlDisplayEntry& entry : myDisplays) entry.displaySession = nullptr;
    myDisplays.clear();
    mySessions.clear();
}

// Answers true only when the list was found different and rebuilt. False can also mean that
// nothing was checked, because a check, a set-up or a task was under way. A display exchanged for
// one with the same model name at the same position goes unnoticed.
bool QVLCalibratorPrivate::onDisplaysChanged()
{
    if (myDisplaysChanging) return false;
    // Sessions and engines in use by a set-up or a run must not go.
    if (mySetupStep != 0 || hasTask()) return false;
    myDisplaysChanging = true;
    std::vector<std::unique_ptr<qvlDisplaySession>> found;
    (void)enumerateDisplayList(found, false);
    // The new names are made as the entries' were (maker word removed alike).
    bool changed = found.size() != myDisplays.size();
    // Testing !changed first means that the elements are compared only when both lists have the
    // same length, so neither index can run past its end.
    for (std::size_t i = 0; !changed && i < found.size(); ++i) changed = found[i]->modelName != myDisplays[i].uiName;
    if (changed) {
        myLog.print("displays configuration has changed, lets enumerate the displays again...\n");
        if (!enumerateDisplays()) myLog.print("error enumerating displays...\n");
    }
    myDisplaysChanging = false;
    return changed;
}

// Positions in the answer match those in myDisplays, so they can serve as display indices; the
// filtered list of benqDisplayNames() needs its indices argument for that.
std::vector<std::string> QVLCalibratorPrivate::displays(bool useDisplayNames)
{
    std::vector<std::string> names;
    for (const qvlDisplayEntry& entry : myDisplays) {
        const auto* session = static_cast<const qvlDisplaySession*>(entry.session());
        names.push_back(useDisplayNames ? session->displayName : session->modelName);
    }
    return names;
}

// Lists the displays of one brand and also refreshes mySharedBaseName. Uniqueness is judged over
// all displays, not just the listed ones: models "Alpha 1" and "Alpha 2" keep their numbers, while
// "Alpha 1" and "Beta 2" are listed as "Alpha" and "Beta".
std::vector<std::string> QVLCalibratorPrivate::benqDisplayNames(bool useDisplayNames, std::vector<std::int32_t>* indices)
{
    bool allUnique = true;
    for (std::size_t i = 0; i < myDisplays.size(); ++i)
        for (std::size_t j = i + 1; j < myDisplays.size(); ++j)
            if (stripDisplayNumber(static_cast<qvlDisplaySession*>(myDisplays[i].session())->modelName) ==
                stripDisplayNumber(static_cast<qvlDisplaySession*>(myDisplays[j].session())->modelName))
                allUnique = false;
    mySharedBaseName = !allUnique;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < myDisplays.size(); ++i) {
        const qvlDisplayEntry& entry = myDisplays[i];
        const auto* session = static_cast<const qvlDisplaySession*>(entry.session());
        myLog.print("display: %s,%s,%s, Brand=%s\n", session->displayName.c_str(), session->displayName.c_str(),
                    entry.uiName.c_str(), entry.brand.c_str());
        // enumerateDisplayList() strips the maker from the name, so the brand is asked as well.
        // The comparison is case-sensitive.
        if (session->displayName.substr(0, 4) != "BenQ" && entry.brand != "BenQ") continue;
        if (useDisplayNames) names.push_back(session->displayName);
        else names.push_back(allUnique ? stripDisplayNumber(session->modelName) : session->modelName);
        // Stores the position in myDisplays, not in the answer: matches at 0 and 2 append 0 and 2.
        // The vector is not emptied first.
        if (indices) indices->push_back(std::int32_t(i));
    }
    return names;
}

// Translates a position in the filtered list into one in myDisplays. With matches at 0 and 2, n =
// 1 gives 2. An n out of range gives the number of displays, one past the last, not -1, so callers
// have to compare with the size.
std::int32_t QVLCalibratorPrivate::benqDisplayIndex(std::int32_t n)
{
    std::vector<std::int32_t> positions;
    (void)benqDisplayNames(true, &positions);
    if (n >= 0 && std::size_t(n) < positions.size()) return positions[std::size_t(n)];
    return std::int32_t(myDisplays.size());
}

bool QVLCalibratorPrivate::isMultiBenQDisplays()
{
    return benqDisplayNames(true, nullptr).size() > 1;
}

// Reflects the latest benqDisplayNames() call; enumerateDisplays() resets it to false until the
// names are asked for again.
bool QVLCalibratorPrivate::hasSharedDisplayBaseName()
{
    return mySharedBaseName;
}

std::vector<std::string> QVLCalibratorPrivate::displayTitles()
{
    std::vector<std::string> titles;
    for (const qvlDisplayEntry& entry : myDisplays) {
        const auto* session = static_cast<const qvlDisplaySession*>(entry.session());
        titles.push_back(session->brand + " " + session->modelName);
    }
    return titles;
}

std::vector<DisplayRect> QVLCalibratorPrivate::getDisplayRect()
{
    std::vector<DisplayRect> rects;
    for (const qvlDisplayEntry& entry : myDisplays) {
        const qvlDisplay* s = entry.session();
        rects.push_back(DisplayRect{s->rect[0], s->rect[1], s->rect[2], s->rect[3]});
    }
    return rects;
}

std::string QVLCalibratorPrivate::currentDisplayName()
{
    std::lock_guard lock(mySettingsLock);
    return myCurrentDisplayName;
}

// Gives -1 when no entry is marked current. The lock ends with the call, so the index holds only
// until the list is rebuilt.
std::int32_t QVLCalibratorPrivate::currentDisplayIndex()
{
    std::lock_guard lock(mySettingsLock);
    for (std::size_t i = 0; i < myDisplays.size(); ++i)
        if (myDisplays[i].current) return std::int32_t(i);
    return -1;
}

// Points into the myDisplays vector, so it must not be kept across enumerateDisplays() or
// clearDisplayEntries().
qvlDisplayEntry* QVLCalibratorPrivate::currentDisplayEntry()
{
    const std::int32_t index = currentDisplayIndex();
    return index < 0 ? nullptr : &myDisplays[std::size_t(index)];
}

qvlDisplayEntry* QVLCalibratorPrivate::displayParameters()
{
    return currentDisplayEntry();
}

// Null in two cases: no display is current, or the current entry has no session.
qvlDisplaySession* QVLCalibratorPrivate::currentDisplaySession()
{
    qvlDisplayEntry* entry = currentDisplayEntry();
    return entry ? static_cast<qvlDisplaySession*>(entry->session()) : nullptr;
}



std::string QVLCalibratorPrivate::currentDisplaySystemProfileName(std::int32_t index)
{
    if (index < 0 || std::size_t(index) >= myDisplays.size() || !myDisplays[std::size_t(index)].session()) return {};
    auto* session = static_cast<qvlDisplaySession*>(myDisplays[std::size_t(index)].session());
    // The path is looked up afresh so that a profile changed since the last call shows; a path
    // that is no file gives an empty name.
    session->refreshSystemProfilePath();
    const myPath path(session->systemProfilePath);
    return path.isFile() ? path.fileName() : std::string();
}

std::string QVLCalibratorPrivate::defaultMonitorPluginName() const
{
    return myDefaultMonitorPluginName.empty() ? std::string("Generic LCD Monitor") : myDefaultMonitorPluginName;
}

// ---- plug-in lists -----------------------------------------------------------

std::int32_t QVLCalibratorPrivate::enumerateMonitorPlugins()
{
    // The manager is made once per calibrator; later calls keep it and the names already listed.
    if (myMonitorManager) return true;
    myMonitorPluginNames.clear();
    myLegacyDisplayName.clear();
    UUPluginMonitor prototype;
    myMonitorManager = std::make_unique<UUPluginMgr>();
    myMonitorManager->setTraceFlag(0);
    myMonitorManager->setHostCallback(acceptMonitorPlugin);
    myMonitorManager->setAppCode("*CEYD*");
    // Sessions receive a pointer to myHost, so the manager has to be in it before the displays are
    // enumerated.
    myHost.monitorManager = myMonitorManager.get();
    // Only the low 16 bits of the answer count as the error code.
    if (std::int16_t(myMonitorManager->loadBundles(myMonitorFolder.c_str(), &prototype)) != 0) return false;
    // pluginAt() ends the loop by answering null past the last plug-in.
    for (std::int32_t i = 0; UUPlugin_Common* plugin = myMonitorManager->pluginAt(i); ++i) {
        myLog.print("monitor plugin found: %s\n", listedName(plugin).c_str());
        myMonitorPluginNames.push_back(listedName(plugin));
    }
    return true;
}

// Fills one list from two sources, drivers first and bundle plug-ins after them; initialize()
// relies on that order when it picks the first. myDriversListed remembers the drivers so that
// shutdown() can release this calibrator's own.
std::int32_t QVLCalibratorPrivate::enumerateInstrumentPlugins()
{
    mySensorNames.clear();
    myDriversListed = enumerateSupportedInstruments(myInstrumentFolder);
    for (const std::shared_ptr<instrument>& driver : myDriversListed)
        mySensorNames.push_back(driver->uiName());
    if (myInstrumentManager) return true;
    myInstrumentManager = std::make_unique<UUPluginMgr>();
    myInstrumentManager->setTraceFlag(0);
    myInstrumentManager->setHostCallback(acceptInstrumentPlugin);
    myInstrumentManager->setAppCode("*CEYD*");
    if (std::int16_t(myInstrumentManager->loadInstrumentBundles(myInstrumentFolder.c_str())) != 0) return false;
    for (std::int32_t i = 0; UUPlugin_Common* plugin = myInstrumentManager->pluginAt(i); ++i)
        mySensorNames.push_back(listedName(plugin));
    return true;
}

// Each step runs whatever the previous one answered, and the results are combined only at the end,
// so a failed plug-in load still leaves a display list.
bool QVLCalibratorPrivate::loadPluginsAndDisplays()
{
    const bool monitors = enumerateMonitorPlugins();
    const bool instruments = enumerateInstrumentPlugins();
    const bool found = enumerateDisplays();
    myViewBoothNames = viewboothNames();
    return monitors && instruments && found;
}

std::vector<std::string> QVLCalibratorPrivate::displayPlugins()
{
    return myMonitorPluginNames;
}

std::vector<std::string> QVLCalibratorPrivate::viewBoothNames()
{
    return myViewBoothNames;
}

std::vector<std::string> QVLCalibratorPrivate::sensorPlugins()
{
    return mySensorNames;
}

std::vector<std::string> QVLCalibratorPrivate::illuminants()
{
    return myIlluminants;
}

// ---- the entry points' maker -------------------------------------------------

void installCalibratorCreator()
{
    // The lambda captures nothing and hands the calibrator over as its entry type, so the caller
    // needs no knowledge of the class. This has to run before a calibrator is asked for; note that
    // the constructor takes the path first.
    setCalibratorCreator([](const std::shared_ptr<qvlViewerInstance>& instance, const std::string& path) {
        return std::unique_ptr<QVLCalibratorEntry>(std::make_unique<QVLCalibratorPrivate>(path, instance));
    });
}

} // namespace orvane
