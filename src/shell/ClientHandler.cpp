#include "shell/ClientHandler.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "shell/ClientMain.h"
#include "shell/ClientStore.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"
#include "shell/ServerAddress.h"
#include "shell/SessionLaunch.h"
#include "shell/detail/ShellFolders.h"
#include "shell/detail/ShellText.h"

extern char** environ;

namespace orvane {

namespace {

std::atomic<QuitMessageHandler*> theQuitHandler{nullptr};
std::atomic<BridgeDispatcher*> theDispatcher{nullptr};
std::atomic<SimpleHandler*> theClientHandler{nullptr};
std::mutex theHookMutex;
SystemOpener theOpener;

std::string uriEncode(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}


} // namespace

void setQuitMessageHandler(QuitMessageHandler* handler) { theQuitHandler = handler; }
void setBridgeDispatcher(BridgeDispatcher* dispatcher) { theDispatcher = dispatcher; }
void setClientHandler(SimpleHandler* handler) { theClientHandler = handler; }
SimpleHandler* clientHandler() { return theClientHandler.load(); }

void setSystemOpener(SystemOpener opener)
{
    std::lock_guard lock(theHookMutex);
    theOpener = std::move(opener);
}

bool openWithSystem(const std::string& link)
{
    // An argument vector, never a shell: the link is outside text.
    char program[] = "xdg-open";
    std::string argument = link;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string makeDataURI(const std::string& data, const std::string& mimeType)
{
    return "data:" + mimeType + ";base64," + uriEncode(base64Encode(data));
}

std::string loadErrorPage(int errorCode, const std::string& errorText, const std::string& failedUrl)
{
    return "<html><body bgcolor=\"white\"><h2>Failed to load URL " + escapeAttribute(failedUrl) + " with error " +
           escapeAttribute(errorText) + " (" + std::to_string(errorCode) + ").</h2></body></html>";
}

std::optional<std::string> mailtoLinkForSystem(const std::string& url)
{
    std::string rest = url;
    if (rest.size() >= 7 && startsWith(rest, "http://"))
        rest = rest.substr(7);
    else if (rest.size() >= 8 && startsWith(rest, "https://"))
        rest = rest.substr(8);
    if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, "/spa") == 0) rest.resize(rest.size() - 4);
    if (rest.size() < 7 || !startsWith(rest, "mailto:")) return std::nullopt;
    std::string link;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const bool last = i + 1 == rest.size();
        if (rest[i] == '/' && !last && (rest[i + 1] == '?' || rest[i + 1] == '&')) continue;
        link += rest[i];
    }
    return link;
}

std::string getDownloadsFolderPath(const std::string& name)
{
    const std::filesystem::path downloads = shellDownloadsFolder();
    if (downloads.empty()) return {};
    const std::filesystem::path folder = downloads / "Orvane";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return (folder / name).string();
}

void saveWindowPosition(const ShellBrowserRef& browser)
{
    if (!browser) return;
    if (const std::optional<WindowPosition> p = browser->windowPosition())
        writeWindowPosition(p->maximized, p->left, p->top, p->width, p->height);
}

bool getBrowserWindowCenter(const ShellBrowserRef& browser, int& x, int& y)
{
    if (!browser) return false;
    const std::optional<WindowPosition> p = browser->windowPosition();
    if (!p) return false;
    x = (p->left + p->left + p->width) / 2;
    y = (p->top + p->top + p->height) / 2;
    return true;
}

void showBrowserWindow(const ShellBrowserRef& browser, bool show)
{
    if (!browser) return;
    debugPrint(stderr, "ShowWindow\n");
    browser->showWindow(show);
}

void showBrowserWindowOrForward(const ShellBrowserRef&, bool show)
{
    // The page side has no window of its own: the request goes on to the
    // browser side, which shows or hides the window.
    sendShowWindowToBrowser(show);
}

void SimpleHandler::OnAfterCreated(const ShellBrowserRef& browser)
{
    std::fprintf(stderr, "SimpleHandler::OnAfterCreated\n");
    theFacade().setBrowser(browser);
    myBrowsers.push_back(browser);
}

bool SimpleHandler::DoClose(const ShellBrowserRef& browser)
{
    saveWindowPosition(browser);
    if (myBrowsers.size() == 1) {
        myIsClosing = true;
        setQuitRequested(true);
    }
    return false;
}

void SimpleHandler::OnBeforeClose(const ShellBrowserRef& browser)
{
    for (auto it = myBrowsers.begin(); it != myBrowsers.end(); ++it) {
        if (*it == browser) {
            myBrowsers.erase(it);
            break;
        }
    }
    if (myBrowsers.empty()) setQuitRequested(true);
}

void SimpleHandler::OnLoadError(const ShellBrowserRef& browser, int errorCode, const std::string& errorText,
                                const std::string& failedUrl)
{
    if (errorCode == -3 || !browser) return;
    // A session page that failed carries the login ticket in its address: the
    // error page shows (and the browser's history keeps) the address without it.
    browser->loadUrl(makeDataURI(loadErrorPage(errorCode, errorText, withoutTicketValues(failedUrl)), "text/html"));
}

bool SimpleHandler::OnBeforeBrowse(const std::string& url)
{
    const std::optional<std::string> link = mailtoLinkForSystem(url);
    if (!link) return false;
    SystemOpener opener;
    {
        std::lock_guard lock(theHookMutex);
        opener = theOpener;
    }
    if (opener)
        opener(*link);
    else
        openWithSystem(*link);
    return true;
}

std::string SimpleHandler::OnBeforeDownload(const std::string& suggestedName)
{
    return getDownloadsFolderPath(suggestedName);
}

bool SimpleHandler::OnProcessMessageReceived(const ShellBrowserRef& browser, const ProcessMessage& message)
{
    std::fprintf(stderr, "SimpleHandler::OnProcessMessageReceived=\n%s\n\n", message.name.c_str());
    if (myIsClosing) return true;
    if (QuitMessageHandler* quit = theQuitHandler.load())
        if (quit->onQuitMessage(browser, message)) return true;
    if (BridgeDispatcher* dispatcher = theDispatcher.load())
        if (dispatcher->dispatch(browser, message)) return true;

    const std::string& name = message.name;
    if (name == "downloadFile") {
        startUrlDownload(message.getString(0), message.getString(1));
        return true;
    }
    if (name == "showWindow") {
        showBrowserWindow(browser, message.getBool(0));
        return true;
    }
    if (name == "showSplash") {
        if (browser) browser->loadUrl(loadSplashPage());
        return true;
    }
    if (name == "streamAsFile") {
        handleStreamAsFile(message.getString(0), message.getString(1), message.getString(2), message.getInt(3),
                           browser, false);
        return true;
    }
    if (name == "createDesktopViewer") {
        theFacade().startDesktopViewer(message.getString(0), message.getInt(1), message.getString(2),
                                       message.getString(3), message.getString(4));
        return true;
    }
    return false;
}


} // namespace orvane
