// The calibrator's settings set from two threads while runs start on a
// third, as the page (main loop) and the calibrate dialog or the displays
// widget (the viewer's UI thread) set them up while a run begins: every run
// starts with one writer's whole choice, never a mix, and a copy taken at
// any moment holds each setter's values together.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CalibratorFixture.h"

namespace orvane {
namespace {

struct Choice {
    std::int32_t display;
    const char* sensor;
    double luminance;
    double gamma;
    std::int32_t kind;
    bool d65;
};
const Choice kPage{0, "i1Display Pro", 120, 2.2, 1, false};
const Choice kDialog{1, "SpyderX", 200, 1.8, 2, true};

class CalibratorSettingsTest : public test::CalibratorFixture {
protected:
    void SetUp() override
    {
        CalibratorFixture::SetUp();
        addDisplay("SimA 1", true);
        addDisplay("SimB 2", false);
        useDrivers({std::make_shared<test::RecordingDriver>("i1Display Pro"),
                    std::make_shared<test::RecordingDriver>("SpyderX")});
    }
    /// One writer's whole choice, as the calibrate dialog applies it.
    void write(const Choice& c)
    {
        const auto change = calibrator->changeSettings();
        // No monitor plug-in to switch to: the answer is false, the display is current all the same.
        (void)calibrator->setCurrentDisplayByIndex(c.display, false);
        (void)calibrator->setSensorParameters(c.sensor, true);
        EXPECT_TRUE(calibrator->setMeasurementProcess(c.kind, true, 0));
        qvlWhiteTarget white;
        white.init();
        if (c.d65)
            white.setD65();
        else
            white.setD50();
        (void)calibrator->setCalibrationParameters(white, c.luminance, c.gamma, true, 1, true, "", 0.0);
    }
    static bool is(const CalibratorSettings& s, const Choice& c)
    {
        return s.currentDisplay == c.display && s.sensorPlugin == c.sensor && s.process.kind() == c.kind &&
               s.calibration.luminance() == c.luminance && s.calibration.gamma() == c.gamma &&
               s.calibration.whiteTarget.isD65() == c.d65;
    }
    /// One setter's values, together.
    static bool targetsOfOne(const CalibratorSettings& s)
    {
        for (const Choice& c : {kPage, kDialog})
            if (s.calibration.luminance() == c.luminance && s.calibration.gamma() == c.gamma &&
                s.calibration.whiteTarget.isD65() == c.d65)
                return true;
        return false;
    }
};

TEST_F(CalibratorSettingsTest, runsStartWithOneWritersWholeChoice)
{
    write(kPage);
    constexpr int kRounds = 150;
    std::atomic<int> writersDone{0};
    // The writers begin once runs are being taken: on a busy machine they
    // could otherwise be done before the first run.
    std::atomic<bool> reading{false};
    const auto writer = [&](const Choice& c) {
        while (!reading) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) write(c);
        ++writersDone;
    };
    std::thread page(writer, kPage);
    std::thread dialog(writer, kDialog);

    int runs = 0, mixed = 0, torn = 0;
    do {
        calibrator->takeRunSettings();
        reading = true;
        const CalibratorSettings& run = calibrator->runSettings();
        ++runs;
        if (!is(run, kPage) && !is(run, kDialog)) ++mixed;
        if (!targetsOfOne(calibrator->settings())) ++torn;
    } while (writersDone < 2);
    page.join();
    dialog.join();
    EXPECT_GT(runs, 0);
    EXPECT_EQ(mixed, 0) << "of " << runs << " runs";
    EXPECT_EQ(torn, 0) << "of " << runs << " copies";
}

// A run keeps what it started with: a writer's change meanwhile is the next
// run's. The sessions read the run's copy through the calibrator's host.
TEST_F(CalibratorSettingsTest, aRunKeepsTheSettingsItStartedWith)
{
    write(kPage);
    calibrator->takeRunSettings();
    write(kDialog);
    const qvlSessionHost& host = calibrator->sessionHost();
    ASSERT_TRUE(host.calibrationParams && host.process);
    EXPECT_EQ(host.calibrationParams->luminance(), kPage.luminance);
    EXPECT_EQ(host.calibrationParams->gamma(), kPage.gamma);
    EXPECT_EQ(host.process->kind(), kPage.kind);
    EXPECT_TRUE(is(calibrator->settings(), kDialog)) << "the settings themselves changed";
    calibrator->takeRunSettings();
    EXPECT_EQ(host.calibrationParams->luminance(), kDialog.luminance) << "the next run's";
}

} // namespace
} // namespace orvane
