// The process's calibrator while other threads use it: a call into it holds
// it, so that its destruction, which does not wait for the call, comes on
// the main loop once the call has returned; and the patch the viewer's run
// pumps stays whole while the measurement task lets it go at the run's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CalibratorFixture.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/CalibrationTask.h"
#include "calibration/run/ColorPatch.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/ui/CalibrationServices.h"
#include "support/HandedTasks.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

/// When and where the calibrator went, and whether a call was still inside it.
struct Lifetime {
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedDuringCall{false};
    std::thread::id destroyedOn;
    std::uint64_t serial = 0; ///< the entry points' number of it
};

/// A calibrator with one display whose monitor plug-in can hold its connect;
/// its destructor writes down how it went.
class WatchedCalibrator : public QVLCalibratorPrivate {
public:
    WatchedCalibrator(std::shared_ptr<Lifetime> life, ProbeMonitor*& monitor)
        : QVLCalibratorPrivate(""), myLife(std::move(life))
    {
        monitor = myMonitor = new ProbeMonitor;
        setPluginManagers(nullptr, managerOf<ProbeMonitor>({{"Probe", myMonitor}}));
        monitorPluginNames() = {"Probe"};
        auto session = std::make_unique<qvlDisplaySession>(0);
        session->displayName = session->modelName = "Studio 1";
        qvlDisplayEntry entry;
        entry.displayName = entry.uiName = "Studio 1";
        entry.current = true;
        entry.monitorPluginName = "Probe";
        addDisplay(std::move(entry), std::move(session));
    }
    ~WatchedCalibrator() override
    {
        myLife->destroyedDuringCall = myMonitor->inside.load();
        myLife->destroyedOn = std::this_thread::get_id();
        myLife->destroyed = true;
    }
    /// What the test built is all there is: no plug-ins or displays are looked for.
    bool initialize() override { return true; }

private:
    std::shared_ptr<Lifetime> myLife;
    ProbeMonitor* myMonitor = nullptr;
};

/// What a patch went through, kept beyond the patch.
struct PatchLife {
    std::mutex lock;
    std::condition_variable changed;
    bool pumping = false, closed = false, destroyed = false, destroyedWhilePumping = false;
};

/// A patch whose pump lasts until it is closed (or a second has passed).
class SlowPumpPatch final : public qvlColorPatch {
public:
    explicit SlowPumpPatch(std::shared_ptr<PatchLife> life) : myLife(std::move(life)) {}
    ~SlowPumpPatch() override
    {
        std::lock_guard hold(myLife->lock);
        myLife->destroyed = true;
        myLife->destroyedWhilePumping = myLife->pumping;
    }
    void pumpPending(int) override
    {
        std::unique_lock hold(myLife->lock);
        myLife->pumping = true;
        myLife->changed.notify_all();
        myLife->changed.wait_for(hold, 1s, [&] { return myLife->closed; });
        myLife->pumping = false;
    }
    void close() override
    {
        std::lock_guard hold(myLife->lock);
        myLife->closed = true;
        myLife->changed.notify_all();
    }
    void pump(int) override {}
    void show(bool) override {}
    bool isVisible() const override { return false; }
    bool hasWindow() const override { return false; }
    void setDisplayState(int) override {}
    void resetLayout() override {}
    void keep() override {}
    void setSensorUI(bool) override {}
    void setSensorImage(const std::string&, std::array<float, 2>, float) override {}
    void hideSensorImage() override {}
    void setUIScale(float) override {}
    void setContinueState(bool) override {}
    void setColour(float, float, float) override {}
    void setTexts(const std::string&, const std::string&) override {}
    void redraw() override {}
    void synchronizeUpdate() override {}
    void place(const DisplayRect&, const DisplayRect&, bool) override {}
    DisplayRect clipRect() const override { return {}; }
    DisplayRect positionRect() const override { return {}; }
    int displayIndex() const override { return 0; }

private:
    std::shared_ptr<PatchLife> myLife;
};

class CalibratorHolds : public ::testing::Test {
protected:
    void SetUp() override
    {
        setEngineClock(clock);
        makeCalibrator();
    }
    /// The process's calibrator, with a fresh record of its life.
    void makeCalibrator()
    {
        life = std::make_shared<Lifetime>();
        setCalibratorCreator([this](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
            auto made = std::make_unique<WatchedCalibrator>(life, monitor);
            calibrator = made.get();
            return std::unique_ptr<QVLCalibratorEntry>(std::move(made));
        });
        ASSERT_TRUE(QVLCreateCalibrator(nullptr, "", ""));
        setCalibratorCreator({});
        ASSERT_NE(calibrator, nullptr);
        life->serial = currentCalibratorSerial();
    }
    void TearDown() override
    {
        QVLDestroyCalibrator();
        setColorPatchFactory({});
        measurementSensor::instance().setDriver(nullptr);
        measurementSensor::instance().setSensor(nullptr);
        setEngineClock(nullptr);
        unplugDisplayParams();
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<Lifetime> life = std::make_shared<Lifetime>();
    ProbeMonitor* monitor = nullptr;
    WatchedCalibrator* calibrator = nullptr;
};

// The page's call connects the display's plug-in on its thread while the
// main loop tears the proof down: the calibrator used to be freed under the
// connect, and then to be waited for on the main loop for half a minute.
// Asked on another thread, the destruction is the main loop's all the same.
TEST_F(CalibratorHolds, aCallUnderWayLeavesTheCalibratorToTheMainLoopUntilItReturns)
{
    for (const bool onMainLoop : {true, false}) {
        SCOPED_TRACE(onMainLoop ? "destroyed from the main loop" : "destroyed from another thread");
        if (!calibrator) {
            ASSERT_NO_FATAL_FAILURE(makeCalibrator());
        }
        MainLoopTasks mainLoop;
        const std::size_t leftBefore = calibratorsLeftBehind();
        std::promise<void> release;
        monitor->hold = release.get_future().share();
        std::future<void> entered = monitor->entered.get_future();
        std::thread caller([] { (void)resetDisplayLUTs(); });
        ASSERT_EQ(entered.wait_for(10s), std::future_status::ready);

        const auto began = std::chrono::steady_clock::now();
        if (onMainLoop)
            QVLDestroyCalibrator();
        else
            std::thread(QVLDestroyCalibrator).join();
        // It waits a quarter of a second for the call; three times that for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - began, 750ms) << "the main loop is not held";
        EXPECT_FALSE(life->destroyed) << "the call still holds the calibrator";
        EXPECT_EQ(exportsCalibrator(), nullptr) << "no new call reaches it meanwhile";
        EXPECT_EQ(currentCalibratorSerial(), 0u);
        EXPECT_EQ(calibratorsLeftBehind(), leftBefore + 1);

        release.set_value();
        caller.join();
        EXPECT_FALSE(life->destroyed) << "not on the thread whose hold went last";
        mainLoop.run();
        EXPECT_TRUE(life->destroyed);
        EXPECT_FALSE(life->destroyedDuringCall);
        EXPECT_EQ(life->destroyedOn, std::this_thread::get_id()) << "on the main loop";
        EXPECT_EQ(calibratorsLeftBehind(), leftBefore);
        calibrator = nullptr;
    }
}

// The client's end waits for the calls within its bound: a call that
// returns meanwhile is waited for and the calibrator destroyed there; one
// that does not leaves the calibrator to the process's exit, named on
// standard error and never destroyed, whichever thread lets it go later.
TEST_F(CalibratorHolds, theQuitWaitsForACallWithinItsBoundThenLeavesTheCalibratorToTheExit)
{
    struct Case {
        const char* why;
        std::chrono::milliseconds returnsAfter, bound;
        bool destroyed;
    };
    const Case cases[] = {
        {"the call returns within the bound", 200ms, 5000ms, true},
        {"the call outlasts the bound", 2000ms, 300ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (!calibrator) {
            ASSERT_NO_FATAL_FAILURE(makeCalibrator());
        }
        MainLoopTasks mainLoop;
        std::promise<void> release;
        monitor->hold = release.get_future().share();
        std::future<void> entered = monitor->entered.get_future();
        std::thread caller([] { (void)resetDisplayLUTs(); });
        ASSERT_EQ(entered.wait_for(10s), std::future_status::ready);
        std::thread releaser([&] {
            std::this_thread::sleep_for(c.returnsAfter);
            release.set_value();
        });

        testing::internal::CaptureStderr();
        const auto began = std::chrono::steady_clock::now();
        const bool ended = QVLDestroyCalibratorForQuit(int(c.bound.count()));
        const auto took = std::chrono::steady_clock::now() - began;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ended, c.destroyed);
        EXPECT_EQ(bool(life->destroyed), c.destroyed);
        // Three times the bound (and the call's time), for a loaded machine.
        EXPECT_LT(took, 3 * std::min(c.bound, std::max(c.returnsAfter, 250ms)));
        const std::string named = "orvane-client: the calibrator " + std::to_string(life->serial) +
                                  " is left to the process's exit: a call into it has not returned\n";
        EXPECT_EQ(said.find(named) != std::string::npos, !c.destroyed) << said;

        releaser.join();
        caller.join();
        mainLoop.run();
        if (c.destroyed) {
            EXPECT_EQ(life->destroyedOn, std::this_thread::get_id());
        } else {
            EXPECT_FALSE(life->destroyed) << "not even once the call has returned";
        }
        calibrator = nullptr;
    }
}

// The viewer's run pumps the patch on its thread between its waits while the
// measurement task, at the run's end or a cancel, closes it and lets it go.
TEST_F(CalibratorHolds, thePatchARunPumpsStaysWholeWhileTheTaskLetsItGo)
{
    const auto patchLife = std::make_shared<PatchLife>();
    setColorPatchFactory([patchLife](const ColorPatchRequest&) -> std::shared_ptr<qvlColorPatch> {
        return std::make_shared<SlowPumpPatch>(patchLife);
    });
    ASSERT_TRUE(calibrator->createColorPatchOnDisplay(false));
    const std::shared_ptr<CalibrationCalibrator> service = makeRunCalibrator();
    std::thread run([&] { service->pumpPatch(10); });
    {
        std::unique_lock hold(patchLife->lock);
        ASSERT_TRUE(patchLife->changed.wait_for(hold, 10s, [&] { return patchLife->pumping; }));
    }
    ovCalibrateThread task;
    task.calibrator = calibrator;
    task.exitThread();
    run.join();
    std::lock_guard hold(patchLife->lock);
    EXPECT_TRUE(patchLife->closed);
    EXPECT_TRUE(patchLife->destroyed) << "the pump's copy was the last";
    EXPECT_FALSE(patchLife->destroyedWhilePumping);
    EXPECT_TRUE(calibrator->colorPatch() == nullptr);
}

} // namespace
} // namespace orvane::test
