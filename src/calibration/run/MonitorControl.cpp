// The monitor side of the calibrator's connections: the check of the
// current display's monitor plug-in (also on a worker), automatic detection
// of a display's plug-in, what changed display parameters set off, and the
// resets of connections and display tables.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/DisplayParams.h"
#include "foundation/Path.h"
#include "foundation/ThreadCensus.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {
namespace {

UUPluginMonitor* monitorOf(UUPlugin_Common* proxy)
{
    return proxy && proxy->data ? dynamic_cast<UUPluginMonitor*>(proxy->data->implementationObject) : nullptr;
}

qvlDisplaySession* sessionOf(const qvlDisplayEntry& entry)
{
    return dynamic_cast<qvlDisplaySession*>(entry.session());
}

} // namespace

std::string safeFolderName(const std::string& name)
{
    std::string result = sanitizeDisplayName(name);
    for (char& c : result)
        if (static_cast<unsigned char>(c) < 32) c = '-';
    // Only dots would name this folder or its parent.
    if (result.find_first_not_of('.') == std::string::npos) result = "display" + result;
    return result;
}

bool QVLCalibratorPrivate::busy() const
{
    return mySetupStep.load() != 0 && !myConnectionCheckRunning.load();
}



std::string QVLCalibratorPrivate::connectionStatus() const
{
    std::lock_guard lock(myCheckLock);
    return myConnectionStatus;
}

bool QVLCalibratorPrivate::connectionCheckActive() const
{
    std::lock_guard lock(myCheckLock);
    joinEndedCheck();
    return myCheckThreadRunning;
}

void QVLCalibratorPrivate::joinEndedCheck() const
{
    // An ended worker takes the lock no more: it only returns.
    if (!myCheckThreadRunning && myCheckThread.joinable()) myCheckThread.join();
}

void QVLCalibratorPrivate::joinCheckWorker()
{
    std::thread worker;
    {
        std::lock_guard lock(myCheckLock);
        worker = std::move(myCheckThread);
    }
    if (worker.joinable()) worker.join();
}

bool QVLCalibratorPrivate::isDisplayConnectionValidAsync(bool start)
{
    if (!start) {
        myAsyncCheckRequested = false;
        return onCheckCurrentMonitorConnection(false);
    }
    myAsyncCheckRequested = true;
    // Tested and set under one lock: two calls at once cannot start two workers.
    std::lock_guard lock(myCheckLock);
    if (myCheckThreadRunning) return false;
    joinEndedCheck();
    if (myStopping) {
        myConnectionStatus = translateText("error");
        return false;
    }
    myConnectionStatus = translateText("connecting");
    try {
        // Set before the worker can take the lock to clear it.
        myCheckThreadRunning = true;
        myCheckThread = std::thread([this] { runConnectionCheck(); });
    } catch (const std::system_error&) {
        myCheckThreadRunning = false;
        myConnectionStatus = translateText("error");
        return false;
    }
    return true;
}

void QVLCalibratorPrivate::runConnectionCheck()
{
    const ThreadCensusMember counted("connection check");
    myConnectionCheckRunning = true;
    const bool connected = onCheckCurrentMonitorConnection(true);
    {
        std::lock_guard lock(myCheckLock);
        myConnectionStatus = translateText(connected ? "connected" : "error");
    }
    if (!connected) clearSetupStep(false);
    myConnectionCheckRunning = false;
    // The last touch of the calibrator: whoever joins the worker next sees
    // the flag clear under the lock.
    std::lock_guard lock(myCheckLock);
    myCheckThreadRunning = false;
}

bool QVLCalibratorPrivate::onCheckCurrentMonitorConnection(bool refresh)
{
    myLog.print("onCheckCurrentMonitorConnection called....\n");
    if (busy()) return false;
    // The session's plug-in is switched, released and connected as a
    // setter changes it: under the writers' lock, which the check's worker
    // and the reloads take here too. A setter meanwhile waits for the connect.
    const auto change = changeSettings();
    qvlDisplayEntry* entry = currentDisplayEntry();
    qvlDisplaySession* session = entry ? sessionOf(*entry) : nullptr;
    if (!session) {
        calibratorErrorText(13);
        return false;
    }
    myLog.print("onCheckCurrentMonitorConnection 2....\n");
    if (refresh) session->releaseMonitorPlugin();
    const std::string name = settings().displayPlugin;
    myLog.print("onCheckCurrentMonitorConnection plugin=%s....\n", name.c_str());
    if (session->isMonitorPluginConnected(name)) {
        myLog.print("onCheckCurrentMonitorConnection out....\n");
        return true;
    }
    myLog.print("switchMonitorPlugin in onCheckCurrentMonitorConnection() to: %s\n", name.c_str());
    if (!session->switchMonitorPlugin(name)) {
        myLog.print("onCheckCurrentMonitorConnection could not switch....\n");
        return false;
    }
    myLog.print("onCheckCurrentMonitorConnection try connect....\n");
    if (session->connectMonitor(false, true)) {
        myLog.print("onCheckCurrentMonitorConnection out....\n");
        return true;
    }
    myLog.print("onCheckCurrentMonitorConnection not connected....\n");
    // The session recorded 19 already; the code is kept once.
    calibratorErrorText(19);
    return false;
}

std::string QVLCalibratorPrivate::autoDetectMonitor()
{
    if (busy()) return {};
    UUPluginMgr* manager = myHost.monitorManager;
    if (!manager || myAutoDetectDisplay >= std::int32_t(myDisplays.size())) {
        myAutoDetectDisplay = 0;
        myAutoDetectTries = 0;
        return "done";
    }
    qvlDisplayEntry& entry = myDisplays[std::size_t(myAutoDetectDisplay)];
    qvlDisplaySession* session = sessionOf(entry);
    const std::int32_t count = manager->count();
    const std::int32_t k = count - myAutoDetectTries - 1;
    auto nameAt = [this](std::int32_t i) {
        return i >= 0 && i < std::int32_t(myMonitorPluginNames.size()) ? myMonitorPluginNames[std::size_t(i)]
                                                                       : std::string();
    };
    UUPluginMonitor* plugin = k >= 0 ? monitorOf(manager->pluginAt(k)) : nullptr;
    if (plugin && session) {
        plugin->setDisplayInfo(session->displayId, session->rect, session->modelName.c_str());
        if (plugin->isConnected()) {
            const auto change = changeSettings();
            {
                std::lock_guard lock(mySettingsLock);
                entry.monitorPluginName = nameAt(k);
            }
            myLog.print("switchMonitorPlugin in onAutoMonitorDetect() to: %s\n", entry.monitorPluginName.c_str());
            session->switchMonitorPlugin(entry.monitorPluginName);
            ++myAutoDetectDisplay;
            myAutoDetectTries = 0;
            return "done with this display";
        }
    }
    ++myAutoDetectTries;
    if (k - 1 >= 0)
        return std::to_string(myAutoDetectTries) + " of " + std::to_string(count) + " :" + nameAt(k - 1);
    ++myAutoDetectDisplay;
    myAutoDetectTries = 0;
    return "unknown plugin";
}

bool QVLCalibratorPrivate::onChangedParameters(bool switchMonitors, bool selectSensor, bool profileFolder)
{
    // A writer's follow-up: no other writer changes the settings meanwhile.
    const auto change = changeSettings();
    for (qvlDisplayEntry& entry : myDisplays) {
        if (!entry.isCurrent()) continue;
        qvlDisplaySession* session = sessionOf(entry);
        if (profileFolder) {
            clearProfileNameText();
            // The display's name comes from EDID, the database or the page: one
            // component, so the folder stays inside the data folder.
            const std::string name = safeFolderName(defaultProfileName(entry) + "_" + std::to_string(entry.width()) +
                                                    "x" + std::to_string(entry.height()));
            const std::string folder = joinPath(myDataFolder, name);
            std::error_code error;
            // createFolder answers true for a file of that name too.
            if (!createFolder(folder) || !std::filesystem::is_directory(folder, error)) {
                calibratorErrorText(20);
                if (myAlertsUI) dialogHook(2, 0, {translateText("OK"), myHost.lastErrorText, "Cancel"});
                myHost.lastErrorText.clear();
                return false;
            }
            if (session) session->profileFolder = normalizeFolderPath(folder);
        }
        if (switchMonitors) {
            myLog.print("switchMonitorPlugin in onChangedParameters() to: %s\n", entry.monitorPluginName.c_str());
            if (!session || !session->switchMonitorPlugin(entry.monitorPluginName)) return false;
        }
    }
    if (switchMonitors || profileFolder) (void)profileDestinationPath();
    if (selectSensor) return selectSensorPlugin(sensorPluginName());
    return true;
}

void QVLCalibratorPrivate::resetCalibrationConnections()
{
    for (qvlDisplayEntry& entry : myDisplays)
        if (qvlDisplaySession* session = sessionOf(entry)) session->monitorPluginUIName.clear();
    measurementSensor& path = measurementSensor::instance();
    myDriver.reset();
    path.setDriver(nullptr);
    myPlugin = nullptr;
    path.setSensor(nullptr);
}

bool QVLCalibratorPrivate::resetDisplayLUTs()
{
    if (busy()) return false;
    const auto change = changeSettings();
    qvlDisplaySession* session = currentDisplaySession();
    if (!session || !onCheckCurrentMonitorConnection(false)) return false;
    return session->resetDisplayLUTs();
}

} // namespace orvane
