// The EIZO monitor plug-in on a simulated EIZO: connecting (names, colour
// modes, ranges, the identity 3D LUT), brightness and gains, and where the
// engine's curves end up.

#include <gtest/gtest.h>

#include <cstring>

#include "EizoBench.h"
#include "PluginTestSupport.h"
#include "colour/ToneCurve.h"
#include "plugins/framework/UUPluginMgr.h"
#include "plugins/monitors/MonitorPlugins.h"

namespace orvane {
namespace {

using test::cg2730;
using test::EizoBench;

// The fifth flag stays false, so a monitor built from these modes does not take the 3D LUT path
// that aMonitorWithA3DLutGetsTheIdentityOfItsGrid turns on. Passing rgbLuts as false produces a
// mode that the connect refuses for calibration.
SimEizoColourMode modeOf(int mode, bool rgbLuts = true)
{
    return {mode, false, rgbLuts, true, false, true};
}

TEST(EizoMonitor, onlyEizoNamesConnect)
{
    // status and connected are separate columns because a connect can return 0 without having
    // found a monitor: "DELL U2720 1" gives 0 and connected false. Code that calls connect has to
    // look at the flag as well as at the result.
    struct Row {
        const char* name;
        int status;
        bool connected;
        const char* model;
    };
    const Row rows[] = {
        {"CG2730 1", 0, true, "CG2730"},
        {"ColorEdge CG2730 1", 0, false, "ColorEdge CG2730"}, // no accepted prefix, no "Eizo"
        {"CG210 1", 1, false, "CG210 1"},                     // no longer supported
        {"My Eizo 2", 0, true, "My Eizo"},
        {"ENC2", 0, true, "ENC2"},                            // nothing to cut
        {"DELL U2720 1", 0, false, "DELL U2720"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EizoBench bench;
        auto monitor = bench.monitor(row.name);
        EXPECT_EQ(bench.lastConnect, row.status);
        EXPECT_EQ(monitor->connected, row.connected);
        // An accepted name loses its trailing number, so "CG2730 1" becomes "CG2730". The refused
        // "CG210 1" returns 1 and keeps its number, while "DELL U2720 1" is cut even though it
        // does not connect. displayNameText keeps the full name in every row.
        EXPECT_STREQ(monitor->modelName, row.model);
        EXPECT_STREQ(monitor->displayNameText, row.name);
        if (row.connected) {
            EXPECT_EQ(monitor->device, EM_EnumMonitors(0));
            // Serial and product come from the simulated device, not from the requested name:
            // "ENC2" also ends up with "ColorEdge CG2730".
            EXPECT_EQ(monitor->serial, "SIM00001");
            EXPECT_EQ(monitor->product, "ColorEdge CG2730");
        } else if (row.status == 0) {
            EXPECT_TRUE(bench.debug.has("No Eizo found\n"));
            EXPECT_NE(EizoBench::logFile("eizo.log").find("No Eizo found :failed"), std::string::npos);
            // Everything that needs the monitor says so.
            ToneCurve curve;
            // Starts as null because the call is expected to fail with dontHaveEizo before there
            // is any table to hand over; this test therefore frees nothing.
            LUTRecord* lut = nullptr;
            EXPECT_EQ(monitor->mSetMonitorLUT(&curve, &lut), monitorError::dontHaveEizo);
            DisplayControlRecord record;
            EXPECT_EQ(monitor->setCurrentValues(&record, nullptr), monitorError::dontHaveEizo);
        }
    }
}

TEST(EizoMonitor, withoutAnEizoLibraryDeviceConnectGivesUp)
{
    EizoBench bench;
    // The backend has to be swapped before bench.monitor(), since that call already connects.
    // Unlike the DELL row above, which returns 0, this failure returns 1.
    setEizoBackend(std::make_shared<SimEizo>(SimInstrumentSettings{}, SimEizoSettings{}, false));
    auto monitor = bench.monitor();
    EXPECT_EQ(bench.lastConnect, 1);
    EXPECT_FALSE(monitor->connected);
    EXPECT_TRUE(bench.debug.has("failed ...initEizoDevices\n"));
    EXPECT_NE(EizoBench::logFile("eizo.log").find("initEizoDevices: failed"), std::string::npos);
}

TEST(EizoMonitor, theLibraryStartsOncePerProcess)
{
    EizoBench bench;
    auto first = bench.monitor();
    // The second connect in the same process finds the library already started. It logs that once
    // and still connects, so the creation count stays at 1 for two monitor objects.
    auto second = bench.monitor();
    EXPECT_TRUE(second->connected);
    EXPECT_EQ(bench.sim->instrument().count("EM_CreateEizoDevice"), 1);
    EXPECT_EQ(bench.debug.count("already initialized ....\n"), 1);
}

TEST(EizoMonitor, theModeIsTheFirstAvailableOneThatFitsTheInput)
{
    // modes is the order in which the simulated monitor lists its modes, and line is the debug
    // text that shows which branch made the choice. Checking both catches a right mode chosen for
    // the wrong reason.
    struct Row {
        const char* why;
        int input;
        std::vector<int> modes;
        int chosen;
        const char* line;
    };
    // The rows separate two rules. {1001, 29} on DisplayPort gives 29, because a mode that does
    // not fit the input is passed over. {1001, 28, 29} gives 28, because among the fitting modes
    // the earlier one wins. On DVI1 the list {29, 28} still gives 28, since 29 does not fit that
    // input.
    const Row rows[] = {
        {"DisplayPort: CGCAL2 after MODE1", eizoInput::displayPort, {1001, 29}, 29,
         "EIZO on DisplayPort, setting to CGCAL2 mode\n"},
        {"DisplayPort: the monitor's order decides", eizoInput::displayPort, {1001, 28, 29}, 28,
         "EIZO on DisplayPort, setting to CGCAL1 mode\n"},
        {"DisplayPort: CGCAL3 too", eizoInput::displayPort, {30, 29}, 30, "EIZO on DisplayPort, setting to CGCAL3 mode\n"},
        {"CAL fits every input", eizoInput::hdmi, {7, 30}, 7, "EIZO setting to CAL mode\n"},
        {"DVI1 takes CGCAL1", eizoInput::dvi1, {29, 28}, 28, "EIZO on DVI1, setting to CGCAL1 mode\n"},
        {"DVI2 takes CGCAL2", eizoInput::dvi2, {28, 29}, 29, "EIZO on DVI2, setting to CGCAL2 mode\n"},
        {"DisplayPort2 takes CGCAL3", eizoInput::displayPort2, {29, 30}, 30,
         "EIZO on DisplayPort2, setting to CGCAL3 mode\n"},
        {"HDMI2 takes CGCAL3", eizoInput::hdmi2, {28, 30}, 30, "EIZO on HDMI2, setting to CGCAL3 mode\n"},
        {"MODE9 fits every input", eizoInput::dvi1, {1009}, 1009, "EIZO on DisplayPort, setting to EM_CM_MODE9 mode\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        SimEizoMonitorSettings s = cg2730();
        s.inputSource = row.input;
        // The default modes must go first; otherwise one of them could fit the input and win
        // before the row's own modes are looked at.
        s.modes.clear();
        for (int m : row.modes) s.modes.push_back(modeOf(m));
        EizoBench bench({s});
        auto monitor = bench.monitor();
        EXPECT_TRUE(monitor->connected);
        EXPECT_EQ(bench.sim->state(0).mode, row.chosen);
        EXPECT_TRUE(bench.debug.has(row.line)) << bench.debug.text();
        // That text belongs to the fallback list, so its absence proves that the mode was accepted
        // on the first pass.
        EXPECT_FALSE(bench.debug.has("Trying calibration mode"));
    }
}

TEST(EizoMonitor, theModelAndTheDatabaseCanForceAMode)
{
    {
        SimEizoMonitorSettings s = cg2730();
        // Mode 1010 is appended behind the modes that cg2730() supplies. The name "CG277 1"
        // decides here, although the simulated hardware is still the CG2730.
        s.modes.push_back(modeOf(1010));
        EizoBench bench({s});
        auto monitor = bench.monitor("CG277 1");
        EXPECT_EQ(bench.sim->state(0).mode, 1010) << "the CG277 calibrates in MODE10";
    }
    SimEizoMonitorSettings s = cg2730();
    s.modes.push_back(modeOf(1003));
    EizoBench bench({s});
    // The entry is matched by the model name, that is "CG2730" after the trailing number has been
    // cut. Its colourMode 3 is an index, which the connect turns into monitor mode 1003, while
    // colourModeIndex keeps the 3.
    DDCParamsEntry entry;
    entry.name = "CG2730";
    entry.colourMode = 3;
    // Has to run before bench.monitor(), because the connect is where the forced mode is looked up
    // and set.
    EizoBench::installParams({entry});
    auto monitor = bench.monitor();
    EXPECT_EQ(monitor->colourModeIndex, 3);
    EXPECT_EQ(bench.sim->state(0).mode, 1003);
}

TEST(EizoMonitor, aModeWithoutRGBLutsRunsTheFallbackList)
{
    SimEizoMonitorSettings s = cg2730();
    // 29 and 28 exist but lack RGB LUTs, so setting them is not enough to be accepted. Mode 12 is
    // the one entry that can end the search successfully.
    s.modes = {modeOf(29, false), modeOf(28, false), modeOf(12)};
    EizoBench bench({s});
    auto monitor = bench.monitor();
    EXPECT_TRUE(monitor->connected);
    EXPECT_EQ(bench.sim->state(0).mode, 12);
    const std::string text = bench.debug.text();
    EXPECT_NE(text.find("Refuse this mode:29 because RGB lut is not supported\n"), std::string::npos);
    // 7, 28 and 29 fail or offer no RGB LUTs; 30 and 11 are not offered; 12 is.
    std::size_t at = 0;
    // Each search starts at the previous match, so the loop proves the order of the attempts and
    // not merely their presence. After a miss, at is npos and the following searches fail too. The
    // closing newline in the pattern stops a number from matching the beginning of a longer one.
    for (int mode : {7, 28, 29, 30, 11, 12}) {
        at = text.find("Trying calibration mode " + std::to_string(mode) + "\n", at);
        EXPECT_NE(at, std::string::npos) << mode;
    }
    // The list ends at the first success: 12 was accepted, so 13 must not be tried.
    EXPECT_EQ(text.find("Trying calibration mode 13\n"), std::string::npos);
    EXPECT_NE(text.find("success in setting mode\n"), std::string::npos);

    // Now no offered mode has RGB LUTs. The attempts go on as far as 1009, then the connect gives
    // up with status 1 and connected stays false.
    s.modes = {modeOf(29, false), modeOf(1001, false)};
    EizoBench none({s});
    auto refused = none.monitor();
    EXPECT_FALSE(refused->connected);
    EXPECT_EQ(none.lastConnect, 1);
    EXPECT_TRUE(none.debug.has("Trying calibration mode 1009\n"));
    EXPECT_TRUE(none.debug.has("Error setting Color Mode giving up\n"));
}

TEST(EizoMonitor, connectReadsRangesAndDescribesTheMonitor)
{
    SimEizoMonitorSettings s = cg2730();
    s.modes = {{eizoMode::cgcal2, true, true, true, false, true}};
    s.currentMode = eizoMode::cgcal2;
    // Minimum, maximum and current value all differ, so a mix-up between them shows. The start
    // value is expected to be the maximum, 120, and not the 80 that was found.
    s.brightnessMin = 5, s.brightnessMax = 120, s.brightness = 80;
    // Both ends lie outside what the plug-in accepts: -10 is raised to 0 and 1023 is lowered to
    // 512.
    s.gainMin = -10, s.gainMax = 1023;
    s.gains[0] = 1000, s.gains[1] = 900, s.gains[2] = 800;
    // The two table ranges differ on purpose: lutMax must come out as 4095, which shows that the
    // RGB LUTs take precedence over the 1023 of the single table.
    s.lutMax = 1023, s.rgbLutMax = 4095;
    EizoBench bench({s});
    auto monitor = bench.monitor();
    ASSERT_TRUE(monitor->connected);
    EXPECT_EQ(monitor->brightness.minimum, 5);
    EXPECT_EQ(monitor->brightness.maximum, 120);
    EXPECT_EQ(monitor->brightness.start, 120);
    EXPECT_EQ(monitor->brightness.current, 80);
    EXPECT_EQ(monitor->word(232), 80u);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(monitor->gains[c].minimum, 0) << "raised to 0";
        EXPECT_EQ(monitor->gains[c].maximum, 512) << "limited to 512";
        EXPECT_EQ(monitor->gains[c].limit, 512);
        // The words keep the gains as they were read. Red stays at 1000 here although its usable
        // limit is 512, so a word must not be taken for a value already inside the range.
        EXPECT_EQ(monitor->word(234 + c), std::uint32_t(s.gains[c]));
    }
    EXPECT_EQ(monitor->lutMax, 4095) << "the RGB LUTs' range";
    EXPECT_TRUE(monitor->hasLut);
    EXPECT_TRUE(monitor->hasRGBLuts);
    EXPECT_EQ(monitor->word(237), 489u);
    // This is an exact comparison, so bit 0x1000 must be clear. The test with rgbLutsInMonitor set
    // to 0 expects that same bit to be set.
    EXPECT_EQ(monitor->word(238), 0x1u | 0x4 | 0x8 | 0x40 | 0x80 | 0x100);
    for (int f : {0, 5, 7, 9, 11}) EXPECT_TRUE(monitor->hasFeature(f)) << f;
    EXPECT_FALSE(monitor->hasFeature(3));
    // getMonitorValues hands out the values saved at connect; its plugin[0] corresponds to
    // word(232), the brightness.
    DisplayControlRecord found;
    ASSERT_EQ(monitor->getMonitorValues(&found), 0);
    EXPECT_EQ(found.plugin[0], 80u) << "the values found at connect";
    EXPECT_TRUE(bench.debug.has("EIZO brightness cur = 80, min=5 max=120\n"));
    EXPECT_TRUE(bench.debug.has("EIZO blue gain = 800\n"));
    EXPECT_TRUE(bench.debug.has("EIZO monitor does not support 3D Luts\n"));
    EXPECT_NE(EizoBench::logFile("eizo.log").find("name:CG2730"), std::string::npos);

    // Probing connects again, down to the colour mode only.
    const int readsBefore = bench.sim->instrument().count("EM_GetBrightnessRange");
    EXPECT_TRUE(monitor->isConnected());
    EXPECT_EQ(bench.sim->instrument().count("EM_GetBrightnessRange"), readsBefore);
    // The probing state must be back at 0 once isConnected returns, because a connect made while
    // it is set stops after the colour mode and reads no ranges.
    EXPECT_EQ(monitor->probing, 0);
}

TEST(EizoMonitor, aMonitorWithA3DLutGetsTheIdentityOfItsGrid)
{
    struct Row {
        std::vector<int> grid;
    };
    // Seventeen points: 0, 16, 32 and so on up to 240, then 254. The last one is added by hand
    // because the regular step would give 256, which no longer fits in a byte.
    std::vector<int> full;
    for (int i = 0; i < 16; ++i) full.push_back(i * 16);
    full.push_back(254);
    for (const Row& row : {Row{full}, Row{{0, 64, 128, 192, 254}}}) {
        SCOPED_TRACE(row.grid.size());
        SimEizoMonitorSettings s = cg2730();
        s.modes = {{eizoMode::cgcal2, false, true, true, true, true}};
        s.gridPoints = row.grid;
        EizoBench bench({s});
        auto monitor = bench.monitor();
        ASSERT_TRUE(monitor->connected);
        const SimEizoMonitorState state = bench.sim->state(0);
        // The table has 17 x 17 x 17 nodes of three values, 14739 words, whatever the size of the
        // monitor's own grid. The size is asserted before the loops index into it.
        ASSERT_EQ(state.lut3d.size(), std::size_t(17 * 17 * 17 * 3));
        const int n = int(row.grid.size());
        for (int r = 0; r < 17; ++r)
            for (int g = 0; g < 17; ++g)
                for (int b = 0; b < 17; ++b) {
                    // Red is the slowest index and blue the fastest. The node r=1, g=2, b=3 starts
                    // at ((1 x 17 + 2) x 17 + 3) x 3 = 978.
                    const std::uint16_t* e = &state.lut3d[std::size_t(((r * 17 + g) * 17 + b) * 3)];
                    // With the five-point grid the stride remains 17, and nodes with an index of 5
                    // or more on any axis stay 0. A grid packed with a stride of 5 would fail
                    // here.
                    const bool inside = r < n && g < n && b < n;
                    // Multiplying by 257 spreads a byte over 16 bits, so grid point 254 becomes
                    // 65278.
                    ASSERT_EQ(e[0], inside ? row.grid[std::size_t(r)] * 257 : 0) << r << " " << g << " " << b;
                    ASSERT_EQ(e[1], inside ? row.grid[std::size_t(g)] * 257 : 0);
                    ASSERT_EQ(e[2], inside ? row.grid[std::size_t(b)] * 257 : 0);
                }
        EXPECT_EQ(state.saves.front(), 1) << "kept in the monitor";
        EXPECT_TRUE(bench.debug.has("EIZO supports 3DLUT, downloading identity LUT\n"));
    }
}

TEST(EizoMonitor, brightnessSteps)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    ASSERT_TRUE(monitor->connected);
    struct Row {
        int current;
        float step;
        int expected;
    };
    // 10 x 1.05 = 10.5 truncates to 10: a step up still moves by one.
    for (const Row row : {Row{10, 5, 11}, Row{50, 10, 55}, Row{50, -10, 45}, Row{99, 10, 100}, Row{0, -20, 0}}) {
        SCOPED_TRACE(row.current);
        monitor->brightness.current = row.current;
        EXPECT_EQ(monitor->incBrightness(row.step), 0);
        EXPECT_EQ(monitor->brightness.current, row.expected);
        // The object, its stored word and the monitor have to agree after every step, since each
        // of them can be read on its own.
        EXPECT_EQ(monitor->word(232), std::uint32_t(row.expected));
        EXPECT_EQ(bench.sim->state(0).brightness, row.expected);
    }
    EXPECT_TRUE(bench.debug.has("EIZO Brightness: 11\n"));
    // The start brightness caps a step.
    monitor->brightness.start = 60;
    // 58 x 1.1 = 63.8 would be 63 after truncation, but the start brightness of 60 holds it back,
    // even though the monitor itself could go higher.
    monitor->brightness.current = 58;
    monitor->incBrightness(10);
    EXPECT_EQ(monitor->brightness.current, 60);
}

TEST(EizoMonitor, gainsFollowTheRequestedBalance)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    ASSERT_TRUE(monitor->connected);
    // The gain numbers below are worked out from this limit, so the test stops here if the
    // simulated monitor has another one.
    ASSERT_EQ(monitor->gains[0].limit, 256);
    monitor->brightness.current = 70;
    // The largest of the three requested values is brought to the gain limit and the others follow
    // in proportion: 1.0 gives 256 and 0.5 gives 128.
    EXPECT_EQ(monitor->incRGB(1.0f, 0.5f, 0.5f, 0.0f), 0);
    EXPECT_EQ(bench.sim->state(0).gains[0], 256) << "red to its limit";
    EXPECT_EQ(bench.sim->state(0).gains[1], 128);
    EXPECT_EQ(bench.sim->state(0).gains[2], 128);
    EXPECT_EQ(monitor->brightness.current, 70) << "factor 0 leaves the brightness";
    EXPECT_EQ(monitor->redEnd, 65535);
    // 0.5 x 65535 = 32767.5 is truncated, not rounded up.
    EXPECT_EQ(monitor->greenEnd, 32767);
    float rgb[3];
    monitor->currentRGB(rgb);
    EXPECT_FLOAT_EQ(rgb[1], 0.5f);

    // Nothing asked for: no scale to take, the gains stay.
    EXPECT_EQ(monitor->incRGB(0.0f, 0.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(bench.sim->state(0).gains[1], 128);

    // A factor below 1 dims the backlight instead.
    EXPECT_EQ(monitor->incRGB(0.5f, 0.5f, 1.0f, 0.5f), 0);
    EXPECT_EQ(monitor->brightness.current, 35);
    EXPECT_EQ(bench.sim->state(0).brightness, 35);
    EXPECT_EQ(bench.sim->state(0).gains[2], 256);
    EXPECT_EQ(bench.sim->state(0).gains[0], 128);
    // At the start brightness a factor of 1 or more scales the gains, no further than red's limit.
    monitor->brightness.current = monitor->brightness.start;
    // Red at 0.5 and factor 1.5 runs up to its limit of 256. Green keeps its ratio to red, 0.25 /
    // 0.5, and therefore gets 128; the cap must not change the balance.
    EXPECT_EQ(monitor->incRGB(0.5f, 0.25f, 0.25f, 1.5f), 0);
    EXPECT_EQ(bench.sim->state(0).gains[0], 256);
    EXPECT_EQ(bench.sim->state(0).gains[1], 128);
}

TEST(EizoMonitor, storedValuesGoBackIntoTheMonitor)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    ASSERT_TRUE(monitor->connected);
    DisplayControlRecord record;
    record.brightness() = 42;
    record.gain(0) = 0; // a record without gains: the maxima
    record.gain(1) = 200;
    record.gain(2) = 0;
    // The flags are copied from the connected monitor, so the record describes the LUTs this
    // monitor has.
    record.lutFlags() = monitor->word(238);
    EXPECT_EQ(monitor->setCurrentValues(&record, nullptr), 0);
    const SimEizoMonitorState state = bench.sim->state(0);
    EXPECT_EQ(state.brightness, 42);
    EXPECT_EQ(state.gains[0], 256);
    EXPECT_EQ(state.gains[1], 200);
    EXPECT_EQ(state.gains[2], 256);
    // The word receives the maximum that replaced the zero, so the stored state matches what was
    // sent to the monitor.
    EXPECT_EQ(monitor->word(234), 256u);

    // A calibration start goes back to the values found at connect.
    monitor->brightness.start = 90;
    // The brightness goes to the start value, 90, and not to the 42 just stored. The gains return
    // to the connect-time backup, so green's word moves from 200 back to 256.
    EXPECT_EQ(monitor->mCalibrationStart(0), 0);
    EXPECT_EQ(bench.sim->state(0).brightness, 90);
    EXPECT_EQ(monitor->word(235), 256u) << "gains of the backup";
    float rgb[3], level = 0, contrast = 0;
    EXPECT_EQ(monitor->getCurrentNormValues(rgb, &level, &contrast), 0);
    // The brightness of 90 is reported as a fraction, 0.9.
    EXPECT_FLOAT_EQ(level, 0.9f);
    EXPECT_FLOAT_EQ(contrast, 1.0f) << "no contrast control: always full";
    DisplayControlRecord current;
    EXPECT_EQ(monitor->getCurrentValues(&current), 0);
    EXPECT_EQ(bench.sim->state(0).saves.back(), 0);
}

// A plain 256-entry curve whose values are given.
std::unique_ptr<ToneCurve> curveOf(float (*value)(int))
{
    auto curve = std::make_unique<ToneCurve>();
    std::int16_t status = 0;
    // The curve is set up with 256 entries first; the loop afterwards overwrites them by index and
    // does not enlarge the table.
    curve->initPlain(256, &status);
    for (int i = 0; i < 256; ++i) curve->floatTable[std::size_t(i)] = value(i);
    return curve;
}

TEST(EizoMonitor, theCurvesGoToTheMonitorOnlyWithDDC)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    ASSERT_TRUE(monitor->connected);
    ASSERT_EQ(monitor->lutMax, 4095);
    // Three different slopes, so that swapped channels or one channel copied to all three would be
    // noticed.
    std::unique_ptr<ToneCurve> channels[3] = {curveOf([](int i) { return float(i); }),
                                              curveOf([](int i) { return i * 0.9f; }),
                                              curveOf([](int i) { return i * 0.8f; })};
    auto grey = curveOf([](int i) { return 255.0f * (i / 255.0f) * (i / 255.0f); });
    // These are borrowed pointers: channels and grey keep the ownership and have to outlive the
    // calls below.
    ToneCurve* const curves[3] = {channels[0].get(), channels[1].get(), channels[2].get()};
    LUTRecord* video = nullptr;
    LUTRecord* lut = nullptr;

    // Without DDC the card takes the calibration.
    ASSERT_EQ(monitor->mCalcSetLUTs(curves, grey.get(), &video, &lut, 0), 0);
    EXPECT_NEAR(bench.cardTable(0)[128], 255.0 * (128 / 255.0) * (128 / 255.0) * 257, 1.0);
    // Blue entry 255 is first scaled to 255 x 0.8 = 204. The grey curve then gives 204 x 204 / 255
    // = 163.2, and times 257 that is about 41942 in the card's table.
    EXPECT_NEAR(bench.cardTable(2)[255], grey->evaluate(204.0f) * 257.0, 1.0);
    // Integer division truncates: 100 x 4095 / 255 = 1605.
    EXPECT_EQ(bench.sim->state(0).rgbLuts[0][100], 100 * 4095 / 255) << "the monitor keeps its linear table";

    // With DDC the card goes linear and the channels go to the monitor.
    monitor->useDDC(1);
    ASSERT_EQ(monitor->mCalcSetLUTs(curves, grey.get(), &video, &lut, 0), 0);
    EXPECT_EQ(bench.cardTable(1), test::linearTable());
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->channels, 3);
    // reserved carries the top value of the table's scale: 4095 for the monitor.
    EXPECT_EQ(lut->reserved, 4095u);
    const SimEizoMonitorState state = bench.sim->state(0);
    // The order is channel curve first, then grey curve, then scaling to 4095. Blue at 255 becomes
    // 204, then 163.2, then about 2620.8. Steps of 17 give 16 samples and include both ends, 0 and
    // 255.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; i += 17) {
            const double expected = 4095.0 / 255.0 * grey->evaluate(channels[c]->evaluate(float(i)));
            ASSERT_NEAR(state.rgbLuts[std::size_t(c)][std::size_t(i)], expected, 0.5) << c << " " << i;
        }
    EXPECT_EQ(state.rgbLuts[0][255], 4095);
    EXPECT_GE(std::count(state.saves.begin(), state.saves.end(), 0), 3) << "each channel kept";
    EXPECT_EQ(monitor->control.curves.channelGamma[2], -1.0f);
    EXPECT_EQ(monitor->control.curves.greyCount, grey->pointCount);

    // The monitor's tables read back as they were written.
    LUTRecord* read = nullptr;
    ASSERT_EQ(monitor->mGetLUT(&read), 0);
    ASSERT_NE(read, nullptr);
    // The channels lie one after the other with 256 entries each, so 256 + 100 is green's entry
    // 100.
    EXPECT_EQ(read->words()[256 + 100], state.rgbLuts[1][100]);
    // The test releases all three records; the ones from mCalcSetLUTs and the one from mGetLUT
    // belong to the caller.
    freeLUTRecord(read);
    freeLUTRecord(video);
    freeLUTRecord(lut);
}

TEST(EizoMonitor, aModelKeptOutOfItsRGBLutsUsesTheGreyLut)
{
    SimEizoMonitorSettings s = cg2730();
    s.modes = {{eizoMode::cgcal2, true, true, true, false, true}};
    EizoBench bench({s});
    DDCParamsEntry entry;
    entry.name = "CG2730";
    // The mode above does offer RGB LUTs. This database entry alone forbids their use, which is
    // why dontUse3Lut is asserted before the tables are checked.
    entry.rgbLutsInMonitor = 0;
    EizoBench::installParams({entry});
    auto monitor = bench.monitor();
    ASSERT_TRUE(monitor->connected);
    ASSERT_TRUE(monitor->dontUse3Lut);
    EXPECT_NE(monitor->word(238) & 0x1000, 0u);
    monitor->useDDC(1);
    // Green is halved and the grey curve takes three quarters. The factors differ, so each table
    // shows which curve reached it.
    std::unique_ptr<ToneCurve> channels[3] = {curveOf([](int i) { return float(i); }),
                                              curveOf([](int i) { return i * 0.5f; }),
                                              curveOf([](int i) { return float(i); })};
    auto grey = curveOf([](int i) { return i * 0.75f; });
    ToneCurve* const curves[3] = {channels[0].get(), channels[1].get(), channels[2].get()};
    LUTRecord* video = nullptr;
    LUTRecord* lut = nullptr;
    ASSERT_EQ(monitor->mCalcSetLUTs(curves, grey.get(), &video, &lut, 0), 0);
    EXPECT_TRUE(bench.debug.has("-------mCalcSetLUTs Use 1 LUT\n"));
    // The channels' balance in the card, the grey curve in the monitor's table.
    EXPECT_EQ(bench.cardTable(1)[200], std::uint16_t(std::lround(100.0 * 257)));
    EXPECT_EQ(bench.cardTable(0)[200], 200 * 257);
    // One grey table; this monitor has RGB LUTs, so each channel gets it.
    const SimEizoMonitorState state = bench.sim->state(0);
    // The grey curve turns 200 into 150, which is about 2408.8 on the 4095 scale. No channel
    // balance may appear here, as the card already applies it.
    EXPECT_NEAR(state.rgbLuts[2][200], 4095.0 / 255.0 * 150.0, 0.5);
    EXPECT_EQ(state.rgbLuts[0][200], state.rgbLuts[2][200]);
    freeLUTRecord(video);
    freeLUTRecord(lut);
}

TEST(EizoMonitor, aSecondBundleSharesTheInstance)
{
    EizoBench bench;
    // The current instance is process-wide, so one left from earlier would be picked up by the
    // first bundle. It is cleared again at the end so that later tests do not inherit this one.
    setCurrentEizoMonitor(nullptr);
    const auto folder = test::freshDir("Monitors");
    test::writeBundle(folder, "Eizo_LCD.bundle", "Name = Eizo_LCD\nUIName = Eizo\nAppCodes = *CEYD*\n");
    // File name and UIName differ, but Name is the same. Both bundles therefore ask for the same
    // implementation, and two plug-ins end up with one object.
    test::writeBundle(folder, "Eizo_LCD 2.bundle", "Name = Eizo_LCD\nUIName = Eizo 2\nAppCodes = *CEYD*\n");
    UUPluginMgr manager;
    UUPluginMonitor prototype;
    // Callback and application code have to be set before loadBundles, which uses them while it
    // loads.
    manager.setHostCallback(acceptMonitorPlugin);
    manager.setAppCode("*CEYD*");
    manager.loadBundles(folder.string().c_str(), &prototype);
    ASSERT_EQ(manager.count(), 2);
    UUPlugin_Common* first = manager.pluginAt(0)->data->implementationObject;
    UUPlugin_Common* second = manager.pluginAt(1)->data->implementationObject;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, currentEizoMonitor());
    EXPECT_STREQ(first->className, "UUPluginMonitor_Eizo_LCD");
    auto* eizo = dynamic_cast<UUPluginMonitor_Eizo_LCD*>(first);
    ASSERT_NE(eizo, nullptr);
    EXPECT_TRUE(eizo->hasHardwareControl());
    EXPECT_EQ(eizo->colourModeIndex, -1);
    EXPECT_NE(EizoBench::logFile("Debug.log").find("gCurrentEizo already set"), std::string::npos);
    EXPECT_EQ(createEizoLCD(nullptr), kUUERR_nilPtr);
    setCurrentEizoMonitor(nullptr);
}

TEST(EizoMonitor, smallAnswers)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    std::string text;
    std::int16_t code = 0;
    monitor->initErrorText(&text, &code);
    EXPECT_EQ(text, "Eizo initialization failed.\n Check the USB connection and select again\n or continue as LCD "
                    "Brightness/Gains monitor.");
    EXPECT_EQ(code, -1);
    EXPECT_EQ(monitor->factoryReset(1), kUUERR_notImplemented);
    EXPECT_EQ(monitor->hardwareRequest(1), monitorError::deviceError);
    EXPECT_EQ(monitor->hardwareRequest(0), 0);
    EXPECT_EQ(monitor->implementationVersion, 1.1);
    // 400 characters are cut to 255, leaving room for the terminating zero in a 256-byte field.
    const std::string longPath(400, 'p');
    monitor->setDDCControlPath(longPath.c_str());
    EXPECT_EQ(std::strlen(monitor->ddcParamsPath), 255u);
    // close forgets the device and the curves.
    EXPECT_NE(monitor->calibrationCurve, nullptr);
    monitor->reset(0);
    EXPECT_EQ(monitor->device, 0);
    EXPECT_FALSE(monitor->connected);
    EXPECT_EQ(monitor->calibrationCurve, nullptr);
}

} // namespace
} // namespace orvane
