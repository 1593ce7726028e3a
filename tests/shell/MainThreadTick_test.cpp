#include <gtest/gtest.h>

#include "ViewerFakes.h"
#include "shell/ViewerExports.h"

#include <filesystem>

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "session/SessionState.h"

namespace orvane {
namespace {

using test::FakeViewerSide;

class Tick : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        prepareViewerInstance(nullptr);
    }
    FakeViewerSide side;
};

TEST_F(Tick, aQueuedStartRunsOnceOnTheNextTickAndTheLastQueuedValuesWin)
{
    startDesktopViewer("https://a", 1, "<a/>", "p1", "v1");
    startDesktopViewer("https://b", 2, "<b/>", "p2", "v2");
    EXPECT_EQ(side.viewerStarts, 0) << "the export only records the start";
    EXPECT_EQ(mainLoopCallback(), &mainThreadCallback) << "queuing makes the loop run the tick";

    tick();
    EXPECT_EQ(side.viewerStarts, 1);
    EXPECT_EQ(side.lastStart, "Viewer|https://b|2|<b/>|p2|v2");
    tick();
    tick();
    EXPECT_EQ(side.viewerStarts, 1);
}

TEST_F(Tick, withoutACurrentInstanceTheExportQueuesNothing)
{
    resetViewerInstancesForTest();
    startDesktopViewer("https://a", 1, "", "", "");
    EXPECT_FALSE(pendingViewerStart().pendingStart);
    EXPECT_EQ(mainLoopCallback(), nullptr);
}

TEST_F(Tick, theViewerEndsOnTheThirdTickAfterItsLoopHasEnded)
{
    startDesktopViewer("https://a", 1, "", "", "");
    tick();
    ASSERT_EQ(side.viewers.size(), 1u);
    const ViewerInstancePtr viewer = getCurrentViewerInstance();
    ASSERT_TRUE(viewer->getViewer());
    setLastProofUpdate("abc");
    side.log.clear();

    clearPendingStartBlocks();
    tick();
    EXPECT_EQ(side.log, (test::CallLog{"closeProof"}));
    tick();
    EXPECT_TRUE(viewer->getViewer()) << "the second tick only moves on";
    tick();
    EXPECT_FALSE(viewer->getViewer());
    EXPECT_EQ(side.log, (test::CallLog{"closeProof", "releaseUI", "destroyView", "destroyCalibrator"}));
    EXPECT_EQ(lastProofUpdate(), "");
    const PendingViewerStart idle = pendingViewerStart();
    EXPECT_FALSE(idle.disconnectRequested || idle.disconnectedReady || idle.destroyRequested);
}

TEST_F(Tick, aStartQueuedDuringTheTeardownRunsInTheTickThatDestroysTheOldViewer)
{
    startDesktopViewer("https://a", 1, "", "", "");
    tick();
    clearPendingStartBlocks();
    startDesktopViewer("https://next", 9, "", "", "");
    tick();
    tick();
    EXPECT_EQ(side.viewerStarts, 1);
    tick();
    EXPECT_EQ(side.viewerStarts, 2);
    EXPECT_EQ(side.lastStart.substr(0, 20), "Viewer|https://next|");
    // The new viewer starts after the old one and its calibrator have gone.
    const auto destroyed = std::find(side.log.begin(), side.log.end(), "destroyCalibrator");
    const auto started = std::find(destroyed, side.log.end(), "startViewerThread");
    EXPECT_NE(started, side.log.end());
}

TEST_F(Tick, anInstanceWithoutAViewerLeavesTheTeardownFlagsAlone)
{
    clearPendingStartBlocks();
    tick();
    tick();
    EXPECT_TRUE(pendingViewerStart().disconnectRequested);
}

TEST_F(Tick, everyLayerMasterRunsItsActionsThenItsRedrawsInListOrder)
{
    const ViewerInstancePtr viewer = getCurrentViewerInstance();
    const auto view = std::make_shared<ShellView>();
    viewer->addImageView(view, "a", 0);
    viewer->addImageView(std::make_shared<ShellView>(), "b", 0);
    std::vector<std::string> steps;
    ToolkitServices toolkit;
    toolkit.inputManagerStep = [&side = side] { side.log.push_back("input"); };
    toolkit.toolkitEventsStep = [&side = side] { side.log.push_back("events"); };
    setToolkitServices(toolkit);
    side.log.clear();
    tick();
    EXPECT_EQ(side.log, (test::CallLog{"run:a", "run:b", "input", "events", "flush:a", "flush:b"}));
}

// From the viewer thread's start its layout's queue (a proof update that
// rewrites the record) waits for that thread; the floating widgets' masters
// still run on the main loop, and a start that failed gives the queue back.
TEST_F(Tick, theLayoutsQueueWaitsForTheViewerThreadFromItsStart)
{
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    const ShellLayerMasterRef layout = instance->addImageView(std::make_shared<ShellView>(), "layout", 0);
    (void)instance->addImageView(std::make_shared<ShellView>(), "widget", 0);
    instance->createViewer();
    ASSERT_FALSE(side.viewers.empty());
    side.viewers.back()->layoutMaster = layout;
    const auto runs = [&] {
        side.log.clear();
        tickImageViews();
        return side.log;
    };

    EXPECT_EQ(runs(), (test::CallLog{"run:layout", "run:widget"})) << "no viewer thread: the main loop's";
    ASSERT_TRUE(instance->claimOrHandStart({"https://a", 1, "<a/>", "", ""}));
    EXPECT_EQ(runs(), (test::CallLog{"run:widget"})) << "the viewer thread is starting";
    ASSERT_TRUE(instance->enterViewerThread());
    EXPECT_EQ(runs(), (test::CallLog{"run:widget"})) << "the viewer thread runs";
    (void)instance->endViewerThread();
    EXPECT_EQ(runs(), (test::CallLog{"run:layout", "run:widget"})) << "the thread has ended";
    ASSERT_TRUE(instance->claimOrHandStart({"https://b", 2, "<b/>", "", ""}));
    instance->viewerThreadNotStarted();
    EXPECT_EQ(runs(), (test::CallLog{"run:layout", "run:widget"})) << "a thread that never started";
}

TEST_F(Tick, theProofListRequestQuotesItsTextAndLogsItWithoutTheTicket)
{
    namespace fs = std::filesystem;
    const fs::path marker = fs::path(getProgramDataPath()) / "LOG.txt";
    test::writeFile(marker, "");
    checkLogSwitchFile();
    setCurrentSecurityTicket("T'9x-secret");
    std::vector<std::string> scripts;
    hostCallbacks().javaScript = [&scripts](const std::string& s) {
        scripts.push_back(s);
        return true;
    };
    requestShowProofList(true, "T'9x-secret");
    requestShowProofList(false, "a\\');alert(1)//\n");
    fs::remove(marker);
    checkLogSwitchFile();
    setCurrentSecurityTicket("");
    EXPECT_EQ(scripts, (std::vector<std::string>{"showProofList(1, 'T\\'9x-secret');",
                                                 "showProofList(0, 'a\\\\\\');alert(1)//\\n');"}));
    const std::string logged = test::readFile(fs::path(getLogFolder()) / "DBLOG.log");
    EXPECT_NE(logged.find("showProofList(1, '****');"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("9x-secret"), std::string::npos) << logged;
}

TEST_F(Tick, theProofListRequestAndTheDownloadHandOverUseTheHostSlots)
{
    requestShowProofList(true, "mine");   // no slot: nothing, and no crash
    std::vector<std::string> scripts;
    std::vector<std::string> downloads;
    hostCallbacks().javaScript = [&scripts](const std::string& s) {
        scripts.push_back(s);
        return true;
    };
    requestShowProofList(true, "mine");
    requestShowProofList(false, "all");
    EXPECT_EQ(scripts, (std::vector<std::string>{"showProofList(1, 'mine');", "showProofList(0, 'all');"}));

    struct Object : ShellDownloadObject {
        unsigned stamped = 0;
        std::string key() const override { return "k1"; }
        std::string url() const override { return "https://s/x.tif"; }
        std::string requesterKind() const override { return "renderer"; }
        std::shared_ptr<DownloadReceiver> lockDocument() override { return nullptr; }
        std::shared_ptr<DownloadReceiver> lockWidget() override { return nullptr; }
        std::shared_ptr<DownloadReceiver> lockDownloader() override { return nullptr; }
        void stamp(unsigned ms) override { stamped = ms + 1; }
    } object;
    EXPECT_FALSE(notifyDownloadToHost(object));
    EXPECT_EQ(object.stamped, 0u);
    hostCallbacks().downloadRequest = [&downloads](const std::string& key, const std::string& url) {
        downloads.push_back(key + " " + url);
    };
    EXPECT_TRUE(notifyDownloadToHost(object));
    EXPECT_EQ(downloads, (std::vector<std::string>{"k1 https://s/x.tif"}));
    EXPECT_NE(object.stamped, 0u);
}

} // namespace
} // namespace orvane
