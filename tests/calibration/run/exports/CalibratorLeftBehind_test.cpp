// A proof closed while a call still holds its calibrator, as a run stuck in
// an instrument holds it: the destruction returns at once and leaves that
// calibrator behind; the next proof's calibrator is made beside it and its
// page run with the virtual sensor measures on while the first one ends,
// on the main loop, once the call returns. That end used to take out what
// the later calibrator had put in place (its services, translations,
// manual-sensor host, run accessor, its instrument on the measuring path,
// its engines and the keep-awake), after the main loop had waited half a
// minute for the call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ProcessCalibrator.h"
#include "RunBench.h"
#include "calibration/engine/MeasuringPath.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "devices/instruments/SpecialSensors.h"
#include "foundation/ApplicationServices.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "shell/ViewerPorts.h"
#include "support/HandedTasks.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPanel = R"({ "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 } } ] })";

/// Where and when the calibrator went.
struct Lifetime {
    std::atomic<bool> destroyed{false};
    std::thread::id destroyedOn;
};

class WatchedCalibrator final : public QVLCalibratorPrivate {
public:
    WatchedCalibrator(const std::string& resources, std::shared_ptr<Lifetime> life)
        : QVLCalibratorPrivate(resources), myLife(std::move(life))
    {
    }
    ~WatchedCalibrator() override
    {
        myLife->destroyedOn = std::this_thread::get_id();
        myLife->destroyed = true;
    }

private:
    std::shared_ptr<Lifetime> myLife;
};

/// The process's calibrator as the entry points make it; null when none was made.
QVLCalibratorPrivate* makeProcessCalibrator(const std::filesystem::path& resources,
                                            std::shared_ptr<Lifetime> life)
{
    test::writeFile(devicesConfigPath(), kPanel);
    QVLCalibratorPrivate* made = nullptr;
    setCalibratorCreator([&](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
        auto calibrator = std::make_unique<WatchedCalibrator>(resources.string(), life);
        made = calibrator.get();
        return std::unique_ptr<QVLCalibratorEntry>(std::move(calibrator));
    });
    const bool created = QVLCreateCalibrator(nullptr, "", "");
    setCalibratorCreator({});
    return created && exportsCalibrator().get() == made ? made : nullptr;
}

/// A call into the calibrator that returns when the test says: it holds
/// the calibrator on a thread of its own meanwhile.
class HeldCall {
public:
    HeldCall()
        : myThread([this, hold = currentCalibratorEntry(), release = myRelease.get_future()]() mutable {
              release.wait();
              hold.reset();
          })
    {
    }
    ~HeldCall() { end(); }
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;
    void end()
    {
        if (!myThread.joinable()) return;
        myRelease.set_value();
        myThread.join();
    }

private:
    std::promise<void> myRelease;
    std::thread myThread;
};

struct CalibratorLeftBehind : ::testing::Test {
    void TearDown() override
    {
        // A failed step leaves the first one behind: its call has returned by now.
        mainLoop.run();
        test::destroyProcessCalibrator();
    }

    test::RunBench bench{{"SimA"}};
    test::MainLoopTasks mainLoop;
};

TEST_F(CalibratorLeftBehind, theNextProofsRunMeasuresOnWhileTheFirstCalibratorEndsOnTheMainLoop)
{
    const auto firstLife = std::make_shared<Lifetime>();
    ASSERT_NE(makeProcessCalibrator(bench.resources, firstLife), nullptr);
    HeldCall stuck;

    const auto began = std::chrono::steady_clock::now();
    QVLDestroyCalibrator();
    // It waits a quarter of a second for the call; three times that for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 750ms) << "the main loop is not held";
    EXPECT_FALSE(firstLife->destroyed) << "a call still holds it";
    EXPECT_EQ(exportsCalibrator(), nullptr);

    const auto secondLife = std::make_shared<Lifetime>();
    QVLCalibratorPrivate* second = makeProcessCalibrator(bench.resources, secondLife);
    ASSERT_NE(second, nullptr) << "the next proof has a calibrator of its own";
    bench.autoContinue(*second);
    test::setUpAsThePageDoes("Virtual Sensor", false);
    ASSERT_FALSE(HasFatalFailure());
    const auto countAtLeast = [](int count) {
        return test::waitFor([count] { return orvane::measurementStatus().currentCount() >= count; }, 60);
    };
    ASSERT_TRUE(countAtLeast(3)) << lastErrorOrWarning();
    const UUPluginInstrument* sensor = measurementSensor::instance().sensor();
    ASSERT_NE(sensor, nullptr);
    const Display_Calibrator* engine = calibratorEngine(0);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(bench.keepAwake->active);

    // The call returns on its thread; the end waits for the main loop.
    stuck.end();
    EXPECT_FALSE(firstLife->destroyed);
    mainLoop.run();
    ASSERT_TRUE(firstLife->destroyed);
    EXPECT_EQ(firstLife->destroyedOn, std::this_thread::get_id()) << "on the main loop";
    EXPECT_EQ(calibratorsLeftBehind(), 0u);

    // What the second calibrator put in place is still there.
    EXPECT_EQ(measurementSensor::instance().sensor(), sensor) << "its instrument";
    EXPECT_EQ(calibratorEngine(0), engine) << "its engine";
    EXPECT_TRUE(bench.keepAwake->active) << "the screen saver kept away";
    EXPECT_EQ(currentCalibrationRun().processKind, 1) << "the plug-ins still see its run";
    const CalibratorServices services = calibratorServices();
    EXPECT_TRUE(services.setSwitches && services.setAlertCallback && services.setBoldFontAsNormal);
    {
        // The manual sensor's reading ends its wait through the host it installed.
        std::thread waiting([second] { (void)second->waitForManualMeasurement(); });
        const bool began = test::waitFor([second] { return second->waitingForManualReading(); }, 10);
        setManualReading(1, 2, 3);
        const bool ended =
            began && test::waitFor([second] { return !second->waitingForManualReading(); }, 10);
        if (!ended) second->requestCancel();
        waiting.join();
        EXPECT_TRUE(began && ended) << "its manual-sensor host";
    }
    const int measured = orvane::measurementStatus().currentCount();
    EXPECT_TRUE(countAtLeast(measured + 3)) << "its run measures on: " << lastErrorOrWarning();
    cancelMeasurements(true);
    EXPECT_EQ(test::statusAtTheEnd(*second), "cancelled");
    EXPECT_FALSE(secondLife->destroyed);
    // Its table is used between runs.
    setTranslationSet({"Cancel=Abbrechen"});
    EXPECT_EQ(::translate("Cancel"), "Abbrechen") << "the exported translations reach it";
}

} // namespace
} // namespace orvane
