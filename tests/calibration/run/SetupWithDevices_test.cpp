// The measurement set-up's first call over the calibrator's own monitor
// check, sensor connection and sensor questions: what the page is asked to
// do, and where a failure stops it.
#include <gtest/gtest.h>

#include "CalibratorFixture.h"
#include "calibration/run/CalibratorMessages.h"

namespace orvane::test {
namespace {

// Binds one display entry, "SimA 1", to a probe monitor through the plug-in name and makes a
// recording driver the chosen sensor, so that a test steers failures through the fields of the two
// fakes and reads the order of events from the driver's calls.
class SetupWithDevices : public CalibratorFixture {
protected:
    void SetUp() override
    {
        CalibratorFixture::SetUp();
        monitor = new ProbeMonitor;
        // Index 3 is the number that the first test finds again in the driver's call "monitor 3".
        monitor->monitorParams->deviceIndex = 3;
        calibrator->setPluginManagers(nullptr, managerOf<ProbeMonitor>({{"Generic LCD Monitor", monitor}}));
        addDisplay("SimA 1");
        // Must be the same text as the name under which the manager lists the monitor above.
        calibrator->displayEntries()[0].monitorPluginName = "Generic LCD Monitor";
        driver = std::make_shared<RecordingDriver>("i1Display Pro");
        useDrivers({driver});
        ASSERT_TRUE(calibrator->setSensorParameters("i1Display Pro", true));
        calibrator->processRecord().setProcess(1, true, false);
    }
    // Returns a copy of the status, so a test can keep it while further calls are made.
    qvlSetupStatus first() { return *calibrator->setupMeasurementProcess(nullptr, nullptr); }

    ProbeMonitor* monitor = nullptr; // the manager's
    std::shared_ptr<RecordingDriver> driver;
};

TEST_F(SetupWithDevices, theFirstCallAsksForTheSensorCalibrationWhenTheSensorWantsOne)
{
    struct Row {
        const char* why;
        bool needs, tile;
        int prompt;
        const char* text;
    };
    const Row rows[] = {
        {"on a black surface", true, false, 0, "Please put the instrument on a black surface and click 'OK'."},
        {"on its tile", true, true, 0, "Please put the instrument on its calibration tile and click 'OK'."},
        {"nothing to do", false, false, 2, "no sensor calibration needed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        driver->needsCalibration = row.needs;
        driver->onTile = row.tile;
        // The row before left the step at 4, so it goes back to 0 to make this a first call again.
        calibrator->setSetupStep(0);
        driver->calls.clear();
        const qvlSetupStatus status = first();
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(status.prompt, row.prompt);
        EXPECT_EQ(status.message, row.text);
        EXPECT_EQ(calibrator->setupStep(), 4);
        // The drivers' order: the monitor's device index, then the connect.
        ASSERT_GE(driver->calls.size(), 2u);
        EXPECT_EQ(driver->calls[0], "monitor 3");
        EXPECT_EQ(driver->calls[1], "connect");
    }
    // The count is not reset between rows: three rows with one connect each give 3.
    EXPECT_EQ(monitor->connects, 3) << "each first call checks the monitor";
}

// Runs the set-up three times and moves the failure one stage further on each time: the monitor
// (0), the sensor's connect (1), the sensor's own error (3).
TEST_F(SetupWithDevices, eachFailureStopsAtItsStage)
{
    monitor->connectCode = 9001;
    qvlSetupStatus status = first();
    EXPECT_EQ(status.code, -1);
    EXPECT_EQ(status.failedStage, 0);
    EXPECT_EQ(status.message, calibratorErrorMessage(19));
    EXPECT_EQ(calibrator->setupStep(), 0);
    EXPECT_TRUE(driver->calls.empty() || driver->calls.front() != "connect");

    monitor->connectCode = 0;
    driver->connects = false;
    status = first();
    EXPECT_EQ(status.failedStage, 1);
    EXPECT_EQ(status.message, "instrument not connected") << "the driver's own text";

    // The driver still has connects at false from the case before, yet its own error is what gets
    // reported, with stage 3 instead of 1. The message loses "Exception:" but keeps the space
    // after it, hence " USB gone".
    driver->ownError = "Exception: USB gone";
    status = first();
    EXPECT_EQ(status.code, -1);
    EXPECT_EQ(status.failedStage, 3);
    EXPECT_EQ(status.message, " USB gone");
}

TEST_F(SetupWithDevices, anAsynchronousCheckSparesTheSetUpItsOwn)
{
    ASSERT_TRUE(calibrator->isDisplayConnectionValidAsync(true));
    // The check must have ended before the count is taken below; a connect arriving later would be
    // charged to the set-up.
    ASSERT_TRUE(test::waitFor([&] { return !calibrator->connectionCheckActive(); }, 20));
    EXPECT_EQ(calibrator->connectionStatus(), "connected");
    const int before = monitor->connects;
    EXPECT_EQ(first().code, 0);
    EXPECT_EQ(monitor->connects, before) << "a requested check stands for the set-up's";
}

} // namespace
} // namespace orvane::test
