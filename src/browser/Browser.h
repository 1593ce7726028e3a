#pragma once

// The embedded browser: Debian's chromium run as a child process and driven over
// the DevTools protocol on --remote-debugging-pipe. Nothing outside src/browser
// sees DevTools JSON; the shell works with the types below.
//
// Threads: a BrowserHost belongs to the thread that calls start() (the main
// thread). Every member runs there, except postTask(), sendProcessMessage() and
// the const getters marked "any thread". Every callback (BrowserClient, window
// function handler, process-message handlers, tasks) runs on the main thread
// inside doMessageLoopWork(). Internally one more thread reads and parses
// chromium's output; nothing of ours runs there.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/Result.h"

namespace orvane {

/// One browser window (a page target of chromium). 0 means none.
using BrowserId = int;
inline constexpr BrowserId kNoBrowser = 0;

// ---------------------------------------------------------------------------
// JavaScript values crossing the bridge

/// A JavaScript value as a window function receives it or answers it.
/// `integer` is what V8 calls Int32: an integral number within 32 bits that is
/// not -0 (2.0 is an integer, 2.5 and -0 are numbers). NaN and the infinities
/// arrive as numbers too.
class JsValue {
public:
    enum class Type { undefined, null, boolean, integer, number, string, array, object, function };

    JsValue() = default;   ///< undefined
    static JsValue makeNull();
    static JsValue fromBool(bool value);
    static JsValue fromInt(std::int32_t value);
    static JsValue fromDouble(double value);   ///< stays a number even when integral
    static JsValue fromString(std::string value);
    static JsValue fromArray(std::vector<JsValue> items);
    static JsValue fromStrings(const std::vector<std::string>& items);   ///< an array of strings
    static JsValue makeObject();      ///< an opaque object (no members cross the bridge)
    static JsValue makeFunction();    ///< an opaque function

    Type type() const { return myType; }
    bool isUndefined() const { return myType == Type::undefined; }
    bool isNull() const { return myType == Type::null; }
    bool isBool() const { return myType == Type::boolean; }
    bool isInt() const { return myType == Type::integer; }
    /// true for integers and other numbers alike.
    bool isNumber() const { return myType == Type::integer || myType == Type::number; }
    bool isString() const { return myType == Type::string; }
    bool isArray() const { return myType == Type::array; }

    /// Each getter gives its type's empty value (false, 0, "", no items) for a
    /// value of another type; intValue() of a number truncates it toward 0
    /// (0 for NaN and values outside 32 bits), doubleValue() of an integer widens it.
    bool boolValue() const;
    std::int32_t intValue() const;
    double doubleValue() const;
    const std::string& stringValue() const;
    const std::vector<JsValue>& items() const { return myItems; }

    bool operator==(const JsValue& other) const;

private:
    JsValue(Type type, bool b, std::int32_t i, double d, std::string s = {}, std::vector<JsValue> items = {})
        : myType(type), myBool(b), myInt(i), myDouble(d), myString(std::move(s)), myItems(std::move(items))
    {
    }

    Type myType = Type::undefined;
    bool myBool = false;
    std::int32_t myInt = 0;
    double myDouble = 0.0;
    std::string myString;
    std::vector<JsValue> myItems;
};

// ---------------------------------------------------------------------------
// Window functions: functions put on `window` in every new document

/// How a call travels from the page to native code.
enum class FunctionMode {
    /// Fire and forget: the page gets undefined at once and the handler runs on
    /// the next pump. Safe to call while the page unloads.
    async,
    /// The page waits until the handler answers; the answer is the call's value.
    /// Costs about 4 ms a call. Never for functions a page may call while it
    /// unloads: chromium refuses synchronous requests then (the call gives undefined).
    sync,
};

/// One function put on `window`.
struct WindowFunction {
    std::string name;
    /// true: the page cannot replace it by assignment (assignment is silently
    /// ignored); false: page script may overwrite it.
    bool readOnly = true;
    FunctionMode mode = FunctionMode::async;
};

class PendingReply;

/// A call of a window function from a page, as the handler receives it.
/// Calls of one document reach the handler in the order the page made them,
/// async and sync alike.
struct FunctionCall {
    BrowserId browser = kNoBrowser;
    std::string name;
    std::vector<JsValue> args;   ///< as the page passed them, in order
    std::string frameUrl;        ///< URL of the calling document (always a main frame)
    bool synchronous = false;

    /// Sync calls only: keeps the page waiting after the handler returns; the
    /// handler's return value is then ignored and the page gets what is sent
    /// through the returned reply later (on the main thread). For an async call
    /// the reply is inert. A reply not sent within 30 s gives the page undefined,
    /// so a lost reply can't hang the window for good.
    PendingReply defer() const;

    std::shared_ptr<void> replySlot;   ///< internal: where a deferred answer goes
};

/// A deferred answer to a sync call. Copies share one answer; the first send()
/// wins. When the last copy goes without a send(), the page gets undefined.
/// Main thread only.
class PendingReply {
public:
    PendingReply() = default;
    explicit PendingReply(std::shared_ptr<void> slot) : mySlot(std::move(slot)) {}
    void send(const JsValue& value);
    bool valid() const { return mySlot != nullptr; }

private:
    std::shared_ptr<void> mySlot;
};

/// Answers window-function calls. For a sync call the returned value is what
/// the page gets (undefined: "no value"); for an async call it is ignored.
using WindowFunctionHandler = std::function<JsValue(const FunctionCall& call)>;

// ---------------------------------------------------------------------------
// Process messages: the renderer-side and browser-side halves of the client
// live in this one process and talk through a queue.

/// Which half a process message goes to.
enum class ProcessSide { renderer, browser };

/// One entry of a process message's argument list.
using ListValue = std::variant<std::string, int, double, bool>;

/// A named message with a typed argument list. The getters give "", 0, 0.0 or
/// false for a missing entry or an entry of another type.
struct ProcessMessage {
    std::string name;
    std::vector<ListValue> args;

    std::size_t size() const { return args.size(); }
    std::string getString(std::size_t index) const;
    int getInt(std::size_t index) const;
    double getDouble(std::size_t index) const;
    bool getBool(std::size_t index) const;
};

using ProcessMessageHandler = std::function<void(const ProcessMessage& message)>;

// ---------------------------------------------------------------------------
// Windows

/// A window's outer rectangle in screen pixels (chromium's DIP at scale 1).
struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

enum class WindowState { normal, minimized, maximized, fullscreen };

struct WindowBounds {
    WindowRect rect;   ///< the normal-position rectangle, also while maximized
    WindowState state = WindowState::normal;
};

/// Where the app window opens.
struct WindowPlacement {
    bool defaultPosition = true;   ///< true: the window manager places it
    int left = 0;
    int top = 0;
    int width = 1100;
    int height = 750;
};

// ---------------------------------------------------------------------------
// Client handler events

/// A failed load. `errorCode` is chromium's net error number (-105 for a name
/// that does not resolve, -3 for an aborted load, -2 when the text is unknown).
struct LoadError {
    std::string frameId;
    bool isMainFrame = true;
    std::string url;
    int errorCode = -2;
    std::string errorText;   ///< "net::ERR_NAME_NOT_RESOLVED"
};

/// A download that chromium writes itself into the download folder.
struct DownloadItem {
    std::string id;              ///< chromium's guid
    std::string url;
    std::string suggestedName;
    std::filesystem::path fullPath;   ///< download folder / suggested name; empty without a folder
    enum class State { inProgress, completed, canceled } state = State::inProgress;
    std::int64_t receivedBytes = 0;
    std::int64_t totalBytes = 0;
};

/// A navigation that a frame asked for (a link, a form, script). Notification
/// only: chromium goes on with it.
struct NavigationRequest {
    std::string url;
    std::string frameId;
    bool isMainFrame = true;
    std::string reason;   ///< chromium's reason text ("anchorClick", "scriptInitiated", ...)
};

/// What a URL request brought back.
struct UrlResource {
    bool success = false;   ///< chromium's verdict on the transfer (not on the HTTP status)
    int netError = 0;       ///< chromium's net error number; 0 when none
    int httpStatus = 0;     ///< 0 when no HTTP answer arrived
    std::string body;       ///< every byte received
};

/// Receives the events of the browser windows (CEF's client handlers in one
/// interface). Every method has an empty default.
class BrowserClient {
public:
    virtual ~BrowserClient() = default;
    /// The window exists and its window functions are installed.
    virtual void onAfterCreated(BrowserId) {}
    virtual void onTitleChange(BrowserId, const std::string& /*title*/) {}
    /// The main frame committed a new document.
    virtual void onAddressChange(BrowserId, const std::string& /*url*/) {}
    virtual void onLoadEnd(BrowserId, const std::string& /*url*/) {}
    virtual void onLoadError(BrowserId, const LoadError&) {}
    virtual void onBeforeDownload(BrowserId, const DownloadItem&) {}
    virtual void onDownloadUpdated(BrowserId, const DownloadItem&) {}
    virtual void onNavigationRequested(BrowserId, const NavigationRequest&) {}
    virtual void onConsoleMessage(BrowserId, const std::string& /*level*/, const std::string& /*text*/) {}
    /// The window has closed (the user, the page or closeBrowser()). The window
    /// is already gone: `lastBounds` is its placement as last seen (polled
    /// about once a second and at every setWindowBounds()).
    virtual void onBeforeClose(BrowserId, const WindowBounds& /*lastBounds*/) {}
    /// chromium ended or its pipe closed (not called from shutdown()).
    virtual void onBrowserGone() {}
};

// ---------------------------------------------------------------------------
// Start-up

struct LaunchOptions {
    /// chromium to run. Empty: the environment variable ORVANE_CHROMIUM, else
    /// "chromium" found on PATH.
    std::string chromiumPath;
    /// --user-data-dir and --disk-cache-dir; must be set (chromium's profile,
    /// cache and cookies live there). Created when missing.
    std::filesystem::path userDataDir;
    std::string userAgent = "Orvane Client";
    /// The first page of the app window, loaded once its window functions exist,
    /// so no page script runs before the bridge does.
    std::string startUrl = "about:blank";
    WindowPlacement placement;
    /// Tests only: no visible window. The app itself always runs headed.
    bool headless = false;
    /// More switches, "--name" or "--name=value", appended after ours.
    /// --remote-debugging-port/-address, --disable-web-security and --no-sandbox
    /// are never passed on (--no-sandbox is added by us when running as root only).
    std::vector<std::string> extraSwitches;
    /// Download folder (Browser.setDownloadBehavior); empty: chromium's default.
    std::filesystem::path downloadFolder;
    std::chrono::milliseconds startTimeout{20000};
    /// chromium's browsing history (History, Top Sites, address-keyed metrics)
    /// is saved only when set: page addresses may carry login tickets. Without
    /// it the profile's Preferences get history.saving_disabled before start.
    bool keepHistory = false;
};

/// The chromium executable: `configured` when not empty, else $ORVANE_CHROMIUM,
/// else "chromium" on PATH. Empty when none is executable.
std::string findChromium(std::string_view configured = {});

/// chromium's net error number for its error text ("net::ERR_ABORTED" -> -3);
/// -2 (a generic failure) for a text it does not know.
int netErrorCode(std::string_view errorText);

/// Sync window functions of a web page call this path on the page's own origin:
/// a same-origin request passes the page's usual connect-src 'self', so no
/// page's Content-Security-Policy has to be switched off. It never leaves the
/// browser: we answer or refuse it.
inline constexpr std::string_view kBridgePath = "/__ov-bridge/";
/// Our local pages have no origin to call: theirs use this prefix (never resolves).
inline constexpr std::string_view kBridgeUrlPrefix = "https://ov-bridge.invalid/";

// ---------------------------------------------------------------------------

/// chromium and its windows. One per program; start() launches chromium and
/// opens the app window, doMessageLoopWork() does everything else.
class BrowserHost {
public:
    BrowserHost();
    ~BrowserHost();   ///< shutdown() when still running
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    // -- set-up (before start(); the window lists may change later too) -------

    /// Receives window events; may be null. Kept until replaced.
    void setClient(std::shared_ptr<BrowserClient> client);
    /// The window functions of every new document of an allowed main frame.
    /// Changing them affects documents loaded afterwards.
    void setWindowFunctions(std::vector<WindowFunction> functions);
    void setWindowFunctionHandler(WindowFunctionHandler handler);
    /// Script run at the start of every allowed main-frame document, after the
    /// window functions exist and before the page's own scripts (for listeners
    /// that call them, such as a mailto: link catcher). Empty: none.
    /// Affects documents loaded afterwards.
    void setDocumentScript(std::string script);
    /// Origins whose main-frame documents get the window functions, given as
    /// URLs or origins ("https://Host:443/x" -> "https://host"). Documents of
    /// other origins, all subframes and popups of other origins get none, and
    /// their calls are refused natively as well. Affects documents loaded afterwards.
    void setAllowedOrigins(const std::vector<std::string>& urlsOrOrigins);
    void addAllowedOrigin(std::string_view urlOrOrigin);
    /// file:// documents inside this folder (the program's own pages) are allowed too.
    void setLocalPagesFolder(const std::filesystem::path& folder);
    /// Whether a main-frame document at `url` gets the window functions. Any thread.
    bool isAllowedDocument(std::string_view url) const;

    // -- life -----------------------------------------------------------------

    /// Launches chromium, waits for it to answer and attaches to its window; the
    /// start URL is loaded by the following pumps. Fails (and leaves nothing
    /// running) when chromium is missing, exits, or does not answer in time.
    /// chromium's own console output is dropped, or written to the file named by
    /// the environment variable ORVANE_CHROMIUM_LOG.
    Result<void> start(const LaunchOptions& options);
    bool isRunning() const;
    /// chromium's process id, 0 when not running.
    int processId() const;
    /// The argument vector chromium was started with.
    const std::vector<std::string>& launchArguments() const;
    /// Closes chromium (Browser.close), waits up to `timeout` for it to end,
    /// then terminates it. No client events are sent from here.
    void shutdown(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    /// One pass of browser work, never blocking: dispatches what chromium sent
    /// since the last pass (client events, window-function calls), delivers queued
    /// process messages, runs posted tasks (those posted before this pass, in
    /// posting order), and polls window bounds. Call it from the main loop.
    void doMessageLoopWork();

    // -- threads --------------------------------------------------------------

    /// Runs `task` on the main thread in a later doMessageLoopWork(). FIFO;
    /// two tasks posted from one thread run in posting order. Any thread.
    void postTask(std::function<void()> task);
    /// Queues a message for the handler of side `to`; delivered FIFO in a later
    /// pump. A message for a side without a handler is dropped. Any thread.
    void sendProcessMessage(ProcessSide to, ProcessMessage message);
    void setProcessMessageHandler(ProcessSide side, ProcessMessageHandler handler);

    // -- windows ----------------------------------------------------------------

    /// The app window (the first window), kNoBrowser before it exists or after it closed.
    BrowserId appWindow() const;
    /// All open windows, app window first.
    std::vector<BrowserId> browsers() const;
    /// URL of the document in the window's main frame ("" when unknown).
    std::string mainFrameUrl(BrowserId browser) const;
    std::string title(BrowserId browser) const;
    /// Navigates the main frame (or the frame `frameId`).
    void loadUrl(BrowserId browser, const std::string& url, const std::string& frameId = {});
    /// Runs `script` in the main world of the main frame; fire and forget, no
    /// result, errors stay in the page. Scripts run in the order given.
    /// `scriptUrl` names the script in the page's error reports.
    void executeJavaScript(BrowserId browser, const std::string& script, const std::string& scriptUrl = {});
    /// Runs `expression` in the main frame and waits for its value (awaiting a
    /// promise). Only arrays of plain values, strings, numbers, booleans and null
    /// come back as such; other objects come back opaque. For tests and for the
    /// few places that need a value. While it waits, window-function calls are
    /// still answered (so the handler may run inside evaluate(), and an
    /// expression may call sync functions); other events wait for the next pump.
    /// Not from the handler of a sync call of the same window: that page waits
    /// for the handler and can't run the expression (it would time out).
    Result<JsValue> evaluate(BrowserId browser, const std::string& expression,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    /// Placement of the window as last polled (bounds of a window that never
    /// answered are all 0).
    WindowBounds lastWindowBounds(BrowserId browser) const;
    /// Asks chromium now (blocking round trip).
    Result<WindowBounds> getWindowBounds(BrowserId browser);
    /// Moves/resizes the window and sets its state. A maximized, minimized or
    /// fullscreen state ignores the rectangle (chromium's rule).
    void setWindowBounds(BrowserId browser, const WindowBounds& bounds);
    /// show: restores and raises the window; hide: minimizes it (chromium
    /// cannot hide a window).
    void showWindow(BrowserId browser, bool show);
    /// Closes the window as the user would; onBeforeClose follows.
    void closeBrowser(BrowserId browser);

    // -- URL requests ------------------------------------------------------------

    /// Fetches `url` (GET) from the window's main frame, with its cookies and
    /// certificate trust, as a page's own request would. `done` runs once, on
    /// the main thread in a later pump (also for a window that does not exist:
    /// then with netError -2); it does not run once chromium has gone.
    void loadUrlResource(BrowserId browser, const std::string& url, std::function<void(UrlResource)> done);

    // -- cache, downloads, printing ----------------------------------------------

    /// Clears chromium's HTTP cache of the running profile (Network.clearBrowserCache).
    void clearCache();
    /// Where downloads go from now on; empty: chromium's default place.
    void setDownloadFolder(const std::filesystem::path& folder);
    /// Opens `url` in a new window of the browser and prints it there with the
    /// browser's own print dialog (headless: no dialog, nothing printed).
    void printUrl(const std::string& url);
    /// Prints the window's current document with the browser's print dialog.
    void printPage(BrowserId browser);
    /// Renders the window's document to PDF bytes inside the browser.
    Result<std::string> printToPdf(BrowserId browser,
                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

    struct Core;   ///< internal

private:
    std::shared_ptr<Core> myCore;
};

} // namespace orvane
