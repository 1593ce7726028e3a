#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/Bridge.h"
#include "shell/ShellBrowser.h"

namespace orvane {

/// Takes "quitApplicationIfSession" and "quitApplication" (the session launch
/// installs it). True when the message was one of them.
class QuitMessageHandler {
public:
    virtual ~QuitMessageHandler() = default;
    virtual bool onQuitMessage(const ShellBrowserRef& browser, const ProcessMessage& message) = 0;
};

/// The browser-side bridge dispatcher. True when it handled the message.
class BridgeDispatcher {
public:
    virtual ~BridgeDispatcher() = default;
    virtual bool dispatch(const ShellBrowserRef& browser, const ProcessMessage& message) = 0;
};

void setQuitMessageHandler(QuitMessageHandler* handler);
void setBridgeDispatcher(BridgeDispatcher* dispatcher);

/// Hands a link to the system (xdg-open); replaced in tests.
using SystemOpener = std::function<bool(const std::string& link)>;
void setSystemOpener(SystemOpener opener);
/// Runs `xdg-open <link>` through posix_spawn, without a shell.
bool openWithSystem(const std::string& link);

/// The client of the one browser window: life span, load errors, downloads,
/// navigation and the messages of the page side. Main thread only.
class SimpleHandler {
public:
    explicit SimpleHandler(bool useViews = false) : myUseViews(useViews) {}

    /// A browser window was created (the session launch adds its own steps).
    void OnAfterCreated(const ShellBrowserRef& browser);
    /// The user is closing the window: saves the placement, and for the last
    /// browser sets the quit flag. Returns false (the close goes on).
    bool DoClose(const ShellBrowserRef& browser);
    void OnBeforeClose(const ShellBrowserRef& browser);
    /// Shows the error page in the failing frame, except for aborted loads.
    void OnLoadError(const ShellBrowserRef& browser, int errorCode, const std::string& errorText,
                     const std::string& failedUrl);
    /// True when the navigation is cancelled (mailto: links go to the system).
    bool OnBeforeBrowse(const std::string& url);
    /// Where a download is saved: "<Downloads>/Orvane/<suggested name>".
    std::string OnBeforeDownload(const std::string& suggestedName);

    /// The browser side's handler of the page side's messages.
    bool OnProcessMessageReceived(const ShellBrowserRef& browser, const ProcessMessage& message);

    bool isClosing() const { return myIsClosing; }
    /// Always false here: the window is chromium's own, not a views window.
    bool useViews() const { return myUseViews; }
    std::size_t browserCount() const { return myBrowsers.size(); }

private:
    bool myUseViews;
    std::vector<ShellBrowserRef> myBrowsers;
    bool myIsClosing = false;
};

/// The process-wide client reference (the dispatcher reads the window centre).
void setClientHandler(SimpleHandler* handler);
SimpleHandler* clientHandler();

void saveWindowPosition(const ShellBrowserRef& browser);
bool getBrowserWindowCenter(const ShellBrowserRef& browser, int& x, int& y);
/// "<Downloads>/Orvane/<name>", the folder made when missing; "" without a
/// Downloads folder.
std::string getDownloadsFolderPath(const std::string& name);
void showBrowserWindow(const ShellBrowserRef& browser, bool show);
void showBrowserWindowOrForward(const ShellBrowserRef& browser, bool show);

/// "data:<mime>;base64,<data>", URI-encoded.
std::string makeDataURI(const std::string& data, const std::string& mimeType);
/// The error page text for a failed load.
std::string loadErrorPage(int errorCode, const std::string& errorText, const std::string& failedUrl);
/// The mailto: link as the system gets it, or nullopt when the URL is no
/// mailto: link.
std::optional<std::string> mailtoLinkForSystem(const std::string& url);

} // namespace orvane
