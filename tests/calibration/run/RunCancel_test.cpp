// A run held in an instrument call ends at its cancel, by itself and within
// seconds: the i1Display Pro behind a spotread that stops answering, in the
// set-up's sensor calibration (the sensor prompt's CANCEL) and in the task's
// first reading (the page's cancel); a stop signal ends each as its cancel does. A cancel is its own calibrator's:
// another calibrator's set-up, started while the first one's cancel stands,
// goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "CalibratorFixture.h"
#include "FakeSpotread.h"
#include "RunBench.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/vendor/I1d3Library.h"
#include "foundation/StopSignal.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
using test::FakeSpotread;
using test::kReadingPrompt;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const std::string kWhite = "say \\n\\n Result is XYZ: 95.047000 100.000000 108.883000, D50 Lab: 100.0 0.0 0.0\\n\\n\n";

// Its own limits are long: only the cancel ends a wait within the test's bound.
std::string devicesWithSpotread()
{
    return std::string(R"({ "displays": [ { "display": 0 } ],
  "instruments": { "i1d3": { "backend": "spotread" } },
  "spotread": { "executable": ")") +
           ORVANE_FAKE_SPOTREAD + R"(", "listSeconds": 30, "startSeconds": 30, "readSeconds": 30 } })";
}

class SpotreadRun : public ::testing::Test {
protected:
    void start(const std::string& session)
    {
        fake = std::make_unique<FakeSpotread>(test::spotreadUsage("X-Rite i1 DisplayPro, ColorMunki Display") + session);
        test::writeFile(devicesConfigPath(), devicesWithSpotread());
        setI1d3Backend(nullptr);
        ASSERT_TRUE(calibrator.initialize());
        ASSERT_TRUE(calibrator.setSensorParameters("i1Display Pro", true));
        calibrator.setDestinationProfilePath((test::freshDir("profiles") / "SimA.icc").string());
        calibrator.processRecord().setProcess(1, false, false);
        bench.autoContinue(calibrator);
    }
    void TearDown() override
    {
        calibrator.shutdown();
        setI1d3Backend(nullptr);
        setCurrentPatchColour(255, 255, 255);
    }
    /// Whether spotread's session (not its listing) has been started.
    bool sessionStarted()
    {
        for (const std::string& run : fake->runs())
            if (run != "-?") return true;
        return false;
    }

    /// The sensor calibration reads the diffuser's position: spotread's
    /// start, then silence. `end` ends the set-up waiting there; the status
    /// the page then reads is `status`.
    void setUpHeldInTheSensorCalibrationEndsBy(const std::function<void()>& end, const std::string& status)
    {
        start("hang\n");
        if (HasFatalFailure()) return;
        const qvlSetupStatus prompt = *calibrator.setupMeasurementProcess(nullptr, nullptr);
        ASSERT_EQ(prompt.code, 0) << prompt.message;
        ASSERT_EQ(prompt.prompt, 0) << "the sensor prompt";

        std::promise<qvlSetupStatus> answered;
        std::future<qvlSetupStatus> answer = answered.get_future();
        std::thread setUp([&] { answered.set_value(*calibrator.setupMeasurementProcess(nullptr, nullptr)); });
        const bool held = test::waitFor([&] { return sessionStarted(); }, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto asked = Clock::now();
        end();
        const bool ended = answer.wait_for(std::chrono::seconds(40)) == std::future_status::ready;
        const double seconds = secondsSince(asked);
        setUp.join();
        clearStopForTest();
        ASSERT_TRUE(held) << "spotread's session never started";
        ASSERT_TRUE(ended);
        // Three times the second the cancel promises, for a loaded machine.
        EXPECT_LT(seconds, 3.0);
        const qvlSetupStatus got = answer.get();
        EXPECT_EQ(got.code, -1);
        EXPECT_EQ(got.message, "") << "a cancel, not the instrument's failure";
        EXPECT_EQ(measurementStatus().error(), status);
        EXPECT_EQ(calibrator.setupStep(), 0) << "the next set-up starts from its first step";
        EXPECT_FALSE(calibrator.hasTask());
        EXPECT_TRUE(test::fakeSpotreadChildren().empty()) << "spotread is left";
    }

    /// The diffuser's reading in the set-up, then the first patch's, which
    /// never comes; `end` ends the run waiting for it.
    void runHeldInItsFirstReadingEndsBy(const std::function<void()>& end)
    {
        start(std::string(kReadingPrompt) + "key\n" + kWhite + kReadingPrompt + "key\nhang\n");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(calibrator.runProcess());
        ASSERT_TRUE(test::waitFor([&] { return fake->keys().size() >= 2; }, 30)) << "the first reading was never asked";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto asked = Clock::now();
        end();
        const bool ended = test::waitFor([&] { return calibrator.runFinished() && !calibrator.hasTask(); }, 40);
        const double seconds = secondsSince(asked);
        clearStopForTest();
        ASSERT_TRUE(ended);
        // The run's own steps after the reading (the finisher, the patch's close)
        // come on top of the cancel's second: still seconds, not the reading's 30.
        EXPECT_LT(seconds, 5.0);
        EXPECT_EQ(measurementStatus().error(), "cancelled") << "a cancel is no error";
        EXPECT_TRUE(test::fakeSpotreadChildren().empty()) << "spotread is left";
    }

    test::RunBench bench{{"SimA"}};
    QVLCalibratorPrivate calibrator{bench.resources.string()};
    std::unique_ptr<FakeSpotread> fake;
};

TEST_F(SpotreadRun, aSetUpHeldInTheSensorCalibrationEndsAtItsCancel)
{
    setUpHeldInTheSensorCalibrationEndsBy([this] { calibrator.cancelSetup(); }, "cancelled");
}

// A SIGTERM while the set-up waits there, as the page's set-up step waits on
// the main loop: the step ends as the page's cancel ends it, not as the
// instrument's failure, and the caller is free within seconds.
TEST_F(SpotreadRun, aSetUpHeldInTheSensorCalibrationEndsAtAStop)
{
    setUpHeldInTheSensorCalibrationEndsBy([] { requestStop(); }, "");
}

TEST_F(SpotreadRun, aRunHeldInItsFirstReadingEndsAtThePagesCancel)
{
    runHeldInItsFirstReadingEndsBy([this] { calibrator.requestCancel(); });
}

TEST_F(SpotreadRun, aRunHeldInItsFirstReadingEndsAtAStop)
{
    runHeldInItsFirstReadingEndsBy([] { requestStop(); });
}

// A viewer driver whose connect pauses on the engine's clock, as a device's
// wait does, and fails when its run was cancelled meanwhile.
class PausingDriver : public test::RecordingDriver {
public:
    explicit PausingDriver(int milliseconds) : RecordingDriver("i1Display Pro"), myMilliseconds(milliseconds) {}
    bool connect() override
    {
        wait(myMilliseconds);
        if (stopWhenCancelled()) return false;
        myConnected = true;
        return true;
    }

private:
    int myMilliseconds;
};

// One calibrator over one display, its monitor's connect held until released.
struct HeldCalibrator {
    explicit HeldCalibrator(int connectMilliseconds) : driver(std::make_shared<PausingDriver>(connectMilliseconds))
    {
        monitor = new test::ProbeMonitor;
        monitor->hold = release.get_future().share();
        calibrator.setPluginManagers(nullptr, test::managerOf<test::ProbeMonitor>({{"Generic LCD Monitor", monitor}}));
        auto session = std::make_unique<qvlDisplaySession>(0);
        session->displayName = session->modelName = "SimA 1";
        session->rect[2] = 1080, session->rect[3] = 1920;
        qvlDisplayEntry entry;
        entry.displayName = entry.uiName = "SimA 1";
        entry.current = true;
        entry.monitorPluginName = "Generic LCD Monitor";
        calibrator.addDisplay(std::move(entry), std::move(session));
        calibrator.setDriverFinder([d = driver](const std::string&) -> std::shared_ptr<instrument> { return d; });
        calibrator.sensorParameters()->pluginName = "i1Display Pro";
        calibrator.processRecord().setProcess(1, true, false);
    }
    /// The set-up's first call on a thread of its own; it waits in the monitor's connect.
    void setUp()
    {
        thread = std::thread([this] {
            status = *calibrator.setupMeasurementProcess(nullptr, nullptr);
            answered = true;
        });
        monitor->entered.get_future().wait();
    }
    /// Lets the monitor connect; the time until the set-up's answer.
    double finish()
    {
        const auto released = Clock::now();
        release.set_value();
        thread.join();
        return secondsSince(released);
    }

    std::promise<void> release;
    std::shared_ptr<PausingDriver> driver;
    test::ProbeMonitor* monitor = nullptr; // the manager's
    test::AlertingCalibrator calibrator{""};
    std::thread thread;
    qvlSetupStatus status;
    std::atomic<bool> answered{false};
};

TEST(RunCancels, aCancelIsItsOwnCalibratorsWhateverStartsAfterIt)
{
    // Real pauses: a device's wait is what the cancel must reach.
    setEngineClock(nullptr);
    {
        HeldCalibrator first(20000), second(300);
        first.setUp();
        // Asked while the first set-up is elsewhere: its next device wait must see it.
        first.calibrator.cancelSetup();
        // The second calibrator's run starts after that cancel.
        second.setUp();
        const double firstSeconds = first.finish();
        EXPECT_LT(firstSeconds, 3.0) << "three times the cancel's second: the driver's pause ended at it";
        EXPECT_EQ(first.status.code, -1);
        EXPECT_EQ(first.status.message, "");
        second.finish();
        EXPECT_EQ(second.status.code, 0) << "the other calibrator's set-up went on: " << second.status.message;
        EXPECT_TRUE(second.driver->checkConnection());
    }
    measurementSensor::instance().setDriver(nullptr);
    test::unplugDisplayParams();
}

TEST(RunCancels, aCancelWhileASetUpCallWaitsForItsTurnIsThatSetUpsToo)
{
    setEngineClock(nullptr);
    {
        HeldCalibrator held(20000);
        held.setUp();
        // A second set-up call (the run's next step) waits while the first holds the set-up.
        std::promise<qvlSetupStatus> answered;
        std::future<qvlSetupStatus> answer = answered.get_future();
        std::atomic<bool> calling{false};
        std::thread next([&] {
            calling = true;
            answered.set_value(*held.calibrator.setupMeasurementProcess(nullptr, nullptr));
        });
        while (!calling) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        held.calibrator.cancelSetup();
        const auto asked = Clock::now();
        held.finish();
        const bool ended = answer.wait_for(std::chrono::seconds(40)) == std::future_status::ready;
        const double seconds = secondsSince(asked);
        next.join();
        ASSERT_TRUE(ended);
        // The waiting call starts the run afresh, yet under the cancel that came meanwhile.
        EXPECT_LT(seconds, 3.0);
        EXPECT_EQ(answer.get().code, -1);
        EXPECT_EQ(held.status.code, -1);
    }
    measurementSensor::instance().setDriver(nullptr);
    test::unplugDisplayParams();
}

} // namespace
} // namespace orvane
