/*
 * Carries work from other threads to the main thread and keeps the slots through which the viewer
 * side calls its host. A script becomes a task for the installed poster and runs later on the
 * browser that is current by then. Poster, pump, host operations and slots share one mutex, which
 * is released before an installed poster or pump is called. setHostOperations has to run before
 * initViewerStaticElements, which copies the operations into the slots.
 */
#include "shell/PageChannel.h"

#include <mutex>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/LoopWake.h"
#include "foundation/Path.h"
#include "shell/Facade.h"
#include "shell/ServerAddress.h"
#include "shell/detail/ShellFolders.h"

namespace orvane {

namespace {

std::mutex theChannelMutex;
MainThreadPoster thePoster;
std::function<void()> thePump;
std::function<void(const std::string&, const std::string&)> theDownloadRequest;
std::function<void(const std::string&)> theCalibratorCommand;

// The argument travels as a bare pointer, so it must stay valid until the task has run. Without a
// poster the function is dropped: the result of postToMainThread is not passed on.
void postFunctionToCefThread(void (*function)(void*), void* argument, bool)
{
    // Both the browser's UI thread and the page side are the main thread here.
    if (function) postToMainThread([function, argument] { function(argument); });
}

void pumpCefMessageLoop()
{
    std::function<void()> pump;
    {
        // The pump is copied under the lock and called outside it, because a task it runs may post
        // again and this mutex is not recursive.
        std::lock_guard lock(theChannelMutex);
        pump = thePump;
    }
    if (pump) pump();
}

} // namespace

void ovExecuteJavaScript(const std::string& script)
{
    if (ShellBrowserRef browser = theFacade().browser()) browser->executeJavaScript(script);
}

void executeJavaScriptTask(const std::string& script)
{
    if (theFacade().browser()) ovExecuteJavaScript(script);
}

bool postExecuteJavaScript(const std::string& script)
{
    if (script.empty()) return true;
    // The task owns its copy: the caller may drop its text at once.
    postToMainThread([copy = script] { executeJavaScriptTask(copy); });
    return true;
}

void setMainThreadPoster(MainThreadPoster poster)
{
    std::lock_guard lock(theChannelMutex);
    thePoster = std::move(poster);
}

bool postToMainThread(std::function<void()> task)
{
    MainThreadPoster poster;
    {
        std::lock_guard lock(theChannelMutex);
        poster = thePoster;
    }
    // The task has not run when false comes back; the caller has to deal with it, as
    // postUrlCheckRequest does by starting the download itself.
    if (!poster) return false;
    poster(std::move(task));
    // Only after the poster has the task: a loop woken earlier could find nothing to do and sleep
    // again.
    wakeLoops();
    return true;
}

HostCallbacks& hostCallbacks()
{
    // The reference is handed out without the lock; code that may run beside a change of the slots
    // takes hostCallbacksSnapshot.
    static HostCallbacks callbacks;
    return callbacks;
}

HostCallbacks hostCallbacksSnapshot()
{
    std::lock_guard lock(theChannelMutex);
    return hostCallbacks();
}

void clearJavaScriptCallOut()
{
    std::lock_guard lock(theChannelMutex);
    hostCallbacks().javaScript = nullptr;
}

void setHostOperations(std::function<void(const std::string&, const std::string&)> downloadRequest,
                       std::function<void(const std::string&)> calibratorCommand)
{
    std::lock_guard lock(theChannelMutex);
    theDownloadRequest = std::move(downloadRequest);
    theCalibratorCommand = std::move(calibratorCommand);
}

void setMessageLoopPump(std::function<void()> pump)
{
    std::lock_guard lock(theChannelMutex);
    thePump = std::move(pump);
}

void initViewerStaticElements()
{
    debugPrint(stderr, "init viewer static elements\n");
    std::string folder = getApplicationFolder() + "/plugins/OV" + "/Resources";
    replaceSeparators(folder, '/');
    setViewerResourcesFolder(folder);
    std::lock_guard lock(theChannelMutex);
    HostCallbacks& slots = hostCallbacks();
    slots.javaScript = postExecuteJavaScript;
    // The slots get copies, so operations set later reach them only when this function runs again.
    slots.downloadRequest = theDownloadRequest;
    slots.calibratorCommand = theCalibratorCommand;
    slots.pumpMessageLoop = pumpCefMessageLoop;
    slots.postToThread = postFunctionToCefThread;
    slots.postToThread2 = postFunctionToCefThread;
}

std::string resourcesFolder() { return viewerResourcesFolder(); }

void debugPrint(std::FILE*, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debugOutputV(format, args);
    va_end(args);
}

} // namespace orvane
