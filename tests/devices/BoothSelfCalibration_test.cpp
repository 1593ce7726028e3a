// The SLS booth's self-calibration on a thread of its own, on the booth the
// D2XX layer's "sim" backend simulates in-process: the simulated instrument
// on the booth reads the booth's light; one run at a time; whoever drives
// the booth next ends the run first, and so does a stop signal; what cannot
// run is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>

#include "BoothTestSupport.h"
#include "colour/Colorimetry.h"
#include "devices/booths/BoothSelfCalibration.h"
#include "devices/booths/BoothsConfig.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/sim/SimInstrument.h"
#include "devices/sim/SimSlsBooth.h"
#include "foundation/StopSignal.h"
#include "plugins/framework/EngineClock.h"

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr const char* kSls = "SmartLightningSystem";

int kelvinOf(const std::array<float, 3>& xyz)
{
    float kelvin = 0;
    interpolateLocusByX(xyz[0] / (xyz[0] + xyz[1] + xyz[2]), nullptr, &kelvin);
    return int(kelvin);
}

class BoothSelfCalibrationTest : public BoothTest {
protected:
    void SetUp() override
    {
        BoothTest::SetUp();
        simulatedSlsBooth().reset();
        writeDevices(R"({"systemSerialPorts": false, "ftdi": {"backend": "sim"}})");
        writeLights(std::string(kSls) + ".txt", "0:0\n10:200\n100:2000\n");
        ASSERT_TRUE(createViewBoothForModel(kSls, true));
        // Readings of the booth's light as the instrument on it gives them,
        // each taking a little real time, so that a run lasts a while.
        BoothMeasurement m;
        m.start = [] { return std::int16_t(0); };
        m.read = [this](float xyz[3], SpectrumRecord*) {
            if (!instrumentOnBooth()) ++offBooth;
            const auto light = simulatedSlsBooth().light();
            std::copy(light.begin(), light.end(), xyz);
            ++readings;
            std::this_thread::sleep_for(std::chrono::milliseconds(readingMs));
            return std::int16_t(0);
        };
        setBoothMeasurement(m);
    }
    void TearDown() override
    {
        stopBoothSelfCalibration();
        BoothTest::TearDown();
        simulatedSlsBooth().reset();
        setInstrumentOnBooth(false);
    }
    BoothCalibrationJob job(float luminance, int kelvin)
    {
        BoothCalibrationJob j;
        j.luminance = luminance;
        j.kelvin = kelvin;
        j.prepare = [this] {
            ++prepared;
            return std::string();
        };
        j.release = [this] { ++released; };
        j.ended = [this](const BoothCalibrationEnd& end) {
            std::lock_guard lock(endMutex);
            ends.push_back(end);
        };
        return j;
    }
    bool waitForEnd(double seconds = 20)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (boothSelfCalibrationRunning()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::vector<BoothCalibrationEnd> endsSoFar()
    {
        std::lock_guard lock(endMutex);
        return ends;
    }
    /// A run whose reading pauses 20 s on the engine's clock, as the devices
    /// pause, ended by `stop` while it reads: within a second, as stopped.
    void readingHeldInTheInstrumentEndsBy(const std::function<void()>& stop)
    {
        // Real pauses, the booth's exchanges' and the reading's: a stop must reach them.
        setEngineClock(nullptr);
        std::atomic<bool> reading{false};
        BoothMeasurement slow;
        slow.start = [] { return std::int16_t(0); };
        slow.read = [&reading](float xyz[3], SpectrumRecord*) {
            reading = true;
            // An instrument that takes its time, pausing as the devices do.
            engineClock().sleepMilliseconds(20000);
            std::fill(xyz, xyz + 3, 0.0f);
            return std::int16_t(0);
        };
        setBoothMeasurement(slow);
        ASSERT_TRUE(startBoothSelfCalibration(job(200, 5000)));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!reading && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(reading);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto asked = std::chrono::steady_clock::now();
        stop();
        const bool ended = waitForEnd(30);
        const auto took = std::chrono::steady_clock::now() - asked;
        clearStopForTest();
        ASSERT_TRUE(ended);
        // Three times the second the cancel promises, for a loaded machine.
        EXPECT_LT(took, std::chrono::seconds(3));
        stopBoothSelfCalibration();
        const auto end = endsSoFar();
        ASSERT_EQ(end.size(), 1u);
        EXPECT_EQ(end[0].message, "The booth's calibration was stopped; nothing was stored.");
        EXPECT_EQ(released, 1);
        EXPECT_EQ(simulatedSlsBooth().saves(), 0);
    }

    std::atomic<int> readings{0}, offBooth{0}, prepared{0}, released{0};
    int readingMs = 0;
    std::mutex endMutex;
    std::vector<BoothCalibrationEnd> ends;
};

TEST_F(BoothSelfCalibrationTest, theSimulatedBoothIsSetUpAndTheInstrumentOnItReadsItsLight)
{
    const auto config = parseBoothsConfig(R"({"booths": {"ftdi": {"backend": "sim"}}})");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->ftdi, D2xxBackendKind::sim);
    EXPECT_EQ(simulatedSlsBooth().received().substr(0, 5), "helo\n") << "the factory's booth greeted it";

    // The channels the booth was sent light it; an instrument reads the
    // display until it is on the booth.
    std::string reply;
    ASSERT_EQ(holdViewBooth()->sendCommand("k1:255", &reply), 0);
    EXPECT_EQ(reply, "ok\n");
    ASSERT_EQ(holdViewBooth()->sendCommand("bri:255", &reply), 0);
    const auto light = simulatedSlsBooth().light();
    EXPECT_NEAR(light[1], 300, 0.01) << "cold white alone at full brightness";
    EXPECT_NEAR(kelvinOf(light), 6460, 30);

    setSimulatedDisplayReading([](int, const float*, float xyz[3]) { xyz[0] = xyz[1] = xyz[2] = 1; });
    SimInstrument instrument("sim", {});
    EXPECT_EQ(instrument.reading()[1], 1) << "on the display";
    setInstrumentOnBooth(true);
    const auto onBooth = instrument.reading();
    EXPECT_NEAR(onBooth[0], light[0], 1e-3);
    EXPECT_NEAR(onBooth[1], light[1], 1e-3);
    EXPECT_NEAR(onBooth[2], light[2], 1e-3);
    setInstrumentOnBooth(false);
    setSimulatedDisplayReading({});
}

// A booth still connected as the process exits is no trouble: its link goes
// through the FTDI layer and the simulated booth, statics made after the
// booth's own, as in the program, where the booth is asked for first. In a
// process of its own, with no fixture's set-up before.
TEST(BoothAtExit, aBoothStillOpenAsTheProcessExitsEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (viewBoothStatus().present) std::exit(2);
            const std::filesystem::path resources = freshDir("exit-resources");
            setCalibratorResourcesPath(resources.string());
            writeFile(resources / "Lights" / (std::string(kSls) + ".txt"), "0:0\n10:200\n100:2000\n");
            writeFile(getProgramDataPath("OV/devices.json", true),
                      R"({"booths": {"systemSerialPorts": false, "ftdi": {"backend": "sim"}}})");
            if (!createViewBoothForModel(kSls, true)) std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The FTDI backend follows an edited devices.json at the next selection, as
// the serial ports do: it was read once for the process.
TEST_F(BoothSelfCalibrationTest, theFtdiBackendFollowsTheSetUpAtTheNextSelection)
{
    releaseCurrentViewBooth();
    const std::filesystem::path devices = getProgramDataPath("OV/devices.json", true);
    writeFile(devices, R"({"booths": {"systemSerialPorts": false, "ftdi": {"backend": "none"}}})");
    EXPECT_FALSE(createViewBoothForModel(kSls, true)) << "no FTDI device";
    writeFile(devices, R"({"booths": {"systemSerialPorts": false, "ftdi": {"backend": "sim"}}})");
    EXPECT_TRUE(createViewBoothForModel(kSls, true)) << "the simulated booth";
    // While a device is open the backend stays: the open link is its.
    writeFile(devices, R"({"booths": {"systemSerialPorts": false, "ftdi": {"backend": "none"}}})");
    EXPECT_TRUE(createViewBoothForModel(kSls, true)) << "the same model: kept";
    std::string reply;
    EXPECT_EQ(holdViewBooth()->sendCommand("k1:0", &reply), 0);
}

TEST_F(BoothSelfCalibrationTest, convergesOnTheSimulatedBoothAndStoresIt)
{
    ASSERT_TRUE(startBoothSelfCalibration(job(200, 5000)));
    ASSERT_TRUE(waitForEnd());
    const auto end = endsSoFar();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].code, 0) << end[0].message;
    EXPECT_EQ(end[0].message, "The booth is calibrated to 200 cd/m2 at 5000 K and has stored the setting.");
    // The blocking form's limits: within 50 K and 10 cd/m2, both inclusive.
    const auto light = simulatedSlsBooth().light();
    EXPECT_LE(std::fabs(light[1] - 200), 10);
    EXPECT_LE(std::abs(kelvinOf(light) - 5000), 50);
    EXPECT_EQ(simulatedSlsBooth().saves(), 1);
    EXPECT_EQ(offBooth, 0) << "every reading with the instrument on the booth";
    EXPECT_FALSE(instrumentOnBooth()) << "back on the display after the run";
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(released, 1);
}

TEST_F(BoothSelfCalibrationTest, oneAtATimeAndWhoeverDrivesTheBoothNextEndsItFirst)
{
    // More light than the booth has: it would try 30 times.
    readingMs = 5;
    ASSERT_TRUE(startBoothSelfCalibration(job(1500, 5000)));
    const Result<void> second = startBoothSelfCalibration(job(200, 5000));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, "The booth is calibrating itself already.");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (readings < 2 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(readings, 2);

    // A model the factory does not know: the current booth goes, and the
    // run on it ends at its next reading first.
    EXPECT_FALSE(createViewBoothForModel("GTI SOFV-1ex", true));
    EXPECT_FALSE(boothSelfCalibrationRunning());
    const auto end = endsSoFar();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].code, -1);
    EXPECT_EQ(end[0].message, "The booth's calibration was stopped; nothing was stored.");
    EXPECT_LT(readings, 31);
    EXPECT_EQ(released, 1) << "the instrument let go";
    EXPECT_EQ(simulatedSlsBooth().saves(), 0);

    // The next run starts free of that stop, on the next booth.
    ASSERT_TRUE(createViewBoothForModel(kSls, true));
    readingMs = 0;
    ASSERT_TRUE(startBoothSelfCalibration(job(200, 5000)));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(endsSoFar().back().code, 0) << endsSoFar().back().message;
}

TEST_F(BoothSelfCalibrationTest, aBoothThatStopsAnsweringEndsItWithTheFailure)
{
    simulatedSlsBooth().setSilent(true);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(startBoothSelfCalibration(job(200, 5000)));
    // Each command waits its answer 2 s at most; the first unanswered one ends the run.
    ASSERT_TRUE(waitForEnd(15));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    const auto end = endsSoFar();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].code, -1);
    EXPECT_EQ(end[0].message, "The booth stopped answering; nothing was stored.");
    EXPECT_EQ(readings, 0);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(simulatedSlsBooth().saves(), 0);

    // An instrument that fails says so instead.
    simulatedSlsBooth().setSilent(false);
    BoothMeasurement failing;
    failing.start = [] { return std::int16_t(0); };
    failing.read = [](float*, SpectrumRecord*) { return std::int16_t(8009); };
    setBoothMeasurement(failing);
    ASSERT_TRUE(startBoothSelfCalibration(job(200, 5000)));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(endsSoFar().back().message, "The instrument's reading of the booth failed (8009); nothing was stored.");
}

TEST_F(BoothSelfCalibrationTest, aStopEndsAReadingHeldInTheInstrumentWithinASecond)
{
    readingHeldInTheInstrumentEndsBy(stopBoothSelfCalibration);
}

// A SIGTERM reaches the run as its cancel, and it ends as the stop above ends it.
TEST_F(BoothSelfCalibrationTest, aStopSignalEndsAReadingHeldInTheInstrumentWithinASecond)
{
    readingHeldInTheInstrumentEndsBy([] { requestStop(); });
}

TEST_F(BoothSelfCalibrationTest, refusesWhatCannotRun)
{
    const struct {
        const char* why;
        float luminance;
        int kelvin;
    } rows[] = {
        {"no light", 0, 5000},
        {"beyond full power", 2001, 5000},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 5000},
        {"below the locus", 200, 2999},
        {"above the locus", 200, 12001},
    };
    for (const auto& row : rows) {
        const Result<void> started = startBoothSelfCalibration(job(row.luminance, row.kelvin));
        ASSERT_FALSE(started) << row.why;
        EXPECT_NE(started.error().message.find("2000 cd/m2 and 3000 to 12000 K"), std::string::npos)
            << started.error().message;
    }

    // A preparation that fails ends the run before anything is measured.
    BoothCalibrationJob unready = job(200, 5000);
    unready.prepare = [] { return std::string("The instrument did not connect: unplugged"); };
    ASSERT_TRUE(startBoothSelfCalibration(std::move(unready)));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(endsSoFar().back().message, "The instrument did not connect: unplugged");
    EXPECT_EQ(readings, 0);

    releaseCurrentViewBooth();
    const Result<void> none = startBoothSelfCalibration(job(200, 5000));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "No viewing booth is connected.");
    EXPECT_EQ(endsSoFar().size(), 1u) << "a refusal has no end to report";
}

} // namespace
