/*
 * Drives the Spyder instrument plugins through a simulated vendor library and compares status
 * codes, recorded library calls, printed messages and slept time. SpyderBench installs the
 * simulator as the backend for its plugin, and the tests then go through connecting, starting,
 * measuring and fetching in that order. Here 0 means success and other values are failures, while
 * a scripted library result of 0 is a failed call. Backends and display type are process-wide, so
 * each bench clears them when it ends.
 */
#include <gtest/gtest.h>

#include "InstrumentBench.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/instruments/SpyderPlugins.h"
#include "devices/vendor/SpyderLibraries.h"

namespace orvane {
namespace {

using test::InstrumentBench;
using test::xyzOfLab;

// X chooses the simulated library and must fit Plugin, which is why the tests use the two aliases
// below and not the template itself.
template <class Plugin, bool X>
struct SpyderBench : InstrumentBench<Plugin> {
    // The name matters beyond labelling: the model in it decides which start-up calls the DC
    // library gets.
    explicit SpyderBench(SimInstrumentSettings settings = {}, const char* name = "Spyder5")
        : InstrumentBench<Plugin>(name), sim(std::make_shared<SimSpyder>(std::move(settings), X))
    {
        if (X)
            setSpyderXBackend(sim);
        else
            setSpyderBackend(sim);
    }
    ~SpyderBench()
    {
        // Disconnecting comes before the backends are cleared, so the plugin can still reach the
        // simulated library. The this-> is required because plugin is a member of a base class
        // that depends on the template parameter.
        this->plugin->disconnect();
        setSpyderXBackend(nullptr);
        setSpyderBackend(nullptr);
        setSpyderDisplayType(0);
    }
    SimInstrument& log() { return sim->instrument(); }
    // Held here as well as handed to the backend setter, so a test can look at the calls and the
    // calibration index afterwards.
    std::shared_ptr<SimSpyder> sim;
};
using SpyderXBench = SpyderBench<UUPluginInstrument_SpyderX, true>;
using Spyder5Bench = SpyderBench<UUPluginInstrument_Spyder3, false>;

TEST(SpyderPlugins, displayTypeNamesSelectTheirCorrection)
{
    struct Case {
        const char* name;
        int index; ///< -1: none
        const char* printed;
    };
    // The correction is found anywhere inside the display type's name. "NG_CCFL2" also contains
    // "NG_CCFL", so the longer name has to win: the first case must give 7 and not 3.
    const Case cases[] = {
        {"Correction NG_CCFL2 (2019)", 7, "\nDC_UseCalibration DC_NG_CCFL2\n"},
        {"NG_CCFL", 3, "\nDC_UseCalibration DC_NG_CCFL\n"},
        {"WG_RGBLED panel", 6, "\nDC_UseCalibration DC_WG_RGBLED\n"},
        {"Standard", 2, "\nDC_UseCalibration DC_STANDARD\n"},
        {"OLED", -1, "\nError, OLED not legal calibration\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spyder5Bench bench;
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        // Connecting may select a calibration itself, so the count is compared with its value
        // after the connect.
        const int before = bench.log().count("DC_UseCalibration");
        testing::internal::CaptureStderr();
        // An unknown name such as "OLED" also returns 0. It shows only in the printed error and in
        // the calibration call that does not happen.
        EXPECT_EQ(bench.plugin->setCalibrationCorrection(c.name), 0);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        EXPECT_EQ(bench.log().count("DC_UseCalibration"), before + (c.index >= 0 ? 1 : 0));
        if (c.index >= 0) {
            EXPECT_EQ(bench.sim->calibrationIndex, c.index);
        }
        // The apertures change nothing.
        EXPECT_EQ(bench.plugin->setCalibration(34), 0);
    }
}

TEST(SpyderPlugins, startUpByTheBundlesModel)
{
    struct Case {
        const char* name;
        std::deque<int> startups;
        std::int16_t status;
        std::vector<std::string> startupCalls;
    };
    // A Spyder3 fails without any start-up call. A named model tries just its own number, so a
    // failing Spyder5 stops after 1280, while plain "Spyder" tries 1280 first and goes on to 1024
    // when that fails.
    const Case cases[] = {
        {"Spyder3", {}, 1, {}},
        {"Spyder5", {1}, 0, {"DC_Startup(1280)"}},
        {"Spyder5", {0}, 1, {"DC_Startup(1280)"}},
        {"Spyder4", {1}, 0, {"DC_Startup(1024)"}},
        {"Spyder", {0, 1}, 0, {"DC_Startup(1280)", "DC_Startup(1024)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.startups.size()));
        SimInstrumentSettings settings;
        settings.results["DC_Startup"] = c.startups;
        Spyder5Bench bench(settings, c.name);
        EXPECT_EQ(bench.plugin->mConnect(), c.status);
        std::vector<std::string> startups;
        // Searching backwards from position 0 can match only at the start of the text, so this
        // keeps the calls that begin with DC_Startup.
        for (const std::string& call : bench.log().calls())
            if (call.rfind("DC_Startup", 0) == 0) startups.push_back(call);
        EXPECT_EQ(startups, c.startupCalls);
        EXPECT_EQ(bench.params().connected != 0, c.status == 0);
        if (c.status == 0) {
            EXPECT_TRUE(bench.plugin->hasFeature(150));
        }
    }
}

TEST(SpyderPlugins, theRunsDisplayTypeChoosesTheIndex)
{
    // One setting feeds both mappings: 0x102 becomes index 4 for the SpyderX and 9 for the other
    // library. It has to be set before the benches connect, because connecting is what sends the
    // index.
    setSpyderDisplayType(0x102);
    EXPECT_EQ(spyderXDisplayTypeIndex(), 4);
    EXPECT_EQ(spyderDisplayTypeIndex(), 9);
    SpyderXBench x;
    ASSERT_EQ(x.plugin->mConnect(), 0);
    EXPECT_TRUE(test::logged(x.log(), "DCX_UseCalibration(4)"));
    Spyder5Bench dc;
    ASSERT_EQ(dc.plugin->mConnect(), 0);
    EXPECT_TRUE(test::logged(dc.log(), "DC_UseCalibration(9)"));
}

// The SpyderX reads its ambient sensor twice at start-up, a second apart,
// and lets a new trigger settle for 250 ms; a start while one is on the way
// waits for nothing.
TEST(SpyderPlugins, theSpyderXsWaitsOnTheEngineClock)
{
    SpyderXBench bench;
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_EQ(bench.clock->sleptMilliseconds, 2000);
    EXPECT_EQ(bench.log().count("DCX_ReadAmbientLightLevel"), 2);
    EXPECT_EQ(bench.plugin->startMeasurement(), 0);
    // The 2000 ms of connecting plus 250 ms for the first trigger; the second start below leaves
    // the sum unchanged.
    EXPECT_EQ(bench.clock->sleptMilliseconds, 2250);
    EXPECT_EQ(bench.plugin->startMeasurement(), 0);
    EXPECT_EQ(bench.clock->sleptMilliseconds, 2250);
    // The SpyderX gives its own duration here; the base class answers 8 seconds.
    EXPECT_EQ(bench.plugin->measuringSeconds(), 4.0f);
}

TEST(SpyderPlugins, ambientLevelsAreReadByStartingAgain)
{
    for (double lux : {0.0, 87.0}) {
        SCOPED_TRACE(lux);
        SimInstrumentSettings settings;
        settings.ambientLux = lux;
        SpyderXBench bench(settings);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        double out = -1;
        // A level of 0 is reported as status 1, yet it is still written over the -1.
        EXPECT_EQ(bench.plugin->measureAmbient(&out), lux == 0 ? 1 : 0);
        EXPECT_DOUBLE_EQ(out, lux);
        // The first start belongs to mConnect; measureAmbient adds one shutdown and the second
        // start.
        EXPECT_EQ(bench.log().count("DCX_Startup"), 2);
        EXPECT_EQ(bench.log().count("DCX_Shutdown"), 1);
    }
}

TEST(SpyderPlugins, readingsSettleWithinABound)
{
    struct Case {
        const char* why;
        std::vector<std::array<double, 3>> readings;
        int calls;
        int kept;
    };
    std::vector<std::array<double, 3>> drifting;
    // The lightness climbs by one from reading to reading (40, 41, 42 and so on), so no two
    // neighbours agree. Fifteen values are more than the eleven that get read.
    for (int i = 0; i < 15; ++i) drifting.push_back(xyzOfLab(40.0f + float(i), 0, 0));
    // Two readings 0.1 apart agree at once, and the second is kept. The drifting display uses one
    // first reading and ten further ones, so index 10, with a lightness of 50, is what remains.
    const Case cases[] = {
        {"0.1 apart", {xyzOfLab(50, 0, 0), xyzOfLab(50.1f, 0, 0)}, 2, 1},
        {"a display that never settles stops after ten further readings", drifting, 11, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SimInstrumentSettings settings;
        settings.readings.assign(c.readings.begin(), c.readings.end());
        Spyder5Bench bench(settings);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        float xyz[3];
        testing::internal::CaptureStderr();
        EXPECT_EQ(bench.read(xyz), 0);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bench.log().count("DC_GetXYZ"), c.calls);
        EXPECT_TRUE(test::logged(bench.log(), "DC_GetXYZ(120)"));
        // In thousandths, as the library gives them.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], c.readings[std::size_t(c.kept)][std::size_t(i)], 1e-3);
        // The message belongs to a re-reading that did not agree, so two agreeing readings print
        // nothing.
        EXPECT_EQ(printed.find("Spyder dE to last measurement") != std::string::npos, c.calls > 2);
    }
}

// A cancelled run ends the re-reading at once.
TEST(SpyderPlugins, theReReadingPollsTheAbortFlag)
{
    SpyderXBench bench;
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    int seen = 0;
    setSimulatedDisplayReading([&](int, const float*, float xyz[3]) {
        const std::array<double, 3> drift = xyzOfLab(30.0f + float(seen), 0, 0);
        for (int i = 0; i < 3; ++i) xyz[i] = float(drift[std::size_t(i)]);
        // The lightness goes 30, 31, 32, so the readings never settle and the loop would go on to
        // its bound of ten. Raising the flag inside the third reading shows that the loop looks at
        // it between reads.
        if (++seen == 3) bench.plugin->setAborted(1);
    });
    ASSERT_EQ(bench.plugin->startMeasurement(), 0);
    EXPECT_EQ(bench.plugin->measure(), 8014);
    EXPECT_EQ(bench.log().count("DCX_GetXYZ"), 3);
    EXPECT_EQ(bench.params().ready, 0);
}

// Every read of a reading failed: no reading, the failure; never the values
// the library happened to leave.
TEST(SpyderPlugins, aReadingWithEveryReadFailedIsAFailure)
{
    struct Case {
        const char* why;
        bool x;
        std::uint32_t detailed;
        std::int16_t status;
    };
    // The status has 16 bits, so 0x10006 is cut to its low half, 6. For 0x20000 the low half would
    // be 0, which reads as success; 8002 takes its place, as it does for a detailed code of 0.
    const Case cases[] = {
        {"SpyderX, the detailed code's low half", true, 0x10006, 6},
        {"Spyder, the detailed code's low half", false, 0x10004, 4},
        {"a detailed code of 0 is still a device error", false, 0, 8002},
        {"so is one whose low half is 0", true, 0x20000, 8002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SimInstrumentSettings settings;
        settings.detailedError = c.detailed;
        settings.results[c.x ? "DCX_GetXYZ" : "DC_GetXYZ"] = std::deque<int>(40, 0);
        // The two benches are different types, so each has its own pointer. Both are declared
        // outside the branches, so the chosen bench outlives the plain plugin and log pointers
        // taken from it.
        std::unique_ptr<SpyderXBench> x;
        std::unique_ptr<Spyder5Bench> dc;
        UUPluginInstrument* plugin = nullptr;
        SimInstrument* log = nullptr;
        if (c.x) {
            x = std::make_unique<SpyderXBench>(settings);
            plugin = x->plugin.get();
            log = &x->log();
        } else {
            dc = std::make_unique<Spyder5Bench>(settings);
            plugin = dc->plugin.get();
            log = &dc->log();
        }
        ASSERT_EQ(plugin->mConnect(), 0);
        ASSERT_EQ(plugin->startMeasurement(), 0);
        testing::internal::CaptureStderr();
        // Failed reads do not count as agreeing here, so the loop runs to its bound: 1 + 10 reads,
        // which makes 11 calls, or 22 where each read is tried twice. The forty scripted zeros
        // cover both.
        EXPECT_EQ(plugin->measure(), c.status);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(plugin->instrumentParams->ready, 0);
        float xyz[3] = {1, 1, 1};
        EXPECT_EQ(plugin->getMeasurement(xyz, nullptr), 8009);
        // The SpyderX tries each read twice.
        EXPECT_EQ(log->count(c.x ? "DCX_GetXYZ" : "DC_GetXYZ"), c.x ? 22 : 11);
    }
}

TEST(SpyderPlugins, connectionProbesDoNotLeaveTheLibraryDown)
{
    SpyderXBench bench;
    EXPECT_TRUE(bench.plugin->isConnected()) << "the instrument answers";
    EXPECT_EQ(bench.params().connected, 0) << "but it was let go again";
    EXPECT_EQ(bench.log().count("DCX_Shutdown"), 1);
    // The successful probe did not leave a connection behind, so calibrating is refused until
    // mConnect has run.
    EXPECT_EQ(bench.plugin->calibrate(98, 0), 8003);
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_EQ(bench.plugin->calibrate(98, 0), 0) << "nothing to calibrate";
    EXPECT_TRUE(bench.plugin->isConnected());
}

} // namespace
} // namespace orvane
