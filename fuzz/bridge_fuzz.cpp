// Page calls, the messages between the page side and the browser side, and
// the answers of the server's downloads all carry outside text. The input
// is a name, then its arguments, each after a NUL. A plain name is a call
// from the page: it goes through the page side's handler and the messages
// it sends run on as the queue between the sides would run them. ">name"
// is a message the browser side receives, "<name" one the page side
// receives ("<streamAsFile" takes the saved answer's text in place of its
// path), "@download" a finished download (transfer status, error code,
// HTTP status, body) and "@lastSession" the stored session line read back
// by the proof list call (line, then the call's arguments). An argument's
// first byte gives its type: 'i' int, 'd' number, 'b' bool, 'a' an array
// of strings split at byte 1, 's' or any other a string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CloseStderr.h"
#include "FuzzInputFile.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Logger.h"
#include "shell/Bridge.h"
#include "shell/ClientStore.h"
#include "shell/Dispatcher.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"
#include "shell/SessionLaunch.h"
#include "shell/SessionWiring.h"
#include "shell/UrlDownloads.h"

using namespace orvane;

namespace {

class QuietBrowser : public ShellBrowser {
public:
    void loadUrl(const std::string&) override {}
    void executeJavaScript(const std::string&) override {}
    void showWindow(bool) override {}
    void clearBrowserCache() override {}
    void printFile(const std::string&) override {}
    std::optional<WindowPosition> windowPosition() override { return WindowPosition{false, 10, 20, 800, 600}; }
};

struct Sent {
    ProcessSide to;
    ProcessMessage message;
};
std::deque<Sent> theMessages;
std::deque<std::function<void()>> theTasks;
std::shared_ptr<QuietBrowser> theBrowser;
SessionPageFunctions thePageFunctions;

// A download that hands its file back here instead of to the viewer.
class Download : public ovDownloadRequest {
public:
    using ovDownloadRequest::ovDownloadRequest;
    void onFileReady(const std::string&, const std::string&, const std::string& path, bool failed) override
    {
        delivered = !failed;
        if (failed) return;
        std::ifstream in(path, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
    }
    bool delivered = false;
    std::string saved;
};

std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t cut; (cut = text.find(separator, start)) != std::string::npos; start = cut + 1)
        out.push_back(text.substr(start, cut - start));
    out.push_back(text.substr(start));
    return out;
}

JsValue pageValue(const std::string& piece)
{
    const std::string rest = piece.empty() ? std::string() : piece.substr(1);
    switch (piece.empty() ? 's' : piece[0]) {
    case 'i': return JsValue::fromInt(std::int32_t(std::strtol(rest.c_str(), nullptr, 10)));
    case 'd': return JsValue::fromDouble(std::strtod(rest.c_str(), nullptr));
    case 'b': return JsValue::fromBool(rest == "1" || rest == "true");
    case 'a': return JsValue::fromStrings(splitAt(rest, '\1'));
    case 's': return JsValue::fromString(rest);
    default: return JsValue::fromString(piece);
    }
}

ListValue messageValue(const std::string& piece)
{
    const JsValue value = pageValue(piece);
    if (value.isInt()) return int(value.intValue());
    if (value.isNumber()) return value.doubleValue();
    if (value.isBool()) return value.boolValue();
    return argString(value);
}

int intOf(const std::vector<std::string>& args, std::size_t index)
{
    return index < args.size() ? int(std::strtol(args[index].c_str(), nullptr, 10)) : 0;
}

// What the queue between the sides and the main loop would do next; a
// message can send further ones, so a few rounds at most.
void pump()
{
    for (int round = 0; round < 32 && (!theMessages.empty() || !theTasks.empty()); ++round) {
        if (!theMessages.empty()) {
            Sent next = std::move(theMessages.front());
            theMessages.pop_front();
            if (next.to == ProcessSide::browser)
                (void)indirectV8Handler_Execute(theBrowser, 0, next.message);
            else
                (void)onRendererProcessMessage(next.message);
            continue;
        }
        std::function<void()> task = std::move(theTasks.front());
        theTasks.pop_front();
        task();
    }
    theMessages.clear();
    theTasks.clear();
}

void download(const std::vector<std::string>& args)
{
    const int transfer = intOf(args, 0), error = intOf(args, 1), http = intOf(args, 2);
    const std::string body = args.size() > 3 ? args[3] : std::string();
    Download request("fuzz", "https://server.example/ProofServer/file.bin?ticket=x");
    for (std::size_t at = 0; at < body.size(); at += 4096)
        request.OnDownloadData(body.data() + at, std::min<std::size_t>(4096, body.size() - at));
    const auto status = transfer == 1 ? ovDownloadRequest::Status::failed
                        : transfer == 2 ? ovDownloadRequest::Status::canceled
                                        : ovDownloadRequest::Status::success;
    request.OnRequestComplete(status, error, http);
    const bool deliverable = status == ovDownloadRequest::Status::success && error == 0 &&
                             isDeliverableDownload(http, body);
    // Only a good answer of a finished transfer goes on, and whole.
    if (request.delivered && (!deliverable || request.saved != body)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::closeTargetStderr(argc, argv);
    fuzz::useRunDataRoot("bridge");
    setDebugOutput([](std::string_view) {});
    logLevel = 0;
    setProcessMessageSender([](ProcessSide to, ProcessMessage message) {
        theMessages.push_back({to, std::move(message)});
    });
    setMainThreadPoster([](std::function<void()> task) { theTasks.push_back(std::move(task)); });
    theBrowser = std::make_shared<QuietBrowser>();
    theFacade().setBrowser(theBrowser);
    installSessionModel();
    setSessionFunctions(&thePageFunctions);
    setViewBoothWaitMilliseconds(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // a page call's texts are a few kilobytes
    const std::vector<std::string> in = fuzz::inputParts(data, size);
    const std::string name = in.front();
    const std::vector<std::string> args(in.begin() + 1, in.end());

    if (name == "@download") {
        download(args);
    } else if (name == "@lastSession") {
        std::ofstream(getClientFolderFile("last_session.txt"), std::ios::binary | std::ios::trunc)
            << (args.empty() ? std::string() : args[0]);
        std::vector<JsValue> call;
        for (std::size_t i = 1; i < args.size(); ++i) call.push_back(pageValue(args[i]));
        (void)MyV8Handler().Execute({"showProofList", call}, theBrowser);
    } else if (!name.empty() && (name[0] == '>' || name[0] == '<')) {
        ProcessMessage message{name.substr(1), {}};
        for (const std::string& arg : args) message.args.push_back(messageValue(arg));
        if (message.name == "streamAsFile" && message.args.size() > 2) {
            const std::string answer = message.getString(2);
            const std::string& path = fuzz::inputFilePath("answer.bin");
            fuzz::writeInputFile(path, reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
            message.args[2] = path;
        }
        theMessages.push_back({name[0] == '>' ? ProcessSide::browser : ProcessSide::renderer, std::move(message)});
    } else {
        std::vector<JsValue> call;
        for (const std::string& arg : args) call.push_back(pageValue(arg));
        const BridgeOutcome outcome = MyV8Handler().Execute({name, call}, theBrowser);
        if (outcome.finish) (void)outcome.finish();
    }
    pump();
    return 0;
}
