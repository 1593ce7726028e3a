/*
 * Turns a command line that begins with the session marker into a running session, and ends that
 * session on request. Once the browser exists, a 500 ms timer attempts the launch, which builds
 * the server URL and gives it to the page as a script; the page's bridge call then loads it. A
 * second timer asks for the quit when no viewer has started after 15 seconds. Quit calls from the
 * page become process messages, and the browser side answers them by saving, ending the viewer and
 * setting the quit flag. The timer records enter themselves in a list that belongs to the main
 * thread.
 */
#include "shell/SessionLaunch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/TextConv.h"
#include "session/WebServiceCall.h"
#include "shell/BrowserApp.h"
#include "shell/CalibratorCommands.h"
#include "shell/ClientMain.h"
#include "shell/ClientStore.h"
#include "shell/Dispatcher.h"
#include "shell/Facade.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ServerAddress.h"
#include "shell/SessionWiring.h"
#include "shell/StartupExport.h"
#include "shell/UrlDownloads.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"
#include "shell/detail/ShellText.h"

namespace orvane {

namespace {

constexpr std::string_view kSessionMarker = "ovclient";

// Main thread only, like the timers themselves.
std::vector<ShellTimerRecord*> theShellTimers;
// Raised before use, so the first timer gets id 1 and id 0 can mean that no timer is running.
unsigned theShellTimerCounter = 0;
std::unique_ptr<ShellTimerRecord> theLaunchTimer;
std::unique_ptr<ShellTimerRecord> theLaunchSuccessTimer;
platform::TimerWindow theMainWindow = nullptr;

// The page side's own mark, set when setProofServerURLSession loads a URL; the facade's isSession
// is what the browser side goes by.
std::atomic<bool> theRendererIsSession{false};
std::mutex theLastSessionMutex;
// Outlives last_session.txt, which readLastSession removes after reading.
std::string theLastSessionUrl;

SessionQuitHandler theQuitHandler;
SessionPageFunctions thePageFunctions;
SessionDispatcher theDispatcher;

// A command shorter than the marker compares unequal, so an empty command line is no session.
bool isSessionCommand(const std::string& command) { return command.compare(0, kSessionMarker.size(), kSessionMarker) == 0; }

// Stops the record before deleting it and leaves the slot empty, so a second call does nothing.
void discard(std::unique_ptr<ShellTimerRecord>& slot)
{
    if (!slot) return;
    slot->stop();
    slot.reset();
}

bool debugSessionFileExists()
{
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    return std::filesystem::exists(getProgramDataPath("DEBUGSESSION.txt", true), ec);
}

void endSession()
{
    // First, so that a slot snapshot taken from here on has no way to send scripts to a page whose
    // session is ending.
    clearJavaScriptCallOut();
    // The page's quit saves before it waits for the viewer thread, as every quit does.
    saveForTheEnd();
    ::terminateDesktopViewer();
    // Last, after the save and the viewer's end. onQuitMessage tests this flag and ignores quit
    // messages that come later.
    setQuitRequested(true);
}

void sendQuitMessage(const char* name)
{
    if (theFacade().browser()) sendProcessMessage(ProcessSide::browser, ProcessMessage{name, {}});
}

} // namespace

// ---------------------------------------------------------------------------
// shell timers

ShellTimerRecord::ShellTimerRecord(platform::TimerWindow owner, int intervalMs, Callback call, ShellBrowserRef browser)
    : window(owner), interval(intervalMs), callback(call), argument(std::move(browser))
{
    // The list holds plain pointers. A record is therefore entered here and taken out by stop or
    // the destructor, so that shellTimerProc never meets a deleted one.
    theShellTimers.push_back(this);
}

ShellTimerRecord::~ShellTimerRecord()
{
    // Both steps do nothing for a record that was stopped before: its id is 0 and it is no longer
    // in the list.
    killShellTimer(this);
    const auto it = std::find(theShellTimers.begin(), theShellTimers.end(), this);
    if (it != theShellTimers.end()) theShellTimers.erase(it);
}

void ShellTimerRecord::start()
{
    // A stopped record has left the list and its ticks would find no callback, so another run
    // needs a new record. A negative interval is passed on as 0.
    id = ++theShellTimerCounter;
    platform::setTimer(window, id, unsigned(std::max(interval, 0)), shellTimerProc);
    startTime = float(platform::tickMilliseconds()) / 1000.0f;
    std::fprintf(stderr, "STARTED\n");
}

void ShellTimerRecord::stop()
{
    // Unlike killShellTimer, this also takes the record off the list and lets go of its browser.
    killShellTimer(this);
    const auto it = std::find(theShellTimers.begin(), theShellTimers.end(), this);
    if (it != theShellTimers.end()) theShellTimers.erase(it);
    argument.reset();
}

void killShellTimer(ShellTimerRecord* record)
{
    if (!record) return;
    // An interval of -1 marks a killed timer, so the platform timer is killed once however often
    // this is called. A record not yet started has id 0 and keeps its interval, so it can still be
    // started.
    if (record->interval != -1 && record->id != 0) {
        record->interval = -1;
        platform::killTimer(record->window, record->id);
        record->id = 0;
    }
    record->startTime = 0.0f;
}

void shellTimerProc(platform::TimerWindow, unsigned, unsigned id, std::uint32_t)
{
    for (ShellTimerRecord* record : theShellTimers) {
        // A tick that arrives after its timer was killed matches no record and is dropped, because
        // the killed record's id is 0.
        if (record->id != id) continue;
        if (!record->callback) return;
        // The callback may stop and delete the record: it gets its own reference.
        const ShellBrowserRef browser = record->argument;
        record->callback(browser, record);
        // The loop has to end here: a callback that stops its record erases from this vector, and
        // going on would use an invalid iterator.
        return;
    }
}

const std::vector<ShellTimerRecord*>& shellTimerRecords() { return theShellTimers; }

// ---------------------------------------------------------------------------
// the session URL

std::string buildSessionUrl(const std::string& command, bool debugSession)
{
    if (command.size() >= 4 && command.find(".htm", 1) != std::string::npos)
        return "http" + (command.size() > kSessionMarker.size() ? command.substr(kSessionMarker.size()) : "");
    // Neither a page nor a query: the empty result means there is no address to build.
    if (command.find('?', 1) == std::string::npos) return {};

    const std::vector<std::string> pieces = splitString(command.substr(command.find('?') + 1), '&');
    // Looked up before the loop because the ticket may be the last piece, yet it decides the page
    // name written with the first. The name must match exactly, case included; an empty value
    // still counts.
    const bool hasTicket = std::any_of(pieces.begin(), pieces.end(), [](const std::string& piece) {
        const std::size_t equals = piece.find('=', 1);
        return equals != std::string::npos && piece.compare(0, equals, "securityTicket") == 0;
    });

    std::string url;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = pieces[i];
        if (i == 0) {
            bool secure = true;
            if (debugSession) {
                debugPrint(stderr, "DEBUGGINGSESSION enabled, SSL Off for session\n");
                secure = false;
            } else if (startsWith(piece, "http:")) {
                piece.erase(0, 5);
            }
            if (startsWith(piece, "http"))
                url += piece;
            else
                url += (secure ? "https://" : "http://") + piece;
            url += "/ProofServer/";
            url += hasTicket ? "directWithTicket.html" : "direct.html";
            continue;
        }
        url += i == 1 ? "?" : "&";
        // Only the first seven characters are replaced, so the equals sign and the value carry
        // over: "proofID=5" becomes "jobID=5". With a ticket the name stays.
        if (!hasTicket && startsWith(piece, "proofID"))
            url += "jobID" + piece.substr(7);
        else
            url += piece;
    }
    return url;
}

std::string withoutTicketValues(const std::string& text)
{
    // Copies the text and leaves out the value of each parameter whose name ends in "ticket", in
    // any case: "a?securityTicket=abc&x=1" becomes "a?securityTicket=&x=1". The name and the
    // equals sign stay, so a log still shows that a ticket was given.
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t equals = text.find('=', at);
        if (equals == std::string::npos) break;
        // The parameter name runs back to the last separator.
        const std::size_t nameStart = text.find_last_of("?&#/ ", equals);
        const std::string name = lowerAscii(text.substr(nameStart == std::string::npos ? 0 : nameStart + 1,
                                                        equals - (nameStart == std::string::npos ? 0 : nameStart + 1)));
        out.append(text, at, equals + 1 - at);
        at = equals + 1;
        if (name.size() >= 6 && name.compare(name.size() - 6, 6, "ticket") == 0) {
            // The value ends before the next "&", space or "#", which is copied with the following
            // part; without one, the rest of the text is left out.
            const std::size_t end = text.find_first_of("& #", at);
            at = end == std::string::npos ? text.size() : end;
        }
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::string sessionUrlScript(const std::string& url)
{
    // The URL comes from the command line and lands inside a quoted literal, where an unescaped
    // quote would end the string.
    return "window.setProofServerURLSession('" + escapeJavaScriptString(url) + "');";
}

// ---------------------------------------------------------------------------
// browser side

void onAfterCreatedSession(const ShellBrowserRef& browser)
{
    theMainWindow = browser.get();
    const std::string command = firstCommandLine();
    const bool session = isSessionCommand(command);
    // Without a session the window is always shown; a session stays hidden unless its command
    // contains "showBrowser=1".
    const bool show = !session || (command.size() >= 13 && command.find("showBrowser=1") != std::string::npos);
    ovViewer& facade = theFacade();
    if (!session) {
        facade.isSession = false;
        sendShowWindowToRenderer(true);
        return;
    }
    facade.isSession = true;
    sendShowWindowToRenderer(show);
    ovCheckStartSessionTimer(theMainWindow, browser);
    discard(theLaunchSuccessTimer);
    // Cleared before the 15 second timer starts, since its callback reads the flag and an earlier
    // viewer must not count as this session's.
    facade.desktopViewerStarted = false;
    theLaunchSuccessTimer =
        std::make_unique<ShellTimerRecord>(theMainWindow, 15000, ovSessionLaunchSuccessTimerCallback, browser);
    theLaunchSuccessTimer->start();
}

void ovCheckStartSessionTimer(platform::TimerWindow window, const ShellBrowserRef& browser)
{
    const std::string command = firstCommandLine();
    std::fprintf(stderr, "\n\n---------------------ovCheckStartSessionTimer test\n\n%s\n",
                 withoutTicketValues(command).c_str());
    if (!isSessionCommand(command)) return;
    std::fprintf(stderr, "\n\n---------------------ovCheckStartSessionTimer started------------------------\n");
    discard(theLaunchTimer);
    theLaunchTimer = std::make_unique<ShellTimerRecord>(window, 500, ovLaunchTimerCallback, browser);
    theLaunchTimer->start();
}

void ovLaunchTimerCallback(const ShellBrowserRef& browser, ShellTimerRecord* record)
{
    std::fprintf(stderr, "\n\n---------------------ovLaunchTimerCallback------------------------\n");
    // After a true result the record may already be deleted, so nothing below may touch it.
    if (ovCheckLaunchSession(browser, record))
        std::fprintf(stderr, "\n\n---------------------stop timer------------------------\n");
}

bool ovCheckLaunchSession(const ShellBrowserRef& browser, ShellTimerRecord* record)
{
    std::fprintf(stderr, "\n\n---------------------ovCheckLaunchSession------------------------\n");
    // The early returns leave the timer alone, so without a browser the launch can still be tried
    // on a later tick.
    if (!browser) return false;
    const std::string command = firstCommandLine();
    std::fprintf(stderr, "%s\n", withoutTicketValues(command).c_str());
    if (!isSessionCommand(command)) return false;

    // The timer ends before the launch steps, so that no further tick can begin a second launch.
    killShellTimer(record);
    // The launch timer's record is deleted through the slot that owns it; a record from elsewhere
    // is only stopped, as its owner still holds it. A null record, a call without a timer, passes
    // through both tests.
    if (record == theLaunchTimer.get())
        discard(theLaunchTimer);
    else if (record)
        record->stop();

    // Fills the host slots, for which installClientSession must already have set the host
    // operations.
    prepareViewerInstance(initViewerStaticElements);
    theFacade().showSplash();

    const std::string url = buildSessionUrl(command, debugSessionFileExists());
    // The ticket's value stays off the disk. readLastSession needs only the part before
    // "ProofServer" and adds a ticket of its own.
    writeTextFile(getClientFolderFile("last_session.txt"), withoutTicketValues(url));
    std::fprintf(stderr, "%s\n\n", withoutTicketValues(url).c_str());
    theFacade().isSession = true;
    // The launched server's page gets the bridge, as a saved server's does.
    allowBridgeForAddress(url);
    // The page answers with the setProofServerURLSession bridge call, and sessionExecute loads the
    // URL. The script carries the full URL with its ticket, unlike the file and the log.
    browser->executeJavaScript(sessionUrlScript(url));
    return true;
}

void ovSessionLaunchSuccessTimerCallback(const ShellBrowserRef&, ShellTimerRecord*)
{
    // Sets the flag only, without endSession: no viewer has reported a start that would have to be
    // ended here.
    if (!theFacade().desktopViewerStarted) setQuitRequested(true);
}

bool SessionQuitHandler::onQuitMessage(const ShellBrowserRef&, const ProcessMessage& message)
{
    if (message.name == "quitApplicationIfSession") {
        debugPrint(stderr, "quitApplicationIfSession received\n");
        // True means the message was dealt with, even when a quit is already under way; this keeps
        // endSession from running a second time.
        if (isQuitRequested()) return true;
        if (!theFacade().isSession) {
            std::fprintf(stderr, "Quit now but not the main loop, we are in a viewer but not a session\n");
            // Without a session the program goes on, and the window comes back if the hide file
            // exists.
            if (hideFileExists()) sendShowWindowToBrowser(true);
        } else {
            endSession();
        }
        return true;
    }
    if (message.name == "quitApplication") {
        debugPrint(stderr, "quitApplication received\n");
        // Unlike the message above, this one ends the program whether or not it is a session.
        if (!isQuitRequested()) endSession();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// page side

bool rendererIsSession() { return theRendererIsSession.load(); }

bool SessionPageFunctions::sessionExecute(const BridgeCall& call, const ShellBrowserRef& browser,
                                          BridgeOutcome& outcome)
{
    // True means the call was handled and the outcome set. An unknown name or a wrong number of
    // arguments gives false and leaves the outcome untouched.
    const std::string& name = call.name;
    const std::size_t n = call.args.size();
    if (name == "isOVSession") {
        outcome = BridgeOutcome::of(JsValue::fromBool(rendererIsSession()));
        return true;
    }
    if (name == "setProofServerURLSession") {
        if (n != 1) return false;
        const std::string url = argString(call.args[0]);
        if (browser) {
            // Set before the load, so that the new page already gets true from isOVSession.
            theRendererIsSession = true;
            browser->loadUrl(url);
        }
        outcome = BridgeOutcome::none();
        return true;
    }
    if (name == "showProofList") {
        if (n < 2) return false;
        // The ticket is the second argument; the first must be there but is not read.
        const std::string ticket = argString(call.args[1]);
        sendShowWindowToRenderer(true);
        const std::string url = readLastSession(ticket);
        // With no URL to go back to, the window is still shown and keeps its page.
        if (!url.empty() && browser) browser->loadUrl(url);
        outcome = BridgeOutcome::none();
        return true;
    }
    if (name == "quitBrowserAppIfSession") {
        std::fprintf(stderr, "Send Quit Application to browser if session\n");
        // Sent without regard to the page side's own mark: onQuitMessage decides by the facade's
        // isSession.
        sendQuitMessage("quitApplicationIfSession");
        outcome = BridgeOutcome::none();
        return true;
    }
    if (name == "quitBrowserApp") {
        std::fprintf(stderr, "Send Quit Application to browser\n");
        sendQuitMessage("quitApplication");
        outcome = BridgeOutcome::none();
        return true;
    }
    return false;
}

std::string readLastSession(const std::string& ticket)
{
    const std::string path = getClientFolderFile("last_session.txt");
    // Held over reading, building and removing, so two callers cannot take the file from under
    // each other.
    std::lock_guard lock(theLastSessionMutex);
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        if (in && std::getline(in, line)) {
            // The file is opened in binary mode, so a line ending of CR LF leaves the CR behind.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t at = line.find("ProofServer", 1);
            if (line.size() >= 11 && at != std::string::npos)
                theLastSessionUrl = line.substr(0, at) + "spa/#/login?ticket=" + ticket;
            else
                theLastSessionUrl = line;
        }
    }
    // The stream was closed at the end of the inner block, before its file is removed. Later calls
    // find no file and return the URL kept in theLastSessionUrl.
    std::remove(path.c_str());
    debugPrint(stderr, "%s\n", withoutTicketValues(theLastSessionUrl).c_str());
    return theLastSessionUrl;
}

// ---------------------------------------------------------------------------

void installClientSession(BrowserHost& host)
{
    // The handlers are handed over as pointers to objects of this file, which live until the
    // process ends; uninstallClientSession takes them back.
    setAfterCreatedHook(onAfterCreatedSession);
    setSessionFunctions(&thePageFunctions);
    setQuitMessageHandler(&theQuitHandler);
    setBridgeDispatcher(&theDispatcher);
    installViewerExports();
    installUrlDownloads(host);
    // Has to come before the launch, where initViewerStaticElements copies both operations into
    // the host slots.
    setHostOperations(postDownloadRequest,
                      [](const std::string& command) { (void)calibratorCommandHandler(command.c_str()); });
    setSessionTicketSource(adminTicket);
    installSessionModel();
}

void uninstallClientSession()
{
    // Waited for first, so that the splash thread has ended before the hooks and handlers go.
    joinSplashThread();
    setAfterCreatedHook({});
    setSessionFunctions(nullptr);
    setQuitMessageHandler(nullptr);
    setBridgeDispatcher(nullptr);
    setNativeExports(nullptr);
    uninstallUrlDownloads();
    // Empties the stored operations only; slots that initViewerStaticElements has already filled
    // keep their copies.
    setHostOperations({}, {});
    setSessionTicketSource({});
    uninstallSessionModel();
}

void resetSessionLaunchForTest()
{
    // The timer list has no lock, so this too belongs on the main thread; the mutex below covers
    // only the kept URL.
    discard(theLaunchTimer);
    discard(theLaunchSuccessTimer);
    theRendererIsSession = false;
    std::lock_guard lock(theLastSessionMutex);
    theLastSessionUrl.clear();
}

} // namespace orvane
