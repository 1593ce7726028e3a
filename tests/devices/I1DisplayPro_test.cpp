/*
 * Drives the i1Display Pro plug-in against a simulated i1d3 library, from connecting and choosing
 * a display type to settling readings and ambient light. A test scripts readings and result codes
 * in SimInstrumentSettings, and the bench turns them into the simulation that the plug-in reaches
 * once it connects. Results come back as status codes and through the parameter block, where the
 * measurement type also steers the next reading. The LED family switch is shared beyond one bench
 * and has to be set before mConnect.
 */
#include <gtest/gtest.h>

#include "InstrumentBench.h"
#include "devices/instruments/I1DisplayProPlugin.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/vendor/I1d3Library.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::InstrumentBench;
using test::xyzOfLab;

// The base bench is built before the simulation is installed, so a test connects only after
// construction is complete.
struct I1d3Bench : InstrumentBench<UUPluginInstrument_i1DisplayPro> {
    explicit I1d3Bench(SimInstrumentSettings settings = {})
        : sim(std::make_shared<SimI1d3>(std::move(settings)))
    {
        setI1d3Backend(sim);
    }
    // The plug-in lets go of the library while the simulation is still installed. The switch is
    // cleared here as well, so a test that sets it need not do so.
    ~I1d3Bench()
    {
        plugin->disconnect();
        setI1d3Backend(nullptr);
        setLEDFamilySwitch(false);
    }
    SimInstrument& log() { return sim->instrument(); }
    std::shared_ptr<SimI1d3> sim;
};

TEST(I1DisplayPro, readingsRepeatUntilTwoAgree)
{
    struct Case {
        const char* why;
        std::vector<std::array<double, 3>> readings;
        std::deque<int> results;
        std::int16_t status;
        int calls;
        int kept; ///< which reading is stored, -1 none
    };
    std::vector<std::array<double, 3>> drifting;
    // L* climbs by 0.5 a step, too far for two neighbours to agree. Fourteen readings are more
    // than the eleven calls made; the last one kept is index 10, at L* 55.
    for (int i = 0; i < 14; ++i) drifting.push_back(xyzOfLab(50.0f + 0.5f * float(i), 0, 0));
    // A timed-out call uses up no reading, so three calls leave index 1 as the one kept. With -1
    // the status is negative and yet a reading is stored, so a status other than 0 does not by
    // itself mean there is no result.
    const Case cases[] = {
        {"0.1 apart: one further reading", {xyzOfLab(50, 0, 0), xyzOfLab(50.1f, 0, 0)}, {}, 0, 2, 1},
        {"a drifting display: ten further readings, the last kept", drifting, {}, 0, 11, 10},
        {"a time-out is read again once", {xyzOfLab(60, 0, 0), xyzOfLab(60, 0, 0)}, {131, 0, 0}, 0, 3, 1},
        {"a second time-out is the failure", {}, {131, 131}, 131, 2, -1},
        {"-1 is a reading too", {xyzOfLab(40, 0, 0), xyzOfLab(40, 0, 0)}, {0, -1}, -1, 2, 1},
        // Display readings in cd/m2 lie far above L* 100: a clamped L* would call these equal.
        {"bright readings 2 % apart still differ", {test::xyzOf(0.3127f, 0.3290f, 150), test::xyzOf(0.3127f, 0.3290f, 153),
                                                    test::xyzOf(0.3127f, 0.3290f, 153)}, {}, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SimInstrumentSettings settings;
        settings.readings.assign(c.readings.begin(), c.readings.end());
        settings.results["i1d3MeasureXYZ"] = c.results;
        I1d3Bench bench(settings);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        ASSERT_EQ(bench.plugin->startMeasurement(), 0);
        EXPECT_EQ(bench.plugin->measure(), c.status);
        EXPECT_EQ(bench.log().count("i1d3MeasureXYZ"), c.calls);
        // The ready mark must agree with whether a reading was stored, whatever the status says.
        EXPECT_EQ(bench.params().ready != 0, c.kept >= 0);
        if (c.kept >= 0) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(bench.params().xyz[i], c.readings[std::size_t(c.kept)][std::size_t(i)], 1e-4);
        }
    }
}

TEST(I1DisplayPro, displayTypesAndCorrections)
{
    test::DebugCapture debug;
    std::string edr;
    {
        // The inner block ends this bench before the next is built; its destructor would otherwise
        // run with the second simulation installed. The path in edr is declared outside because
        // the refused case uses it again.
        I1d3Bench bench;
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        EXPECT_TRUE(test::logged(bench.log(), "i1d3SetMeasurementMode(1)")) << "LCD unless the LED switch is on";
        // 33 selects library mode 0 and 34 selects mode 1, the one already chosen on connecting.
        EXPECT_EQ(bench.plugin->setCalibration(33), 0);
        EXPECT_EQ(bench.sim->mode, 0);
        EXPECT_EQ(bench.plugin->setCalibration(34), 0);
        EXPECT_EQ(bench.sim->mode, 1);
        edr = (bench.folder / "WideGamut.edr").string();
        // Nothing is written at this path; the simulation just records the name it was handed.
        EXPECT_EQ(bench.plugin->setCalibrationCorrection(edr.c_str()), 0);
        EXPECT_TRUE(debug.has("Setting Cal: " + edr));
        EXPECT_EQ(bench.sim->correction, edr);
        EXPECT_EQ(bench.plugin->correctionPath, edr);
        EXPECT_EQ(bench.host().prompts.size(), 0u);
    }
    // A library that refuses the file: its code, through the error alert.
    SimInstrumentSettings refusing;
    refusing.results["i1d3SetCalibrationFromFile"] = {10};
    I1d3Bench bench(refusing);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_EQ(bench.plugin->setCalibrationCorrection(edr.c_str()), 10);
    EXPECT_EQ(bench.host().count("Sorry, an error occurred."), 1);
    bench.plugin->disconnect();
    EXPECT_EQ(bench.plugin->setCalibration(34), 8003) << "not connected";
}

TEST(I1DisplayPro, theLedSwitchAppliesTheBundlesFamilyCorrection)
{
    setLEDFamilySwitch(true);
    I1d3Bench bench;
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    const std::string expected = (bench.folder / "RGBLEDFamily_07Feb11.edr").string();
    EXPECT_EQ(bench.sim->correction, expected);
    // The family correction replaces the display type, so connecting sends no measurement mode.
    EXPECT_EQ(bench.log().count("i1d3SetMeasurementMode"), 0);
    EXPECT_TRUE(bench.plugin->calibrationNeeded());
}

TEST(I1DisplayPro, connectFailures)
{
    struct Case {
        const char* why;
        int devices;
        std::map<std::string, std::deque<int>> results;
        std::int16_t status;
    };
    // Starting the library gets a second try, so 5 then 0 connects while 5 twice is reported as 5.
    // Opening the instrument gets none here: a single 7 ends the connect.
    const Case cases[] = {
        {"no instrument", 0, {}, -1},
        {"a library that will not start, twice", 1, {{"i1d3Initialize", {5, 5}}}, 5},
        {"one that starts the second time", 1, {{"i1d3Initialize", {5, 0}}}, 0},
        {"an instrument that will not open", 1, {{"i1d3DeviceOpen", {7}}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SimInstrumentSettings settings;
        settings.devices = c.devices;
        settings.results = c.results;
        I1d3Bench bench(settings);
        EXPECT_EQ(bench.plugin->mConnect(), c.status);
        EXPECT_EQ(bench.plugin->isConnected(), c.status == 0);
    }
}

TEST(I1DisplayPro, theDiffuserCheckIsTheSensorCalibration)
{
    // Position 1 is the diffuser over the lens, which fails the calibration with 8003; position 0
    // passes.
    for (int position : {0, 1}) {
        SCOPED_TRACE(position);
        SimInstrumentSettings settings;
        settings.diffuser = position;
        I1d3Bench bench(settings);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        EXPECT_EQ(bench.plugin->calibrate(98, 0), position == 1 ? 8003 : 0);
    }
}

// Ambient light: the illuminance over pi as the luminance it gives a white,
// for every settling reading; afterwards display readings are emissive again.
TEST(I1DisplayPro, ambientReadingsAndTheTypeAfterThem)
{
    SimInstrumentSettings settings;
    settings.ambientLux = 314;
    I1d3Bench bench(settings);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    bench.params().measurementType = kMeasureEmissive;
    double lux = 0;
    // measureAmbient makes one library call and returns the illuminance undivided. The emissive
    // type is restored afterwards, so the next read goes to i1d3MeasureXYZ and the ambient count
    // stays at 1.
    EXPECT_EQ(bench.plugin->measureAmbient(&lux), 0);
    EXPECT_DOUBLE_EQ(lux, 314);
    EXPECT_EQ(bench.params().measurementType, kMeasureEmissive) << "the replaced type comes back";
    float xyz[3];
    ASSERT_EQ(bench.read(xyz), 0);
    EXPECT_EQ(bench.log().count("i1d3MeasureAmbient"), 1);
    EXPECT_GT(bench.log().count("i1d3MeasureXYZ"), 0);

    // The type is written directly into the parameter block, so the reading itself has to notice
    // it and switch to ambient. Two more calls bring the count from 1 to 3, and 314 / 3.14 gives
    // 100.
    bench.params().measurementType = kMeasureAmbient;
    ASSERT_EQ(bench.read(xyz), 0);
    // Both readings alike (divided alike), so one further reading settles it.
    EXPECT_EQ(bench.log().count("i1d3MeasureAmbient"), 3);
    EXPECT_NEAR(xyz[1], 100.0f, 1e-3);
}

TEST(I1DisplayPro, readingsAndFlagsTheRunReads)
{
    I1d3Bench bench;
    SpectrumRecord record;
    record.start = 1;
    float xyz[3] = {1, 1, 1};
    // Without a connection the answer is 8003; connected but with no reading yet it is 8009.
    EXPECT_EQ(bench.plugin->getMeasurement(xyz, &record), 8003);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_EQ(bench.plugin->getMeasurement(xyz, &record), 8009);
    ASSERT_EQ(bench.read(xyz), 0);
    // Set to a value other than 0 so that the check shows the plug-in cleared it.
    record.start = 5;
    EXPECT_EQ(bench.plugin->getMeasurement(xyz, &record), 0);
    EXPECT_EQ(record.start, 0) << "no spectrum from a colorimeter";
    EXPECT_GT(xyz[1], 0);
    bench.plugin->disconnect();
    EXPECT_FALSE(bench.plugin->isConnected());
    // The abort mark outranks the connection: isConnected turns true although the plug-in has just
    // been disconnected, and measure stops with 8014.
    bench.plugin->setAborted(1);
    EXPECT_TRUE(bench.plugin->isConnected()) << "aborted: true";
    EXPECT_EQ(bench.plugin->measure(), 8014);
    bench.plugin->setAborted(0);
    // The plug-in is still disconnected here, and deviceInfo answers 0 all the same.
    EXPECT_EQ(bench.plugin->deviceInfo(), 0);
    EXPECT_STREQ(bench.params().deviceInfo[1], "Feb 10, 2006");
    EXPECT_FALSE(bench.plugin->buttonStatus());
    EXPECT_EQ(bench.plugin->measuringSeconds(), 3.0f);
}

} // namespace
} // namespace orvane
