// The process's calibrator destroyed under the viewer's run, as a proof's
// teardown destroys it last, at each moment of a run on the end-to-end bench:
// its display connection check, its set-up (the sensor connecting), its
// measuring. The destruction waits for the run's calls only, and the run
// ends by itself as at a cancel: dialogs gone, the patch closed, the video
// table put back, no alert, the viewer taking input again. The destruction
// used to free the calibrator under the run (a locked mutex destroyed, the
// i1Display Pro's connect on freed memory, then a crash on the run's thread).
#include "RunEndToEndFixture.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "calibration/ui/CalibrationRun.h"

// fontconfig (under FLTK) keeps its font cache to the end of the process on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace orvane {
namespace {

using namespace std::chrono_literals;

enum class Moment { connectionCheck, setUp, measuring };

/// The set-up's i1Display Pro, whose next open takes half a second once
/// armed, and says when it has begun.
class GatedI1d3 final : public I1d3Backend {
public:
    explicit GatedI1d3(std::shared_ptr<I1d3Backend> sim) : mySim(std::move(sim)) {}
    void arm() { myArmed = true; }
    bool waitUntilOpening(std::chrono::seconds limit)
    {
        std::unique_lock hold(myLock);
        return myOpening.wait_for(hold, limit, [&] { return myInside; });
    }
    int deviceOpen(i1d3Handle handle) override
    {
        if (myArmed.exchange(false)) {
            {
                std::lock_guard hold(myLock);
                myInside = true;
            }
            myOpening.notify_all();
            std::this_thread::sleep_for(500ms);
        }
        return mySim->deviceOpen(handle);
    }
    int initialize() override { return mySim->initialize(); }
    int destroy() override { return mySim->destroy(); }
    std::uint16_t numberOfDevices() override { return mySim->numberOfDevices(); }
    int deviceHandle(int index, i1d3Handle* handle) override { return mySim->deviceHandle(index, handle); }
    int deviceClose(i1d3Handle handle) override { return mySim->deviceClose(handle); }
    int setTargetLCDTime(i1d3Handle handle, double seconds) override { return mySim->setTargetLCDTime(handle, seconds); }
    int setLEDControl(i1d3Handle handle, int mode, double first, double second, int count) override
    {
        return mySim->setLEDControl(handle, mode, first, second, count);
    }
    int deviceInfo(i1d3Handle handle, i1d3DeviceInfo* info) override { return mySim->deviceInfo(handle, info); }
    int serialNumber(i1d3Handle handle, char* serial) override { return mySim->serialNumber(handle, serial); }
    int calibrationList(i1d3Handle handle, int* count, i1d3CalibrationEntry* entries) override
    {
        return mySim->calibrationList(handle, count, entries);
    }
    int calibration(i1d3Handle handle, i1d3CalibrationEntry* entry) override { return mySim->calibration(handle, entry); }
    int setCalibrationFromFile(i1d3Handle handle, const char* path) override
    {
        return mySim->setCalibrationFromFile(handle, path);
    }
    int setMeasurementMode(i1d3Handle handle, int mode) override { return mySim->setMeasurementMode(handle, mode); }
    int measureXYZ(i1d3Handle handle, double xyz[3]) override { return mySim->measureXYZ(handle, xyz); }
    int measureAmbient(i1d3Handle handle, double ambient[3]) override { return mySim->measureAmbient(handle, ambient); }
    int readDiffuserPosition(i1d3Handle handle, unsigned char* position) override
    {
        return mySim->readDiffuserPosition(handle, position);
    }

private:
    std::shared_ptr<I1d3Backend> mySim;
    std::atomic<bool> myArmed{false};
    std::mutex myLock;
    std::condition_variable myOpening;
    bool myInside = false;
};

struct RunCalibratorGone : RunEndToEnd {
    /// The run started from the calibrate dialog, driven until `moment`.
    /// The run's first two moments go by without the UI thread: this thread
    /// waits for them without turning.
    bool runUntil(Moment moment)
    {
        // As the fixture sets it: the dialog wrote back its combo's first row.
        viewer->config.lastDisplayPlugin = "Generic LCD Monitor";
        if (!openCalibrateDialogFromMonitorStatus()) return false;
        if (moment == Moment::setUp) sensor->arm();
        if (!press("calibrate", "calibrateContinueButton1")) return false;
        // The press's action is routed on the next turn, which launches the run.
        if (!turnUntil([] { return ovViewerCalibrationThread::anyRunning(); }, 30)) return false;
        switch (moment) {
        case Moment::connectionCheck: {
            // The run's check loop answers no sooner than its second pass,
            // 100 ms on: the worker has just begun when the status does.
            const auto until = std::chrono::steady_clock::now() + 60s;
            while (calibrator->connectionStatus().empty())
                if (std::chrono::steady_clock::now() > until) return false;
            return true;
        }
        case Moment::setUp: return sensor->waitUntilOpening(60s);
        case Moment::measuring: break;
        }
        if (!turnUntil([&] { return drawn("calibrateSensor"); }, 120)) return false;
        for (int i = 0; i < 4; ++i) turn();
        if (!press("calibrateSensor", "calibrateContinueButton2")) return false;
        auto lastPress = std::chrono::steady_clock::now() - 1s;
        return turnUntil(
            [&] {
                int x = 0, y = 0;
                const auto now = std::chrono::steady_clock::now();
                if (calibrator->waitingForContinue() && now - lastPress > 500ms &&
                    test::patchButtonCentre("continueButton", x, y)) {
                    test::clickAt(x, y);
                    lastPress = now;
                }
                return calibrator->runActive() && orvane::measurementStatus().currentCount() >= 3;
            },
            300);
    }
    long alerts()
    {
        return std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("alert ", 0) == 0; });
    }

    std::shared_ptr<GatedI1d3> sensor;
};

TEST_F(RunCalibratorGone, theRunEndsAsAtACancelWhenItsCalibratorIsDestroyed)
{
    const auto heads = platform::displayBackend().listHeads();
    ASSERT_TRUE(heads && !heads->empty());
    const auto before = platform::displayBackend().getGammaRamp(heads->front().id);
    ASSERT_TRUE(before);
    sensor = std::make_shared<GatedI1d3>(i1d3Backend());
    setI1d3Backend(sensor);
    viewer->buildToolbar();
    const std::pair<Moment, const char*> moments[] = {{Moment::connectionCheck, "during the connection check"},
                                                      {Moment::setUp, "during the set-up"},
                                                      {Moment::measuring, "while it measures"}};
    for (const auto& [moment, why] : moments) {
        SCOPED_TRACE(why);
        if (!calibrator) {
            ASSERT_NO_FATAL_FAILURE(makeCalibrator());
        }
        ASSERT_TRUE(runUntil(moment)) << story();
        ASSERT_TRUE(ovViewerCalibrationThread::anyRunning());

        // The teardown's last step, on the main loop.
        const auto started = std::chrono::steady_clock::now();
        QVLDestroyCalibrator();
        calibrator = nullptr;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "the destruction waits for the run's calls only";
        EXPECT_EQ(exportsCalibrator(), nullptr);

        // The close waits a second at most: a task slower to end closes its
        // patch over the main loop's later turns.
        ASSERT_TRUE(turnUntil([] { return !ovViewerCalibrationThread::anyRunning() && !currentColorPatch(); }, 20))
            << story();
        for (int i = 0; i < 4; ++i) turn();
        EXPECT_FALSE(drawn("calibrate")) << story();
        EXPECT_FALSE(drawn("calibrateSensor"));
        EXPECT_EQ(alerts(), 0) << story();
        EXPECT_FALSE(toolkitSwitches().textTextureDeferral) << "the viewer takes input again";
        EXPECT_EQ(currentColorPatch(), nullptr) << "the patch closed";
        const auto after = platform::displayBackend().getGammaRamp(heads->front().id);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->red, before->red) << "the video table put back";
        EXPECT_EQ(after->green, before->green);
        EXPECT_EQ(after->blue, before->blue);
    }
}

} // namespace
} // namespace orvane
