// The monitor side of the calibrator: the connection check (also on its
// worker), automatic detection, changed display parameters with their
// profile folder, and the resets.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "CalibratorFixture.h"
#include "foundation/ThreadCensus.h"
#include "support/TempRoot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a calibrator with three probe plug-ins and one current display. B sits in the
// middle of the list, so code that simply took the first or the last plug-in would not pass for
// code that follows the display's entry.
class MonitorControl : public CalibratorFixture {
protected:
    /// Monitor plug-ins A, B, C (in that order) and one display using B.
    void SetUp() override
    {
        CalibratorFixture::SetUp();
        // The loop variable is a reference to the pointer, so the array itself is filled; a plain
        // pointer copy would leave its slots null.
        for (auto*& m : monitors) m = new ProbeMonitor;
        calibrator->setPluginManagers(nullptr, managerOf<ProbeMonitor>({{"A", monitors[0]}, {"B", monitors[1]},
                                                                       {"C", monitors[2]}}));
        calibrator->monitorPluginNames() = {"A", "B", "C"};
        session = &addDisplay("Studio 1");
        // The display's entry and its session are separate objects: the entry names the wanted
        // plug-in, and the session's monitorPlugin shows which one is bound.
        calibrator->displayEntries()[0].monitorPluginName = "B";
    }
    template <class Predicate>
    static bool eventually(Predicate done)
    {
        for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }

    ProbeMonitor* monitors[3] = {};
    qvlDisplaySession* session = nullptr;
};

TEST_F(MonitorControl, theCurrentDisplaysPlugInIsBoundAndConnected)
{
    EXPECT_TRUE(calibrator->onCheckCurrentMonitorConnection(false));
    EXPECT_EQ(session->monitorPlugin, monitors[1]);
    EXPECT_EQ(monitors[1]->connects, 1);
    // Without a refresh an existing connection is good enough, so the connect count stays at 1.
    EXPECT_TRUE(calibrator->onCheckCurrentMonitorConnection(false));
    EXPECT_EQ(monitors[1]->connects, 1) << "connected already";
    EXPECT_TRUE(calibrator->onCheckCurrentMonitorConnection(true));
    EXPECT_EQ(monitors[1]->connects, 2) << "a refresh binds and connects anew";

    // The failing code shows only with a refresh: the display is connected already, and a plain
    // check would not call connect again.
    monitors[1]->connectCode = 9001;
    EXPECT_FALSE(calibrator->onCheckCurrentMonitorConnection(true));
    EXPECT_EQ(calibrator->lastErrorCode(), 19);
    EXPECT_EQ(calibrator->lastErrorOrWarning(),
              "Monitor plugin connection error.\nThe selected plugin is incompatible with the display");

    calibrator->setSetupStep(2);
    EXPECT_FALSE(calibrator->onCheckCurrentMonitorConnection(false)) << "busy with a set-up";
    // The step goes back to 0 so that the next refusal can come only from the missing display.
    calibrator->setSetupStep(0);

    calibrator->markCurrentDisplay(-1);
    EXPECT_FALSE(calibrator->onCheckCurrentMonitorConnection(false));
    EXPECT_EQ(calibrator->lastErrorOrWarning(), "No display currently selected");
}

TEST_F(MonitorControl, theAsynchronousCheckRunsOnceAtATime)
{
    // The probe signals `entered` from inside its connect and then waits on `hold`, which parks
    // the worker at a known point until release.set_value().
    std::promise<void> release;
    monitors[1]->hold = release.get_future().share();
    std::future<void> entered = monitors[1]->entered.get_future();

    EXPECT_TRUE(calibrator->isDisplayConnectionValidAsync(true));
    // "connecting" is set before the call returns, so it can be read without waiting for the
    // worker to start.
    EXPECT_EQ(calibrator->connectionStatus(), "connecting");
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(calibrator->connectionCheckRunning());
    EXPECT_FALSE(calibrator->isDisplayConnectionValidAsync(true)) << "one worker at a time";
    EXPECT_EQ(calibrator->connectionStatus(), "connecting");
    release.set_value();
    // The answer comes from the worker, so the status is read only after the check is no longer
    // active.
    ASSERT_TRUE(eventually([&] { return !calibrator->connectionCheckActive(); }));
    EXPECT_EQ(calibrator->connectionStatus(), "connected");
    EXPECT_FALSE(calibrator->connectionCheckRunning());

    // A failure during a set-up: "error", and the set-up starts over.
    monitors[1]->hold = {};
    monitors[1]->connectCode = 9001;
    // The asynchronous check is accepted at set-up step 4, whereas the direct one is refused at
    // step 2. Its failure puts the step back to 0.
    calibrator->setSetupStep(4);
    EXPECT_TRUE(calibrator->isDisplayConnectionValidAsync(true));
    ASSERT_TRUE(eventually([&] { return !calibrator->connectionCheckActive(); }));
    EXPECT_EQ(calibrator->connectionStatus(), "error");
    EXPECT_EQ(calibrator->setupStep(), 0);

    // false: the check on the calling thread.
    monitors[1]->connectCode = 0;
    // Here the return value is the result of the check itself, not merely the news that a worker
    // was started.
    EXPECT_TRUE(calibrator->isDisplayConnectionValidAsync(false));
    EXPECT_FALSE(calibrator->asyncCheckRequested());
}

// The census counts the check's worker while it runs, and its owner, the
// calibrator, leaves none as it goes.
TEST_F(MonitorControl, theCalibratorWaitsForItsCheckBeforeItGoes)
{
    // Counts the running threads registered under the name "connection check"; other threads of
    // the program do not disturb the number.
    const auto counted = [] {
        const std::vector<std::string> running = runningThreadsOfOurs();
        return std::count(running.begin(), running.end(), "connection check");
    };
    std::promise<void> release;
    monitors[1]->hold = release.get_future().share();
    std::future<void> entered = monitors[1]->entered.get_future();
    ASSERT_TRUE(calibrator->isDisplayConnectionValidAsync(true));
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(counted(), 1);
    // Destroying the calibrator blocks this thread until the connect returns, so another thread
    // has to open the gate. The 50 ms let the destructor begin its wait first; a release before
    // the reset would leave nothing to wait for.
    std::thread releaser([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.set_value();
    });
    // The worker still uses the session and its plug-in: the destructor waits for it.
    calibrator.reset();
    // The helper uses `release` by reference and must be joined before that goes out of scope;
    // destroying a joinable std::thread would also terminate the program.
    releaser.join();
    EXPECT_EQ(counted(), 0);
}

// The check's worker switches and connects the session's plug-in as a
// setter of the page does: a setter, or a reload, beside a connect under way
// used to change the same session at once.
TEST_F(MonitorControl, theChecksWorkerAndTheSessionsOtherWritersTakeTurns)
{
    using namespace std::chrono_literals;
    // Starts a check and returns true once its worker stands inside the monitor's connect. A
    // promise can be fulfilled only once, so `entered` and its flag are renewed for each use, and
    // all of the gate is set up before the worker exists to read it. The caller has to open
    // `release`.
    const auto heldConnect = [&](ProbeMonitor& monitor, std::promise<void>& release) {
        monitor.entered = std::promise<void>();
        monitor.enteredOnce = false;
        std::future<void> entered = monitor.entered.get_future();
        monitor.hold = release.get_future().share();
        EXPECT_TRUE(calibrator->isDisplayConnectionValidAsync(true));
        return entered.wait_for(10s) == std::future_status::ready;
    };
    {
        SCOPED_TRACE("a display setter during the check");
        std::promise<void> release;
        ASSERT_TRUE(heldConnect(*monitors[1], release));
        std::atomic<bool> set{false};
        // The setter is expected to block, so it runs on a thread of its own; on this one the gate
        // would never be opened.
        std::thread page([&] {
            EXPECT_TRUE(calibrator->setDisplayParameters("A", true));
            set = true;
        });
        // The pause gives a setter that does not wait the time to get through and set the flag.
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(set) << "the setter waits for the connect under way";
        release.set_value();
        page.join();
        ASSERT_TRUE(eventually([&] { return !calibrator->connectionCheckActive(); }));
        EXPECT_EQ(calibrator->connectionStatus(), "connected");
        EXPECT_EQ(session->monitorPlugin, monitors[0]) << "the setter's change came after the check's";
        monitors[1]->hold = {};
    }
    {
        SCOPED_TRACE("a profile reload during the check");
        std::promise<void> release;
        // The session is bound to A since the block above, so the gate now goes on the first
        // monitor; the two blocks depend on their order.
        ASSERT_TRUE(heldConnect(*monitors[0], release));
        // The reload returns at once and works on its own worker, so no helper thread is needed
        // here and its end is polled below.
        ASSERT_TRUE(calibrator->reloadDisplayProfile(false));
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(calibrator->reloadWorkerRunning(0)) << "the reload waits for the connect under way";
        release.set_value();
        ASSERT_TRUE(eventually([&] { return !calibrator->connectionCheckActive() && !calibrator->reloadWorkerRunning(0); }));
        EXPECT_EQ(calibrator->connectionStatus(), "connected");
        // The single connect is the check's: neither the setter that switched to A nor the reload
        // added one.
        EXPECT_EQ(monitors[0]->connects, 1) << "the reload found the plug-in the check connected";
        monitors[0]->hold = {};
    }
}

// Once its answer is in, the check's worker is gone: a program that ends
// with its calibrator still there leaves no thread of it behind. Run in a
// child that ends that way; under ThreadSanitizer the worker used to be a
// joinable thread nobody joined, and the leak report made the exit status 66.
TEST_F(MonitorControl, theChecksWorkerLeavesNoThreadBehind)
{
    // The "threadsafe" style starts the test program again for the child and runs this test from
    // its SetUp, instead of continuing in a bare fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells where the child stopped: 2 when the check did not start, 3 when it did
    // not end in time, 4 when it did not connect. _exit runs no destructors, so the calibrator is
    // still alive at the end.
    EXPECT_EXIT(
        {
            if (!calibrator->isDisplayConnectionValidAsync(true)) _exit(2);
            if (!eventually([&] { return !calibrator->connectionCheckActive(); })) _exit(3);
            if (calibrator->connectionStatus() != "connected") _exit(4);
            _exit(0); // the calibrator stays
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MonitorControl, automaticDetectionTriesThePlugInsFromTheLast)
{
    // Each call tries one plug-in and names the next: C fails and ":B" is announced, B fails and
    // ":A" is announced, A fails and nothing is left. The call after that closes the round with
    // "done".
    for (ProbeMonitor* m : monitors) m->available = false;
    EXPECT_EQ(calibrator->autoDetectMonitor(), "1 of 3 :B");
    EXPECT_EQ(calibrator->autoDetectMonitor(), "2 of 3 :A");
    EXPECT_EQ(calibrator->autoDetectMonitor(), "unknown plugin");
    EXPECT_EQ(calibrator->autoDetectMonitor(), "done");
    EXPECT_EQ(monitors[2]->shownDisplays, (std::vector<std::string>{"Studio 1"})) << "each looked at the display";

    // After "done" the next call starts a new round from the last plug-in. C still fails, then B
    // answers and is written to the entry and bound to the session.
    monitors[1]->available = true;
    EXPECT_EQ(calibrator->autoDetectMonitor(), "1 of 3 :B");
    EXPECT_EQ(calibrator->autoDetectMonitor(), "done with this display");
    EXPECT_EQ(calibrator->displayEntries()[0].monitorPluginName, "B");
    EXPECT_EQ(session->monitorPlugin, monitors[1]);
    EXPECT_EQ(calibrator->autoDetectMonitor(), "done");

    calibrator->setSetupStep(1);
    EXPECT_EQ(calibrator->autoDetectMonitor(), "");
}

TEST(SafeFolderName, oneComponentThatStaysInside)
{
    // Separators and control characters become "-", so "../x" turns into the single component
    // "..-x". Names that are empty or only dots get "display" in front, since "." and ".." would
    // name a folder that exists already.
    const std::pair<const char*, const char*> rows[] = {
        {"Studio 1_2560x1440", "Studio 1_2560x1440"},
        {"../x", "..-x"},
        {"a/b\\c", "a-b-c"},
        {"..", "display.."},
        {".", "display."},
        {"", "display"},
        {"tab\there", "tab-here"},
    };
    for (const auto& [given, safe] : rows) EXPECT_EQ(safeFolderName(given), safe) << given;
}

TEST_F(MonitorControl, changedParametersMakeTheProfileFolderInsideTheDataFolder)
{
    ASSERT_TRUE(calibrator->onChangedParameters(false, false, true));
    // Named as the display's profiles are, with the display's size.
    const fs::path folder = fs::path(calibrator->dataFolder()) / "Studio 1_D65_LMax_2560x1440";
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(session->profileFolder, folder.string() + "/");

    // Session and entry each carry the name, so both are changed.
    session->displayName = "../../x";
    calibrator->displayEntries()[0].displayName = "../../x";
    ASSERT_TRUE(calibrator->onChangedParameters(false, false, true));
    // The stored folder ends in "/", so the first parent_path() strips only that slash and the
    // second one gives the containing folder.
    const fs::path escaped = fs::path(session->profileFolder).parent_path();
    // Both sides are resolved before comparing, so links or ".." parts in either path cannot make
    // equal folders look different.
    EXPECT_EQ(fs::weakly_canonical(escaped.parent_path()), fs::weakly_canonical(calibrator->dataFolder()));
    EXPECT_EQ(escaped.filename(), "..-..-x 1_D65_LMax_2560x1440");

    // A file where the folder should be: 20, the text goes to the alert and is cleared.
    calibrator->displayEntries()[0].displayName = "Blocked";
    // A plain file of the same name blocks the folder whatever rights the user running the tests
    // has.
    test::writeFile(fs::path(calibrator->dataFolder()) / "Blocked 1_D65_LMax_2560x1440", "x");
    calibrator->setSDKAlertsUIEnabled(true);
    EXPECT_FALSE(calibrator->onChangedParameters(false, false, true));
    EXPECT_EQ(calibrator->lastErrorCode(), 20);
    // Handing the text to the alert empties it, but the code 20 stays readable.
    EXPECT_EQ(calibrator->lastErrorText(), "");
    ASSERT_EQ(calibrator->alerts.size(), 1u);
    EXPECT_EQ(calibrator->alerts[0].first, 2);
    EXPECT_EQ(calibrator->alerts[0].second,
              (std::vector<std::string>{"OK", "Error creating monitor folder. Please verify your user permissions", "Cancel"}));

    // The monitor switch goes to the entry's plug-in.
    calibrator->displayEntries()[0].displayName = "Studio 1";
    calibrator->displayEntries()[0].monitorPluginName = "C";
    EXPECT_TRUE(calibrator->onChangedParameters(true, false, false));
    EXPECT_EQ(session->monitorPlugin, monitors[2]);
}

TEST_F(MonitorControl, displayParametersSwitchOnlyWhenTheyChange)
{
    // The DDC flag is passed unchanged, so the plug-in's name is the only difference that can
    // cause the switch.
    EXPECT_TRUE(calibrator->setDisplayParameters("A", session->ddcEnabled));
    EXPECT_EQ(session->monitorPlugin, monitors[0]);
    // The null pointer serves as a marker: a switch would fill it again, so finding it still null
    // shows that none took place.
    session->monitorPlugin = nullptr;
    EXPECT_TRUE(calibrator->setDisplayParameters("A", session->ddcEnabled));
    EXPECT_EQ(session->monitorPlugin, nullptr) << "nothing changed, nothing switched";
    // Changing the DDC flag alone is enough to bind the plug-in again.
    EXPECT_TRUE(calibrator->setDisplayParameters("A", !session->ddcEnabled));
    EXPECT_EQ(session->monitorPlugin, monitors[0]);
    calibrator->markCurrentDisplay(-1);
    EXPECT_FALSE(calibrator->setDisplayParameters("B", true));
}

TEST_F(MonitorControl, resetsOfConnectionsAndDisplayTables)
{
    calibrator->setSetupStep(3);
    EXPECT_FALSE(calibrator->resetDisplayLUTs()) << "not during a set-up";
    calibrator->setSetupStep(0);
    EXPECT_TRUE(calibrator->resetDisplayLUTs());

    // The name is put in by hand so that the reset has something to clear.
    session->monitorPluginUIName = "B";
    calibrator->resetCalibrationConnections();
    EXPECT_EQ(session->monitorPluginUIName, "");
    calibrator->markCurrentDisplay(-1);
    EXPECT_FALSE(calibrator->resetDisplayLUTs());
}

} // namespace
} // namespace orvane::test
