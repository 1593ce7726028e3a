#include "shell/Bridge.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "shell/CacheClearing.h"
#include "shell/ClientStore.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"
#include "shell/ServerAddress.h"
#include "shell/detail/ShellText.h"

namespace orvane {

namespace {

constexpr BridgeFunction kTable[] = {
    {"viewer_checkCompatibility", 1}, {"loadURLs", 1}, {"saveURL", 1}, {"deleteURL", 1},
    {"loadCredentialForIP", 1}, {"saveCredentialForIP", 1}, {"setProofServerURL", 1},
    {"setProofServerURLSession", 1}, {"clientVersion", 0}, {"showSplash", 0}, {"clearCache", 0},
    {"isOVSession", 0}, {"quitBrowserAppIfSession", 1}, {"quitBrowserApp", 1}, {"showBrowser", 1},
    {"setURLDirect", 1}, {"showProofList", 1}, {"print", 1},

    {"calibrator_version", 1}, {"calibrator_displayPlugins", 1}, {"calibrator_turnViewBoothOn", 1},
    {"calibrator_turnViewBoothOff", 1}, {"calibrator_selectViewBoothModel", 1},
    {"calibrator_setViewBoothEnvironmentalOffset", 1}, {"calibrator_selectViewBoothHardcopyMode", 1},
    {"calibrator_setSDKColorPatchUIEnabled", 1}, {"calibrator_setSDKAlertsUIEnabled", 1},
    {"calibrator_enableUIOnPatch", 1}, {"calibrator_setCurrentDisplayByIndex", 1},
    {"calibrator_setDisplayParameters", 1}, {"calibrator_setSensorParameters", 1},
    {"calibrator_cancelMeasurements", 1}, {"calibrator_setMeasurementProcessGeneric", 1},
    {"calibrator_setCalibrationParameters", 1}, {"calibrator_isDisplayConnectionValidAsync", 1},
    {"calibrator_getSetupMeasurementStatusText", 1}, {"calibrator_setupMeasurementProcessEasy", 1},
    {"calibrator_pauseMeasurements", 1}, {"calibrator_getMeasurementStatusText", 1},
    {"calibrator_reloadDisplayProfile", 1}, {"calibrator_reloadAllDisplayProfiles", 1},
    {"calibrator_getLoadedProfileStatusText", 1}, {"calibrator_calibrateViewBooth", 1},

    {"viewer_version", 1}, {"viewer_openProof", 1}, {"viewer_startDesktopViewer", 1},
    {"viewer_displayPluginsFromCalibrator", 1}, {"viewer_sensorPluginsFromCalibrator", 1},
    {"viewer_viewboothSelectedCallback", 1}, {"viewer_calibrationProcessStatusCallback", 1},
    {"viewer_notifyCloseProof", 1}, {"viewer_calibrationPluginVersionCallback", 1},
    {"viewer_terminateDesktopViewer", 1}, {"viewer_updateProofCallback", 1},
    {"viewer_updateNotesCallback", 1}, {"viewer_newNoteAddedCallback", 1},
    {"viewer_loginStatusCallback", 1}, {"viewer_calculateSignoffCallback", 1},
    {"viewer_setImageLockedCallback", 1}, {"viewer_spotsUpdatedCallback", 1},
    {"viewer_getProofDataReturned", 1}, {"viewer_profileIDReturned", 1}, {"viewer_profileIDCreated", 1},
    {"viewer_profileChunkUploaded", 1}, {"viewer_colorFileChunkUploaded", 1},
    {"viewer_colorFileUploadCompleted", 1}, {"viewer_substrateFileChunkUploaded", 1},
    {"viewer_substrateFileUploadCompleted", 1}, {"viewer_download4PrintURLReady", 1},
    {"viewer_colorLibUpdatedReturn", 1},

    {"webservice_serverPrefsReceived", 1}, {"webservice_companyPrintProcessesReceived", 1},
    {"webservice_getCompaniesCallback", 1}, {"webservice_getColorLABValueCallback", 1},
    {"viewer_openWidget", 1}, {"widget_getHostURLReturn", 1}, {"webservice_loadWSDLReturned", 1},
    {"profilesListWidget_getAsyncDataReturn", 1}, {"profilesListWidget_getAsyncServerPrefsDataReturn", 1},
    {"profilesListWidget_assignSelectedProfilesToCompanyReturn", 1},
    {"profilesListWidget_unAssignSelectedProfilesFromCompanyReturn", 1},
    {"profilesListWidget_removeSelectedProfilesFromServerReturn", 1}, {"papersWidget_getAsyncDataReturn", 1},
    {"whitePointWidget_getAsyncDataReturn", 1}, {"colorsWidget_getAsyncDataReturn", 1},
    {"colorsWidget_getProofFoldersXMLReturn", 1}, {"colorsWidget_getAsyncServerPrefsDataReturn", 1},
    {"papersWidget_getAsyncServerPrefsDataReturn", 1}, {"colorsWidget_colorLibUpdatedReturn", 1},
    {"colorsWidget_paperLibUpdatedReturn", 1}, {"displaysWidget_getAsyncServerPrefsDataReturn", 1},
    {"whitePointWidget_paperLibUpdatedReturn", 1}, {"whitePointWidget_getAsyncServerPrefsDataReturn", 1},
    {"webservice_setServerAdministrator", 1}, {"webservice_setCompanyAdministrator", 1},
    {"webservice_setLoggedInUsername", 1}, {"webservice_setLoggedInUserCompany", 1},
    {"webservice_getServerVersion", 1},
};
static_assert(std::size(kTable) == 98);

constexpr std::string_view kWidgetKinds[] = {"profiles", "colors", "papers", "whitePoint", "displays"};

// Functions with a result, and the store writes that a following read in the
// same script turn must see.
constexpr std::string_view kAtOnce[] = {
    "viewer_checkCompatibility", "loadURLs", "saveURL", "deleteURL", "loadCredentialForIP", "saveCredentialForIP",
    "clientVersion", "isOVSession", "viewer_version", "calibrator_version", "calibrator_displayPlugins",
    "calibrator_selectViewBoothModel", "calibrator_getLoadedProfileStatusText", "calibrator_reloadDisplayProfile",
    "calibrator_reloadAllDisplayProfiles", "calibrator_getMeasurementStatusText",
    "calibrator_setupMeasurementProcessEasy", "calibrator_getSetupMeasurementStatusText",
    "calibrator_isDisplayConnectionValidAsync", "calibrator_setCalibrationParameters",
    "calibrator_setMeasurementProcessGeneric", "calibrator_setSensorParameters", "calibrator_setDisplayParameters",
    "calibrator_setCurrentDisplayByIndex", "calibrator_enableUIOnPatch",
};

std::atomic<SessionFunctions*> theSessionFunctions{nullptr};
std::atomic<int> theViewBoothWait{2000};
std::mutex theSenderMutex;
ProcessMessageSender theSender;




void deleteURL(const std::string& address)
{
    if (address.empty()) return;
    std::vector<std::string> kept;
    for (std::string& entry : readStoredList("startup.txt"))
        if (entry != address) kept.push_back(std::move(entry));
    writeClientFile("startup.txt", joinStoredList(kept));
}

// The host of a server key, without its port; letter case aside.
std::string hostOfServerKey(std::string_view key)
{
    const std::size_t end = key.substr(0, 1) == "[" ? key.find(']') : key.find(':');
    return lowerAscii(key.substr(0, end == std::string_view::npos ? key.size() : end + (key[0] == '[' ? 1 : 0)));
}

// A server's page reaches only its own host's saved login: every saved server's
// page has the bridge, and none may read another server's password. Our own
// pages (file://) and native callers reach any.
bool senderMayUseLoginOf(const BridgeCall& call, std::string_view address)
{
    const std::string scheme = lowerAscii(std::string_view(call.sender).substr(0, 8));
    std::size_t start = 0;
    if (startsWith(scheme, "http://"))
        start = 7;
    else if (startsWith(scheme, "https://"))
        start = 8;
    else
        return true;
    std::string_view host = std::string_view(call.sender).substr(start);
    host = host.substr(0, host.find_first_of("/?#"));
    if (lowerAscii(host.substr(0, 4)) == "www.") host.remove_prefix(4);
    if (!host.empty() && hostOfServerKey(host) == hostOfServerKey(normalizeServerAddress(address))) return true;
    std::fprintf(stderr, "%s: refused for another server than the page's own\n", call.name.c_str());
    return false;
}

JsValue text(std::string value) { return JsValue::fromString(std::move(value)); }
JsValue flag(bool value) { return JsValue::fromBool(value); }

// The names answered on the spot; nullopt when the name is not one of them.
std::optional<BridgeOutcome> executeLocal(const BridgeCall& call, const ShellBrowserRef& browser)
{
    const std::string& name = call.name;
    const auto& a = call.args;
    const std::size_t n = a.size();
    if (name == "viewer_checkCompatibility") {
        if (n < 1) return BridgeOutcome::notHandled();
        const int version = argInt(a[0]);
        return BridgeOutcome::of(flag(version == 0 || version == 1));
    }
    if (name == "showBrowser") {
        if (n < 1) return BridgeOutcome::notHandled();
        sendShowWindowToBrowser(argBool(a[0]));
        return BridgeOutcome::none();
    }
    if (name == "clearCache") {
        clearCache();
        clearProfilesAndConfigs();
        deleteSessionLog();
        sendShowSplashToBrowser();
        return BridgeOutcome::none();
    }
    if (name == "clientVersion") return BridgeOutcome::of(text("5.0.8"));
    if (name == "showSplash") {
        sendShowSplashToBrowser();
        return BridgeOutcome::none();
    }
    if (name == "setURLDirect") {
        if (n < 1) return BridgeOutcome::notHandled();
        if (browser) browser->loadUrl(argString(a[0]));
        return BridgeOutcome::none();
    }
    if (name == "setProofServerURL") {
        if (n != 1) return BridgeOutcome::notHandled();
        checkAndLoadProofServerUrl(argString(a[0]), browser, false);
        return BridgeOutcome::none();
    }
    if (name == "loadURLs") {
        const std::string joined = joinStoredList(readStoredList("startup.txt"));
        debugPrint(stderr, "returned...%s\n", joined.c_str());
        return BridgeOutcome::of(text(joined));
    }
    if (name == "saveURL") {
        if (n != 1) return BridgeOutcome::notHandled();
        saveServerAddress(argString(a[0]));
        return BridgeOutcome::none();
    }
    if (name == "loadCredentialForIP") {
        if (n != 1) return BridgeOutcome::notHandled();
        if (!senderMayUseLoginOf(call, argString(a[0]))) return BridgeOutcome::of(text(""));
        return BridgeOutcome::of(text(loadCredentialForIP(argString(a[0]))));
    }
    if (name == "saveCredentialForIP") {
        if (n != 3) return BridgeOutcome::notHandled();
        if (senderMayUseLoginOf(call, argString(a[0])))
            saveCredentialForIP(argString(a[0]), argString(a[1]), argString(a[2]));
        return BridgeOutcome::none();
    }
    if (name == "deleteURL") {
        if (n != 1) return BridgeOutcome::notHandled();
        deleteURL(argString(a[0]));
        return BridgeOutcome::none();
    }
    if (name == "print") {
        if (n < 1) return BridgeOutcome::notHandled();
        // Printed inside the browser: the page's HTML never goes to another program.
        writeClientFile("print_temp.htm", argString(a[0]));
        if (browser) browser->printFile(getClientFolderFile("print_temp.htm"));
        return BridgeOutcome::none();
    }
    return std::nullopt;
}

bool isForwardedName(std::string_view name)
{
    if (name == "viewer_version") return false;
    return startsWith(name, "viewer_") || startsWith(name, "widget_") || startsWith(name, "webservice_") ||
           isWidgetFunctionName(name);
}

void forward(const ShellBrowserRef& browser, const BridgeCall& call)
{
    std::fprintf(stderr, "sendV8HandlerCommandMessageToThread %s\n", call.name.c_str());
    sendV8HandlerCommandMessageToThread(browser, call.name, call.args);
}

std::optional<BridgeOutcome> executeCalibrator(const BridgeCall& call)
{
    ovViewer& facade = theFacade();
    const std::string& name = call.name;
    const auto& a = call.args;
    const std::size_t n = a.size();
    auto done = [] { return BridgeOutcome::none(); };
    if (name == "calibrator_getLoadedProfileStatusText")
        return BridgeOutcome::of(text(facade.getLoadedProfileStatusText()));
    if (name == "calibrator_reloadDisplayProfile") {
        if (n < 1) return BridgeOutcome::notHandled();
        return BridgeOutcome::of(flag(facade.reloadDisplayProfile(argBool(a[0]))));
    }
    if (name == "calibrator_reloadAllDisplayProfiles") {
        if (n < 1) return BridgeOutcome::notHandled();
        return BridgeOutcome::of(flag(facade.reloadAllDisplayProfiles(argBool(a[0]))));
    }
    if (name == "calibrator_getMeasurementStatusText")
        return BridgeOutcome::of(text(facade.getMeasurementStatusText()));
    if (name == "calibrator_pauseMeasurements") {
        facade.pauseMeasurements();
        return done();
    }
    if (name == "calibrator_setupMeasurementProcessEasy")
        return BridgeOutcome::of(text(facade.setupMeasurementProcessEasy()));
    if (name == "calibrator_getSetupMeasurementStatusText")
        return BridgeOutcome::of(text(facade.getSetupMeasurementStatusText()));
    if (name == "calibrator_isDisplayConnectionValidAsync")
        return BridgeOutcome::of(flag(facade.isDisplayConnectionValidAsync()));
    if (name == "calibrator_setCalibrationParameters") {
        if (n < 7) return BridgeOutcome::notHandled();
        return BridgeOutcome::of(flag(facade.setCalibrationParameters(argString(a[0]), argDouble(a[1]),
                                                                      argDouble(a[2]), argBool(a[3]), argInt(a[4]),
                                                                      argBool(a[5]), argString(a[6]))));
    }
    if (name == "calibrator_setMeasurementProcessGeneric") {
        if (n < 2) return BridgeOutcome::notHandled();
        return BridgeOutcome::of(flag(facade.setMeasurementProcessGeneric(argString(a[0]), argBool(a[1]))));
    }
    if (name == "calibrator_cancelMeasurements") {
        if (n < 1) return BridgeOutcome::notHandled();
        facade.cancelMeasurements(argBool(a[0]));
        return done();
    }
    if (name == "calibrator_setSensorParameters") {
        if (n < 2) return BridgeOutcome::notHandled();
        return BridgeOutcome::of(flag(facade.setSensorParameters(argString(a[0]), argBool(a[1]))));
    }
    if (name == "calibrator_setDisplayParameters") {
        if (n < 2) return BridgeOutcome::notHandled();
        return BridgeOutcome::of(flag(facade.setDisplayParameters(argString(a[0]), argBool(a[1]))));
    }
    if (name == "calibrator_setCurrentDisplayByIndex") {
        if (n < 1) return BridgeOutcome::notHandled();
        return BridgeOutcome::of(flag(facade.setCurrentDisplayByIndex(argInt(a[0]))));
    }
    if (name == "calibrator_enableUIOnPatch") return BridgeOutcome::of(flag(facade.enableUIOnPatch()));
    if (name == "calibrator_setSDKAlertsUIEnabled") {
        if (n < 1) return BridgeOutcome::notHandled();
        facade.setSDKAlertsUIEnabled(argBool(a[0]));
        return done();
    }
    if (name == "calibrator_setSDKColorPatchUIEnabled") {
        facade.setSDKColorPatchUIEnabled();
        return done();
    }
    if (name == "calibrator_version") return BridgeOutcome::of(text(facade.version()));
    if (name == "calibrator_displayPlugins") return BridgeOutcome::of(JsValue::fromStrings(facade.displayPlugins()));
    if (name == "calibrator_sensorPlugins") return BridgeOutcome::of(JsValue::fromStrings(facade.sensorPlugins()));
    return std::nullopt;
}

} // namespace

std::span<const BridgeFunction> bridgeFunctionTable() { return kTable; }

bool bridgeFunctionAnswersAtOnce(std::string_view name)
{
    for (std::string_view n : kAtOnce)
        if (n == name) return true;
    return false;
}

std::vector<WindowFunction> bridgeWindowFunctions()
{
    std::vector<WindowFunction> functions;
    for (const BridgeFunction& f : kTable)
        functions.push_back({f.name, f.attribute != 0,
                             bridgeFunctionAnswersAtOnce(f.name) ? FunctionMode::sync : FunctionMode::async});
    return functions;
}

bool isWidgetFunctionName(std::string_view name)
{
    for (std::string_view kind : kWidgetKinds) {
        for (std::string_view suffix : {std::string_view("Widget_"), std::string_view("ListWidget_")}) {
            if (name.size() >= kind.size() + suffix.size() && startsWith(name, kind) &&
                name.substr(kind.size(), suffix.size()) == suffix)
                return true;
        }
    }
    return false;
}

std::string argString(const JsValue& value) { return value.isString() ? value.stringValue() : std::string(); }
int argInt(const JsValue& value) { return value.isInt() ? value.intValue() : 0; }
double argDouble(const JsValue& value) { return value.isNumber() ? value.doubleValue() : 0.0; }
bool argBool(const JsValue& value) { return value.isBool() && value.boolValue(); }

ProcessMessage makeBridgeMessage(std::string_view name, std::span<const JsValue> args)
{
    ProcessMessage message{std::string(name), {}};
    for (const JsValue& arg : args) {
        if (arg.isString())
            message.args.emplace_back(arg.stringValue());
        else if (arg.isInt())
            message.args.emplace_back(int(arg.intValue()));
        else if (arg.isNumber())
            message.args.emplace_back(arg.doubleValue());
        else if (arg.isBool())
            message.args.emplace_back(arg.boolValue());
        else if (arg.isArray())
            for (const JsValue& item : arg.items()) message.args.emplace_back(argString(item));
    }
    return message;
}

void setSessionFunctions(SessionFunctions* functions) { theSessionFunctions = functions; }
void setViewBoothWaitMilliseconds(int milliseconds) { theViewBoothWait = milliseconds; }

void setProcessMessageSender(ProcessMessageSender sender)
{
    std::lock_guard lock(theSenderMutex);
    theSender = std::move(sender);
}

void sendProcessMessage(ProcessSide to, ProcessMessage message)
{
    ProcessMessageSender sender;
    {
        std::lock_guard lock(theSenderMutex);
        sender = theSender;
    }
    if (sender) sender(to, std::move(message));
}

void sendV8HandlerCommandMessageToThread(const ShellBrowserRef& browser, std::string_view name,
                                         std::span<const JsValue> args)
{
    if (!browser) return;
    sendProcessMessage(ProcessSide::browser, makeBridgeMessage(name, args));
}

void sendShowWindowToBrowser(bool show)
{
    debugPrint(stderr, "SHOW MESSAGE BROWSER 2 \n");
    if (!theFacade().browser()) return;
    sendProcessMessage(ProcessSide::browser, ProcessMessage{"showWindow", {show}});
}

void sendShowWindowToRenderer(bool show)
{
    debugPrint(stderr, "SHOW MESSAGE RENDERER\n");
    if (!theFacade().browser()) return;
    sendProcessMessage(ProcessSide::renderer, ProcessMessage{"showWindow", {show}});
}

void sendShowSplashToBrowser()
{
    debugPrint(stderr, "SHOW MESSAGE BROWSER 1\n");
    if (!theFacade().browser()) return;
    sendProcessMessage(ProcessSide::browser, ProcessMessage{"showSplash", {}});
}

bool onRendererProcessMessage(const ProcessMessage& message)
{
    std::fprintf(stderr, "ClientApp::OnProcessMessageReceived=\n%s\n\nSIMPLE:OnProcessMessageReceived\n",
                 message.name.c_str());
    const ShellBrowserRef browser = theFacade().browser();
    const std::string& name = message.name;
    if (name == "streamAsFile") {
        handleStreamAsFile(message.getString(0), message.getString(1), message.getString(2), message.getInt(3),
                           browser, true);
        return true;
    }
    if (name == "downloadFile") {
        startUrlDownload(message.getString(0), message.getString(1));
        return true;
    }
    if (name == "showWindow") {
        // The page side has no window: the request goes on to the browser side.
        sendShowWindowToBrowser(message.getBool(0));
        return true;
    }
    if (name == "showSplash") {
        if (browser) browser->loadUrl(loadSplashPage());
        return true;
    }
    return false;
}

BridgeOutcome MyV8Handler::Execute(const BridgeCall& call, const ShellBrowserRef& browser)
{
    if (SessionFunctions* session = theSessionFunctions.load()) {
        BridgeOutcome outcome;
        if (session->sessionExecute(call, browser, outcome)) return outcome;
    }

    if (auto local = executeLocal(call, browser)) return *local;

    if (isForwardedName(call.name)) {
        forward(browser, call);
        return BridgeOutcome::none();
    }

    if (startsWith(call.name, "calibrator_") && lowerAscii(call.name).find("viewbooth") != std::string::npos) {
        if (call.name != "calibrator_selectViewBoothModel") {
            forward(browser, call);
            return BridgeOutcome::none();
        }
        // The browser side writes the file once it has selected the model;
        // the page waits for the answer meanwhile.
        const std::filesystem::path handshake = programDataFile("ViewBooth.txt");
        std::error_code ec;
        std::filesystem::remove(handshake, ec);
        forward(browser, call);
        BridgeOutcome outcome = BridgeOutcome::none();
        outcome.delayMs = theViewBoothWait.load();
        outcome.finish = [handshake] {
            std::error_code error;
            const bool selected = std::filesystem::exists(handshake, error);
            if (selected) std::filesystem::remove(handshake, error);
            return JsValue::fromBool(selected);
        };
        return outcome;
    }

    if (call.name == "viewer_version") return BridgeOutcome::of(text(theFacade().version()));

    if (!theFacade().isModuleLoaded()) std::fprintf(stderr, "Execute, we want to initialize the plugins now...\n");

    if (auto calibrator = executeCalibrator(call)) return *calibrator;
    return BridgeOutcome::notHandled();
}

} // namespace orvane
