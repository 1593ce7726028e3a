// The calibrator's end: stopRuns waits for its task and workers within its
// bound, and says which one it left running (it used to wait without end
// for a task stuck in a device call, and join a stuck worker without end);
// a patch made without a task closes while the calibrator is whole.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "RunBench.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::RunBench;

/// Its connection check and its profile reloads can be held in their step,
/// as a monitor or a profile call that ignores the cancel holds them.
class StuckCalibrator final : public test::ScriptedCalibrator {
public:
    using ScriptedCalibrator::ScriptedCalibrator;
    bool onCheckCurrentMonitorConnection(bool refresh) override
    {
        if (refresh && stuckCheck) stay();
        return ScriptedCalibrator::onCheckCurrentMonitorConnection(refresh);
    }
    bool onReloadProfile(bool) override
    {
        if (stuckReload) stay();
        return true;
    }
    /// Where a stuck step says it has begun, and waits until the gate opens.
    void stay()
    {
        if (!myEntered.exchange(true)) entered.set_value();
        gate.wait();
    }

    bool stuckCheck = false, stuckReload = false;
    std::shared_future<void> gate;
    std::promise<void> entered;

private:
    std::atomic<bool> myEntered{false};
};

TEST(CalibratorStop, aThreadStuckPastItsCancelIsNamedAndTheStopReturnsWithinItsBound)
{
    RunBench bench{{"SimA"}, false};
    struct Case {
        const char* what;
        const char* named;
        std::function<void(StuckCalibrator&)> start;
        std::function<bool(StuckCalibrator&)> running;
    };
    const Case cases[] = {
        {"a task held in its step", "the calibration task",
         [&bench](StuckCalibrator& calibrator) {
             // The task's waits pump its patch: this pump ignores the cancel.
             {
                 std::lock_guard hold(bench.patches->lock);
                 bench.patches->pressContinue = [&calibrator] { calibrator.stay(); };
             }
             calibrator.processRecord().processKind = 1;
             calibrator.createMeasurementTask(nullptr, nullptr);
         },
         [](StuckCalibrator& calibrator) { return calibrator.hasTask(); }},
        {"the connection check held in its connect", "the display connection check",
         [](StuckCalibrator& calibrator) {
             calibrator.stuckCheck = true;
             ASSERT_TRUE(calibrator.isDisplayConnectionValidAsync(true));
         },
         [](StuckCalibrator& calibrator) { return calibrator.connectionCheckActive(); }},
        {"a profile reload held in its load", "a profile reload",
         [](StuckCalibrator& calibrator) {
             calibrator.stuckReload = true;
             ASSERT_TRUE(calibrator.reloadDisplayProfile(false));
         },
         [](StuckCalibrator& calibrator) { return calibrator.reloadWorkerRunning(0); }},
    };
    // For the whole test: the threads of a case may still be logging as it ends.
    test::DebugCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StuckCalibrator calibrator(bench.resources.string());
        ASSERT_TRUE(calibrator.initialize());
        std::promise<void> open;
        calibrator.gate = open.get_future().share();
        c.start(calibrator);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(calibrator.entered.get_future().wait_for(20s), std::future_status::ready);

        log.clear();
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(calibrator.stopRuns(1000ms)) << "it did not end everything";
        // Three times the bound, for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - began, 3000ms);
        EXPECT_TRUE(log.has(std::string(c.named) + " still running")) << log.text().substr(0, 2000);
        EXPECT_TRUE(c.running(calibrator));

        // Let go, it sees the cancel and ends; its end is waited for and joined.
        open.set_value();
        EXPECT_TRUE(calibrator.stopRuns());
        EXPECT_FALSE(c.running(calibrator));
        std::lock_guard hold(bench.patches->lock);
        bench.patches->pressContinue = nullptr;
    }
}

// The patch's close reaches back into the calibrator: a set-up that made one
// and went no further leaves it to the calibrator's end, which closes it
// before anything of the calibrator goes.
TEST(CalibratorStop, aPatchMadeWithoutATaskIsClosedAtTheEnd)
{
    RunBench bench{{"SimA"}, false};
    {
        test::ScriptedCalibrator calibrator(bench.resources.string());
        ASSERT_TRUE(calibrator.initialize());
        ASSERT_TRUE(calibrator.createColorPatchOnDisplay(false));
        ASSERT_FALSE(calibrator.hasTask());
    }
    std::lock_guard hold(bench.patches->lock);
    EXPECT_EQ(bench.patches->made, 1);
    EXPECT_EQ(bench.patches->closes, 1);
}

} // namespace
} // namespace orvane
