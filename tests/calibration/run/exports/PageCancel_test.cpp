// The page's cancelMeasurements(true) on the process's calibrator, on the
// simulated panel and i1Display Pro of devices.json with a headless patch:
// while the run measures it ends the run at its next patch as the patch's
// own cancel does, and keeps the display's profile and table; during the
// set-up it leaves no task behind; the next calibration starts free of it.
#include <gtest/gtest.h>

#include <filesystem>

#include "DisplayProfileFile.h"
#include "ProcessCalibrator.h"
#include "RunBench.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class PageCancel : public ::testing::Test {
protected:
    void SetUp() override
    {
        calibrator = test::createProcessCalibrator(bench.resources);
        ASSERT_NE(calibrator, nullptr);
        ASSERT_TRUE(calibrator->setSensorParameters("i1Display Pro", true));
        destination = test::freshDir("profiles") / "Page.icc";
        calibrator->setDestinationProfilePath(destination.string());
        calibrator->processRecord().setProcess(1, false, false);
        bench.autoContinue(*calibrator);
        const fs::path panel = test::writeProfileWithVideoTable(test::freshDir("system") / "Panel.icc");
        ASSERT_EQ(SetSystemProfile(0, panel.string().c_str(), false), 0);
        installed = getDisplayProfilePath(calibrator->currentDisplaySession()->displayId);
        ASSERT_FALSE(installed.empty());
        const auto ramp = bench.displays->getGammaRamp(40);
        ASSERT_TRUE(ramp);
        table = *ramp;
    }
    void TearDown() override { test::destroyProcessCalibrator(); }
    bool runEnded()
    {
        return test::waitFor([this] { return calibrator->runFinished() && !calibrator->hasTask(); }, 120);
    }
    void expectTheDisplayAsItWas()
    {
        EXPECT_FALSE(fs::exists(destination)) << "no new profile";
        EXPECT_EQ(getDisplayProfilePath(calibrator->currentDisplaySession()->displayId), installed);
        const auto now = bench.displays->getGammaRamp(40);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->red, table.red);
        EXPECT_EQ(now->green, table.green);
        EXPECT_EQ(now->blue, table.blue);
    }

    test::RunBench bench{{"SimA"}};
    QVLCalibratorPrivate* calibrator = nullptr;
    fs::path destination;
    std::string installed;
    platform::GammaRamp table;
};

TEST_F(PageCancel, whileMeasuringEndsTheRunAtTheNextPatchAndKeepsTheDisplaysProfile)
{
    ASSERT_TRUE(calibrator->runProcess());
    // Into the greys: the engine has balanced some of them by now.
    ASSERT_TRUE(test::waitFor([] { return measurementStatus().currentCount() >= 40; }, 120));
    cancelMeasurements(true);
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(measurementStatus().error(), "cancelled");
    expectTheDisplayAsItWas();

    // The cancel went with that run.
    ASSERT_TRUE(calibrator->runProcess());
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(measurementStatus().error(), "completed");
    EXPECT_TRUE(fs::exists(destination));
}

TEST_F(PageCancel, duringTheSetUpLeavesNoTaskAndChangesNothing)
{
    cancelMeasurements(false);
    EXPECT_FALSE(calibrator->hasTask()) << "false asks for nothing";
    // The page's set-up: the first step asks about the sensor, then the cancel comes.
    const qvlSetupStatus* status = calibrator->setupMeasurementProcess(nullptr, nullptr);
    ASSERT_EQ(status->code, 0);
    cancelMeasurements(true);
    while (status->code == 0) status = calibrator->setupMeasurementProcess(nullptr, nullptr);
    EXPECT_EQ(status->code, -1);
    EXPECT_FALSE(calibrator->hasTask()) << "no task waits for a continue";
    EXPECT_EQ(calibrator->setupStep(), 0);
    expectTheDisplayAsItWas();
}

} // namespace
} // namespace orvane
