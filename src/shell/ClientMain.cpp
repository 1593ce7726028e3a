#include "shell/ClientMain.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/Cancellation.h"
#include "foundation/Logger.h"
#include "foundation/LoopWake.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/Mutex.h"
#include "foundation/Processes.h"
#include "foundation/StopSignal.h"
#include "foundation/ThreadCensus.h"
#include "foundation/TextConv.h"
#include "foundation/ThreadedTask.h"
#include "foundation/TimerService.h"
#include "platform/NativeWindow.h"
#include "shell/BrowserApp.h"
#include "shell/CacheClearing.h"
#include "shell/ClientStore.h"
#include "shell/Facade.h"
#include "shell/MainThreadTick.h"
#include "shell/ServerAddress.h"
#include "shell/SessionLaunch.h"

namespace orvane {

namespace {

// Never destroyed: objects that go at exit may still ask for the flag.
myMutex& quitMutex()
{
    static myMutex* mutex = new myMutex;
    return *mutex;
}
bool theQuitFlag = false;
std::atomic<MainLoopCallback> theMainLoopCallback{nullptr};

// A task thread still in its body once the viewer and the runs have ended is
// a fault: the end waits this long for it, then names it.
constexpr int kQuitThreadWait = 5000;

// A quit ends the process within 10 s of its start (the stop signal, or the
// end of the loop), whatever a device or a thread does: a session manager
// kills what is left after its own grace. The watch leaves a second of them
// for itself and the exit.
constexpr int kQuitSeconds = 10;
constexpr std::chrono::milliseconds kQuitBound{kQuitSeconds * 1000 - 1000};
// Given to the end even when the loop itself took the bound.
constexpr std::chrono::milliseconds kLeastEnd{2000};

std::mutex theQuitStartMutex;
std::optional<LoopClock::time_point> theQuitStart;

// When the quit began: the stop, else the end of the loop.
LoopClock::time_point quitStart()
{
    if (const std::optional<LoopClock::time_point> stop = stopRequestedAt()) return *stop;
    std::lock_guard lock(theQuitStartMutex);
    return theQuitStart.value_or(LoopClock::now());
}

constexpr const char* kWatchName = "the quit's watch";

// Names the threads still running and ends the process, when the end has
// not come by its deadline: what is saved by then is kept.
class QuitWatch {
public:
    explicit QuitWatch(LoopClock::time_point deadline) : myThread([this, deadline] { watch(deadline); }) {}
    ~QuitWatch()
    {
        {
            std::lock_guard lock(myMutex);
            myDone = true;
        }
        myEnded.notify_all();
        myThread.join();
    }
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;

private:
    void watch(LoopClock::time_point deadline)
    {
        const ThreadCensusMember counted(kWatchName);
        {
            std::unique_lock lock(myMutex);
            if (myEnded.wait_until(lock, deadline, [this] { return myDone; })) return;
        }
        for (const std::string& name : runningThreadsOfOurs())
            if (name != kWatchName)
                std::fprintf(stderr, "orvane-client: a thread still runs at the end: %s\n", name.c_str());
        std::fprintf(stderr, "orvane-client: the quit did not end within %d s of its start: the process ends now\n",
                     kQuitSeconds);
        std::fflush(nullptr);
        ::_exit(1);
    }

    std::mutex myMutex;
    std::condition_variable myEnded;
    bool myDone = false;
    std::thread myThread;
};

// From endClient to the program's last step (noThreadLeftAtTheEnd): the end
// after endClient (the booth's, the end steps', the census') is the quit's too.
std::mutex theWatchMutex;
QuitWatch* theWatch = nullptr;

void startQuitWatch(LoopClock::time_point deadline)
{
    std::lock_guard lock(theWatchMutex);
    if (!theWatch) theWatch = new QuitWatch(deadline);
}

void endQuitWatch()
{
    QuitWatch* watch = nullptr;
    {
        std::lock_guard lock(theWatchMutex);
        watch = std::exchange(theWatch, nullptr);
    }
    delete watch;
}

std::mutex theCommandLineMutex;
std::string theFirstCommandLine;

std::mutex theTicketMutex;
std::function<std::string()> theTicketSource;

std::string programPath(const char* argv0)
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) return std::string(buffer, std::size_t(length));
    return argv0 ? argv0 : "";
}

std::string localeName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return {};
}

} // namespace

bool isQuitRequested()
{
    myMutexLock lock(quitMutex());
    return theQuitFlag;
}

void setQuitRequested(bool value)
{
    {
        myMutexLock lock(quitMutex());
        theQuitFlag = value;
    }
    if (value) wakeLoops();
}

void setMainLoopCallback(MainLoopCallback callback)
{
    theMainLoopCallback = callback;
    wakeLoops();
}
MainLoopCallback mainLoopCallback() { return theMainLoopCallback.load(); }

std::string firstCommandLine()
{
    std::lock_guard lock(theCommandLineMutex);
    return theFirstCommandLine;
}

void setFirstCommandLine(std::string text)
{
    std::lock_guard lock(theCommandLineMutex);
    theFirstCommandLine = std::move(text);
}

void setSessionTicketSource(std::function<std::string()> source)
{
    std::lock_guard lock(theTicketMutex);
    theTicketSource = std::move(source);
}

std::optional<std::string> applicationFolderFromProgramPath(const std::string& path)
{
    std::size_t at = path.rfind('\\');
    if (at == std::string::npos) at = path.rfind('/');
    if (at == std::string::npos) return std::nullopt;
    return path.substr(0, at);
}

void runMainLoop(const std::function<void()>& workUnit)
{
    markMainLoopThread();
    // The device calls the loop makes outside a run (the page's monitor
    // switch, a profile reload, a booth's) end at a stop as a run's do, so
    // the quit's save comes within a slice of it: nothing requests this
    // source, only the stop is its cancel. A run's scope inside wins.
    const std::stop_source cutByTheStop;
    const CancelScope cancel(cutByTheStop.get_token());
    for (;;) {
        if (workUnit) workUnit();
        if (stopRequested()) setQuitRequested(true);
        if (isQuitRequested()) break;
        if (MainLoopCallback callback = mainLoopCallback())
            if (callback() != 0) break;
        platform::waitForMessages(std::chrono::milliseconds(3));
    }
    {
        std::lock_guard lock(theQuitStartMutex);
        theQuitStart = LoopClock::now();
    }
    // No question waits for a loop that has ended.
    endMainThreadCalls();
}

std::string maskedTicket(const std::string& ticket)
{
    if (ticket.empty()) return "(none)";
    return joinText({"(", std::to_string(ticket.size()), " characters, hidden)"});
}

int runClient(int argc, char** argv)
{
    // The start-up runs on the main loop's thread: a thread started during
    // it is checked from its first step.
    markMainLoopThread();
    // Before any X connection: the viewer's threads, FLTK and ours share Xlib.
    platform::initWindowSystemThreads();
    // Without an X server chromium dies at once too, and the failure would
    // read as a profile held by another chromium.
    if (!platform::windowSystemReachable()) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "orvane-client: no X display is reachable: DISPLAY=%s refused the connection\n",
                         display);
        else
            std::fprintf(stderr, "orvane-client: no X display is reachable: DISPLAY is not set\n");
        return 1;
    }
    setHighDPIMode(true);
    checkLogSwitchFile();

    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    setFirstCommandLine(commandLine);

    SimpleApp app;
    installClientSession(app.host());
    // The saved window placement is used only where a display shows it.
    setDisplayRectsProvider(attachedDisplayRects);

    const std::string program = programPath(argc > 0 ? argv[0] : nullptr);
    if (const std::optional<std::string> folder = applicationFolderFromProgramPath(program)) {
        if (::chdir(folder->c_str()) != 0) std::fprintf(stderr, "cannot enter the program folder %s\n", folder->c_str());
        setApplicationFolder(*folder);
    }

    // The switch means nothing to chromium; it is only reported.
    bool chromeRuntime = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--enable-chrome-runtime" || arg == "-enable-chrome-runtime") chromeRuntime = true;
    }
    if (chromeRuntime) std::fprintf(stderr, "chrome runtime switch given (no effect)\n");

    clearCacheAtStartup();

    const std::string language = localeName();
    debugOutput("****************************\nLANGUAGE=" + language + "\n****************************\n");

    SimpleApp::Options options;
    if (const Result<void> started = app.OnContextInitialized(options); !started) {
        std::fprintf(stderr, "orvane-client: the browser did not start: %s\n", started.error().message.c_str());
        return 1;
    }
    setQuitRequested(false);
    installStopSignals();

    runMainLoop([&app] {
        app.host().doMessageLoopWork();
        platform::pollTimers();
    });
    return endClient([&app] { app.shutdown(); });
}

void installStopSignals() { installStopSignalHandlers(); }

int endClient(const std::function<void()>& shutDownBrowser)
{
    const LoopClock::time_point start = quitStart();
    startQuitWatch(std::max(start + kQuitBound, LoopClock::now() + kLeastEnd));
    // Every quit (the last window, the browser gone, the page's quit, a
    // signal) first saves what the user set, then ends the viewer and any
    // run, as the page's close of the proof does, before anything they use
    // goes; the proof's close saves viewer.cfg and the layout again.
    endViewersForQuit(start);

    std::string ticket;
    {
        std::lock_guard lock(theTicketMutex);
        if (theTicketSource) ticket = theTicketSource();
    }
    myLoggerSettings endSettings;
    endSettings.name = "END";
    const myLogger end(endSettings);
    end.print("ticket = %s\n", maskedTicket(ticket).c_str());
    theFacade().selectViewBoothHardcopyMode(true);
    if (shutDownBrowser) shutDownBrowser();
    uninstallClientSession();
    reapEndedBackgroundPrograms();
    return 0;
}

bool noThreadLeftAtTheEnd()
{
    // Within what is left of the quit's bound, which a stuck thread would
    // otherwise take whole.
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(quitStart() + kQuitBound - LoopClock::now());
    std::vector<std::string> left =
        threadsLeftAtTheEnd(int(std::clamp<long long>(remaining.count(), 500, kQuitThreadWait)));
    std::erase(left, std::string(kWatchName));
    for (const std::string& name : left)
        std::fprintf(stderr, "orvane-client: a thread still runs at the end: %s\n", name.c_str());
    endQuitWatch();
    return left.empty();
}

} // namespace orvane
