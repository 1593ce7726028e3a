#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browser/Browser.h"
#include "shell/ShellBrowser.h"

namespace orvane {

/// One entry of the bridge function table: the window function's name and
/// whether page script may overwrite it (attribute 0) or not (attribute 1).
struct BridgeFunction {
    const char* name;
    int attribute;
};

/// The 95 window functions, in table order.
std::span<const BridgeFunction> bridgeFunctionTable();
/// True for the functions that must answer the page at once (a result, or a
/// store write that a following read in the same script turn must see).
bool bridgeFunctionAnswersAtOnce(std::string_view name);
/// The table as the browser layer installs it.
std::vector<WindowFunction> bridgeWindowFunctions();

/// True for "<kind>Widget_..." and "<kind>ListWidget_..." names.
bool isWidgetFunctionName(std::string_view name);

// The values a page passes, as the handler reads them: a value of another
// type gives its type's empty value ("" , 0, false), as the page gets no error
// for a wrong type. An integer is a JavaScript number within 32 bits.
std::string argString(const JsValue& value);
int argInt(const JsValue& value);
double argDouble(const JsValue& value);
bool argBool(const JsValue& value);

/// Builds the bridge process message of a call: strings, 32-bit integers,
/// other numbers and booleans keep their type, an array gives one string entry
/// per element ("" for non-strings), every other value gives no entry.
ProcessMessage makeBridgeMessage(std::string_view name, std::span<const JsValue> args);

/// A call from the page as the bridge handler sees it.
struct BridgeCall {
    std::string name;
    std::vector<JsValue> args;
    std::string sender = {};   ///< URL of the calling document; empty for a call made natively
};

/// The answer of one bridge call. `handled` false: the page gets no value.
/// A call that must wait (the view-booth selection) sets `delayMs` and
/// `finish`: its value is finish() once that time has passed.
struct BridgeOutcome {
    bool handled = false;
    std::optional<JsValue> result;
    int delayMs = 0;
    std::function<JsValue()> finish;

    static BridgeOutcome none() { return {true, std::nullopt, 0, {}}; }
    static BridgeOutcome of(JsValue value) { return {true, std::move(value), 0, {}}; }
    static BridgeOutcome notHandled() { return {}; }
};

/// The page's session functions (isOVSession, setProofServerURLSession,
/// showProofList, quitBrowserAppIfSession, quitBrowserApp), offered every call
/// first. Installed by the session launch; without one, none is taken here.
class SessionFunctions {
public:
    virtual ~SessionFunctions() = default;
    /// True (with `outcome` filled) when the call was one of them.
    virtual bool sessionExecute(const BridgeCall& call, const ShellBrowserRef& browser, BridgeOutcome& outcome) = 0;
};
void setSessionFunctions(SessionFunctions* functions);

/// Where process messages go: the browser layer's queue between the page side
/// and the browser side. Tests put a recorder here. Any thread.
using ProcessMessageSender = std::function<void(ProcessSide to, ProcessMessage message)>;
void setProcessMessageSender(ProcessMessageSender sender);
/// Drops the message when no sender is installed.
void sendProcessMessage(ProcessSide to, ProcessMessage message);

/// How long the view-booth selection waits for the browser side's answer
/// file (2000 ms unless a test shortens it).
void setViewBoothWaitMilliseconds(int milliseconds);

/// The page-side handler of every bridge function; `browser` is the browser
/// of the calling page (may be empty). Main thread.
class MyV8Handler {
public:
    BridgeOutcome Execute(const BridgeCall& call, const ShellBrowserRef& browser);
};

/// "showWindow" to the browser side, from the current browser.
void sendShowWindowToBrowser(bool show);
/// "showWindow" to the page side, from the current browser.
void sendShowWindowToRenderer(bool show);
/// "showSplash" to the browser side.
void sendShowSplashToBrowser();
/// The call as a bridge message to the browser side; nothing without a browser.
void sendV8HandlerCommandMessageToThread(const ShellBrowserRef& browser, std::string_view name,
                                         std::span<const JsValue> args);

/// The page side's handler of messages from the browser side ("showWindow",
/// "showSplash", "downloadFile", "streamAsFile"); false for other names.
bool onRendererProcessMessage(const ProcessMessage& message);

} // namespace orvane
