// The EIZO sensor driver on a simulated EIZO: which sensor it keeps, how a
// trigger prepares it, what a reading passes, and how failed readings and a
// cancel reach the measuring loop.

#include <gtest/gtest.h>

#include <algorithm>

#include "EizoBench.h"
#include "calibration/engine/MeasuringPath.h"
#include "devices/drivers/EizoSensorDriver.h"
#include "devices/drivers/InstrumentDefinitions.h"
#include "devices/instruments/RunSwitches.h"
#include "foundation/Cancellation.h"

namespace orvane {
namespace {

using test::cg2730WithSensors;
using test::EizoBench;
using test::eizoSensorOf;

// Compares the whole logged text, arguments included: "EM_EnumMonitors(1)" is found only if that
// display was asked for. To count calls whatever their arguments, the tests use
// instrument().count() with the bare name.
bool called(SimEizo& sim, const std::string& call)
{
    const std::vector<std::string> all = sim.instrument().calls();
    return std::find(all.begin(), all.end(), call) != all.end();
}

// Adds the panel's driver to the EIZO bench. The patch colour is global and is set to white both
// before the driver is made and after it is gone, so no test here inherits a colour or leaves one
// behind.
struct DriverBench : EizoBench {
    explicit DriverBench(std::vector<SimEizoMonitorSettings> monitors, SimInstrumentSettings common = {})
        : EizoBench(std::move(monitors), std::move(common))
    {
        setCurrentPatchColour(255, 255, 255);
        driver = makePanelInstrument("Eizo Sensor", "/res");
    }
    ~DriverBench()
    {
        driver.reset();
        setCurrentPatchColour(255, 255, 255);
    }
    // Gives the XYZ the simulated display emits for a patch, the reference that readings are
    // compared with.
    std::array<float, 3> screenAt(float r, float g, float b)
    {
        const float rgb[3] = {r, g, b};
        std::array<float, 3> xyz;
        display.emitted(rgb, xyz.data());
        return xyz;
    }
    std::shared_ptr<instrument> driver;
};

TEST(EizoSensorDriver, theSwingSensorIsKeptAndPreparedAtATrigger)
{
    // The swing sensor is listed second on purpose: being chosen then shows that kind decides and
    // not position. It also makes its status sensorStatus[1] further down.
    DriverBench bench({cg2730WithSensors(
        {eizoSensorOf(EizoSensorKind::builtInCalibration), eizoSensorOf(EizoSensorKind::swing)})});
    auto* eizo = dynamic_cast<eizoSensor*>(bench.driver.get());
    ASSERT_TRUE(eizo) << "the panel's \"Eizo Sensor\" is this driver";
    EXPECT_TRUE(bench.driver->isBuiltInSensor());
    ASSERT_TRUE(bench.driver->connect());
    EXPECT_EQ(eizo->kind(), 0) << "swing before built-in";
    EXPECT_EQ(eizo->mode(), kMeasureEmissive);
    // The search stops at the swing sensor, so the built-in one isn't even asked about.
    EXPECT_FALSE(called(*bench.sim, "EM_HasBuiltInCalibrationSensor()"));
    EXPECT_TRUE(bench.debug.has("EIZO SDK version:3.200000"));
    EXPECT_NE(EizoBench::logFile("eizo.log").find("EizoSwingSensor: valid=yes"), std::string::npos);
    EXPECT_TRUE(bench.driver->calibrate());
    EXPECT_TRUE(bench.driver->isCalibrated());

    // Clears the waits of connecting and calibrating, leaving the trigger's own 500 ms to be
    // counted.
    bench.clock->sleptMilliseconds = 0;
    ASSERT_TRUE(bench.driver->triggerMeasurement());
    EXPECT_EQ(bench.clock->sleptMilliseconds, 500);
    const std::vector<std::string> calls = bench.sim->instrument().calls();
    const auto status = std::find(calls.begin(), calls.end(), "EM_GetSwingSensorStatus()");
    ASSERT_NE(status, calls.end());
    // Compares the complete tail of the log, so an additional or reordered call fails as well. The
    // correlation is cancelled on both sides of the initialisation, and the status is set to 0, in
    // use, as the last step.
    EXPECT_EQ(std::vector<std::string>(status + 1, calls.end()),
              (std::vector<std::string>{"EM_CancelCorrelation()", "EM_InitializeSwingSensor()",
                                        "EM_CancelCorrelation()", "EM_SetSwingSensorStatus(0)"}));
    // Pending already: the sensor is left alone.
    const std::size_t before = bench.sim->instrument().calls().size();
    EXPECT_TRUE(bench.driver->triggerMeasurement());
    EXPECT_EQ(bench.sim->instrument().calls().size(), before);

    // The colour changes after the trigger, and the reading has to follow the colour on show when
    // it is taken.
    setCurrentPatchColour(64, 128, 200);
    ASSERT_TRUE(bench.driver->takeReading());
    float xyz[3] = {};
    ASSERT_TRUE(bench.driver->getMeasurement(xyz, nullptr));
    const std::array<float, 3> expected = bench.screenAt(64, 128, 200);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(xyz[k], expected[std::size_t(k)]) << "the patch on show";

    bench.driver->disconnect();
    EXPECT_EQ(bench.sim->state(0).sensorStatus[1], 1) << "parked";
    // The sevens show whether the buffer was written: without a connection the driver reports
    // notConnected and leaves the output as it was.
    float untouched[3] = {7, 7, 7};
    EXPECT_FALSE(bench.driver->getMeasurement(untouched, nullptr));
    EXPECT_EQ(bench.driver->errorCode(), instrumentError::notConnected);
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(EizoSensorDriver, aCorrelationThatCannotBeCalculatedIsResetOnce)
{
    struct Row {
        const char* why;
        std::deque<EizoResult> initialize;
        bool triggered;
        int restores;
    };
    // The queue holds the results of successive initialisations. kEMERR_FAILED_CALCULATE leads to
    // one restore of the factory correlation and one more try; a second failure ends the trigger.
    // A different error, as in the last row, ends it without a restore.
    const Row rows[] = {
        {"restored, then initialised", {kEMERR_FAILED_CALCULATE, 0}, true, 1},
        {"failing twice", {kEMERR_FAILED_CALCULATE, kEMERR_FAILED_CALCULATE}, false, 1},
        {"another failure at once", {0x80000005}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        DriverBench bench({cg2730WithSensors({eizoSensorOf(EizoSensorKind::swing, 1, row.initialize)})});
        ASSERT_TRUE(bench.driver->connect());
        EXPECT_EQ(bench.driver->triggerMeasurement(), row.triggered);
        EXPECT_EQ(bench.driver->isMeasurementTriggered(), row.triggered);
        EXPECT_EQ(bench.sim->instrument().count("EM_RestoreFactoryCorrelationData"), row.restores);
        // The sensor starts at 1, parked, and goes to 0 only when the preparation succeeds. A
        // failed trigger leaves it parked.
        EXPECT_EQ(bench.sim->state(0).sensorStatus[0], row.triggered ? 0 : 1);
        // A failed preparation is told by the return value alone; errorCode() stays 0, so callers
        // can't rely on it here.
        EXPECT_EQ(bench.driver->errorCode(), 0) << "no error recorded";
    }
}

TEST(EizoSensorDriver, theOtherSensorsMeasureThePatchColourTheyArePassed)
{
    struct Row {
        EizoSensorKind kind;
        int kindNumber;
        const char* white;
        const char* patch;
        long long waited;
    };
    // These sensors are passed the patch as whole numbers, with the fraction cut off: 127.9 goes
    // out as 127 and not 128. Waiting differs by kind, at 100 ms for the parked built-in sensor
    // and none for the front one.
    const Row rows[] = {
        {EizoSensorKind::builtInCalibration, 2, "EM_MeasureXYZWithPatchEx(8, 255, 255, 255)",
         "EM_MeasureXYZWithPatchEx(8, 127, 128, 0)", 100},
        {EizoSensorKind::integratedFront, 1, "EM_IntegratedFrontSensorMeasure(255, 255, 255)",
         "EM_IntegratedFrontSensorMeasure(127, 128, 0)", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.white);
        DriverBench bench({cg2730WithSensors({eizoSensorOf(row.kind)})});
        ASSERT_TRUE(bench.driver->connect());
        EXPECT_EQ(dynamic_cast<eizoSensor&>(*bench.driver).kind(), row.kindNumber);
        bench.clock->sleptMilliseconds = 0;
        float xyz[3] = {};
        ASSERT_TRUE(bench.driver->measure(xyz, nullptr)) << bench.driver->errorText();
        EXPECT_EQ(bench.clock->sleptMilliseconds, row.waited)
            << "a parked sensor answers at its first status read";
        EXPECT_TRUE(called(*bench.sim, row.white)) << "white before any patch";
        setCurrentPatchColour(127.9f, 128, 0);
        ASSERT_TRUE(bench.driver->measure(xyz, nullptr));
        EXPECT_TRUE(called(*bench.sim, row.patch));
        // The expected value comes from 127, the number passed, and not from the 127.9 that was
        // set.
        EXPECT_FLOAT_EQ(xyz[1], bench.screenAt(127, 128, 0)[1]);
    }
    // A built-in sensor that never reads parked is asked three times, 100 ms apart.
    DriverBench inUse({cg2730WithSensors({eizoSensorOf(EizoSensorKind::builtInCalibration, 0)})});
    ASSERT_TRUE(inUse.driver->connect());
    inUse.clock->sleptMilliseconds = 0;
    // Three status reads at 100 ms each make the 300 ms. After the third the trigger goes ahead
    // and succeeds although the sensor still doesn't read parked.
    ASSERT_TRUE(inUse.driver->triggerMeasurement());
    EXPECT_EQ(inUse.clock->sleptMilliseconds, 300);
    EXPECT_EQ(inUse.sim->instrument().count("EM_GetBuiltInCalibrationSensorStatus"), 3);
}

TEST(EizoSensorDriver, aFailedReadingIsReadAgainNeverTakenAsTheLast)
{
    struct Row {
        const char* why;
        std::deque<int> results;
        bool measured;
    };
    // 0x80000000 has a low byte of 0, so a test of that byte alone would take it for success. One
    // queued failure costs two calls; eight use up the eight attempts measure() makes, and it then
    // fails with notMeasuring.
    const Row rows[] = {
        // A failure whose low byte is 0 is a failure all the same.
        {"one failure, then a reading", {int(0x80000000u)}, true},
        {"failing throughout", std::deque<int>(8, int(0x80000000u)), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        SimInstrumentSettings common;
        common.results["EM_MeasureXYZ"] = row.results;
        DriverBench bench({cg2730WithSensors({eizoSensorOf(EizoSensorKind::swing)})}, common);
        ASSERT_TRUE(bench.driver->connect());
        float xyz[3] = {};
        EXPECT_EQ(bench.driver->measure(xyz, nullptr), row.measured);
        EXPECT_EQ(bench.sim->instrument().count("EM_MeasureXYZ"), row.measured ? 2 : 8);
        EXPECT_EQ(bench.driver->isMeasurementReady(), row.measured);
        if (row.measured)
            EXPECT_FLOAT_EQ(xyz[1], bench.screenAt(255, 255, 255)[1]);
        else
            EXPECT_EQ(bench.driver->errorCode(), instrumentError::notMeasuring);
    }
}

TEST(EizoSensorDriver, plainAnswersAndRefusals)
{
    // Display 0 has no sensor and display 1 has a swing sensor, so the monitor index alone decides
    // between refusal and connection.
    DriverBench bench(
        {cg2730WithSensors({}, 0), cg2730WithSensors({eizoSensorOf(EizoSensorKind::swing)}, 1)});
    EXPECT_FALSE(bench.driver->connect()) << "display 0's EIZO has no sensor";
    EXPECT_NE(EizoBench::logFile("eizo.log").find("EizoSwingSensor: valid=no"), std::string::npos);
    EXPECT_FALSE(bench.driver->calibrate());
    EXPECT_FALSE(bench.driver->setMeasurementMode(kMeasureEmissive));
    EXPECT_FALSE(bench.driver->triggerMeasurement());
    bench.driver->setMonitorIndex(1);
    // With the index moved to 1, checkConnection() makes the connection itself, with no connect()
    // call in between.
    ASSERT_TRUE(bench.driver->checkConnection());
    EXPECT_TRUE(called(*bench.sim, "EM_EnumMonitors(1)"));
    EXPECT_TRUE(bench.driver->selectDefaultMode());
    EXPECT_FALSE(bench.driver->calibrationRequired());
    EXPECT_FALSE(bench.driver->ambientCalibrationRequired());
    double lux = 3.5;
    EXPECT_FALSE(bench.driver->measureAmbient(&lux));
    EXPECT_EQ(lux, 3.5) << "no ambient light, the output untouched";
    EXPECT_FALSE(bench.driver->calibrateAmbient());

    {
        std::stop_source run;
        // The cancel applies only while this object lives. The block ends it, so the calls below
        // run without a cancel raised.
        const CancelScope cancel(run.get_token());
        run.request_stop();
        EXPECT_FALSE(bench.driver->triggerMeasurement());
        EXPECT_EQ(bench.driver->errorCode(), instrumentError::aborted);
        EXPECT_FALSE(bench.driver->calibrate());
    }

    bench.driver->parkSensor();
    EXPECT_EQ(bench.sim->state(1).sensorStatus[0], 1);
    bench.driver->release();
    EXPECT_FALSE(bench.driver->isMeasurementReady());
    // Null outputs are accepted here because the missing connection is reported before anything
    // would be written.
    EXPECT_FALSE(bench.driver->getMeasurement(nullptr, nullptr));
    EXPECT_EQ(bench.driver->errorCode(), instrumentError::notConnected);

    // No EIZO device at all.
    setEizoBackend(std::make_shared<SimEizo>(SimInstrumentSettings{}, SimEizoSettings{}, false));
    // The backend just installed has no EIZO device, so connecting fails at the device and not at
    // the search for a sensor.
    EXPECT_FALSE(bench.driver->connect());
}

} // namespace
} // namespace orvane
