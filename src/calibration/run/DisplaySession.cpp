#include "calibration/run/DisplaySession.h"

#include <chrono>
#include <cstdio>

#include "calibration/run/DisplayParams.h"
#include "calibration/run/KeptVideoTables.h"
#include "calibration/run/RunEngine.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "foundation/NamedLogger.h"
#include "foundation/Path.h"
#include "plugins/framework/UUPlugin.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/MonitorCallbacks.h"
#include "plugins/monitors/UUPluginMonitor.h"

namespace orvane {
namespace {

constexpr std::size_t kHistoryFolderLimit = 511;

bool isOneOf(const std::string& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (text == name) return true;
    return false;
}

/// "x,y" or "x:y", two whole numbers and nothing else.
bool readOffset(const std::string& text, int& x, int& y)
{
    const auto separator = text.find_first_of(",:");
    if (separator == std::string::npos || separator == 0 || separator + 1 >= text.size()) return false;
    const auto whole = [](const std::string& part, int& value) {
        std::size_t used = 0;
        try {
            value = std::stoi(part, &used);
        } catch (...) {
            return false;
        }
        return used == part.size();
    };
    return whole(text.substr(0, separator), x) && whole(text.substr(separator + 1), y);
}

UUPluginMonitor* implementationOf(UUPlugin_Common* proxy)
{
    return proxy && proxy->data ? dynamic_cast<UUPluginMonitor*>(proxy->data->implementationObject) : nullptr;
}

std::string manifestName(UUPlugin_Common* plugin) { return plugin && plugin->data ? plugin->data->name : ""; }

void profileTestLog(const char* format, const std::string& text) { logToFile("loadProfileTest.log", format, text.c_str()); }

} // namespace

std::string monitorErrorMessage(int code)
{
    switch (code) {
    case 16: return "Unable to instantiate the monitor plugin";
    case 17: return "No monitor plugin available.\nPlease check your installation";
    case 18: return "Monitor plugin not found";
    case 19: return "Monitor plugin connection error.\nThe selected plugin is incompatible with the display";
    default: return {};
    }
}

void qvlSessionHost::recordError(int code, const std::string& extra)
{
    if (errorText) {
        errorText(code, extra);
        return;
    }
    lastErrorCode = code;
    lastErrorText += monitorErrorMessage(code) + extra;
}

PatchPlacement placePatchOn(const DisplayRect& d, const std::string& position, float width, float height)
{
    const double w = width, h = height;
    PatchPlacement placed;
    placed.display = d;
    DisplayRect& p = placed.patch;
    p.top = d.top + (d.bottom - d.top) * 0.5 - h * 0.5;
    p.left = d.left + (d.right - d.left) * 0.5 - w * 0.5;
    p.bottom = p.top + h;
    p.right = p.left + w;
    placed.atTop = isOneOf(position, {"up", "up_right", "up_left", "left_up", "right_up"});

    const auto atTop = [&] { p.top = d.top, p.bottom = d.top + h; };
    const auto atBottom = [&] { p.bottom = d.bottom, p.top = d.bottom - h; };
    const auto atLeft = [&] { p.left = d.left, p.right = d.left + w; };
    const auto atRight = [&] { p.right = d.right, p.left = d.right - w; };
    const auto quarterLeft = [&] { p.left = d.left + (d.right - d.left) * 0.25 - w * 0.5, p.right = p.left + w; };
    const auto quarterRight = [&] { p.right = d.right - (d.right - d.left) * 0.25 + w * 0.5, p.left = p.right - w; };
    const auto quarterUp = [&] { p.top = d.top + (d.bottom - d.top) * 0.25 - h * 0.5, p.bottom = p.top + h; };
    const auto quarterDown = [&] { p.bottom = d.bottom - (d.bottom - d.top) * 0.25 + h * 0.5, p.top = p.bottom - h; };

    int x = 0, y = 0;
    if (position == "up") atTop();
    else if (position == "down") atBottom();
    else if (position == "left") atLeft();
    else if (position == "right") atRight();
    else if (position == "up_left") atTop(), quarterLeft();
    else if (position == "up_right") atTop(), quarterRight();
    else if (position == "down_left") atBottom(), quarterLeft();
    else if (position == "down_right") atBottom(), quarterRight();
    else if (position == "left_up") quarterUp(), atLeft();
    else if (position == "left_down") quarterDown(), atLeft();
    else if (position == "right_up") quarterUp(), atRight();
    else if (position == "right_down") quarterDown(), atRight();
    else if (readOffset(position, x, y)) {
        p.right = x + d.left + w * 0.5;
        p.left = p.right - w;
        p.bottom = y + d.top + h * 0.5;
        p.top = p.bottom - h;
        if (y == 0) placed.atTop = true;
    }
    return placed;
}

qvlDisplaySession::qvlDisplaySession(std::int32_t number) : myLog(detail::namedLogger("qvl_display"))
{
    displayNumber = number;
}

qvlDisplaySession::~qvlDisplaySession() { forgetRunVideoTable(this); }

void qvlDisplaySession::readDisplayParams()
{
    const myLogger log = detail::namedLogger("readDisplayParams");
    log.printBlue("looking for...%s\n", displayName.c_str());
    const auto entry = findQuickDDCParamsMatch(displayName, std::int32_t(rect[3] - rect[1]), std::int32_t(rect[2] - rect[0]));
    if (!entry) {
        log.printBlue("did not find it\n");
        modelName = displayName;
        brand.clear();
        return;
    }
    sensorPositionLandscape = entry->sensorPositionLandscape;
    std::fprintf(stderr, "LANDSCAPE=%s\n", sensorPositionLandscape.c_str());
    sensorPositionPortrait = entry->sensorPositionPortrait;
    log.printBlue("found it brand=%s\n", entry->brand.c_str());
    // The ui name is the product's; "*" alone means "the filter".
    modelName = entry->displayName.empty() ? displayName : entry->displayName;
    brand = entry->brand;
}

PatchPlacement qvlDisplaySession::placePatch(float width, float height) const
{
    const DisplayRect display = getDisplayRectFromIndexTopDown(displayIndex);
    const bool landscape = (rect[3] - rect[1]) > (rect[2] - rect[0]);
    const std::string& position = landscape ? sensorPositionLandscape : sensorPositionPortrait;
    myLog.print("CLIP=%f %f %f %f, sensor_position=%s\n", display.left, display.top, display.right, display.bottom,
                position.c_str());
    return placePatchOn(display, position, width, height);
}

int qvlDisplaySession::setHistoryFolder(const std::string& folder)
{
    myHistoryFolder = folder.substr(0, kHistoryFolderLimit);
    return 0;
}

} // namespace orvane

namespace orvane {

void qvlDisplaySession::swallowLastError()
{
    myLog.print("%s\n", host->lastErrorText.c_str());
    host->lastErrorText.clear();
}

void qvlDisplaySession::exchangeCallbacks()
{
    myLog.printBlue("seting up the monitor plugins callback into the sdk\n");
    if (!monitorPlugin) return;
    qvlMonitorCallbacks record = presetMonitorCallbacks();
    monitorPlugin->fillSDKCallbacks(record);
    if (host && host->setMonitorCallbacks) host->setMonitorCallbacks(record);
}

void qvlDisplaySession::installMonitorCallbacks() { exchangeCallbacks(); }

bool qvlDisplaySession::findListedMonitorPlugin(const std::string& uiName, bool orOther, UUPluginMonitor*& plugin)
{
    if (!host || !host->monitorManager) {
        if (host) {
            host->recordError(17);
            swallowLastError();
        }
        logToFile("loadProfileTest.log", "---------no monitor plugin list available\n");
        return false;
    }
    UUPlugin_Common* found = host->monitorManager->findByUIName(uiName.c_str());
    if (!found && orOther) found = host->monitorManager->findByUIName("Other");
    if (!found) {
        host->recordError(18);
        swallowLastError();
        logToFile("loadProfileTest.log", "---------did not find monitor plugin in current list\n");
        return false;
    }
    plugin = implementationOf(found);
    return true;
}

bool qvlDisplaySession::isBoundMonitorPlugin(UUPluginMonitor* plugin)
{
    if (!monitorPlugin || !plugin || manifestName(monitorPlugin) != manifestName(plugin)) return false;
    myLog.print("already set Monitor plugin...\n");
    logToFile("loadProfileTest.log", "---------the monitor plugin in already selected\n");
    return true;
}

bool qvlDisplaySession::switchMonitorPlugin(std::string uiName)
{
    profileTestLog("---------in switchMonitorPlugin for monitor plugin: %s\n", uiName);
    myLog.print("switching Monitor plugin to %s\n", uiName.c_str());
    UUPluginMonitor* plugin = nullptr;
    if (!findListedMonitorPlugin(uiName, true, plugin)) return false;
    if (isBoundMonitorPlugin(plugin)) return true;
    connected = false;
    monitorPlugin = plugin;
    if (!plugin) {
        host->recordError(16);
        swallowLastError();
        logToFile("loadProfileTest.log", "---------unable to instantiate the monitor plugin\n");
        return false;
    }
    plugin->setDisplayInfo(displayId, rect, modelName.c_str());
    if (!serialText.empty()) plugin->setSerialText(serialText.c_str());
    exchangeCallbacks();

    const std::string pluginUIName = plugin->data ? plugin->data->uiName : "";
    const bool sameUIName = monitorPluginUIName == pluginUIName;
    monitorPluginUIName = pluginUIName;
    plugin->setDDCControlPath(joinPath(controlFolder, "DisplayControl.DDC").c_str());
    if (engine && engine->engine()) {
        myLog.print("SET MONITOR PLUGIN=%s\n", monitorPluginUIName.c_str());
        engine->engine()->fMonitorPlugin = plugin;
        engine->engine()->checkMonitorLUTFeature();
    }
    const bool ddcDefault = plugin->hasHardwareControl();
    if (!sameUIName) ddcEnabled = ddcDefault;

    myLog.print("Now check for Delay between blocks in ddc params\n");
    std::string ignored;
    if (const auto entry = recognizeDisplayName(displayNumber, ignored, true);
        entry && entry->brand.compare(0, 4, "BenQ") == 0) {
        myLog.print("FOUND delay between block: %d\n", entry->ddcDelayBetweenBlocks);
        if (host->blockDelay) host->blockDelay(entry->ddcDelayBetweenBlocks);
    }
    profileTestLog("---------the monitor plugin is now selected: %s\n", uiName);
    return true;
}

bool qvlDisplaySession::connectMonitor(bool useExisting, bool force)
{
    const myLogger log = detail::namedLogger("connectMonitor");
    log.printRed("qvlDisplaySession::connectMonitor\n");
    const auto started = std::chrono::steady_clock::now();
    const std::int32_t kind = host ? host->requestedProcessKind : 0;
    if (!force && (kind == 2 || kind == 3)) return true;
    if (!monitorPlugin) {
        log.printRed("switchMonitorPlugin in connectMonitor() to: %s\n", monitorPluginUIName.c_str());
        if (!switchMonitorPlugin(monitorPluginUIName)) return false;
    }
    const bool holds = useExisting ? connected : monitorPlugin->connect(displayName.c_str(), displayIndex) == 0;
    if (holds) {
        connected = true;
        log.printRed("connected\n");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        debugOutput("[Profiling] connectMonitor=" + std::to_string(seconds) + " seconds\n");
        return true;
    }
    log.printRed("Not connected\n");
    if (host) host->recordError(19);
    return false;
}

bool qvlDisplaySession::isMonitorPluginConnected(const std::string& uiName)
{
    UUPluginMonitor* plugin = nullptr;
    if (!findListedMonitorPlugin(uiName, false, plugin)) return false;
    return isBoundMonitorPlugin(plugin) && connected;
}

void qvlDisplaySession::releaseMonitorPlugin()
{
    connected = false;
    monitorPlugin = nullptr;
}

bool qvlDisplaySession::resetDisplayLUTs()
{
    if (engine) engine->finishCalibrationEngine(true);
    return monitorFactoryReset(0);
}

bool qvlDisplaySession::monitorFactoryReset(int value)
{
    calEngine* mathematics = engine ? engine->engine() : nullptr;
    if (!mathematics || !mathematics->fMonitorPlugin) return true;
    mathematics->fMonitorPlugin->factoryReset(value);
    if (mathematics->fMonitorLUT) {
        myLog.print("Reading current Monitor LUTs after a factory reset...\n");
        mathematics->fMonitorPlugin->mGetLUT(&mathematics->fMonitorLUT);
    }
    return true;
}

} // namespace orvane

namespace orvane {

std::int16_t readProfileCalibrationRecord(void* profile, calibrationRecord& record)
{
    const std::uint32_t signature = 0x7051564C; // 'pQVL'
    std::uint16_t present = 0;
    if (const int code = cmHasTag(profile, signature, &present); code != 0) return std::int16_t(code);
    if (!present) return -1;
    std::uint32_t size = 0;
    if (const int code = cmReadTag(profile, signature, &size, nullptr); code != 0) return std::int16_t(code);
    if (size == 0) return -1;
    std::vector<std::uint8_t> bytes(size);
    if (const int code = cmReadTag(profile, signature, &size, bytes.data()); code != 0) return std::int16_t(code);
    return parseCalibrationTag(bytes.data(), size, &record);
}

std::string colorDirectoryPath() { return normalizeFolderPath(colorDirectory()); }

std::string colorFolderFilePath(const std::string& name) { return joinPath(colorDirectoryPath(), name); }

void qvlDisplaySession::refreshSystemProfilePath() { systemProfilePath = getDisplayProfilePath(displayId); }

void qvlDisplaySession::followRecordPlugin(const std::string& recordPlugin, bool connect)
{
    logToFile("loadProfileTest.log", "------in pQVL tag, plugin name: %s \n", recordPlugin.c_str());
    if (recordPlugin == monitorPluginUIName) {
        profileTestLog("------Monitor profile has same plugin than selected: %s -no plugin change needed\n", recordPlugin);
        return;
    }
    logToFile("loadProfileTest.log", "------Monitor profile has a different plugin than selected: %s -vs current: %s\n",
              recordPlugin.c_str(), monitorPluginUIName.c_str());
    logToFile("calibrator.log", "Monitor profile has a different plugin than selected: %s\n", recordPlugin.c_str());
    switchMonitorPlugin(recordPlugin);
    if (connect) connectMonitor(false, false);
}

bool qvlDisplaySession::loadCurrentSystemProfile()
{
    logToFile("loadProfileTest.log", "------in loadCurrentSystemProfile\n");
    cmsHPROFILE profile = nullptr;
    cmOpenDisplayProfile(displayId, &profile);
    if (!profile) {
        logToFile("loadProfileTest.log", "------cannot get the system profile ref\n");
    } else {
        calibrationRecord record{};
        if (readProfileCalibrationRecord(profile, record) != 0) {
            logToFile("loadProfileTest.log", "------cannot get the profile pQVL tag\n");
        } else if (record.monitorPlugin[0] == '\0') {
            logToFile("loadProfileTest.log", "------in pQVL tag, no plugin name specified\n");
        } else {
            if (engine) engine->record() = record;
            followRecordPlugin(record.monitorPlugin, true);
        }
        cmCloseProfile(profile);
    }
    if (!engine) return false;
    if (engine->refreshCurveEndpoints() != 0) return false;
    refreshSystemProfilePath();
    return true;
}

bool qvlDisplaySession::setSystemProfile(const std::string& path, bool checkPlugin)
{
    profileTestLog("------in setSystemProfile for: %s \n", path);
    if (checkPlugin) {
        cmsHPROFILE profile = nullptr;
        // A profile that does not open is not installed either: saying so
        // keeps callers from taking the display for profiled.
        if (cmOpenProfileByPath(path.c_str(), &profile) != 0 || !profile) {
            logToFile("loadProfileTest.log", "------cannot get the profile pQVL tag\n");
            return false;
        }
        calibrationRecord record{};
        if (readProfileCalibrationRecord(profile, record) != 0) {
            logToFile("loadProfileTest.log", "------in pQVL tag, no plugin name specified\n");
        } else if (record.monitorPlugin[0] == '\0') {
            profileTestLog("------Monitor profile has same plugin than selected: %s -no plugin change needed\n", "");
        } else {
            const std::string name = record.monitorPlugin;
            followRecordPlugin(name, name != "BenQ");
        }
        cmCloseProfile(profile);
    }
    if (!engine) return false;
    ProfileManager& manager = profileManager();
    const bool local = manager.useLocalProfileFolder;
    const std::int16_t result = engine->setSystemProfileAndReload(path.c_str());
    manager.useLocalProfileFolder = local;
    return result == 0;
}

bool qvlDisplaySession::setSystemProfileAtEnd(const std::string& processName)
{
    myLog.printGreen("Are we setting the profile at the end of '%s' ?\n", processName.c_str());
    if (processName == "Validation") return false;
    ProfileManager& manager = profileManager();
    if (manager.useLocalProfileFolder) return false;
    if (displayNumber < 0 || displayNumber >= std::int32_t(std::size(manager.displayProfilePaths))) return false;
    const std::string path = manager.displayProfilePaths[displayNumber].get();
    if (path.empty()) return false;
    myLog.printGreen("Yes, we are\n");
    SetSystemProfile(getDisplayIndexFromID(displayId), path.c_str(), false);
    return true;
}

} // namespace orvane
