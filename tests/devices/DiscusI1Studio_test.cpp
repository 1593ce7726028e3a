/*
 * Runs the Discus and i1Studio plug-ins against simulated instruments and checks the codes they
 * return, the prompts they raise, the text they print and the library calls that get through. A
 * bench installs its simulator as the backend of the vendor library, and the plug-in reaches that
 * simulator through the library. Settings queue the answers of named calls before the plug-in
 * connects; afterwards the tests read the simulator's call log and the host's prompts. Since
 * backend and log level are shared by the process, a bench or test puts them back when it ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "InstrumentBench.h"
#include "devices/instruments/DiscusPlugin.h"
#include "devices/instruments/I1StudioPlugin.h"
#include "devices/vendor/DiscusLibrary.h"
#include "devices/vendor/I1StudioLibrary.h"
#include "support/DebugCapture.h"

namespace orvane {
namespace {

using test::InstrumentBench;
using test::xyzOfLab;

// The base class owns the plug-in and this struct adds the simulator behind it. The backend is in
// place once the constructor ends, so a test can queue answers in the settings but has to call
// mConnect itself.
struct DiscusBench : InstrumentBench<UUPluginInstrument_Discus> {
    explicit DiscusBench(SimInstrumentSettings settings = {})
        : InstrumentBench<UUPluginInstrument_Discus>("Discus"), sim(std::make_shared<SimDiscus>(std::move(settings)))
    {
        setDiscusBackend(sim);
    }
    ~DiscusBench()
    {
        // Disconnects while the simulator is still the backend, so that whatever the plug-in calls
        // on the way out still lands there.
        plugin->disconnect();
        setDiscusBackend(nullptr);
    }
    std::shared_ptr<SimDiscus> sim;
};

struct StudioBench : InstrumentBench<UUPluginInstrument_i1Studio> {
    // The plug-in registers its error handler when it is made: the backend comes first.
    explicit StudioBench(SimInstrumentSettings settings = {})
        : InstrumentBench<UUPluginInstrument_i1Studio>("i1Studio", "studio")
    {
        sim = std::make_shared<SimI1Studio>(std::move(settings));
        setI1StudioBackend(sim);
        // The base class has already made the plug-in when this body starts, before the simulator
        // was installed. Calling init(1) here runs the initialisation with the simulator in place.
        plugin->init(1);
    }
    ~StudioBench()
    {
        plugin->disconnect();
        setI1StudioBackend(nullptr);
    }
    std::shared_ptr<SimI1Studio> sim;
};

TEST(Discus, aReadingsStatusIsItsOutcome)
{
    struct Case {
        int status;
        const char* printed;
    };
    // A status of 0 gives outcome 0 and sets ready; the other three give 8002 and leave ready at
    // 0. The empty text for -9 only switches the text check off, so that row proves the code and
    // not what is printed.
    const Case cases[] = {{0, ""}, {-4, "Discus Error, too bright\n"}, {-2, "Discus Error, no instrument\n"}, {-9, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        SimInstrumentSettings settings;
        settings.results["DISCUSautomeas"] = {c.status};
        DiscusBench bench(settings);
        // Capturing starts before mConnect because the calibration names are printed while
        // connecting, and the last check looks for one of them.
        testing::internal::CaptureStderr();
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        // Starting succeeds even when the reading is going to fail: the queued status comes out of
        // measure().
        ASSERT_EQ(bench.plugin->startMeasurement(), 0);
        const std::int16_t r = bench.plugin->measure();
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, c.status == 0 ? 0 : 8002);
        EXPECT_EQ(bench.params().ready != 0, c.status == 0);
        if (*c.printed) {
            EXPECT_NE(printed.find(c.printed), std::string::npos);
        }
        EXPECT_NE(printed.find("Cal name: Standard at index 0\n"), std::string::npos) << "38 names at connection";
    }
}

TEST(Discus, displayTypesMatchByPrefix)
{
    SimInstrumentSettings settings;
    settings.calibrations = {"Standard", "LCD White LED", "LCD RGB LED", "OLED"};
    test::DebugCapture debug;
    struct Case {
        const char* name;
        int selected;
    };
    // A match works in both directions. "LCD W" is the start of "LCD White LED", giving index 1;
    // "LCD RGB LED" is the start of the longer name asked for, giving index 2. "Plasma" matches
    // neither way and still returns 0, so the return code doesn't tell whether a type was found.
    const Case cases[] = {
        {"LCD W", 1},                   // begins a device name
        {"LCD RGB LED (wide gamut)", 2}, // a device name begins it
        {"Plasma", 0},                  // no match: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench for each name starts the selection afresh; with a shared one, "Plasma" would
        // find the 2 chosen by the row before it.
        DiscusBench bench(settings);
        testing::internal::CaptureStderr();
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(bench.plugin->setCalibrationCorrection(c.name), 0);
        EXPECT_EQ(bench.sim->selected, c.selected);
        EXPECT_EQ(bench.plugin->setCalibration(34), 0);
    }
    EXPECT_TRUE(debug.has("Setting Cal: LCD RGB LED at index 2\n"));
}

TEST(Discus, blackCalibrationByTheTwoModes)
{
    struct Case {
        const char* why;
        bool needed;
        std::deque<std::int32_t> answers;
        std::int16_t status;
        int prompts, autocals;
    };
    // The automatic calibration runs between the two prompts. Declining the first (answer 1)
    // therefore gives one prompt and no autocal, while passing the first with 2 and declining the
    // second gives two prompts and one autocal. Both refusals return 7006.
    const Case cases[] = {
        {"both prompts answered", true, {}, 0, 2, 1},
        {"the first declined", true, {1}, 7006, 1, 0},
        {"the second declined", true, {2, 1}, 7006, 2, 1},
        {"not needed: no prompt", false, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DiscusBench bench;
        testing::internal::CaptureStderr();
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        bench.plugin->setCalibrationNeeded(c.needed);
        bench.host().answers = c.answers;
        EXPECT_EQ(bench.plugin->calibrate(98, c.needed), c.status);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(int(bench.host().prompts.size()), c.prompts);
        EXPECT_EQ(bench.sim->instrument().count("DISCUSautocal"), c.autocals);
        // Only a completed calibration clears the need. With the second prompt declined the
        // autocal has run once, yet the flag stays set.
        EXPECT_EQ(bench.plugin->calibrationNeeded(), c.needed && c.status != 0);
    }
}

TEST(Discus, withoutADiscusThereIsNoConnection)
{
    SimInstrumentSettings none;
    none.devices = 0;
    DiscusBench bench(none);
    // Connecting returns 0 even with no device, so callers have to ask isConnected() for the real
    // result.
    EXPECT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_FALSE(bench.plugin->isConnected());
    EXPECT_EQ(bench.plugin->measure(), 8003);
    EXPECT_EQ(bench.plugin->checkDeviceType(), 0);
    double stored = 0;
    // memcpy takes the double out of the reserved area without relying on its alignment or
    // declared type.
    std::memcpy(&stored, bench.params().reserved0 + 256, sizeof stored);
    EXPECT_EQ(stored, 17.5);
}

TEST(I1Studio, theDialDecidesTheCalibration)
{
    for (const char* dial : {"WhiteTile", "Substrate"}) {
        SCOPED_TRACE(dial);
        SimInstrumentSettings settings;
        settings.dial = dial;
        StudioBench bench(settings);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        ASSERT_TRUE(bench.plugin->isConnected());
        const bool onTile = std::string(dial) == "WhiteTile";
        EXPECT_EQ(bench.plugin->calibrationModeSelected(), onTile);
        EXPECT_EQ(bench.plugin->measurementModeSelected(), !onTile);
        // Off the white tile, calibrate() refuses with 8003 before the instrument is asked, hence
        // the count of 0 below.
        EXPECT_EQ(bench.plugin->calibrate(98, 0), onTile ? 0 : 8003);
        EXPECT_EQ(bench.plugin->calibratedSinceConnect, onTile);
        EXPECT_EQ(bench.sim->instrument().count("I1STUDIO_Calibrate"), onTile ? 1 : 0);
    }
}

TEST(I1Studio, oneCalibrationPerConnection)
{
    test::DebugCapture debug;
    logLevel = 2; // the channel is off until the log settings turn it on
    StudioBench bench;
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    EXPECT_EQ(bench.plugin->calibrate(98, 0), 0);
    EXPECT_EQ(bench.host().count("Black Calibration"), 2);
    EXPECT_TRUE(test::logged(bench.sim->instrument(), "I1STUDIO_SetOption(Colorimetric.Observer, TwoDegree)"));
    // The second call reports success without calibrating: the count of I1STUDIO_Calibrate stays
    // at 1.
    EXPECT_EQ(bench.plugin->calibrate(98, 0), 0);
    EXPECT_TRUE(debug.has("Already calibrated"));
    EXPECT_EQ(bench.sim->instrument().count("I1STUDIO_Calibrate"), 1);
    // Disconnecting ends the validity of the calibration, so the next connection has to calibrate
    // again.
    bench.plugin->disconnect();
    EXPECT_FALSE(bench.plugin->calibratedSinceConnect);
    EXPECT_TRUE(bench.plugin->calibrationNeeded());
    // The log level is a global; putting it back keeps the channel off for later tests.
    logLevel = -1;
}

TEST(I1Studio, readingsRepeatUntilTwoAgree)
{
    struct Case {
        const char* why;
        std::vector<std::array<double, 3>> readings;
        int reads;
        int kept;
    };
    std::vector<std::array<double, 3>> drifting;
    // Lightness climbs by 1 per reading (40, 41, 42 and so on), so no two neighbours agree.
    // Fourteen are supplied, more than the eleven that get read.
    for (int i = 0; i < 14; ++i) drifting.push_back(xyzOfLab(40.0f + float(i), 0, 0));
    // Counting from 0, kept is the index of the reading returned. In the first row the second
    // reading agrees with the first and index 1 is returned; in the drifting row reading stops at
    // eleven and index 10, lightness 50, is returned.
    const Case cases[] = {
        {"0.1 apart: the first loop reading", {xyzOfLab(50, 0, 0), xyzOfLab(50.1f, 0, 0)}, 2, 1},
        {"drifting: eleven in all, the last kept", drifting, 11, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SimInstrumentSettings settings;
        settings.readings.assign(c.readings.begin(), c.readings.end());
        StudioBench bench(settings);
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        float xyz[3];
        EXPECT_EQ(bench.read(xyz), 0);
        EXPECT_EQ(bench.sim->instrument().count("I1STUDIO_GetTriStimulus"), c.reads);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], c.readings[std::size_t(c.kept)][std::size_t(i)], 1e-4);
        // Each read costs one wait of 100 ms: 200 ms for the agreeing pair, 1100 ms for the
        // drifting series.
        EXPECT_EQ(bench.clock->sleptMilliseconds, 100 * c.reads);
    }
}

TEST(I1Studio, aFailedTriggerIsAnAlertedFailure)
{
    SimInstrumentSettings settings;
    settings.results["I1STUDIO_TriggerMeasurement"] = {3};
    StudioBench bench(settings);
    test::DebugCapture debug;
    ASSERT_EQ(bench.plugin->mConnect(), 0);
    ASSERT_EQ(bench.plugin->startMeasurement(), 0);
    // The failed trigger shows up here and not in startMeasurement(), which has returned 0. The
    // user gets one alert, and the log gets both the plug-in's own line and the one from the
    // registered error handler.
    EXPECT_EQ(bench.plugin->measure(), 1);
    EXPECT_EQ(bench.params().ready, 0);
    EXPECT_EQ(bench.host().count("Sorry, an error occurred."), 1);
    EXPECT_TRUE(debug.has("i1Studio Error:ERROR while calling \"triggerError\".\nErrortext: '"));
    EXPECT_TRUE(debug.has("i1Studio error handler: 3, '"));
}

TEST(I1Studio, theButtonAndTheErrorTable)
{
    // Of these values only 1002 counts as pressed; 1000 and 1001 are non-zero and still mean no
    // press.
    for (int value : {0, 1000, 1001, 1002}) {
        SimInstrumentSettings settings;
        settings.button = value;
        StudioBench bench(settings);
        EXPECT_EQ(bench.plugin->buttonStatus(), value == 1002) << value;
    }
    StudioBench bench;
    // One capture spans all three lookups, so the text checks below apply to their joint output:
    // different device errors share the code 8002 and differ in what is printed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(bench.plugin->mapDeviceError(7), 8002);
    EXPECT_EQ(bench.plugin->mapDeviceError(14), 8002);
    EXPECT_EQ(bench.plugin->mapDeviceError(0), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("i1Studio Error, wrong sensor position\n"), std::string::npos);
    EXPECT_EQ(printed.find("i1Studio Error, device not ready"), std::string::npos);
    EXPECT_EQ(bench.plugin->measuringSeconds(), 8.5f);
}

} // namespace
} // namespace orvane
