// A whole run through the calibrator: set-up, the task's stack of a
// calibration and a validation on the simulated panel, measured by the
// i1Display Pro driver on its simulated instrument, which reads the patch
// the run shows.
#include <gtest/gtest.h>

#include <cmath>

#include "DisplayEngineBench.h"
#include "RunBench.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/RunEngine.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/DevicesConfig.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimulatedDisplay.h"
#include "devices/vendor/I1d3Library.h"
#include "spectral/Colorimetry.h"

namespace orvane {
namespace {

using test::RunBench;
using test::ScriptedCalibrator;

// The panel of gamma 2.4 with its bluish white, a black of 0.3 cd/m2 and 0.05 % noise.
const char* const kSetUp = R"({
  "displays": [ { "display": 0, "toneResponse": { "gamma": 2.4 }, "noise": { "sigma": 0.0005, "seed": 3 } } ],
  "instruments": { "i1d3": { "backend": "sim" } } })";

struct Readings {
    std::mutex lock;
    int total = 0, mismatched = 0;
    std::string firstMismatch;
};

// The run hands the host every reading of a step.
std::atomic<int> gValidationReadings{0};
std::atomic<const qvlMeasurementProcess*> gProcess{nullptr};
int countValidationReadings(qvlHostRecord*, int code)
{
    const qvlMeasurementProcess* process = gProcess;
    if (code == hostCode::values && process && process->kind() == 2) ++gValidationReadings;
    return 0;
}

TEST(HeadlessRun, calibrationAndValidationOnTheSimulatedPanel)
{
    RunBench bench({"SimA"});
    test::writeFile(devicesConfigPath(), kSetUp);
    setI1d3Backend(nullptr);
    const Result<DevicesConfig> config = parseDevicesConfig(kSetUp, "/");
    ASSERT_TRUE(config);
    SimulatedDisplay panel(config->displays.at(0));
    Readings readings;

    ScriptedCalibrator calibrator(bench.resources.string());
    ASSERT_TRUE(calibrator.initialize());
    auto* engine = dynamic_cast<ovCalibrator*>(calibratorEngine(0));
    ASSERT_NE(engine, nullptr);
    // Every reading looks at the patch on show: the colour the engine measures.
    setSimulatedDisplayReading([&](int, const float rgb[3], float xyz[3]) {
        {
            std::lock_guard hold(readings.lock);
            ++readings.total;
            const float* shown = engine->engine()->fCurrentRGB;
            if (std::fabs(rgb[0] - shown[0]) > 0.01f || std::fabs(rgb[1] - shown[1]) > 0.01f ||
                std::fabs(rgb[2] - shown[2]) > 0.01f) {
                if (readings.mismatched++ == 0)
                    readings.firstMismatch = std::to_string(rgb[0]) + " shown, engine " + std::to_string(shown[0]);
            }
        }
        panel.measure(rgb, xyz);
    });

    std::shared_ptr<instrument> driver = findInstrumentByName("i1Display Pro");
    ASSERT_TRUE(driver);
    ASSERT_TRUE(driver->connect());
    ASSERT_TRUE(driver->setMeasurementMode(50));
    ASSERT_TRUE(driver->calibrate());
    calibrator.setSensor(driver, nullptr);
    calibrator.setDestinationProfilePath((test::freshDir("profiles") / "SimA.icc").string());
    calibrator.processRecord().setProcess(1, true, false);
    calibrator.calibrationParameters()->absoluteBlack = false; // greys between the panel's black and white
    gProcess = &calibrator.processRecord();
    gValidationReadings = 0;
    QVL_SetCallback(countValidationReadings);
    bench.autoContinue(calibrator);

    ASSERT_TRUE(calibrator.runProcess());
    ASSERT_TRUE(test::waitFor([&] { return calibrator.runFinished() && !calibrator.hasTask(); }, 120));
    EXPECT_EQ(measurementStatus().error(), "completed");
    {
        std::lock_guard hold(readings.lock);
        EXPECT_EQ(readings.mismatched, 0) << readings.firstMismatch;
        EXPECT_GT(readings.total, 16);
    }
    EXPECT_EQ(gValidationReadings, 16) << "white, eleven greys, the primaries and black";
    QVL_SetCallback(nullptr);
    EXPECT_GE(bench.patches->closes, 1) << "the task's release closed the patch";

    // With the engine's last video table on the card, greys follow the lightness target.
    const auto errors = test::lightnessErrors([&](float level, float xyz[3]) {
        const float rgb[3] = {level, level, level};
        panel.emitted(rgb, xyz);
    });
    for (std::size_t k = 0; k < errors.size(); ++k) EXPECT_LT(errors[k], 0.5f) << "level " << 10 * (k + 1);
    setSimulatedDisplayReading(nullptr);
    setI1d3Backend(nullptr);
    setCurrentPatchColour(255, 255, 255);
}

} // namespace
} // namespace orvane
