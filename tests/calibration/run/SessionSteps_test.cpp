// A display session's process starts and measuring steps on the simulated
// panel: a reading that fails once, an update from the display's profile.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunBench.h"
#include "ScriptedInstrument.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/RunEngine.h"
#include "devices/sim/SimulatedDisplay.h"

namespace orvane {
namespace {

using test::RunBench;
using test::ScriptedCalibrator;
using test::ScriptedDriver;

class SessionStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(calibrator.initialize());
        session = calibrator.currentDisplaySession();
        ASSERT_NE(session, nullptr);
        ASSERT_NE(session->engine, nullptr);
        // The bench owns the driver; the run only uses it.
        calibrator.setSensor(std::shared_ptr<instrument>(&driver, [](instrument*) {}), nullptr);
        measurementSensor::instance().retries = 1; // a failing reading reaches the step
        calibrator.calibrationParameters()->absoluteBlack = false;
    }
    void TearDown() override
    {
        measurementSensor::instance().retries = 4;
        calibrator.shutdown();
    }
    /// The engine prepared for the kind and the session started for it.
    void start(std::int32_t kind, const std::string& profile = {})
    {
        calibrator.processRecord().processKind = kind;
        calibrator.takeRunSettings(); // as the task starts
        ASSERT_TRUE(calibrator.applyTargetsToEngine(*session));
        measurementStatus().begin(session, kind, false);
        calibrator.setDestinationProfilePath(profile);
        ASSERT_TRUE(calibrator.startMeasurements(true));
    }
    /// The step of a process kind.
    std::int16_t step(std::int32_t kind)
    {
        switch (kind) {
        case 5: return session->doMeasureNativeStep();
        case 6: return session->doMeasurePrimariesStep();
        case 7: return session->doMeasureGamutStep();
        case 2: return session->doValidationStep();
        default: return session->doCalibrationStep();
        }
    }
    /// Steps until the pass is done; the number of steps, -1 at an error.
    int runPass(std::int32_t kind, int limit = 2000)
    {
        for (int steps = 1; steps <= limit; ++steps) {
            const std::int16_t code = step(kind);
            if (code == 1) return steps;
            if (code != 0) return -1;
        }
        return limit;
    }

    RunBench bench{{"SimA"}, false};
    SimulatedDisplay panel;
    ScriptedCalibrator calibrator{bench.resources.string()};
    qvlDisplaySession* session = nullptr;
    ScriptedDriver driver{[this](float xyz[3]) { panel.measure(session->engine->engine()->fCurrentRGB, xyz); }};
};

TEST_F(SessionStepsTest, aListReadingFailingOnceIsTakenAgain)
{
    for (const std::int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        start(kind);
        // Past the whites, whose readings belong to the start of a step.
        for (int i = 0; i < 12; ++i) ASSERT_EQ(session->doCalibrationStep(), 0) << i;
        const int before = driver.measures;
        driver.measureScript = {false};
        const std::int16_t code = session->doCalibrationStep();
        EXPECT_TRUE(code == 0 || code == 1) << code;
        EXPECT_EQ(measurementStatus().error(), "");
        EXPECT_EQ(driver.measures - before, 2) << "the failed reading and the one after the restart";
    }
}

TEST_F(SessionStepsTest, nativePrimariesAndGamutStepsDoNotTryAgain)
{
    for (const std::int32_t kind : {5, 6, 7}) {
        SCOPED_TRACE(kind);
        start(kind);
        driver.measureScript = {false};
        EXPECT_EQ(step(kind), 2);
        EXPECT_EQ(measurementStatus().error(), "Error while measuring. Check sensor connection.");
        EXPECT_GT(runPass(kind), 0) << "the next reading goes on";
        EXPECT_EQ(measurementStatus().error(), "") << "each step empties the error first";
    }
}

TEST_F(SessionStepsTest, anUpdateResumesFromTheProfilesSettingsAndRecord)
{
    // Without a profile that has them, the whole list, and no greys.
    start(4, (test::freshDir("none") / "missing.icc").string());
    EXPECT_EQ(session->engine->currentMark, session->engine->startIndex);
    EXPECT_FALSE(session->engine->resume);
    EXPECT_EQ(runPass(1), session->engine->patchCount);
    EXPECT_TRUE(measurementStatus().calibrationGreys.empty()) << "an update collects no greys";

    // A calibration and its profile, which carries 'pMC ' and 'pQVL'.
    start(1);
    EXPECT_GT(runPass(1), 33);
    EXPECT_FALSE(measurementStatus().calibrationGreys.empty());
    const std::filesystem::path folder = test::freshDir("made");
    ASSERT_EQ(session->engine->BuildProfile(false, folder.c_str(), false), 0);
    std::filesystem::path made;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".icc") made = entry.path();
    ASSERT_FALSE(made.empty());

    start(4, made.string());
    EXPECT_EQ(session->engine->currentMark, 33) << "on at the calibration's second white";
    EXPECT_TRUE(session->engine->resume);
    EXPECT_TRUE(session->greyPassComplete);
}

TEST_F(SessionStepsTest, aValidationAgainstAMissingProfileUsesTheCurrentOne)
{
    calibrator.setValidationProfilePath((test::freshDir("gone") / "gone.icc").string());
    start(2);
    EXPECT_EQ(session->engine->calibrationName, "");
    EXPECT_TRUE(session->engine->proofValidationMode);
    EXPECT_EQ(runPass(2), 16);
}

} // namespace
} // namespace orvane
