#include "shell/Dispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <variant>

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Folders.h"
#include "foundation/TextConv.h"
#include "session/ServerOperations.h"
#include "session/SessionState.h"
#include "session/WebServiceCall.h"
#include "shell/ClientStore.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"

namespace orvane {

namespace {

std::mutex theVersionMutex;
std::string theClientVersionText;

void writeProgramDataText(const char* name, const std::string& text)
{
    writeTextFile(getProgramDataPath(name, true), text);
}

void openWidgetRow(const ShellBrowserRef& browser, const ProcessMessage& message, bool ticketAlways)
{
    prepareViewerInstance(initViewerStaticElements);
    if (ticketAlways || message.size() >= 2) setAdminTicket(message.getString(1));
    int x = 0, y = 0;
    getBrowserWindowCenter(browser, x, y);
    openWidget(message.getString(0).c_str(), x, y);
}

void startDesktopViewerRow(const ProcessMessage& message)
{
    {
        std::lock_guard lock(theVersionMutex);
        theClientVersionText = "5.0.8";
    }
    if (hideFileExists()) sendShowWindowToBrowser(false);
    prepareViewerInstance(initViewerStaticElements);
    std::fprintf(stderr, "start param 0:%s\n", message.getString(0).c_str());
    std::fprintf(stderr, "start param 1(str):%s\n", message.getString(1).c_str());
    std::fprintf(stderr, "start param 1(int):%d\n", message.getInt(1));
    theFacade().startDesktopViewer(message.getString(0), readNumericArgument(message, 1), message.getString(2),
                                   message.getString(3), message.getString(4));
    theFacade().desktopViewerStarted = true;
}

void selectViewBoothModelRow(const ProcessMessage& message)
{
    ovViewer& facade = theFacade();
    const std::string model = message.getString(0);
    if (facade.isSelectedViewboothSameAs(model)) {
        writeProgramDataText("ViewBooth.txt", "ok");
        return;
    }
    prepareViewerInstance(initViewerStaticElements);
    if (facade.selectViewBoothModel(model, message.getBool(1))) writeProgramDataText("ViewBooth.txt", "ok");
}

// A number of the page: a whole one comes as an int, any other as a double.
// Kept where a float and an int hold it (NaN stays NaN: the callee refuses it).
double numberOf(const ProcessMessage& message, std::size_t index)
{
    if (index < message.size() && std::holds_alternative<int>(message.args[index])) return message.getInt(index);
    const double value = message.getDouble(index);
    return std::isnan(value) ? value : std::clamp(value, -1.0e9, 1.0e9);
}

using Row = void (*)(const ShellBrowserRef& browser, const ProcessMessage& message);

struct NamedRow {
    const char* name;
    // mainLoop: the body runs as the message arrives; it starts something of
    // the main loop's (a script, a widget, an upload's next chunk, a session
    // value, a calibrator or booth command) or hands what it changes over
    // itself. viewerUI: the body changes the viewer's UI or record, so the
    // whole body runs on the viewer's UI thread.
    RowThread thread;
    Row run;
};

constexpr RowThread mainLoop = RowThread::mainLoop;
constexpr RowThread viewerUI = RowThread::viewerUI;

// Every name the browser side takes, compared whole and case-sensitively,
// and the thread its body runs on.
const NamedRow kRows[] = {
    {"viewer_openProof", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         postExecuteJavaScript(
             directWithTicketScript(readNumericArgument(m, 0), readNumericArgument(m, 1), m.getString(2)));
     }},
    {"viewer_startDesktopViewer", mainLoop, [](const ShellBrowserRef&, const ProcessMessage& m) { startDesktopViewerRow(m); }},
    {"viewer_terminateDesktopViewer", mainLoop, [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().terminateDesktopViewer(); }},
    {"viewer_notifyCloseProof", mainLoop, [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().notifyCloseProof(); }},
    {"viewer_loginStatusCallback", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().loginStatusCallback(m.getString(0)); }},
    {"viewer_setImageLockedCallback", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().setImageLockedCallback(m.getBool(0)); }},
    {"viewer_calculateSignoffCallback", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         std::vector<std::string> list;
         for (std::size_t i = 0; i < m.size(); ++i) list.push_back(m.getString(i));
         theFacade().calculateSignoffCallback(list);
     }},
    {"viewer_spotsUpdatedCallback", viewerUI, [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().spotsUpdatedCallback(); }},
    {"viewer_colorLibUpdatedReturn", viewerUI, [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().colorLibUpdatedReturn(); }},
    {"viewer_download4PrintURLReady", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().download4PrintURLReady(m.getString(0)); }},
    {"viewer_updateProofCallback", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { updateProofCallback(m.getString(0).c_str()); }},
    {"viewer_updateNotesCallback", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { updateNotesCallback(m.getString(0).c_str()); }},
    {"viewer_newNoteAddedCallback", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage& m) { newNoteAddedCallback(m.getInt(0)); }},
    {"viewer_getProofDataReturned", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         const SessionModelServices session = sessionModelServices();
         if (session.startGetProof) session.startGetProof(m.getString(0));
     }},

    {"viewer_openWidget", mainLoop, [](const ShellBrowserRef& b, const ProcessMessage& m) { openWidgetRow(b, m, false); }},
    {"viewer_openWidgetWithTicket", mainLoop, [](const ShellBrowserRef& b, const ProcessMessage& m) { openWidgetRow(b, m, true); }},
    {"webservice_loadWSDLReturned", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage&) {
         const SessionModelServices session = sessionModelServices();
         if (session.openPendingWidget) session.openPendingWidget();
     }},
    {"widget_getHostURLReturn", mainLoop, [](const ShellBrowserRef&, const ProcessMessage& m) { receiveHostURL(m.getString(0)); }},

    {"profilesListWidget_getAsyncDataReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { profilesListWidget_getAsyncDataReturn(m.getString(0).c_str()); }},
    {"profilesListWidget_getAsyncServerPrefsDataReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         profilesListWidget_getAsyncServerPrefsDataReturn(m.getString(0).c_str());
     }},
    {"profilesListWidget_assignSelectedProfilesToCompanyReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage&) { profilesListWidget_assignSelectedProfilesToCompanyReturn(); }},
    {"profilesListWidget_unAssignSelectedProfilesFromCompanyReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage&) { profilesListWidget_unAssignSelectedProfilesFromCompanyReturn(); }},
    {"profilesListWidget_removeSelectedProfilesFromServerReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage&) { profilesListWidget_removeSelectedProfilesFromServerReturn(); }},
    {"colorsWidget_getAsyncDataReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { colorsWidget_getAsyncDataReturn(m.getString(0).c_str()); }},
    {"papersWidget_getAsyncDataReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { papersWidget_getAsyncDataReturn(m.getString(0).c_str()); }},
    {"whitePointWidget_getAsyncDataReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { whitePointWidget_getAsyncDataReturn(m.getString(0).c_str()); }},
    {"colorsWidget_getAsyncServerPrefsDataReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         colorsWidget_getAsyncServerPrefsDataReturn(base64Encode(m.getString(0)).c_str());
     }},
    {"papersWidget_getAsyncServerPrefsDataReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         papersWidget_getAsyncServerPrefsDataReturn(base64Encode(m.getString(0)).c_str());
     }},
    {"displaysWidget_getAsyncServerPrefsDataReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         displaysWidget_getAsyncServerPrefsDataReturn(m.getString(0).c_str());
     }},
    {"colorsWidget_colorLibUpdatedReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage&) { colorsWidget_colorLibUpdatedReturn(); }},
    {"colorsWidget_getProofFoldersXMLReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { getProofFoldersXMLReturn(m.getString(0).c_str()); }},
    {"colorsWidget_paperLibUpdatedReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage&) { colorsWidget_paperLibUpdatedReturn(); }},
    {"whitePointWidget_paperLibUpdatedReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage&) { whitePointWidget_paperLibUpdatedReturn(); }},
    {"whitePointWidget_getAsyncServerPrefsDataReturn", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         whitePointWidget_getAsyncServerPrefsDataReturn(base64Encode(m.getString(0)).c_str());
     }},

    {"viewer_profileIDCreated", mainLoop, [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().profileIDCreated(m.getInt(0)); }},
    {"viewer_profileIDReturned", mainLoop, [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().profileIDReturned(m.getInt(0)); }},
    {"viewer_profileChunkUploaded", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().profileChunkUploaded(m.getInt(0)); }},
    {"viewer_colorFileChunkUploaded", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().colorFileChunkUploaded(m.getInt(0)); }},
    {"viewer_colorFileUploadCompleted", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().colorFileUploadCompleted(); }},
    {"viewer_substrateFileChunkUploaded", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().substrateFileChunkUploaded(m.getInt(0)); }},
    {"viewer_substrateFileUploadCompleted", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().substrateFileUploadCompleted(); }},

    // The session model's handlers take the web-service answers; each moves its queue on.
    {"webservice_setServerAdministrator", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { receiveServerAdministrator(m.getBool(0)); }},
    {"webservice_setCompanyAdministrator", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { receiveCompanyAdministrator(m.getBool(0)); }},
    {"webservice_getServerVersion", mainLoop, [](const ShellBrowserRef&, const ProcessMessage& m) { receiveServerVersion(m.getString(0)); }},
    {"webservice_setLoggedInUsername", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { receiveLoggedInUsername(m.getString(0)); }},
    {"webservice_setLoggedInUserCompany", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { receiveLoggedInUserCompany(m.getInt(0)); }},
    {"webservice_serverPrefsReceived", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { webservice_serverPrefsReceived(m.getString(0).c_str()); }},
    {"webservice_companyPrintProcessesReceived", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         webservice_companyPrintProcessesReceived(m.getString(0).c_str());
     }},
    {"webservice_getCompaniesCallback", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { deliverCompanies(m.getString(0), m.getString(1)); }},
    {"webservice_getColorLABValueCallback", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { deliverColorLabValue(m.getString(0), m.getString(1)); }},

    {"viewer_calibrationProcessStatusCallback", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().calibrationProcessStatusCallback(m.getString(0)); }},
    {"viewer_calibrationPluginVersionCallback", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().calibrationPluginVersionCallback(m.getString(0)); }},
    {"viewer_viewboothSelectedCallback", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().viewboothSelectedCallback(m.getBool(0)); }},
    {"viewer_sensorPluginsFromCalibrator", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().setSensorPlugins(theFacade().sensorPlugins()); }},
    {"viewer_displayPluginsFromCalibrator", viewerUI,
     [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().setDisplayPlugins(theFacade().displayPlugins()); }},
    {"calibrator_selectViewBoothHardcopyMode", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().selectViewBoothHardcopyMode(m.getBool(0)); }},
    {"calibrator_selectViewBoothIlluminant", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().selectViewBoothIlluminant(m.getString(0)); }},
    {"calibrator_setViewBoothEnvironmentalOffset", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         writeProgramDataText("ViewBoothOffset.txt", std::to_string(m.getInt(0)));
         theFacade().setViewBoothEnvironmentalOffset(m.getInt(0));
     }},
    {"calibrator_setViewBoothCurrentCode", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) { theFacade().setViewBoothCurrentCode(m.getInt(0)); }},
    {"calibrator_selectViewBoothModel", mainLoop, [](const ShellBrowserRef&, const ProcessMessage& m) { selectViewBoothModelRow(m); }},
    {"calibrator_turnViewBoothOn", mainLoop, [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().turnViewBoothOn(); }},
    {"calibrator_turnViewBoothOff", mainLoop, [](const ShellBrowserRef&, const ProcessMessage&) { theFacade().turnViewBoothOff(); }},
    // Luminance (cd/m2) and temperature (K); the end reaches the page later, as a call of its own.
    {"calibrator_calibrateViewBooth", mainLoop,
     [](const ShellBrowserRef&, const ProcessMessage& m) {
         const double kelvin = numberOf(m, 1);
         (void)theFacade().calibrateViewBoothToLuminance(numberOf(m, 0), std::isnan(kelvin) ? 0 : int(std::lround(kelvin)));
     }},
};
static_assert(std::size(kRows) == 63);

} // namespace

SessionSettings sessionSettings()
{
    SessionSettings settings;
    settings.adminTicket = getCurrentSecurityTicket();
    settings.widgetHostURL = getPageHostURL();
    settings.loggedInUserName = getLoggedInUsername();
    settings.isServerAdministrator = getIsServerAdministrator();
    settings.isCompanyAdministrator = getIsCompanyAdministrator();
    settings.loggedInCompanyId = getLoggedInUserCompany();
    std::lock_guard lock(theVersionMutex);
    settings.clientVersionText = theClientVersionText;
    return settings;
}

void setAdminTicket(const std::string& ticket) { setCurrentSecurityTicket(ticket); }

std::string adminTicket() { return getCurrentSecurityTicket(); }

void resetSessionSettings()
{
    resetSessionState();
    std::lock_guard lock(theVersionMutex);
    theClientVersionText.clear();
}

int readNumericArgument(const ProcessMessage& message, std::size_t index)
{
    const std::string text = message.getString(index);
    if (text.empty()) return message.getInt(index);
    return leadingInt(text);
}

std::string directWithTicketScript(int proof, int image, const std::string& ticket)
{
    return "startDesktopViewerDirectWithTicket(" + std::to_string(proof) + "," + std::to_string(image) + ",'" +
           escapeJavaScriptString(ticket) + "');";
}

const char* rowThreadName(RowThread thread)
{
    return thread == RowThread::viewerUI ? "viewer's UI thread" : "main loop";
}

std::vector<DispatcherRow> dispatcherRows()
{
    std::vector<DispatcherRow> rows;
    for (const NamedRow& row : kRows) rows.push_back({row.name, row.thread});
    return rows;
}

bool indirectV8Handler_Execute(const ShellBrowserRef& browser, int, const ProcessMessage& message)
{
    for (const NamedRow& row : kRows)
        if (message.name == row.name) {
            if (row.thread == RowThread::mainLoop) {
                row.run(browser, message);
            } else {
                const Row run = row.run;
                runOnViewerUIThread([browser, message, run] { run(browser, message); });
            }
            return true;
        }
    return false;
}

} // namespace orvane
