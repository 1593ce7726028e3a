#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browser/Browser.h"
#include "foundation/TimerService.h"
#include "shell/Bridge.h"
#include "shell/ClientHandler.h"
#include "shell/ShellBrowser.h"

namespace orvane {

/// The shell's own timer: fires its callback with the browser it holds, from
/// the main loop's timer pass. Records live in one list in creation order.
/// Main thread.
class ShellTimerRecord {
public:
    using Callback = void (*)(const ShellBrowserRef& browser, ShellTimerRecord* record);

    ShellTimerRecord(platform::TimerWindow window, int intervalMs, Callback callback, ShellBrowserRef argument);
    ~ShellTimerRecord();
    ShellTimerRecord(const ShellTimerRecord&) = delete;
    ShellTimerRecord& operator=(const ShellTimerRecord&) = delete;

    void start();
    /// Kills the timer, leaves the list and lets the browser go.
    void stop();

    unsigned id = 0;
    float startTime = 0.0f;
    platform::TimerWindow window = nullptr;
    int interval = 0;
    Callback callback = nullptr;
    ShellBrowserRef argument;
};
void killShellTimer(ShellTimerRecord* record);
void shellTimerProc(platform::TimerWindow window, unsigned message, unsigned id, std::uint32_t time);
const std::vector<ShellTimerRecord*>& shellTimerRecords();

/// The URL a session command line opens ("" when it names none). With
/// `debugSession` ("DEBUGSESSION.txt" exists) a bare host keeps plain HTTP.
std::string buildSessionUrl(const std::string& command, bool debugSession);
/// The text with the value of every "...ticket=" parameter removed (the name
/// and "=" stay): what traces and stored files show of session addresses.
std::string withoutTicketValues(const std::string& text);
/// The page call that hands the session URL to the page, the URL escaped.
std::string sessionUrlScript(const std::string& url);

// -- browser side

/// The session steps once a browser window exists.
void onAfterCreatedSession(const ShellBrowserRef& browser);
void ovCheckStartSessionTimer(platform::TimerWindow window, const ShellBrowserRef& browser);
void ovLaunchTimerCallback(const ShellBrowserRef& browser, ShellTimerRecord* record);
bool ovCheckLaunchSession(const ShellBrowserRef& browser, ShellTimerRecord* record);
void ovSessionLaunchSuccessTimerCallback(const ShellBrowserRef& browser, ShellTimerRecord* record);

/// "quitApplicationIfSession" and "quitApplication".
class SessionQuitHandler : public QuitMessageHandler {
public:
    bool onQuitMessage(const ShellBrowserRef& browser, const ProcessMessage& message) override;
};

// -- page side

/// isOVSession, setProofServerURLSession, showProofList and the quit calls.
class SessionPageFunctions : public SessionFunctions {
public:
    bool sessionExecute(const BridgeCall& call, const ShellBrowserRef& browser, BridgeOutcome& outcome) override;
};
/// The page side's own session flag.
bool rendererIsSession();
/// The proof list of the last session with the ticket given, or the previous
/// answer when no session was stored since.
std::string readLastSession(const std::string& ticket);

/// Installs everything of a launched session and of the viewer side into the
/// shell: the window hook, the session and quit handlers, the dispatcher,
/// the exports and the browser downloads of `host`.
void installClientSession(BrowserHost& host);
void uninstallClientSession();

/// Back to the start values: timers stopped, flags cleared (tests).
void resetSessionLaunchForTest();

} // namespace orvane
