// A tile of the demo server's sample proof fetched by the real chromium, as
// the client fetches every server file: the downloader's request goes to the
// host, the browser loads the URL, the exported streamAsFile hands the file
// back to the downloader's cache.

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "DownloadFakes.h"
#include "foundation/Folders.h"
#include "shell/BrowserApp.h"
#include "shell/Facade.h"
#include "shell/ServerAddress.h"
#include "shell/UrlDownloads.h"
#include "shell/ViewerExports.h"
#include "support/DemoProofServer.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(SampleProofThroughChromium, aTileReachesTheDownloadersCache)
{
    test::DemoProofServer server(ORVANE_PROOF_SERVER);
    ASSERT_EQ(server.url.rfind("http://127.0.0.1:", 0), 0u) << "the demo server did not start";
    ASSERT_FALSE(findChromium().empty()) << "chromium is not installed";
    setApplicationFolder(test::freshDir("app").string());

    SimpleApp app;
    SimpleApp::Options options;
    options.startUrl = server.url + "/spa";
    options.headless = std::getenv("DISPLAY") == nullptr;
    const Result<void> started = app.OnContextInitialized(options);
    ASSERT_TRUE(started) << started.error().message;
    auto pumpUntil = [&app](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            app.host().doMessageLoopWork();
            if (done()) return true;
            std::this_thread::sleep_for(3ms);
        }
        return false;
    };
    ASSERT_TRUE(pumpUntil([&] { return app.host().mainFrameUrl(app.host().appWindow()) == options.startUrl; }));
    if (!theFacade().browser()) theFacade().setBrowser(app.browserFor(app.host().appWindow()));

    installDownloadQueue();
    installViewerExports();
    installUrlDownloads(app.host());
    hostCallbacks().downloadRequest = postDownloadRequest;
    auto downloader = std::make_shared<fileDownloader>();
    downloader->ownerType = "renderer";
    downloader->serverFolder = downloader->tileServerFolder = server.url + "/ProofServer/Images/32.tiles";
    downloader->localFolder = downloader->cacheFolder = test::freshDir("chromium-cache").string();
    const std::string tile = downloader->cacheFolder + "/TIF/L01_Q0_Y00256_X00512.tif";
    // A fetch that fails clears its mark and is asked again, as the next frame would.
    bool arrived = false;
    for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
        downloader->requestTile(tile);
        arrived = pumpUntil([&] { return downloader->requestedCount() == 0; }) && std::filesystem::exists(tile);
    }

    hostCallbacks().downloadRequest = {};
    uninstallUrlDownloads();
    setNativeExports(nullptr);
    app.shutdown();
    ASSERT_TRUE(arrived) << "the tile did not come";
    httplib::Client client(server.url);
    const auto direct = client.Get("/ProofServer/Images/32.tiles/TIF/L01_Q0_Y00256_X00512.tif");
    ASSERT_TRUE(direct);
    EXPECT_EQ(test::readFile(tile), direct->body);
    EXPECT_EQ(theDownloadQueue().size(), 0u);
}

} // namespace
} // namespace orvane
