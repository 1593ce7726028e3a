#include "shell/BrowserApp.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "session/AsyncCalls.h"
#include "shell/Bridge.h"
#include "shell/CacheClearing.h"
#include "shell/ClientMain.h"
#include "shell/ClientStore.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"
#include "shell/ServerAddress.h"

namespace orvane {

namespace {

std::mutex theHookMutex;
AfterCreatedHook theAfterCreatedHook;

// Function-local: the toolkit installs its hooks from a static initialiser.
UiScaleHooks& uiScaleHooks()
{
    static UiScaleHooks hooks;
    return hooks;
}

// One chromium window as the shell sees it.
class ChromiumBrowser : public ShellBrowser {
public:
    using Printer = std::function<void(const std::string& url)>;
    ChromiumBrowser(BrowserHost& host, BrowserId id, Printer printer)
        : myHost(host), myId(id), myPrinter(std::move(printer))
    {
    }

    void loadUrl(const std::string& url) override { myHost.loadUrl(myId, url); }
    void executeJavaScript(const std::string& script) override
    {
        myHost.executeJavaScript(myId, script, myHost.mainFrameUrl(myId));
    }
    void showWindow(bool show) override { myHost.showWindow(myId, show); }
    void clearBrowserCache() override { myHost.clearCache(); }
    void printFile(const std::string& path) override { myPrinter("file://" + path); }
    std::optional<WindowPosition> windowPosition() override
    {
        if (myClosedBounds) return toPosition(*myClosedBounds);
        const WindowBounds bounds = myHost.lastWindowBounds(myId);
        if (bounds.rect.width <= 0 || bounds.rect.height <= 0) return std::nullopt;
        return toPosition(bounds);
    }

    /// The window is gone: its last bounds are all that is left.
    void closed(const WindowBounds& bounds) { myClosedBounds = bounds; }

private:
    static WindowPosition toPosition(const WindowBounds& b)
    {
        return {b.state == WindowState::maximized, b.rect.left, b.rect.top, b.rect.width, b.rect.height};
    }

    BrowserHost& myHost;
    BrowserId myId;
    Printer myPrinter;
    std::optional<WindowBounds> myClosedBounds;
};

// Runs the task on the main thread once `deadline` has passed; re-posts
// itself meanwhile, so the pump goes on serving the page and the messages.
void postAt(BrowserHost& host, std::chrono::steady_clock::time_point deadline, std::function<void()> task)
{
    host.postTask([&host, deadline, task = std::move(task)]() mutable {
        if (std::chrono::steady_clock::now() >= deadline)
            task();
        else
            postAt(host, deadline, std::move(task));
    });
}

} // namespace

void setUiScaleHooks(UiScaleHooks hooks)
{
    std::lock_guard lock(theHookMutex);
    uiScaleHooks() = std::move(hooks);
}

void setHighDPIMode(bool on)
{
    std::function<void(bool)> hook;
    {
        std::lock_guard lock(theHookMutex);
        hook = uiScaleHooks().setHighDPIMode;
    }
    if (hook) hook(on);
}

float currentUiScale()
{
    std::lock_guard lock(theHookMutex);
    return uiScaleHooks().uiScale ? uiScaleHooks().uiScale() : 1.0f;
}

int uiScaleInt(int x) { return int(float(x) * currentUiScale() + 0.49f); }
int uiUnscaleInt(int x) { return int(float(x) / currentUiScale() + 0.49f); }

void setAfterCreatedHook(AfterCreatedHook hook)
{
    std::lock_guard lock(theHookMutex);
    theAfterCreatedHook = std::move(hook);
}

class SimpleApp::Events : public BrowserClient {
public:
    explicit Events(SimpleApp& app) : myApp(app) {}

    void onAfterCreated(BrowserId id) override
    {
        // A window we opened to print in is no browser of the client: it
        // neither becomes the current browser nor counts for closing.
        if (myApp.myPendingPrintWindows > 0) {
            --myApp.myPendingPrintWindows;
            myApp.myPrintWindows.insert(id);
            return;
        }
        const ShellBrowserRef browser = myApp.browserFor(id);
        myApp.myHandler.OnAfterCreated(browser);
        AfterCreatedHook hook;
        {
            std::lock_guard lock(theHookMutex);
            hook = theAfterCreatedHook;
        }
        if (hook) {
            hook(browser);
        } else {
            theFacade().isSession = false;
            sendShowWindowToRenderer(true);
        }
    }

    void onLoadError(BrowserId id, const LoadError& error) override
    {
        // Errors of subframes stay inside the page.
        if (!error.isMainFrame) return;
        myApp.myHandler.OnLoadError(myApp.browserFor(id), error.errorCode, error.errorText, error.url);
    }

    void onAddressChange(BrowserId id, const std::string&) override
    {
        // A new document in the main frame answers none of the old page's
        // widget queries: their queue would wait for good.
        if (myApp.myPrintWindows.count(id) == 0) clearAsyncCallQueue();
    }

    void onNavigationRequested(BrowserId, const NavigationRequest& request) override
    {
        myApp.myHandler.OnBeforeBrowse(request.url);
    }

    void onBeforeClose(BrowserId id, const WindowBounds& lastBounds) override
    {
        if (myApp.myPrintWindows.erase(id) > 0) return;
        const ShellBrowserRef browser = myApp.browserFor(id);
        if (auto* chromium = dynamic_cast<ChromiumBrowser*>(browser.get())) chromium->closed(lastBounds);
        myApp.myHandler.DoClose(browser);
        myApp.myHandler.OnBeforeClose(browser);
        if (theFacade().browser() == browser) theFacade().releaseBrowser();
        myApp.myBrowsers.erase(id);
    }

    void onBrowserGone() override { setQuitRequested(true); }

private:
    SimpleApp& myApp;
};

SimpleApp::SimpleApp() : myEvents(std::make_shared<Events>(*this)) {}

SimpleApp::~SimpleApp() { shutdown(); }

std::vector<std::string> SimpleApp::OnBeforeCommandLineProcessing() const
{
    std::fprintf(stderr, "SIMPLE:OnBeforeCommandLineProcessing\n");
    // Web security stays on and the sandbox stays on unless we run as root:
    // the browser layer decides both.
    return {"--disable-site-isolation-trials"};
}

ShellBrowserRef SimpleApp::browserFor(BrowserId id)
{
    if (id == kNoBrowser) return nullptr;
    auto [it, made] = myBrowsers.try_emplace(id);
    if (made)
        it->second = std::make_shared<ChromiumBrowser>(myHost, id, [this](const std::string& url) {
            ++myPendingPrintWindows;
            myHost.printUrl(url);
        });
    return it->second;
}

WindowPlacement SimpleApp::initialPlacement()
{
    WindowPlacement placement;   // the system's position, 1100 x 750
    int left = 0, top = 0, width = 1100, height = 750;
    if (loadWindowPosition(left, top, width, height)) {
        placement.defaultPosition = false;
        placement.left = left;
        placement.top = top;
        placement.width = width;
        placement.height = height;
    }
    if (currentUiScale() > 1.0f) {
        if (uiUnscaleInt(placement.width) < 1100) placement.width = uiScaleInt(1100);
        if (uiUnscaleInt(placement.height) < 750) placement.height = uiScaleInt(750);
    }
    return placement;
}

Result<void> SimpleApp::OnContextInitialized(const Options& options)
{
    std::fprintf(stderr, "SIMPLE:OnContextInitialized\n");
    setClientHandler(&myHandler);

    setMainThreadPoster([this](std::function<void()> task) { myHost.postTask(std::move(task)); });
    setProcessMessageSender([this](ProcessSide to, ProcessMessage message) {
        myHost.sendProcessMessage(to, std::move(message));
    });
    myHost.setProcessMessageHandler(ProcessSide::browser, [this](const ProcessMessage& message) {
        myHandler.OnProcessMessageReceived(theFacade().browser(), message);
    });
    myHost.setProcessMessageHandler(ProcessSide::renderer,
                                    [](const ProcessMessage& message) { onRendererProcessMessage(message); });
    setMessageLoopPump([this] { myHost.doMessageLoopWork(); });

    // The bridge: the saved servers and our own pages.
    myHost.setLocalPagesFolder(getApplicationFolder());
    std::vector<std::string> origins;
    for (const std::string& saved : readStoredList("startup.txt"))
        if (!saved.empty()) origins.push_back(saved);
    myHost.setAllowedOrigins(origins);
    setBridgeOriginsListener([this](const std::string& address) { myHost.addAllowedOrigin(address); });
    myHost.setWindowFunctions(bridgeWindowFunctions());
    myHost.setWindowFunctionHandler([this](const FunctionCall& call) -> JsValue {
        const ShellBrowserRef browser = browserFor(call.browser);
        BridgeOutcome outcome = MyV8Handler().Execute({call.name, call.args, call.frameUrl}, browser);
        if (outcome.finish) {
            if (!call.synchronous) return {};
            PendingReply reply = call.defer();
            postAt(myHost, std::chrono::steady_clock::now() + std::chrono::milliseconds(outcome.delayMs),
                   [reply, finish = outcome.finish]() mutable { reply.send(finish()); });
            return {};
        }
        return outcome.handled && outcome.result ? *outcome.result : JsValue();
    });
    myHost.setClient(myEvents);

    LaunchOptions launch;
    launch.chromiumPath = options.chromiumPath;
    launch.userDataDir = getCefCachePath();
    launch.userAgent = "Orvane Client";
    launch.startUrl = options.startUrl.empty() ? loadSplashPage() : options.startUrl;
    launch.placement = initialPlacement();
    launch.headless = options.headless;
    launch.extraSwitches = OnBeforeCommandLineProcessing();
    launch.extraSwitches.insert(launch.extraSwitches.end(), options.extraSwitches.begin(),
                                options.extraSwitches.end());
    const std::string downloads = getDownloadsFolderPath("");
    if (!downloads.empty()) launch.downloadFolder = downloads;
    Result<void> started = myHost.start(launch);
    // A failed start may mean another chromium owns the profile: its files stay.
    if (started) myLaunched = true;
    return started;
}

void SimpleApp::shutdown()
{
    // Also when chromium ended on its own: its process may still be writing
    // the profile after the pipe closed.
    if (myHost.isRunning() || myHost.processId() > 0) myHost.shutdown();
    if (myLaunched) {
        // chromium is gone, nothing writes its profile back: the session's
        // ticket must not stay there in the visited addresses.
        myLaunched = false;
        clearVisitedAddresses();
    }
    setMessageLoopPump({});
    setBridgeOriginsListener({});
    setProcessMessageSender({});
    setMainThreadPoster({});
    if (clientHandler() == &myHandler) setClientHandler(nullptr);
    theFacade().releaseBrowser();
    myBrowsers.clear();
}

} // namespace orvane
