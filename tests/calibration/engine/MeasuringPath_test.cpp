/*
 * Drives the process-wide measuring path with scripted drivers and plug-ins and checks its
 * retries, pauses, cancellation, spectral data and locking. An instrument answers from the lists a
 * test gives it, and succeeds where no list is given. The path retries a failed reading after a
 * pause, reports progress codes and keeps a trace of the last reading. Pauses run on a virtual
 * clock, so tests can count the milliseconds instead of waiting for them. As the sensor is shared,
 * instruments and callbacks have to be taken off it between tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedInstrument.h"
#include "VirtualClock.h"
#include "calibration/engine/MeasuringPath.h"
#include "foundation/Cancellation.h"
#include "foundation/Logger.h"

namespace orvane {
namespace {

using test::ScriptedDriver;
using test::ScriptedPlugin;
using test::VirtualClock;

const float kReading[3] = {41.24f, 21.26f, 1.93f};

void fixedReading(float xyz[3]) { std::memcpy(xyz, kReading, sizeof kReading); }

// The measuring path is one object for the process: every test starts it
// from the same empty state on a virtual clock.
class MeasuringPath : public ::testing::Test {
public:
    void SetUp() override
    {
        // The clock is replaced first, so no pause of a test runs in real time.
        setEngineClock(clock);
        reset();
        // The callback is a plain function with a context pointer and cannot capture, so the
        // fixture is passed as the context and the codes land in its list.
        sensor.setProgressCallback(
            [](void* context, const char*, int code) { static_cast<MeasuringPath*>(context)->progress.push_back(code); },
            this);
    }
    void TearDown() override
    {
        reset();
        setEngineClock(nullptr);
    }
    // Takes off both kinds of instrument, both callbacks and the offset. The number of retries is
    // not among them: a test that changes it has to put it back.
    void reset()
    {
        sensor.setSensor(nullptr);
        sensor.setDriver(nullptr);
        sensor.setProgressCallback(nullptr, nullptr);
        sensor.setWaitCallback(nullptr, nullptr);
        sensor.setChromaticityOffset(0, 0);
    }

    measurementSensor& sensor = measurementSensor::instance();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::vector<int> progress;
};

TEST_F(MeasuringPath, retriesAsTheInstrumentAnswers)
{
    // One scripted instrument and what the path should make of it. The driver flag picks which of
    // the two is attached; the lists of the other are then without effect.
    struct Case {
        const char* why;
        bool driver;
        std::deque<std::int16_t> pluginMeasure, pluginGet;
        std::deque<bool> driverMeasure, driverRead;
        // With 0 the path uses its own code, 8003 for a failed measurement and 8009 for a failed
        // read. Another value, such as 8007, is what the caller gets instead.
        int driverErrorCode;
        std::int16_t expected;
        const char* tries;
        // A repeat asked for by a plug-in is not a failed try, so the first case has none although
        // its instrument was asked three times.
        int failedTries;
    };
    const Case cases[] = {
        {"a plug-in asking twice for a repeat counts one try", false, {8009, 8009, 0}, {}, {}, {}, 0, 0, "(1 tries)", 0},
        {"a driver failing once succeeds on its second try", true, {}, {}, {false, true}, {}, 0, 0, "(2 tries)", 1},
        {"four failures end with the last code", true, {}, {}, {false, false, false, false}, {}, 0, 8003, "(4 tries)", 4},
        {"a driver that is not measuring", true, {}, {}, {false, false, false, false}, {}, 8007, 8007, "(4 tries)", 4},
        {"a driver whose reads fail", true, {}, {}, {}, {false, false, false, false}, 0, 8009, "(4 tries)", 4},
        {"a plug-in whose reading fails twice", false, {}, {8003, 8003}, {}, {}, 0, 0, "(3 tries)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // SetUp runs once for the whole table, so the codes and the slept time of the case before
        // are cleared by hand.
        progress.clear();
        clock->sleptMilliseconds = 0;
        ScriptedDriver driver(fixedReading);
        ScriptedPlugin plugin(fixedReading);
        driver.measureScript = c.driverMeasure;
        driver.readScript = c.driverRead;
        driver.failureCode = c.driverErrorCode;
        plugin.measureScript = c.pluginMeasure;
        plugin.getScript = c.pluginGet;
        if (c.driver) sensor.setDriver(&driver);
        else sensor.setSensor(&plugin);

        std::string debug;
        // The output function refers to the local string, so it is taken off right after the
        // reading and before the string goes away.
        setDebugOutput([&debug](std::string_view text) { debug += text; });
        float xyz[3] = {};
        bool measured = false;
        EXPECT_EQ(measureColorOnce(xyz, &measured), c.expected);
        setDebugOutput(nullptr);
        const std::string stopping = "measurement error " + std::to_string(c.expected) + ", stopping...";
        // Compares two conditions: the stopping line has to appear when the reading fails and be
        // absent when it succeeds.
        EXPECT_EQ(debug.find(stopping) != std::string::npos, c.expected != 0) << debug;
        EXPECT_EQ(measured, c.expected == 0);
        EXPECT_NE(sensor.lastTrace().find(c.tries), std::string::npos) << sensor.lastTrace();
        // Code 3 is reported once for each failed try, so the count of it mirrors the script.
        EXPECT_EQ(std::count(progress.begin(), progress.end(), 3), c.failedTries);
        // A pause follows every failed try, the last one included.
        EXPECT_EQ(clock->sleptMilliseconds, 500LL * c.failedTries);
        if (c.expected != 0) {
            EXPECT_NE(sensor.lastTrace().find("(error!(" + std::to_string(c.expected) + ")"), std::string::npos);
        }
        if (c.driver && c.expected != 0) {
            EXPECT_EQ(sensor.lastErrorText(), "driver failed");
        }
        // The driver and the plug-in live for one case, so the sensor has to let go of them before
        // the loop body ends. That also removes the progress callback, which is why it is set
        // again.
        reset();
        sensor.setProgressCallback(
            [](void* context, const char*, int code) { static_cast<MeasuringPath*>(context)->progress.push_back(code); },
            this);
    }
}

TEST_F(MeasuringPath, endlessRepeatRequestsCountAsFailedTries)
{
    // Without a bound such an instrument would hold the sensor lock for ever.
    ScriptedPlugin plugin(fixedReading);
    // Far more answers than are used, so it is the path's own bound that ends the test and not the
    // end of the script.
    plugin.measureScript.assign(1000, 8009);
    plugin.getScript.assign(10, 8009);
    sensor.setSensor(&plugin);
    float xyz[3];
    // Starts as true to show that a failed reading clears the flag itself.
    bool measured = true;
    EXPECT_EQ(measureColorOnce(xyz, &measured), 8009);
    EXPECT_FALSE(measured);
    // Each of the four tries stops after 51 requests, 204 in all.
    EXPECT_EQ(plugin.measures, 4 * 51);
    EXPECT_NE(sensor.lastTrace().find("(4 tries)"), std::string::npos);
}

TEST_F(MeasuringPath, noRetriesStillMeansOneTry)
{
    // Without a try a reading would answer success unmeasured, and the
    // engine's loops would wait for it for ever.
    ScriptedDriver driver(fixedReading);
    sensor.setDriver(&driver);
    sensor.retries = 0;
    float xyz[3] = {};
    bool measured = false;
    EXPECT_EQ(measureColorOnce(xyz, &measured), 0);
    EXPECT_TRUE(measured);
    // The record call has a loop of its own to get through, so it is checked with no retries as
    // well.
    MeasurementSlot slot;
    int status = 0;
    EXPECT_EQ(measureColorRecord(slot, &status), 0);
    EXPECT_EQ(status, kRecordStatusMeasured);
    // The sensor outlives the test and reset leaves this value alone; without this line later
    // tests would run without retries.
    sensor.retries = 4;
}

TEST_F(MeasuringPath, cancelDuringThePauseEndsTheReadingAfterIt)
{
    ScriptedDriver driver(fixedReading);
    // Enough failures for all four tries, so that ending after one can be due to the cancel alone.
    driver.measureScript = {false, false, false, false};
    sensor.setDriver(&driver);
    std::stop_source run;
    // Makes the token the one that the calls below look at, until the end of the test; none of
    // them takes it as an argument.
    const CancelScope cancel(run.get_token());
    // The stop is requested from inside the first pause. The path notices it before the next try:
    // one sleep, one measurement and no further call to the instrument.
    clock->onSleep = [&run](int) { run.request_stop(); };
    float xyz[3];
    bool measured = false;
    EXPECT_EQ(measureColorOnce(xyz, &measured), measureCode::cancelled);
    EXPECT_EQ(clock->sleeps, 1);
    EXPECT_EQ(driver.measures, 1);
    // And every later step of the cancelled run answers the same.
    EXPECT_EQ(startNextMeasurement(), measureCode::cancelled);
}

TEST_F(MeasuringPath, waitCallbackTakesThePause)
{
    ScriptedDriver driver(fixedReading);
    // One failure and then success, so there is exactly one pause to hand over.
    driver.measureScript = {false};
    sensor.setDriver(&driver);
    struct Wait {
        int calls = 0, milliseconds = 0;
    } wait;
    sensor.setWaitCallback(
        [](void* context, int ms, int one, int zero) {
            auto* w = static_cast<Wait*>(context);
            ++w->calls;
            w->milliseconds = ms;
            EXPECT_EQ(one, 1);
            EXPECT_EQ(zero, 0);
        },
        &wait);
    float xyz[3];
    bool measured = false;
    EXPECT_EQ(measureColorOnce(xyz, &measured), 0);
    EXPECT_EQ(wait.calls, 1);
    EXPECT_EQ(wait.milliseconds, 500);
    // The callback replaces the sleep and does not come on top of it: the clock has not moved.
    EXPECT_EQ(clock->sleptMilliseconds, 0);
}

TEST_F(MeasuringPath, chromaticityOffsetMovesOnlyWhenSet)
{
    ScriptedDriver driver(fixedReading);
    sensor.setDriver(&driver);
    float xyz[3];
    bool measured = false;
    ASSERT_EQ(measureColorOnce(xyz, &measured), 0);
    // Compared as bytes, since going to chromaticity and back would already change the last
    // digits.
    EXPECT_EQ(std::memcmp(xyz, kReading, sizeof xyz), 0) << "dx = dy = 0 must leave the reading bit for bit";

    setChromaticityOffset(0.01f, -0.02f);
    ASSERT_EQ(measureColorOnce(xyz, &measured), 0);
    // The sum is 64.43, so x is about 0.640 and y about 0.330; the offset makes them 0.650 and
    // 0.310. Y stays at 21.26, so the new sum is 21.26 / 0.310, about 68.6, and X and Z are
    // derived from that.
    const float sum = kReading[0] + kReading[1] + kReading[2];
    const float total = xyz[0] + xyz[1] + xyz[2];
    EXPECT_FLOAT_EQ(xyz[1], kReading[1]);
    EXPECT_NEAR(xyz[0] / total, kReading[0] / sum + 0.01f, 1e-5f);
    EXPECT_NEAR(xyz[1] / total, kReading[1] / sum - 0.02f, 1e-5f);
}

TEST_F(MeasuringPath, spectralRecordOnlyFromSpectralInstruments)
{
    for (bool spectral : {false, true}) {
        SCOPED_TRACE(spectral ? "spectral" : "colorimeter");
        ScriptedDriver driver(fixedReading);
        driver.spectral = spectral;
        sensor.setDriver(&driver);
        SpectrumRecord record;
        // Marker values: after a colorimeter's reading the range has to be set to 0, not left as
        // the caller had it.
        record.start = record.end = record.interval = 99;
        float xyz[3];
        bool measured = false;
        EXPECT_EQ(measureColor(xyz, &measured, &record), 0);
        EXPECT_EQ(record.start, spectral ? 380 : 0);
        EXPECT_EQ(record.end, spectral ? 730 : 0);
        // Reading the spectrum again is an error without one, although the measurement itself
        // succeeded with either instrument.
        EXPECT_EQ(sensor.readMeasurement(&record), spectral ? 0 : measureCode::noSpectrum);

        MeasurementSlot slot;
        int status = 0;
        EXPECT_EQ(measureColorRecord(slot, &status), 0);
        EXPECT_EQ(status, kRecordStatusMeasured);
        EXPECT_EQ(slot.spectrum.end, spectral ? 730 : 0);
        // The colour inside the slot's progress part is filled along with the spectrum. A
        // colorimeter's record counts as measured and still has 0 there.
        EXPECT_EQ(slot.progress.xyz[1], spectral ? kReading[1] : 0.0f);
    }
}

TEST_F(MeasuringPath, noInstrumentAnswersOneWithoutCallbacks)
{
    float xyz[3];
    bool measured = false;
    SpectrumRecord record;
    MeasurementSlot slot;
    int status = 0;
    EXPECT_EQ(startNextMeasurement(), measureCode::noInstrument);
    EXPECT_EQ(measureColorOnce(xyz, &measured), measureCode::noInstrument);
    EXPECT_EQ(measureColor(xyz, &measured, &record), measureCode::noInstrument);
    EXPECT_EQ(sensor.readMeasurement(&record), measureCode::noInstrument);
    EXPECT_EQ(measureColorRecord(slot, &status), measureCode::noInstrument);
    // The status is written on this way out too, so a caller that looks at it alone does not take
    // the slot for a measured one.
    EXPECT_EQ(status, kRecordStatusFailedTry);
    EXPECT_FALSE(sensor.isReady(true));
    EXPECT_TRUE(progress.empty());
}

TEST_F(MeasuringPath, everyWayOutReleasesTheSensorLock)
{
    // A failed trigger once returned with the lock held: the next reading
    // (or another thread's) then waited for ever.
    ScriptedDriver driver(fixedReading);
    // The trigger fails first, then all four tries of the reading, then a cancelled start: three
    // different ways out, one after the other on the same sensor.
    driver.triggerScript = {false};
    driver.measureScript = {false, false, false, false};
    sensor.setDriver(&driver);
    EXPECT_EQ(startNextMeasurement(), measureCode::noInstrument);
    float xyz[3];
    bool measured = false;
    EXPECT_EQ(measureColorOnce(xyz, &measured), 8003);
    std::stop_source run;
    const CancelScope cancel(run.get_token());
    run.request_stop();
    EXPECT_EQ(startNextMeasurement(), measureCode::cancelled);
    // Asked from a second thread, because a lock still held by this one might not stop its own
    // calls.
    auto other = std::async(std::launch::async, [this] {
        // A true answer leaves the lock with the caller, which has to release it; a false one does
        // not, so there is no unlock on that path.
        if (!sensor.isReady(false)) return false;
        sensor.unlock();
        return true;
    });
    // The limit turns a lock that was not released into a failed check instead of an endless wait
    // on the result.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(other.get());
}

TEST_F(MeasuringPath, progressReportsSlowReadings)
{
    ScriptedDriver driver(fixedReading);
    // The driver moves the virtual clock by the time a reading takes, so a reading of five seconds
    // costs the test no real time.
    driver.clock = clock.get();
    driver.measuringSeconds = 4.0;
    sensor.setDriver(&driver);
    ASSERT_EQ(startNextMeasurement(), 0);
    float xyz[3];
    bool measured = false;
    // One second lies under the four measuring seconds set above, five seconds lie over them.
    driver.millisecondsPerReading = 1000;
    ASSERT_EQ(measureColorOnce(xyz, &measured), 0);
    driver.millisecondsPerReading = 5000;
    ASSERT_EQ(measureColorOnce(xyz, &measured), 0);
    // The list covers the start and both readings together, so the order of the codes is checked
    // as well as their number.
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 3}));
}

} // namespace
} // namespace orvane
