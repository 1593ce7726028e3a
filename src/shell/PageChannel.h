#pragma once

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

namespace orvane {

/// Runs a script in the current browser's main frame; main thread only.
/// Nothing happens without a current browser.
void ovExecuteJavaScript(const std::string& script);

/// Any thread: copies the script and posts it to the main thread, where it
/// runs in posting order with every other posted task. An empty script is not
/// posted. Always true.
bool postExecuteJavaScript(const std::string& script);

/// The task body of postExecuteJavaScript.
void executeJavaScriptTask(const std::string& script);

/// How tasks reach the main thread: the browser layer's task queue, pumped by
/// the main loop. Tests install their own.
using MainThreadPoster = std::function<void(std::function<void()>)>;
void setMainThreadPoster(MainThreadPoster poster);
/// Posts a task to the main thread; false when no poster is installed.
bool postToMainThread(std::function<void()> task);

/// The six slots through which the viewer side reaches the browser host.
struct HostCallbacks {
    std::function<bool(const std::string&)> javaScript;
    std::function<void(const std::string&, const std::string&)> downloadRequest;
    std::function<void(const std::string&)> calibratorCommand;
    std::function<void()> pumpMessageLoop;
    std::function<void(void (*)(void*), void*, bool)> postToThread;
    std::function<void(void (*)(void*), void*, bool)> postToThread2;
};
HostCallbacks& hostCallbacks();
/// A copy of the slots taken under the channel's lock: viewer and session
/// worker threads call through them while the main thread fills or empties them.
HostCallbacks hostCallbacksSnapshot();
/// Empties the JavaScript call-out under that lock (the session has ended).
void clearJavaScriptCallOut();

/// The download request and calibrator command operations that
/// initViewerStaticElements puts into their slots (installed by the URL
/// download and calibrator command code; empty until then).
void setHostOperations(std::function<void(const std::string&, const std::string&)> downloadRequest,
                       std::function<void(const std::string&)> calibratorCommand);

/// The main loop's one unit of browser work, for the pump slot.
void setMessageLoopPump(std::function<void()> pump);

/// Sets the resources folder and fills the host callback slots.
void initViewerStaticElements();
/// "<application folder>/plugins/OV/Resources" with "/" only.
std::string resourcesFolder();

/// printf-style trace to the debugger output (here: standard error); the
/// stream argument is not used.
void debugPrint(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace orvane
