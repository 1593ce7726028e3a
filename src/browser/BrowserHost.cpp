/*
 * Runs a chromium child process, drives it with DevTools commands over a pipe and turns its events
 * into window, title, load, console and download callbacks for the client. A reader thread parses
 * the output into `incoming`; the main thread moves it to `inbox` and dispatches it from the pump.
 * Commands are numbered, and a reply finds its callback by that number, while call() waits for one
 * answer and meanwhile serves calls from pages. Pages call native functions through a binding
 * (asynchronous) or a paused request (synchronous), and sequence numbers keep the two channels in
 * order. After start(), doMessageLoopWork() has to be called repeatedly, as replies, events,
 * retries and queued tasks are handled there.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "browser/Browser.h"
#include "browser/detail/ChromiumProcess.h"
#include "browser/detail/Framing.h"
#include "browser/detail/Log.h"
#include "foundation/AtomicFile.h"
#include "foundation/Base64.h"
#include "foundation/LoopWake.h"
#include "browser/detail/Shim.h"
#include "foundation/ThreadCensus.h"

namespace orvane {

using devtools::Json;
using devtools::Message;
using Clock = std::chrono::steady_clock;

namespace {

// How long a sync call waits for async calls that the page made before it and
// that are still on their way (they travel another channel). They come within a
// few ms; the limit only matters when chromium drops one.
constexpr auto kOrderingWait = std::chrono::milliseconds(1000);
// Window placement is polled so that a window the user closes still has its
// last bounds: chromium reports the close only after the window is gone.
constexpr auto kBoundsPollPeriod = std::chrono::milliseconds(1000);
// A page blocked in a sync call can't even navigate away; a forgotten deferred
// reply must not leave the window like that.
constexpr auto kDeferredLimit = std::chrono::seconds(30);
// The app window's first page: our title until the start URL has loaded.
constexpr std::string_view kAppPlaceholder = "data:text/html,%3Ctitle%3EOrvane%20Client%3C/title%3E";
// Stands in for the title chromium reports while the placeholder page is showing; attach() and the
// targetInfoChanged event both swap it in.
constexpr std::string_view kAppTitle = "Orvane Client";
// Names the object group in which executeJavaScript() puts its results, so that one command can
// release them.
constexpr std::string_view kExecGroup = "ovExec";
// chromium answers a close that meets a navigation in flight with success and
// then keeps the window; asking again once things settle closes it.
constexpr auto kCloseRetry = std::chrono::milliseconds(1500);
// Counts the first request too: requestClose() raises the window's count to 1, and pump() repeats
// at 1, 2 and 3, so a window gets at most four close commands before it is left open.
constexpr int kCloseAttempts = 4;

// Finds a header whatever its letter case, because the spelling of header names is not fixed. A
// missing header, a value that is not a string and a headers argument that is not an object all
// give an empty string.
std::string headerValue(const Json& headers, std::string_view name)
{
    if (!headers.is_object()) return {};
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const std::string& key = it.key();
        // The lengths are compared first because this form of std::equal reads as many characters
        // from `name` as `key` has.
        if (key.size() == name.size()
            && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                   // tolower is undefined for negative values, which a plain char can hold for
                   // bytes above 127, hence the casts.
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               }))
            return it->is_string() ? it->get<std::string>() : std::string();
    }
    return {};
}

// Unknown text counts as normal, so a state name chromium might add later does not make the reply
// unusable.
WindowState stateFromText(std::string_view text)
{
    if (text == "minimized") return WindowState::minimized;
    if (text == "maximized") return WindowState::maximized;
    if (text == "fullscreen") return WindowState::fullscreen;
    return WindowState::normal;
}

// The reverse of stateFromText(), giving the words that Browser.setWindowBounds expects.
const char* stateText(WindowState state)
{
    switch (state) {
    case WindowState::minimized: return "minimized";
    case WindowState::maximized: return "maximized";
    case WindowState::fullscreen: return "fullscreen";
    case WindowState::normal: break;
    }
    return "normal";
}

// Converts parsed JSON to the value type handed to callers. Arrays are converted item by item, but
// the members of an object are not carried over: it becomes a bare object value.
JsValue valueFromJson(const Json& json, int depth = 0)
{
    if (json.is_null()) return JsValue::makeNull();
    if (json.is_boolean()) return JsValue::fromBool(json.get<bool>());
    if (json.is_string()) return JsValue::fromString(json.get<std::string>());
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        const auto wide = json.get<std::int64_t>();
        // Signed integers outside 32 bits become doubles: -5 stays an integer, -3000000000 does
        // not fit and is returned as a double.
        if (wide >= INT32_MIN && wide <= INT32_MAX) return JsValue::fromInt(static_cast<std::int32_t>(wide));
        return JsValue::fromDouble(static_cast<double>(wide));
    }
    if (json.is_number()) return JsValue::fromDouble(json.get<double>());
    // The depth limit bounds the recursion. The outermost array has depth 0, so sixteen nested
    // levels are converted and an array at depth 16 comes out as a bare object.
    if (json.is_array() && depth < 16) {
        std::vector<JsValue> items;
        for (const Json& item : json) items.push_back(valueFromJson(item, depth + 1));
        return JsValue::fromArray(std::move(items));
    }
    return JsValue::makeObject();
}

// A RemoteObject of Runtime.evaluate with returnByValue.
JsValue valueFromRemote(const Json& remote)
{
    // A RemoteObject without a type is treated as undefined, so an empty result object gives
    // undefined and not an error.
    const std::string type = remote.value("type", "undefined");
    if (type == "undefined") return JsValue();
    if (type == "function") return JsValue::makeFunction();
    // JSON has no way to write NaN, the infinities or negative zero, so DevTools sends these as
    // text in a field of their own and leaves `value` out. They have to be recognised before the
    // lookup of `value` below.
    if (const auto special = remote.find("unserializableValue"); special != remote.end() && special->is_string()) {
        const std::string text = special->get<std::string>();
        if (text == "NaN") return JsValue::fromDouble(std::numeric_limits<double>::quiet_NaN());
        if (text == "Infinity") return JsValue::fromDouble(std::numeric_limits<double>::infinity());
        if (text == "-Infinity") return JsValue::fromDouble(-std::numeric_limits<double>::infinity());
        if (text == "-0") return JsValue::fromDouble(-0.0);
        return JsValue::makeObject();   // a BigInt
    }
    const auto value = remote.find("value");
    // Without a value the type alone decides: null is described as type object with subtype null,
    // and whatever else has no value becomes a bare object.
    if (value == remote.end()) return type == "object" && remote.value("subtype", "") == "null" ? JsValue::makeNull()
                                                                                                : JsValue::makeObject();
    // A whole number written as a float is given back as an integer: 3.0 becomes the integer 3,
    // while 2.5 goes on to valueFromJson() and stays a double.
    if (type == "number" && value->is_number_float()) {
        const double d = value->get<double>();
        if (d == static_cast<double>(static_cast<std::int64_t>(d)) && d >= INT32_MIN && d <= INT32_MAX)
            return JsValue::fromInt(static_cast<std::int32_t>(d));
    }
    return valueFromJson(*value);
}

// Brings the folder into the form isLocalPage() compares against: absolute, without dot segments
// and without a trailing slash, so /srv/pages/ and /srv/x/../pages both become /srv/pages. An
// empty folder, or one that can't be made absolute, gives an empty string, and then no local page
// is allowed.
std::string localFolderText(const std::filesystem::path& folder)
{
    if (folder.empty()) return {};
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    if (ec) return {};
    // lexically_normal keeps a trailing slash, which is why the loop below strips it; a lone / is
    // left as it is.
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// chromium reads the setting at start and keeps it. A Preferences file that
// does not parse is left as it is: chromium replaces it with its defaults.
void presetNoHistory(const std::filesystem::path& profile)
{
    // Must run before chromium starts on this profile. The file is read, one setting is changed
    // and the whole object is written back, so the user's other preferences survive.
    const std::filesystem::path folder = profile / "Default";
    const std::filesystem::path file = folder / "Preferences";
    Json prefs = Json::object();
    std::error_code ec;
    // On a fresh profile there is no file yet; `prefs` is then still the empty object, and a file
    // with just this setting is written.
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        // The third argument turns parse exceptions off, so broken JSON comes back as a discarded
        // value that the next check catches.
        prefs = Json::parse(in, nullptr, false);
        if (prefs.is_discarded() || !prefs.is_object()) {
            browserLog().warn("chromium's Preferences do not parse: its history setting is left alone");
            return;
        }
    }
    // operator[] adds a null entry when the key is missing, and the next line turns that, or a
    // value of some other type, into an object.
    Json& history = prefs["history"];
    if (!history.is_object()) history = Json::object();
    const auto saving = history.find("saving_disabled");
    // Already set, so the profile is not rewritten at each start.
    if (saving != history.end() && saving->is_boolean() && saving->get<bool>()) return;
    history["saving_disabled"] = true;

    std::filesystem::create_directories(folder, ec);
    // The replace handler stops dump() from throwing when a stored string is not valid UTF-8; the
    // bad bytes are written as replacement characters.
    const std::string text = prefs.dump(-1, ' ', false, Json::error_handler_t::replace);
    // chromium keeps its profile files to the user alone.
    if (!replaceFileAtomically(file.string(), text, FileAccess::ownerOnly))
        browserLog().warn("chromium's history setting could not be written to " + file.string());
}

bool isExecutable(const std::string& path)
{
    // Directories need their own test because access() with X_OK succeeds for a directory one may
    // enter.
    return !path.empty() && ::access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path);
}

} // namespace

// ---------------------------------------------------------------------------

std::string findChromium(std::string_view configured)
{
    // Picks the first name given: the caller's, then ORVANE_CHROMIUM, then plain chromium. An
    // empty result means that nothing executable was found. There is no falling back to the next
    // name when the chosen one does not exist, so a wrong setting shows up as an error.
    std::string wanted(configured);
    if (wanted.empty())
        if (const char* env = std::getenv("ORVANE_CHROMIUM"); env && *env) wanted = env;
    if (wanted.empty()) wanted = "chromium";
    // A name with a slash is a path and is taken as it stands; PATH is searched for bare names
    // only, as a shell does.
    if (wanted.find('/') != std::string::npos) return isExecutable(wanted) ? wanted : std::string();
    const char* path = std::getenv("PATH");
    // The fixed list is used when PATH is not set at all; a PATH that is set but empty is searched
    // as empty and finds nothing.
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // Empty entries are skipped, so /a::/b tries /a and /b but not the current folder, which a
        // shell would read into the gap.
        if (dir.empty()) continue;
        const std::string candidate = std::string(dir) + "/" + wanted;
        if (isExecutable(candidate)) return candidate;
    }
    return {};
}

// ---------------------------------------------------------------------------

struct BrowserHost::Core : std::enable_shared_from_this<BrowserHost::Core> {
    // Declared early because deferredReplies below holds weak pointers to it, while its body uses
    // fulfill() and comes with the bridge code.
    struct ReplySlot;
    // One JavaScript world in a frame. bindingCalled() judges a call by the frame, origin and url
    // noted here when the context was made, not by anything in the call's payload.
    struct Context {
        std::string frameId;
        bool isDefault = false;
        std::string origin;
        std::string url;   // main frame's document when the context was made
    };
    // Remembered from the start of a document load because the later failure event carries a
    // request id but neither the URL nor the frame, and onLoadError needs both.
    struct DocumentRequest {
        std::string url;
        std::string frameId;
    };
    // A synchronous call whose request chromium keeps paused. The page stays blocked until the
    // request is fulfilled or failed, so an entry taken off the queue has to be answered.
    struct HeldCall {
        std::string requestId;
        std::string origin;
        devtools::CallPayload call;
        Clock::time_point deadline;
    };
    // Pages live by value in a vector, so a Page pointer or reference is good only until a window
    // is added or removed. Code that runs a handler or waits for a reply keeps the id and looks
    // the page up again.
    struct Page {
        BrowserId id = kNoBrowser;
        std::string targetId;
        std::string sessionId;
        std::string url;
        std::string title;
        // Becomes true with the reply to Runtime.runIfWaitingForDebugger. Until then the window is
        // left out of browsers() and appWindow(), and navigations are put aside.
        bool ready = false;
        // Names the installed document script so that it can be removed; empty while none is known
        // to be installed.
        std::string scriptId;
        bool shimPending = false;   // an install waits for its identifier
        bool shimDirty = false;     // and the configuration changed meanwhile
        std::string pendingUrl;     // loaded once the window and its script are ready
        std::string pendingFrame;
        std::string printUrl;   // printed once it has loaded
        std::map<int, Context> contexts;
        std::unordered_map<std::string, DocumentRequest> documentRequests;
        std::unordered_map<std::string, std::int64_t> delivered;   // per document: last async call handled
        std::deque<HeldCall> held;
        // pollBounds() replaces the rectangle only while the window is in its normal state, so a
        // maximized window still knows the size it goes back to.
        WindowBounds bounds;
        int windowId = 0;
        // Zero means that nobody has asked for this window to close, and pump() then leaves it
        // alone.
        int closeAttempts = 0;
        Clock::time_point closeRetry{};
    };

    // -- configuration
    std::shared_ptr<BrowserClient> client;
    // The function list and the document script are built into the text each page runs, so a
    // change to either has no effect in pages until refreshShims() sends a new one.
    std::vector<WindowFunction> functions;
    std::string documentScript;
    WindowFunctionHandler handler;
    // Guards allowedOrigins and localFolder. It is not recursive, so a caller must let go of it
    // before refreshShims(), which takes it again in shimText().
    mutable std::mutex allowMutex;
    std::vector<std::string> allowedOrigins;
    std::string localFolder;
    LaunchOptions options;
    // Kept after the start because launchArguments() hands out a reference to it.
    std::vector<std::string> argv;

    // -- the pipe
    devtools::ChromiumProcess process;
    // A thread of its own reads and parses chromium's output, so a large event
    // costs the main loop nothing; the main thread takes whole messages.
    std::thread reader;
    // Set by the main thread and looked at by the reader between reads, hence atomic; the reader's
    // wait is limited to 50 ms, so it is noticed soon.
    std::atomic<bool> readerStop{false};
    std::mutex incomingMutex;
    std::condition_variable incomingReady;
    // Filled by the reader and emptied by the main thread, both under incomingMutex.
    std::deque<Message> incoming;
    bool readerEnded = false;   // guarded by incomingMutex
    // Commands not yet fully taken by the pipe. outputStart marks how much of the front is already
    // written, which avoids moving the rest of the text after each partial write.
    std::string output;
    std::size_t outputStart = 0;
    // Starts at 1 so that 0 stays free: send() returns it for a command that was not sent, and
    // readInput() takes it when no particular answer is wanted.
    std::int64_t nextId = 1;
    // Callbacks by command id, each used once. They capture this object as a plain pointer, which
    // holds because the map is part of the object and the callbacks can't outlive it.
    std::unordered_map<std::int64_t, std::function<void(const Message&)>> replies;
    // Belongs to the main thread alone and needs no lock. Besides new input it holds what call()
    // read past while it waited for its answer.
    std::deque<Message> inbox;
    // Once set, nothing more is sent or read even if the process itself still exists; start() is
    // what clears it.
    bool pipeClosed = false;
    // Makes sure that the loss of chromium is told once; stop() sets it as well, so a requested
    // shutdown is not reported as a loss.
    bool goneReported = false;

    // -- windows
    std::vector<std::pair<std::weak_ptr<ReplySlot>, Clock::time_point>> deferredReplies;
    std::vector<Page> pages;
    BrowserId nextBrowserId = 1;
    // The first page to attach while no app window is known takes this role and loads the start
    // URL. It falls back to kNoBrowser when that window closes.
    BrowserId app = kNoBrowser;
    std::map<std::string, std::string> printTargets;   // targetId -> URL to print
    // Downloads in progress by chromium's guid, with the window they belong to. An entry goes when
    // its download completes or is cancelled.
    std::map<std::string, std::pair<BrowserId, DownloadItem>> downloads;
    std::filesystem::path downloadFolder;
    // Starts at the clock's epoch, so the first pump with chromium running polls at once.
    Clock::time_point nextBoundsPoll{};

    // -- queues of other threads
    std::mutex queueMutex;
    // Filled from other threads under queueMutex and run by pump() on the main thread.
    std::deque<std::function<void()>> tasks;
    std::deque<std::pair<ProcessSide, ProcessMessage>> messages;
    ProcessMessageHandler rendererHandler;
    ProcessMessageHandler browserHandler;

    // ---------------------------------------------------------------------
    // sending and receiving

    bool running() const { return process.running() && !pipeClosed; }

    // Queues a command and writes as much as the pipe takes. The order of calls is the order on
    // the wire, which attach() and setWindowBounds() rely on. When chromium is not running the
    // result is 0 and `onReply` is dropped without being called.
    std::int64_t send(std::string_view session, std::string_view method, const Json& params = Json::object(),
                      std::function<void(const Message&)> onReply = {})
    {
        if (!running()) return 0;
        const std::int64_t id = nextId++;
        output += devtools::frameCommand(id, method, params, session);

        // A reply is dispatched by the main thread from the inbox, never from inside this method,
        // so the callback is in place before it can be looked up.
        if (onReply) replies.emplace(id, std::move(onReply));
        flush();
        return id;
    }

    // Safe to repeat at any point, as it does nothing when all is written. With 100 bytes queued
    // and 60 taken, outputStart becomes 60; the next call offers the other 40 and then resets both
    // fields.
    void flush()
    {
        if (outputStart >= output.size()) return;
        const long written = process.writeSome(std::string_view(output).substr(outputStart));
        // A negative count means the pipe can't be written any more. The unsent text is thrown
        // away, and pump() later reports the loss.
        if (written < 0) {
            pipeClosed = true;
            output.clear();
            outputStart = 0;
            return;
        }
        outputStart += static_cast<std::size_t>(written);
        if (outputStart == output.size()) {
            output.clear();
            outputStart = 0;
        }
    }

    // These two events are how page script calls us: the binding for asynchronous calls, the
    // paused request for synchronous ones. Both may be run ahead of other messages, since a page
    // may be blocked until they are handled.
    static bool isBridgeTraffic(const Message& message)
    {
        return !message.isResponse && (message.method == "Runtime.bindingCalled" || message.method == "Fetch.requestPaused");
    }

    // Runs the bridge calls waiting in the inbox, in their order, leaving the rest.
    void dispatchBridgeTraffic()
    {
        // The usual case has no such message, and this check saves taking the queue apart on each
        // turn of a waiting loop.
        if (std::none_of(inbox.begin(), inbox.end(), isBridgeTraffic)) return;
        std::deque<Message> rest;
        std::deque<Message> bridge;
        for (Message& message : inbox) (isBridgeTraffic(message) ? bridge : rest).push_back(std::move(message));
        // The inbox is put back before anything is dispatched, because a handler may itself wait
        // in call() and add to it. From event A, call B, event C and call D, B and D are run now
        // and A and C stay in that order.
        inbox = std::move(rest);
        for (Message& message : bridge) dispatchGuarded(message);
    }

    // Dispatching reads JSON with accessors that throw on a missing or mistyped field. Catching
    // here costs one message instead of the loop, and it also catches what a reply callback
    // throws.
    void dispatchGuarded(Message& message)
    {
        try {
            dispatch(message);
        } catch (const std::exception& e) {
            browserLog().warn("DevTools message " + message.method + " not understood: " + e.what());
        }
    }

    void startReader()
    {
        readerStop = false;
        {
            // What an earlier chromium left behind is cleared before the new thread exists, so the
            // first call() can't take an old message or an old end mark for a new one.
            std::lock_guard lock(incomingMutex);
            readerEnded = false;
            incoming.clear();
        }
        reader = std::thread([this] {
            const ThreadCensusMember counted("chromium reader");
            readLoop();
        });
    }

    // The reader thread: the only one that reads the pipe.
    void readLoop()
    {
        // Lives across reads because a read may stop in the middle of a message; the framer keeps
        // the incomplete part until the rest has come.
        devtools::MessageFramer framer;
        std::string chunk;
        bool open = true;
        while (open && !readerStop) {
            // The limit lets the loop look at readerStop even when chromium is silent, so joining
            // the thread does not hang on a quiet pipe.
            process.waitReadable(std::chrono::milliseconds(50));
            chunk.clear();
            open = process.readAvailable(chunk);
            if (!chunk.empty()) framer.append(chunk);
            std::deque<Message> batch;
            // One read may hold several messages or none that is complete, so all finished ones
            // are collected first and then published under a single lock.
            while (auto text = framer.next()) {
                auto message = devtools::parseMessage(*text);
                if (message)
                    batch.push_back(std::move(message.value()));
                else
                    browserLog().warn("unreadable DevTools message: " + message.error().message);
            }
            // Nothing to hand over, so go on waiting. When the pipe has closed the loop must carry
            // on with an empty batch too, or the end would not be announced.
            if (batch.empty() && open) continue;
            {
                // The last messages and the end mark are set under the same lock, so the main
                // thread can't see the end without the messages that came before it.
                std::lock_guard lock(incomingMutex);
                for (Message& message : batch) incoming.push_back(std::move(message));
                if (!open) readerEnded = true;
            }
            // Two kinds of waiter have to be told: a call() blocked in waitForInput(), and the
            // main loop asleep between passes.
            incomingReady.notify_all();
            wakeLoops(); // the main loop's next pass takes them
        }
    }

    // May be called when no reader was started or it was already joined. The wait is short, since
    // the reader looks at the flag at least after each wait for input.
    void stopReader()
    {
        readerStop = true;
        if (reader.joinable()) reader.join();
    }

    // Moves what the reader has parsed into the inbox; hands the response `wanted` to `found`.
    void readInput(std::int64_t wanted = 0, std::optional<Message>* found = nullptr)
    {
        if (pipeClosed) return;
        std::deque<Message> batch;
        bool ended = false;
        {
            std::lock_guard lock(incomingMutex);
            // Swapping keeps the lock for a moment only; sorting the messages happens afterwards
            // on the main thread's own copy.
            batch.swap(incoming);
            ended = readerEnded;
        }
        for (Message& message : batch) {
            // The awaited response goes straight to the waiting caller and skips the inbox, so
            // dispatch() never sees it.
            if (found && message.isResponse && message.id == wanted)
                *found = std::move(message);
            else
                inbox.push_back(std::move(message));
        }
        // Set after the batch has been moved, so messages that came just before the end are still
        // in the inbox and get handled.
        if (ended) pipeClosed = true;
    }

    // Waits until the reader has something, or output can go on, at most `timeout`.
    void waitForInput(std::chrono::milliseconds timeout)
    {
        // Unsent output comes first, since the answer may depend on it. The wait is at most 5 ms
        // because chromium may be busy writing to us, and input should be looked at again soon.
        if (outputStart < output.size()) {
            process.waitWritable(std::min(timeout, std::chrono::milliseconds(5)));
            return;
        }
        std::unique_lock lock(incomingMutex);
        // The condition covers messages that came before the wait began as well as wakeups without
        // a cause.
        incomingReady.wait_for(lock, timeout, [this] { return !incoming.empty() || readerEnded; });
    }

    // A command whose answer the caller needs now. Other messages wait in the inbox.
    Result<Json> call(std::string_view session, std::string_view method, const Json& params,
                      std::chrono::milliseconds timeout)
    {
        // Blocks the main thread, but calls from pages are still served meanwhile. Handlers can
        // therefore run inside this method and open or close windows, so a Page pointer taken
        // before it must be looked up again afterwards. The errors tell the cases apart: badData
        // for a refused command, cancelled for a timeout, deviceLost for a lost chromium.
        if (!running()) return browserLog().fail(Errc::deviceLost, "chromium is not running");
        const std::int64_t id = send(session, method, params);
        const auto deadline = Clock::now() + timeout;
        std::optional<Message> answer;
        for (;;) {
            flush();
            readInput(id, &answer);
            // A page blocked in a sync call would otherwise never answer us.
            dispatchBridgeTraffic();
            // Checked before pipeClosed, so an answer that arrived together with the end of the
            // pipe is still returned.
            if (answer) {
                if (answer->failed) return browserLog().fail(Errc::badData, std::string(method) + ": " + answer->errorMessage);
                return std::move(answer->params);
            }
            if (pipeClosed) return browserLog().fail(Errc::deviceLost, std::string(method) + ": chromium has gone");
            const auto now = Clock::now();
            // The answer may still come later. It then has no callback, and dispatch() drops it,
            // with a warning if it reports a failure.
            if (now >= deadline) return browserLog().fail(Errc::cancelled, std::string(method) + ": no answer in time");
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            // Short waits let the loop turn regularly; near the deadline the remaining time is the
            // smaller value, so with 20 ms left it waits 20 and not 50.
            waitForInput(std::min(left, std::chrono::milliseconds(50)));
        }
    }

    // ---------------------------------------------------------------------
    // windows

    Page* pageById(BrowserId id)
    {
        // The pointer goes stale as soon as a page is added or removed; null means that the window
        // has gone.
        for (Page& page : pages)
            if (page.id == id) return &page;
        return nullptr;
    }
    const Page* pageById(BrowserId id) const
    {
        for (const Page& page : pages)
            if (page.id == id) return &page;
        return nullptr;
    }
    Page* pageBySession(std::string_view session)
    {
        for (Page& page : pages)
            if (page.sessionId == session) return &page;
        return nullptr;
    }
    Page* pageByTarget(std::string_view target)
    {
        for (Page& page : pages)
            if (page.targetId == target) return &page;
        return nullptr;
    }

    template <class F>
    void notify(F&& f)
    {
        // Callers copy the values they pass before coming here, because the handler may close
        // windows or open new ones. An exception from it is logged, so it can't interrupt the
        // event being handled.
        if (!client) return;
        try {
            f(*client);
        } catch (const std::exception& e) {
            browserLog().warn(std::string("a browser event handler threw: ") + e.what());
        }
    }

    std::string shimText() const
    {
        devtools::ShimConfig config;
        config.functions = functions;
        config.documentScript = documentScript;
        {
            // Held just for the two guarded fields; the text is built after it is released.
            std::lock_guard lock(allowMutex);
            config.allowedOrigins = allowedOrigins;
            config.localFolder = localFolder;
        }
        return devtools::buildShim(config);
    }

    // One script per page at any time: the old one goes before the new one comes,
    // and a change while an install is on its way waits for its identifier. Two
    // scripts would both run, and the older one would take the binding.
    void installShim(Page& page)
    {
        // While an install is under way, further changes only leave a mark. If the configuration
        // changes three times in a row, the first sends a script, the other two set shimDirty, and
        // the reply starts one more install with the settings of that moment.
        if (page.shimPending) {
            page.shimDirty = true;
            return;
        }
        if (!page.scriptId.empty())
            send(page.sessionId, "Page.removeScriptToEvaluateOnNewDocument", {{"identifier", page.scriptId}});
        page.scriptId.clear();
        page.shimPending = true;
        // The reply comes in a later pass, when the page may have moved in the vector or closed,
        // so the callback takes the id and not the reference.
        const BrowserId id = page.id;
        send(page.sessionId, "Page.addScriptToEvaluateOnNewDocument", {{"source", shimText()}},
             [this, id](const Message& reply) {
                 Page* p = pageById(id);
                 if (!p) return;
                 p->shimPending = false;
                 // After a failed install scriptId stays empty, so the next install has nothing to
                 // remove.
                 if (!reply.failed) p->scriptId = reply.params.value("identifier", "");
                 if (p->shimDirty) {
                     p->shimDirty = false;
                     installShim(*p);
                 } else {
                     // Navigations waiting for the script go ahead once no newer one is due, and
                     // this happens after a failed install too.
                     navigatePending(*p);
                 }
             });
    }

    // Our own navigations wait while a new document script is on its way, so the
    // document they load gets the configuration that was asked for before them.
    void navigate(Page& page, const std::string& url, const std::string& frameId = {})
    {
        // There is one waiting navigation for each page: a later call replaces an earlier one, so
        // the page goes straight to the last URL asked for.
        if (!page.ready || page.shimPending) {
            page.pendingUrl = url;
            page.pendingFrame = frameId;
            return;
        }
        Json params{{"url", url}};
        // Without a frame id chromium navigates the main frame.
        if (!frameId.empty()) params["frameId"] = frameId;
        send(page.sessionId, "Page.navigate", params);
    }

    void navigatePending(Page& page)
    {
        // Called from both the script's reply and the reply that makes the page ready. Whichever
        // comes first finds the other condition unmet and returns, so the page loads when both
        // hold.
        if (page.pendingUrl.empty() || !page.ready || page.shimPending) return;
        const std::string url = std::move(page.pendingUrl);
        const std::string frameId = std::move(page.pendingFrame);
        // A moved-from string may hold anything, so both fields are cleared explicitly; leftover
        // text would count as another navigation.
        page.pendingUrl.clear();
        page.pendingFrame.clear();
        navigate(page, url, frameId);
    }

    // The script runs in documents created after it is installed. A document already on screen
    // keeps its old configuration until it is loaded again, while the native checks of origins and
    // folders follow a change at once.
    void refreshShims()
    {
        for (Page& page : pages)
            if (page.ready || page.shimPending) installShim(page);
    }

    void attach(const Json& params)
    {
        // at() throws when a field is missing, and dispatchGuarded() then drops the whole event
        // before anything has been added to the lists.
        const Json& info = params.at("targetInfo");
        const std::string session = params.at("sessionId").get<std::string>();
        const std::string type = info.value("type", "");
        if (type != "page") {   // not ours to drive: let it run
            if (params.value("waitingForDebugger", false)) send(session, "Runtime.runIfWaitingForDebugger");
            return;
        }
        Page page;
        // Ids go up and are not reused, so an id kept by a client can't come to mean a different
        // window.
        page.id = nextBrowserId++;
        page.targetId = info.value("targetId", "");
        page.sessionId = session;
        page.url = info.value("url", "");
        page.title = page.url == kAppPlaceholder ? std::string(kAppTitle) : info.value("title", "");
        // Any later page that attaches while the app window is closed also enters here and gets
        // the start URL.
        if (app == kNoBrowser) {
            app = page.id;
            page.pendingUrl = options.startUrl;
        }
        // A window made by printUrl() whose creation was answered before it attached. This comes
        // after the start URL is set and replaces it, so a print window loads what is to be
        // printed.
        if (auto printing = printTargets.find(page.targetId); printing != printTargets.end()) {
            page.pendingUrl = printing->second;
            page.printUrl = printing->second;
            printTargets.erase(printing);
        }
        pages.push_back(page);
        Page& added = pages.back();

        // A page taken by auto-attach is held before its first script runs. What is sent from here
        // to runIfWaitingForDebugger is thus in force for its first document, which is why that
        // command has to be the last.
        send(session, "Page.enable");
        send(session, "Runtime.enable");
        send(session, "Network.enable");
        // Every page keeps its own Content-Security-Policy: the sync calls go to
        // the page's own origin, which its usual connect-src 'self' allows.
        send(session, "Fetch.enable",
             {{"patterns", Json::array({{{"urlPattern", "*" + std::string(kBridgePath) + "*"}, {"requestStage", "Request"}},
                                        {{"urlPattern", std::string(kBridgeUrlPrefix) + "*"}, {"requestStage", "Request"}}})}});
        // The binding for function calls is visible to the page itself. The title binding below is
        // limited to a separate world, so the page's own script can't call it and invent titles.
        send(session, "Runtime.addBinding", {{"name", devtools::kBindingName}});
        send(session, "Runtime.addBinding",
             {{"name", devtools::kTitleBinding}, {"executionContextName", devtools::kTitleWorld}});
        send(session, "Page.addScriptToEvaluateOnNewDocument",
             {{"source", devtools::titleWatcherScript()}, {"worldName", devtools::kTitleWorld}});
        // Goes through the reference into the vector and not the local `page`, which was copied by
        // push_back() and would lose the pending mark.
        installShim(added);
        const BrowserId id = added.id;
        // The reply to this last command marks the page as ready. The client is told at the very
        // end, so its handler can already load a URL or see the window in browsers().
        send(session, "Runtime.runIfWaitingForDebugger", Json::object(), [this, id](const Message&) {
            Page* p = pageById(id);
            if (!p) return;
            p->ready = true;
            pollBounds(*p);
            navigatePending(*p);
            notify([id](BrowserClient& c) { c.onAfterCreated(id); });
        });
    }

    // Reached from both the detached and the destroyed event of one window. The second finds no
    // page, so onBeforeClose is called once for each window.
    void closed(const std::string& targetId)
    {
        const auto it = std::find_if(pages.begin(), pages.end(), [&](const Page& p) { return p.targetId == targetId; });
        if (it == pages.end()) return;
        // The values are copied before the erase and the client is told after it, so its handler
        // sees the list without this window. `targetId` may refer to a field of the erased page
        // and must not be used after that point.
        const BrowserId id = it->id;
        const WindowBounds bounds = it->bounds;
        pages.erase(it);
        if (app == id) app = kNoBrowser;
        notify([&](BrowserClient& c) { c.onBeforeClose(id, bounds); });
    }

    // Only sends the request. The window leaves the list when chromium reports it gone, and until
    // then pump() may ask again at closeRetry.
    void requestClose(Page& page)
    {
        ++page.closeAttempts;
        page.closeRetry = Clock::now() + kCloseRetry;
        send({}, "Target.closeTarget", {{"targetId", page.targetId}});
    }

    void pollBounds(Page& page)
    {
        // The window may close before the answer arrives, so the callback finds it again by id and
        // gives up quietly if it is gone.
        const BrowserId id = page.id;
        send({}, "Browser.getWindowForTarget", {{"targetId", page.targetId}}, [this, id](const Message& reply) {
            Page* p = pageById(id);
            if (!p || reply.failed) return;
            p->windowId = reply.params.value("windowId", 0);
            const Json& b = reply.params.value("bounds", Json::object());
            p->bounds.state = stateFromText(b.value("windowState", "normal"));
            // In other states chromium reports the size of the maximized or minimized window,
            // which would overwrite the one to be restored later.
            if (p->bounds.state == WindowState::normal)
                p->bounds.rect = {b.value("left", 0), b.value("top", 0), b.value("width", 0), b.value("height", 0)};
        });
    }

    // ---------------------------------------------------------------------
    // the bridge

    bool isLocalPage(std::string_view url) const
    {
        // Decides whether a file page lies inside the local folder. With /srv/pages as the folder,
        // /srv/pages/a%20b.html?x=1 loses its query, decodes to /srv/pages/a b.html and passes;
        // /srv/pages-old/a.html fails because the character after the prefix is not a slash.
        if (devtools::originOf(url) != "file://") return false;
        std::string_view rest = url.substr(url.find(':') + 1);
        if (rest.substr(0, 2) != "//") return false;
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return false;
        const std::string_view host = rest.substr(0, slash);
        // A file URL may name a host, which can mean a share on another machine; an empty host and
        // localhost mean this one.
        if (!host.empty() && host != "localhost") return false;
        std::string_view path = rest.substr(slash);
        // The query is cut off before decoding, so an encoded question mark in a file name stays
        // part of the path.
        path = path.substr(0, path.find_first_of("?#"));
        const std::string decoded = devtools::percentDecode(path);
        std::lock_guard lock(allowMutex);
        // No folder set means no local page may use the bridge; without this test an empty prefix
        // would match any path.
        if (localFolder.empty()) return false;
        if (decoded.find("/../") != std::string::npos || decoded.find("/./") != std::string::npos) return false;
        // The size test demands at least one character after the slash, so the folder itself is
        // not a page, and it also keeps the index below within the text.
        return decoded.size() > localFolder.size() + 1 && decoded.compare(0, localFolder.size(), localFolder) == 0
            && decoded[localFolder.size()] == '/';
    }

    // Matches whole origins exactly, so a different port or scheme is a different origin. The file
    // origin can't pass here; isLocalPage() judges it by path.
    bool isAllowedOrigin(const std::string& origin) const
    {
        if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) return false;
        std::lock_guard lock(allowMutex);
        return std::find(allowedOrigins.begin(), allowedOrigins.end(), origin) != allowedOrigins.end();
    }

    bool isAllowedDocument(std::string_view url) const
    {
        const std::string origin = devtools::originOf(url);
        if (origin == "file://") return isLocalPage(url);
        return isAllowedOrigin(origin);
    }

    // With no handler, or when it throws, the result is undefined. A blocked page therefore gets
    // its answer even if the native function fails.
    JsValue runHandler(const FunctionCall& call)
    {
        if (!handler) return JsValue();
        try {
            return handler(call);
        } catch (const std::exception& e) {
            browserLog().warn("window function " + call.name + " threw: " + e.what());
            return JsValue();
        }
    }

    void setTitle(Page& page, const std::string& title)
    {
        // Titles come from two sources, the watcher script and chromium's target information, and
        // both may report the same one; the client hears of a change once.
        if (title == page.title) return;
        page.title = title;
        const BrowserId id = page.id;
        notify([&](BrowserClient& c) { c.onTitleChange(id, title); });
    }

    void bindingCalled(Page& page, const Json& params)
    {
        const std::string name = params.value("name", "");
        const auto context = page.contexts.find(params.value("executionContextId", 0));
        // The watcher may run in subframes too, but only the main frame names the window. A page
        // target's main frame has the same id as the target, and that is the comparison used
        // throughout this code.
        if (name == devtools::kTitleBinding) {
            if (context != page.contexts.end() && context->second.frameId == page.targetId)
                setTitle(page, params.value("payload", ""));
            return;
        }
        if (name != devtools::kBindingName) return;
        // The script offers the functions only to allowed main frames; this is the
        // check a page can't get around by calling the binding some other way.
        if (context == page.contexts.end() || context->second.frameId != page.targetId || !context->second.isDefault
            || !(context->second.origin == "file://" ? isLocalPage(context->second.url)
                                                     : isAllowedOrigin(context->second.origin))) {
            browserLog().warn("bridge call refused from a frame that may not use it");
            return;
        }
        auto call = devtools::decodeCall(params.value("payload", ""));
        // The binding can't return anything to the page, so a payload marked as synchronous has no
        // place here and is dropped.
        if (!call || call->synchronous) {
            browserLog().warn("malformed bridge call dropped");
            return;
        }
        // Notes how far this document's asynchronous calls have come. The maximum keeps the mark
        // from going back if a lower number arrives late.
        std::int64_t& delivered = page.delivered[call->document];
        delivered = std::max(delivered, call->sequence);
        FunctionCall fc;
        fc.browser = page.id;
        fc.name = std::move(call->name);
        fc.args = std::move(call->args);
        fc.frameUrl = context->second.url;
        const BrowserId id = page.id;   // the handler may change the window list
        // The result is not used, as the page does not wait for it.
        runHandler(fc);
        // This call may be the one a held synchronous call was waiting for, so the queue is tried
        // right away instead of at the next pass.
        releaseHeld(id, false);
    }

    // Tells how a paused request concerns the bridge: not at all, through the reserved host used
    // by local pages, or through the reserved path on a web page's own origin.
    enum class BridgeRoute { none, local, ownOrigin };

    // Anything on the reserved path or host is answered by us or refused, so a
    // call's arguments never reach a server.
    static BridgeRoute bridgeRoute(std::string_view url)
    {
        if (url.rfind(kBridgeUrlPrefix, 0) == 0) return BridgeRoute::local;
        const std::size_t scheme = url.find("://");
        if (scheme == std::string_view::npos) return BridgeRoute::none;
        // The path begins at the first slash, question mark or hash after the host. If that is a
        // question mark, the text from there starts the query and can't match the path.
        const std::size_t path = url.find_first_of("/?#", scheme + 3);
        if (path == std::string_view::npos) return BridgeRoute::none;
        // The pattern given to chromium also catches URLs that merely contain the path, in a query
        // for instance. Only a path that begins with it counts; the rest get none and are let
        // through.
        return url.substr(path).rfind(kBridgePath, 0) == 0 ? BridgeRoute::ownOrigin : BridgeRoute::none;
    }

    // Failing the request ends the page's wait with a network error; a paused request that gets no
    // command would block it for good.
    void refuseRequest(const std::string& session, const std::string& requestId)
    {
        send(session, "Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "BlockedByClient"}});
    }

    void requestPaused(Page& page, const Json& params)
    {
        const std::string requestId = params.value("requestId", "");
        const Json& request = params.value("request", Json::object());
        const std::string url = request.value("url", "");
        const BridgeRoute route = bridgeRoute(url);
        // Caught by the broad pattern but not a bridge call, so it has to be sent on its way or
        // the page's own load would hang.
        if (route == BridgeRoute::none) {
            send(page.sessionId, "Fetch.continueRequest", {{"requestId", requestId}});
            return;
        }
        const std::string origin = headerValue(request.value("headers", Json::object()), "Origin");
        // Origin comes from chromium's network stack, not from page script. A web
        // page calls its own origin; only our local pages (origin "null") the reserved host.
        const bool fromPage = route == BridgeRoute::local ? origin == "null" && isLocalPage(page.url)
                                                           : origin == devtools::originOf(url) && isAllowedOrigin(origin);
        // Besides the right origin, the request has to be a POST from the main frame, so frames
        // embedded in an allowed page are refused.
        const bool allowed =
            fromPage && request.value("method", "") == "POST" && params.value("frameId", "") == page.targetId;
        if (!allowed) {
            browserLog().warn("bridge request refused from a frame that may not use it");
            refuseRequest(page.sessionId, requestId);
            return;
        }
        std::string body = request.value("postData", "");
        // chromium may leave postData out and give the body as base64 pieces instead; these are
        // decoded one by one and joined in order.
        if (body.empty())
            if (const auto entries = request.find("postDataEntries"); entries != request.end() && entries->is_array())
                for (const Json& entry : *entries) body += base64Decode(entry.value("bytes", ""));
        auto call = devtools::decodeCall(body);
        if (!call || !call->synchronous) {
            browserLog().warn("malformed bridge request refused");
            refuseRequest(page.sessionId, requestId);
            return;
        }
        HeldCall held{requestId, origin, std::move(call.value()), Clock::now() + kOrderingWait};
        // Even a call that could be answered at once goes through the queue, so that synchronous
        // calls of a page are answered in the order they came.
        page.held.push_back(std::move(held));
        releaseHeld(page.id, false);
    }

    // Answers the held sync calls whose earlier async calls have all arrived
    // (or, with `force` or past their deadline, all of them).
    void releaseHeld(BrowserId id, bool force)
    {
        // Looks at the front of the queue only: a call that must wait also holds back those behind
        // it. The page is looked up on each turn, because answering runs a handler that may close
        // it.
        for (;;) {
            Page* page = pageById(id);
            if (!page || page->held.empty()) return;
            HeldCall& first = page->held.front();
            // The call carries the number of the last asynchronous call made before it. With
            // sequence 3 and 2 delivered it waits, and when 3 arrives it is ready. A document with
            // no calls so far is entered with 0, so a call with sequence 0 is ready at once.
            const bool ready = page->delivered[first.call.document] >= first.call.sequence;
            if (!ready && !force && Clock::now() < first.deadline) return;
            if (!ready) browserLog().warn("bridge call " + first.call.name + " answered before earlier calls arrived");
            // Moved out and removed before the handler runs, because the handler can lead back
            // here and would otherwise find the same call still at the front.
            HeldCall held = std::move(first);
            page->held.pop_front();
            answerSync(*page, std::move(held));
        }
    }

    // Sees to it that a synchronous call is answered once. The handler's result, a deferred answer
    // and the time limit all end in send(), and the first one counts. It has no lock, and
    // answering writes to the command buffer, so it belongs on the main thread.
    struct ReplySlot {
        // Weak because a PendingReply kept by the application may outlive the host; answering then
        // does nothing.
        std::weak_ptr<Core> core;
        std::string session;
        std::string requestId;
        std::string origin;
        bool deferred = false;
        bool done = false;

        void send(const JsValue& value)
        {
            if (done) return;
            // Set before the answer goes out, so the destructor and later calls find the work
            // done.
            done = true;
            if (auto owner = core.lock()) owner->fulfill(session, requestId, origin, value);
        }
        // When the last holder lets go without answering, the page gets undefined and is released.
        // A PendingReply that is simply dropped thus does not wait for the time limit.
        ~ReplySlot() { send(JsValue()); }
    };

    void answerSync(Page& page, HeldCall held)
    {
        auto slot = std::make_shared<ReplySlot>();
        slot->core = weak_from_this();
        slot->session = page.sessionId;
        slot->requestId = held.requestId;
        slot->origin = held.origin;
        FunctionCall fc;
        fc.browser = page.id;
        fc.name = std::move(held.call.name);
        fc.args = std::move(held.call.args);
        fc.frameUrl = page.url;
        fc.synchronous = true;
        // Gives the handler the means to answer later: FunctionCall::defer() marks this slot and
        // wraps it in a PendingReply.
        fc.replySlot = slot;
        // `page` may be stale once the handler has returned, so everything needed from it has been
        // copied into the slot and the call before.
        const JsValue value = runHandler(fc);
        // The list keeps a weak pointer. Holding the slot strongly would keep it alive after the
        // application has dropped it, and its destructor could not answer.
        if (slot->deferred)
            deferredReplies.emplace_back(slot, Clock::now() + kDeferredLimit);
        else
            slot->send(value);
    }

    void expireDeferred()
    {
        const auto now = Clock::now();
        // Sending from inside the predicate is possible because it only adds to the command buffer
        // and leaves this list untouched.
        std::erase_if(deferredReplies, [&](auto& entry) {
            auto slot = entry.first.lock();
            // Answered slots and slots already destroyed need no more watching, so they leave the
            // list whatever their deadline.
            if (!slot || slot->done) return true;
            if (now < entry.second) return false;
            browserLog().warn("a deferred bridge answer never came: the page gets undefined");
            slot->send(JsValue());
            return true;
        });
    }

    void fulfill(const std::string& session, const std::string& requestId, const std::string& origin,
                 const JsValue& value)
    {
        // Text from the handler may be invalid UTF-8; replacing the bad bytes keeps dump() from
        // throwing and leaving the page without an answer.
        const std::string body = devtools::encodeValue(value).dump(-1, ' ', false, Json::error_handler_t::replace);
        // no-store keeps a later call from getting an old answer out of the cache. The allowed
        // origin is the one the request named, which for local pages is the text null, as the
        // reserved host is a foreign origin to them.
        const Json headers = Json::array({
            {{"name", "Content-Type"}, {"value", "application/json; charset=utf-8"}},
            {{"name", "Cache-Control"}, {"value", "no-store"}},
            {{"name", "Access-Control-Allow-Origin"}, {"value", origin}},
        });
        // The protocol takes the response body as base64, whatever it contains.
        send(session, "Fetch.fulfillRequest",
             {{"requestId", requestId}, {"responseCode", 200}, {"responseHeaders", headers},
              {"body", base64Encode(body)}});
    }

    // Reads a DevTools stream to its end, then closes it.
    void readStream(const std::string& session, const std::string& handle, std::shared_ptr<UrlResource> result,
                    std::function<void(UrlResource)> done)
    {
        // A megabyte a read keeps the number of round trips small for large files.
        send(session, "IO.read", {{"handle", handle}, {"size", 1 << 20}},
             [this, session, handle, result, done](const Message& reply) {
                 // The stream belongs to us until it is closed, so it is closed on this path too.
                 // The part read so far is handed over with success set to false.
                 if (reply.failed) {
                     send(session, "IO.close", {{"handle", handle}});
                     result->success = false;
                     done(std::move(*result));
                     return;
                 }
                 const std::string data = reply.params.value("data", "");
                 result->body += reply.params.value("base64Encoded", false) ? base64Decode(data) : data;
                 // An empty piece also ends the reading, so a stream that yields nothing without
                 // announcing its end can't keep this going forever.
                 if (reply.params.value("eof", false) || data.empty()) {
                     send(session, "IO.close", {{"handle", handle}});
                     done(std::move(*result));
                     return;
                 }
                 // The next read is asked for only after the last piece has been appended, so the
                 // pieces join up in order. The shared result carries the body from one callback
                 // to the next.
                 readStream(session, handle, result, done);
             });
    }

    // ---------------------------------------------------------------------
    // events

    void dispatch(Message& message)
    {
        // Replies are matched by id, events by session: without a session they concern the browser
        // as a whole, otherwise one page.
        if (message.isResponse) {
            const auto it = replies.find(message.id);
            if (it == replies.end()) {
                if (message.failed) browserLog().warn("DevTools command failed: " + message.errorMessage);
                return;
            }
            // Taken out of the map before it runs, because the callback may send further commands
            // and add entries, which would invalidate the iterator.
            auto onReply = std::move(it->second);
            replies.erase(it);
            onReply(message);
            return;
        }
        const std::string& method = message.method;
        const Json& p = message.params;
        if (message.sessionId.empty()) {
            browserEvent(method, p);
            return;
        }
        Page* page = pageBySession(message.sessionId);
        // Events of a window already removed, or of a target that is not a page, have nobody to go
        // to and are dropped.
        if (!page) return;
        const BrowserId id = page->id;
        if (method == "Runtime.bindingCalled") {
            bindingCalled(*page, p);
        } else if (method == "Fetch.requestPaused") {
            requestPaused(*page, p);
        } else if (method == "Runtime.executionContextCreated") {
            const Json& c = p.at("context");
            const Json& aux = c.value("auxData", Json::object());
            Context context{aux.value("frameId", ""), aux.value("isDefault", false), c.value("origin", ""), {}};
            // page->url is the main frame's, so contexts of subframes get no URL; bindingCalled()
            // refuses subframes anyway.
            if (context.frameId == page->targetId) context.url = page->url;
            page->contexts[c.value("id", 0)] = std::move(context);
        } else if (method == "Runtime.executionContextDestroyed") {
            page->contexts.erase(p.value("executionContextId", 0));
        } else if (method == "Runtime.executionContextsCleared") {
            page->contexts.clear();
        } else if (method == "Page.frameNavigated") {
            const Json& frame = p.at("frame");
            // A frame without a parent is the main frame, and navigations in subframes leave the
            // window's address as it is.
            if (!frame.contains("parentId")) {
                // DevTools gives the fragment apart from the URL, so the two are joined to get the
                // full address.
                page->url = frame.value("url", "") + frame.value("urlFragment", "");
                // The delivery marks belong to documents that have just been replaced, and keeping
                // them would let the map grow with each navigation.
                page->delivered.clear();
                const std::string url = page->url;
                notify([&](BrowserClient& c) { c.onAddressChange(id, url); });
            }
        } else if (method == "Page.navigatedWithinDocument") {
            // A fragment or history change keeps the document, so contexts and delivery marks stay
            // valid; only the address is updated, without a callback.
            if (p.value("frameId", "") == page->targetId) page->url = p.value("url", page->url);
        } else if (method == "Page.loadEventFired") {
            const std::string url = page->url;
            // A print window opens on about:blank, whose load event must not use up the request.
            // printUrl waits for the real page and is cleared before printing, so a later load in
            // that window does not print again.
            if (!page->printUrl.empty() && url.rfind("about:", 0) != 0) {
                page->printUrl.clear();
                send(page->sessionId, "Runtime.evaluate", {{"expression", "window.print()"}, {"silent", true}});
            }
            notify([&](BrowserClient& c) { c.onLoadEnd(id, url); });
        } else if (method == "Page.frameRequestedNavigation") {
            NavigationRequest request{p.value("url", ""), p.value("frameId", ""), false, p.value("reason", "")};
            request.isMainFrame = request.frameId == page->targetId;
            notify([&](BrowserClient& c) { c.onNavigationRequested(id, request); });
        } else if (method == "Network.requestWillBeSent") {
            // Redirects repeat this event under the same request id and overwrite the entry, so an
            // error names the URL that was being fetched last.
            if (p.value("type", "") == "Document")
                page->documentRequests[p.value("requestId", "")] =
                    DocumentRequest{p.at("request").value("url", ""), p.value("frameId", "")};
        } else if (method == "Network.loadingFinished") {
            page->documentRequests.erase(p.value("requestId", ""));
        } else if (method == "Network.loadingFailed") {
            const auto it = page->documentRequests.find(p.value("requestId", ""));
            // Failures of images, scripts and other parts of a page have no entry here and are not
            // reported as load errors.
            if (it == page->documentRequests.end()) return;
            LoadError error;
            error.frameId = it->second.frameId;
            error.isMainFrame = error.frameId == page->targetId;
            error.url = it->second.url;
            error.errorText = p.value("errorText", "");
            // A cancelled load gets a fixed code whatever its text says; for the others the code
            // is derived from the text.
            error.errorCode = p.value("canceled", false) ? -3 : netErrorCode(error.errorText);
            // Removed before the client is told, as its handler may lead to new events that change
            // the map; `error` already holds copies.
            page->documentRequests.erase(it);
            notify([&](BrowserClient& c) { c.onLoadError(id, error); });
        } else if (method == "Runtime.consoleAPICalled") {
            std::string text;
            for (const Json& arg : p.value("args", Json::array())) {
                if (!text.empty()) text += ' ';
                const Json value = arg.value("value", Json());
                // Strings are added without quotes and plain values as JSON. An argument without a
                // value, such as an object, shows its description or, failing that, its type: a, 5
                // and an object give "a 5 Object".
                text += value.is_string() ? value.get<std::string>()
                        : value.is_null() ? arg.value("description", arg.value("type", ""))
                                          : value.dump(-1, ' ', false, Json::error_handler_t::replace);
            }
            const std::string level = p.value("type", "log");
            notify([&](BrowserClient& c) { c.onConsoleMessage(id, level, text); });
        } else if (method == "Runtime.exceptionThrown") {
            const Json& details = p.value("exceptionDetails", Json::object());
            std::string text = details.value("text", "");
            if (const auto e = details.find("exception"); e != details.end() && e->is_object())
                text += " " + e->value("description", "");
            notify([&](BrowserClient& c) { c.onConsoleMessage(id, "exception", text); });
        }
    }

    void browserEvent(const std::string& method, const Json& p)
    {
        if (method == "Target.attachedToTarget") {
            attach(p);
        } else if (method == "Target.detachedFromTarget") {
            // Detaching ends our control of the page just as closing does, so both take the same
            // way out.
            if (Page* page = pageBySession(p.value("sessionId", ""))) closed(page->targetId);
        } else if (method == "Target.targetDestroyed") {
            closed(p.value("targetId", ""));
        } else if (method == "Target.targetInfoChanged") {
            const Json& info = p.at("targetInfo");
            Page* page = pageByTarget(info.value("targetId", ""));
            if (!page) return;
            // chromium titles a data: page with its URL, whatever its <title> says.
            const bool placeholder = info.value("url", "") == kAppPlaceholder;
            setTitle(*page, placeholder ? std::string(kAppTitle) : info.value("title", ""));
        } else if (method == "Browser.downloadWillBegin") {
            DownloadItem item;
            item.id = p.value("guid", "");
            item.url = p.value("url", "");
            item.suggestedName = p.value("suggestedFilename", "");
            // Only the last component of the suggested name is used, so a/b.txt gives b.txt in the
            // download folder. Without a folder fullPath stays empty, as the place is then up to
            // chromium.
            if (!downloadFolder.empty() && !item.suggestedName.empty())
                item.fullPath = downloadFolder / std::filesystem::path(item.suggestedName).filename();
            const Page* page = pageByTarget(p.value("frameId", ""));
            // The frame id matches a page only if the main frame began the download; one begun in
            // a subframe is credited to the app window.
            const BrowserId id = page ? page->id : app;
            downloads[item.id] = {id, item};
            notify([&](BrowserClient& c) { c.onBeforeDownload(id, item); });
        } else if (method == "Browser.downloadProgress") {
            const auto it = downloads.find(p.value("guid", ""));
            if (it == downloads.end()) return;
            const BrowserId id = it->second.first;
            // A copy is changed and passed on, because the stored entry may be erased below before
            // the client is told.
            DownloadItem item = it->second.second;
            item.receivedBytes = p.value("receivedBytes", std::int64_t(0));
            item.totalBytes = p.value("totalBytes", std::int64_t(0));
            const std::string state = p.value("state", "inProgress");
            item.state = state == "completed" ? DownloadItem::State::completed
                : state == "canceled"         ? DownloadItem::State::canceled
                                              : DownloadItem::State::inProgress;
            // Progress is written back for the next event; once the download has ended the entry
            // goes, and further events for it are ignored.
            if (item.state == DownloadItem::State::inProgress)
                it->second.second = item;
            else
                downloads.erase(it);
            notify([&](BrowserClient& c) { c.onDownloadUpdated(id, item); });
        }
    }

    void reportGone()
    {
        if (goneReported) return;
        goneReported = true;
        // The windows are copied and the list is emptied first, so a handler that asks for open
        // windows during these callbacks finds none.
        std::vector<std::pair<BrowserId, WindowBounds>> open;
        for (const Page& page : pages) open.emplace_back(page.id, page.bounds);
        pages.clear();
        app = kNoBrowser;
        // Callbacks still waiting for a reply are discarded without being called, since no answer
        // can come.
        replies.clear();
        for (const auto& entry : open) notify([&](BrowserClient& c) { c.onBeforeClose(entry.first, entry.second); });
        notify([](BrowserClient& c) { c.onBrowserGone(); });
    }

    // One pass of the main loop: take input, dispatch it, settle held calls, run what other
    // threads queued, repeat closes and poll the bounds. Messages come before tasks, and the
    // method ends by asking for the next pass it needs.
    void pump()
    {
        if (process.running() && !pipeClosed) {
            flush();
            readInput();
        }
        // Only what is here now: a handler that waits on chromium adds to the inbox.
        for (std::size_t count = inbox.size(); count > 0 && !inbox.empty(); --count) {
            // Moved out and removed before dispatching, since a handler that waits in call() may
            // rebuild the inbox.
            Message message = std::move(inbox.front());
            inbox.pop_front();
            dispatchGuarded(message);
        }
        // Comes after the inbox has been worked through, so events received just before chromium
        // ended reach the client ahead of the closing callbacks.
        if (pipeClosed && !goneReported && process.running()) {
            process.reapIfExited();
            reportGone();
        }
        std::vector<BrowserId> waiting;   // handlers run below may change the window list
        for (const Page& page : pages)
            if (!page.held.empty()) waiting.push_back(page.id);
        // Nothing arrives when a deadline passes, so the queues are tried on each pass to release
        // calls whose wait has run out.
        for (const BrowserId id : waiting) releaseHeld(id, false);
        if (!deferredReplies.empty()) expireDeferred();

        std::deque<std::pair<ProcessSide, ProcessMessage>> messageBatch;
        std::deque<std::function<void()>> taskBatch;
        {
            std::lock_guard lock(queueMutex);
            // Both queues are emptied under the lock and run without it. A task may therefore post
            // another one without a deadlock, and that one runs in the next pass.
            messageBatch.swap(messages);
            taskBatch.swap(tasks);
        }
        for (auto& [side, message] : messageBatch) {
            const ProcessMessageHandler& to = side == ProcessSide::browser ? browserHandler : rendererHandler;
            if (!to) continue;
            try {
                to(message);
            } catch (const std::exception& e) {
                browserLog().warn("process message " + message.name + " handler threw: " + e.what());
            }
        }
        for (auto& task : taskBatch) {
            try {
                task();
            } catch (const std::exception& e) {
                browserLog().warn(std::string("a posted task threw: ") + e.what());
            }
        }
        // requestClose() only sends a command and does not change the list, so it can be used
        // while going through the pages.
        for (Page& page : pages) {
            if (page.closeAttempts == 0 || page.closeAttempts >= kCloseAttempts || Clock::now() < page.closeRetry) continue;
            requestClose(page);
        }
        if (running() && Clock::now() >= nextBoundsPoll) {
            nextBoundsPoll = Clock::now() + kBoundsPollPeriod;
            // The reply to each poll arrives in a later pass; what is stored here is what
            // onBeforeClose reports for a window the user has closed.
            for (Page& page : pages)
                if (page.ready) pollBounds(page);
        }
        if (running()) flush();
        askForNextPass();
    }

    // What this pump leaves for a later one without anything arriving: a
    // write the pipe did not take, held calls, deferred answers, closes to
    // ask again and the bounds poll, each by its time.
    void askForNextPass()
    {
        if (!running()) return;
        // With output left over, another pass is wanted at once. The timed reasons need no
        // mention, because that pass comes through here again.
        if (outputStart < output.size()) {
            passAgain();
            return;
        }
        nextPassBy(nextBoundsPoll);
        for (const Page& page : pages) {
            // The front call is enough, as each call gets the same waiting time and so those
            // behind it expire later.
            if (!page.held.empty()) nextPassBy(page.held.front().deadline);
            if (page.closeAttempts > 0 && page.closeAttempts < kCloseAttempts) nextPassBy(page.closeRetry);
        }
        for (const auto& entry : deferredReplies) nextPassBy(entry.second);
    }

    void stop(std::chrono::milliseconds timeout)
    {
        // The client is not told about windows closed this way: pages are cleared without
        // onBeforeClose and goneReported is set. Bounds that are to be kept must be read before. A
        // second call finds nothing running and has no further effect.
        if (process.running() && !pipeClosed) {
            send({}, "Browser.close");
            // The reader keeps draining while chromium closes, so it never blocks on a full pipe.
            const auto deadline = Clock::now() + timeout;
            // A timeout of zero skips this loop, so chromium gets the close command but no time to
            // follow it; start() uses that after a failed launch.
            while (Clock::now() < deadline && !process.reapIfExited()) {
                flush();
                process.waitWritable(std::chrono::milliseconds(20));
            }
        }
        process.stop(std::chrono::milliseconds(0));
        // The reader has to be joined before the pipe is closed, or it could go on reading a
        // descriptor that is no longer ours.
        stopReader();
        process.closePipe();
        pipeClosed = true;
        goneReported = true;
        pages.clear();
        app = kNoBrowser;
        replies.clear();
        inbox.clear();
        output.clear();
        outputStart = 0;
        std::lock_guard lock(incomingMutex);
        incoming.clear();
    }
};

// ---------------------------------------------------------------------------

PendingReply FunctionCall::defer() const
{
    // An asynchronous call has no slot and gives an empty PendingReply, whose send() does nothing.
    auto slot = std::static_pointer_cast<BrowserHost::Core::ReplySlot>(replySlot);
    if (!slot) return {};
    // Has to be set while the handler is still running: answerSync() looks at it right after the
    // handler returns, and without it answers with the returned value.
    slot->deferred = true;
    return PendingReply(replySlot);
}

void PendingReply::send(const JsValue& value)
{
    // Repeated sends are ignored by the slot, as is a send that comes after the time limit has
    // answered.
    if (auto slot = std::static_pointer_cast<BrowserHost::Core::ReplySlot>(mySlot)) slot->send(value);
}

BrowserHost::BrowserHost() : myCore(std::make_shared<Core>()) {}

BrowserHost::~BrowserHost()
{
    shutdown();
}

void BrowserHost::setClient(std::shared_ptr<BrowserClient> client)
{
    // Null is allowed and switches the callbacks off.
    myCore->client = std::move(client);
}

void BrowserHost::setWindowFunctions(std::vector<WindowFunction> functions)
{
    myCore->functions = std::move(functions);
    myCore->refreshShims();
}

void BrowserHost::setWindowFunctionHandler(WindowFunctionHandler handler)
{
    // Read at the moment of each call, so a new handler takes effect without a new script in the
    // pages.
    myCore->handler = std::move(handler);
}

void BrowserHost::setDocumentScript(std::string script)
{
    myCore->documentScript = std::move(script);
    myCore->refreshShims();
}

void BrowserHost::setAllowedOrigins(const std::vector<std::string>& urlsOrOrigins)
{
    std::vector<std::string> origins;
    for (const std::string& url : urlsOrOrigins) {
        // Whole URLs are accepted and cut down to their origin, so two pages of one site give a
        // single entry. Anything that is not http or https is left out without a message.
        const std::string origin = devtools::originOf(url);
        if ((origin.rfind("http://", 0) == 0 || origin.rfind("https://", 0) == 0)
            && std::find(origins.begin(), origins.end(), origin) == origins.end())
            origins.push_back(origin);
    }
    {
        // The braces end the lock before refreshShims(), which locks the same mutex when it builds
        // the script; holding it across that call would block this thread on itself.
        std::lock_guard lock(myCore->allowMutex);
        myCore->allowedOrigins = std::move(origins);
    }
    myCore->refreshShims();
}

void BrowserHost::addAllowedOrigin(std::string_view urlOrOrigin)
{
    const std::string origin = devtools::originOf(urlOrOrigin);
    if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) return;
    {
        std::lock_guard lock(myCore->allowMutex);
        auto& list = myCore->allowedOrigins;
        // Already known, so the scripts in the pages need not be replaced.
        if (std::find(list.begin(), list.end(), origin) != list.end()) return;
        list.push_back(origin);
    }
    myCore->refreshShims();
}

void BrowserHost::setLocalPagesFolder(const std::filesystem::path& folder)
{
    {
        std::lock_guard lock(myCore->allowMutex);
        // A folder that can't be resolved gives an empty text, which switches local pages off
        // instead of keeping the previous folder.
        myCore->localFolder = localFolderText(folder);
    }
    myCore->refreshShims();
}

bool BrowserHost::isAllowedDocument(std::string_view url) const
{
    // The same rule the bridge applies to its callers: the folder test for file pages, the origin
    // list for web pages.
    return myCore->isAllowedDocument(url);
}

Result<void> BrowserHost::start(const LaunchOptions& options)
{
    // Launches chromium, waits until it answers and switches on automatic attaching. On failure
    // after the launch everything is taken down again, so the caller may try once more.
    Core& core = *myCore;
    if (core.process.running()) return browserLog().fail(Errc::badData, "chromium already runs");
    const std::string program = findChromium(options.chromiumPath);
    if (program.empty()) return browserLog().fail(Errc::notFound, "chromium not found (set ORVANE_CHROMIUM)");
    if (options.userDataDir.empty()) return browserLog().fail(Errc::badData, "no user-data folder for chromium");
    std::error_code ec;
    std::filesystem::create_directories(options.userDataDir, ec);
    if (ec) return browserLog().fail(Errc::ioFailed, "cannot create " + options.userDataDir.string() + ": " + ec.message());

    // Has to come before the launch, since chromium reads its preferences once at start.
    if (!options.keepHistory) presetNoHistory(options.userDataDir);

    core.options = options;
    core.argv = {program,
                 "--remote-debugging-pipe",
                 "--user-data-dir=" + options.userDataDir.string(),
                 "--disk-cache-dir=" + options.userDataDir.string(),
                 "--user-agent=" + options.userAgent,
                 "--no-first-run",
                 "--no-default-browser-check",
                 "--disable-background-networking",
                 "--disable-component-update",
                 "--disable-sync",
                 "--disable-quic",
                 // Without it chromium may wait for a desktop keyring that isn't there.
                 "--password-store=basic",
                 // The client's window is the page: no translate or crash-restore bubbles over it.
                 "--disable-features=Translate",
                 "--hide-crash-restore-bubble"};
    // chromium's sandbox refuses to run as root; for anyone else it stays on.
    if (::geteuid() == 0) core.argv.push_back("--no-sandbox");
    if (options.headless) core.argv.push_back("--headless=new");
    if (!options.placement.defaultPosition)
        core.argv.push_back("--window-position=" + std::to_string(options.placement.left) + ","
                            + std::to_string(options.placement.top));
    // The size is passed on each start, the position only when the caller has chosen one;
    // otherwise the placement is left to the window manager.
    core.argv.push_back("--window-size=" + std::to_string(options.placement.width) + ","
                        + std::to_string(options.placement.height));
    for (const std::string& extra : options.extraSwitches) {
        // Compared without its value, so a refused switch is recognised with or without an = part.
        const std::string name = extra.substr(0, extra.find('='));
        // Refused are switches that would change how chromium is controlled or isolated, and words
        // without leading dashes, which chromium would take for an address to open.
        if (name == "--remote-debugging-port" || name == "--remote-debugging-address" || name == "--no-sandbox"
            || name == "--disable-web-security" || name.rfind("--", 0) != 0) {
            browserLog().warn("chromium switch not passed on: " + extra);
            continue;
        }
        core.argv.push_back(extra);
    }
    // The window opens on the placeholder and not on the start URL. The real page is loaded by
    // navigate() once the document script is in place, so it finds its functions from the start.
    core.argv.push_back("--app=" + std::string(kAppPlaceholder));

    // Cleared before the launch because running() looks at pipeClosed, and each command below
    // depends on it.
    core.pipeClosed = false;
    core.goneReported = false;
    const char* chromiumLog = std::getenv("ORVANE_CHROMIUM_LOG");
    if (auto spawned = core.process.spawn(core.argv, chromiumLog ? chromiumLog : ""); !spawned)
        return browserLog().fail(spawned.error().code, spawned.error().message);
    // Without the reader no answer would reach call(), so it starts before the first command.
    core.startReader();

    // Used for each failure after the launch, so the process, the thread and the pipe are cleaned
    // up before the error is returned.
    const auto fail = [&](const Error& error) -> Result<void> {
        core.stop(std::chrono::milliseconds(0));
        // A chromium already running on this profile takes the request over and the new one exits.
        const std::string hint = error.code == Errc::deviceLost
            ? " (is another chromium using " + options.userDataDir.string() + "?)"
            : std::string();
        return browserLog().fail(error.code, "chromium did not start: " + error.message + hint);
    };
    // The first answer shows that chromium is up and the pipe works both ways; until it comes,
    // nothing else is asked.
    auto version = core.call({}, "Browser.getVersion", Json::object(), options.startTimeout);
    if (!version) return fail(version.error());
    browserLog().logger().speak("chromium " + version->value("product", std::string("?")) + " attached");
    // Both are confirmed one after the other. waitForDebuggerOnStart holds new pages until
    // attach() has set them up, and flatten puts all sessions on this one pipe, told apart by
    // their session id.
    for (const auto& [method, params] : std::initializer_list<std::pair<const char*, Json>>{
             {"Target.setDiscoverTargets", {{"discover", true}}},
             {"Target.setAutoAttach",
              {{"autoAttach", true},
               {"waitForDebuggerOnStart", true},
               {"flatten", true},
               {"filter", Json::array({{{"type", "page"}, {"exclude", false}}})}}},
         }) {
        if (auto done = core.call({}, method, params, options.startTimeout); !done) return fail(done.error());
    }
    // A page that was there before auto-attach may not have been taken.
    auto targets = core.call({}, "Target.getTargets", Json::object(), options.startTimeout);
    if (!targets) return fail(targets.error());
    // Targets that are already attached are passed over, so a page does not get a second session
    // and appear twice in the list.
    for (const Json& info : targets->value("targetInfos", Json::array()))
        if (info.value("type", "") == "page" && !info.value("attached", false))
            core.send({}, "Target.attachToTarget", {{"targetId", info.value("targetId", "")}, {"flatten", true}});
    setDownloadFolder(options.downloadFolder);
    // No window is ready yet at this point: attach events have stayed in the inbox and are handled
    // by the following pumps, after which onAfterCreated announces each window.
    return {};
}

bool BrowserHost::isRunning() const
{
    return myCore->running();
}

int BrowserHost::processId() const
{
    return myCore->process.pid();
}

const std::vector<std::string>& BrowserHost::launchArguments() const
{
    // The reference is to the stored list, which the next start() rewrites.
    return myCore->argv;
}

void BrowserHost::shutdown(std::chrono::milliseconds timeout)
{
    myCore->stop(timeout);
}

void BrowserHost::doMessageLoopWork()
{
    myCore->pump();
}

void BrowserHost::postTask(std::function<void()> task)
{
    // An empty function is dropped here, because calling it later would throw.
    if (!task) return;
    {
        std::lock_guard lock(myCore->queueMutex);
        myCore->tasks.push_back(std::move(task));
    }
    // Woken after the lock is released, so the main loop does not run straight into a mutex still
    // held. This way in is meant for any thread.
    wakeLoops();
}

void BrowserHost::sendProcessMessage(ProcessSide to, ProcessMessage message)
{
    {
        std::lock_guard lock(myCore->queueMutex);
        myCore->messages.emplace_back(to, std::move(message));
    }
    // As with tasks, the message waits in a queue and its handler runs on the main thread in the
    // next pump, even if the sender is on that thread.
    wakeLoops();
}

void BrowserHost::setProcessMessageHandler(ProcessSide side, ProcessMessageHandler handler)
{
    (side == ProcessSide::browser ? myCore->browserHandler : myCore->rendererHandler) = std::move(handler);
}

BrowserId BrowserHost::appWindow() const
{
    const Core::Page* page = myCore->pageById(myCore->app);
    // A window that is attached but still being set up does not count yet, so a caller can't act
    // on it too early.
    return page && page->ready ? page->id : kNoBrowser;
}

std::vector<BrowserId> BrowserHost::browsers() const
{
    std::vector<BrowserId> ids;
    // The order is that in which the windows attached.
    for (const Core::Page& page : myCore->pages)
        if (page.ready) ids.push_back(page.id);
    return ids;
}

std::string BrowserHost::mainFrameUrl(BrowserId browser) const
{
    const Core::Page* page = myCore->pageById(browser);
    return page ? page->url : std::string();
}

std::string BrowserHost::title(BrowserId browser) const
{
    const Core::Page* page = myCore->pageById(browser);
    return page ? page->title : std::string();
}

void BrowserHost::loadUrl(BrowserId browser, const std::string& url, const std::string& frameId)
{
    Core::Page* page = myCore->pageById(browser);
    if (!page || url.empty()) return;
    // Returns at once. If the page is not ready or a script is being replaced, the URL waits there
    // and is loaded later.
    myCore->navigate(*page, url, frameId);
}

void BrowserHost::executeJavaScript(BrowserId browser, const std::string& script, const std::string& scriptUrl)
{
    Core::Page* page = myCore->pageById(browser);
    if (!page || script.empty()) return;
    std::string expression = script;
    // The sourceURL line gives the script a name in error messages and stack traces. It starts on
    // a new line so that a script ending in a line comment does not swallow it.
    if (!scriptUrl.empty()) expression += "\n//# sourceURL=" + scriptUrl;
    // Nothing waits for the outcome, and with silent set chromium does not report exceptions from
    // the script; evaluate() is for callers who need either.
    myCore->send(page->sessionId, "Runtime.evaluate",
                 {{"expression", expression}, {"silent", true}, {"objectGroup", kExecGroup}});
    // The result would otherwise stay referenced by the inspector for the life of the page.
    myCore->send(page->sessionId, "Runtime.releaseObjectGroup", {{"objectGroup", kExecGroup}});
}

Result<JsValue> BrowserHost::evaluate(BrowserId browser, const std::string& expression,
                                      std::chrono::milliseconds timeout)
{
    Core::Page* page = myCore->pageById(browser);
    if (!page) return browserLog().fail(Errc::notFound, "no such browser window");
    // The page pointer is not used after this wait, since calls from pages are served during it
    // and may change the window list. A promise is awaited, so its settled value is returned if it
    // comes within the timeout.
    auto reply = myCore->call(page->sessionId, "Runtime.evaluate",
                              {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, timeout);
    if (!reply) return reply.error();
    try {
        // A script that throws still counts as a successful command; its error comes in this field
        // and has to be looked for before the result.
        if (const auto e = reply->find("exceptionDetails"); e != reply->end()) {
            std::string text = e->value("text", "");
            if (const auto ex = e->find("exception"); ex != e->end() && ex->is_object())
                text += " " + ex->value("description", "");
            return Error{Errc::badData, "script failed: " + text};
        }
        return valueFromRemote(reply->value("result", Json::object()));
    } catch (const std::exception& e) {
        return browserLog().fail(Errc::badData, std::string("evaluate answer not understood: ") + e.what());
    }
}

WindowBounds BrowserHost::lastWindowBounds(BrowserId browser) const
{
    const Core::Page* page = myCore->pageById(browser);
    // Answers from memory without asking chromium, so it may lag behind by about one polling
    // period. An unknown window gives default bounds.
    return page ? page->bounds : WindowBounds{};
}

Result<WindowBounds> BrowserHost::getWindowBounds(BrowserId browser)
{
    Core::Page* page = myCore->pageById(browser);
    if (!page) return browserLog().fail(Errc::notFound, "no such browser window");
    auto reply = myCore->call({}, "Browser.getWindowForTarget", {{"targetId", page->targetId}},
                              std::chrono::milliseconds(5000));
    if (!reply) return reply.error();
    // The wait may have run handlers that closed this window or moved it in the vector. The reply
    // is still returned if it has gone, just not stored.
    page = myCore->pageById(browser);
    try {
        const Json& b = reply->at("bounds");
        WindowBounds bounds;
        bounds.state = stateFromText(b.value("windowState", "normal"));
        bounds.rect = {b.value("left", 0), b.value("top", 0), b.value("width", 0), b.value("height", 0)};
        if (page) {
            page->windowId = reply->value("windowId", 0);
            // Only a normal window's rectangle is remembered. For a maximized one the caller gets
            // the state together with the last normal rectangle: if it was 800 by 600 before, that
            // is what is returned, not the size of the screen.
            if (bounds.state == WindowState::normal)
                page->bounds = bounds;
            else {
                page->bounds.state = bounds.state;
                bounds.rect = page->bounds.rect;
            }
        }
        return bounds;
    } catch (const std::exception& e) {
        return browserLog().fail(Errc::badData, std::string("window bounds not understood: ") + e.what());
    }
}

void BrowserHost::setWindowBounds(BrowserId browser, const WindowBounds& bounds)
{
    Core::Page* page = myCore->pageById(browser);
    if (!page) return;
    const std::string targetId = page->targetId;
    // A plain pointer is enough, as the callback is stored inside this very object.
    Core* core = myCore.get();
    // chromium takes a rectangle only in the normal state, and a state change alone.
    myCore->send({}, "Browser.getWindowForTarget", {{"targetId", targetId}}, [core, browser, bounds](const Message& reply) {
        if (reply.failed) return;
        const int windowId = reply.params.value("windowId", 0);
        const Json rect{{"left", bounds.rect.left}, {"top", bounds.rect.top}, {"width", bounds.rect.width},
                        {"height", bounds.rect.height}};
        // Up to three commands follow, in this order: back to normal if needed, then the
        // rectangle, then the wanted state. Maximizing a minimized window takes all three, and the
        // rectangle is then what the window returns to.
        if (reply.params.value("bounds", Json::object()).value("windowState", "normal") != "normal")
            core->send({}, "Browser.setWindowBounds", {{"windowId", windowId}, {"bounds", {{"windowState", "normal"}}}});
        core->send({}, "Browser.setWindowBounds", {{"windowId", windowId}, {"bounds", rect}});
        if (bounds.state != WindowState::normal)
            core->send({}, "Browser.setWindowBounds",
                       {{"windowId", windowId}, {"bounds", {{"windowState", stateText(bounds.state)}}}});
        if (Core::Page* p = core->pageById(browser)) {
            // Notes what was asked for without waiting for the outcome, so lastWindowBounds()
            // shows it at once; the next poll brings what chromium made of it.
            p->bounds = bounds;
            p->windowId = windowId;
        }
    });
}

void BrowserHost::showWindow(BrowserId browser, bool show)
{
    // There is no command to hide a window, so hiding is done by minimizing it.
    Core::Page* page = myCore->pageById(browser);
    if (!page) return;
    Core* core = myCore.get();
    const std::string session = page->sessionId;
    myCore->send({}, "Browser.getWindowForTarget", {{"targetId", page->targetId}}, [core, show, session](const Message& reply) {
        if (reply.failed) return;
        const int windowId = reply.params.value("windowId", 0);
        const std::string state = reply.params.value("bounds", Json::object()).value("windowState", "normal");
        if (!show) {
            core->send({}, "Browser.setWindowBounds", {{"windowId", windowId}, {"bounds", {{"windowState", "minimized"}}}});
            return;
        }
        // Only a minimized window is brought back to normal; a maximized or fullscreen one keeps
        // its state and just comes to the front.
        if (state == "minimized")
            core->send({}, "Browser.setWindowBounds", {{"windowId", windowId}, {"bounds", {{"windowState", "normal"}}}});
        core->send(session, "Page.bringToFront");
    });
}

void BrowserHost::closeBrowser(BrowserId browser)
{
    if (Core::Page* page = myCore->pageById(browser)) {
        // A new request starts the count again, so a window that has used up its attempts gets a
        // full set of four.
        page->closeAttempts = 0;
        myCore->requestClose(*page);
    }
}

void BrowserHost::clearCache()
{
    for (const Core::Page& page : myCore->pages) {
        // The command needs a page session but acts on the browser's cache, so one ready page is
        // enough. With no such page nothing is done.
        if (!page.ready) continue;
        myCore->send(page.sessionId, "Network.clearBrowserCache");
        return;
    }
}

void BrowserHost::loadUrlResource(BrowserId browser, const std::string& url, std::function<void(UrlResource)> done)
{
    if (!done) return;
    Core::Page* page = myCore->pageById(browser);
    // The failure is reported through the task queue, so `done` is not called before this method
    // has returned, the same as when the load goes ahead.
    if (!page || !page->ready || !myCore->running()) {
        UrlResource failed;
        failed.netError = -2;
        postTask([done, failed] { done(failed); });
        return;
    }
    Core* core = myCore.get();
    const std::string session = page->sessionId;
    // A page target's main frame has the target's id.
    const Json params = {{"frameId", page->targetId},
                         {"url", url},
                         {"options", {{"disableCache", false}, {"includeCredentials", true}}}};
    core->send(session, "Network.loadNetworkResource", params, [core, session, done](const Message& reply) {
        // Shared because the callbacks that read the body are copied around and must all add to
        // the same object.
        auto result = std::make_shared<UrlResource>();
        if (reply.failed) {
            result->netError = -2;
            done(std::move(*result));
            return;
        }
        const Json resource = reply.params.value("resource", Json::object());
        result->success = resource.value("success", false);
        // The protocol declares these as plain numbers, so they are read as doubles and then
        // converted.
        result->netError = static_cast<int>(resource.value("netError", 0.0));
        result->httpStatus = static_cast<int>(resource.value("httpStatusCode", 0.0));
        const std::string stream = resource.value("stream", "");
        // Without a stream there is no body to fetch, which is the case for a failed load; the
        // status fields are delivered as they are.
        if (stream.empty()) {
            done(std::move(*result));
            return;
        }
        core->readStream(session, stream, result, done);
    });
}

void BrowserHost::setDownloadFolder(const std::filesystem::path& folder)
{
    Core& core = *myCore;
    // Remembered even when chromium is not running, but start() calls this again with the folder
    // from its options, which replaces one set earlier.
    core.downloadFolder = folder;
    if (!core.running()) return;
    if (folder.empty()) {
        // eventsEnabled is given in both cases, since without it the download events handled in
        // browserEvent() would not come.
        core.send({}, "Browser.setDownloadBehavior", {{"behavior", "default"}, {"eventsEnabled", true}});
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    core.send({}, "Browser.setDownloadBehavior",
              {{"behavior", "allow"}, {"downloadPath", folder.string()}, {"eventsEnabled", true}});
}

void BrowserHost::printUrl(const std::string& url)
{
    if (url.empty() || !myCore->running()) return;
    Core* core = myCore.get();
    // The window is opened blank and navigated afterwards. Its attach event and this reply may be
    // handled in either order, and each side covers the case that it comes second.
    myCore->send({}, "Target.createTarget", {{"url", "about:blank"}, {"newWindow", true}}, [core, url](const Message& reply) {
        if (reply.failed) return;
        const std::string targetId = reply.params.value("targetId", "");
        Core::Page* page = core->pageByTarget(targetId);
        if (!page) {   // not attached yet: attach() picks it up
            core->printTargets[targetId] = url;
            return;
        }
        // Set before navigating, so the load event of the wanted page finds it.
        page->printUrl = url;
        core->navigate(*page, url);
    });
}

void BrowserHost::printPage(BrowserId browser)
{
    // Opens the page's own print dialog, as a script in the page would; printToPdf() produces a
    // document without one.
    executeJavaScript(browser, "window.print()");
}

Result<std::string> BrowserHost::printToPdf(BrowserId browser, std::chrono::milliseconds timeout)
{
    Core::Page* page = myCore->pageById(browser);
    if (!page) return browserLog().fail(Errc::notFound, "no such browser window");
    auto reply = myCore->call(page->sessionId, "Page.printToPDF", Json::object(), timeout);
    if (!reply) return reply.error();
    const std::string data = reply->value("data", "");
    // A reply without data is treated as a failure, so a caller does not save an empty file as a
    // printed page.
    if (data.empty()) return browserLog().fail(Errc::badData, "chromium printed nothing");
    return base64Decode(data);
}

} // namespace orvane
