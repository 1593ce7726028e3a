// The EIZO plug-in's calibration callbacks as the calibrator calls them, and
// its tuning from the display-parameter database.

#include <gtest/gtest.h>

#include "EizoBench.h"
#include "plugins/framework/EngineTypes.h"

namespace orvane {
namespace {

using test::CalibratorHooks;
using test::CalibratorPresence;
using test::EizoBench;

// A table that is visibly not linear: level 128 gives 25600 where the linear one gives 32896, and
// the top entry, 255 * 200 = 51000, still fits 16 bits. A hook that resets the card must replace
// it, so finding it unchanged proves that the hook left the card alone.
std::vector<std::uint16_t> bentTable()
{
    std::vector<std::uint16_t> t(256);
    for (int i = 0; i < 256; ++i) t[std::size_t(i)] = std::uint16_t(i * 200);
    return t;
}

// The hooks object presets the record before the plug-in fills it, so these checks cover both what
// the plug-in writes and what it must leave as it was.
TEST(EizoCallbacks, theRecordNamesTheFourHooks)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    CalibratorHooks hooks(*monitor);
    const qvlMonitorCallbacks& r = hooks.record;
    EXPECT_EQ(r.flags[0], 1);
    // The OR is 0 only when each of the three is 0.
    EXPECT_EQ(r.flags[1] | r.flags[2] | r.flags[3], 0) << "the word 1 over the run's preset";
    EXPECT_EQ(r.flag88, 1);
    EXPECT_NE(r.init, nullptr);
    EXPECT_NE(r.calibrationCompleted, nullptr);
    EXPECT_NE(r.applyGamma, nullptr);
    EXPECT_NE(r.channelEnds, nullptr);
    EXPECT_EQ(r.progressFunctionCell, nullptr);
    EXPECT_EQ(r.progressContextCell, nullptr);
    EXPECT_EQ(r.nativeCompleted, nullptr) << "the rest as prepared";
    EXPECT_EQ(r.value120, 5);
    EXPECT_FLOAT_EQ(r.value124, 0.2f);
}

TEST(EizoCallbacks, initClearsTheCardAndWritesALinearMonitorLut)
{
    // Expected entries follow i * lutMax / 255, rounded down: for 1023, entry 128 is 130944 / 255
    // = 513. With a maximum of 0 the entry is i * 256 instead, so 255 gives 65280 and 128 gives
    // 32768.
    struct Row {
        int lutMax;
        std::uint16_t at255;
        std::uint16_t at128;
    };
    // The whole maximum decides: 256 is a maximum too; only 0 means none.
    for (const Row row : {Row{1023, 1023, 513}, Row{4095, 4095, 2055}, Row{256, 256, 128}, Row{0, 65280, 32768}}) {
        SCOPED_TRACE(row.lutMax);
        SimEizoMonitorSettings s = test::cg2730();
        s.rgbLutMax = row.lutMax;
        // Starts below the maximum, so that the 100 expected later must come from the hook.
        s.brightness = 40;
        EizoBench bench({s});
        auto monitor = bench.monitor();
        ASSERT_TRUE(monitor->connected);
        ASSERT_EQ(monitor->lutMax, row.lutMax);
        // The bench starts with a linear card, so it is bent here; otherwise the check after init
        // would pass even if init did nothing.
        bench.setCardTable(bentTable());
        CalibratorHooks hooks(*monitor);
        hooks.init(0, 0, 120, 500.0f);
        // The counts are read through a free function, not from the monitor: 33 ramp steps
        // numbered 0 to 32, then white at 33, directly after the last of them.
        const EngineGridCounts grid = engineGridCounts();
        EXPECT_EQ(grid.rampLength, 33);
        EXPECT_EQ(grid.rampFirst, 0);
        EXPECT_EQ(grid.rampLast, 32);
        EXPECT_EQ(grid.white, 33);
        EXPECT_EQ(grid.iterateStart, 34);
        EXPECT_EQ(grid.iterateEnd, 34);
        EXPECT_EQ(bench.cardTable(2), test::linearTable()) << "the card linear";
        const SimEizoMonitorState state = bench.sim->state(0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(state.rgbLuts[std::size_t(c)][255], row.at255);
            EXPECT_EQ(state.rgbLuts[std::size_t(c)][128], row.at128);
        }
        EXPECT_EQ(state.brightness, 100) << "the brightness at its maximum";
        EXPECT_EQ(monitor->lutEntries, 256);
        EXPECT_TRUE(bench.debug.has("UUPluginMonitor_Eizo_LCD::setLinearLUT entry=256, maxvalue=" +
                                    std::to_string(row.lutMax)));
    }
    // The log outlives the benches of the loop, so it is read once here. The last two texts differ
    // in the colon and the comma after clearVideoLut, so one line cannot satisfy both.
    const std::string qa = EizoBench::logFile("QA.log");
    EXPECT_NE(qa.find("INIT_callback id=0"), std::string::npos);
    EXPECT_NE(qa.find("Eizo clearVideoLut: ID=0"), std::string::npos);
    EXPECT_NE(qa.find("clearVideoLut, ID=0"), std::string::npos);
}

TEST(EizoCallbacks, initTakesTheDisplayAndItsNumber)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    CalibratorHooks hooks(*monitor);
    // The two numbers differ on purpose: swapping them in the hook would fail both checks.
    hooks.init(0, 3, 120, 500.0f);
    EXPECT_EQ(monitor->displayIndex(), 0);
    EXPECT_EQ(monitor->deviceIndex(), 3);
}

TEST(EizoCallbacks, calibrationCompletedKeepsTheCalibrationInTheMonitor)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    CalibratorHooks hooks(*monitor);
    // Three channels of 256 two-byte words, stored one channel after the other.
    LUTRecord* lut = allocLUTRecord(3, 256, 2, 65535);
    const auto fill = [&] {
        // Each word carries its channel in the low digits: word 300 is entry 44 of channel 1, so
        // 44 * 180 + 1 = 7921. A copy that mixed up the channels would show.
        for (int i = 0; i < 3 * 256; ++i) lut->words()[i] = std::uint16_t((i % 256) * 180 + i / 256);
    };
    fill();
    bench.setCardTable(bentTable());

    // No calibrator: nothing happens.
    hooks.calibrationCompleted(lut);
    EXPECT_EQ(lut->words()[300], (300 % 256) * 180 + 1);
    EXPECT_EQ(monitor->savedVideoLUT, nullptr);
    EXPECT_EQ(bench.cardTable(0), bentTable());

    // Lives to the end of the test, so every later hook call here sees a calibrator.
    CalibratorPresence calibrator;
    // The hook must copy the record before it overwrites it: the copy keeps the calibration, while
    // the caller's record and the card both become linear.
    hooks.calibrationCompleted(lut);
    ASSERT_NE(monitor->savedVideoLUT, nullptr);
    EXPECT_EQ(monitor->savedVideoLUT->words()[300], (300 % 256) * 180 + 1) << "a copy of what it was given";
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(lut->words()[c * 256 + i], i * 257) << c << " " << i;
    EXPECT_EQ(bench.cardTable(1), test::linearTable());
    // A second completion replaces the copy.
    fill();
    // Word 0 is 0 in the filled table and in a linear one alike, so only a fresh copy of this
    // record can hold 7.
    lut->words()[0] = 7;
    hooks.calibrationCompleted(lut);
    EXPECT_EQ(monitor->savedVideoLUT->words()[0], 7);
    const std::string qa = EizoBench::logFile("QA.log");
    EXPECT_NE(qa.find("CALIBRATION_COMPLETED_callback\n"), std::string::npos);
    freeLUTRecord(lut);

    // A table shorter than the card's is kept, not overrun.
    LUTRecord* small = allocLUTRecord(1, 16, 2, 65535);
    // The last word of the 16. A linear table written into this record would replace the 9.
    small->words()[15] = 9;
    hooks.calibrationCompleted(small);
    EXPECT_EQ(small->words()[15], 9);
    freeLUTRecord(small);

    hooks.applyGamma(1, 2.2f);
    EXPECT_NE(EizoBench::logFile("QA.log").find("APPLY_GAMMA_callback, gamma = 2.200000"), std::string::npos);
}

TEST(EizoCallbacks, channelEndsComeFromTheGainsWhileACalibratorExists)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    CalibratorHooks hooks(*monitor);
    // The gains scale 65535 and drop the fraction: 0.5 gives 32767 and 0.25 gives 16383. The hook
    // later returns these divided by 65535, slightly below the fractions passed in.
    monitor->incRGB(1.0f, 0.5f, 0.25f, 0.0f);
    float ends[3] = {};
    // Starts as the opposite of the expected answer, as the zeros in ends do, so the hook must
    // write all four values.
    bool flag = true;
    hooks.channelEnds(ends, &flag);
    EXPECT_EQ(ends[0], 1.0f);
    EXPECT_EQ(ends[1], 1.0f);
    EXPECT_EQ(ends[2], 1.0f);
    EXPECT_FALSE(flag);

    CalibratorPresence calibrator;
    hooks.channelEnds(ends, &flag);
    EXPECT_TRUE(flag);
    EXPECT_FLOAT_EQ(ends[0], 1.0f);
    EXPECT_FLOAT_EQ(ends[1], 32767.0f / 65535.0f);
    EXPECT_FLOAT_EQ(ends[2], 16383.0f / 65535.0f);
    EXPECT_TRUE(bench.debug.has("RedEnd=65535 GreenEnd=32767 BlueEnd=16383\n"));
}

TEST(EizoCallbacks, databaseEntriesTuneTheRanges)
{
    struct Row {
        const char* why;
        DDCParamsEntry entry;
        int startGain, gainLimit, startBrightness;
    };
    // Values are percentages of the control's range, and -1 leaves a setting alone. With gains
    // from 0 to 200, an end of 70 limits them to 140; a start of 80 would be 160 and is lowered to
    // that limit, while a start of 50 stays at 100.
    auto entry = [](int brightnessMax, int gainStart, int gainEnd) {
        DDCParamsEntry e;
        e.brightnessMax = brightnessMax;
        e.gainStart = gainStart;
        e.gainEnd = gainEnd;
        return e;
    };
    const Row rows[] = {
        {"no entry: the whole ranges", DDCParamsEntry{}, 200, 200, 100},
        {"start lowered to the end", entry(-1, 80, 70), 140, 140, 100},
        {"start below the end stays", entry(-1, 50, 70), 100, 140, 100},
        {"brightness at half the range", entry(50, -1, -1), 200, 200, 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new bench for each row, so no start or limit carries over from the row before.
        EizoBench bench;
        auto monitor = bench.monitor();
        for (auto& g : monitor->gains) {
            g.minimum = 0;
            g.maximum = 200;
        }
        monitor->brightness.minimum = 0;
        monitor->brightness.maximum = 100;
        monitor->brightness.start = 100;
        // A null entry must be accepted.
        monitor->applyDDCParamsRecord(nullptr);
        monitor->applyDDCParamsRecord(&row.entry);
        for (const auto& g : monitor->gains) {
            EXPECT_EQ(g.start, row.startGain);
            EXPECT_EQ(g.limit, row.gainLimit);
        }
        EXPECT_EQ(monitor->brightness.start, row.startBrightness);
    }
}

TEST(EizoCallbacks, databaseEntriesChooseTheTables)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    struct Row {
        int value;
        bool before, after;
    };
    // 0 sets dontUseLut, 1 clears it, -1 leaves it.
    for (const Row row : {Row{0, false, true}, Row{1, true, false}, Row{-1, true, true}, Row{-1, false, false}}) {
        SCOPED_TRACE(row.value);
        // The monitor is shared by the rows, so each sets its own starting state.
        monitor->dontUseLut = row.before;
        DDCParamsEntry e;
        e.luminanceLutInMonitor = row.value;
        monitor->applyDDCParamsRecord(&e);
        EXPECT_EQ(monitor->dontUseLut, row.after);
    }
    DDCParamsEntry e;
    e.gainsInMonitor = 0;
    e.rgbLutsInMonitor = 2;
    e.delay = 30;
    e.delayBetweenBlocks = 7;
    monitor->applyDDCParamsRecord(&e);
    EXPECT_FALSE(monitor->gainsInMonitor);
    EXPECT_TRUE(monitor->dontUse3Lut) << "anything but 1 keeps the RGB LUTs out";
    EXPECT_EQ(monitor->ddcDelay, 30);
    EXPECT_EQ(monitor->ddcDelayBetweenBlocks, 7);

    // The model's entry, else "Default"'s.
    DDCParamsEntry fallback;
    fallback.name = "Default";
    fallback.gainEnd = 50;
    EizoBench::installParams({fallback});
    monitor->applyDDCParams();
    EXPECT_EQ(monitor->gains[1].limit, 128);
    DDCParamsEntry own = fallback;
    own.name = "CG2730";
    own.gainEnd = 25;
    // Default stands first in the table, yet the model's own entry must win: the limit falls from
    // 128 to 64 as the end goes from 50 to 25.
    EizoBench::installParams({fallback, own});
    monitor->applyDDCParams();
    EXPECT_EQ(monitor->gains[1].limit, 64);
}

TEST(EizoCallbacks, theDDCParametersFileHoldsTheSetValues)
{
    EizoBench bench;
    auto monitor = bench.monitor();
    const auto folder = test::freshDir("display");
    const std::string path = (folder / "DisplayControl.DDC").string();
    monitor->setDDCControlPath(path.c_str());
    DDCParamsEntry e;
    EXPECT_EQ(monitor->writeDDCParamsFile(nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(path)) << "no entry, no file";
    // An entry with nothing set still writes the file, with an empty data block.
    EXPECT_EQ(monitor->writeDDCParamsFile(&e), 0);
    EXPECT_EQ(test::readFile(path), "# DDC parameters file generated from DDCParams.txt\n\nBEGIN DATA\nEND DATA\n");
    e.delay = 100;
    e.gainEnd = 90;
    e.rgbLutsInMonitor = 1;
    e.d50Adjust[0] = -3;
    e.d50Adjust[1] = 4;
    // The file is replaced, not appended to: the expected text holds one header and one data
    // block. Both d50Adjust values share one key, so only their order tells them apart.
    EXPECT_EQ(monitor->writeDDCParamsFile(&e), 0);
    EXPECT_EQ(test::readFile(path), "# DDC parameters file generated from DDCParams.txt\n\nBEGIN DATA\n"
                                    "DELAY 100\nGAIN_END 90\nRGB_LUTS_IN_MONITOR 1\nx_d50_just -3\nx_d50_just 4\n"
                                    "END DATA\n");
    // The folder is never created, so the file cannot be opened and the call returns 1.
    const std::string unwritable = (folder / "missing" / "DisplayControl.DDC").string();
    monitor->setDDCControlPath(unwritable.c_str());
    EXPECT_EQ(monitor->writeDDCParamsFile(&e), 1);
}

} // namespace
} // namespace orvane
