#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browser/Browser.h"
#include "foundation/Result.h"
#include "shell/ClientHandler.h"
#include "shell/ShellBrowser.h"

namespace orvane {

/// What the UI toolkit tells the shell at start: its high-DPI switch and the
/// UI scale (1.0 until the toolkit sets one). Installed by the toolkit.
struct UiScaleHooks {
    std::function<void(bool on)> setHighDPIMode;
    std::function<float()> uiScale;
};
void setUiScaleHooks(UiScaleHooks hooks);
/// Switches the toolkit's high-DPI mode, which also computes the UI scale.
void setHighDPIMode(bool on);
float currentUiScale();
int uiScaleInt(int x);
int uiUnscaleInt(int x);

/// Runs once the browser window exists, in place of the plain start (the
/// session launch installs it). Without one the window is simply shown.
using AfterCreatedHook = std::function<void(const ShellBrowserRef& browser)>;
void setAfterCreatedHook(AfterCreatedHook hook);

/// The client's browser application: completes chromium's command line,
/// opens the one browser window on the splash page and wires the bridge, the
/// client handler and the process messages to the browser layer. Main thread.
class SimpleApp {
public:
    struct Options {
        std::string chromiumPath;            ///< empty: found as the browser layer does
        bool headless = false;               ///< tests without a display only
        std::vector<std::string> extraSwitches;
        std::string startUrl;                ///< empty: the splash page
    };

    SimpleApp();
    ~SimpleApp();

    /// The switches every chromium process gets.
    std::vector<std::string> OnBeforeCommandLineProcessing() const;
    /// Creates the browser window: placement, start page, window functions.
    Result<void> OnContextInitialized(const Options& options);
    /// Ends chromium.
    void shutdown();

    BrowserHost& host() { return myHost; }
    SimpleHandler& handler() { return myHandler; }
    /// Our view of a browser window (kept for its life).
    ShellBrowserRef browserFor(BrowserId id);
    /// Where the window opens: the saved position, else the default size.
    static WindowPlacement initialPlacement();

private:
    class Events;
    BrowserHost myHost;
    SimpleHandler myHandler;
    std::shared_ptr<Events> myEvents;
    std::map<BrowserId, ShellBrowserRef> myBrowsers;
    int myPendingPrintWindows = 0;
    std::set<BrowserId> myPrintWindows;
    bool myLaunched = false;   ///< our chromium ran on the profile since the last shutdown()
};

} // namespace orvane
