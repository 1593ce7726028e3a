#pragma once

#include <memory>
#include <optional>
#include <string>

namespace orvane {

/// Where the browser window stands in its normal (restored) state.
struct WindowPosition {
    bool maximized = false;
    int left = 0, top = 0, width = 0, height = 0;
};

/// What the shell needs of the one browser window: the current browser that the
/// facade holds. The real one drives chromium (BrowserWindow.cpp); tests use a
/// recording fake. Every member runs on the main thread.
class ShellBrowser {
public:
    virtual ~ShellBrowser() = default;
    /// Navigates the main frame.
    virtual void loadUrl(const std::string& url) = 0;
    /// Runs a script in the main frame's page without waiting for it.
    virtual void executeJavaScript(const std::string& script) = 0;
    /// Shows (and raises) or hides the window.
    virtual void showWindow(bool show) = 0;
    /// Drops the browser's HTTP cache while it runs.
    virtual void clearBrowserCache() = 0;
    /// Prints a local file inside the browser.
    virtual void printFile(const std::string& path) = 0;
    /// The last known position, when the window has been seen.
    virtual std::optional<WindowPosition> windowPosition() = 0;
};

using ShellBrowserRef = std::shared_ptr<ShellBrowser>;

} // namespace orvane
