// The viewer's start on a recording desktop window (no GL): the session
// record and the layout key from the request's address, the display the
// window goes on, the saved image positions against the proof, the images
// opened, the start-up clean-up; the viewer thread's pump on a real window;
// the action router and the top-level actions on the started viewer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "../documents/LayoutFakes.h"
#include "documents/ImageDocument.h"
#include "documents/ImageViews.h"
#include "foundation/Folders.h"
#include "foundation/LoopWake.h"
#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "session/SessionServices.h"
#include "session/ViewerParameters.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "support/DebugCapture.h"
#include "ui/UiStartup.h"
#include "ui/layers/CurrentMaster.h"
#include "ui/layers/LayerMaster.h"
#include "viewer/ActionRouter.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatures.h"
#include "viewer/ViewerLaunch.h"
#include "viewer/ViewerStartup.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// The record start() uses unless a test passes another: proof 5 with two images, whose proof image
// IDs are 101 and 102. Many expected values come from it: layoutProofId is 5, the list places are
// 0 for 101 and 1 for 102, and an unknown ID falls back to 101 because it stands first. Changing
// the order or the IDs here changes what those tests must expect.
const char* const kProof = "<viewerParameters><proof id='5' name='P'/><images>"
                           "<image imageID='1' proofImageID='101' name='a.tif' folderID='3' "
                           "imageLocation='http://srv/ProofServer/Images/31.tiles'/>"
                           "<image imageID='2' proofImageID='102' name='b.tif' folderID='3' pageNumber='2' "
                           "imageLocation='http://srv/ProofServer/Images/32.tiles'/>"
                           "</images></viewerParameters>";

/// Every feature handler and panel call, by name.
class RecordingFeatures : public ViewerFeaturesPort {
public:
    std::vector<std::string> calls;
    std::string takes; ///< the handler that answers true
    // Records the name first and then compares it, so a handler that declines is listed too. With
    // `takes` left empty no name matches, every handler answers false and the router goes through
    // the whole row.
    bool note(const std::string& handler)
    {
        calls.push_back(handler);
        return handler == takes;
    }
    bool printAction(const std::string&, const Args&) override { return note("print"); }
    bool emailAction(const std::string&, const Args&) override { return note("email"); }
    bool thumbnailAction(const std::string&, const Args&) override { return note("thumbnail"); }
    bool notesAction(const std::string&, const Args&) override { return note("notes"); }
    bool noteToolAction(const std::string&, const Args&) override { return note("noteTool"); }
    bool signoffAction(const std::string&, const Args&) override { return note("signoff"); }
    bool infoAction(const std::string&, const Args&) override { return note("info"); }
    bool measPanelAction(const std::string&, const Args&) override { return note("meas"); }
    bool fxPanelAction(const std::string&, const Args&) override { return note("fx"); }
    bool channelsPanelAction(const std::string&, const Args&) override { return note("channels"); }
    // The counter goes up last: a test that waits on another thread for proofsOpened to reach 2
    // then finds both thread IDs already in openedOn.
    void createFloatingBar(const std::string&) override
    {
        calls.push_back("createFloatingBar");
        openedOn.push_back(std::this_thread::get_id());
        ++proofsOpened;
    }
    /// The thread of each proof's set-up (it makes the floating bar once),
    /// and how many there were.
    std::vector<std::thread::id> openedOn;
    // Atomic because the test's thread polls it while the viewer thread opens a proof. The plain
    // lists beside it have no lock, so the threaded tests read them only after that thread has
    // stopped.
    std::atomic<int> proofsOpened{0};
    /// Stands for the calibrator's settings, which loading the managed
    /// displays' profiles changes: a measuring step's thread takes them
    /// before the frame turn.
    void loadManagedDisplayProfiles(bool, bool) override
    {
        std::lock_guard lock(calibratorSettings);
        calls.push_back("loadManagedDisplayProfiles");
    }
    std::mutex calibratorSettings;
    void updateFloatingBar() override { calls.push_back("updateFloatingBar"); }
    void restartImageSetup() override { calls.push_back("restartImageSetup"); }
};

class ViewerStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installUiArea();
        installViewerArea();
        windows.install(); // over the viewer's own desktop window
        // Image documents get no view: nothing here draws.
        previousViews = imageViewFactory();
        // The factory is shared by the whole process, so the previous one is kept and TearDown
        // puts it back. A null view means an image document opens without anything to draw on.
        setImageViewFactory([](const ViewerInstancePtr&) { return std::shared_ptr<ImageDocumentView>(); });
        resetPendingViewerStartForTest();
        // The settings file must be on disk before any start, since the start reads it. Tests that
        // need other displays write it again before they call start().
        writeSettings({0}, true);
        instance = createViewerInstance("Viewer");
        // The script may arrive from the viewer thread, so the list is filled under pageMutex. The
        // callback holds `this`; TearDown replaces it before the fixture goes.
        hostCallbacks().javaScript = [this](const std::string& script) {
            std::lock_guard lock(pageMutex);
            page.push_back(script);
            return true;
        };
    }
    void TearDown() override
    {
        hostCallbacks().javaScript = {};
        // Only a weak reference leaves the block below, so after releaseViewer() any strong
        // reference still around shows up as a viewer that has not expired. With no viewer in the
        // instance the pointer stays empty, which counts as expired, and the check passes.
        std::weak_ptr<qvlViewer> gone;
        if (const auto viewer = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer())) {
            gone = viewer;
            viewer->releaseUI();
            viewer->destroyView();
        }
        instance->releaseViewer();
        EXPECT_TRUE(gone.expired()) << "the viewer goes with its instance's reference";
        removeViewerInstanceByName("Viewer");
        setImageViewFactory(previousViews);
        setViewerPumpSleep({});
        resetPendingViewerStartForTest();
    }

    /// The settings file the start reads, with these displays and mode.
    static void writeSettings(std::vector<int> displays, bool floating)
    {
        // Loads before it saves, so only the displays and the window mode change and the other
        // settings keep what the file already had.
        viewerConfig config;
        config.load(false, false);
        config.displays = std::move(displays);
        config.floating = floating;
        config.save(false, false);
    }

    // Runs both halves of a start on the calling thread, without a viewer thread: the record is
    // made from the address and the XML, then the viewer is launched on it. `record` is
    // overwritten on each call and always belongs to the latest start. The feature part is added
    // after the launch, so the calls of a viewer's first launch are not recorded; a test that
    // wants to see them launches the record a second time.
    std::shared_ptr<qvlViewer> start(const std::string& url, int selected, const std::string& xml = kProof)
    {
        record = startViewerCommon(instance, url, selected, xml, "", "");
        EXPECT_TRUE(launchViewer(record));
        auto viewer = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer());
        if (viewer) viewer->addFeaturePart({features, nullptr});
        return viewer;
    }

    // Returns a copy made under the lock, so the caller can compare it while another thread may
    // still add scripts.
    std::vector<std::string> pageCalls()
    {
        std::lock_guard lock(pageMutex);
        return page;
    }

    ImageViewFactory previousViews;
    std::vector<std::string> windowCalls;
    // Declared after windowCalls because it is given that list's address: members are built in
    // this order and destroyed in the reverse one, so the list is there for the recorder's whole
    // life.
    test::RecordingWindows windows{&windowCalls};
    // Two displays side by side, index 0 starting at x = 0 and index 1 at x = 1920. So {0, 1} in
    // the settings names both, and an index such as 5 names a display that is not there.
    test::FakeDisplays displays{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    ViewerInstancePtr instance;
    std::shared_ptr<ViewerParameters> record;
    std::shared_ptr<RecordingFeatures> features = std::make_shared<RecordingFeatures>();
    std::mutex pageMutex;
    std::vector<std::string> page;
};

TEST_F(ViewerStartTest, aProofLoadsTheManagedProfilesOnceItIsOpenAndOutsideTheFrameTurn)
{
    // A measuring step: the calibrator's side first, then the patch's frame.
    std::thread measuring([this] {
        // This thread takes the settings lock and then the frame turn, and it is joined before the
        // start, so the test itself can never deadlock. Having seen this order once is enough for
        // ThreadSanitizer to object if the launch later takes the two the other way round. Without
        // the sanitizer only the order of the recorded calls is checked.
        std::lock_guard settings(features->calibratorSettings);
        const platform::GLFrameTurn turn;
    });
    measuring.join();

    const auto viewer = start("http://srv/ProofServer", -1);
    ASSERT_TRUE(viewer);
    features->calls.clear();
    // The proof opened again reaches the part; ThreadSanitizer reports a
    // lock-order inversion when the profiles load inside the turn.
    EXPECT_TRUE(launchViewer(record));
    // An empty list has no last element to read, so this check has to stop the test before back()
    // is called.
    ASSERT_FALSE(features->calls.empty());
    EXPECT_EQ(features->calls.back(), "loadManagedDisplayProfiles");
    EXPECT_EQ(std::count(features->calls.begin(), features->calls.end(), "loadManagedDisplayProfiles"), 1);
    EXPECT_EQ(std::count(features->calls.begin(), features->calls.end(), "createFloatingBar"), 1)
        << "the proof was not opened before its profiles";
}

TEST_F(ViewerStartTest, theAddressGivesTheLayoutKeyAndTheCacheFolderOfItsHostAndPort)
{
    const struct {
        const char* url;
        const char* key;
        const char* cache;
    } cases[] = {
        {"https://host:8080/p", "host:8080/p", "host_8080/"},
        {"abc", "abc", "abc/"},
        {"http://127.0.0.1:4711/ProofServer", "127.0.0.1:4711/ProofServer", "127.0.0.1_4711/"},
    };
    // The instance is not released between the rows, so each later row also checks that a new
    // start replaces the key and the folder left by the one before it.
    for (const auto& c : cases) {
        const auto viewer = start(c.url, 101);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->config.layoutServerKey, c.key) << c.url;
        EXPECT_EQ(viewer->config.layoutProofId, 5);
        EXPECT_EQ(record->tempFolder, getTempFolder(c.cache)) << c.url;
        EXPECT_EQ(record->startProofImageID, 101);
        EXPECT_EQ(viewer->sharedParameters(), record) << "the viewer keeps the record";
    }
    // A session that cannot be read starts with an empty record, and an
    // address without a host gives none: no cache folder, so the clean-up
    // and cache clearing delete nothing.
    auto viewer = start("https://host:8080/p", 101, "");
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(record->tempFolder.empty());
    EXPECT_TRUE(record->images.empty());
    // Here the record is the readable default one, so the empty folder can only come from the
    // address. In the start above it was the other way round, a good address with an unreadable
    // session.
    viewer = start("", 101);
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(record->tempFolder.empty());
}

TEST_F(ViewerStartTest, twoDisplaysGiveOneWindowOverBothAndAVanishedIndexResetsToTheFirst)
{
    // With both displays chosen the window is placed with -1 in place of a display index, where a
    // single display is placed with its own index, as in the second half of this test.
    writeSettings({0, 1}, false);
    auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    EXPECT_NE(std::find(windowCalls.begin(), windowCalls.end(), "setOnDisplay -1"), windowCalls.end());
    // The first viewer is taken down completely so that the second start has to read the new
    // settings. The recorded window calls are emptied too, or a call from the first start could
    // satisfy the search at the end.
    viewer->releaseUI();
    viewer->destroyView();
    instance->releaseViewer();

    windowCalls.clear();
    writeSettings({5}, false);
    viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->currentDisplayIndex, 0);
    EXPECT_EQ(viewer->config.displays, std::vector<int>{0});
    EXPECT_NE(std::find(windowCalls.begin(), windowCalls.end(), "setOnDisplay 0"), windowCalls.end());
}

TEST_F(ViewerStartTest, savedPositionsOfDeletedImagesAreDroppedAndTheOthersKeepTheirCells)
{
    {
        viewerConfig config;
        config.load(false, false);
        // The key and the proof ID must be the ones the start works out for itself,
        // "srv/ProofServer" from the address and 5 from the record. With any other pair the saved
        // layout would not be found and the test would check nothing.
        config.layoutServerKey = "srv/ProofServer";
        config.layoutProofId = 5;
        // The entry for 999 matches no image in the record and is the one to be dropped. Its cell
        // 1 then stays empty: 102 keeps cell 2 and does not move up.
        const struct {
            int id, cell;
            const char* url;
        } saved[] = {{101, 0, "http://srv/ProofServer/Images/31.tiles/clone/9"},
                     {999, 1, "http://srv/ProofServer/Images/99.tiles"},
                     {102, 2, "http://srv/ProofServer/Images/32.tiles"}};
        for (const auto& s : saved) {
            auto entry = newImagePosition();
            entry->proofImageID = s.id;
            entry->indexInLayout = s.cell;
            // A place the two-image proof does not have, so the 0 and 1 expected below can only
            // have been worked out again during the start and not carried over from the file.
            entry->indexInList = 7;
            entry->url = s.url;
            config.setImagePosition(std::move(entry));
        }
        config.writeLayout();
    }
    test::DebugCapture debug;
    const auto viewer = start("http://srv/ProofServer", -1);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(debug.count("No, it does not exists"), 1);
    ASSERT_EQ(viewer->config.imagePositions.size(), 2u) << "-1 keeps the saved positions";
    std::map<int, int> cells, lists;
    for (const auto& entry : viewer->config.imagePositions) {
        cells[entry->proofImageID] = entry->indexInLayout;
        lists[entry->proofImageID] = entry->indexInList;
    }
    EXPECT_EQ(cells, (std::map<int, int>{{101, 0}, {102, 2}}));
    EXPECT_EQ(lists, (std::map<int, int>{{101, 0}, {102, 1}})) << "their places in the proof now";
    // Both are opened, the clone's address cut before "/clone/".
    ASSERT_EQ(viewer->imageCount(), 2);
    // Entries may be null and are skipped; the count checked above is what proves that two images
    // were opened.
    for (const auto& image : viewer->imagesSnapshot()) {
        if (image) {
            EXPECT_EQ(image->serverFolder.find("/clone/"), std::string::npos) << image->serverFolder;
        }
    }
    // findImageById takes the ID the viewer gives out at opening, starting at 0, which is not the
    // proof image ID: here 0 stands for the first image opened, not for 101.
    EXPECT_EQ(viewer->getSelected(), viewer->findImageById(0)) << "the first opened is selected";
}

TEST_F(ViewerStartTest, aSelectedImageDropsTheSavedPositionsAndOpensAlone)
{
    {
        viewerConfig config;
        config.load(false, false);
        config.layoutServerKey = "srv/ProofServer";
        config.layoutProofId = 5;
        // The saved entry is for 101, which the proof does have. If the list is empty after the
        // start, that is because an image was selected and not because the entry was out of date.
        auto entry = newImagePosition();
        entry->proofImageID = 101;
        entry->indexInLayout = 0;
        config.setImagePosition(std::move(entry));
        config.writeLayout();
    }
    const auto viewer = start("http://srv/ProofServer", 102);
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->config.imagePositions.empty());
    ASSERT_EQ(viewer->imageCount(), 1);
    EXPECT_EQ(viewer->getSelected()->proofImageId, 102);
    EXPECT_TRUE(viewer->scrollThumbnailsToSelection);
    EXPECT_TRUE(restoreLayoutPositions);

    // An id the proof lacks opens its first image.
    const auto other = start("http://srv/ProofServer", 4242);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->getSelected());
    EXPECT_EQ(other->getSelected()->proofImageId, 101);
}

TEST_F(ViewerStartTest, theCleanUpRemovesTheSpotsFolderAndTheSubstrateManifestsOnly)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    const fs::path cache = record->tempFolder;
    // The files are planted after the start because the start does this clean-up itself; the
    // method is then called directly. The nested folder under Spots makes sure the removal goes
    // all the way down. Each stream is a temporary that closes at the end of its statement, so the
    // files are complete on disk before the clean-up runs.
    fs::create_directories(cache / "Spots" / "inner");
    std::ofstream(cache / "Spots" / "inner" / "x.cie") << "x";
    // 0 and 9 are the two ends of the range that is cleaned, and 10 below is the first number past
    // it. The paper.tif beside each manifest shows that the folder itself is left in place.
    for (const char* i : {"0", "9"}) {
        fs::create_directories(cache / "substrates" / i);
        std::ofstream(cache / "substrates" / i / "manifest.xml") << "<m/>";
        std::ofstream(cache / "substrates" / i / "paper.tif") << "tif";
    }
    fs::create_directories(cache / "substrates" / "10");
    std::ofstream(cache / "substrates" / "10" / "manifest.xml") << "<m/>";
    viewer->deleteSomeCachedFilesAtStartup();
    EXPECT_FALSE(fs::exists(cache / "Spots"));
    EXPECT_FALSE(fs::exists(cache / "substrates" / "0" / "manifest.xml"));
    EXPECT_FALSE(fs::exists(cache / "substrates" / "9" / "manifest.xml"));
    EXPECT_TRUE(fs::exists(cache / "substrates" / "9" / "paper.tif"));
    EXPECT_TRUE(fs::exists(cache / "substrates" / "10" / "manifest.xml")) << "only 0 to 9";
}

// ---- the viewer thread ------------------------------------------------------------

class PumpTest : public ViewerStartTest {
protected:
    void SetUp() override
    {
        ViewerStartTest::SetUp();
        viewer = start("http://srv/ProofServer", 101);
        ASSERT_TRUE(viewer && !windows.made.empty());
        window = platform::createWindow(platform::WindowStyle{}, 0, 0, 0, 64, 64);
        ASSERT_NE(window, 0u) << "no X display";
        // Keeps every message the pump dispatches. In these tests the pump runs on the test's own
        // thread, so the list needs no lock; fixtures and tests that pump on another thread put
        // their own procedure here first.
        platform::setWindowProcedure(window, [this](platform::WindowHandle, unsigned message, std::uintptr_t,
                                                    std::intptr_t) -> std::intptr_t {
            dispatched.push_back(message);
            return 0;
        });
        // The recording window has no real handle, so it is lent the X window's. The viewer then
        // reports that handle as its own, and messages posted to the window reach the pump through
        // the real queue.
        windows.made.front()->handle = window;
        ASSERT_EQ(viewer->desktopWindowHandle(), window);
    }
    // The window goes first because its procedure refers to this fixture. The fixture's own viewer
    // reference has to go before the base class runs, since the base checks that the instance held
    // the last one.
    void TearDown() override
    {
        if (window) platform::destroyWindow(window);
        viewer.reset();
        ViewerStartTest::TearDown();
    }
    std::shared_ptr<qvlViewer> viewer;
    platform::WindowHandle window = 0;
    std::vector<unsigned> dispatched;
};

TEST_F(PumpTest, aQuitForTheWindowEndsThePumpAndThePageIsToldOnce)
{
    // The timer message is queued ahead of the quit and must still be dispatched; the quit itself
    // never reaches the window procedure. That is why exactly one message is expected, with a
    // single sleep of 3 ms over the whole run.
    ASSERT_TRUE(platform::postWindowMessage(window, platform::kMessageTimer));
    ASSERT_TRUE(platform::postQuitMessage(window));
    std::vector<int> sleeps;
    setViewerPumpSleep([&](int ms) { sleeps.push_back(ms); });
    // Runs the pump on the test's own thread and returns only once it has ended, so each test has
    // to arrange an end before this call: a quit in the queue, a busy instance, or a sleep
    // callback that makes it busy.
    runViewerThread(record);
    EXPECT_EQ(dispatched, std::vector<unsigned>{platform::kMessageTimer}) << "the message before the quit";
    EXPECT_EQ(sleeps, std::vector<int>{3});
    EXPECT_EQ(pageCalls(), std::vector<std::string>{"window.quitBrowserAppIfSession()"});
    EXPECT_TRUE(pendingViewerStart().disconnectRequested) << "the teardown is asked for";
    EXPECT_FALSE(instance->isBusy());
}

TEST_F(PumpTest, anIdlePassTakesNoMessageAndSleeps3Milliseconds)
{
    std::vector<int> sleeps;
    // The instance turns busy during the first pass's sleep: the loop ends there.
    setViewerPumpSleep([&](int ms) {
        sleeps.push_back(ms);
        instance->setBusy(true);
    });
    runViewerThread(record);
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(sleeps, std::vector<int>{3});
    EXPECT_EQ(pageCalls(), std::vector<std::string>{"window.quitBrowserAppIfSession()"});
}

TEST_F(PumpTest, aTerminateBeforeTheLoopBeganEndsTheViewerWithoutALoop)
{
    // The busy flag is what the loop looks at to know it should end. Set before the thread
    // function runs, it leaves no pass to make, yet the teardown request and the page's message
    // must still come as they do after a normal loop.
    instance->setBusy(true);
    std::vector<int> sleeps;
    setViewerPumpSleep([&](int ms) { sleeps.push_back(ms); });
    runViewerThread(record);
    EXPECT_TRUE(sleeps.empty()) << "no pass";
    EXPECT_TRUE(dispatched.empty());
    EXPECT_TRUE(pendingViewerStart().disconnectRequested) << "the viewer is taken down as asked";
    EXPECT_EQ(pageCalls(), std::vector<std::string>{"window.quitBrowserAppIfSession()"});
    instance->setBusy(false);
}

TEST_F(PumpTest, aViewerThreadWhoseViewerHasGoneAsksForNoTeardown)
{
    // Its viewer already gone, the thread asks for no teardown: nobody would
    // answer it, and every later start would wait for it.
    viewer->releaseUI();
    viewer->destroyView();
    instance->releaseViewer();
    runViewerThread(record);
    EXPECT_FALSE(pendingViewerStart().disconnectRequested);
    storePendingStart("http://srv/ProofServer", 101, kProof, "", "");
    setCurrentViewerInstance(instance);
    bool started = false;
    ViewerServices services = viewerServices();
    const ViewerServices saved = services;
    services.startViewerThread = [&](const ViewerInstancePtr&, const std::string&, int, const std::string&,
                                     const std::string&, const std::string&, void*, bool) { started = true; };
    setViewerServices(services);
    startPendingViewer();
    setViewerServices(saved);
    setCurrentViewerInstance(nullptr);
    EXPECT_TRUE(started) << "the next start was held back";
}

// A message the loop dispatches and the loop's own pass build lists (a
// set-up step, a panel's refresh) outside the router's dispatch: they act on
// the thread's current master, which is the layout's for the whole loop.
TEST_F(PumpTest, theLoopsMessagesAndPassesActOnTheLayoutsMasterAndLeaveNoneBehind)
{
    const qvlLayerMaster* master = viewer->layerMaster.get();
    ASSERT_TRUE(master);
    std::vector<const qvlLayerMaster*> current;
    // Starts as the layout's master and not as null, so a null at the end proves that the thread
    // looked after its loop and found nothing current.
    const qvlLayerMaster* left = master;
    platform::setWindowProcedure(window, [&](platform::WindowHandle, unsigned, std::uintptr_t, std::intptr_t) {
        current.push_back(currentLayerMaster().get());
        return std::intptr_t(0);
    });
    setViewerPumpSleep([&](int) {
        current.push_back(currentLayerMaster().get());
        instance->setBusy(true);
    });
    // A single timer message gives the first entry, seen in the window procedure, and the sleep of
    // the pass gives the second before it ends the loop. Both are written on the other thread and
    // read after the join, so the list needs no lock.
    ASSERT_TRUE(platform::postWindowMessage(window, platform::kMessageTimer));
    std::thread thread([&] {
        runViewerThread(record);
        left = currentLayerMaster().get();
    });
    thread.join();
    instance->setBusy(false);
    // The procedure and the sleep callback used above refer to locals of this test. They are
    // replaced before those locals go, because the window and the pump setting live on into
    // TearDown.
    platform::setWindowProcedure(window, [](platform::WindowHandle, unsigned, std::uintptr_t, std::intptr_t) {
        return std::intptr_t(0);
    });
    setViewerPumpSleep({});
    EXPECT_EQ(current, (std::vector<const qvlLayerMaster*>{master, master})) << "the message, the pass";
    EXPECT_EQ(left, nullptr) << "the thread keeps no master once its loop has ended";
}

TEST_F(PumpTest, waitingForRenderIdleReturnsOnlyOnceTheLoopHasLeft)
{
    std::atomic<bool> looping{false};
    // This callback never ends the loop, so the return of waitForRenderIdle() shows that the call
    // made the loop leave. Waiting for `looping` first matters: asked any earlier, the thread
    // could end without a loop, which is the case of another test.
    setViewerPumpSleep([&](int) {
        looping = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::thread thread([this] { runViewerThread(record); });
    while (!looping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    instance->waitForRenderIdle();
    // Read before the join on purpose: the request must already be there when the wait returns.
    // The page's script is checked only after the join, when the thread has finished everything.
    EXPECT_TRUE(pendingViewerStart().disconnectRequested) << "asked for before the render lock went";
    thread.join();
    EXPECT_EQ(pageCalls(), std::vector<std::string>{"window.quitBrowserAppIfSession()"});
}

// ---- one viewer thread; the main loop never waits for it -------------------------

/// The threads of the process now.
int processThreads()
{
    int threads = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++threads;
    return threads;
}

/// The pump's viewer started as the page starts it, with its thread; the
/// test's thread is the main loop. A timer message holds the viewer thread
/// in the window procedure until `letGo` says so (3 s at most: then
/// `waitedOut`). The threads that pump or handle a message are noted, and
/// what they do while `tearingDown` is counted.
class ViewerThreadTest : public PumpTest {
protected:
    void SetUp() override
    {
        PumpTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the set-up would go on with a viewer or a window that was never made.
        if (HasFatalFailure()) return;
        markMainLoopThread();
        setCurrentViewerInstance(instance);
        // Replaces the base fixture's procedure, whose list has no lock, because from here on
        // messages are handled on the viewer thread. The thread is noted before the hold, so its
        // ID is already known when a test sees `held`.
        platform::setWindowProcedure(window, [this](platform::WindowHandle, unsigned message, std::uintptr_t,
                                                    std::intptr_t) -> std::intptr_t {
            if (tearingDown) ++drawnInTeardown;
            noteViewerThread();
            if (message == platform::kMessageTimer) holdTheMessage();
            return 0;
        });
        setViewerPumpSleep([this](int) {
            if (tearingDown) ++drawnInTeardown;
            noteViewerThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // The hold is released first, or the wait for the viewer thread could last up to the 3 seconds
    // of a held message. Once the wait returns, no pass or message uses the fixture any more and
    // the base can take it apart.
    void TearDown() override
    {
        stopHolding = true;
        instance->waitForRenderIdle();
        setCurrentViewerInstance(nullptr);
        PumpTest::TearDown();
    }

    // Unlike start(), this takes the threaded way: the first call opens the proof on the calling
    // thread and starts the pump, and a call made while that pump runs hands the proof over to it.
    void startAsThePageDoes(int proofImageID)
    {
        startViewerThread(instance, "http://srv/ProofServer", proofImageID, kProof, "", "");
    }
    void noteViewerThread()
    {
        std::lock_guard lock(pumpMutex);
        pumpThreads.insert(std::this_thread::get_id());
    }
    // Compares the viewer's record before and after the hold, which shows whether another proof
    // was swapped in while the message was being handled. The record is read before `held` is
    // raised, so a test that sees the flag and asks for a second proof cannot get in ahead of the
    // first reading. letGo is asked once more after the loop, so a release that comes just at the
    // deadline does not count as waited out.
    void holdTheMessage()
    {
        if (const std::shared_ptr<qvlViewer> shown = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer()))
            recordInMessage = shown->sharedParameters();
        held = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!stopHolding && !(letGo && letGo()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!stopHolding && !(letGo && letGo())) waitedOut = true;
        if (const std::shared_ptr<qvlViewer> shown = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer()))
            sameRecordThrough = shown->sharedParameters() == recordInMessage;
    }
    template <class Done>
    static bool waitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(10))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    /// The main loop's passes until `done` (10 s at most).
    template <class Done>
    static bool passUntil(Done done)
    {
        return waitFor([&] {
            (void)mainThreadCallback();
            return done();
        });
    }
    /// The proof the instance's viewer opened last, as its record says (-1
    /// without one). The record is the viewer thread's while it runs: read
    /// here, on the main loop, only once that thread has given it back.
    int openedProofImage()
    {
        if (instance->viewerThreadRunning()) return -1;
        const auto shown = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer());
        const ViewerParameters* record = shown ? shown->proofParameters() : nullptr;
        return record ? record->startProofImageID : -1;
    }

    // Read on the viewer thread without a lock, so a test sets it before it starts that thread and
    // does not change it while the thread runs.
    std::function<bool()> letGo;
    std::atomic<bool> held{false}, stopHolding{false}, waitedOut{false}, tearingDown{false};
    std::atomic<bool> sameRecordThrough{true};
    std::shared_ptr<ViewerParameters> recordInMessage;
    std::atomic<int> drawnInTeardown{0};
    std::mutex pumpMutex;
    std::set<std::thread::id> pumpThreads;
};

TEST_F(ViewerThreadTest, aProofOpenedInTheRunningViewerIsSetUpOnItsThreadAndTheMainLoopNeverWaits)
{
    std::atomic<bool> secondAsked{false};
    letGo = [&] { return secondAsked.load(); };
    startAsThePageDoes(101);
    ASSERT_TRUE(platform::postWindowMessage(window, platform::kMessageTimer));
    ASSERT_TRUE(waitFor([&] { return held.load(); })) << "the viewer thread did not pump";

    // The page opens another proof while the viewer thread is in a message,
    // as it is in a frame.
    const int threads = processThreads();
    const auto asked = std::chrono::steady_clock::now();
    startAsThePageDoes(102);
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(processThreads(), threads) << "a second viewer thread";
    // Set only after the time has been taken. Until then the viewer thread stays in its message
    // for up to 3 seconds, so a start that waited for it would take about that long and go well
    // past the 1000 ms allowed.
    secondAsked = true;
    EXPECT_LT(waited, std::chrono::milliseconds(1000)) << "the main loop waited for the viewer thread";

    // The viewer thread opens it once its message is done, and shows it.
    EXPECT_TRUE(waitFor([&] { return features->proofsOpened == 2; })) << "the second proof was not opened";
    // Ends the viewer thread before the record and the lists are looked at. openedProofImage()
    // would answer -1 while it still runs.
    instance->waitForRenderIdle();
    EXPECT_FALSE(waitedOut) << "the message waited for the main loop";
    EXPECT_TRUE(sameRecordThrough) << "the second proof replaced the first in the middle of a message";
    EXPECT_EQ(openedProofImage(), 102);
    ASSERT_TRUE(viewer->getSelected());
    EXPECT_EQ(viewer->getSelected()->proofImageId, 102);
    std::lock_guard lock(pumpMutex);
    ASSERT_EQ(pumpThreads.size(), 1u) << "threads that pumped the viewer";
    ASSERT_EQ(features->openedOn.size(), 2u);
    EXPECT_EQ(features->openedOn[0], std::this_thread::get_id()) << "the first start is the main loop's";
    EXPECT_EQ(features->openedOn[1], *pumpThreads.begin()) << "the second proof was not set up on the viewer thread";
}

TEST_F(ViewerThreadTest, aTerminateWithAStartHandedOverTakesTheViewerDownFirstAndEveryStartComesAfter)
{
    // The viewer thread is in a message until the page's terminate.
    letGo = [this] { return instance->isBusy(); };
    startAsThePageDoes(101);
    ASSERT_TRUE(platform::postWindowMessage(window, platform::kMessageTimer));
    ASSERT_TRUE(waitFor([&] { return held.load(); })) << "the viewer thread did not pump";
    startAsThePageDoes(102);
    instance->waitForRenderIdle();
    EXPECT_TRUE(pendingViewerStart().disconnectRequested) << "the teardown is asked for";

    // The main loop's passes take the viewer down while nothing draws; the
    // start the ending viewer could not open comes after, in a viewer of its own.
    tearingDown = true;
    // Both halves are needed: the instance must hold a viewer other than the first, and that
    // viewer must have opened 102. The fixture still holds the old viewer, so a new one cannot
    // turn up at the same address and be taken for it.
    const bool reopened = passUntil([&] { return instance->getViewer() != viewer && openedProofImage() == 102; });
    tearingDown = false;
    EXPECT_TRUE(reopened) << "the start handed to the ending viewer was dropped";
    EXPECT_EQ(drawnInTeardown, 0) << "passes and messages of a viewer thread during the teardown";

    // That viewer has no window to pump and ends at once; once it is down, a
    // later open works.
    instance->waitForRenderIdle();
    ASSERT_TRUE(passUntil([&] { return !instance->getViewer(); })) << "the second viewer was not taken down";
    // This start is only queued. It is opened by the main loop passes that follow, and those run
    // inside passUntil.
    queueDesktopViewerStart("http://srv/ProofServer", 101, kProof, "", "");
    EXPECT_TRUE(passUntil([&] { return openedProofImage() == 101; })) << "a later open was dropped";
    instance->waitForRenderIdle();
    EXPECT_TRUE(passUntil([&] { return !instance->getViewer(); }));
}

// The page's next row comes right after the start, before the new thread's
// loop has begun: it is the viewer thread's already, and an early end gives
// the layout and the record back to the main loop.
TEST_F(ViewerThreadTest, theRowRightAfterAStartIsTheViewerThreadsAndAnEarlyEndGivesItBack)
{
    for (const bool endsEarly : {false, true}) {
        SCOPED_TRACE(endsEarly ? "a terminate before the loop" : "a running loop");
        // A default thread ID stands for no thread, so an unchanged value means that the row has
        // not run yet.
        std::atomic<std::thread::id> ranOn{};
        startAsThePageDoes(101);
        const auto shown = std::dynamic_pointer_cast<qvlViewer>(instance->getViewer());
        ASSERT_TRUE(shown && shown->layerMaster);
        // Kept by a pointer of its own, so the owner can be asked after the thread has ended
        // whatever has become of the viewer by then.
        const std::shared_ptr<const ThreadOwner> layout = shown->layerMaster->uiOwner();
        if (endsEarly) instance->setBusy(true);
        instance->onViewerUIThread([&](ShellViewer&) { ranOn = std::this_thread::get_id(); });
        // A thread that ended early may have given the master back already:
        // the row then runs here, with no frame beside it.
        if (!endsEarly) {
            EXPECT_EQ(ranOn.load(), std::thread::id()) << "the row ran on the main loop beside the viewer's start";
            ASSERT_TRUE(waitFor([&] {
                std::lock_guard lock(pumpMutex);
                return !pumpThreads.empty();
            })) << "the viewer thread did not pump";
            std::lock_guard lock(pumpMutex);
            EXPECT_EQ(instance->recordOwner().thread(), *pumpThreads.begin());
            EXPECT_EQ(layout->thread(), *pumpThreads.begin());
        }
        // Ends the loop of the first round; in the second round the flag is already set. It is
        // cleared again after the wait so that the next start does not find a busy instance and
        // end at once.
        instance->setBusy(true);
        instance->waitForRenderIdle();
        instance->setBusy(false);
        // No thread as the owner means the main loop may use the record and the layout again. Both
        // rounds have to end this way, whether or not a loop ever ran.
        EXPECT_EQ(instance->recordOwner().thread(), std::thread::id()) << "the record stays with an ended thread";
        EXPECT_EQ(layout->thread(), std::thread::id()) << "the layout stays with an ended thread";
        ASSERT_TRUE(passUntil([&] { return !instance->getViewer(); })) << "the viewer was not taken down";
        std::lock_guard lock(pumpMutex);
        // The next round must not find this round's thread in the set, because the checks above
        // take its first entry as the thread that pumps now.
        pumpThreads.clear();
    }
}

// ---- the action router -------------------------------------------------------------

// A page row or a widget's action looks the viewer's UI thread up from its
// own thread while the main loop starts the viewer, which gives the layout
// its master.
TEST_F(ViewerStartTest, theViewersUIThreadIsLookedUpFromAnyThreadWhileTheStartMakesTheLayoutsMaster)
{
    // The viewer is made before the other thread starts, so the lookups have a viewer to ask while
    // it does not have its layout master yet. The start below then supplies the master in the
    // middle of them.
    ASSERT_TRUE(instance->createViewer());
    std::atomic<bool> started{false};
    std::atomic<int> asked{0};
    std::thread page([&] {
        // The rows do nothing; only the lookup of the thread matters. The loop goes on until the
        // start is over and makes at least two lookups, and the wait below holds the start back
        // until the first has been made, so the two overlap.
        for (; !started || asked < 2; ++asked) instance->onViewerUIThread([](ShellViewer&) {});
    });
    while (asked == 0) std::this_thread::yield();
    const auto viewer = start("http://srv/ProofServer", 101);
    started = true;
    page.join();
    ASSERT_TRUE(viewer);
    const ShellLayerMasterRef master = viewer->layoutLayerMaster();
    ASSERT_TRUE(master);
    EXPECT_EQ(master->name, "viewerLayoutContainer");
}

/// The layout side of the started viewer, counting redraw requests.
class CountingLayout : public ViewerLayoutPort {
public:
    int redraws = 0;
    void setNeedsDisplay() override { ++redraws; }
};

TEST_F(ViewerStartTest, theRouterOffersAnActionToTheHandlersInTheirOrderUntilOneTakesIt)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    const std::vector<std::string> order = {"print",   "email", "thumbnail", "notes", "noteTool",
                                            "signoff", "info",  "meas",      "fx",    "channels"};
    // `takes` is still empty, so all ten handlers decline and the complete order is recorded.
    viewerActionRouter(viewer, "nobodysAction(1,2)", 0, 0);
    EXPECT_EQ(features->calls, order) << "asked in order; consumed silently when none takes it";

    features->calls.clear();
    features->takes = "signoff";
    viewerActionRouter(viewer, "nobodysAction()", 0, 0);
    // "signoff" is the sixth name, so the first six are expected and "info" must not be asked.
    EXPECT_EQ(features->calls, std::vector<std::string>(order.begin(), order.begin() + 6)) << "the first true ends it";

    // Taken earlier: a list widget's action and a top-level one reach no handler.
    features->calls.clear();
    viewerActionRouter(viewer, "clearLocalSortedList(group,list)", 0, 0);
    viewerActionRouter(viewer, "minimizeViewer()", 0, 0);
    EXPECT_TRUE(features->calls.empty());
    EXPECT_TRUE(viewer->minimized);
}

TEST_F(ViewerStartTest, viewerWideActionsWithAndWithoutParenthesesAndTheirMissingArguments)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    auto layout = std::make_shared<CountingLayout>();
    viewer->setLayoutPort(layout);
    viewerActionRouter(viewer, "setNeedsDisplay()", 0, 0);
    // The bare name must be taken as the same action with no arguments, so the two calls together
    // give two redraws.
    viewerActionRouter(viewer, "setNeedsDisplay", 0, 0);
    EXPECT_EQ(layout->redraws, 2);
    EXPECT_TRUE(features->calls.empty());

    viewerActionRouter(viewer, "stopEverything()", 0, 0);
    EXPECT_TRUE(viewerPauses().renderingPaused && viewerPauses().downloadingPaused &&
                viewerPauses().measuringCancelled && viewerPauses().editingCancelled);
    // Lifts the measuring flag alone. The cancel that follows is a known action but must leave the
    // flag as it is, which is why false is expected a second time.
    viewerActionRouter(viewer, "enableMeasuring", 0, 0);
    EXPECT_FALSE(viewerPauses().measuringCancelled);
    viewerActionRouter(viewer, "cancelMeasuring", 0, 0);
    EXPECT_FALSE(viewerPauses().measuringCancelled) << "recognised, nothing more";
    viewerActionRouter(viewer, "enableEverything()", 0, 0);
    EXPECT_FALSE(viewerPauses().renderingPaused || viewerPauses().editingCancelled);

    test::DebugCapture debug;
    viewerActionRouter(viewer, "resetColorSpace()", 0, 0);
    // The whole captured text is compared, so the refusal must write this line once and nothing
    // else. The bare togglePanel below brings the count to 2 because the same capture is still
    // running.
    EXPECT_EQ(debug.text(), "missing arguments\n");
    EXPECT_TRUE(features->calls.empty());
    viewerActionRouter(viewer, "togglePanel", 0, 0);
    EXPECT_EQ(debug.count("missing arguments"), 2);
    viewer->setLayoutPort(nullptr); // the own layout lets the desktop view go
}

TEST_F(ViewerStartTest, theDisplaysNewColoursDropTheViewersQueuedActionsAndKeepTheFloatingWidgets)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer && viewer->layerMaster);
    const auto widgetView = std::make_shared<ShellView>();
    const auto widget = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(widgetView, "colors", 0));
    ASSERT_TRUE(widget);
    // This mark sets the widget apart from the viewer's own layers. One action is queued on each
    // side, so the test can see which queue the reset empties.
    widget->setWidgetWindow(true);
    const auto receiver = std::make_shared<int>(0);
    widget->setActionCallback(receiver, [](const std::shared_ptr<void>&, const char*, int, int) {});
    widget->addDelayedAction("colorLibraryReply(1)");
    viewer->layerMaster->addDelayedAction("staleAction()");

    viewerActionRouter(viewer, "resetColorSpace(0)", 0, 0);
    EXPECT_EQ(widget->delayedActions(), std::vector<std::string>{"colorLibraryReply(1)"})
        << "a floating widget's queued reply was dropped";
    // The stale action is gone and the follow-up is there, so the queue has to be emptied before
    // afterResetColorSpace() is added. The other way round the follow-up would be dropped as well.
    EXPECT_EQ(viewer->layerMaster->delayedActions(), std::vector<std::string>{"afterResetColorSpace()"});
    instance->removeImageView(widgetView);
}

TEST_F(ViewerStartTest, theThumbnailFiltersWithoutArgumentShowAll)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    // Starts from a filter that is set, so the empty value afterwards is a real change. For this
    // action a missing argument is a valid request, hence no line about missing arguments.
    viewer->config.thumbSignoffFilter = "Approved";
    test::DebugCapture debug;
    viewerActionRouter(viewer, "thumbImagesSignoffFilterChanged()", 0, 0);
    EXPECT_EQ(viewer->config.thumbSignoffFilter, "");
    EXPECT_EQ(debug.count("missing arguments"), 0);
}

// ---- top-level actions --------------------------------------------------------------

TEST_F(ViewerStartTest, clonesAreAskedForWithOneNameLiteralAndTheParametersInOrder)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    std::vector<std::string> scripts;
    setPageScriptRunner([&](const std::string& script) {
        scripts.push_back(script);
        return true;
    });
    // The suffix goes before the extension, or at the end when there is none, and a name that
    // already has it does not get it twice. The last name brings both quote characters and a
    // backslash, for the escaping checked below.
    const struct {
        std::string name, asked;
    } cases[] = {
        {"a.tif", "a (Clone).tif"},
        {"a (Clone).tif", "a (Clone).tif"},
        {"a", "a (Clone)"},
        {"it's \"b\" \\ c.tif", "it's \"b\" \\ c (Clone).tif"},
    };
    for (const auto& c : cases) {
        // The viewer shares this record, so a name changed here is the one the action reads when
        // it builds the script.
        record->images[0]->name = c.name;
        scripts.clear();
        viewerActionRouter(viewer, "cloneImgById(101)", 0, 0);
        ASSERT_EQ(scripts.size(), 1u) << c.name;
        const std::string& s = scripts[0];
        EXPECT_NE(s.find("S_cloneProofImage"), std::string::npos);
        const std::size_t proof = s.find("inProofID"), image = s.find("inProofImageID"),
                          name = s.find("newImageName"), ticket = s.find("securityTicket");
        EXPECT_TRUE(proof < image && image < name && name < ticket) << s;
        // The name as one JavaScript string literal.
        std::string literal = "'";
        for (const char ch : c.asked) {
            if (ch == '\'' || ch == '\\') literal += '\\';
            literal += ch;
        }
        literal += "'";
        EXPECT_NE(s.find(literal), std::string::npos) << literal << " in " << s;
    }
    setPageScriptRunner({});
}

TEST_F(ViewerStartTest, clearingAnImagesCacheRemovesItsTilesAndMadeFilesAndRefusesOtherFolders)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    const std::shared_ptr<qvlImg> image = viewer->getSelected();
    ASSERT_TRUE(image);
    const fs::path cache = record->tempFolder;
    const fs::path folder = cache / "img";
    image->cacheFolder = folder.string();
    // "TIF_cmyk" checks that folders whose names go on after TIF are removed too, and "keep" that
    // others are not. The "e.txt" below plays the same part among the files.
    for (const char* sub : {"TIF", "TIF_cmyk", "keep"}) fs::create_directories(folder / sub);
    for (const char* file : {"a.xml", "b.CIE", "c.jpg", "d.tif", "e.txt", "TIF/t.tif"})
        std::ofstream(folder / file) << "x";
    // For a folder path that ends in a slash, such as /t/srv/, the first parent_path() gives
    // /t/srv and the second /t. The result is /t/x, the very folder that "../x" names from inside
    // the cache.
    const fs::path outside = cache.parent_path().parent_path() / "x";
    fs::create_directories(outside / "TIF");

    viewerActionRouter(viewer, "clearImageCache(../x)", 0, 0);
    EXPECT_TRUE(fs::exists(outside / "TIF")) << "nothing outside the cache";
    EXPECT_TRUE(fs::exists(folder / "a.xml"));
    // Three more forms that must be refused: an absolute path, an empty part between two slashes
    // and a "." part. None may touch the image's folder, so a.xml serves as the witness after each
    // of them.
    for (const char* refused : {"clearImageCache(/tmp)", "clearImageCache(a//b)", "clearImageCache(./a)"}) {
        viewerActionRouter(viewer, refused, 0, 0);
        EXPECT_TRUE(fs::exists(folder / "a.xml")) << refused;
    }

    viewerActionRouter(viewer, "clearImageCache(img)", 0, 0);
    for (const char* gone : {"TIF", "TIF_cmyk", "a.xml", "b.CIE", "c.jpg", "d.tif"})
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    EXPECT_TRUE(fs::exists(folder / "e.txt"));
    EXPECT_TRUE(fs::exists(folder / "keep"));
    EXPECT_NE(std::find(features->calls.begin(), features->calls.end(), "restartImageSetup"), features->calls.end());
    fs::remove_all(outside);
}

TEST_F(ViewerStartTest, windowActionsTwiceComeBack)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    viewerActionRouter(viewer, "maximizeViewer()", 0, 0);
    EXPECT_TRUE(viewer->maximized);
    viewerActionRouter(viewer, "maximizeViewer()", 0, 0);
    EXPECT_FALSE(viewer->maximized);

    // The way back is only worth checking from a floating window, which is the mode SetUp wrote.
    // The first call then leaves that mode and puts the window on display 0, and the second
    // restores it.
    ASSERT_TRUE(viewer->config.isFloating());
    windowCalls.clear();
    viewerActionRouter(viewer, "fullscreenViewer()", 0, 0);
    EXPECT_FALSE(viewer->config.isFloating());
    EXPECT_NE(std::find(windowCalls.begin(), windowCalls.end(), "setOnDisplay 0"), windowCalls.end());
    viewerActionRouter(viewer, "fullscreenViewer()", 0, 0);
    EXPECT_TRUE(viewer->config.isFloating());
    EXPECT_TRUE(viewer->rebuildThumbnailsOnWindowChange);
    // One update for each of the two fullscreen changes. The list was not emptied before, so this
    // also shows that maximizing twice asked for none.
    EXPECT_EQ(std::count(features->calls.begin(), features->calls.end(), "updateFloatingBar"), 2);
}

TEST_F(ViewerStartTest, removingTheSelectedImageSelectsCellZeroAndMissingArgumentsAreRefused)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    // The start opened 101 alone; this adds the second image, which gets the viewer's ID 1.
    viewer->openImagesAt(nullptr, 0, 2, 1);
    ASSERT_EQ(viewer->imageCount(), 2);
    const auto second = viewer->findImageById(1);
    ASSERT_TRUE(second);
    viewerActionRouter(viewer, "selectImgById(102)", 0, 0);
    EXPECT_EQ(viewer->getSelected(), second);
    // The image removed is the selected one, so the selection has to move and lands on the image
    // that is left.
    viewerActionRouter(viewer, "removeImgById(102)", 0, 0);
    EXPECT_EQ(viewer->imageCount(), 1);
    EXPECT_EQ(viewer->getSelected(), viewer->findImageById(0));

    test::DebugCapture debug;
    // Called directly and not through the router, because the router gives no answer to check. A
    // known action without its argument and an unknown name both come back as false, but the first
    // must also write the line about missing arguments.
    EXPECT_FALSE(viewer->topLevelActions("removeImgById", {}));
    EXPECT_EQ(debug.text(), "missing arguments\n");
    EXPECT_FALSE(viewer->topLevelActions("noSuchAction", {"1"}));
}

TEST_F(ViewerStartTest, theMenuTogglesFlipTheSettingsTheMenuShows)
{
    const auto viewer = start("http://srv/ProofServer", 101);
    ASSERT_TRUE(viewer);
    // Both values are read before the toggles, so the test holds whatever the settings file says
    // about them.
    const bool highlight = viewer->config.imgHighlightEnabled, background = viewer->config.imgBackgroundWhitePoint;
    viewerActionRouter(viewer, "toggleImgHighlight()", 0, 0);
    viewerActionRouter(viewer, "toggleImgBackground()", 0, 0);
    EXPECT_EQ(viewer->config.imgHighlightEnabled, !highlight);
    EXPECT_EQ(viewer->config.imgBackgroundWhitePoint, !background);
    EXPECT_TRUE(viewer->findUIGroup("topLevel")) << "the top-level panel is there";
}

} // namespace
} // namespace orvane
