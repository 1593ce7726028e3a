// The EIZO sensor plug-in on a simulated EIZO: which sensor it takes, how it
// prepares each for a reading, what it passes and reads, and how a failed
// reading reaches the measuring path.

#include <gtest/gtest.h>

#include <algorithm>

#include "EizoBench.h"
#include "calibration/engine/MeasuringPath.h"
#include "devices/instruments/EizoSensorPlugin.h"
#include "devices/instruments/RunSwitches.h"

namespace orvane {
namespace {

using test::cg2730WithSensors;
using test::EizoBench;
using test::eizoSensorOf;

// The calls logged after the first one named `from`, in order.
std::vector<std::string> callsAfter(SimEizo& sim, const std::string& from)
{
    const std::vector<std::string> all = sim.instrument().calls();
    const auto at = std::find(all.begin(), all.end(), from);
    // Returns an empty list both when `from` was not logged and when nothing followed it.
    // Comparing with a non-empty expected list fails in either case.
    return at == all.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, all.end());
}

// Makes the plug-in once the base bench is set up, and drops it before the base goes. Connecting
// is left to the tests, because several of them check what happens before or during it. The patch
// colour isn't reset here: a test that changes it has to put it back to white.
struct SensorBench : EizoBench {
    explicit SensorBench(std::vector<SimEizoMonitorSettings> monitors, SimInstrumentSettings common = {})
        : EizoBench(std::move(monitors), std::move(common))
    {
        plugin = std::make_unique<UUPluginInstrument_EizoSwingSensor>();
        plugin->mInitFeatures();
    }
    ~SensorBench() { plugin.reset(); }
    std::unique_ptr<UUPluginInstrument_EizoSwingSensor> plugin;
};

TEST(EizoSensorPlugin, theSwingSensorIsPreparedAtEveryParkedStart)
{
    // Relies on the global colour still being white, which holds because the tests that change it
    // restore it before they end.
    EXPECT_EQ(currentPatchColour(), (std::array<float, 3>{255, 255, 255})) << "white before any patch";
    SensorBench bench({cg2730WithSensors({eizoSensorOf(EizoSensorKind::swing)})});
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    ASSERT_TRUE(bench.plugin->isConnected());
    EXPECT_EQ(eizoSensorKind(), 0);
    EXPECT_EQ(bench.plugin->setMeasurementMode(50), 0);
    EXPECT_EQ(bench.plugin->setCalibration(34), 0) << "any display type";
    EXPECT_EQ(bench.plugin->setCalibrationCorrection("LCD (CCFL)"), 0);
    EXPECT_EQ(bench.plugin->calibrate(98, 0), 0) << "nothing to calibrate";

    // Zeroed so that only the start is timed, without the waits of connecting.
    bench.clock->sleptMilliseconds = 0;
    ASSERT_EQ(bench.plugin->startMeasurement(), 0);
    // The whole tail of the log is compared, which fixes the order: correlation cancelled, sensor
    // initialised, correlation cancelled again, and only then the status set to 0, in use.
    EXPECT_EQ(callsAfter(*bench.sim, "EM_GetSwingSensorStatus()"),
              (std::vector<std::string>{"EM_CancelCorrelation()", "EM_InitializeSwingSensor()", "EM_CancelCorrelation()",
                                        "EM_SetSwingSensorStatus(0)"}));
    EXPECT_EQ(bench.clock->sleptMilliseconds, 500) << "the sensor swings out";
    EXPECT_EQ(bench.sim->state(0).sensorStatus[0], 0);

    // Set after the start: the reading belongs to the patch on show when measure() runs.
    setCurrentPatchColour(127.9f, 128, 0);
    ASSERT_EQ(bench.plugin->measure(), 0);
    float xyz[3];
    ASSERT_EQ(bench.plugin->getMeasurement(xyz, nullptr), 0);
    // The fraction stays in the expected patch. The swing sensor reads the screen itself, so 127.9
    // counts in full, unlike the sensors that are passed whole numbers.
    const float patch[3] = {127.9f, 128, 0};
    float expected[3];
    bench.display.emitted(patch, expected);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(xyz[k], expected[k]) << "the screen at the patch on show";

    // In use already: the next start only waits.
    bench.clock->sleptMilliseconds = 0;
    // The sensor is at 0 already, so the initialisation count stays at 1, but the 500 ms are
    // waited all the same.
    ASSERT_EQ(bench.plugin->startMeasurement(), 0);
    EXPECT_EQ(bench.sim->instrument().count("EM_InitializeSwingSensor"), 1);
    EXPECT_EQ(bench.clock->sleptMilliseconds, 500);

    EXPECT_EQ(bench.plugin->disconnect(), 0);
    EXPECT_EQ(bench.sim->state(0).sensorStatus[0], 1) << "parked";
    EXPECT_FALSE(bench.plugin->isConnected());
    // The same call returned 0 while connected, so it depends on the connection even though it
    // accepts any display type.
    EXPECT_EQ(bench.plugin->setCalibration(34), instrumentError::notConnected);
    // Restores the shared colour for the tests that follow.
    setCurrentPatchColour(255, 255, 255);
}

TEST(EizoSensorPlugin, aCorrelationThatCannotBeCalculatedIsResetOnce)
{
    struct Row {
        const char* why;
        std::deque<EizoResult> initialize;
        std::int16_t started;
        int restores;
        int statusAfter;
    };
    // Each queue feeds successive initialisations. In the first row the first one can't be
    // calculated, the factory data is restored and the second succeeds, so the start returns 0 and
    // the status becomes 0. Failing twice restores once and then returns deviceError; 0x80000005
    // returns deviceError with no restore. Both failures leave the sensor at 1, parked.
    const Row rows[] = {
        {"restored, then initialised", {kEMERR_FAILED_CALCULATE, 0}, 0, 1, 0},
        {"failing twice", {kEMERR_FAILED_CALCULATE, kEMERR_FAILED_CALCULATE}, instrumentError::deviceError, 1, 1},
        {"another failure at once", {0x80000005}, instrumentError::deviceError, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        SensorBench bench({cg2730WithSensors({eizoSensorOf(EizoSensorKind::swing, 1, row.initialize)})});
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        EXPECT_EQ(bench.plugin->startMeasurement(), row.started);
        EXPECT_EQ(bench.sim->instrument().count("EM_RestoreFactoryCorrelationData"), row.restores);
        EXPECT_EQ(bench.sim->state(0).sensorStatus[0], row.statusAfter);
        // The log line goes with the restore and appears once that path is taken, whether or not
        // the retry works.
        EXPECT_EQ(bench.debug.has("EMERR_FAILED_CALCULATE, lets reset the correlation data!"), row.restores > 0);
    }
}

TEST(EizoSensorPlugin, theSensorIsTakenInTheOrderSwingBuiltInFront)
{
    struct Row {
        const char* why;
        std::vector<SimEizoSensorSettings> sensors;
        int kind;
        std::vector<std::string> asked;
    };
    // In the mixed rows the sensor that should win is listed last, so taking the first listed
    // would fail. The asked column is the complete log after the monitor search and shows where
    // the questions stop: a swing sensor ends them at one call, while a front sensor is reached
    // only after both others are denied.
    const Row rows[] = {
        {"swing before built-in",
         {eizoSensorOf(EizoSensorKind::builtInCalibration), eizoSensorOf(EizoSensorKind::swing)},
         0,
         {"EM_HasSwingSensor()"}},
        {"swing before front",
         {eizoSensorOf(EizoSensorKind::integratedFront), eizoSensorOf(EizoSensorKind::swing)},
         0,
         {"EM_HasSwingSensor()"}},
        {"built-in before front",
         {eizoSensorOf(EizoSensorKind::integratedFront), eizoSensorOf(EizoSensorKind::builtInCalibration)},
         2,
         {"EM_HasSwingSensor()", "EM_HasBuiltInCalibrationSensor()", "EM_InitializeBuiltInCalibrationSensor()",
          "EM_UpdateBlackCancellationParameter()"}},
        {"front alone",
         {eizoSensorOf(EizoSensorKind::integratedFront)},
         1,
         {"EM_HasSwingSensor()", "EM_HasBuiltInCalibrationSensor()", "EM_HasIntegratedFrontSensor()"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        SensorBench bench({cg2730WithSensors(row.sensors)});
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        EXPECT_TRUE(bench.plugin->isConnected());
        EXPECT_EQ(eizoSensorKind(), row.kind);
        // The built-in sensor is initialised and its black cancellation updated as part of
        // connecting, so those calls appear here before any measurement starts.
        EXPECT_EQ(callsAfter(*bench.sim, "EM_EnumMonitors(0)"), row.asked);
        EXPECT_NE(EizoBench::logFile("eizo.log").find("EizoSwingSensor: valid=yes"), std::string::npos);
    }
}

TEST(EizoSensorPlugin, theMonitorIndexChoosesTheDisplay)
{
    SensorBench bench({cg2730WithSensors({}, 0), cg2730WithSensors({eizoSensorOf(EizoSensorKind::swing)}, 1)});
    // Returns 0 although display 0 has no sensor; the outcome has to be read from isConnected().
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_FALSE(bench.plugin->isConnected()) << "display 0's EIZO has no sensor";
    EXPECT_NE(EizoBench::logFile("eizo.log").find("EizoSwingSensor: valid=no"), std::string::npos);
    // Choosing a display takes effect with the next mConnect(), which searches again under the new
    // index.
    bench.plugin->setMonitorIndex(1);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_TRUE(bench.plugin->isConnected());
    const auto calls = bench.sim->instrument().calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "EM_EnumMonitors(1)"), calls.end());
    EXPECT_NE(EizoBench::logFile("eizo.log").find("looking for monitors index=1"), std::string::npos);
    // A second plug-in object shares the process's sensor.
    UUPluginInstrument_EizoSwingSensor other;
    // This object has not connected itself. It answers true because the connection belongs to the
    // process and not to one plug-in object, so disconnecting through one object concerns the
    // others too.
    EXPECT_TRUE(other.isConnected());
}

TEST(EizoSensorPlugin, theBuiltInAndFrontSensorsMeasureThePatchTheyArePassed)
{
    struct Row {
        EizoSensorKind kind;
        const char* white;
        const char* patch;
    };
    // The colour travels as arguments of the measuring call, cut to whole numbers: 127.9 is passed
    // as 127. The white column is what goes out before a patch has been set.
    const Row rows[] = {
        {EizoSensorKind::builtInCalibration, "EM_MeasureXYZWithPatchEx(8, 255, 255, 255)",
         "EM_MeasureXYZWithPatchEx(8, 127, 128, 0)"},
        {EizoSensorKind::integratedFront, "EM_IntegratedFrontSensorMeasure(255, 255, 255)",
         "EM_IntegratedFrontSensorMeasure(127, 128, 0)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.white);
        SensorBench bench({cg2730WithSensors({eizoSensorOf(row.kind)})});
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        ASSERT_EQ(bench.plugin->startMeasurement(), 0);
        EXPECT_EQ(bench.sim->state(0).sensorStatus[0], 0);
        ASSERT_EQ(bench.plugin->measure(), 0);
        // Changing the patch needs no new start: the second measure() passes the new colour under
        // the same startMeasurement().
        setCurrentPatchColour(127.9f, 128, 0);
        ASSERT_EQ(bench.plugin->measure(), 0);
        // White goes back before the remaining checks, so a failing assertion further down can't
        // leave this colour to later tests.
        setCurrentPatchColour(255, 255, 255);
        const auto calls = bench.sim->instrument().calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), row.white), calls.end());
        EXPECT_NE(std::find(calls.begin(), calls.end(), row.patch), calls.end());
        float xyz[3];
        ASSERT_EQ(bench.plugin->getMeasurement(xyz, nullptr), 0);
        // The reference uses the numbers that were passed, so it starts from 127 and not 127.9.
        const float passed[3] = {127, 128, 0};
        float expected[3];
        bench.display.emitted(passed, expected);
        EXPECT_FLOAT_EQ(xyz[1], expected[1]);
    }
}

TEST(EizoSensorPlugin, startsWaitAsTheirSensorNeeds)
{
    struct Row {
        const char* why;
        EizoSensorKind kind;
        int status;
        long long waited;
        int statusReads;
    };
    // Status 1 is parked and 0 is in use. A built-in sensor is polled at 100 ms a read until it
    // reads parked, three times at most: one read when parked, 300 ms when it stays in use. The
    // front sensor's status is read once, without a wait.
    const Row rows[] = {
        {"a parked built-in sensor: one read", EizoSensorKind::builtInCalibration, 1, 100, 1},
        {"a built-in sensor in use: three reads", EizoSensorKind::builtInCalibration, 0, 300, 3},
        {"the front sensor does not wait", EizoSensorKind::integratedFront, 1, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        SensorBench bench({cg2730WithSensors({eizoSensorOf(row.kind, row.status)})});
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        bench.clock->sleptMilliseconds = 0;
        ASSERT_EQ(bench.plugin->startMeasurement(), 0);
        EXPECT_EQ(bench.clock->sleptMilliseconds, row.waited);
        const char* read = row.kind == EizoSensorKind::builtInCalibration ? "EM_GetBuiltInCalibrationSensorStatus"
                                                                           : "EM_GetIntegratedFrontSensorStatus";
        EXPECT_EQ(bench.sim->instrument().count(read), row.statusReads);
        // Every row ends in use. Running out of polls doesn't fail the start; the built-in sensor
        // that stayed at 0 is used as it is.
        EXPECT_EQ(bench.sim->state(0).sensorStatus[0], 0);
    }
    SensorBench front({cg2730WithSensors({eizoSensorOf(EizoSensorKind::integratedFront)})});
    ASSERT_EQ(front.plugin->mConnect(), 0);
    ASSERT_EQ(front.plugin->startMeasurement(), 0);
    // The front sensor has a preparation of its own: factory correlation restored, temperature
    // parameter calculated, then the status set to 0. No swing sensor call appears among them.
    EXPECT_EQ(callsAfter(*front.sim, "EM_GetIntegratedFrontSensorStatus()"),
              (std::vector<std::string>{"EM_RestoreFactoryCorrelationData()",
                                        "EM_CalcIntegratedFrontSensorTemperatureParameter()",
                                        "EM_SetIntegratedFrontSensorStatus(0)"}));
}

TEST(EizoSensorPlugin, aFailedReadingIsNoReading)
{
    SimInstrumentSettings common;
    // A failure whose low byte is 0 is a failure all the same.
    common.results["EM_MeasureXYZ"] = {int(0x80000000u), int(0x80000000u)};
    SensorBench bench({cg2730WithSensors({eizoSensorOf(EizoSensorKind::swing)})}, common);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    ASSERT_EQ(bench.plugin->startMeasurement(), 0);
    // Takes the first of the two queued failures. The second is left for the measuring path below.
    EXPECT_EQ(bench.plugin->measure(), instrumentError::deviceError);
    // Filled with ones so that the 0 checked below proves the output was cleared. Here a missing
    // reading zeroes the buffer, so the return code is what tells it from real black.
    float xyz[3] = {1, 1, 1};
    EXPECT_EQ(bench.plugin->getMeasurement(xyz, nullptr), instrumentError::measurementNotReady);
    EXPECT_EQ(xyz[1], 0.0f);

    // The measuring path reads again and takes the new reading, not an old one.
    measurementSensor& path = measurementSensor::instance();
    // With no driver set, the path reads through the plug-in given to setSensor.
    path.setDriver(nullptr);
    // A zero offset keeps the result equal to what the screen emits, so it can be compared without
    // a correction.
    path.setChromaticityOffset(0, 0);
    // The path is a single shared instance and is handed a plain pointer to a plug-in that the
    // bench owns. It has to be cleared before the bench ends, as the last line does, or it would
    // point at a destroyed object.
    path.setSensor(bench.plugin.get());
    float got[3] = {};
    bool measured = false;
    SpectrumRecord record;
    ASSERT_EQ(measureColor(got, &measured, &record), 0);
    EXPECT_TRUE(measured);
    // The second queued failure uses up the first try and the next call succeeds, which makes two
    // tries in the trace.
    EXPECT_NE(path.lastTrace().find("(2 tries)"), std::string::npos) << path.lastTrace();
    const float white[3] = {255, 255, 255};
    float expected[3];
    bench.display.emitted(white, expected);
    EXPECT_FLOAT_EQ(got[1], expected[1]);
    path.setSensor(nullptr);
}

TEST(EizoSensorPlugin, plainAnswers)
{
    SensorBench bench({cg2730WithSensors({eizoSensorOf(EizoSensorKind::swing)})});
    EXPECT_STREQ(bench.plugin->className, "UUPluginInstrument_EizoSwingSensor");
    EXPECT_EQ(bench.plugin->implementationVersion, 1.1);
    for (int f : {0, 50, 65, 145}) EXPECT_TRUE(bench.plugin->hasFeature(f)) << f;
    EXPECT_FALSE(bench.plugin->hasFeature(147)) << "no spectra";
    EXPECT_FALSE(bench.plugin->buttonStatus());
    EXPECT_FLOAT_EQ(bench.plugin->measuringSeconds(), 3.0f);
    EXPECT_EQ(bench.plugin->deviceInfo(), 0);
    EXPECT_STREQ(bench.plugin->instrumentParams->deviceInfo[1], "Feb 10, 2006");
    // No mConnect() has run yet, so measuring and setting the mode are refused with notConnected.
    EXPECT_EQ(bench.plugin->measure(), instrumentError::notConnected);
    EXPECT_EQ(bench.plugin->setMeasurementMode(50), instrumentError::notConnected);
    // The abort flag comes before the connection check: with nothing connected, mConnect() and
    // startMeasurement() return aborted and not notConnected.
    bench.plugin->setAborted(1);
    EXPECT_EQ(bench.plugin->mConnect(), instrumentError::aborted);
    EXPECT_TRUE(bench.plugin->isConnected()) << "an aborted sensor answers at once";
    EXPECT_EQ(bench.plugin->startMeasurement(), instrumentError::aborted);
    // Cleared first, since otherwise the next mConnect() would return aborted and the missing
    // device would go untested.
    bench.plugin->setAborted(0);
    // No EIZO at all: not connected, and connect says nothing more.
    setEizoBackend(std::make_shared<SimEizo>(SimInstrumentSettings{}, SimEizoSettings{}, false));
    EXPECT_EQ(bench.plugin->mConnect(), 0);
    // With the abort flag gone, isConnected() reports the real state again, and only this tells
    // the caller that no device was found.
    EXPECT_FALSE(bench.plugin->isConnected());
    EXPECT_EQ(bench.plugin->reset(1), 0) << "close with an argument does nothing";
}

} // namespace
} // namespace orvane
