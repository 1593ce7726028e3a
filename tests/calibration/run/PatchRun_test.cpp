// Whole runs with the real measurement patch on this test's own X screen:
// the window system's display, the patch window drawn by Mesa, the
// simulated i1Display Pro reading the screen at the display's centre, and
// the buttons pressed through XTest while this thread plays the main thread.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "DisplayEngineBench.h"
#include "ReadingCheck.h"
#include "RunBench.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/RunEngine.h"
#include "calibration/run/patch/ColorPatchGL.h"
#include "calibration/run/patch/PatchWindow.h"
#include "colour/CalibrationStatus.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/I1d3Library.h"
#include "foundation/Folders.h"
#include "shell/MainThreadTick.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"

// Last: Xlib's macros would break the headers above.
#include "PatchClicks.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::RunBench;

// The panel of gamma 2.4; instruments see what the screen shows at its centre.
const char* const kSetUp = R"({
  "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 }, "noise": { "sigma": 0.0005, "seed": 3 },
                  "tap": "screen" } ],
  "instruments": { "i1d3": { "backend": "sim" } } })";

class PatchRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        setEngineClock(nullptr); // frames and readings in real time
        setViewerResourcesFolder(ORVANE_CLIENT_RESOURCES); // the overlay's pictures
        resetViewerInstancesForTest();
        // Registered: the main thread's tick reaches its layer masters.
        instance = createViewerInstance("Viewer");
        calibrator.setViewerInstance(instance);
        installColorPatchGL();
        test::writeFile(devicesConfigPath(), kSetUp);
        setI1d3Backend(nullptr);
        ASSERT_TRUE(calibrator.initialize());
        engine = dynamic_cast<ovCalibrator*>(calibratorEngine(0));
        ASSERT_NE(engine, nullptr);
        // Each reading's screen colour must be the colour the engine measures.
        reads.watch(engine, panel, 1.0f, [this] {
            if (const auto patch = currentColorPatch())
                if (const auto window = patch->window()) windowSeen = window->getHandle();
        });
        ASSERT_TRUE(calibrator.setSensorParameters("i1Display Pro", true));
        // The calibrator names and places the profile; earlier runs' files go.
        calibrator.setDestinationProfilePath("");
        for (const auto& file : fs::directory_iterator(calibrator.historyFolder())) fs::remove_all(file.path());
        calibrator.processRecord().setProcess(1, true, false);
        calibrator.calibrationParameters()->absoluteBlack = false;
        ASSERT_TRUE(calibrator.enableUIOnPatch());
    }
    void TearDown() override
    {
        calibrator.shutdown();
        setSimulatedDisplayReading(nullptr);
        setI1d3Backend(nullptr);
        setCurrentPatchColour(255, 255, 255);
        resetViewerInstancesForTest();
    }

    /// Plays the main thread until the run ends; presses `button` whenever
    /// the task waits for continue. False on time-out.
    bool mainThreadUntilTheEnd(const char* button, int seconds)
    {
        return test::playRunPressing(calibrator, button, seconds, presses);
    }

    RunBench bench{{}};
    SimulatedDisplay panel{parseDevicesConfig(kSetUp, "/")->displays.at(0)};
    std::shared_ptr<qvlViewerInstance> instance;
    QVLCalibratorPrivate calibrator{bench.resources.string()};
    ovCalibrator* engine = nullptr;
    test::ReadingCheck reads;
    int presses = 0;
    platform::WindowHandle windowSeen = 0;
};

TEST_F(PatchRun, continuePressedOnThePatchRunsTheCalibrationItShows)
{
    ASSERT_TRUE(calibrator.runProcess());
    ASSERT_TRUE(mainThreadUntilTheEnd("continueButton", 600));
    EXPECT_GE(presses, 1);
    EXPECT_EQ(measurementStatus().error(), "completed");
    {
        std::lock_guard hold(reads.lock);
        EXPECT_EQ(reads.mismatched, 0) << reads.firstMismatch;
        EXPECT_GT(reads.readings, 16);
        EXPECT_NE(windowSeen, 0u) << "the readings saw the patch window";
    }
    // With the engine's last video table on the card, greys follow the lightness target.
    const auto errors = test::lightnessErrors([&](float level, float xyz[3]) {
        const float rgb[3] = {level, level, level};
        panel.emitted(rgb, xyz);
    });
    for (std::size_t k = 0; k < errors.size(); ++k) EXPECT_LT(errors[k], 0.5f) << "level " << 10 * (k + 1);

    // The run's profile is the display's, validated, with its history and validation files.
    const fs::path destination = calibrator.destinationProfilePath();
    qvlDisplaySession* session = calibrator.currentDisplaySession();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(fs::is_regular_file(destination));
    EXPECT_EQ(getDisplayProfilePath(session->displayId), destination.string());
    pQVLTag record(destination.string());
    ASSERT_TRUE(record.load());
    float averageDeltaE = 99;
    ASSERT_TRUE(record.getFloat("averageDeltaE", averageDeltaE, 0));
    EXPECT_LT(averageDeltaE, 1.0f);
    EXPECT_TRUE(fs::is_regular_file(fs::path(calibrator.historyFolder()) / (session->modelName + ".txt")));
    int validations = 0;
    for (const auto& file : fs::directory_iterator(calibrator.historyFolder()))
        if (file.path().filename().string().rfind("validation", 0) == 0) ++validations;
    EXPECT_EQ(validations, 1);

    // Nothing of the patch is left.
    EXPECT_EQ(currentColorPatch(), nullptr);
    EXPECT_FALSE(platform::isWindow(windowSeen));
    for (int i = 0; i < 300 && patchTasksRunning() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(patchTasksRunning(), 0);
}

TEST_F(PatchRun, cancelPressedOnThePatchEndsTheTask)
{
    ASSERT_TRUE(calibrator.runProcess());
    // The calibrator's patch-UI switches reach the patch it made.
    const std::shared_ptr<qvlColorPatchGL> made = currentColorPatch();
    ASSERT_NE(made, nullptr);
    calibrator.setSDKColorPatchUIEnabled(true, false, true);
    EXPECT_EQ(made->displayFlags(), (std::array<bool, 2>{true, false}));
    ASSERT_TRUE(mainThreadUntilTheEnd("cancelButton", 120));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(measurementStatus().error(), "cancelled");
    EXPECT_EQ(measurementStatus().info(), "cancelled by User");
    EXPECT_FALSE(calibrator.hasTask());
    EXPECT_EQ(currentColorPatch(), nullptr);
    EXPECT_FALSE(made->hasWindow());
}

// A reading asks whether there is a task while it holds the measuring
// path's lock (the patch's LED reports do); a teardown closes the patch, and
// the close takes that lock to unhook its reports. The teardown held the task
// lock throughout: ThreadSanitizer reported the two orders as a lock-order
// inversion, and without it the two threads could wait for each other.
TEST_F(PatchRun, aReadingAsksForTheTaskWhileAnotherThreadTearsItDown)
{
    calibrator.processRecord().processKind = 3; // nothing stacked: the task ends, its patch stays
    calibrator.createMeasurementTask(nullptr, nullptr);
    ASSERT_TRUE(calibrator.hasTask());
    ASSERT_NE(currentColorPatch(), nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    std::thread reading([&] {
        measurementSensor& path = measurementSensor::instance();
        while (!stop) {
            if (path.isReady(false)) {
                (void)calibrator.hasTask();
                path.unlock();
            }
            ++asked;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(test::waitFor([&] { return asked > 0; }));
    std::atomic<bool> tornDown{false};
    std::thread teardown([&] {
        calibrator.destroyMeasurementTask();
        tornDown = true;
    });
    const bool ended = test::waitFor([&] { return tornDown.load(); }, 60);
    stop = true;
    if (!ended) {
        ADD_FAILURE() << "the teardown and the reading wait for each other";
        std::_Exit(1); // neither thread can be joined
    }
    teardown.join();
    reading.join();
    EXPECT_FALSE(calibrator.hasTask());
    EXPECT_EQ(currentColorPatch(), nullptr) << "the teardown closed the patch";
}

// A run that has the user place the sensor on a spot of the screen (the
// measurement panel's patch on the proof) has the simulated sensor read the
// screen there; with no spot it reads the display's centre, where the patch
// window shows.
TEST(SensorSpot, theSimulatedSensorReadsTheScreenOnTheRunsSpot)
{
    test::writeFile(devicesConfigPath(), kSetUp);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // A window of one colour away from the centre, placed where asked.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x20A040;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 30, 40, 60, 50, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    const auto pixelAt = [](int x, int y) {
        const std::vector<std::uint32_t> p = platform::readScreenPixels(x, y, 1, 1);
        return p.size() == 1 ? p[0] & 0xFFFFFF : 0xFFFFFFFFu;
    };
    for (int i = 0; i < 300 && pixelAt(60, 65) != 0x20A040; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(pixelAt(60, 65), 0x20A040u) << "the window is on the screen";
    const auto seen = [](std::uint32_t pixel) {
        const float rgb[3] = {float(pixel >> 16 & 0xFF), float(pixel >> 8 & 0xFF), float(pixel & 0xFF)};
        float xyz[3];
        readSimulatedDisplay(0, rgb, xyz);
        return std::array<double, 3>{xyz[0], xyz[1], xyz[2]};
    };
    const DisplayRect screen = getDisplayRectFromIndexTopDown(0);
    const std::uint32_t centre = pixelAt(int(screen.left + screen.width() / 2), int(screen.top + screen.height() / 2));
    ASSERT_NE(centre, 0x20A040u);

    SimInstrument sensor("i1d3", {});
    const struct {
        const char* where;
        std::optional<std::array<int, 2>> spot;
        std::uint32_t pixel;
    } cases[] = {{"on the spot", std::array<int, 2>{60, 65}, 0x20A040}, {"no spot: the centre", std::nullopt, centre}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        setSensorSpot(c.spot);
        const std::array<double, 3> got = sensor.reading(), want = seen(c.pixel);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], want[k] * 0.01 + 0.01) << k;
    }
    setSensorSpot(std::nullopt);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

} // namespace
} // namespace orvane
