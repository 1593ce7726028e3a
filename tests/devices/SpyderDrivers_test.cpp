/*
 * Runs the SpyderX and SpyderPro drivers against a simulated instrument and judges them by return
 * values, error codes, the recorded library calls and the time slept on the bench clock. A test
 * scripts readings and call results in the settings, builds a SpyderBench with them, connects, and
 * then triggers, reads and fetches. The order matters, because a reading needs a connection and a
 * trigger before it. The display type and the cancellation scope act from outside the driver
 * object, so they are set around the driver calls and not passed to them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DriverBench.h"
#include "calibration/engine/MeasuringPath.h"
#include "devices/drivers/DriverSwitches.h"
#include "devices/drivers/SpyderDrivers.h"
#include "devices/sim/SimBackends.h"
#include "foundation/Cancellation.h"
#include "support/DebugCapture.h"

using namespace orvane;

namespace {

using Reading = std::array<double, 3>;

// A Spyder driver of either kind on a simulated instrument.
class SpyderBench : public test::DriverBench<spyderDriver, SimSpyder, SpyderBackend> {
public:
    // The flag x picks the library, the backend setter, the driver and the name, and the four
    // choices have to agree or the driver would talk to the wrong simulator. The unique_ptr type
    // is spelled out in both branches because pointers to two different derived classes have no
    // common type for the conditional operator.
    explicit SpyderBench(bool x, SimInstrumentSettings settings = {})
        : DriverBench(std::make_shared<SimSpyder>(std::move(settings),
                                                  x ? SimSpyder::SpyderLibrary::dcx : SimSpyder::SpyderLibrary::dc24),
                      x ? setSpyderXBackend : setSpyder24Backend,
                      x ? std::unique_ptr<spyderDriver>(new spyderX) : std::unique_ptr<spyderDriver>(new spyderPro),
                      x ? "SpyderX" : "SpyderPro")
    {
    }
    // The display type is set through a free function and outlives the bench, so it goes back to 0
    // here; otherwise the 0x103 of one test would choose the calibration of the next.
    ~SpyderBench() { setSpyderXDriverDisplayType(0); }
    // Gives "DCX_" or "DC24_", so one test body can count the calls of either library.
    std::string prefix() const { return sim->instrument().library() + "_"; }
};

using test::simulatedWith;

} // namespace

TEST(SpyderDrivers, errorNamesCarryTheLibrarysPrefix)
{
    struct Row {
        bool x;
        int code;
        const char* text;
    };
    // The same code 0x10006 gets a different prefix from each library. A code without a known
    // name, such as 0x10007, falls back to a general text with no prefix, and 8003 is worded the
    // same way without one.
    const Row rows[] = {
        {true, 0x10006, "DCX_ERROR_TIMEOUT"},
        {false, 0x10006, "DC24_ERROR_TIMEOUT"},
        {true, 0x1FFFF, "DCX_LAST_FATAL_ERROR"},
        {false, 0x20009, "DC24_WARNING_CHECKSUM_FAILED"},
        {true, 0x10007, "instrument unknown error"},
        {false, 8003, "instrument not connected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        SpyderBench bench(row.x);
        bench.driver->setError(row.code, {});
        EXPECT_EQ(bench.driver->errorText(), row.text);
        EXPECT_EQ(bench.driver->errorCode(), row.code);
    }
}

TEST(SpyderDrivers, connectReadsTheAmbientLevelTwiceAndSelectsTheCalibration)
{
    for (bool x : {false, true}) {
        SCOPED_TRACE(x ? "spyderX" : "spyderPro");
        SimInstrumentSettings settings;
        settings.ambientLux = 37;
        SpyderBench bench(x, settings);
        setSpyderXDriverDisplayType(0x103); // t & 255 = 3
        test::DebugCapture log;
        ASSERT_TRUE(bench.driver->connect());
        EXPECT_EQ(bench.sim->instrument().calls()[0], bench.prefix() + (x ? "Startup(2560)" : "Startup(2571)"));
        EXPECT_EQ(bench.calls(bench.prefix() + "ReadAmbientLightLevel"), 2);
        EXPECT_GE(bench.clock->sleptMilliseconds, 2000);
        // With the same display type the SpyderX selects calibration 5 and the SpyderPro 2, so a
        // mix-up of the two mappings shows here.
        EXPECT_EQ(bench.sim->calibrationIndex, x ? 5 : 2);
        EXPECT_EQ(bench.driver->ambientLevel(), 37);
        // The level is logged three times although the sensor is read only twice.
        EXPECT_EQ(log.count("Ambient level=37\n"), 3);
        EXPECT_EQ(log.has("DCX_Startup\n"), x);
        EXPECT_EQ(log.has("\nDC_UseCalibration\n"), x);

        // Both counters are taken after the first connect, so the comparison below covers the
        // second connect alone.
        const std::size_t before = bench.callCount();
        const long long slept = bench.clock->sleptMilliseconds;
        EXPECT_TRUE(bench.driver->connect());
        EXPECT_EQ(bench.callCount(), before) << "a connected driver calls nothing";
        EXPECT_EQ(bench.clock->sleptMilliseconds, slept);
    }
}

TEST(SpyderDrivers, aFailingStartOrAmbientReadIsNoConnection)
{
    // A scripted result of 0 makes the library call fail. The start fails, so the ambient sensor
    // is not reached.
    SpyderBench noDevice(true, simulatedWith({}, {{"DCX_Startup", {0}}}));
    EXPECT_FALSE(noDevice.driver->connect());
    EXPECT_EQ(noDevice.driver->errorCode(), 0) << "no error is recorded";
    EXPECT_EQ(noDevice.calls("DCX_ReadAmbientLightLevel"), 0);

    // Connecting uses up the first pair, where the second read fails, and checkConnection the
    // other pair, so both attempts fail at the same point.
    SpyderBench secondRead(false, simulatedWith({}, {{"DC24_ReadAmbientLightLevel", {1, 0, 1, 0}}}));
    EXPECT_FALSE(secondRead.driver->connect());
    EXPECT_FALSE(secondRead.driver->checkConnection());
    EXPECT_EQ(secondRead.calls("DC24_UseCalibration"), 0);
}

TEST(SpyderDrivers, triggersWaitOnlyWhenNoneIsPending)
{
    SpyderBench bench(true, simulatedWith({{10, 20, 30}}));
    ASSERT_TRUE(bench.driver->connect());
    // Connecting has already slept on this clock; zeroing it leaves just the waits of the
    // triggers.
    bench.clock->sleptMilliseconds = 0;
    ASSERT_TRUE(bench.driver->triggerMeasurement());
    EXPECT_EQ(bench.clock->sleptMilliseconds, 250);
    ASSERT_TRUE(bench.driver->triggerMeasurement());
    EXPECT_EQ(bench.clock->sleptMilliseconds, 250) << "a pending trigger is kept";

    ASSERT_TRUE(bench.driver->takeReading());
    float xyz[3];
    ASSERT_TRUE(bench.driver->getMeasurement(xyz, nullptr));
    EXPECT_FLOAT_EQ(xyz[1], 20.0f);
    // A second trigger after the reading arms anew and clears it.
    ASSERT_TRUE(bench.driver->triggerMeasurement());
    // Taking the reading used up the pending trigger, so this one waits again: 250 + 250 = 500.
    EXPECT_EQ(bench.clock->sleptMilliseconds, 500);
    EXPECT_FALSE(bench.driver->getMeasurement(xyz, nullptr));
    EXPECT_EQ(bench.driver->errorCode(), 8009);
}

TEST(SpyderDrivers, readsThatFailAreRetriedAndNeverReportedAsReadings)
{
    struct Row {
        const char* why;
        std::deque<int> results; // DCX_GetXYZ, 1 success
        std::uint32_t detailed;
        bool read;
        // The code left behind by takeReading. It stays set when a later attempt succeeds, so a
        // nonzero code does not by itself mean that there is no reading.
        int code;
        float y;
        int calls;
    };
    // A failed call uses up no reading, so the second attempt still gets 1.0. In the settled row,
    // calls three to five deliver 1, 2 and 2; the last two agree, which gives y = 2 after five
    // calls. The forty zeros outlast the four calls of takeReading, so the measure call at the end
    // fails too. With a detailed code of 0 the driver reports 8002 instead.
    const Row rows[] = {
        {"first read", {1}, 0x10006, true, 0, 1.0f, 1},
        {"second attempt", {0, 1}, 0x10006, true, 0x10006, 1.0f, 2},
        // Both attempts fail; the settle loop reads again until two agree:
        // the first good read differs from the zeros left, the next agrees.
        {"settled after failures", {0, 0, 1, 1}, 0x10006, true, 0x10006, 2.0f, 5},
        {"every read fails", std::deque<int>(40, 0), 0x10006, false, 0x10006, 0, 4},
        {"every read fails, no detail", std::deque<int>(40, 0), 0, false, 8002, 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        SimInstrumentSettings settings = simulatedWith({{1, 1, 1}, {2, 2, 2}, {2, 2, 2}, {3, 3, 3}},
                                                      {{"DCX_GetXYZ", row.results}});
        settings.detailedError = row.detailed;
        SpyderBench bench(true, settings);
        ASSERT_TRUE(bench.driver->connect());
        ASSERT_TRUE(bench.driver->triggerMeasurement());
        test::DebugCapture log;
        EXPECT_EQ(bench.driver->takeReading(), row.read);
        EXPECT_EQ(bench.driver->errorCode(), row.code);
        // Copied before getMeasurement runs, since a fetch without a reading records an error of
        // its own and would change the text.
        const std::string text = bench.driver->errorText();
        EXPECT_EQ(bench.driver->isMeasurementReady(), row.read);
        float xyz[3] = {};
        EXPECT_EQ(bench.driver->getMeasurement(xyz, nullptr), row.read);
        EXPECT_FLOAT_EQ(xyz[1], row.y);
        // Stale zeros agree with themselves: a failing reading makes one
        // settle pass of two attempts.
        EXPECT_EQ(bench.calls("DCX_GetXYZ"), row.calls);
        if (!row.read) {
            EXPECT_TRUE(log.has("DCX_GetXYZ failed again\n"));
            EXPECT_TRUE(log.has("err (" + text + ")\n") || row.detailed == 0) << log.text();
            EXPECT_FALSE(bench.driver->measure(xyz, nullptr)) << "measure ends instead of looping";
        }
    }
}

TEST(SpyderDrivers, measureLoopsUntilReady)
{
    SpyderBench bench(false, simulatedWith({{95.047, 100, 108.883}}));
    ASSERT_TRUE(bench.driver->connect());
    std::vector<int> stages;
    // Returning true lets the measurement go on; the stages arrive as 0 and then 1.
    bench.driver->setProgressCallback([&](instrument&, int stage) {
        stages.push_back(stage);
        return true;
    });
    float xyz[3] = {};
    SpectrumRecord record;
    // A nonzero start is planted so that the reset to 0 shows: this driver delivers XYZ and leaves
    // the spectrum empty.
    record.start = 1;
    ASSERT_TRUE(bench.driver->measure(xyz, &record));
    EXPECT_FLOAT_EQ(xyz[0], 95.047f);
    EXPECT_FLOAT_EQ(xyz[2], 108.883f);
    EXPECT_EQ(record.start, 0);
    EXPECT_EQ(stages, (std::vector<int>{0, 1}));

    EXPECT_FALSE(spyderPro().takeReading()) << "an unconnected driver reads nothing";
}

TEST(SpyderDrivers, theConnectionProbeLeavesTheDriverDisconnected)
{
    SpyderBench bench(true);
    EXPECT_TRUE(bench.driver->checkConnection());
    EXPECT_EQ(bench.sim->instrument().calls().back(), "DCX_Shutdown()");
    // The library is shut down, so the driver must not pass for connected.
    EXPECT_FALSE(bench.driver->takeReading());
    EXPECT_EQ(bench.driver->errorCode(), 8003);
    ASSERT_TRUE(bench.driver->connect());
    // One start came from the probe and one from this connect. Once connected, the probe below
    // adds no third.
    EXPECT_EQ(bench.calls("DCX_Startup"), 2) << "so a real connect follows";
    EXPECT_TRUE(bench.driver->checkConnection());
    EXPECT_EQ(bench.calls("DCX_Startup"), 2);
}

TEST(SpyderDrivers, ambientLightIsTheLevelReadOnReconnecting)
{
    for (double lux : {0.0, 212.0}) {
        SimInstrumentSettings settings;
        settings.ambientLux = lux;
        SpyderBench bench(false, settings);
        ASSERT_TRUE(bench.driver->connect());
        // The -1 proves that the level is written even when it is 0 and the call answers false.
        double measured = -1;
        EXPECT_EQ(bench.driver->measureAmbient(&measured), lux != 0);
        EXPECT_EQ(measured, lux);
        EXPECT_EQ(bench.calls("DC24_Startup"), 2);
        EXPECT_TRUE(bench.driver->checkConnection());
    }
}

TEST(SpyderDrivers, aCancelStopsTheDeviceOperations)
{
    SpyderBench bench(true);
    ASSERT_TRUE(bench.driver->connect());
    ASSERT_TRUE(bench.driver->triggerMeasurement());
    // The stop is requested with a trigger already pending, so the zero DCX_GetXYZ calls at the
    // end show that the cancel is noticed before the library is asked. The scope has to stay alive
    // during the driver calls, as it carries the token to them.
    std::stop_source run;
    const CancelScope cancel(run.get_token());
    run.request_stop();
    EXPECT_FALSE(bench.driver->takeReading());
    EXPECT_EQ(bench.driver->errorCode(), 8014);
    EXPECT_FALSE(bench.driver->measure(nullptr, nullptr));
    EXPECT_EQ(bench.calls("DCX_GetXYZ"), 0);
}
