// The page's calibrator_calibrateViewBooth: through the bridge, the browser
// side's dispatcher, the facade and the exports the program's start-up
// installs, the SLS booth of devices.json's "sim" backend calibrates itself,
// measured with the calibrator's chosen instrument (the simulated i1Display
// Pro) through the engine's measuring path, and the page hears the end as a
// call of its own. One run at a time, never beside a display run's use of
// the instrument; a booth that stops answering ends it, and so do the next
// booth command and the calibrator's going.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "ProcessCalibrator.h"
#include "RunBench.h"
#include "ShellFakes.h"
#include "calibration/engine/EngineStartup.h"
#include "calibration/run/exports/BoothExports.h"
#include "calibration/run/exports/ExportsStartup.h"
#include "colour/Colorimetry.h"
#include "devices/booths/BoothSelfCalibration.h"
#include "devices/booths/SlsBooth.h"
#include "devices/booths/ViewBooth.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/SimSlsBooth.h"
#include "devices/vendor/ftdi/D2xxLibrary.h"
#include "shell/Bridge.h"
#include "shell/Dispatcher.h"
#include "shell/ViewerExports.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDevices = R"({
  "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 } } ],
  "instruments": { "i1d3": { "backend": "sim" } },
  "booths": { "systemSerialPorts": false, "ftdi": { "backend": "sim" } } })";

int kelvinOf(const std::array<float, 3>& xyz)
{
    float kelvin = 0;
    interpolateLocusByX(xyz[0] / (xyz[0] + xyz[1] + xyz[2]), nullptr, &kelvin);
    return int(kelvin);
}

class PageBoothCalibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's start-up, as far as these areas go.
        installViewerExports();
        installCalibrationEngineArea();
        installCalibrationExportsArea();
        // The booth's light data as the client ships them.
        fs::copy(fs::path(ORVANE_CLIENT_RESOURCES) / "Lights", bench.resources / "Lights", fs::copy_options::recursive);
        simulatedSlsBooth().reset();
        resetSlsState();
        setD2xxBackend(nullptr);
        calibrator = test::createProcessCalibrator(bench.resources, kDevices);
        ASSERT_NE(calibrator, nullptr);
        ASSERT_TRUE(calibrator->setSensorParameters("i1Display Pro", true));
        ASSERT_TRUE(selectViewBoothModel("SmartLightningSystem", true));
    }
    void TearDown() override
    {
        releaseCurrentViewBooth();
        test::destroyProcessCalibrator();
        setEngineBoothMeasurement({});
        setCalibratorFamilyExports(nullptr);
        setNativeExports(nullptr);
        setD2xxBackend(nullptr);
        resetSlsState();
        simulatedSlsBooth().reset();
    }

    /// The page calls the bridge; what it forwards reaches the browser side.
    void pageCalls(const std::string& name, std::vector<JsValue> args)
    {
        const std::size_t before = sentCount();
        (void)MyV8Handler().Execute({name, std::move(args)}, page.browser);
        std::vector<ProcessMessage> forwarded;
        {
            std::lock_guard lock(queue.mutex);
            for (std::size_t i = before; i < queue.sent.size(); ++i) forwarded.push_back(queue.sent[i].message);
        }
        ASSERT_EQ(forwarded.size(), 1u) << name << " goes to the browser side";
        EXPECT_TRUE(indirectV8Handler_Execute(page.browser, 0, forwarded.front()));
    }
    void calibrateFromThePage(int luminance, int kelvin)
    {
        pageCalls("calibrator_calibrateViewBooth", {JsValue::fromInt(luminance), JsValue::fromInt(kelvin)});
    }
    /// The page's next viewBoothCalibrated call, as the main loop runs it; "" when none comes.
    std::string pageHears(double seconds = 30)
    {
        std::string heard;
        test::waitFor(
            [&] {
                queue.run();
                for (std::size_t i = seen; i < page.browser->scripts.size(); ++i) {
                    if (page.browser->scripts[i].find("viewBoothCalibrated(") == std::string::npos) continue;
                    heard = page.browser->scripts[i];
                    seen = i + 1;
                    return true;
                }
                return false;
            },
            seconds);
        return heard;
    }
    /// The page's call; `message` as the script quotes it.
    static std::string call(int code, const std::string& message)
    {
        return "if (typeof viewBoothCalibrated === 'function') viewBoothCalibrated(" + std::to_string(code) + ", '" +
               message + "');";
    }
    std::size_t sentCount()
    {
        std::lock_guard lock(queue.mutex);
        return queue.sent.size();
    }

    test::RunBench bench{{"SimA"}};
    test::RecordingQueue queue;
    test::CurrentBrowser page;
    QVLCalibratorPrivate* calibrator = nullptr;
    std::size_t seen = 0;
};

TEST_F(PageBoothCalibration, theBoothCalibratesItselfAndThePageHearsIt)
{
    bool offered = false;
    for (const WindowFunction& f : bridgeWindowFunctions())
        if (f.name == "calibrator_calibrateViewBooth") offered = f.mode == FunctionMode::async;
    EXPECT_TRUE(offered) << "the page has the function, and it does not wait for the run";

    calibrateFromThePage(200, 5000);
    EXPECT_EQ(pageHears(), call(0, "The booth is calibrated to 200 cd/m2 at 5000 K and has stored the setting."));
    // The blocking form's limits, both inclusive: 50 K and 10 cd/m2.
    const auto light = simulatedSlsBooth().light();
    EXPECT_LE(std::fabs(light[1] - 200), 10) << light[1];
    EXPECT_LE(std::abs(kelvinOf(light) - 5000), 50) << kelvinOf(light);
    EXPECT_EQ(simulatedSlsBooth().saves(), 1) << "the booth stored its setting";
    EXPECT_FALSE(instrumentOnBooth());
    EXPECT_FALSE(boothSelfCalibrationRunning());
}

TEST_F(PageBoothCalibration, oneRunAtATimeAndTheInstrumentGoesToOneOfThem)
{
    // A display run's set-up has the instrument: the booth waits its turn.
    const qvlSetupStatus* setup = calibrator->setupMeasurementProcess(nullptr, nullptr);
    ASSERT_EQ(setup->code, 0) << setup->message;
    calibrateFromThePage(200, 5000);
    EXPECT_EQ(pageHears(), call(-1, "A display calibration is using the instrument."));
    calibrator->cancelSetup();
    ASSERT_EQ(calibrator->setupStep(), 0);

    // A booth run holds it (here, held at its sensor's lock): a second one
    // and a display run's set-up are refused until it ends. The lock is
    // held on a thread of its own, as a booth run holds it: held on this
    // one, it would come before the set-up's lock here after the set-up
    // took it before the sensor's above, an inversion of the test's making.
    struct Holder {
        std::promise<void> release;
        std::thread thread;
        // A failed assertion below leaves early: the lock goes all the same.
        ~Holder()
        {
            if (!thread.joinable()) return;
            release.set_value();
            thread.join();
        }
    } holder;
    std::promise<void> held;
    holder.thread = std::thread([&, released = holder.release.get_future()] {
        calibrator->lockSensor();
        held.set_value();
        released.wait();
        calibrator->unlockSensor();
    });
    held.get_future().wait();
    calibrateFromThePage(200, 5000);
    ASSERT_TRUE(boothSelfCalibrationRunning());
    calibrateFromThePage(300, 6000);
    EXPECT_EQ(pageHears(5), call(-1, "The booth is calibrating itself already."));
    setup = calibrator->setupMeasurementProcess(nullptr, nullptr);
    EXPECT_EQ(setup->code, -1);
    EXPECT_EQ(setup->message, "The viewing booth is calibrating itself with the instrument.");
    holder.release.set_value();
    holder.thread.join();
    EXPECT_EQ(pageHears(), call(0, "The booth is calibrated to 200 cd/m2 at 5000 K and has stored the setting."));

    // Then the instrument is the display run's again.
    setup = calibrator->setupMeasurementProcess(nullptr, nullptr);
    EXPECT_EQ(setup->code, 0) << setup->message;
    calibrator->cancelSetup();
}

TEST_F(PageBoothCalibration, aBoothThatStopsAnsweringEndsTheRun)
{
    simulatedSlsBooth().setSilent(true);
    const auto began = std::chrono::steady_clock::now();
    calibrateFromThePage(200, 5000);
    EXPECT_EQ(pageHears(15), call(-1, "The booth stopped answering; nothing was stored."));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10)) << "one command's wait, no more";
    EXPECT_EQ(simulatedSlsBooth().saves(), 0);
    EXPECT_FALSE(boothSelfCalibrationRunning());
}

TEST_F(PageBoothCalibration, anotherBoothCommandAndTheCalibratorsGoingEndTheRunFirst)
{
    // Each command to the silent booth waits out its answer's deadline: the
    // run is under way when the next booth command comes.
    simulatedSlsBooth().setSilent(true);
    calibrateFromThePage(200, 5000);
    ASSERT_TRUE(boothSelfCalibrationRunning());
    theFacade().turnViewBoothOff();
    EXPECT_FALSE(boothSelfCalibrationRunning()) << "ended before the booth was switched";
    EXPECT_EQ(pageHears(5), call(-1, "The booth\\'s calibration was stopped; nothing was stored."));

    // So does the calibrator's going.
    calibrateFromThePage(200, 5000);
    ASSERT_TRUE(boothSelfCalibrationRunning());
    test::destroyProcessCalibrator();
    EXPECT_FALSE(boothSelfCalibrationRunning());
    EXPECT_EQ(pageHears(5), call(-1, "The booth\\'s calibration was stopped; nothing was stored."));

    // Without a calibrator there is nothing to measure with.
    simulatedSlsBooth().setSilent(false);
    calibrateFromThePage(200, 5000);
    EXPECT_EQ(pageHears(5), call(-1, "There is no calibrator to measure the booth with."));
}

// The booth's run measures with the calibrator's instrument and holds the
// calibrator as it does: the calibrator's going stops it before anything
// waits for the calls that hold it, or that hold would keep the calibrator,
// and the instrument on the booth, until the run gave up by itself.
TEST_F(PageBoothCalibration, theCalibratorsGoingStopsTheBoothsRunBeforeItWaitsForItsCalls)
{
    simulatedSlsBooth().setSilent(true);
    calibrateFromThePage(200, 5000);
    ASSERT_TRUE(boothSelfCalibrationRunning());
    QVLDestroyCalibrator();
    calibrator = nullptr;
    EXPECT_FALSE(boothSelfCalibrationRunning()) << "stopped before the wait";
    EXPECT_FALSE(instrumentOnBooth());
    // The run's hold went on its own thread: the main loop ends the calibrator.
    queue.run();
    EXPECT_EQ(calibratorsLeftBehind(), 0u);
    EXPECT_EQ(pageHears(5), call(-1, "The booth\\'s calibration was stopped; nothing was stored."));
}

// A calibrator destroyed without the entry points (a test's, or one made
// twice at once) ends a booth's run that measures with it before it goes.
TEST_F(PageBoothCalibration, aCalibratorDestroyedOutrightStopsTheBoothsRunFirst)
{
    simulatedSlsBooth().setSilent(true);
    auto own = std::make_unique<QVLCalibratorPrivate>(bench.resources.string());
    std::atomic<bool> releasedWhole{false};
    BoothCalibrationJob job;
    job.luminance = 200;
    job.kelvin = 5000;
    job.prepare = [] { return std::string(); };
    job.release = [&releasedWhole, calibrator = own.get()] {
        (void)calibrator->disconnectSensor(false);
        releasedWhole = true;
    };
    job.ended = [](const BoothCalibrationEnd&) {};
    ASSERT_TRUE(startBoothSelfCalibration(std::move(job)));
    own.reset();
    EXPECT_FALSE(boothSelfCalibrationRunning());
    EXPECT_TRUE(releasedWhole) << "the run let the instrument go while the calibrator was whole";
}

} // namespace
} // namespace orvane
