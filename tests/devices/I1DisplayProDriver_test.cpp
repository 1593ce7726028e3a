/*
 * Checks the i1Display Pro driver against a simulated i1d3 library: connecting, settling readings,
 * ambient light and the cover check. The bench installs the simulation as the library backend and
 * holds the driver, and a test scripts the result codes of library calls by name. Driver calls
 * answer true or false, so after a failure the tests read the error code, text and detail, and
 * compare the recorded calls and debug log. The LED family switch lives outside the driver and
 * takes effect during connect, so it must be set before that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "DriverBench.h"
#include "calibration/engine/MeasuringPath.h"
#include "devices/drivers/DriverSwitches.h"
#include "devices/drivers/I1DisplayProDriver.h"
#include "devices/sim/SimBackends.h"
#include "support/DebugCapture.h"

using namespace orvane;

namespace {

using Reading = test::SimReading;

// A simulated i1Display Pro whose diffuser a test can swing.
class SwingingDiffuser : public SimI1d3 {
public:
    using SimI1d3::SimI1d3;
    // The base runs first so that the call is still recorded and its result kept; the position it
    // wrote is then replaced. In the other order the base could overwrite the test's value. A null
    // position is left alone.
    int readDiffuserPosition(i1d3Handle handle, unsigned char* position) override
    {
        const int result = SimI1d3::readDiffuserPosition(handle, position);
        if (position) *position = diffuser;
        return result;
    }
    // 0 leaves the lens free and 1 puts the diffuser over it. As a plain member it can change
    // between two calibrations on one connection.
    unsigned char diffuser = 0;
};

class I1DisplayProBench : public test::DriverBench<i1DisplayPro, SwingingDiffuser, I1d3Backend> {
public:
    // The base receives the simulation, the function that installs it and the driver under test.
    explicit I1DisplayProBench(SimInstrumentSettings settings = {})
        : DriverBench(std::make_shared<SwingingDiffuser>(std::move(settings)), setI1d3Backend,
                      std::make_unique<i1DisplayPro>(), "i1Display Pro")
    {
    }
    // The switch outlasts the bench, so without this a test that turned it on would change how the
    // next one connects.
    ~I1DisplayProBench() { setDriverLEDFamilySwitch(false); }
};

using test::simulatedWith;

} // namespace

TEST(I1DisplayProDriver, connectOpensTheLibraryAndTheDevice)
{
    I1DisplayProBench bench;
    test::DebugCapture log;
    ASSERT_TRUE(bench.driver->connect());
    const std::vector<std::string> calls = bench.sim->instrument().calls();
    // The opening calls are compared in order: the library is destroyed before it is initialized,
    // and the device is opened before its timing and LED are set. Calls between these seven and
    // the final mode call are not pinned down.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 7),
              (std::vector<std::string>{"i1d3Destroy()", "i1d3Initialize()", "i1d3GetNumberOfDevices()",
                                        "i1d3GetDeviceHandle(0)", "i1d3DeviceOpen()", "i1d3SetTargetLCDTime(0.2)",
                                        "i1d3SetLEDControl(1, 0.3, 0.6, 10)"}));
    EXPECT_EQ(calls.back(), "i1d3SetMeasurementMode(1)");
    EXPECT_EQ(bench.sim->mode, 1);
    EXPECT_EQ(bench.driver->mode(), kMeasureEmissive);
    EXPECT_TRUE(bench.driver->calibrationRequired());
    EXPECT_TRUE(log.has("i1Display Pro-->i1d3: 1 instrument(s) found\n"));
    EXPECT_TRUE(log.has("i1d3: calibration name: RGB LED Family at index 2\n"));
    EXPECT_TRUE(log.has("Device name=i1Display Pro (simulated), type=1\n"));

    bench.driver->disconnect();
    EXPECT_TRUE(log.has("ci1d3Destroy...\n"));
    EXPECT_EQ(bench.sim->instrument().calls().back(), "i1d3Destroy()");
}

TEST(I1DisplayProDriver, theLedFamilySwitchLoadsTheCorrectionBesideThePicture)
{
    I1DisplayProBench bench;
    setDriverLEDFamilySwitch(true);
    ASSERT_TRUE(bench.driver->connect());
    EXPECT_EQ(bench.sim->correction, "/defs/i1Display Pro.def/RGBLEDFamily_07Feb11.edr");
    EXPECT_EQ(bench.driver->correctionFilePath(), bench.sim->correction);
    // With the switch on, the correction file takes the place of the display type, so no
    // measurement mode is sent.
    EXPECT_EQ(bench.calls("i1d3SetMeasurementMode"), 0);

    // A refused correction fails the whole connect, and the library's 10 is passed on as the
    // driver's error code.
    I1DisplayProBench refused(simulatedWith({}, {{"i1d3SetCalibrationFromFile", {10}}}));
    setDriverLEDFamilySwitch(true);
    test::DebugCapture log;
    EXPECT_FALSE(refused.driver->connect());
    EXPECT_EQ(refused.driver->errorCode(), 10);
    EXPECT_EQ(refused.driver->errorDetail(), "i1d3SetCalibrationFromFile error");
    EXPECT_TRUE(log.has("i1d3SetCalibrationFromFile error 10\n"));
}

TEST(I1DisplayProDriver, openingIsTriedTwiceAndAMissingDeviceRecordsNothing)
{
    // One scripted failure uses the first attempt and the second succeeds, hence two open calls.
    I1DisplayProBench second(simulatedWith({}, {{"i1d3DeviceOpen", {5}}}));
    EXPECT_TRUE(second.driver->connect());
    EXPECT_EQ(second.calls("i1d3DeviceOpen"), 2);

    I1DisplayProBench never(simulatedWith({}, {{"i1d3DeviceOpen", {5, 5}}}));
    EXPECT_FALSE(never.driver->connect());
    EXPECT_EQ(never.driver->errorCode(), 5);
    EXPECT_EQ(never.driver->errorText(), "instrument unknown error");
    EXPECT_EQ(never.driver->errorDetail(), "i1d3DeviceOpen error");
    const std::vector<std::string> calls = never.sim->instrument().calls();
    // After the second failed attempt the driver closes the device before it destroys the library.
    // The last two recorded calls show that order.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"i1d3DeviceClose()", "i1d3Destroy()"}));
    // Both scripted failures are used up by now, so this open succeeds.
    EXPECT_TRUE(never.driver->connect()) << "the next connect starts the library anew";

    SimInstrumentSettings none;
    none.devices = 0;
    I1DisplayProBench absent(none);
    EXPECT_FALSE(absent.driver->connect());
    // A missing device leaves the error code at 0, so a caller has to go by the false from connect
    // and not by the code.
    EXPECT_EQ(absent.driver->errorCode(), 0);
}

TEST(I1DisplayProDriver, readingsSettleUntilTwoAgree)
{
    // Each reading is 1 higher than the one before, so no two neighbours agree.
    auto drifting = [] {
        std::deque<Reading> readings;
        for (int i = 0; i < 12; ++i) readings.push_back({40.0 + i, 42.0 + i, 45.0 + i});
        return readings;
    };
    struct Row {
        const char* why;
        std::deque<Reading> readings;
        std::deque<int> results;
        int measurements;
        float Y;
    };
    // The later of two agreeing readings is kept, not their mean: 52 and 52.1 give 52.1. A
    // time-out costs one extra call, so 131 makes three. The drifting row stops after one reading
    // and ten further ones, and the last of those is 42 + 10 = 52.
    const Row rows[] = {
        {"identical", {{50, 52, 55}, {50, 52, 55}}, {}, 2, 52},
        {"0.1 apart", {{50, 52, 55}, {50.1, 52.1, 55.1}}, {}, 2, 52.1f},
        {"a warning reading counts", {{50, 52, 55}, {50, 52, 55}}, {-1, -1}, 2, 52},
        {"a time-out is retried", {{50, 52, 55}, {50, 52, 55}}, {131}, 3, 52},
        {"never agreeing", drifting(), {}, 11, 52},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        I1DisplayProBench bench(simulatedWith(row.readings, {{"i1d3MeasureXYZ", row.results}}));
        ASSERT_TRUE(bench.driver->connect());
        float xyz[3] = {};
        ASSERT_TRUE(bench.driver->measure(xyz, nullptr)) << bench.driver->errorText();
        EXPECT_EQ(bench.calls("i1d3MeasureXYZ"), row.measurements);
        EXPECT_FLOAT_EQ(xyz[1], row.Y);
    }
}

TEST(I1DisplayProDriver, failedMeasurementsFailTheReading)
{
    struct Row {
        std::deque<int> results;
        const char* line;
    };
    // A time-out on the first reading is retried once, so it takes two to fail; code 7 fails at
    // once. On the second reading a single 131 is enough, and its log line is marked (2).
    const Row rows[] = {
        {{131, 131}, "i1d3MeasureXYZ error 131\n"},
        {{7}, "i1d3MeasureXYZ error 7\n"},
        {{0, 131}, "i1d3MeasureXYZ error(2) 131\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        I1DisplayProBench bench(simulatedWith({}, {{"i1d3MeasureXYZ", row.results}}));
        ASSERT_TRUE(bench.driver->connect());
        ASSERT_TRUE(bench.driver->triggerMeasurement());
        // Capturing starts after the trigger, so the log holds just what takeReading writes.
        test::DebugCapture log;
        EXPECT_FALSE(bench.driver->takeReading());
        EXPECT_FALSE(bench.driver->isMeasurementReady());
        EXPECT_EQ(bench.driver->errorDetail(), "i1d3MeasureXYZ error");
        EXPECT_TRUE(log.has(row.line)) << log.text();
    }
}

TEST(I1DisplayProDriver, ambientReadingsAreIlluminanceThroughout)
{
    SimInstrumentSettings settings;
    settings.ambientLux = 314;
    settings.ambientXy[0] = 0.3457;
    settings.ambientXy[1] = 0.3585;
    I1DisplayProBench bench(settings);
    ASSERT_TRUE(bench.driver->connect());
    ASSERT_TRUE(bench.driver->setMeasurementMode(kMeasureAmbient));
    float xyz[3] = {};
    ASSERT_TRUE(bench.driver->measure(xyz, nullptr));
    // 314 lux over 3.14 gives 100 for Y, and X follows from the chromaticity as 0.3457 / 0.3585 *
    // 100, about 96.43.
    EXPECT_NEAR(xyz[1], 100.0f, 1e-3);
    EXPECT_NEAR(xyz[0], 0.3457f / 0.3585f * 100.0f, 1e-3);
    // A steady light settles at once: the first reading is in the same unit.
    EXPECT_EQ(bench.calls("i1d3MeasureAmbient"), 2);

    double lux = 0;
    // Set back to emissive so that measureAmbient has to change the mode itself. It returns the
    // plain 314 lux and leaves the driver in ambient mode, so a caller must choose emissive again
    // before display readings.
    ASSERT_TRUE(bench.driver->setMeasurementMode(kMeasureEmissive));
    EXPECT_TRUE(bench.driver->measureAmbient(&lux));
    EXPECT_EQ(lux, 314.0);
    EXPECT_EQ(bench.driver->mode(), kMeasureAmbient);
}

TEST(I1DisplayProDriver, theDiffuserOverTheLensFailsTheCalibration)
{
    I1DisplayProBench bench;
    EXPECT_FALSE(bench.driver->calibrate()) << "not connected";
    ASSERT_TRUE(bench.driver->connect());
    bench.sim->diffuser = 1;
    test::DebugCapture log;
    EXPECT_FALSE(bench.driver->calibrate());
    EXPECT_EQ(bench.driver->errorCode(), 8003);
    EXPECT_EQ(bench.driver->errorDetail(), "Need to open the instrument cover");
    // A failed check must leave the driver neither calibrated nor in the middle of calibrating, or
    // the later attempt could not start afresh.
    EXPECT_FALSE(bench.driver->isCalibrated());
    EXPECT_FALSE(bench.driver->isCalibrating());
    EXPECT_TRUE(log.has("Detecting cover open or not\n") && log.has("NO\n"));

    bench.sim->diffuser = 0;
    EXPECT_TRUE(bench.driver->calibrate()) << "a later calibration tries again";
    EXPECT_TRUE(bench.driver->isCalibrated());
    EXPECT_FALSE(bench.driver->calibrationRequired());
    // Once calibrated, a further calibrate returns true without reading the diffuser position
    // again, so the count stays where it was.
    const int checks = bench.calls("i1d3ReadDiffuserPosition");
    EXPECT_TRUE(bench.driver->calibrate());
    EXPECT_EQ(bench.calls("i1d3ReadDiffuserPosition"), checks);
}

TEST(I1DisplayProDriver, getMeasurementLeavesTheRecord)
{
    I1DisplayProBench bench(simulatedWith({{1, 2, 3}, {1, 2, 3}}));
    ASSERT_TRUE(bench.driver->connect());
    SpectrumRecord record;
    // A marker value: it must still be 380 after a successful getMeasurement, which shows that the
    // driver fills xyz and does not touch the record.
    record.start = 380;
    float xyz[3];
    EXPECT_FALSE(bench.driver->getMeasurement(xyz, &record));
    // 8009 is the answer while connected but before a reading has been taken.
    EXPECT_EQ(bench.driver->errorCode(), 8009);
    ASSERT_TRUE(bench.driver->triggerMeasurement());
    ASSERT_TRUE(bench.driver->takeReading());
    ASSERT_TRUE(bench.driver->getMeasurement(xyz, &record));
    EXPECT_EQ(record.start, 380);
    EXPECT_EQ(xyz[2], 3.0f);
}
