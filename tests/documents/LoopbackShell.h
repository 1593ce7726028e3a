#pragma once

// The shell's own download path to the demo proof server, in process: the
// host slot, the main-thread task (run when the test pumps), the URL request
// and the exported streamAsFile, with the browser's fetch replaced by an HTTP
// client that asks the server the same request.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "documents/DownloadQueue.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"
#include "shell/UrlDownloads.h"
#include "shell/ViewerExports.h"
#include "support/DemoProofServer.h"
#include "ui/UiStartup.h"

namespace orvane::test {

class LoopbackShell {
public:
    test::DemoProofServer server{ORVANE_PROOF_SERVER};
    /// Every URL fetched, in order.
    std::vector<std::string> fetched;
    /// The requests whose URL this says yes to get no answer until
    /// answerHeld(): a download that does not come. Set before the fetches.
    std::function<bool(const std::string& url)> holds;

    LoopbackShell()
    {
        installUiArea();
        installDownloadQueue();
        theDownloadQueue().clear();
        theDownloadQueue().setSuspended(false);
        setMainThreadPoster([this](std::function<void()> task) {
            std::lock_guard lock(myMutex);
            myTasks.push_back(std::move(task));
        });
        // The shell fetches only while it has a browser.
        theFacade().setBrowser(std::make_shared<NoWindow>());
        installViewerExports();
        hostCallbacks().downloadRequest = postDownloadRequest;
        setUrlRequester([this](const std::string& url, std::function<void(UrlResource)> done) {
            if (holds && holds(url)) {
                std::lock_guard lock(myMutex);
                myHeld.emplace_back(url, std::move(done));
                return;
            }
            answer(url, done);
        });
    }
    ~LoopbackShell()
    {
        setUrlRequester({});
        hostCallbacks().downloadRequest = {};
        setNativeExports(nullptr);
        theFacade().releaseBrowser();
        setMainThreadPoster({});
        theDownloadQueue().clear();
    }
    LoopbackShell(const LoopbackShell&) = delete;
    LoopbackShell& operator=(const LoopbackShell&) = delete;

    bool started() const { return server.url.rfind("http://127.0.0.1:", 0) == 0; }

    /// Answers the held requests, as the main loop's turn would have.
    void answerHeld()
    {
        std::vector<std::pair<std::string, std::function<void(UrlResource)>>> held;
        {
            std::lock_guard lock(myMutex);
            held.swap(myHeld);
        }
        for (const auto& [url, done] : held) answer(url, done);
    }

    /// The main loop's turn: every posted task, those they post too.
    void pump()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(myMutex);
                if (myTasks.empty()) return;
                task = std::move(myTasks.front());
                myTasks.pop_front();
            }
            task();
        }
    }

private:
    void answer(const std::string& url, const std::function<void(UrlResource)>& done)
    {
        httplib::Client client(server.url);
        const auto answer = client.Get(url.substr(server.url.size()));
        UrlResource resource;
        resource.success = bool(answer);
        resource.netError = answer ? 0 : -102;
        if (answer) {
            resource.httpStatus = answer->status;
            resource.body = answer->body;
        }
        fetched.push_back(url);
        done(resource);
    }

    class NoWindow : public ShellBrowser {
    public:
        void loadUrl(const std::string&) override {}
        void executeJavaScript(const std::string&) override {}
        void showWindow(bool) override {}
        void clearBrowserCache() override {}
        void printFile(const std::string&) override {}
        std::optional<WindowPosition> windowPosition() override { return std::nullopt; }
    };

    std::mutex myMutex;
    std::deque<std::function<void()>> myTasks;
    std::vector<std::pair<std::string, std::function<void(UrlResource)>>> myHeld;
};

} // namespace orvane::test
