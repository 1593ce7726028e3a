/*
 * Tests two sensors that need no hardware: one answers from a table of recorded colours, the other
 * returns values typed in by the user. For the virtual sensor the requested colour, the table and
 * the walk through it are shared state behind free functions, so a request is set first and then
 * start, measure and fetch follow. Its tests cover the order of answers, the tolerance and the
 * replay of a recorded file. The manual sensor's test adds a second thread, because its measure
 * call blocks until a reading is entered.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "PluginTestSupport.h"
#include "devices/instruments/InstrumentPlugins.h"
#include "devices/instruments/SpecialSensors.h"
#include "devices/sim/DevicesConfig.h"
#include "spectral/CIEData.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

using Reading = std::array<float, 3>;

// The further readings are those handed out first; byDefault answers once they are used up.
VirtualSensorRecord record(float r, float g, float b, Reading byDefault, std::vector<Reading> further = {})
{
    VirtualSensorRecord out;
    out.rgb[0] = r;
    out.rgb[1] = g;
    out.rgb[2] = b;
    std::copy(byDefault.begin(), byDefault.end(), out.defaultXYZ);
    out.further = std::move(further);
    return out;
}

// One reading of the sensor for the requested colour.
Reading readingOf(UUPluginInstrument& sensor, float r, float g, float b)
{
    setVirtualSensorRequest(r, g, b);
    // Starting from -1 keeps a reading that was never filled in apart from black, which is a valid
    // answer of zeros.
    Reading xyz{-1, -1, -1};
    EXPECT_EQ(sensor.startMeasurement(), 0);
    EXPECT_EQ(sensor.measure(), 0);
    EXPECT_EQ(sensor.getMeasurement(xyz.data(), nullptr), 0);
    return xyz;
}

class VirtualSensor : public ::testing::Test {
protected:
    void SetUp() override { sensor.mConnect(); }
    // The table is not part of the sensor object, so it is emptied here, or the next test would
    // inherit it.
    void TearDown() override { setVirtualSensorTable({}); }
    UUPluginInstrument_Virtual sensor;
};

// A sensor set up from a bundle the way the run binds instruments.
std::unique_ptr<UUPluginInstrument> boundSensor(const char* name)
{
    // The bundle's manifest picks the sensor by name. The callback and path are set before the
    // manifest is read, and opening and set-up come after it; the caller gets the proxy, with the
    // actual sensor behind it.
    const fs::path bundle =
        test::writeBundle(test::freshDir("bundle"), "Sensor.bundle", (std::string("Name = ") + name + "\n").c_str());
    auto proxy = std::make_unique<UUPluginInstrument>();
    proxy->setHostCallback(acceptInstrumentPlugin);
    proxy->setBundlePath((bundle.string() + "/").c_str());
    EXPECT_EQ(proxy->readManifest("*CEYD*"), 0);
    EXPECT_EQ(proxy->open(), 0);
    EXPECT_EQ(proxy->setup(), 0);
    return proxy;
}

} // namespace

TEST_F(VirtualSensor, anEmptyTableReadsBlack)
{
    EXPECT_EQ(readingOf(sensor, 255, 255, 255), (Reading{0, 0, 0}));
    EXPECT_EQ(virtualReadingCounter(), -1) << "no match counts no reading";
}

TEST_F(VirtualSensor, furtherReadingsComeFirstThenTheDefault)
{
    setVirtualSensorTable({record(128, 128, 128, {20, 21, 22}, {{1, 2, 3}, {4, 5, 6}})});
    EXPECT_EQ(readingOf(sensor, 128, 128, 128), (Reading{1, 2, 3}));
    EXPECT_EQ(readingOf(sensor, 128, 128, 128), (Reading{4, 5, 6}));
    EXPECT_EQ(readingOf(sensor, 128, 128, 128), (Reading{20, 21, 22}));
    // The counter starts at -1 and goes up by one per matched reading, the default included, so
    // three readings leave it at 2.
    EXPECT_EQ(virtualReadingCounter(), 2);
}

TEST_F(VirtualSensor, coloursMatchWithinTheTolerance)
{
    setVirtualSensorTable({record(10, 20, 30, {1, 1, 1}), record(40, 50, 60, {2, 2, 2})});
    // The offsets of 0.00005 and 0.0002 lie on either side of a tolerance of 0.0001, so a small
    // rounding difference still matches.
    EXPECT_EQ(readingOf(sensor, 10, 20.00005f, 30), (Reading{1, 1, 1})) << "half the tolerance";
    EXPECT_EQ(readingOf(sensor, 10, 20.0002f, 30), (Reading{0, 0, 0})) << "twice the tolerance";
    // The miss before this did not use up the second record, which is still found.
    EXPECT_EQ(readingOf(sensor, 40, 50, 60), (Reading{2, 2, 2}));
    EXPECT_EQ(virtualRecordIndex(), 1u);
    // The current record is now the second and the walk does not turn back, so the first colour
    // reads black although it is in the table.
    EXPECT_EQ(readingOf(sensor, 10, 20, 30), (Reading{0, 0, 0})) << "the walk goes on from the current record";
}

TEST_F(VirtualSensor, aRecordedRunReplaysInTheOrderItWasRead)
{
    // A run's readings as it took them: white twice while the display
    // changed under it, black, then white again.
    const fs::path file = test::freshDir("virtual") / "readings.CIE";
    // The white rows stand in two stretches parted by black, which is what the replay has to
    // respect.
    test::writeFile(file, "BEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
                          "BEGIN_DATA\n1 255 255 255 95 100 108\n2 255 255 255 94 99 107\n"
                          "3 0 0 0 0.2 0.21 0.23\n4 255 255 255 93 98 106\nEND_DATA\n");
    setVirtualSensorTable({record(1, 1, 1, {1, 1, 1})});
    // One reading moves the counter off -1, so the check after loading shows a real reset.
    readingOf(sensor, 1, 1, 1);
    ASSERT_EQ(loadVirtualSensorTable(file.string()), 0);
    EXPECT_EQ(virtualReadingCounter(), -1) << "loading starts the counter again";
    const Reading white[] = {{95, 100, 108}, {94, 99, 107}, {93, 98, 106}};
    const Reading black{0.2f, 0.21f, 0.23f};
    struct Step {
        float grey;
        Reading expected;
    };
    // The trace names the reading by the counter before it is taken, which tells apart steps that
    // ask for the same grey.
    const auto replay = [&](std::initializer_list<Step> steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE("reading " + std::to_string(virtualReadingCounter() + 1));
            EXPECT_EQ(readingOf(sensor, step.grey, step.grey, step.grey), step.expected);
        }
    };
    {
        SCOPED_TRACE("the recorded run");
        replay({{255, white[0]}, {255, white[1]}, {0, black}, {255, white[2]}});
        // Beyond the recording: the last reading of that stretch.
        replay({{255, white[2]}});
    }
    {
        // A run that reads one more white at first: each colour still answers
        // with its own readings.
        SCOPED_TRACE("a run that starts afresh and reads white once more");
        // This puts the walk back to the start and keeps the table, so the file need not be loaded
        // again.
        restartVirtualSensorWalk();
        // The third white comes before black was asked for, so it repeats the last reading of the
        // first stretch, 94 99 107. The one recorded after black stays in reserve, and the surplus
        // reading does not shift the later answers.
        replay({{255, white[0]}, {255, white[1]}, {255, white[1]}, {0, black}, {255, white[2]}});
    }

    const fs::path cmyk = test::freshDir("virtual2") / "cmyk.CIE";
    test::writeFile(cmyk, "BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y XYZ_Z\n"
                          "END_DATA_FORMAT\nBEGIN_DATA\n1 0 0 0 0 95 100 108\nEND_DATA\n");
    EXPECT_NE(loadVirtualSensorTable(cmyk.string()), 0) << "no RGB rows";
    // A failed load must not leave the earlier table in force: white was in it and would still
    // answer.
    EXPECT_EQ(readingOf(sensor, 255, 255, 255), (Reading{0, 0, 0})) << "the table is empty then";
    EXPECT_NE(loadVirtualSensorTable((file.string() + ".missing")), 0);

    // The recording of a run that read nothing: no rows, nothing to answer.
    const fs::path none = test::freshDir("virtual3") / "none.CIE";
    ASSERT_TRUE(writeRGBReadingsFile({}, none.string()));
    // A record that would match is put in first, so black afterwards shows that loading the empty
    // recording succeeded and replaced the table.
    setVirtualSensorTable({record(255, 255, 255, {1, 1, 1})});
    EXPECT_EQ(loadVirtualSensorTable(none.string()), 0);
    EXPECT_EQ(readingOf(sensor, 255, 255, 255), (Reading{0, 0, 0}));
}

TEST_F(VirtualSensor, theSimulatedSetUpNamesTheRecordedReadings)
{
    const fs::path folder = fs::path(devicesConfigPath()).parent_path();
    fs::create_directories(folder);
    test::writeFile(folder / "white.CIE", "BEGIN_DATA_FORMAT\nRGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
                                          "BEGIN_DATA\n255 255 255 95 100 108\nEND_DATA\n");
    // The readings file is named without a folder and is found beside the configuration. Both
    // files are in place before the sensor is bound.
    test::writeFile(devicesConfigPath(), R"({"virtualSensor": {"readings": "white.CIE"}})");
    auto proxy = boundSensor("VirtualSensor");
    // The cast reaches the sensor behind the proxy, so that features set on one can be looked up
    // through the other.
    auto* implementation = dynamic_cast<UUPluginInstrument_Virtual*>(proxy->data->implementationObject);
    ASSERT_NE(implementation, nullptr);
    EXPECT_STREQ(implementation->className, "UUPluginInstrument_Special");
    EXPECT_EQ(implementation->implementationVersion, 0.0);
    EXPECT_FALSE(proxy->hasFeature(instrumentFeature::hasApertures));
    EXPECT_EQ(implementation->mInitFeatures(), 0);
    EXPECT_TRUE(proxy->hasFeature(instrumentFeature::hasApertures)) << "one parameter block for both";
    implementation->mConnect();
    EXPECT_EQ(readingOf(*implementation, 255, 255, 255), (Reading{95, 100, 108}));
    // The configuration lies at a shared path, so it is removed to keep it from steering later
    // tests.
    fs::remove(devicesConfigPath());
}

TEST(SpecialSensor, setCalibrationTakesTheDisplayTypesItHas)
{
    UUPluginInstrument_Manual sensor;
    // The call is refused until the sensor is connected, even for a display type that it supports.
    EXPECT_EQ(sensor.setCalibration(33), instrumentError::notConnected);
    sensor.mInitFeatures();
    sensor.mConnect();
    EXPECT_EQ(sensor.setCalibration(33), 0);
    EXPECT_EQ(sensor.instrumentParams->displayType, 33);
    EXPECT_EQ(sensor.setCalibration(40), instrumentError::notSupported);
    // A refused type leaves the earlier choice of 33 in place.
    EXPECT_EQ(sensor.instrumentParams->displayType, 33);
    EXPECT_EQ(sensor.setCalibrationCorrection("LCD (CCFL)"), instrumentError::notSupported);
    EXPECT_EQ(sensor.deviceInfo(), 0);
    EXPECT_STREQ(sensor.instrumentParams->deviceInfo[1], "July 10, 2009");
    EXPECT_STREQ(sensor.instrumentParams->deviceInfo[0], "");
    EXPECT_FALSE(sensor.buttonStatus());
    EXPECT_EQ(sensor.calibrate(98, 0), 0);
}

TEST(SpecialSensor, theManualReadingEndsTheRunsWait)
{
    // The run's wait: until the reading is entered.
    std::mutex mutex;
    std::condition_variable entered;
    bool done = false;
    int waits = 0;
    // The first function blocks the run and the second wakes it. Both work on the locals above by
    // reference, so the host has to be cleared before this test ends.
    setManualMeasurementHost({[&] {
                                  std::unique_lock lock(mutex);
                                  ++waits;
                                  // Testing done under the lock covers both a wake-up without
                                  // cause and a reading entered before the wait begins, which
                                  // would otherwise be missed.
                                  entered.wait(lock, [&] { return done; });
                              },
                              [&] {
                                  std::lock_guard lock(mutex);
                                  done = true;
                                  entered.notify_all();
                              }});
    auto proxy = boundSensor("ManualSensor");
    auto* sensor = dynamic_cast<UUPluginInstrument_Manual*>(proxy->data->implementationObject);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(manualReading(), (Reading{0, 0, 0})) << "a new manual sensor starts from zeros";
    sensor->isConnected();
    ASSERT_EQ(sensor->startMeasurement(), 0);
    // The reading is entered from another thread, as this one is held inside measure(); the short
    // sleep gives the wait time to begin.
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        setManualReading(30, 31, 32);
    });
    EXPECT_EQ(sensor->measure(), 0);
    user.join();
    Reading xyz{};
    EXPECT_EQ(sensor->getMeasurement(xyz.data(), nullptr), 0);
    EXPECT_EQ(xyz, (Reading{30, 31, 32}));
    EXPECT_EQ(waits, 1);
    setManualMeasurementHost({});

    // No run waiting: the sensor reads what was entered at once.
    ASSERT_EQ(sensor->startMeasurement(), 0);
    // Without a host nothing can block, so the values are entered before measure() is called.
    setManualReading(1, 2, 3);
    EXPECT_EQ(sensor->measure(), 0);
    EXPECT_EQ(sensor->getMeasurement(xyz.data(), nullptr), 0);
    EXPECT_EQ(xyz, (Reading{1, 2, 3}));
}
